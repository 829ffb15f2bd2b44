// Fuzz target: an ISO program through the check and, when it passes, the whole compile; the element
// file written for it must parse back: seven integers of 32 bits a line, CR LF, the last an M02.
#include "FuzzCheck.h"

#include "cutting/CodeList.h"
#include "cutting/CutList.h"
#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"

#include <charconv>
#include <climits>
#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    static const bool loaded = (LoadCompileSettings(f.Path()), true);
    (void)loaded;
    return f;
}

void checkElementFile(const std::string &text) {
    FUZZ_CHECK(!text.empty());
    size_t pos = 0;
    long long last[7] = {};
    while (pos < text.size()) {
        const size_t end = text.find("\r\n", pos);
        FUZZ_CHECK(end != std::string::npos);
        const char *p = text.data() + pos;
        const char *stop = text.data() + end;
        for (long long &field : last) {
            while (p < stop && *p == ' ')
                ++p;
            const auto [next, ec] = std::from_chars(p, stop, field);
            FUZZ_CHECK(ec == std::errc());
            FUZZ_CHECK(field >= INT32_MIN && field <= INT32_MAX);
            p = next;
        }
        FUZZ_CHECK(p == stop);
        pos = end + 2;
    }
    FUZZ_CHECK(last[0] == CodeM02 && last[4] == ckM);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    f.Write("prog.iso", std::string_view(reinterpret_cast<const char *>(data), size));
    f.Remove("Temp/inter.txt");
    TIsoPath path;
    if (!path.Compile(f.File("prog.iso"))) {
        // A failed check says why.
        std::string err;
        if (!path.CheckFile(f.File("prog.iso")))
            FUZZ_CHECK(ReadFileBytes(ResolvePath("Temp\\iso.err"), err) && !err.empty());
        return 0;
    }
    FUZZ_CHECK(path.GetCutList().Count() > 0);
    FUZZ_CHECK(path.WriteElementFile(f.Path()));
    std::string text;
    FUZZ_CHECK(ReadFileBytes(ResolvePath("Temp\\inter.txt"), text));
    checkElementFile(text);
    return 0;
}
