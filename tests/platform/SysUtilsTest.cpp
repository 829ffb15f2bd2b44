/*
 * Pins the exact results of the helpers for rounding, formatting, parsing, trimming, letter case
 * and colour order. The float tables sit in plain functions so that the same rows run once under
 * the starting locale and again under a German one, where the decimal separator is a comma. A
 * random run then ties the functions together: text accepted as an integer must also parse as the
 * equal float, and printed numbers must parse back.
 */
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace {

constexpr int64_t int64Max = std::numeric_limits<int64_t>::max();
constexpr int64_t int64Min = std::numeric_limits<int64_t>::min();
const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

// The three functions differ only in how they drop the fraction: round sends halves to the even
// neighbour, roundEx sends them away from zero, trunc cuts toward zero. So 2.5 gives 2, 3 and 2,
// and -2.5 gives -2, -3 and -2. Values out of range stop at the nearest int64 limit, and NaN gives
// 0.
struct RoundCase {
    double value;
    int64_t round, roundEx, trunc;
};

TEST(SysUtilsRounding, HalvesAndLimits) {
    const RoundCase cases[] = {
        {0.5, 0, 1, 0},
        {1.5, 2, 2, 1},
        {2.5, 2, 3, 2},
        {-0.5, 0, -1, 0},
        {-1.5, -2, -2, -1},
        {-2.5, -2, -3, -2},
        {2.7, 3, 3, 2},
        {-2.7, -3, -3, -2},
        {1e300, int64Max, int64Max, int64Max},
        {-1e300, int64Min, int64Min, int64Min},
        {inf, int64Max, int64Max, int64Max},
        {-inf, int64Min, int64Min, int64Min},
        {nan, 0, 0, 0},
        // 2^63 itself does not fit; -2^63 does.
        {9223372036854775808.0, int64Max, int64Max, int64Max},
        {-9223372036854775808.0, int64Min, int64Min, int64Min},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Round(c.value), c.round);
        EXPECT_EQ(RoundEx(c.value), c.roundEx);
        EXPECT_EQ(Trunc(c.value), c.trunc);
    }
}

// Float formatting and parsing tables; run again under a German locale below.
void checkFloatFormats() {
    struct Case {
        std::string result, expected;
    };
    // The table must not be static: its strings are formatted when the function is entered, so
    // each call tests the locale in force at that moment. Without a precision, %f writes two
    // decimals, and 1.005 gives 1.00 because the nearest double lies just below it. For %e the
    // precision counts all digits, not decimals: %.3e of 12345.678 is 1.23E+004. A result that
    // rounds to zero loses its minus sign.
    const Case cases[] = {
        {Format("%f", 1.005), "1.00"},
        {Format("%f", 2.0 / 3.0), "0.67"},
        {Format("%9.5f", 3.14159265), "  3.14159"},
        {Format("%.3f", -12.0), "-12.000"},
        {Format("%.2f", -0.001), "0.00"},
        {Format("%f", 3), "3.00"},
        {Format("%.*f", 3, 1.0), "1.000"},
        {Format("%e", 1.5), "1.50000000000000E+000"},
        {Format("%.3e", 12345.678), "1.23E+004"},
        {Format("%e", -0.00012), "-1.20000000000000E-004"},
        {Format("%e", 1e-300), "1.00000000000000E-300"},
        {Format("%g", 0.1), "0.1"},
        {Format("%g", 1e20), "1E20"},
        {Format("%g", 2.5e-7), "2.5E-7"},
        {Format("%n", 1234567.891), "1,234,567.89"},
        {Format("%.0n", -1234.0), "-1,234"},
        {Format("%n", 123.0), "123.00"},
        {Format("%m", 1000.0), "1,000.00"},
        {Format("%f", nan), "NAN"},
        {Format("%8.1f|", -inf), "    -INF|"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, c.expected);
}

void checkFloatToStr() {
    struct Case {
        double value;
        const char *expected;
    };
    // At most 15 significant digits are written, which hides binary noise: 0.1 + 0.2 gives 0.3.
    // Plain notation holds from 0.0001 up to 1e14; 1e-5 and 1e15 already switch to an exponent,
    // written without plus sign or padding. Negative zero loses its sign.
    const Case cases[] = {
        {0.1, "0.1"},         {12.5, "12.5"},     {1e20, "1E20"},
        {1e-5, "1E-5"},       {0.0001, "0.0001"}, {123456789012345678.0, "1.23456789012346E17"},
        {-0.0, "0"},          {0.1 + 0.2, "0.3"}, {1.0 / 3.0, "0.333333333333333"},
        {-2.5e-7, "-2.5E-7"}, {1e15, "1E15"},     {1e14, "100000000000000"},
        {100.0, "100"},       {nan, "NAN"},       {inf, "INF"},
        {-inf, "-INF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(FloatToStr(c.value), c.expected);
    }
}

void checkStrToFloat() {
    struct Case {
        const char *text;
        bool ok;
        double value;
    };
    // Blanks around the number are accepted, blanks inside are not. The words nan and inf, as well
    // as hex, are refused although the C library's strtod reads them, and so is 1e400, which
    // overflows a double.
    const Case cases[] = {
        {" 12.5 ", true, 12.5},
        {"\t7\r\n", true, 7.0},
        {"1e3", true, 1000.0},
        {"+3", true, 3.0},
        {"-0.5", true, -0.5},
        {".5", true, 0.5},
        {"-1.25E-2", true, -0.0125},
        {"1.2.3", false, 0},
        {"12a", false, 0},
        {"+-1", false, 0},
        {"--1", false, 0},
        {"++1", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"-", false, 0},
        {".", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"-infinity", false, 0},
        {"0x10", false, 0},
        {"1,5", false, 0},
        {"1 5", false, 0},
        {"1e", false, 0},
        {"1e400", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // No row expects -99, so a value written by a failed parse would show.
        double value = -99.0;
        EXPECT_EQ(TryStrToFloat(c.text, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
            EXPECT_EQ(StrToFloat(c.text), c.value);
        } else {
            EXPECT_EQ(value, -99.0) << "a failed parse must leave the value alone";
            // StrToFloat has no way to report failure; bad text simply reads as 0. StrToFloatDef
            // lets the caller choose that value.
            EXPECT_EQ(StrToFloat(c.text), 0.0);
            EXPECT_EQ(StrToFloatDef(c.text, 7.5), 7.5);
        }
    }
}

TEST(SysUtilsFloat, Format) {
    checkFloatFormats();
}
TEST(SysUtilsFloat, FloatToStr) {
    checkFloatToStr();
}
TEST(SysUtilsFloat, TryStrToFloat) {
    checkStrToFloat();
}

// Qt may leave LC_NUMERIC on a locale whose decimal separator is ','.
class SysUtilsGermanLocale : public ::testing::Test {
protected:
    void SetUp() override {
        // setlocale returns null when the system lacks the locale; the test is then skipped, not
        // failed.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "locale de_DE.UTF-8 is not installed (scripts/test generates it)";
        // Without a comma as separator the tests below would pass while proving nothing.
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
    // The locale belongs to the whole process, so it has to be put back or later tests would run
    // under it. GoogleTest calls TearDown after a skipped SetUp too.
    void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

TEST_F(SysUtilsGermanLocale, FormatIgnoresLocale) {
    checkFloatFormats();
}
TEST_F(SysUtilsGermanLocale, FloatToStrIgnoresLocale) {
    checkFloatToStr();
}
// Here 12.5 must still parse and 1,5 must still be refused, the reverse of what the locale
// suggests.
TEST_F(SysUtilsGermanLocale, StrToFloatIgnoresLocale) {
    checkStrToFloat();
}

TEST(SysUtilsFormat, IntegersTextAndSpecifiers) {
    struct Case {
        std::string result, expected;
    };
    // A precision on %d is a minimum digit count that excludes the sign, so -7 with %.4d gives
    // -0007. On %s it is a limit in bytes that never splits a UTF-8 character: the two-byte letter
    // fits in 2 but gives nothing in 1. An index such as %0:s also moves the position, so the
    // plain %s after it takes argument 1.
    const Case cases[] = {
        {Format("%10d", 42), "        42"},
        {Format("%-5d|", 42), "42   |"},
        {Format("%.4d", 7), "0007"},
        {Format("%.4d", -7), "-0007"},
        {Format("%6.3d", -7), "  -007"},
        {Format("%d", int64Min), "-9223372036854775808"},
        {Format("%.4d%.2d%.2d", 2026, 7, 5), "20260705"},
        {Format("%s-%.2d-%.2d.%d", "P", 3, 7, 12), "P-03-07.12"},
        {Format("%x", 255), "FF"},
        {Format("%.4x", 0xabc), "0ABC"},
        {Format("%x", -1), "FFFFFFFF"},
        {Format("%u", 42u), "42"},
        {Format("%p", 255), "000000FF"},
        {Format("%D|%S", 5, "t"), "5|t"},
        {Format("%-6s|", "ab"), "ab    |"},
        {Format("%6s|", "ab"), "    ab|"},
        {Format("%.3s", "abcdef"), "abc"},
        {Format("%.2s", "\xC3\xA4"
                        "b"),
         "\xC3\xA4"},
        {Format("%.1s", "\xC3\xA4"
                        "b"),
         ""},
        {Format("%*d", 5, 42), "   42"},
        {Format("%1:s %0:s %s", "a", "b"), "b a b"},
        {Format("%%"), "%"},
        {Format("%d%%", 50), "50%"},
        {Format("%c", std::string("x")), ""},
        {Format("abc%"), "abc"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, c.expected);
}

TEST(SysUtilsFormat, MissingOrMismatchedArgumentWritesNothing) {
    EXPECT_EQ(Format("a%db"), "ab");
    EXPECT_EQ(Format("%d-%d", 1), "1-");
    // An integer specifier does not convert a float, though %f does accept an integer, as the
    // float table shows with 3. Likewise %s does not turn 5 into text.
    EXPECT_EQ(Format("[%d]", 1.5), "[]");
    EXPECT_EQ(Format("[%x]", 1.5), "[]");
    EXPECT_EQ(Format("[%d]", "x"), "[]");
    EXPECT_EQ(Format("[%s]", 5), "[]");
    EXPECT_EQ(Format("[%f]", "x"), "[]");
    // The mismatched argument is used up: the next specifier takes the next one.
    EXPECT_EQ(Format("%d %s", 1.5, "t"), " t");
    EXPECT_EQ(Format("%5:d", 1), "");
}

TEST(SysUtilsFormat, HugeWidthsAreCapped) {
    // Width and precision each stop at 1000. The number here has twenty digits and exceeds even 64
    // bits, so the cap must hold while the digits are being read.
    EXPECT_EQ(Format("%99999999999999999999d", 1).size(), 1000u);
    // One digit, the point and 1000 decimals make 1002.
    EXPECT_EQ(Format("%.99999999f", 1.0).size(), 1002u);
    EXPECT_EQ(Format("%.5000e", 1e308).substr(0, 3), "1.0");
    EXPECT_EQ(Format("%2000.1500f", -1e308).size(), 1311u); // sign, 309 digits, point, 1000 decimals
    // A width taken from an argument through * falls under the same cap.
    EXPECT_EQ(Format("%*d", 1 << 30, 1).size(), 1000u);
}

TEST(SysUtilsFormat, HostileFormatsAreHarmless) {
    struct Case {
        std::string result, expected;
    };
    // %n is a number with thousands separators here, unlike C's %n, which writes through a
    // pointer. The index 4294967297 is 2^32 + 1; cut to 32 bits it would become 1 and print the
    // second argument. A format that ends inside a specifier writes nothing for it.
    const Case cases[] = {
        {Format("%"), ""},
        {Format("%*"), ""},
        {Format("%*", 5), ""},
        {Format("%-*.*f|", 8, 3, 1.5), "1.500   |"},
        {Format("%-*.*f|"), "|"},
        {Format("%*.*s|", -4, -1, "abc"), "|"}, // negative counts are 0: no width, no text
        {Format("%n", 1234567.891), "1,234,567.89"},
        {Format("%.0n|%n", -1234.4), "-1,234|"},
        {Format("%n|%s|%d", "x"), "||"},
        {Format("%s%s%s"), ""},
        {Format("%4294967297:d%d", 1, 2), ""}, // an index past the arguments
        {Format("%.", 1), ""},
        {Format("%-", 1), ""},
        {Format("%0:", 1), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.result, c.expected);
    EXPECT_EQ(Format("%1000000d", 1).size(), 1000u);
    EXPECT_EQ(Format("%-1000000s|", "a").size(), 1001u);
}

// Random formats and texts: every result stays bounded and every parse agrees with its own output.
TEST(SysUtilsFormat, RandomInputsNeverMisbehave) {
    // Fragments rather than random characters, so that joined pieces often form whole specifiers,
    // including ones with huge counts.
    const std::vector<std::string> pieces = {"%",           "*", "-", ".", ":",  "0", "1", "9",
                                             "99999999999", "d", "u", "x", "p",  "s", "f", "n",
                                             "m",           "e", "g", "c", "%%", "a", " "};
    const std::vector<TFormatArg> args = {TFormatArg(-7),      TFormatArg(int64Min), TFormatArg(1e308),
                                          TFormatArg(-nan),    TFormatArg(inf),      TFormatArg("\xC3\xA4x"),
                                          TFormatArg(1 << 30), TFormatArg(-0.0),     TFormatArg(5e-324)};
    // The fixed seed makes each run produce the same inputs, so a failure can be repeated.
    std::mt19937 random(20260705);
    for (int round = 0; round < 20000; ++round) {
        std::string format;
        const int count = int(random() % 12);
        for (int i = 0; i < count; ++i)
            format += pieces[random() % pieces.size()];
        const std::string text = FormatV(format, args);
        // At most one field per '%', and no field is longer than the largest fixed text.
        ASSERT_LE(text.size(), format.size() * 1400) << format;

        std::string number;
        // The alphabet has 15 characters, so the index never reaches the terminating zero.
        for (int i = 0; i < count * 2; ++i)
            number += "+-.e0123456789 "[random() % 15];
        int64_t integer = 0;
        double value = 0;
        if (TryStrToInt(number, integer)) {
            ASSERT_TRUE(TryStrToFloat(number, value)) << number;
            // Exact equality holds even above 2^53, where both sides round to the same nearest
            // double.
            ASSERT_EQ(value, double(integer)) << number;
            int64_t back = 0;
            ASSERT_TRUE(TryStrToInt(IntToStr(integer), back));
            ASSERT_EQ(back, integer);
        }
        if (TryStrToFloat(number, value)) {
            ASSERT_TRUE(std::isfinite(value)) << number;
            double back = 0;
            ASSERT_TRUE(TryStrToFloat(FloatToStr(value), back)) << number;
            // The texts are compared, not the values: 15 digits may not restore the double
            // exactly, but printing the result again must give the same text.
            ASSERT_EQ(FloatToStr(back), FloatToStr(value)) << number;
        }
    }
}

TEST(SysUtilsText, IntegersFromText) {
    struct Case {
        const char *text;
        bool ok;
        int64_t value;
    };
    // Only plain decimal digits with one optional sign count as an integer; 1e3 and 12.0 are
    // refused here although the float parser takes such forms. Both int64 limits parse, and one
    // step beyond either fails instead of wrapping.
    const Case cases[] = {
        {" 42 ", true, 42},
        {"-17", true, -17},
        {"+5", true, 5},
        {"007", true, 7},
        {"9223372036854775807", true, int64Max},
        {"-9223372036854775808", true, int64Min},
        {"9223372036854775808", false, 0},
        {"-9223372036854775809", false, 0},
        {"99999999999999999999999", false, 0},
        {"12.0", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"+-1", false, 0},
        {"0x1F", false, 0},
        {"$1F", false, 0},
        {"1 2", false, 0},
        {"1e3", false, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int64_t value = -99;
        EXPECT_EQ(TryStrToInt(c.text, value), c.ok);
        EXPECT_EQ(value, c.ok ? c.value : -99);
        EXPECT_EQ(StrToIntDef(c.text, -5), c.ok ? c.value : -5);
    }
    // The lowest int64 has no positive counterpart, so its digits cannot be had by simply negating
    // it.
    EXPECT_EQ(IntToStr(int64Min), "-9223372036854775808");
    EXPECT_EQ(IntToStr(0), "0");
}

TEST(SysUtilsText, TrimAndAsciiCase) {
    EXPECT_EQ(Trim("\t a b \r\n"), "a b");
    // Control characters are trimmed along with blanks, not just tabs and line ends.
    EXPECT_EQ(Trim(" \x01 "), "");
    EXPECT_EQ(Trim(""), "");
    // UTF-8 bytes are above ' ' and must survive.
    EXPECT_EQ(Trim("\xC3\xA4 "), "\xC3\xA4");
    // Only ASCII letters change case; the two bytes of a non-ASCII letter stay as they are, so
    // SameText below also tells its upper and lower forms apart.
    EXPECT_EQ(UpperCase("temp\\eparam.txt \xC3\xA4"), "TEMP\\EPARAM.TXT \xC3\xA4");
    EXPECT_EQ(LowerCase("JQVidu.INI \xC3\x84"), "jqvidu.ini \xC3\x84");
    EXPECT_TRUE(SameText("Temp\\Eparam.txt", "TEMP\\EPARAM.TXT"));
    EXPECT_FALSE(SameText("a", "ab"));
    EXPECT_FALSE(SameText("\xC3\xA4", "\xC3\x84"));
    // These two differ only in bit 0x20, as upper and lower case letters do, so a comparison that
    // merely ignored that bit would wrongly match them.
    EXPECT_FALSE(SameText("[", "{"));
}

// The input holds red in the lowest byte and the result holds it in the highest, so the outer two
// bytes swap and green stays: 0xFF8040 becomes 0x4080FF.
TEST(SysUtilsText, ColorToRgb) {
    EXPECT_EQ(ColorToRgb(0x000000FFu), 0xFF0000u);
    EXPECT_EQ(ColorToRgb(0x00FF8040u), 0x4080FFu);
    EXPECT_EQ(ColorToRgb(0x00FFFFFFu), 0xFFFFFFu);
}

} // namespace
