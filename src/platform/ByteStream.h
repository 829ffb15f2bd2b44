// Binary records in memory: little-endian writing and reading field by field, whatever the host's
// byte order. Files are read whole into a reader and written whole from a writer, so a record
// reader always knows how many bytes are left and never trusts a count beyond them.
// Not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TByteWriter {
public:
    void WriteByte(uint8_t value);
    void WriteInt32(int32_t value);
    void WriteDouble(double value);
    void WriteZeros(size_t count);

    const std::string &Bytes() const { return bytes_; }
    size_t Size() const { return bytes_.size(); }

private:
    std::string bytes_;
};

// Each read delivers a whole field or nothing: a field cut off by the end of the data counts as
// not read (the rest is consumed), so the record reading stops there.
class TByteReader {
public:
    explicit TByteReader(std::string_view bytes) : bytes_(bytes) {}

    // Number of bytes delivered: the field's size, or 0.
    size_t ReadByte(uint8_t &value);
    size_t ReadInt32(int32_t &value);
    size_t ReadDouble(double &value);
    // Skips count bytes; false when fewer were left.
    bool Skip(size_t count);

    size_t Position() const { return pos_; }
    size_t Remaining() const { return bytes_.size() - pos_; }
    bool AtEnd() const { return pos_ >= bytes_.size(); }
    // A read or skip asked for more than was left.
    bool Truncated() const { return truncated_; }
    // A record reader found something it could not take as it stood (a bad count, a broken
    // layout); the data read so far is kept.
    void MarkDamaged() { damaged_ = true; }
    bool Damaged() const { return damaged_ || truncated_; }

private:
    bool take(size_t count, const unsigned char *&data);
    template <class T> size_t readLE(T &value);

    std::string_view bytes_;
    size_t pos_ = 0;
    bool truncated_ = false;
    bool damaged_ = false;
};
