// The setup tables beside the main settings file ("Pitch.ini", "System\Corner.ini",
// "System\ClearnLen.ini", "System\Expend.ini", "System\Option.ini"): which keys each holds, when a
// file of them is damaged, and the start-up check that reports damaged ones.
// A damaged table is one that cannot be read (or is larger than a settings file can be), holds a
// line that is no section, key, comment or blank line (random bytes, another encoding) or a control
// character other than tab, CR and LF (NUL bytes, UTF-16 text), or a number of the table that is no
// integer. Its values are never taken: readers get the defaults of
// a missing file and the pitch tables are not sent; a writer starts afresh and keeps the damaged
// file aside first.
// Threads: the main thread, and the driver's thread for the pitch tables.
#pragma once

#include "platform/IniFile.h"

#include <memory>
#include <string>

enum class TSettingsTable { Pitch, Corner, ClearnLen, Expend, Option };

// The table's file below the program folder (ResolvePath).
std::string SettingsTableFile(TSettingsTable table);
// The keys the program reads of the table; every key for the options file.
TIniFile::TKeyFilter SettingsTableKeys(TSettingsTable table);
// Whether `ini`, read with the table's keys or whole, is damaged.
bool SettingsTableDamaged(TSettingsTable table, const TIniFile &ini);
// The table's keys of `path` for reading; empty (defaults) when the file is damaged.
std::unique_ptr<TIniFile> ReadSettingsTable(TSettingsTable table, const std::string &path);
// For a writer that opened `path` whole: a damaged file is refused (read as empty, kept aside when
// written over). True when it was.
bool RefuseDamagedTable(TSettingsTable table, TIniFile &ini);
// Start-up: every damaged table is logged and kept as "<name>.damaged" (once, however often it is
// found), and one warning names them all. The files stay in place, so that the next start finds
// them again until they are mended.
void CheckSettingsTables();
