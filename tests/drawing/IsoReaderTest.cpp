/*
 * Runs short ISO programs through TIsoReader and compares the plot lines it draws with lists
 * written by hand or with another reader's result. A program is written into a temporary folder
 * and read through ReadIsoFile, which counts the words, or through ReadBlocks, which also keeps
 * them. Further tests set small TIsoLimits to see where repeated subprograms stop, and use one
 * reader again to see that nothing of the previous program is left. Number parsing is checked
 * directly on strings, without a file.
 */
#include "drawing/IsoReader.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Puts the whole list on one line, so that a failed comparison also shows the neighbours of the
// wrong line.
std::string describe(const TIsoReader &r) {
    std::string s;
    for (int i = 0; i < r.Count(); ++i) {
        const TPoltLine p = r.Item(i);
        s += std::string(1, p.Kind) + "(" + std::to_string(p.X1) + "," + std::to_string(p.Y1) + " " +
             std::to_string(p.X2) + "," + std::to_string(p.Y2) + " c" + std::to_string(p.CX) + "," +
             std::to_string(p.CY) + ") ";
    }
    return s;
}

// The count is asserted first, so the loop reads no item past the end. A failed assertion leaves
// this helper but not its caller, which goes on with its next step.
void expectPlotLines(const TIsoReader &r, const std::vector<TPoltLine> &lines) {
    ASSERT_EQ(r.Count(), int(lines.size())) << describe(r);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TPoltLine p = r.Item(int(i));
        const TPoltLine &e = lines[i];
        EXPECT_EQ(p.Kind, e.Kind) << i << ": " << describe(r);
        // The first pair names its type and the braced ones after it take theirs from it.
        for (auto [got, want] : {std::pair{p.X1, e.X1}, {p.Y1, e.Y1}, {p.X2, e.X2}, {p.Y2, e.Y2}})
            EXPECT_NEAR(got, want, 1e-9) << i << ": " << describe(r);
        if (e.Kind == 'A' || e.Kind == 'a') { // a straight line's centre has no meaning
            EXPECT_NEAR(p.CX, e.CX, 1e-9) << i << ": " << describe(r);
            EXPECT_NEAR(p.CY, e.CY, 1e-9) << i << ": " << describe(r);
        }
    }
}

TPoltLine line(double x1, double y1, double x2, double y2) {
    return MakePoltLine('L', x1, y1, x2, y2, 0, 0);
}

// The empty record that a drawing starts with. The expected lists below begin with one of these,
// or with two when the program also has an upper shape, so the first real line has index 1 or 2.
const TPoltLine None{};

class IsoReaderTest : public ::testing::Test {
protected:
    // Writes to the same path on each call, so the file holds the last program read. A test may
    // read that path again through another method of the reader. The folder belongs to the fixture
    // and lasts as long as the test.
    bool read(TIsoReader &reader, const std::string &program) {
        folder.Write("Jobs/p.iso", program);
        return reader.ReadIsoFile(folder.File("Jobs/p.iso"));
    }
    TTempFolder folder;
};

} // namespace

TEST_F(IsoReaderTest, PlotLines) {
    struct Case {
        const char *name;
        std::string program;
        std::vector<TPoltLine> lines;
    };
    const Case cases[] = {
        {"lines with points",
         "G92 X0 Y0\nG01 X10. Y0\nG01 X10. Y10.\nM02\n",
         {None, line(0, 0, 10, 0), line(10, 0, 10, 10)}},
        {"thousandths without point",
         "G92 X0 Y0\nG01 X10000 Y0\nG01 X10000 Y10000\nM02\n",
         {None, line(0, 0, 10, 0), line(10, 0, 10, 10)}},
        {"CR LF",
         "G92 X0 Y0\r\nG01 X10. Y0\r\nG01 X10. Y10.\r\nM02\r\n",
         {None, line(0, 0, 10, 0), line(10, 0, 10, 10)}},
        {"clockwise arc",
         "G92 X0 Y0\nG02 X10. Y0 I5. J0\nM02\n",
         {None, MakePoltLine('a', 0, 0, 10, 0, 5, 0)}},
        {"counter-clockwise arc from a start",
         "G92 X1. Y1.\nG03 X1. Y11. I0 J5.\nM02\n",
         {None, MakePoltLine('A', 1, 1, 1, 11, 1, 6)}},
        {"rapid move", "G92 X0 Y0\nG00 X3.\nM02\n", {None, line(0, 0, 3, 0)}},
        {"coordinates without motion only move",
         "G92 X0 Y0\nX5. Y5.\nG01 X6.\nM02\n",
         {None, line(5, 5, 6, 5)}},
        {"motion is not modal",
         "G92 X0 Y0\nG01 X1.\nX2.\nG01 Y1.\nM02\n",
         {None, line(0, 0, 1, 0), line(2, 0, 2, 1)}},
        {"incremental", "G92 X2. Y3.\nG91\nG01 X5.\nM02\n", {None, line(2, 3, 7, 3)}},
        {"incremental arc",
         "G92 X2. Y0\nG91\nG03 X-2. Y2. I-2. J0\nM02\n",
         {None, MakePoltLine('A', 2, 0, 0, 2, 0, 0)}},
        {"upper shape after G141",
         "G141\nG92 X0 Y0\nG01 X1. Y0 : G01 X2. Y0\nM02\n",
         {None, None, line(0, 0, 1, 0), line(0, 0, 2, 0)}},
        {"':' ignored without G141", "G92 X0 Y0\nG01 X1. Y0 : G01 X2. Y0\nM02\n", {None, line(0, 0, 1, 0)}},
        {"U and V both reach the upper end",
         "G92 X0 Y0\nG01 X10. Y0 U12. V3.\nM02\n",
         {None, None, line(0, 0, 10, 0), line(0, 0, 12, 3)}},
        {"second X dropped", "G92 X0 Y0\nG01 X1. X2.\nM02\n", {None, line(0, 0, 1, 0)}},
        {"X without digits is 0", "G92 X5. Y5.\nG01 Y6. X\nM02\n", {None, line(5, 5, 0, 6)}},
        {"header definitions",
         "(THICKNESS: 10)\nH1=150\nH2 = -3 C1=ANY\n%\nG92 X0 Y0\nG01 X1.\nM02\n",
         {None, line(0, 0, 1, 0)}},
        {"header E line ends the header", "E1=C100\nG92 X0 Y0\nG01 X1.\nM02\n", {None, line(0, 0, 1, 0)}},
        {"comment over a line end",
         "G92 X0 Y0 (start\nG01 X9. still comment)\nG01 X1.\nM02\n",
         {None, line(0, 0, 1, 0)}},
        {"block skip", "G92 X0 Y0\nG11\n/G01 X5.\nG12\n/G01 X1.\nM02\n", {None, line(0, 0, 1, 0)}},
        {"unknown character ends the line",
         "G92 X0 Y0\nG01 X1. K5 Y7.\nG01 Z3 X2.\nM02\n",
         {None, line(0, 0, 1, 0), line(1, 0, 1, 0)}},
        {"nothing after M02", "G92 X0 Y0\nG01 X1.\nM02\nG01 X5.\n", {None, line(0, 0, 1, 0)}},
        {"subprogram twice, then after the call",
         "G92 X0 Y0\nM98 P5 L2\nG01 X20. Y0\nM02\nN5\nG91\nG01 X1. Y0\nG90\nM99\n",
         {None, line(0, 0, 1, 0), line(1, 0, 2, 0), line(2, 0, 20, 0)}},
        {"one-line body repeated in G91",
         "G92 X0 Y0\nG91\nM98 P7 L3\nG90\nG01 X9.\nM02\nN7\nG01 X1. M99\n",
         {None, line(0, 0, 1, 0), line(1, 0, 2, 0), line(2, 0, 3, 0), line(3, 0, 9, 0)}},
        {"L before P runs once",
         "G92 X0 Y0\nG91\nM98 L3 P7\nM02\nN7\nG01 X1. M99\n",
         {None, line(0, 0, 1, 0)}},
        {"missing subprogram ends the reading",
         "G92 X0 Y0\nG01 X1.\nM98 P9\nG01 X2.\nM02\n",
         {None, line(0, 0, 1, 0)}},
        {"label before M02 is not a subprogram",
         "G92 X0 Y0\nM98 P5\nN5 G01 X7.\nM02\nN5\nG01 X1.\nM99\n",
         {None, line(0, 0, 1, 0)}},
        {"L inside the body is ignored",
         "G92 X0 Y0\nG91\nM98 P5 L2\nM02\nN5\nG01 X1. L5\nM99\n",
         {None, line(0, 0, 1, 0), line(1, 0, 2, 0)}},
        {"M99 on the calling line is ignored",
         "G92 X0 Y0\nG91\nM98 P5 L3 M99\nM02\nN5\nG01 X1.\nM99\n",
         {None, line(0, 0, 1, 0), line(1, 0, 2, 0), line(2, 0, 3, 0)}},
        {"no call from inside a body",
         "G92 X0 Y0\nG91\nM98 P5\nM02\nN5\nG01 X1. M99 M98 P5\nG01 Y1.\nM99\n",
         {None, line(0, 0, 1, 0)}},
        {"empty program", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new reader for each case keeps modes such as G91 or G141 from reaching the next one.
        TIsoReader reader;
        // The result tells whether the file could be read, not whether the program is complete:
        // the empty program and the one calling a missing subprogram also give true.
        ASSERT_TRUE(read(reader, c.program));
        expectPlotLines(reader, c.lines);
    }
}

TEST_F(IsoReaderTest, WordsOfACallInOrder) {
    TIsoReader reader;
    folder.Write("Jobs/p.iso", "H1=5\nG92X0Y0\nM98 P5 L2\nG01 X2.\nM02\nN5\nG01 X1.\nM99\n");
    ASSERT_TRUE(reader.ReadBlocks(folder.File("Jobs/p.iso")));
    EXPECT_EQ(reader.WordCount(), reader.GetBlocks().Count());
    std::string words;
    for (int i = 0; i < reader.GetBlocks().Count(); ++i) {
        // The cast drops the six decimals that std::to_string would print for a floating-point
        // value.
        const TCodeBlock b = reader.GetBlocks().GetBlock(i);
        words += std::string(1, b.Letter) + std::to_string(b.Code) + "=" + std::to_string(int(b.Value)) +
                 "@" + std::to_string(b.Line) + " ";
    }
    EXPECT_EQ(words, "G92=0@1 X0=0@1 Y0=0@1 G1=0@6 X0=1000@6 G1=0@6 X0=1000@6 G1=0@3 X0=2000@3 M202=0@4 ");
}

TEST_F(IsoReaderTest, ItemOutsideTheListIsEmpty) {
    TIsoReader reader;
    ASSERT_TRUE(read(reader, "G92 X0 Y0\nG01 X1.\nM02\n"));
    ASSERT_EQ(reader.Count(), 2);
    // Starts with a real line, so the checks show that an index outside the list overwrites the
    // record with an empty one instead of leaving it alone.
    TPoltLine p = line(1, 2, 3, 4);
    reader.Item(-1, p);
    EXPECT_EQ(p, TPoltLine{});
    // Count() is the first index past the end; here 0 and 1 are valid.
    reader.Item(reader.Count(), p);
    EXPECT_EQ(p, TPoltLine{});
    EXPECT_EQ(reader.Item(1).Kind, 'L');
}

TEST_F(IsoReaderTest, UnreadableFileGivesNoLines) {
    TIsoReader reader;
    // Fills the reader first, so the zero counts below show that a failed read also clears the
    // earlier result.
    ASSERT_TRUE(read(reader, "G92 X0 Y0\nG01 X1.\nM02\n"));
    EXPECT_FALSE(reader.ReadIsoFile(folder.File("Jobs/missing.iso")));
    EXPECT_EQ(reader.Count(), 0);
    EXPECT_EQ(reader.WordCount(), 0);
    // A folder can exist under the given name and still must count as unreadable.
    EXPECT_FALSE(reader.ReadIsoFile(folder.File("Jobs")));
    EXPECT_EQ(reader.Count(), 0);
}

// Outside input: repeat counts and the amount read stay within the program check's bounds.
TEST_F(IsoReaderTest, RepeatsAreBounded) {
    {
        TIsoReader reader;
        // This L still fits a 32-bit integer, so it is refused for its size as a repeat count and
        // not for overflow. The body then runs once, as if no L were given, and that does not
        // count as stopping.
        ASSERT_TRUE(read(reader, "G92 X0 Y0\nG91\nM98 P5 L2000000000\nM02\nN5\nG01 X1. M99\n"));
        expectPlotLines(reader, {None, line(0, 0, 1, 0)}); // an L above the bound is dropped
        EXPECT_FALSE(reader.Stopped());
    }
    {
        // Four words, two a repetition and the M02: 47 repetitions fit 100 words, 48 do not, and
        // those are refused after their first one, before the rest are read.
        TIsoLimits limits;
        limits.MaxBlockCount = 100;
        TIsoReader reader(limits);
        ASSERT_TRUE(read(reader, "G92 X0 Y0\nG91\nM98 P5 L47\nM02\nN5\nG01 X1. M99\n"));
        // 4 + 94 + 1 = 99 words stay within the limit of 100; a 48th repetition would bring them
        // to 101.
        EXPECT_EQ(reader.WordCount(), 4 + 2 * 47 + 1);
        // The empty record made by G92, then one line for each repetition.
        EXPECT_EQ(reader.Count(), 1 + 47);
        EXPECT_FALSE(reader.Stopped());
        ASSERT_TRUE(read(reader, "G92 X0 Y0\nG91\nM98 P5 L10000\nM02\nN5\nG01 X1. M99\n"));
        // The same reader is used again, so six words also show that the 99 counted before were
        // dropped. M02 is missing from the sum because the reading ended before it.
        EXPECT_EQ(reader.WordCount(), 4 + 2);
        EXPECT_EQ(reader.Count(), 2);
        EXPECT_TRUE(reader.Stopped());
    }
    {
        TIsoLimits limits;
        // The program has 47 characters, so one pass through it fits; it is the repetitions that
        // go over this limit. One repetition is still drawn.
        limits.MaxScannedChars = 200;
        TIsoReader reader(limits);
        ASSERT_TRUE(read(reader, "G92 X0 Y0\nG91\nM98 P5 L10000\nM02\nN5\nG01 X1.\nM99\n"));
        EXPECT_EQ(reader.Count(), 2);
        EXPECT_TRUE(reader.Stopped());
        ASSERT_TRUE(read(reader, "G92 X0 Y0\nG01 X1.\nM02\n"));
        EXPECT_FALSE(reader.Stopped()); // a new file starts afresh
    }
}

// Repetitions of a body are written out from the first one's words when they read the same, and
// read again when the body leaves another state behind (here the block skip it switches on): the
// drawing is the program written out.
TEST_F(IsoReaderTest, RepetitionsReadAsTheProgramWrittenOut) {
    // In the second case the line with the slash is read once, before G11 switches the skip on, so
    // the three passes draw 5, 1, 1 and 1. In the third the comment runs over the line end and
    // closes just before M99, so the body ends with no comment open.
    const struct {
        const char *program, *writtenOut;
    } cases[] = {
        {"G92 X0 Y0\nG91\nM98 P5 L3\nM02\nN5\nG01 X1.\nG01 Y1. M99\n",
         "G92 X0 Y0\nG91\nG01 X1.\nG01 Y1.\nG01 X1.\nG01 Y1.\nG01 X1.\nG01 Y1.\nM02\n"},
        {"G92 X0 Y0\nG91\nM98 P5 L3\nM02\nN5\n/G01 X5.\nG01 X1. G11 M99\n",
         "G92 X0 Y0\nG91\nG01 X5.\nG01 X1. G11\nG01 X1.\nG01 X1.\nM02\n"},
        {"G92 X0 Y0\nG91\nM98 P5 L4\nM02\nN5\nG01 X1. (open\n) M99\n",
         "G92 X0 Y0\nG91\nG01 X1.\nG01 X1.\nG01 X1.\nG01 X1.\nM02\n"},
        // Two calls of different bodies with a line of the main program between them.
        {"G92 X0 Y0\nG91\nM98 P5 L3\nG01 Y2.\nM98 P6 L2\nM02\nN5\nG01 X1. M99\nN6\nG01 Y1.\nG01 X-1. M99\n",
         "G92 X0 Y0\nG91\nG01 X1.\nG01 X1.\nG01 X1.\nG01 Y2.\nG01 Y1.\nG01 X-1.\nG01 Y1.\nG01 X-1.\nM02\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.program);
        TIsoReader repeated, plain;
        ASSERT_TRUE(read(repeated, c.program));
        ASSERT_TRUE(read(plain, c.writtenOut));
        // The counts must agree first, because Item gives an empty record past the end and a
        // missing line would then look like a wrong one.
        ASSERT_EQ(repeated.Count(), plain.Count());
        for (int i = 0; i < plain.Count(); ++i)
            EXPECT_EQ(repeated.Item(i), plain.Item(i)) << i;
    }
}

// The plot lines are made while the words are read: a reader used before, or one that also keeps
// the words, draws a program as a fresh reader does.
TEST_F(IsoReaderTest, AReaderUsedBeforeDrawsAsAFreshOne) {
    // Chosen so that leftover state would show. If G91 survived from the program read before, the
    // arc of the first program would end at X30 instead of X20, since 20 would be added to the 10
    // already reached.
    const std::string programs[] = {
        "G92 X0 Y0\nG01 X10. Y0\nG02 X20. Y0 I5. J0\nM02\n",
        "G141\nG92 X1. Y1.\nG01 X2. Y1. : G01 X3. Y1.\nG01 X2. Y2. U4. V5.\nM02\n",
        "G92 X0 Y0\nG91\nM98 P5 L3\nG01 Y2.\nM02\nN5\nG01 X1.\nG03 X1. Y1. I0 J1. M99\n",
    };
    // Ends in G91 inside an open comment with records still held and a body half read.
    const std::string before = "G141\nG92 X5. Y5.\nG91\nG01 X1. : G01 X2.\nM98 P5 L9\nN5\nG01 Y1. (open\n";
    for (const std::string &program : programs) {
        SCOPED_TRACE(program);
        TIsoReader fresh, used;
        ASSERT_TRUE(read(fresh, program));
        // Two drawings without lines would compare equal and prove nothing.
        ASSERT_GT(fresh.Count(), 1);
        EXPECT_EQ(fresh.GetBlocks().Count(), 0); // counted, not kept
        // This program has neither M02 nor M99 and still counts as read.
        ASSERT_TRUE(read(used, before));
        ASSERT_TRUE(read(used, program));
        EXPECT_EQ(used.WordCount(), fresh.WordCount());
        ASSERT_EQ(used.Count(), fresh.Count());
        for (int i = 0; i < fresh.Count(); ++i)
            EXPECT_EQ(used.Item(i), fresh.Item(i)) << i;
        // The path still holds the program just read, so this reads the same text again, now
        // keeping the words.
        ASSERT_TRUE(used.ReadBlocks(folder.File("Jobs/p.iso")));
        EXPECT_EQ(used.GetBlocks().Count(), fresh.WordCount());
        ASSERT_EQ(used.Count(), fresh.Count());
        for (int i = 0; i < fresh.Count(); ++i)
            EXPECT_EQ(used.Item(i), fresh.Item(i)) << i;
    }
}

TEST(IsoReaderNumbers, RealsAreDrawingUnitsWithoutInchConversion) {
    struct Case {
        const char *text;
        bool convert;
        bool ok;
        double value;
        int end;
    };
    // With conversion a number with a point is multiplied by 1000 and one without is left as it
    // is. Positions count from 1 and end just after the number: " -2.25 Y" stops at 7, the blank
    // before Y. A minus after the digits also counts. A second point makes the result false, yet
    // the digits after it are still taken, so "1.2.3" leaves 1.23 * 1000 = 1230. Empty text is a
    // valid 0.
    const Case cases[] = {
        {"1.5", true, true, 1500, 4},       {"1500", true, true, 1500, 5}, {"1.5", false, true, 1.5, 4},
        {" -2.25 Y", true, true, -2250, 7}, {"2-", true, true, -2, 3},     {"1.2.3", true, false, 1230, 6},
        {"Y5", true, false, 0, 1},          {"", true, true, 0, 1},
    };
    TIsoReader reader;
    for (const Case &c : cases) {
        // A value that no case expects, so the checks show that the result is written on failure
        // too.
        double value = -1;
        int32_t position = 1;
        EXPECT_EQ(reader.ReadReal(c.text, value, c.convert, position), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.value) << c.text;
        EXPECT_EQ(position, c.end) << c.text;
    }
    int32_t value = -1;
    int32_t position = 1;
    // With true, blanks around the number and a sign are accepted; with false, the leading minus
    // below is refused.
    EXPECT_TRUE(reader.ReadInteger(" -12 ", true, position, value));
    EXPECT_EQ(value, -12);
    // The reader moves the position, so it is set back to the first character before the next
    // call.
    position = 1;
    EXPECT_FALSE(reader.ReadInteger("-12", false, position, value));
    position = 1;
    // Eleven digits exceed the 32-bit maximum of 2147483647, which must fail instead of wrapping
    // round.
    EXPECT_FALSE(reader.ReadInteger("99999999999", false, position, value));
}
