// Fuzz target: a line typed into the command edit. Every text gives -1, 1 or 2; a point or value is
// finite, a single value has Y 0, -1 leaves (0, 0); only a blank line warns, and reading the same
// text again gives the same answer.
#include "FuzzCheck.h"

#include "drawing/CoordInput.h"
#include "drawing/DrawDialogs.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

class TCountingDialogs : public TDrawDialogs {
public:
    void ShowWarning(const std::string &) override { ++Warnings; }
    int Warnings = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    TCountingDialogs dialogs;
    double x = 7, y = 7;
    bool relative = false;
    const int result = ParseCoordInput(x, y, relative, text, dialogs);
    FUZZ_CHECK(result == -1 || result == 1 || result == 2);
    FUZZ_CHECK(std::isfinite(x) && std::isfinite(y));
    if (result == 1 || result == -1)
        FUZZ_CHECK(y == 0);
    if (result == -1)
        FUZZ_CHECK(x == 0);
    bool blank = true; // control characters and spaces are trimmed
    for (unsigned char c : text)
        blank = blank && c <= ' ';
    FUZZ_CHECK(dialogs.Warnings == (blank && result == -1 ? 1 : 0));
    if (relative)
        FUZZ_CHECK(text.find('@') != std::string::npos);

    double x2 = 0, y2 = 0;
    bool relative2 = false;
    FUZZ_CHECK(ParseCoordInput(x2, y2, relative2, text, dialogs) == result);
    FUZZ_CHECK(std::memcmp(&x, &x2, sizeof x) == 0 && std::memcmp(&y, &y2, sizeof y) == 0);
    FUZZ_CHECK(relative2 == relative);
    return 0;
}
