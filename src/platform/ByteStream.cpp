/*
 * Takes fields apart and puts them together by shifting, least significant byte first, so host
 * byte order plays no part. Reads and skips all go through take, which alone moves the position; a
 * request beyond the end jumps to the end, sets the truncated flag and makes later non-empty reads
 * fail too.
 */
#include "platform/ByteStream.h"

#include <bit>

void TByteWriter::WriteByte(uint8_t value) {
    bytes_.push_back(char(value));
}

void TByteWriter::WriteInt32(int32_t value) {
    uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        bytes_.push_back(char(uint8_t(v >> (8 * i))));
}

void TByteWriter::WriteDouble(double value) {
    uint64_t v = std::bit_cast<uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        bytes_.push_back(char(uint8_t(v >> (8 * i))));
}

void TByteWriter::WriteZeros(size_t count) {
    bytes_.append(count, '\0');
}

bool TByteReader::take(size_t count, const unsigned char *&data) {
    // Comparing with what is left avoids the overflow that pos_ + count could hit with a huge
    // count.
    if (Remaining() < count) {
        pos_ = bytes_.size();
        truncated_ = true;
        return false;
    }
    data = reinterpret_cast<const unsigned char *>(bytes_.data() + pos_);
    pos_ += count;
    return true;
}

size_t TByteReader::ReadByte(uint8_t &value) {
    const unsigned char *d = nullptr;
    if (!take(1, d))
        return 0;
    value = d[0];
    return 1;
}

template <class T> size_t TByteReader::readLE(T &value) {
    const unsigned char *d = nullptr;
    if (!take(sizeof(T), d))
        return 0;
    T v = 0;
    // Bytes 2C 01 00 00 give 0x2C + (0x01 << 8) = 300.
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= T(d[i]) << (8 * i);
    value = v;
    return sizeof(T);
}

size_t TByteReader::ReadInt32(int32_t &value) {
    uint32_t v = 0;
    size_t n = readLE(v);
    if (n)
        value = int32_t(v);
    return n;
}

size_t TByteReader::ReadDouble(double &value) {
    uint64_t v = 0;
    size_t n = readLE(v);
    if (n)
        value = std::bit_cast<double>(v);
    return n;
}

bool TByteReader::Skip(size_t count) {
    const unsigned char *d = nullptr;
    return take(count, d);
}
