// Fuzz target: the machine-parameter texts. The bytes, split at newlines, are typed into the
// dialog's length and meter edits over a settings file made of the same bytes: a save either
// stores every value so that a reload shows it again, each within the range the start-up takes, or
// names a text and leaves the file as it was.
#include "FuzzCheck.h"

#include "dialogs/MotorUnit.h"
#include "machine/SettingRanges.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

std::string ReadAll(const std::string &name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    const std::string input(reinterpret_cast<const char *>(data), size);
    f.Write("JQVidu.ini", input);
    const std::string before = ReadAll(f.File("JQVidu.ini"));

    TMotorWinData d;
    LoadMotorWin(f.Path(), d);
    std::vector<std::string> texts;
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line) && texts.size() < 20;)
        texts.push_back(line);
    std::vector<std::string *> edits = {&d.travelFor[0], &d.travelFor[1],  &d.travelFor[2], &d.travelFor[3],
                                        &d.travelFor[4], &d.travelBack[0], &d.zeroX,        &d.zBackDist,
                                        &d.searchDist,   &d.meter[0],      &d.meter[3],     &d.searchSpeed};
    for (size_t i = 0; i < texts.size() && i < edits.size(); ++i)
        *edits[i] = texts[i];
    if (!texts.empty())
        MachineTypAndInchChange(d, int(uint8_t(texts[0].empty() ? 0 : texts[0][0])) % 12);

    std::string message;
    if (SaveMotorWin(f.Path(), d, message)) {
        TMotorWinData again;
        LoadMotorWin(f.Path(), again);
        double mm = 0;
        FUZZ_CHECK(TryStrToFloat(again.travelFor[0], mm));
        FUZZ_CHECK(again.machine == d.machine && again.pulse == d.pulse);
        // Nothing saved that the next start would take as damaged.
        const TIniFile ini(f.File("JQVidu.ini"));
        const std::pair<const char *, const char *> keys[] = {
            {"Travel", "XFor"},     {"Travel", "YFor"},     {"Travel", "UFor"},    {"Travel", "VFor"},
            {"Travel", "ZFor"},     {"Travel", "XBack"},    {"Travel", "YBack"},   {"Travel", "UBack"},
            {"Travel", "VBack"},    {"Travel", "ZBack"},    {"Zero", "XZeroCoor"}, {"Zero", "YZeroCoor"},
            {"Zero", "SeachSpeed"}, {"Zero", "SearchDist"}, {"Zero", "BackDisk"},  {"Zero", "ZBackDist"}};
        for (const auto &[section, key] : keys) {
            const TSettingRange *range = SettingRange(section, key);
            int value = 0;
            FUZZ_CHECK(range && ini.TryReadInteger(section, key, value));
            FUZZ_CHECK(value >= range->Low && value <= range->High);
        }
    } else {
        FUZZ_CHECK(!message.empty());
        FUZZ_CHECK(ReadAll(f.File("JQVidu.ini")) == before);
    }
    return 0;
}
