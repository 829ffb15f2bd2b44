// Fuzz target: ISO programs opened as drawings. Any file reads; the words stay within the bounds;
// every plot line has a known kind and finite coordinates, the list starts with an empty record and
// gives an empty record outside it; reading the file again gives the same plot lines.
#include "FuzzCheck.h"

#include "drawing/IsoReader.h"

#include <cmath>
#include <vector>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

std::vector<TPoltLine> plotLines(const TIsoReader &reader) {
    std::vector<TPoltLine> lines;
    lines.reserve(size_t(reader.Count()));
    for (int i = 0; i < reader.Count(); ++i)
        lines.push_back(reader.Item(i));
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    f.Write("prog.iso", std::string_view(reinterpret_cast<const char *>(data), size));
    // The bounds themselves are tested; smaller ones keep every input of the run within a second.
    TIsoLimits limits;
    limits.MaxScannedChars = 20'000'000;
    limits.MaxBlockCount = 1'000'000;
    TIsoReader reader(limits);
    FUZZ_CHECK(reader.ReadIsoFile(f.File("prog.iso")));
    FUZZ_CHECK(reader.GetBlocks().Count() <= limits.MaxBlockCount);
    const std::vector<TPoltLine> lines = plotLines(reader);
    // Each finished line appends at most one record per shape, and the end appends the two held ones.
    FUZZ_CHECK(lines.size() <= size_t(reader.GetBlocks().Count()) + 2);
    if (!lines.empty())
        FUZZ_CHECK(lines.front().Kind == 'N');
    for (const TPoltLine &p : lines) {
        FUZZ_CHECK(p.Kind == 'L' || p.Kind == 'A' || p.Kind == 'a' || p.Kind == 'N');
        for (double v : {p.X1, p.Y1, p.X2, p.Y2, p.CX, p.CY})
            FUZZ_CHECK(std::isfinite(v));
    }
    FUZZ_CHECK(reader.Item(-1) == TPoltLine{} && reader.Item(reader.Count()) == TPoltLine{});
    FUZZ_CHECK(reader.ReadIsoFile(f.File("prog.iso")));
    FUZZ_CHECK(plotLines(reader) == lines);
    return 0;
}
