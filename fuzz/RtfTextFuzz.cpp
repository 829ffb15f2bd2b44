// Fuzz target: the readme's rich text. Any bytes give valid UTF-8 of bounded length; text without
// control characters of RTF comes back as it is.
#include "FuzzCheck.h"

#include "platform/RtfText.h"
#include "platform/TextCodec.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    const std::string text = RtfToText(input);
    FUZZ_CHECK(IsValidUtf8(text));
    FUZZ_CHECK(text.size() <= 4 * size + 4);
    bool plain = true;
    for (unsigned char c : input)
        plain = plain && c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}';
    if (plain)
        FUZZ_CHECK(text == input);
    return 0;
}
