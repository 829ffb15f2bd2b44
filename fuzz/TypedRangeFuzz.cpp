// Fuzz target: a value typed for a wire path (trace page, cut-in length). The first byte picks the
// kind (modulo 6) and, with its high bit, the inch unit; the rest is the text. A taken value is
// finite, within its range and whole where the range asks it; a refused one leaves the value as it
// was and is said as no number or as out of range with the text as typed.
#include "FuzzCheck.h"

#include "drawing/TypedRange.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const auto kind = TTypedKind(data[0] % 6);
    const bool inch = (data[0] & 0x80) != 0;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const TTypedRange range = TypedRangeOf(kind, inch);
    FUZZ_CHECK(range.Low <= range.High);
    double value = 7;
    const std::string message = CheckTypedText(text, range, value);
    if (message.empty()) {
        FUZZ_CHECK(std::isfinite(value));
        FUZZ_CHECK(value >= range.Low && value <= range.High);
        if (range.Whole)
            FUZZ_CHECK(value == std::trunc(value));
        return 0;
    }
    FUZZ_CHECK(value == 7);
    FUZZ_CHECK(message == "Input data error!" ||
               message == "'" + text + "' is out of range (" + range.Text + ")");
    return 0;
}
