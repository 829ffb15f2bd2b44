// Fuzz target: the damage check of the setup tables. The same bytes as each table: the start-up
// check (the table's keys only) and a writer (the whole file) find the same file damaged; a damaged
// table gives its readers nothing, a sound one only its own keys, every number key an integer.
#include "FuzzCheck.h"

#include "machine/SettingsTables.h"
#include "platform/IniFile.h"

#include <climits>
#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    f.Write("table.ini", std::string_view(reinterpret_cast<const char *>(data), size));
    const std::string path = f.File("table.ini");
    for (TSettingsTable table : {TSettingsTable::Pitch, TSettingsTable::Corner, TSettingsTable::ClearnLen,
                                 TSettingsTable::Expend, TSettingsTable::Option}) {
        const TIniFile::TKeyFilter keys = SettingsTableKeys(table);
        TIniFile whole(path);
        const bool damaged = SettingsTableDamaged(table, whole);
        if (keys) {
            TIniFile filtered(path, keys);
            FUZZ_CHECK(SettingsTableDamaged(table, filtered) == damaged);
        }
        const auto read = ReadSettingsTable(table, path);
        if (damaged) {
            FUZZ_CHECK(read->ReadSections().empty());
            continue;
        }
        for (const std::string &section : read->ReadSections())
            for (const std::string &key : read->ReadSection(section)) {
                FUZZ_CHECK(!keys || keys(section, key));
                FUZZ_CHECK(whole.ReadString(section, key, "\x01") == read->ReadString(section, key, "\x02"));
            }
    }
    return 0;
}
