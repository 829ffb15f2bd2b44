// Fuzz target: settings files. Loaded, every key read, a value of the input's own bytes written,
// saved and loaded again: the same sections, keys and values (the written one byte for byte, or the
// one before when the write was refused).
#include "FuzzCheck.h"

#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

struct TContent {
    std::vector<std::string> sections;
    std::vector<std::vector<std::string>> values;
};

TContent contentOf(const TIniFile &ini) {
    TContent c;
    c.sections = ini.ReadSections();
    for (const std::string &s : c.sections) {
        c.values.push_back(ini.ReadSectionValues(s));
        for (const std::string &key : ini.ReadSection(s)) {
            // Every reader answers; an integer read agrees with the text read.
            const std::string text = ini.ReadString(s, key, "");
            const int n = ini.ReadInteger(s, key, 12345);
            (void)ini.ReadFloat(s, key, 0.5);
            FUZZ_CHECK(ini.ValueExists(s, key));
            if (n != 12345)
                FUZZ_CHECK(!text.empty());
        }
    }
    return c;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    // The first line is also a value to write; the whole input is the file.
    const std::string_view first = input.substr(0, input.find_first_of("\r\n"));
    f.Write("a.ini", input);

    TContent before;
    std::string value = Trim(first);
    {
        TIniFile ini(f.File("a.ini"));
        FUZZ_CHECK(!ini.Unreadable());
        before = contentOf(ini);
        // A value holding a control character (but tab) is refused: the file would read as damaged.
        const bool control = std::any_of(value.begin(), value.end(), [](char c) {
            const auto b = static_cast<unsigned char>(c);
            return (b < ' ' && b != '\t') || b == 0x7F;
        });
        const std::string previous = ini.ReadString("Fuzz", "Value", "<none>");
        ini.WriteString("Fuzz", "Value", value);
        if (control)
            value = previous;
        ini.WriteInteger("Fuzz", "Number", int(size));
        FUZZ_CHECK(ini.ReadString("Fuzz", "Value", "<none>") == value);
        before = contentOf(ini);
        FUZZ_CHECK(ini.UpdateFile());
    }
    for (int round = 0; round < 2; ++round) {
        TIniFile again(f.File("a.ini"));
        const TContent after = contentOf(again);
        FUZZ_CHECK(after.sections == before.sections);
        FUZZ_CHECK(after.values == before.values);
        FUZZ_CHECK(again.ReadString("Fuzz", "Value", "<none>") == value);
        FUZZ_CHECK(again.ReadInteger("Fuzz", "Number", -1) == int(size));
        again.WriteInteger("Fuzz", "Round", round); // saved again: nothing else changes
        before = contentOf(again);
    }
    return 0;
}
