// Fuzz target: the error lines of a program check, as the editor reads their line numbers. A
// number is found only between "Line" and " Col" and reads back as the same text.
#include "FuzzCheck.h"

#include "mainwindow/file/EditorUnit.h"
#include "platform/SysUtils.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    const int number = ErrorLineNumber(text);
    const size_t line = text.find("Line");
    const size_t col = text.find(" Col");
    const bool inOrder = line != std::string::npos && col != std::string::npos && col >= line + 4;
    int64_t value = 0;
    const bool readable = inOrder && TryStrToInt(Trim(text.substr(line + 4, col - line - 4)), value) &&
                          value >= INT32_MIN && value <= INT32_MAX;
    FUZZ_CHECK(number == (readable ? int(value) : -1));
    return 0;
}
