/*
 * Converts the four alignment settings between the inch texts of the page, the micrometre texts of
 * the settings file and the integers a start needs. A typed entry goes through AlignEntryCaption;
 * AlignSettingStored turns the resulting caption into the text to save, and AlignSettingShown
 * reverses that on loading. AlignStartValues parses the inch texts on its own and caps the
 * tolerance again, so it does not rely on an entry having been committed first.
 */
#include "mainwindow/move/AlignPageUnit.h"

#include "machine/WdmDef.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Indexed by tag, so the rows must stay in tag order behind the empty row 0.
constexpr TAlignSettingRow Rows[AlignSettingCount] = {
    {},
    {alBackDist, "AlignBackDistButton", "Align Back Distance", "AlignBackDistPanel", "AlignBackDistEdit",
     "0.00079", "BackDist", "20"},
    {alCenterDist, "IgnoreShortDistButton", "Ignore Short ", "IgnoreShortDistPanel", "IgnoreShortDistEdit",
     "0.00790", "CenterDist", "200"},
    {alNum, "AlignNumButton", "Align Number", "AlignNumPanel", "AlignNumEdit", "1", "Num", "1"},
    {alError, "AlignErrorButton", "Align Error Distance", "AlignErrorPanel", "AlignErrorEdit", "0.00790",
     "Error", "20"},
};

// Inches in micrometres, held inside 32 bits.
int32_t micrometres(double inches) {
    const double um = std::nearbyint(inches * MicronsPerInch);
    // Converting a NaN to an integer is undefined, so any non-finite value becomes 0 before the
    // clamp.
    if (!std::isfinite(um))
        return 0;
    return int32_t(std::clamp(um, double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

// The card takes the accepted spread in one byte of micrometres.
constexpr int32_t MaxErrorUm = 255;
// MaxErrorUm at the page's five decimals: 255 / 25400 = 0.010039, shown as 0.01004, which converts
// back to 255.016 and rounds to 255.
constexpr double MaxErrorInches = 0.01004;

} // namespace

const TAlignSettingRow &AlignSettingRow(int tag) {
    return Rows[tag >= alBackDist && tag <= alError ? tag : alBackDist];
}

// The caption is written only on success, so a caller keeps its old text after a bad entry. For
// the error distance, "-0.5" loses its sign and is then cut to "0.01004".
bool AlignEntryCaption(int tag, const std::string &editText, std::string &caption) {
    if (tag == alNum) {
        int64_t count = 0;
        if (!TryStrToInt(Trim(editText), count))
            return false;
        caption = count < 1 ? "1" : Trim(editText);
        return true;
    }
    double value = 0;
    if (!TryStrToFloat(editText, value))
        return false;
    value = std::fabs(value);
    if (tag == alError)
        value = std::min(value, MaxErrorInches);
    caption = Format("%.5f", value);
    return true;
}

std::string AlignSettingShown(int tag, const std::string &stored) {
    if (tag == alNum)
        return stored;
    const TAlignSettingRow &row = AlignSettingRow(tag);
    double um = 0;
    if (!TryStrToFloat(stored, um))
        um = StrToFloat(row.Default);
    if (tag == alError)
        um = std::min(um, double(MaxErrorUm));
    return Format("%.5f", um / MicronsPerInch);
}

std::string AlignSettingStored(int tag, const std::string &shown) {
    if (tag == alNum)
        return shown;
    // The product is not rounded to whole micrometres: 0.00079 in gives 20.066, which shows as
    // 0.00079 again.
    return FloatToStr(StrToFloat(shown) * MicronsPerInch);
}

void AlignDirectionOf(int button, uint8_t &axis, uint8_t &minus) {
    if (button < 0 || button > 3)
        return;
    axis = uint8_t(button / 2);
    minus = button % 2 == 0 ? 1 : 0;
}

TAlignStart AlignStartValues(const std::string &back, const std::string &centre, const std::string &count,
                             const std::string &tolerance) {
    TAlignStart start;
    start.Back = micrometres(TextToFloatDef(back, 0.00079));
    start.Centre = micrometres(TextToFloatDef(centre, 0.0079));
    start.Count = int(std::clamp<int64_t>(StrToIntDef(Trim(count), 1), std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max()));
    start.Tolerance = std::min(micrometres(TextToFloatDef(tolerance, 0.0079)), MaxErrorUm);
    return start;
}
