/*
 * Finds the allowed range of an integer setting in one constant table, and reads or displays
 * values by it. SettingRange does the lookup; ReadSettingValue uses its row as the bounds for
 * ReadAxisValue, and reads a key without a row through the overload that gets no bounds from here.
 */
#include "machine/SettingRanges.h"

#include "machine/GlobalSettings.h"
#include "platform/SysUtils.h"

namespace {

struct TRangedKey {
    const char *Section;
    const char *Key;
    TSettingRange Range;
};

// Travels are distances from the zero, forward and backward; zero-search distances are lengths
// (a negative one searches the wrong way); the search speed is a level of the card.
constexpr TSettingRange Length{0, AxisReach};
constexpr TSettingRange Position{-AxisReach, AxisReach};

// Apart from letter case the names must equal the ones callers pass. A respelled entry stops
// matching, and its key is then read without this table's bounds.
constexpr TRangedKey Ranges[] = {
    {"Travel", "XFor", Length},      {"Travel", "YFor", Length},      {"Travel", "UFor", Length},
    {"Travel", "VFor", Length},      {"Travel", "ZFor", Length},      {"Travel", "XBack", Length},
    {"Travel", "YBack", Length},     {"Travel", "UBack", Length},     {"Travel", "VBack", Length},
    {"Travel", "ZBack", Length},     {"Zero", "XZeroCoor", Position}, {"Zero", "YZeroCoor", Position},
    {"Zero", "SeachSpeed", {0, 15}}, {"Zero", "SearchDist", Length},  {"Zero", "BackDisk", Length},
    {"Zero", "ZBackDist", Length},   {"Zero", "UVBackDist", Length},
};

} // namespace

// The result points into the constant table, so it stays valid and the caller never frees it.
const TSettingRange *SettingRange(std::string_view section, std::string_view key) {
    for (const TRangedKey &k : Ranges)
        if (SameText(k.Section, section) && SameText(k.Key, key))
            return &k.Range;
    return nullptr;
}

// The cast comes before the division, so fractions survive: 1500 with unit 1000 is 1.5, not 1.
// `unit` must not be zero.
std::string SettingRangeText(const TSettingRange &range, int unit) {
    return FloatToStr(double(range.Low) / unit) + " .. " + FloatToStr(double(range.High) / unit);
}

int32_t ReadSettingValue(const TIniFile &ini, const char *section, const char *key, int32_t def) {
    const TSettingRange *range = SettingRange(section, key);
    return range ? ReadAxisValue(ini, section, key, def, range->Low, range->High)
                 : ReadAxisValue(ini, section, key, def);
}
