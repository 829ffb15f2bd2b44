#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string Zw = "\u200B";

std::string repeat(const std::string &s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// Break chances go after separators and into long runs, never inside a character; text that
// already fits stays as it is.
TEST(TextCodec, BreakableTextBreaksLongRunsAndPathsOnly) {
    const std::string han = "\xE4\xB8\xAD"; // one character of three bytes
    const struct {
        std::string text, expected;
    } cases[] = {
        {"", ""},
        {"Cannot write file", "Cannot write file"},
        {"/tmp/a_b", "/" + Zw + "tmp/" + Zw + "a_" + Zw + "b"},
        {"C:\\x", "C:\\" + Zw + "x"},
        {repeat("a", 40), repeat("a", 40) + Zw},
        {repeat("a", 45), repeat("a", 40) + Zw + repeat("a", 5)},
        {repeat("a", 30) + " " + repeat("a", 30), repeat("a", 30) + " " + repeat("a", 30)},
        {repeat(han, 41), repeat(han, 40) + Zw + han},
        {"\"" + repeat("a", 81) + "\".", "\"" + repeat("a", 39) + Zw + repeat("a", 40) + Zw + "aa\"."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BreakableText(c.text), c.expected) << c.text;
}

} // namespace
