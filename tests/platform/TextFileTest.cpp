#include "platform/TextFile.h"

#include "common/TempFolder.h"
#include "platform/TextCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sys/stat.h>

namespace {

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(dir.Path(), "/"); }
    TTempFolder dir;
};

TEST_F(TextFileTest, LineEndings) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char *label;
        std::string bytes;
        Lines expected;
    } cases[] = {
        {"crlf", "G92 X0\r\nG01 X1\r\n", {"G92 X0", "G01 X1"}},
        {"lf", "G92 X0\nG01 X1\n", {"G92 X0", "G01 X1"}},
        {"no final ending", "a\r\nb", {"a", "b"}},
        {"mixed with blank lines", "a\n\r\n\nb\r\n", {"a", "", "", "b"}},
        {"empty", "", {}},
        {"only ending", "\r\n", {""}},
        {"bom", "\xEF\xBB\xBFM02\r\n", {"M02"}},
        {"lone cr stays in the line", "a\rb\n", {"a\rb"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        dir.Write("t.txt", c.bytes);
        Lines lines{"stale"};
        ASSERT_TRUE(LoadTextLines(dir.File("t.txt"), lines));
        EXPECT_EQ(lines, c.expected);
    }
}

TEST_F(TextFileTest, MissingFileFails) {
    std::vector<std::string> lines{"stale"};
    EXPECT_FALSE(LoadTextLines(dir.File("none.txt"), lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(LoadTextLines(dir.Path(), lines));
}

TEST_F(TextFileTest, GbkLinesAreDecoded) {
    // Line 1 GBK "电流", line 2 already UTF-8, line 3 plain ASCII.
    dir.Write("g.txt", "\xB5\xE7\xC1\xF7=3\r\n速度=1\r\nX1\r\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(LoadTextLines(dir.File("g.txt"), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"电流=3", "速度=1", "X1"}));
}

TEST_F(TextFileTest, LinesThatAreNeitherUtf8NorGbkSurviveASave) {
    // GBK "电流" with a stray byte, and a line cut in the middle of a GBK character.
    dir.Write("d.txt", "\xB5\xE7\xFF\xC1\xF7=3\r\nab\xB5\r\n");
    std::vector<std::string> lines;
    ASSERT_TRUE(LoadTextLines(dir.File("d.txt"), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"电\uFFFD流=3", "ab\uFFFD"}));
    // Saved and read again, the text is not decoded as GBK a second time.
    ASSERT_TRUE(SaveTextLines(dir.File("d.txt"), lines, true));
    std::vector<std::string> back;
    ASSERT_TRUE(LoadTextLines(dir.File("d.txt"), back));
    EXPECT_EQ(back, lines);
}

// Programs are held in one buffer; their lines must be the ones every other text file gives.
TEST_F(TextFileTest, LinesHeldInOneBufferAreTheLinesOfTheList) {
    auto held = [](const std::string &bytes) {
        TTextLines lines;
        SplitTextLines(bytes, lines);
        std::vector<std::string> out;
        for (size_t i = 0; i < lines.size(); ++i)
            out.emplace_back(lines[i]);
        return out;
    };
    const std::string cases[] = {
        "G92 X0\r\nG01 X1\r\n", "a\r\nb", "a\n\r\n\nb\r\n", "", "\r\n", "\xEF\xBB\xBFM02\r\n", "a\rb\n",
        // GBK lines first, between and last: their decoded text is longer than the line read.
        "\xB5\xE7\xC1\xF7=3\r\nX1\r\n\xB5\xE7\xFF\xC1\xF7\r\n速度=1\r\nab\xB5",
        "\xEF\xBB\xBF\xB5\xE7\r\n\r\n\xC1\xF7\r"};
    for (const std::string &bytes : cases) {
        SCOPED_TRACE(::testing::PrintToString(bytes));
        std::vector<std::string> expected;
        SplitTextLines(bytes, expected);
        EXPECT_EQ(held(bytes), expected);
    }
    const char alphabet[] = {'\r',   '\n',   'G',    '1',    '\xB5', '\xE7',
                             '\xFF', '\xEF', '\xBB', '\xBF', '\xC3', '\xA9'};
    std::mt19937 random(20261217);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 30, '\0');
        for (char &c : bytes)
            c = alphabet[random() % sizeof alphabet];
        std::vector<std::string> expected;
        SplitTextLines(bytes, expected);
        ASSERT_EQ(held(bytes), expected) << ::testing::PrintToString(bytes);
    }

    // Loaded from a file, both forms give the same lines and refuse the same files.
    dir.Write("p.iso", cases[7]);
    TTextLines lines;
    std::vector<std::string> list;
    ASSERT_EQ(LoadProgramLines(dir.File("p.iso"), lines), TProgramLoad::Ok);
    ASSERT_EQ(LoadProgramLines(dir.File("p.iso"), list), TProgramLoad::Ok);
    ASSERT_EQ(lines.size(), 5u);
    ASSERT_EQ(list.size(), 5u);
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(lines[i], list[i]);
    // A refused file names the line in which it crosses its bound: byte 9 begins the second line.
    size_t boundLine = 0;
    EXPECT_EQ(LoadProgramLines(dir.File("p.iso"), lines, 8, 10, &boundLine), TProgramLoad::TooLarge);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(boundLine, 1u);
    EXPECT_EQ(LoadProgramLines(dir.File("p.iso"), list, 7, 10, &boundLine), TProgramLoad::TooLarge);
    EXPECT_EQ(boundLine, 0u);
    EXPECT_EQ(LoadProgramLines(dir.File("p.iso"), lines, 100, 4, &boundLine), TProgramLoad::TooLarge);
    EXPECT_EQ(boundLine, 4u);
    EXPECT_EQ(LoadProgramLines(dir.File("none.iso"), lines), TProgramLoad::CannotOpen);
}

TEST_F(TextFileTest, SaveRoundTrip) {
    const std::vector<std::string> lines{"G92 X0 Y0", "", "电流", "M02"};
    ASSERT_TRUE(SaveTextLines(dir.File("a.iso"), lines, true));
    EXPECT_EQ(dir.Read("a.iso"), "G92 X0 Y0\r\n\r\n电流\r\nM02\r\n");
    ASSERT_TRUE(SaveTextLines(dir.File("b.txt"), lines, false));
    EXPECT_EQ(dir.Read("b.txt"), "G92 X0 Y0\n\n电流\nM02\n");
    std::vector<std::string> back;
    ASSERT_TRUE(LoadTextLines(dir.File("a.iso"), back));
    EXPECT_EQ(back, lines);
    EXPECT_EQ(EntryNames(dir.Path()), (std::vector<std::string>{"a.iso", "b.txt"}));
    EXPECT_FALSE(SaveTextLines(dir.File("missing/c.txt"), lines, true));
}

// A file that already holds the lines keeps its inode (no new file, no wait for the disk); any
// other content, of the same size or not, is replaced whole.
TEST_F(TextFileTest, UpdateWritesOnlyWhatChanged) {
    auto inode = [&](const char *name) {
        struct stat st {};
        return ::stat(dir.File(name).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const std::vector<std::string> lines{"H1=0.1", "E3=12"};
    ASSERT_TRUE(UpdateTextLines(dir.File("d.txt"), lines, true)); // not there yet
    EXPECT_EQ(dir.Read("d.txt"), "H1=0.1\r\nE3=12\r\n");
    const ino_t first = inode("d.txt");
    ASSERT_TRUE(UpdateTextLines(dir.File("d.txt"), lines, true));
    EXPECT_EQ(inode("d.txt"), first);

    struct Case {
        std::vector<std::string> lines;
        bool crlf;
        const char *bytes;
    } cases[] = {
        {{"H1=0.2", "E3=12"}, true, "H1=0.2\r\nE3=12\r\n"}, // same size, other bytes
        {{"H1=0.2", "E3=12"}, false, "H1=0.2\nE3=12\n"},    // other line ends
        {{}, true, ""},
    };
    for (const Case &c : cases) {
        const ino_t before = inode("d.txt");
        ASSERT_TRUE(UpdateTextLines(dir.File("d.txt"), c.lines, c.crlf)) << c.bytes;
        EXPECT_EQ(dir.Read("d.txt"), c.bytes);
        EXPECT_NE(inode("d.txt"), before) << c.bytes;
    }
    EXPECT_EQ(EntryNames(dir.Path()), (std::vector<std::string>{"d.txt"}));
    EXPECT_FALSE(UpdateTextLines(dir.File("missing/d.txt"), lines, true));
}

TEST(TextCodec, Utf8Validity) {
    struct Case {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"ascii", true},
        {"电流 é 𝄞", true},
        {"\xB5\xE7\xC1\xF7", false}, // GBK
        {"\xC0\xAF", false},         // overlong '/'
        {"\xE0\x80\xAF", false},     // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // above U+10FFFF
        {"\xE7\x94", false},         // truncated
        {"\x80", false},             // lone continuation
        // Long ASCII runs before and after the bytes that decide.
        {"G01X12.345Y67.890\xC0\xAF", false},
        {"G01X12.345Y67.890 \xE7\x94", false},
        {"G01X12.345Y67.890 电流 G01X12.345Y67.890", true},
        {"G01X12.345Y67.890 电流 G01X12.345\xB5Y67.890", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextCodec, GbkDecoding) {
    EXPECT_EQ(GbkToUtf8("\xB5\xE7\xC1\xF7 A1"), "电流 A1");
    EXPECT_EQ(GbkToUtf8(""), "");
    // A byte that is no GBK is kept; the rest still decodes.
    EXPECT_EQ(GbkToUtf8("\xB5\xE7\xFF\xC1\xF7"), "电\xFF流");
    EXPECT_EQ(GbkToUtf8("ab\xB5"), "ab\xB5"); // cut in the middle of a character
}

TEST(TextCodec, GbkToValidUtf8GivesValidTextForAnyBytes) {
    EXPECT_EQ(GbkToValidUtf8("\xB5\xE7\xFF\xC1\xF7"), "电\uFFFD流");
    EXPECT_EQ(GbkToValidUtf8("ab\xB5"), "ab\uFFFD");
    EXPECT_EQ(GbkToValidUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
    std::mt19937 random(20260705);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(random() % 40, '\0');
        for (char &c : bytes)
            c = char(random() % 256);
        const std::string text = GbkToValidUtf8(bytes);
        ASSERT_TRUE(IsValidUtf8(text)) << ::testing::PrintToString(bytes);
        std::vector<std::string> lines;
        SplitTextLines(bytes, lines);
        for (const std::string &line : lines)
            ASSERT_TRUE(IsValidUtf8(line)) << ::testing::PrintToString(bytes);
    }
}

} // namespace
