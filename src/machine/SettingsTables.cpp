/*
 * Decides for each settings table which keys belong to it and whether a loaded file is damaged.
 * numberKey and textKey hold the key rules: together they form the load filter, while the damage
 * check needs only numberKey. ReadSettingsTable and RefuseDamagedTable apply that check and refuse
 * a damaged file, and CheckSettingsTables runs it over the five tables to log and warn. Option has
 * no key rules, so it is judged only by being unreadable or holding stray lines.
 */
#include "machine/SettingsTables.h"

#include "machine/GlobalSettings.h"
#include "machine/LogUnit.h"
#include "machine/MainHooks.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <array>
#include <charconv>

namespace {

const char *relativeName(TSettingsTable table) {
    switch (table) {
    case TSettingsTable::Pitch:
        return "Pitch.ini";
    case TSettingsTable::Corner:
        return "System\\Corner.ini";
    case TSettingsTable::ClearnLen:
        return "System\\ClearnLen.ini";
    case TSettingsTable::Expend:
        return "System\\Expend.ini";
    case TSettingsTable::Option:
        break;
    }
    return "System\\Option.ini";
}

bool same(std::string_view a, std::string_view b) {
    return SameText(a, b);
}

// `text` is `prefix` followed by a decimal number within low .. high.
bool numbered(std::string_view text, std::string_view prefix, int low, int high) {
    // The text must be longer than the prefix, so at least one character is left for
    // `digits.front()` below.
    if (text.size() <= prefix.size() || !same(text.substr(0, prefix.size()), prefix))
        return false;
    const std::string_view digits = text.substr(prefix.size());
    // Refusing leading zeros gives a number one spelling: "X7" is a key, "X07" is not, while a
    // lone "0" goes on to the range test.
    if (digits.size() > 5 || (digits.front() == '0' && digits.size() > 1))
        return false;
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Parsing must reach the end of the text: "X12b" yields 12 but stops at the b and is refused.
    return error == std::errc() && end == digits.data() + digits.size() && n >= low && n <= high;
}

// `text` is `head` number `tail`, the number within low .. high.
bool numberedWithTail(std::string_view text, std::string_view head, std::string_view tail, int low,
                      int high) {
    // The tail is cut off first, then the rest is checked as head and number: "r3First" becomes
    // "r3", which passes for 1 to 6. The size test comes first so that the subtraction cannot wrap
    // below zero.
    return text.size() > tail.size() && same(text.substr(text.size() - tail.size()), tail) &&
           numbered(text.substr(0, text.size() - tail.size()), head, low, high);
}

bool anyOf(std::string_view key, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names)
        if (same(key, name))
            return true;
    return false;
}

constexpr int PitchKeys = 1600;

// Keys of the table that hold integers; `text` tells the table's other keys (texts).
bool numberKey(TSettingsTable table, std::string_view section, std::string_view key) {
    switch (table) {
    case TSettingsTable::Pitch:
        if (same(section, "State"))
            return anyOf(key,
                         {"AxisX", "AxisY", "AxisU", "AxisV", "AxisA", "AxisVerX", "AxisVerY", "AxisVerZ"});
        // No match in the loop falls through to the section tests below, which fail for this
        // section too, so the answer is false.
        if (same(section, "PITCH"))
            for (std::string_view prefix : {"X", "Y", "U", "V", "A", "Ver_X", "Ver_Y", "Ver_Z"})
                if (numbered(key, prefix, 1, PitchKeys))
                    return true;
        if (same(section, "VerYPitch"))
            return numbered(key, "X", 1, PitchKeys);
        if (same(section, "PitchAdd"))
            return anyOf(key, {"X", "Y", "U", "V"});
        return false;
    case TSettingsTable::Corner:
        // Corner sections are bare numbers such as "12". The same letter is put before the section
        // and given as the prefix, so "s12" passes and an empty section, leaving just "s", fails.
        return numbered(std::string("s") + std::string(section), "s", 0, 999) &&
               (numberedWithTail(key, "r", "First", 1, 6) || numberedWithTail(key, "r", "Other", 1, 6));
    case TSettingsTable::ClearnLen:
        return same(section, "Len") &&
               (anyOf(key, {"G31First", "G31Other"}) || numberedWithTail(key, "a", "First", 1, 18) ||
                numberedWithTail(key, "a", "Other", 1, 18));
    case TSettingsTable::Expend:
        // The section without a number holds only SparkTime; numbered sections, "Expendable1" to
        // "Expendable10", hold the per-item integers. Their Name and Date keys are in textKey.
        if (same(section, "Expendable"))
            return same(key, "SparkTime");
        return numbered(section, "Expendable", 1, 10) && anyOf(key, {"UseTime", "LifeTime", "Hint"});
    case TSettingsTable::Option:
        break;
    }
    return false;
}

// Keys listed here pass the load filter but are never tested for being integers, so a text in them
// does not make the table damaged. A new text key belongs here and not in numberKey.
bool textKey(TSettingsTable table, std::string_view section, std::string_view key) {
    switch (table) {
    case TSettingsTable::Pitch:
        return same(section, "PITCH_LEN") && anyOf(key, {"Length", "OffSetLength"});
    case TSettingsTable::Expend:
        return numbered(section, "Expendable", 1, 10) && (same(key, "Name") || numbered(key, "Date", 1, 10));
    default:
        return false;
    }
}

bool isInteger(const TIniFile &ini, const std::string &section, const std::string &key) {
    int value;
    return ini.TryReadInteger(section, key, value);
}

} // namespace

std::string SettingsTableFile(TSettingsTable table) {
    return ResolvePath(relativeName(table));
}

// Option gets an empty filter, because the key rules know none of its keys and would turn all of
// them down. The lambda holds its own copy of `table`, so it can be used after this function
// returns.
TIniFile::TKeyFilter SettingsTableKeys(TSettingsTable table) {
    if (table == TSettingsTable::Option)
        return {};
    return [table](std::string_view section, std::string_view key) {
        return numberKey(table, section, key) || textKey(table, section, key);
    };
}

// One listed number key that does not parse as an integer condemns the whole table, not just that
// key. Keys the rules do not know are passed over, so the check also works on a file loaded
// without the filter.
bool SettingsTableDamaged(TSettingsTable table, const TIniFile &ini) {
    if (ini.Unreadable() || ini.StrayLines())
        return true;
    if (table == TSettingsTable::Option)
        return false;
    for (const std::string &section : ini.ReadSections())
        for (const std::string &key : ini.ReadSection(section))
            if (numberKey(table, section, key) && !isInteger(ini, section, key))
                return true;
    return false;
}

// The caller gets an object even for a damaged file; it has then been refused before being handed
// over.
std::unique_ptr<TIniFile> ReadSettingsTable(TSettingsTable table, const std::string &path) {
    auto ini = std::make_unique<TIniFile>(path, SettingsTableKeys(table));
    if (SettingsTableDamaged(table, *ini))
        ini->Refuse();
    return ini;
}

// For a file the caller has already loaded: true means it was damaged and is now refused, false
// leaves it untouched.
bool RefuseDamagedTable(TSettingsTable table, TIniFile &ini) {
    if (!SettingsTableDamaged(table, ini))
        return false;
    ini.Refuse();
    return true;
}

// Reports only: the loaded object lasts for one turn of the loop and is not refused here. Code
// that uses a table's values has to go through ReadSettingsTable or RefuseDamagedTable itself.
void CheckSettingsTables() {
    std::string text;
    for (TSettingsTable table : {TSettingsTable::Pitch, TSettingsTable::Corner, TSettingsTable::ClearnLen,
                                 TSettingsTable::Expend, TSettingsTable::Option}) {
        // Only the table's keys: a file of a million others must not fill the memory at start-up.
        const TIniFile::TKeyFilter keys =
            table == TSettingsTable::Option
                ? TIniFile::TKeyFilter([](std::string_view, std::string_view) { return false; })
                : SettingsTableKeys(table);
        TIniFile ini(SettingsTableFile(table), keys);
        if (!SettingsTableDamaged(table, ini))
            continue;
        const std::string name = relativeName(table);
        // The copy is made before logging so that both messages can name it. When it cannot be
        // kept, `kept` stays empty and both leave that part out.
        const std::string kept = ini.KeepDamagedCopy() ? ExtractFileName(ini.DamagedCopy()) : std::string();
        WriteLog(Format("system : Settings file %s damaged, its values not used%s", name,
                        kept.empty() ? std::string() : ", kept as " + kept));
        if (!text.empty())
            text += "\n";
        text += "The settings file " + name + " cannot be read. Its values are not used";
        text += kept.empty() ? "." : "; the damaged file is kept as " + kept + ".";
    }
    // Shown once after the loop, so several damaged tables give one warning with a line for each.
    if (!text.empty())
        ShowWarningMessage(MsgSettingsUnreadable, text.c_str());
}
