// Fuzz target: bytes that arrive over the serial line, and files offered for sending. The receiver
// keeps every byte before the end mark but 0, and nothing else; a file can be sent exactly when
// it holds neither 0 nor 255.
#include "FuzzCheck.h"

#include "mainwindow/file/ComThreadUnit.h"

#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view input(reinterpret_cast<const char *>(data), size);

    TReceiveBuffer buffer;
    std::string kept;
    bool ended = false;
    for (const char c : input) {
        const TReceiveBuffer::TStep step = buffer.Take(uint8_t(c));
        FUZZ_CHECK(step != TReceiveBuffer::TStep::Overflow);
        if (step == TReceiveBuffer::TStep::End) {
            ended = true;
            break;
        }
        FUZZ_CHECK((step == TReceiveBuffer::TStep::Ignored) == (c == '\0'));
        if (c != '\0')
            kept.push_back(c);
    }
    FUZZ_CHECK(buffer.Data() == kept);
    FUZZ_CHECK(ended == (input.find('\xFF') != std::string_view::npos));

    folder().Write("send.iso", input);
    std::string bytes;
    const TSendCheck check = LoadSendFile(folder().File("send.iso"), bytes);
    const bool carriable =
        input.find('\0') == std::string_view::npos && input.find('\xFF') == std::string_view::npos;
    FUZZ_CHECK((check == TSendCheck::Ok) == carriable);
    FUZZ_CHECK(check != TSendCheck::Ok || bytes == input);
    return 0;
}
