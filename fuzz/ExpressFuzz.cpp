// Fuzz target: typed expressions. Every text ends with a value or one of the error codes 1-9: an
// error gives the value 0 and a position inside the text (or just past it), no error a finite value and
// position 0; the text comes back upper-cased, and evaluating it again, in the same or a new object,
// gives the same answer.
#include "FuzzCheck.h"

#include "drawing/CalExpUnit.h"

#include <cmath>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    TExpress e;
    e.SetExpression(text);
    const double value = e.Evaluate();
    FUZZ_CHECK(e.ErrorCode >= 0 && e.ErrorCode <= 9);
    FUZZ_CHECK(e.HasError() == (e.ErrorCode != 0));
    FUZZ_CHECK(value == e.Value);
    if (e.HasError()) {
        FUZZ_CHECK(value == 0);
        FUZZ_CHECK(e.ErrorPosition >= 0 && size_t(e.ErrorPosition) <= text.size() + 1);
    } else {
        FUZZ_CHECK(std::isfinite(value));
        FUZZ_CHECK(e.ErrorPosition == 0);
    }
    FUZZ_CHECK(e.ExpressionText.size() == text.size());
    for (char c : e.ExpressionText)
        FUZZ_CHECK(!(c >= 'a' && c <= 'z'));

    const int code = e.ErrorCode;
    const int position = e.ErrorPosition;
    TExpress fresh;
    fresh.SetExpression(text);
    const double again = fresh.Evaluate();
    const double same = e.Evaluate();
    FUZZ_CHECK(std::memcmp(&again, &value, sizeof value) == 0 && fresh.ErrorCode == code);
    FUZZ_CHECK(std::memcmp(&same, &value, sizeof value) == 0 && e.ErrorCode == code &&
               e.ErrorPosition == position);
    return 0;
}
