// Fuzz target: ISO programs opened as drawings. Any file reads; the words stay within the bounds;
// every plot line has a known kind and finite coordinates, the list starts with an empty record and
// gives an empty record outside it; reading the file again gives the same plot lines.
#include "FuzzCheck.h"

#include "drawing/IsoReader.h"

#include <cmath>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

} // namespace

// The folder is made before the first input, so that its memory is not taken for a leak of it.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    folder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    f.Write("prog.iso", std::string_view(reinterpret_cast<const char *>(data), size));
    // The bounds themselves are tested; smaller ones keep every input of the run within a second.
    TIsoLimits limits;
    limits.MaxScannedChars = 20'000'000;
    limits.MaxBlockCount = 1'000'000;
    TIsoReader reader(limits);
    FUZZ_CHECK(reader.ReadIsoFile(f.File("prog.iso")));
    FUZZ_CHECK(reader.WordCount() <= limits.MaxBlockCount);
    const int count = reader.Count();
    // Each finished line appends at most one record per shape, and the end appends the two held ones.
    FUZZ_CHECK(size_t(count) <= size_t(reader.WordCount()) + 2);
    if (count > 0)
        FUZZ_CHECK(reader.Item(0).Kind == 'N');
    for (int i = 0; i < count; ++i) {
        const TPoltLine p = reader.Item(i);
        FUZZ_CHECK(p.Kind == 'L' || p.Kind == 'A' || p.Kind == 'a' || p.Kind == 'N');
        for (double v : {p.X1, p.Y1, p.X2, p.Y2, p.CX, p.CY})
            FUZZ_CHECK(std::isfinite(v));
    }
    FUZZ_CHECK(reader.Item(-1) == TPoltLine{} && reader.Item(count) == TPoltLine{});
    // A second reader, so that the first one's lines need no copy to compare.
    TIsoReader again(limits);
    FUZZ_CHECK(again.ReadIsoFile(f.File("prog.iso")));
    FUZZ_CHECK(again.Count() == count);
    for (int i = 0; i < count; ++i)
        FUZZ_CHECK(again.Item(i) == reader.Item(i));
    return 0;
}
