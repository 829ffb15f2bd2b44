// Fuzz target: the lines the E-parameter library gives the trace-parameter page, and the offsets
// among them in both units. Input: the lines, separated by LF.
// Invariants: the rows are the leading lines before the first "H" line (at most nine), the cut
// number is never negative and counts the E lines, every offset taken is the line of its cut; an
// offset shown and read back is the same number of micrometres (in inches within the five decimals
// and the "0" shown near zero).
#include "FuzzCheck.h"

#include "machine/Global.h"
#include "mainwindow/vexa/TraceParaUnit.h"

#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    std::vector<std::string> lines;
    for (size_t at = 0; at <= input.size();) {
        const size_t end = std::min(input.find('\n', at), input.size());
        lines.emplace_back(input.substr(at, end - at));
        at = end + 1;
    }
    const TTraceLibraryFill fill = ReadTraceLibraryLines(lines);
    size_t h = 0;
    while (h < lines.size() && (lines[h].empty() || lines[h][0] != 'H'))
        ++h;
    FUZZ_CHECK(fill.Rows.size() == std::min<size_t>(h, 9));
    for (size_t k = 0; k < fill.Rows.size(); ++k)
        FUZZ_CHECK(fill.Rows[k] == lines[k]);
    FUZZ_CHECK(fill.CutCount >= 0);
    FUZZ_CHECK(size_t(fill.CutCount) == (h > 3 ? h - 3 : 0));
    for (size_t k = 1; k <= 6; ++k) {
        const size_t index = h + 1 + k;
        const bool expected =
            fill.CutCount > 0 && k <= size_t(fill.CutCount) && lines.size() >= h + 3 && index < lines.size();
        FUZZ_CHECK(fill.HasOffset[k - 1] == expected);
        if (expected)
            FUZZ_CHECK(fill.Offsets[k - 1] == lines[index]);
    }

    const bool inchBefore = GetInchMode();
    for (bool inch : {false, true}) {
        SetInchMode(inch);
        for (const std::string &line : lines) {
            const int32_t um = OffsetTextToUm(line);
            const int64_t back = OffsetTextToUm(UmToOffsetText(um));
            FUZZ_CHECK(inch ? std::llabs(back - um) <= 3 : back == um);
        }
    }
    SetInchMode(inchBefore);
    return 0;
}
