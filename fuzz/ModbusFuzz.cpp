// Fuzz target: replies of the I/O module. A reply is taken only whole, with the right header and
// CRC; the inputs are the low bytes of its registers; the same bytes with their CRC are taken.
#include "FuzzCheck.h"

#include "machine/AutoControllerUnit.h"

#include <array>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    using TIo = TAutoController;
    std::array<uint8_t, TIo::ChannelCount> inputs;
    inputs.fill(0xA5);
    const int count = int(size);
    const bool taken = TIo::DecodeInputReply(data, count, inputs);
    const bool whole = count == TIo::InputReplyBytes && data[0] == 1 && data[1] == 4 && data[2] == 64 &&
                       TIo::Crc16(data, count - 2) == uint16_t(data[count - 2] | data[count - 1] << 8);
    FUZZ_CHECK(taken == whole);
    for (int n = 0; n < TIo::ChannelCount; ++n)
        FUZZ_CHECK(inputs[size_t(n)] == (taken ? data[4 + 2 * n] : 0xA5));

    // The echo of a write request: its six bytes and their CRC.
    if (size >= 6) {
        std::vector<uint8_t> frame(data, data + 6);
        frame.resize(8);
        TIo::AppendCrc16(frame.data(), 6);
        FUZZ_CHECK(TIo::ReplyValid(frame.data(), 8, data, 6));
        frame[7] ^= 0x01;
        FUZZ_CHECK(!TIo::ReplyValid(frame.data(), 8, data, 6));
        FUZZ_CHECK(TIo::ReplyValid(data, count, data, count - 2) ==
                   (TIo::Crc16(data, count - 2) == uint16_t(data[count - 2] | data[count - 1] << 8)));
    }
    // Any data of the right length, framed, is a reply.
    if (size >= 64) {
        std::vector<uint8_t> reply{1, 4, 64};
        reply.insert(reply.end(), data, data + 64);
        reply.resize(69);
        TIo::AppendCrc16(reply.data(), 67);
        FUZZ_CHECK(TIo::DecodeInputReply(reply.data(), 69, inputs));
        FUZZ_CHECK(inputs[31] == data[63]);
    }
    return 0;
}
