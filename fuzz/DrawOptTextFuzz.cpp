// Fuzz target: a value typed on the drawing option pages. The first byte picks the value (its tag
// modulo 32), the rest is the text. An accepted value is finite, within its range and whole for a
// count; the panel text it gives checks again to the same value and text; a rejected one changes
// nothing.
#include "FuzzCheck.h"

#include "mainwindow/vexa/DrawOptUnit.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0)
        return 0;
    const int tag = data[0] % DrawOptValueCount;
    const std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    const TDrawOptValue &row = *DrawOptValueOf(tag);
    double value = 7;
    std::string shown = "kept";
    if (!CheckDrawOptionText(tag, text, value, shown)) {
        FUZZ_CHECK(value == 7 && shown == "kept");
        return 0;
    }
    FUZZ_CHECK(std::isfinite(value));
    FUZZ_CHECK(value > row.Above && value < row.Below);
    if (row.Integer)
        FUZZ_CHECK(value == std::trunc(value));
    double again = 0;
    std::string shownAgain;
    FUZZ_CHECK(CheckDrawOptionText(tag, shown, again, shownAgain));
    FUZZ_CHECK(again == value); // "-0" may show as "0"
    FUZZ_CHECK(shownAgain == shown);
    return 0;
}
