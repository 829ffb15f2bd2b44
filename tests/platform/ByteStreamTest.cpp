/*
 * Writes fields through a byte writer, compares the exact bytes, then reads them back in the same
 * order. Each read returns the number of bytes it used, so zero means nothing was delivered.
 */
#include "platform/ByteStream.h"

#include <gtest/gtest.h>

TEST(ByteStream, LittleEndianFieldsRoundTrip) {
    TByteWriter w;
    w.WriteByte(0x4C);
    w.WriteInt32(0x00FF00);
    w.WriteInt32(-2);
    w.WriteDouble(1.0);
    w.WriteZeros(3);
    // The explicit length keeps the zero bytes, which would otherwise end the string: 1 + 4 + 4 +
    // 8 + 3 = 20.
    const std::string expected(
        "\x4C\x00\xFF\x00\x00\xFE\xFF\xFF\xFF\x00\x00\x00\x00\x00\x00\xF0\x3F\x00\x00\x00", 20);
    EXPECT_EQ(w.Bytes(), expected);

    TByteReader r(w.Bytes());
    uint8_t b = 0;
    int32_t i = 0, j = 0;
    double d = 0;
    EXPECT_EQ(r.ReadByte(b), 1u);
    EXPECT_EQ(r.ReadInt32(i), 4u);
    EXPECT_EQ(r.ReadInt32(j), 4u);
    EXPECT_EQ(r.ReadDouble(d), 8u);
    EXPECT_EQ(b, 0x4C);
    EXPECT_EQ(i, 0x00FF00);
    EXPECT_EQ(j, -2);
    EXPECT_EQ(d, 1.0);
    EXPECT_EQ(r.Remaining(), 3u);
    EXPECT_FALSE(r.Damaged());
}

TEST(ByteStream, FieldCutOffDeliversNothingAndMarksTruncation) {
    TByteReader r(std::string_view("\x01\x02\x03", 3));
    int32_t v = 77;
    EXPECT_EQ(r.ReadInt32(v), 0u);
    EXPECT_EQ(v, 77);
    // The failed read uses up the three leftover bytes, so the later one-byte read gets nothing
    // either.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.Truncated());
    uint8_t b = 9;
    EXPECT_EQ(r.ReadByte(b), 0u);
    EXPECT_EQ(b, 9);

    TByteReader clean(std::string_view("\x01", 1));
    EXPECT_FALSE(clean.Damaged());
    clean.MarkDamaged();
    EXPECT_TRUE(clean.Damaged());
    EXPECT_FALSE(clean.Truncated());
}
