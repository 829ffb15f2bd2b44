// The ranges of integer keys of the main settings file ("JQVidu.ini"): one table that the readers
// hold a stored value to and the dialogs refuse a typed value by, so that a dialog never saves a
// value that the next start takes as damaged.
// Thread-safe (the table is constant).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TIniFile;

// Lowest and highest stored value of a key, in its stored unit (micrometres for lengths).
struct TSettingRange {
    int32_t Low;
    int32_t High;
};

// The range of a key (section and key compare without regard to case); nullptr for a key the
// table does not hold.
const TSettingRange *SettingRange(std::string_view section, std::string_view key);

// The ends as a dialog shows them, each divided by `unit` (1000 for micrometres shown as
// millimetres): "0 .. 10000".
std::string SettingRangeText(const TSettingRange &range, int unit = 1);

// Reads a key of the table held to its range as ReadAxisValue holds a position: missing gives
// `def`, no integer `def` and a value beyond the range its nearest end, each with a log line.
int32_t ReadSettingValue(const TIniFile &ini, const char *section, const char *key, int32_t def);
