/*
 * Feeds short ISO programs to the analyser and checks what comes out: the block list, the error
 * lines, the header definitions, the cavity list and the files under Temp. The fixture writes each
 * program into a temporary folder, sets the process-wide inch mode and cut flag, and reuses one
 * analyser within a test, so results must be read before the next analysis replaces them. Blocks
 * number their lines from 0, while error texts count from 1 and use column 0 for a fault laid to
 * the line as a whole. Further tests call the block list, the file loader, the thickness search
 * and the number readers directly.
 */
#include "cutting/IsoAnalyser.h"

#include "machine/Global.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Token {
    char letter;
    int code;
    double value;
    int line;
};

// Builds the failure message: blocks first, then the errors on lines of their own. A 1.5 inch X
// word on the first line shows as X0=38100.000000@0.
std::string describe(const TIsoAnalyser &a) {
    std::string s;
    for (int i = 0; i < a.BlockCount(); ++i) {
        const TCodeBlock b = a.GetBlock(i);
        s += std::string(1, b.Letter) + std::to_string(b.Code) + "=" + std::to_string(b.Value) + "@" +
             std::to_string(b.Line) + " ";
    }
    for (const std::string &e : a.GetErrors())
        s += "\n" + e;
    return s;
}

// The count is checked first, because GetBlock past the end answers with an M block instead of
// failing and would blur a missing token. The ASSERT leaves just this helper, so the calling test
// carries on after a wrong count.
void expectTokens(const TIsoAnalyser &a, const std::vector<Token> &tokens) {
    ASSERT_EQ(a.BlockCount(), int(tokens.size())) << describe(a);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const TCodeBlock b = a.GetBlock(int(i));
        EXPECT_EQ(b.Letter, tokens[i].letter) << "token " << i << ": " << describe(a);
        EXPECT_EQ(b.Code, tokens[i].code) << "token " << i << ": " << describe(a);
        // Lengths are products of a decimal fraction and 25400 or 25.4, so they are compared with
        // a tolerance; letter, code and line must match exactly.
        EXPECT_NEAR(b.Value, tokens[i].value, 1e-6) << "token " << i << ": " << describe(a);
        EXPECT_EQ(b.Line, tokens[i].line) << "token " << i << ": " << describe(a);
    }
}

// gtest builds a new fixture for each test, so folder and analyser start fresh, but the inch mode
// and the cut flag live outside it and have to be set and put back by hand.
class IsoAnalyserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept for TearDown, as the mode is shared with whatever test runs next in the process.
        inchMode_ = GetInchMode();
        SetInchMode(true);
        SetCutRunning(false);
    }
    void TearDown() override {
        SetInchMode(inchMode_);
        // FileOutputs ends with the flag set; left that way, a later test would find its
        // definitions in FEParam.txt instead of EParam.txt.
        SetCutRunning(false);
    }
    // Overwrites the same program file and runs the shared analyser on it. True means that the
    // program was accepted; after false the blocks and errors can still be inspected.
    bool analyse(const std::string &program) {
        folder.Write("Jobs/prog.iso", program);
        return analyser.Analyse(folder.File("Jobs/prog.iso"));
    }

    TTempFolder folder;
    TIsoAnalyser analyser;
    bool inchMode_ = true;
};

// Micrometres in an inch. X1.5 gives 1.5 * 25400 = 38100, and a number without a point counts
// thousandths, so X1 gives 25.4.
constexpr double Inch = 25400.0;

// Tokens and errors are both compared, also for a refused program: the words that were read
// correctly stay in the list. G01 X1 X2 reports the second X and still yields G01 and the first X.
struct LineCase {
    const char *program;
    std::vector<Token> tokens;
    std::vector<std::string> errors; // empty: the program is accepted
};

} // namespace

// Reading beyond the list, on either side, gives an M block with code 2 rather than a failure, so
// a reader that overruns meets a program end. An M02 read from a program text carries code 202
// instead, which keeps the two apart.
TEST(CodeBlock, ListYieldsProgramEndPastItsEnd) {
    TCodeBlockList list;
    list.AddBlock('X', 0, 3, 1.5);
    EXPECT_EQ(list.GetBlock(0), MakeCodeBlock('X', 0, 3, 1.5));
    for (int index : {-1, 1, 1000}) {
        const TCodeBlock b = list.GetBlock(index);
        EXPECT_EQ(b.Letter, 'M');
        EXPECT_EQ(b.Code, 2);
        EXPECT_EQ(b.Value, 0.0);
        EXPECT_EQ(b.Line, 0);
    }
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

// For a bad word the column is the position behind it: G07 fills columns 1 to 3 and is reported at
// 4. A character outside the dialect is reported at its own column, as the K in G01 K5 X1 at 5. M
// codes are stored with 200 added, so M84 becomes 284.
TEST_F(IsoAnalyserTest, ProgramLines) {
    // The limits come from the fields. X84546600 is 2147483640 micrometres and still fits 32
    // signed bits, while one more thousandth gives 2147483665.4 and does not. M65338 would become
    // 65538 with the 200 added, which wraps to 2 in 16 bits, the program end code, so it has to be
    // refused. The F after G04 stops at 255, but the F after G01 may be 300.
    const LineCase cases[] = {
        // Lengths are inches: with a point, or thousandths without one.
        {"X1.5", {{'X', 0, 1.5 * Inch, 0}}, {}},
        {"X1500", {{'X', 0, 1.5 * Inch, 0}}, {}},
        {"Y-0.25", {{'Y', 0, -0.25 * Inch, 0}}, {}},
        {"G21 X1.5", {{'G', 21, 0, 0}, {'X', 0, 1.5 * Inch, 0}}, {}},
        // Angles are thousandths of a degree whatever the point says.
        {"A0.5", {{'A', 0, 500, 0}}, {}},
        {"A1500", {{'A', 0, 1500, 0}}, {}},
        {"G26 R12.5", {{'G', 26, 0, 0}, {'R', 0, 12.5, 0}}, {}},
        {"G16 S10", {{'G', 16, 0, 0}, {'S', 0, 10, 0}}, {}},
        {"S0.1", {{'S', 0, 0.1, 0}}, {}},
        {"S10.0001", {}, {"Error( Line   1 Col   9 ): Scale data is out of range!"}},
        {"S0.05", {}, {"Error( Line   1 Col   6 ): Scale data is out of range!"}},
        // Duplicates within a line.
        {"G01 X1 X2",
         {{'G', 1, 0, 0}, {'X', 0, Inch / 1000, 0}},
         {"Error( Line   1 Col  10 ): Duplicated codes appear in a line!"}},
        {"G01 G02", {{'G', 1, 0, 0}}, {"Error( Line   1 Col   8 ): Duplicated codes appear in a line!"}},
        {"G01 F5 F6", {{'G', 1, 0, 0}, {'F', 5, 0, 0}, {'F', 6, 0, 0}}, {}},
        // Missing numbers.
        {"X Y5", {{'X', 0, 0, 0}, {'Y', 0, 5 * 25.4, 0}}, {}},
        {"I J5", {{'J', 0, 5 * 25.4, 0}}, {"Error( Line   1 Col   3 ): Code format error or data error!"}},
        {"X1..5", {{'X', 0, 1.5 * Inch, 0}}, {}},
        {"U1..5", {}, {"Error( Line   1 Col   6 ): Code format error or data error!"}},
        {"G90 X1 G", {{'G', 90, 0, 0}, {'X', 0, 25.4, 0}, {'G', 0, 0, 0}}, {}},
        {"G-1", {}, {"Error( Line   1 Col   4 ): Code format error or data error!"}},
        // Calls without their partner.
        {"M99", {}, {"Error( Line   1 Col   4 ): Subprogram calling error!"}},
        {"P5", {}, {"Error( Line   1 Col   3 ): Subprogram calling error!"}},
        {"L5", {}, {"Error( Line   1 Col   3 ): Code format error or data error!"}},
        // Characters outside the dialect stop the line.
        {"G01\tX1", {{'G', 1, 0, 0}}, {"Error( Line   1 Col   4 ): Unrecognized ISO code!"}},
        {"%\nG01", {{'G', 1, 0, 1}}, {"Error( Line   1 Col   1 ): Unrecognized ISO code!"}},
        {"G01 K5 X1", {{'G', 1, 0, 0}}, {"Error( Line   1 Col   5 ): Unrecognized ISO code!"}},
        // Codes.
        {"G07", {}, {"Error( Line   1 Col   4 ): Unrecognized G code!"}},
        {"G141\nG01 X1:X2\nG140 :",
         {{'G', 1, 0, 1}, {'X', 0, 25.4, 1}, {':', 0, 0, 1}, {'X', 0, 50.8, 1}},
         {"Error( Line   3 Col   0 ): Shape up or shape down is not defined!"}},
        {"M00 M01 M03 M84 M85 T80 T94",
         {{'M', 200, 0, 0},
          {'M', 201, 0, 0},
          {'M', 203, 0, 0},
          {'M', 284, 0, 0},
          {'M', 285, 0, 0},
          {'T', 80, 0, 0},
          {'T', 94, 0, 0}},
         {}},
        {"M05", {}, {"Error( Line   1 Col   4 ): Unrecognized M code!"}},
        {"T88", {}, {"Error( Line   1 Col   4 ): Unrecognized T code!"}},
        {"G01 X1\nM02\nG07", {{'G', 1, 0, 0}, {'X', 0, 25.4, 0}, {'M', 202, 0, 1}}, {}},
        {"N10 G01 X1", {}, {}},
        // Start points: one per work coordinate system.
        {"G92X0Y0\nG92X1Y1",
         {{'G', 92, 0, 0}, {'X', 0, 0, 0}, {'Y', 0, 0, 0}, {'X', 0, 25.4, 1}, {'Y', 0, 25.4, 1}},
         {"Error( Line   2 Col   4 ): Multiple G92 start point definition!"}},
        {"G54 G92X0Y0\nG55 G92X0Y0",
         {{'G', 54, 0, 0},
          {'G', 92, 0, 0},
          {'X', 0, 0, 0},
          {'Y', 0, 0, 0},
          {'G', 55, 0, 1},
          {'G', 92, 0, 1},
          {'X', 0, 0, 1},
          {'Y', 0, 0, 1}},
         {}},
        // Comments, block skip and the end-of-line comment.
        {"G01 (a\ncomment) X1 ; Y2", {{'G', 1, 0, 0}, {'X', 0, 25.4, 1}}, {}},
        {"G11\n/X1\nG12\n/X2", {{'G', 11, 0, 0}, {'G', 12, 0, 2}, {'X', 0, 50.8, 3}}, {}},
        // Numbers that do not fit their field are faults, never cut short.
        {"X84546600", {{'X', 0, 84546600 * 25.4, 0}}, {}},
        {"X84546601", {}, {"Error( Line   1 Col  10 ): Code format error or data error!"}},
        {"Y-100000.5", {}, {"Error( Line   1 Col  11 ): Code format error or data error!"}},
        {"G65536", {}, {"Error( Line   1 Col   7 ): Code format error or data error!"}},
        {"F99999999999", {}, {"Error( Line   1 Col  13 ): Code format error or data error!"}},
        {"M65338", {}, {"Error( Line   1 Col   7 ): Unrecognized M code!"}},
        {"G04 F255", {{'G', 4, 0, 0}, {'F', 255, 0, 0}}, {}},
        {"G04 F256", {{'G', 4, 0, 0}}, {"Error( Line   1 Col   9 ): Code format error or data error!"}},
        {"G01 F300", {{'G', 1, 0, 0}, {'F', 300, 0, 0}}, {}},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.program);
        const bool ok = analyse(c.program);
        // The return value and the error list have to agree: accepted means an empty list, and one
        // error is enough to refuse.
        EXPECT_EQ(ok, c.errors.empty());
        EXPECT_EQ(analyser.GetErrors(), c.errors);
        // Runs for refused programs too, which pins down what a faulty word leaves behind. In the
        // repeated G92 case the second G92 is dropped while its X and Y remain.
        expectTokens(analyser, c.tokens);
    }
}

// The order of the steps matters: the absence of EParam.txt can be shown only before the first
// accepted program has written it.
TEST_F(IsoAnalyserTest, FileOutputs) {
    // A failed check lists every fault in "Temp\iso.err" and writes no definition file.
    ASSERT_FALSE(analyse("G07\nG01 X1 X2\nT5"));
    ASSERT_EQ(analyser.GetErrors().size(), 3u);
    EXPECT_EQ(folder.Read("Temp/iso.err"), "Error( Line   1 Col   4 ): Unrecognized G code!\r\n"
                                           "Error( Line   2 Col  10 ): Duplicated codes appear in a line!\r\n"
                                           "Error( Line   3 Col   3 ): Unrecognized T code!\r\n");
    EXPECT_FALSE(folder.Exists("Temp/EParam.txt"));

    // A passed check writes the definitions, to the cut's own file while a cut runs.
    ASSERT_TRUE(analyse("E1=2 3 4\nH2=0.01\nG41 H2 E1\nM02"));
    // Name and text take alternate lines, each closed by CR LF. The H value is stored converted:
    // 0.01 inch * 25400 = 254.
    EXPECT_EQ(folder.Read("Temp/EParam.txt"), "E1\r\n2 3 4\r\nH2\r\n254\r\n");
    SetCutRunning(true);
    ASSERT_TRUE(analyse("E7=9\nG01 E7"));
    EXPECT_EQ(folder.Read("Temp/FEParam.txt"), "E7\r\n9\r\n");
    // The run made while the cut flag was set must leave the file of the earlier run untouched.
    EXPECT_EQ(folder.Read("Temp/EParam.txt"), "E1\r\n2 3 4\r\nH2\r\n254\r\n");
}

TEST_F(IsoAnalyserTest, UnreadableFileGivesOneErrorLine) {
    EXPECT_FALSE(analyser.Analyse(folder.File("Jobs/none.iso")));
    ASSERT_EQ(analyser.GetErrors().size(), 1u);
    EXPECT_EQ(analyser.GetErrors()[0], "Error( Line   0 Col   0 ): Program file cannot be opened!");
    EXPECT_EQ(folder.Read("Temp/iso.err"), analyser.GetErrors()[0] + "\r\n");
    EXPECT_EQ(analyser.BlockCount(), 0);
}

TEST_F(IsoAnalyserTest, CrLfAndLfReadAlike) {
    // Touches the parts of a program that are split by line: a header comment, E and H
    // definitions, a cavity list and the motions.
    const std::string lf = "(THICKNESS: 1)\nE3=1 2 3\nH1=0.1\n[2 4]\nG92X0Y0\nG41 H1 E3\nG01 X1.5 Y-2\nM02\n";
    std::string crlf;
    for (char c : lf)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    ASSERT_TRUE(analyse(lf)) << describe(analyser);
    // Copied, because the second analysis refills the same analyser and would otherwise be
    // compared with itself.
    const std::vector<std::string> definitions = analyser.GetDefinitions();
    std::vector<TCodeBlock> tokens;
    for (int i = 0; i < analyser.BlockCount(); ++i)
        tokens.push_back(analyser.GetBlock(i));
    ASSERT_TRUE(analyse(crlf)) << describe(analyser);
    EXPECT_EQ(analyser.GetDefinitions(), definitions);
    EXPECT_EQ(definitions, (std::vector<std::string>{"E3", "1 2 3", "H1", "2540"}));
    ASSERT_EQ(analyser.BlockCount(), int(tokens.size()));
    for (int i = 0; i < analyser.BlockCount(); ++i)
        EXPECT_EQ(analyser.GetBlock(i), tokens[size_t(i)]);
    // The list [2 4] names two cavities; the count is one higher because index 0 is a reserved
    // entry.
    EXPECT_EQ(analyser.CavityCount(), 3);
}

// Definitions come back as a flat list of name and text in turn, so a name whose text is faulty
// still needs an empty text behind it or the later pairs would shift. A name that is itself
// refused, such as E70000, adds neither.
TEST_F(IsoAnalyserTest, HeaderDefinitions) {
    struct Case {
        const char *program;
        std::vector<std::string> definitions;
        std::vector<std::string> errors;
    };
    // H values are rounded to whole micrometres: 0.15 inch and 150 thousandths both give 3810, and
    // 0.0001 inch is 2.54 and becomes 3. H1=99999999 would be about 2.54 billion, past the 32-bit
    // range. E text is put in capitals and keeps its parentheses, whereas a comment in front of an
    // H definition is skipped.
    const Case cases[] = {
        {"H1=0.15", {"H1", "3810"}, {}},
        {"H1=150 H2=0.0001", {"H1", "3810", "H2", "3"}, {}},
        {"(offsets) H1 = 0.15 ; rest", {"H1", "3810"}, {}},
        {"E12=A b (c)", {"E12", "A B (C)"}, {}},
        {"H1=", {"H1", ""}, {"Error( Line   1 Col   4 ): H constant define error!"}},
        {"E5", {"E5", ""}, {"Error( Line   1 Col   3 ): E-Parameters define error!"}},
        // A second name before the first one's '=' keeps the pairs in step.
        {"E5 E6=1", {"E5", "", "E6", "1"}, {"Error( Line   1 Col   5 ): E-Parameters define error!"}},
        {"H1=99999999", {"H1", ""}, {"Error( Line   1 Col  12 ): H constant define error!"}},
        {"E70000=1", {}, {"Error( Line   1 Col   7 ): E-Parameters define error!"}},
        {"H1=0.1 \x01", {"H1", "2540"}, {"Error( Line   1 Col   8 ): Unrecognized ISO code!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(analyse(c.program), c.errors.empty());
        EXPECT_EQ(analyser.GetDefinitions(), c.definitions);
        EXPECT_EQ(analyser.GetErrors(), c.errors);
    }
}

TEST_F(IsoAnalyserTest, HValuesFollowTheInchModeOfTheSettings) {
    SetInchMode(false);
    ASSERT_TRUE(analyse("H1=0.15\nH2=150\nG41 H1\nG42 H2"));
    EXPECT_EQ(analyser.GetDefinitions(), (std::vector<std::string>{"H1", "150", "H2", "150"}));
    expectTokens(analyser, {{'G', 41, 0, 2}, {'H', 1, 150, 2}, {'G', 42, 0, 3}, {'H', 2, 150, 3}});
}

// An undefined H or E is reported and leaves no token, but the rest of its line is still read: E1
// behind two bad words is kept. Definition lookup has to compare names only, since names and texts
// share one list.
TEST_F(IsoAnalyserTest, ProgramWordsUseDefinitions) {
    ASSERT_FALSE(analyse("E1=5\nG41 H1 E2 E1"));
    EXPECT_EQ(analyser.GetErrors(),
              (std::vector<std::string>{"Error( Line   2 Col   7 ): Undefined offset constants!",
                                        "Error( Line   2 Col  10 ): Undefined E-Parameters!"}));
    expectTokens(analyser, {{'G', 41, 0, 1}, {'E', 1, 0, 1}});

    // A definition text that looks like a name is not a definition.
    EXPECT_FALSE(analyse("E1=H5\nG41 H5"));

    // E numbers of the libraries need no definition.
    TIsoAnalyser withLibrary([](int number) { return number == 2; });
    // The callback given to this analyser knows number 2 alone, so E2 passes without a header
    // definition and E3 fails.
    folder.Write("Jobs/lib.iso", "G01 E2\nG01 E3");
    EXPECT_FALSE(withLibrary.Analyse(folder.File("Jobs/lib.iso")));
    EXPECT_EQ(withLibrary.GetErrors(),
              (std::vector<std::string>{"Error( Line   2 Col   7 ): Undefined E-Parameters!"}));
    // E3 leaves no token, yet the G01 in front of it remains.
    expectTokens(withLibrary, {{'G', 1, 0, 0}, {'E', 2, 0, 0}, {'G', 1, 0, 1}});
}

// Square brackets give mode 0, the ignore list, braces give mode 1, the select list, and a program
// without a list gives mode 2. Inside a list a blank separates entries and a comma spans a range,
// so [1 3,5 9] means 1, 3, 4, 5 and 9.
TEST_F(IsoAnalyserTest, CavityLists) {
    ASSERT_TRUE(analyse("[1 3,5 9]\nG92X0Y0"));
    EXPECT_EQ(analyser.CavityMode(), 0);
    EXPECT_EQ(analyser.CavityCount(), 6);
    std::vector<int> cavities;
    // Starts at 1 because entry 0 is a placeholder that reads as 0; the count of 6 includes it.
    for (int i = 1; i < analyser.CavityCount(); ++i)
        cavities.push_back(analyser.GetCavity(i));
    EXPECT_EQ(cavities, (std::vector<int>{1, 3, 4, 5, 9}));

    ASSERT_TRUE(analyse("{7,5}\n{200}\nG92X0Y0"));
    EXPECT_EQ(analyser.CavityMode(), 1);
    // Lists on successive lines add up. The falling range 7,5 contributes just its start, so the
    // entries are 7 and 200 plus the placeholder.
    EXPECT_EQ(analyser.CavityCount(), 3);
    EXPECT_EQ(analyser.GetCavity(1), 7);
    EXPECT_EQ(analyser.GetCavity(2), 200);
    EXPECT_EQ(analyser.GetCavity(0), 0);
    EXPECT_EQ(analyser.GetCavity(201), 0);

    // Also shows that mode and entries of the previous program are cleared, leaving the
    // placeholder alone.
    ASSERT_TRUE(analyse("G92X0Y0"));
    EXPECT_EQ(analyser.CavityMode(), 2);
    EXPECT_EQ(analyser.CavityCount(), 1);

    // Entries beyond 200 are dropped.
    ASSERT_TRUE(analyse("[1,150 1,100]\nG92X0Y0"));
    // The two ranges would make 150 + 100 = 250 entries. The first 200 stay, so entry 200 is
    // number 200 - 150 = 50 of the second range. Repeated cavity numbers are not merged.
    EXPECT_EQ(analyser.CavityCount(), 201);
    EXPECT_EQ(analyser.GetCavity(150), 150);
    EXPECT_EQ(analyser.GetCavity(200), 50);

    struct Case {
        const char *program;
        const char *error;
    };
    // These faults are reported where the list opens, not where reading failed: the brace behind
    // two blanks is at column 3. A list has to close on its line with nothing behind it, not even
    // an end-of-line comment.
    const Case failures[] = {
        {"[1,3]\n{5}", "Error( Line   2 Col   1 ): Multiple cavities select and ignore code cannot be used "
                       "at the same time!"},
        {"{5}\n[1]", "Error( Line   2 Col   1 ): Multiple cavities select and ignore code cannot be used at "
                     "the same time!"},
        {"[1 2] ;x", "Error( Line   1 Col   1 ): Multiple cavities ignore code define error!"},
        {"[1 2", "Error( Line   1 Col   1 ): Multiple cavities ignore code define error!"},
        {"[0]", "Error( Line   1 Col   1 ): Multiple cavities ignore code define error!"},
        {"[256]", "Error( Line   1 Col   1 ): Multiple cavities ignore code define error!"},
        {"[1,300]", "Error( Line   1 Col   1 ): Multiple cavities ignore code define error!"},
        {"  {1,}", "Error( Line   1 Col   3 ): Multiple cavities select code define error!"},
        {"{a}", "Error( Line   1 Col   1 ): Multiple cavities select code define error!"},
    };
    for (const Case &c : failures) {
        SCOPED_TRACE(c.program);
        EXPECT_FALSE(analyse(std::string(c.program) + "\nG92X0Y0"));
        EXPECT_EQ(analyser.GetErrors(), std::vector<std::string>{c.error});
    }
}

// A call is replaced by the blocks of its body, and M98, P, L, N and M99 leave no tokens
// themselves.
TEST_F(IsoAnalyserTest, SubprogramBodiesAreInlined) {
    ASSERT_TRUE(analyse("G92X0Y0\n"
                        "M98P5L3\n"
                        "G01X1\n"
                        "M02\n"
                        "N5\n"
                        "G01X2\n"
                        "M99\n"))
        << describe(analyser);
    expectTokens(analyser, {{'G', 92, 0, 0},
                            {'X', 0, 0, 0},
                            {'Y', 0, 0, 0},
                            {'G', 1, 0, 5},
                            {'X', 0, 50.8, 5},
                            {'G', 1, 0, 5},
                            {'X', 0, 50.8, 5},
                            {'G', 1, 0, 5},
                            {'X', 0, 50.8, 5},
                            {'G', 1, 0, 2},
                            {'X', 0, 25.4, 2},
                            {'M', 202, 0, 3}});

    // Without L the body is examined once; two calls of two bodies.
    ASSERT_TRUE(analyse("M98 P7\nM98 P8 L2\nM02\nN8\nX8\nM99\nN7\nX7\nM99"));
    // Blocks follow the order of the calls, not of the bodies in the file: the body of N7 stands
    // last but comes out first.
    expectTokens(analyser,
                 {{'X', 0, 7 * 25.4, 7}, {'X', 0, 8 * 25.4, 4}, {'X', 0, 8 * 25.4, 4}, {'M', 202, 0, 2}});

    // A comment opened behind the M02 does not hide the label of the next line.
    ASSERT_TRUE(analyse("M98 P5\nM02 (END\nN5\nX1\nM99")) << describe(analyser);
    expectTokens(analyser, {{'X', 0, 25.4, 3}, {'M', 202, 0, 1}});

    // Faults in the body are reported for each pass.
    ASSERT_FALSE(analyse("M98P1L2\nM02\nN1\nG07\nM99"));
    // One faulty line in a body called with L2 gives two equal errors, so error counts grow with
    // the repetitions.
    EXPECT_EQ(analyser.GetErrors(),
              (std::vector<std::string>{"Error( Line   4 Col   4 ): Unrecognized G code!",
                                        "Error( Line   4 Col   4 ): Unrecognized G code!"}));
}

// A missing subprogram is reported at the calling line with column 0. The search for its label
// begins behind the M02 of the main program. The message ends in a blank, which belongs to the
// expected text.
TEST_F(IsoAnalyserTest, SubprogramFaults) {
    struct Case {
        const char *program;
        std::vector<std::string> errors;
    };
    // M99 ends the pass, but the remaining words of its line are still read. In the last case
    // three words behind M99 are faulty and L2 reads them twice, which makes six errors, and the
    // L1000 there must not raise the number of passes.
    const Case cases[] = {
        {"G01\nM98 P7\nM02\nN5\nM99", {"Error( Line   2 Col   0 ): Subprogram not defined! "}},
        // An M02 on the calling line ends the check before the search: the call's line is reported.
        {"G01\nM98 P5 M02\nN5\nM99", {"Error( Line   2 Col   0 ): Subprogram not defined! "}},
        // The search reads M and N words only: a comment in front of the label hides it.
        {"M98 P5\nM02\n(SUB) N5\nX1\nM99", {"Error( Line   1 Col   0 ): Subprogram not defined! "}},
        // A label inside the main program is not a subprogram.
        {"M98 P5\nN5\nX1\nM02", {"Error( Line   1 Col   0 ): Subprogram not defined! "}},
        {"M98 P5 L10001\nM02\nN5\nM99", {"Error( Line   1 Col  14 ): Code format error or data error!"}},
        // One call level; L and M98 inside a body cannot restart the repetitions.
        {"M98P5\nM02\nN5\nM98P6\nM99\nN6\nM99",
         {"Error( Line   4 Col   4 ): Subprogram calling error!",
          "Error( Line   4 Col   6 ): Subprogram calling error!"}},
        {"M98P5L2\nM02\nN5\nL1000\nM99",
         {"Error( Line   4 Col   6 ): Code format error or data error!",
          "Error( Line   4 Col   6 ): Code format error or data error!"}},
        {"M98P5L2\nM02\nN5\nM99 M98 P5 L1000\nM99",
         {"Error( Line   4 Col   8 ): Subprogram calling error!",
          "Error( Line   4 Col  11 ): Subprogram calling error!",
          "Error( Line   4 Col  17 ): Code format error or data error!",
          "Error( Line   4 Col   8 ): Subprogram calling error!",
          "Error( Line   4 Col  11 ): Subprogram calling error!",
          "Error( Line   4 Col  17 ): Code format error or data error!"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_FALSE(analyse(c.program));
        EXPECT_EQ(analyser.GetErrors(), c.errors);
    }
}

// Text that the end of the file would leave unread is reported where it began, never dropped.
TEST_F(IsoAnalyserTest, TextLeftUnreadAtTheEndIsAFault) {
    struct Case {
        const char *program;
        std::vector<std::string> errors;
    };
    // An open comment is reported at its parenthesis, as in G01X1 (open at column 7. A body
    // without M99 is reported at the call, and once only even with L3, because the first pass
    // already runs into the end of the file.
    const Case cases[] = {
        {"G92X0Y0\nG01X1 (open\nG01Y1\nM02\n",
         {"Error( Line   2 Col   7 ): Code format error or data error!"}},
        {"  (header\nG92X0Y0\nM02\n", {"Error( Line   1 Col   3 ): Code format error or data error!"}},
        // A body without M99 runs to the end: the rest of the main program would be lost.
        {"G92X0Y0\nM98P5\nG01X1\nM02\nN5\nG01Y1\n", {"Error( Line   2 Col   0 ): Subprogram calling error!"}},
        {"G92X0Y0\nM98P5L3\nM02\nN5\nG01Y1\n", {"Error( Line   2 Col   0 ): Subprogram calling error!"}},
        // Closed on a later line, or opened after the M02 that ends the program: nothing is lost.
        {"(a\nb)\nG92X0Y0\nG01X1 (c\nd) Y1\nM02\n", {}},
        {"G92X0Y0\nM02 (end\n", {}},
        {"G92X0Y0\nM98P5\nM02\nN5\nG01Y1\nM99\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        EXPECT_EQ(analyse(c.program), c.errors.empty());
        EXPECT_EQ(analyser.GetErrors(), c.errors);
    }
}

TEST_F(IsoAnalyserTest, BoundsStopHostilePrograms) {
    // Tiny bounds let a few short lines cross them. Blocks, errors and scanned characters are
    // limited separately, because a program can run up one of them without the others.
    TIsoLimits limits;
    limits.MaxBlockCount = 10;
    limits.MaxErrorCount = 3;
    limits.MaxScannedChars = 200;
    TIsoAnalyser small({}, limits);
    // A call whose repetitions would pass the bound is refused after its first one, at the call.
    folder.Write("Jobs/a.iso", "M98P5L100\nM02\nN5\nG01\nM99");
    EXPECT_FALSE(small.Analyse(folder.File("Jobs/a.iso")));
    // One pass adds one block, so a hundred passes would pass the bound of 10. The refusal comes
    // after the first pass, which leaves its single block in the list.
    EXPECT_EQ(small.BlockCount(), 1);
    EXPECT_EQ(small.GetErrors(),
              std::vector<std::string>{"Error( Line   1 Col   0 ): Program is too large!"});
    // One that fits the bound exactly is read whole: nine motions and the M02.
    folder.Write("Jobs/a.iso", "M98P5L9\nM02\nN5\nG01\nM99");
    EXPECT_TRUE(small.Analyse(folder.File("Jobs/a.iso")));
    // The bound is inclusive: 9 passes of one block and the M02 make exactly 10.
    EXPECT_EQ(small.BlockCount(), 10);
    // A body that is too large by itself crosses the bound where it does.
    folder.Write("Jobs/a.iso",
                 "M98P5L2\nM02\nN5\nG01\nG01\nG01\nG01\nG01\nG01\nG01\nG01\nG01\nG01\nG01\nM99");
    EXPECT_FALSE(small.Analyse(folder.File("Jobs/a.iso")));
    EXPECT_EQ(small.GetErrors(),
              std::vector<std::string>{"Error( Line  14 Col   0 ): Program is too large!"});

    folder.Write("Jobs/b.iso", "G07\nG07\nG07\nG07\nG07");
    EXPECT_FALSE(small.Analyse(folder.File("Jobs/b.iso")));
    // Five faulty lines, but the list stops growing at the bound of 3.
    EXPECT_EQ(small.GetErrors().size(), 3u);

    // The body holds just a comment and adds no blocks, so the block bound cannot stop it. Its 42
    // characters read a hundred times would be 4200, far over the 200 allowed.
    folder.Write("Jobs/c.iso", "M98P5L100\nM02\nN5\n(" + std::string(40, 'x') + ")\nM99");
    EXPECT_FALSE(small.Analyse(folder.File("Jobs/c.iso")));
    EXPECT_EQ(small.GetErrors(),
              std::vector<std::string>{"Error( Line   1 Col   0 ): Program is too large!"});
    // A body too long to be read even once crosses the character bound in its line.
    folder.Write("Jobs/c.iso", "M98P5L100\nM02\nN5\n(" + std::string(200, 'x') + ")\nM99");
    EXPECT_FALSE(small.Analyse(folder.File("Jobs/c.iso")));
    EXPECT_EQ(small.GetErrors(),
              std::vector<std::string>{"Error( Line   4 Col   0 ): Program is too large!"});

    // The file bounds apply before the program is split into lines.
    std::vector<std::string> lines;
    folder.Write("Jobs/d.iso", "X1\nX2\nX3\n");
    // The file holds three lines of three bytes, 9 bytes together. The last two arguments are the
    // byte bound and the line bound, both inclusive: 2 lines or 8 bytes are too few, 9 bytes and 3
    // lines suffice. The final line feed does not open a fourth line.
    EXPECT_EQ(LoadProgramLines(folder.File("Jobs/d.iso"), lines, 100, 2), TProgramLoad::TooLarge);
    EXPECT_EQ(LoadProgramLines(folder.File("Jobs/d.iso"), lines, 8, 10), TProgramLoad::TooLarge);
    EXPECT_EQ(LoadProgramLines(folder.File("Jobs/d.iso"), lines, 9, 3), TProgramLoad::Ok);
    EXPECT_EQ(lines, (std::vector<std::string>{"X1", "X2", "X3"}));
    // A folder in place of a file counts as one that cannot be opened, not as an empty program.
    EXPECT_EQ(LoadProgramLines(folder.File("Jobs"), lines), TProgramLoad::CannotOpen);

    // The check names the line at which a file crosses its bound: one line too many, or a byte too
    // many at the start of line 1,048,577 (lines of 64 bytes).
    struct Case {
        std::string program;
        const char *error;
    };
    const std::string line = std::string(63, ' ') + '\n';
    std::string bytes;
    // 64 bytes times 2^20 lines is 64 MiB, reserved at once so that the text is not copied again
    // while it grows.
    bytes.reserve(line.size() << 20);
    for (int k = 0; k < (1 << 20); ++k)
        bytes += line;
    // Line numbers are padded to four places, so a seven-digit number stands directly against the
    // word Line in the expected text.
    const Case cases[] = {
        {std::string(MaxProgramLines + 1, '\n'), "Error( Line4000001 Col   0 ): Program is too large!"},
        {bytes + "M02\n", "Error( Line1048577 Col   0 ): Program is too large!"},
    };
    for (const Case &c : cases) {
        // Uses the default limits, unlike the analyser with small bounds above.
        TIsoAnalyser plain;
        folder.Write("Jobs/e.iso", c.program);
        EXPECT_FALSE(plain.Analyse(folder.File("Jobs/e.iso")));
        EXPECT_EQ(plain.GetErrors(), std::vector<std::string>{c.error});
    }
}

// The result is in whole millimetres: 2.0 inches are 50.8 and give 51, and 0.5 gives 12.7 and so
// 13. A later entry in the header replaces an earlier one, and the search ends at the G92 line, so
// the 9.0 behind it does not count. An entry without a readable number gives 0, no entry gives -1,
// and the language flag decides which keyword is looked for.
TEST_F(IsoAnalyserTest, GetThickness) {
    struct Case {
        bool inch;
        bool english;
        const char *program;
        int thickness;
    };
    const Case cases[] = {
        {true, true, "(THICKNESS: 2.0)\nG92X0Y0", 51},
        {true, true, "(Thickness:1.0)\n(THICKNESS: 0.5)\nG92X0Y0\n(THICKNESS: 9.0)", 13},
        {true, true, "(THICKNESS: abc)\nG92X0Y0", 0},
        {true, true, "(EPAISSEUR: 2.0)\nG92X0Y0", -1},
        {true, true, "G92X0Y0 (THICKNESS: 2.0)", -1},
        {false, false, "(EPAISSEUR: 40)\nG92X0Y0", 40},
        {false, false, "(EPAISSEUR: x)", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        SetInchMode(c.inch);
        folder.Write("Jobs/t.iso", c.program);
        EXPECT_EQ(analyser.GetThickness(folder.File("Jobs/t.iso"), c.english), c.thickness);
    }
    // A file that cannot be read gives the same -1 as a program without an entry, so a caller
    // cannot tell the two apart.
    EXPECT_EQ(analyser.GetThickness(folder.File("Jobs/missing.iso"), true), -1);
}

// Positions count from 1 and are moved to the first unread character, which lets a caller go on
// from there. Reading G 12X from 2 skips the blank and stops at 5, on the X.
TEST(IsoAnalyserReaders, Numbers) {
    TIsoAnalyser a;
    int32_t position = 2;
    int32_t value = 0;
    EXPECT_TRUE(a.ReadInteger("G 12X", false, position, value));
    EXPECT_EQ(value, 12);
    EXPECT_EQ(position, 5);
    position = 1;
    EXPECT_TRUE(a.ReadInteger("-7", true, position, value));
    EXPECT_EQ(value, -7);
    position = 1;
    // One more than the largest 32-bit value fails, yet the position still moves past the ten
    // digits to 11, so reading can go on behind the bad number.
    EXPECT_FALSE(a.ReadInteger("2147483648", false, position, value));
    EXPECT_EQ(position, 11);

    double real = 0;
    position = 1;
    // With these flags the result is in thousandths: 1.25 becomes 1250, the same as 1250 written
    // without a point. In the last call the flags are swapped, so the minus is accepted and -2.5
    // stays unscaled.
    EXPECT_TRUE(a.ReadReal(" 1.25 X", real, false, true, position));
    EXPECT_DOUBLE_EQ(real, 1250);
    EXPECT_EQ(position, 6);
    position = 1;
    EXPECT_TRUE(a.ReadReal("1250", real, false, true, position));
    EXPECT_DOUBLE_EQ(real, 1250);
    position = 1;
    EXPECT_TRUE(a.ReadReal("-2.5", real, true, false, position));
    EXPECT_DOUBLE_EQ(real, -2.5);
}
