/*
 * Tracks the use and service life of ten items against the machine's spark hours, with the state
 * kept in an ini file. Load adds the hours run since the last save to each item and recompute()
 * derives the remaining time and progress. Save writes the advanced hours together with the spark
 * reading they belong to; written apart, hours would be counted twice or lost. The editing methods
 * set modified_, which decides whether Close saves at all. ExpendableAlarmDue does the same sum
 * straight from the file, so its rules must stay in step with Load.
 */
#include "dialogs/Expendable.h"

#include "machine/Global.h"
#include "machine/SettingsTables.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

const char *const ExpendIniFile = "System\\Expend.ini";

namespace {

// The position ties a name to its section in the file, so reordering would give saved hours to
// another item. Save writes the names, but Load takes them from here.
const char *const ItemNames[TExpendable::ItemCount] = {
    "Main Guide Wheel replacement",
    "Transitional Guide Wheel replacement",
    "Electric Conductor check",
    "Electric Conductor of wire breaking check",
    "Lubricating for Wire transmit mechanism",
    "Lubricating for each axes (X,Y,U,V,Z)",
    "Filter replacement",
    "Cutting fluid(KFR-318)",
    "Generator Filter cleaning",
    "Machine worktable cleaning",
};

// Indexed by the same column numbers as the switch in CellText.
const char *const Captions[7] = {
    "", "Elapsed time", "Available time", "Use life", "Use progress", "Change time", "Alarm prompt"};

// Sections count from 1: item 0 is "Expendable1". Plain "Expendable" is the section of the shared
// SparkTime.
std::string itemSection(int item) {
    return "Expendable" + std::to_string(item + 1);
}

// Spark hours since the last save; hours that went back (counters reset) count as none.
int elapsedHours(const TIniFile &ini, int sparkHours) {
    // A missing SparkTime defaults to the current reading, which gives 0. Saved 1200 and now 1250
    // gives 50; now 30 gives -1170, raised to 0. The subtraction is done in 64 bits so that it
    // cannot overflow.
    const long long elapsed = (long long)sparkHours - ini.ReadInteger("Expendable", "SparkTime", sparkHours);
    return int(std::clamp<long long>(elapsed, 0, 0x7FFFFFFF));
}

// Stops at the limits of int instead of overflowing, so a huge stored value cannot turn negative.
int addHours(int a, int b) {
    return int(std::clamp<long long>((long long)a + b, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
}

// The whole text must be a number: "", "12a", "1.5", "+5" and values too large for int all fail.
// `value` may be overwritten even on failure ("-5" stores -5), so use it only after true.
bool parseHours(const std::string &text, int &value) {
    const char *end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && p == end && !text.empty() && value >= 0;
}

} // namespace

// Keeps the first ten characters, so it relies on DateTimeToStr putting the date first.
std::string ShortDateText(double dateTime) {
    return DateTimeToStr(dateTime).substr(0, 10);
}

// Must run after each change of UseTime or LifeTime. Life 500 and use 125 give 375 remaining and
// 25 percent; life 100 and use 130 give 0 and 100.
void TExpendable::recompute(TExpendItem &item) {
    item.RemainTime =
        int(std::clamp<long long>((long long)item.LifeTime - item.UseTime, -0x7FFFFFFFLL, 0x7FFFFFFFLL));
    // A life of 0 counts as used up, which also keeps the division below from dividing by zero.
    if (item.RemainTime <= 0 || item.LifeTime <= 0) {
        item.RemainTime = std::max(item.RemainTime, 0);
        item.Progress = 100.0f;
    } else
        item.Progress = float(item.UseTime) / float(item.LifeTime) * 100.0f;
}

void TExpendable::Load(const std::string &fileName, int sparkHours) {
    // `ini` refers into this object, so the pointer has to live to the end of the function.
    const std::unique_ptr<TIniFile> table = ReadSettingsTable(TSettingsTable::Expend, ResolvePath(fileName));
    const TIniFile &ini = *table;
    const int elapsed = elapsedHours(ini, sparkHours);
    for (int i = 0; i < ItemCount; ++i) {
        const std::string section = itemSection(i);
        TExpendItem &item = items_[size_t(i)];
        item.Name = ItemNames[i];
        // A negative stored value counts as 0 before the elapsed hours are added.
        item.UseTime = addHours(std::max(ini.ReadInteger(section, "UseTime", 0), 0), elapsed);
        item.LifeTime = std::max(ini.ReadInteger(section, "LifeTime", 0), 0);
        item.Hint = ini.ReadBool(section, "Hint", false);
        recompute(item);
        // All dates share one flat array: item i owns slots i * 10 to i * 10 + 9, newest first, so
        // item 2 has 20 to 29.
        for (int k = 0; k < DateCount; ++k)
            dates_[size_t(i * DateCount + k)] = ini.ReadString(section, "Date" + std::to_string(k + 1), "");
        item.ChangeDate = dates_[size_t(i * DateCount)];
    }
    // The added hours are no change to save: the file keeps its old SparkTime, and the next Load
    // works them out again.
    modified_ = false;
}

// Being const, it leaves modified_ set, so a second Close would write again.
bool TExpendable::Save(const std::string &fileName, int sparkHours) const {
    TIniFile ini(ResolvePath(fileName));
    RefuseDamagedTable(TSettingsTable::Expend, ini);
    ini.WriteInteger("Expendable", "SparkTime", sparkHours);
    for (int i = 0; i < ItemCount; ++i) {
        const std::string section = itemSection(i);
        const TExpendItem &item = items_[size_t(i)];
        ini.WriteString(section, "Name", item.Name);
        ini.WriteInteger(section, "UseTime", item.UseTime);
        ini.WriteInteger(section, "LifeTime", item.LifeTime);
        ini.WriteBool(section, "Hint", item.Hint);
        for (int k = 0; k < DateCount; ++k)
            ini.WriteString(section, "Date" + std::to_string(k + 1), dates_[size_t(i * DateCount + k)]);
    }
    return ini.UpdateFile();
}

std::string TExpendable::CellText(int row, int column) const {
    if (column < 0 || column > 6 || row < 0 || row > ItemCount)
        return std::string();
    if (row == 0)
        return Captions[column];
    const TExpendItem &item = items_[size_t(row - 1)];
    char buf[32];
    switch (column) {
    case 0:
        return item.Name;
    case 1:
        return std::to_string(item.UseTime);
    case 2:
        return std::to_string(item.RemainTime);
    case 3:
        return std::to_string(item.LifeTime);
    case 4:
        // Padded to five places: 25 becomes " 25.0". The grid's delegate parses this text for its
        // bar.
        std::snprintf(buf, sizeof buf, "%5.1f", double(item.Progress));
        return buf;
    case 5:
        return item.ChangeDate;
    default:
        return item.Hint ? "Open" : "Close";
    }
}

void TExpendable::ToggleHint(int item) {
    if (item < 0 || item >= ItemCount)
        return;
    items_[size_t(item)].Hint = !items_[size_t(item)].Hint;
    modified_ = true;
}

// Replaces the hours, it does not add to them. Nothing is stored until the item, the column and
// the text have all passed.
bool TExpendable::EditHours(int item, int column, const std::string &text) {
    int value = 0;
    if (item < 0 || item >= ItemCount || (column != 1 && column != 3) || !parseHours(text, value))
        return false;
    TExpendItem &it = items_[size_t(item)];
    (column == 1 ? it.UseTime : it.LifeTime) = value;
    recompute(it);
    modified_ = true;
    return true;
}

// Newest means last added, not latest in the calendar. Adding a date leaves UseTime alone; the use
// hours are set separately through EditHours.
bool TExpendable::AddChangeDate(int item, const std::string &date) {
    if (item < 0 || item >= ItemCount || date.empty())
        return false;
    auto first = dates_.begin() + item * DateCount;
    auto last = first + DateCount;
    if (std::find(first, last, date) != last)
        return false;
    // The ranges overlap to the right, so the move must run from the back. With slots A, B, C and
    // so on, A moves to the second slot and the tenth is dropped, which frees the first for
    // `date`.
    std::move_backward(first, last - 1, last); // the oldest goes
    *first = date;
    items_[size_t(item)].ChangeDate = date;
    modified_ = true;
    return true;
}

std::vector<std::string> TExpendable::ChangeDates(int item) const {
    std::vector<std::string> out;
    if (item < 0 || item >= ItemCount)
        return out;
    for (int k = 0; k < DateCount; ++k)
        if (!dates_[size_t(item * DateCount + k)].empty())
            out.push_back(dates_[size_t(item * DateCount + k)]);
    return out;
}

// Items with the alarm off are skipped. One with the alarm on and no service life is due at once,
// as 0 minus its use is not above 0.
bool ExpendableAlarmDue(const std::string &fileName, int sparkHours) {
    const std::unique_ptr<TIniFile> table = ReadSettingsTable(TSettingsTable::Expend, ResolvePath(fileName));
    const TIniFile &ini = *table;
    const int elapsed = elapsedHours(ini, sparkHours);
    for (int i = 0; i < TExpendable::ItemCount; ++i) {
        const std::string section = itemSection(i);
        if (!ini.ReadBool(section, "Hint", false))
            continue;
        // The sum stays in 64 bits and needs no clamp. Life 500, stored use 480 and 20 elapsed
        // hours leave 0, which is due.
        const long long use = (long long)std::max(ini.ReadInteger(section, "UseTime", 0), 0) + elapsed;
        if (std::max(ini.ReadInteger(section, "LifeTime", 0), 0) - use <= 0)
            return true;
    }
    return false;
}

bool ExpendableAlarmDue() {
    return ExpendableAlarmDue(ExpendIniFile, GetSparkHours());
}
