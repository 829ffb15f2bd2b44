// Fuzz target: 3B programs. Each readable line gives ISO text; a converted program passes the ISO
// check, whose dialect the conversion writes.
#include "FuzzCheck.h"

#include "cutting/BCodeFile.h"
#include "cutting/IsoAnalyser.h"
#include "machine/Global.h"

#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    // Set on every call, while the folder is made only once, so each input starts in the same mode
    // whatever the one before it left.
    SetInchMode(true);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    // Line by line.
    std::string_view rest = input;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view text = rest.substr(0, end);
        // The npos test ends the loop after a last line with no newline: npos + 1 wraps to 0, so
        // substr would return the same text and the loop would never finish.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        T3BLine line;
        Parse3BLine(text, line);
        FUZZ_CHECK(line.Kind <= B3Unreadable && line.Stop <= 2 && line.CountX <= 1 && line.Jump <= 1);
        if (line.Kind != B3Unreadable) {
            FUZZ_CHECK(!Format3BLine(false, line).empty());
            FUZZ_CHECK(!Format3BLine(true, line).empty());
        }
    }

    // The whole file.
    f.Write("prog.3b", input);
    // Clears the output of an earlier input, so the read below can only find what this conversion
    // wrote.
    f.Remove("prog.ISO");
    // A refused program is a valid outcome, and there is then no output to check.
    if (!ConvertBCodeToIso(f.File("prog.3b")))
        return 0;
    std::string converted;
    FUZZ_CHECK(ReadFileBytes(f.File("prog.ISO"), converted));
    TIsoAnalyser check;
    const bool passed = check.Analyse(f.File("prog.ISO"));
    // Printed ahead of the check, so that a failure comes with the converted text and its faults.
    if (!passed) {
        std::fprintf(stderr, "converted program:\n%s\nfaults:\n", converted.c_str());
        for (const std::string &e : check.GetErrors())
            std::fprintf(stderr, "%s\n", e.c_str());
    }
    FUZZ_CHECK(passed);
    return 0;
}
