/*
 * Checks the G-code generator at two levels. The earlier tests drive TGCode, TCustomCode and
 * TTrv3Code directly and compare single words, lines and codes with literal text. The later ones
 * go through the CodeGen fixture: settings are written to an Option.ini in a temporary folder,
 * traces are put into a TDraw graph, MakeCode writes out.ISO, and the file is read back and split
 * into lines for comparison. Settings and traces must be in place before the program is made,
 * since the call reads both. Inch mode, the numeric locale and the file size limit belong to the
 * whole process, so whatever changes them must put them back.
 */
#include "drawing/CodeGenTrv3.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

#include "common/TempFolder.h"
#include "drawing/DrawUnit.h"
#include "drawing/ScriptedDialogs.h"
#include "drawing/VexaGlobals.h"
#include "geometry/TraceBuilders.h"
#include "machine/Global.h"
#include "platform/SysUtils.h"

namespace {

// Finds the file beside this source through __FILE__, so the result does not depend on the working
// directory as long as the compiler was given a usable path. A file that cannot be opened reads as
// empty text, which the caller has to tell apart from a real one.
std::string dataFile(const std::string &name) {
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "data" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lines of a file written with CR LF.
std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    // A closing CR LF adds no empty last item, because start then equals the size and the loop
    // ends. An empty line in the middle does give an empty string.
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // Text after the last CR LF still counts as a line. Setting end to the size takes start
        // two past it, which ends the loop.
        if (end == std::string::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Whole lines are compared, trailing blanks included, so an offset table row has to be given with
// the blank after its last item.
int countOf(const std::vector<std::string> &lines, const std::string &line) {
    return int(std::count(lines.begin(), lines.end(), line));
}

// Builds an arc whose radius comes from the start point alone. The end is not checked against the
// circle, so the caller must give points that lie on it. The sense is stored twice, in Kind and in
// XYSense, and the two have to agree; the taper cases below change them separately.
TTraceElement arcElem(double sx, double sy, double ex, double ey, double cx, double cy, bool cw,
                      uint8_t cutKind = 1, uint8_t flag = 0) {
    TTraceElement e;
    e.Kind = cw ? tkArcCW : tkArcCCW;
    e.XYSense = cw ? 2 : 3;
    e.Sx = sx, e.Sy = sy, e.Ex = ex, e.Ey = ey, e.Cx = cx, e.Cy = cy;
    e.R = std::hypot(sx - cx, sy - cy);
    e.CutKind = cutKind;
    e.Flag = flag;
    return e;
}

// Packs an element that is a command rather than a path. The value takes the place of the start X,
// the second value that of the start Y, and the flag that of the sense; the position is in the end
// point. A taper of 1.5 with second value 0.25 and flag 1 thus has Sx 1.5, Sy 0.25 and XYSense 1.
TTraceElement special(uint8_t kind, double value, double x, double y, double second = 0, uint8_t flag = 0) {
    TTraceElement e;
    e.Kind = kind;
    e.Sx = value;
    e.Sy = second;
    e.XYSense = flag;
    e.Ex = x, e.Ey = y;
    e.CutKind = 1;
    return e;
}

// A 10 x 10 square entered from (-2, 5) at (0, 5), cut clockwise, with the given side.
std::unique_ptr<TTraceNode> squareTrace(uint8_t side = 41, double ox = 0, double oy = 0) {
    auto t = std::make_unique<TTraceNode>();
    auto add = [&](double sx, double sy, double ex, double ey, uint8_t k) {
        t->AddElement(lineElem(sx + ox, sy + oy, ex + ox, ey + oy, k), false);
    };
    // The last argument is the cut kind: 0 leads in, 1 is contour and 2 leads out. The contour
    // starts and ends at (0, 5) and the lead-out goes back over the lead-in, so a pass in either
    // direction ends at (-2, 5), where the next one can begin.
    add(-2, 5, 0, 5, 0);
    add(0, 5, 0, 10, 1);
    add(0, 10, 10, 10, 1);
    add(10, 10, 10, 0, 1);
    add(10, 0, 0, 0, 1);
    add(0, 0, 0, 5, 1);
    add(0, 5, -2, 5, 2);
    t->Offset = side;
    return t;
}

// The non-blank lines of the main program.
std::vector<std::string> mainProgram(const std::vector<std::string> &lines) {
    std::vector<std::string> main;
    // Without the first header the result is empty, and without M02 it runs to the end of the
    // file. The subprograms and tables outside this range are left out, so tests that need them
    // search the full output.
    auto it = std::find(lines.begin(), lines.end(), "; Number : 1");
    for (; it != lines.end() && *it != "M02"; ++it)
        if (*it != "   ")
            main.push_back(*it);
    return main;
}

class CodeGen : public ::testing::Test {
protected:
    void SetUp() override {
        // The mode is global and some tests switch to inches, so it is saved before being set to
        // millimetres and restored in TearDown, which also runs after a failed assertion.
        inch_ = GetInchMode();
        SetInchMode(false);
        VexaAppPath.clear();
        draw.SetDialogs(&dialogs);
    }
    void TearDown() override { SetInchMode(inch_); }

    void options(const std::string &text) { folder.Write("System/Option.ini", text); }
    std::string target() const { return folder.File("out.ISO"); }
    // The numbers are graph slots, not trace counts: a line or circle added to the drawing takes a
    // slot too. The folder doubles as the application path, which is how the options written there
    // are found.
    bool make(std::initializer_list<int> slots) {
        TIntList list;
        for (int s : slots)
            list.Add(s);
        return draw.MakeCode(list, target(), folder.Path());
    }
    std::vector<std::string> output() const { return linesOf(folder.Read("out.ISO")); }

    TTempFolder folder;
    // Declared before draw, which is given its address, so that it is destroyed after draw.
    TScriptedDialogs dialogs;
    TDraw draw;
    bool inch_ = false;
};

// Trace_Last serves a trace that has no section of its own. A section such as Trace_1 belongs to
// slot 1, the second trace, as the tests with several traces show.
const char *const TwoCutOptions = "[Option]\r\nScale=1000\r\n"
                                  "[Trace_Last]\r\nHead=HEAD\r\nCutNumber=2\r\nOffset1=150\r\nOffset2=120\r\n"
                                  "Epar1Data=E001= 1 2 3\r\nEpar2Data=E002= 4 5 6\r\nEpar1Num=E001\r\n";

} // namespace

// ---- Motion lines ----

TEST(CodeGenMove, WordsByKindFormAndMode) {
    const struct {
        uint8_t Kind;
        bool Real, Padded, Incremental;
        double SX, SY, EX, EY, P5, P6, P7, P8;
        const char *Text;
    } cases[] = {
        {1, false, false, false, 0, 0, 1.5, -2.25, 0, 0, 0, 0, "G01X1500Y-2250"},
        {1, false, false, true, 1, 1, 1.5, -2.25, 0, 0, 0, 0, "G01X500Y-3250"},
        {1, true, false, false, 0, 0, 1.5, -2.25, 0, 0, 0, 0, "G01X1.50000Y-2.25000"},
        {1, true, true, false, 0, 0, 1.5, -2.25, 0, 0, 0, 0, "G01 X   1.50000 Y  -2.25000"},
        {1, false, true, false, 0, 0, 1.5, -2.25, 0, 0, 0, 0, "G01 X    1500 Y   -2250"},
        {0, false, false, false, 0, 0, 3, 4, 0, 0, 0, 0, "G92X3000Y4000"},
        {0, false, false, true, 0, 0, 3, 4, 0, 0, 0, 0, "G92X3000Y4000"},
        {5, false, false, false, 1, 1, 3, 4, 0, 0, 0, 0, "G00X3000Y4000"},
        {2, false, false, false, 0, 0, 1, 2, 0.5, 0.5, 3, 4, "G01X1000Y2000U3000V4000"},
        {2, false, false, true, 0, 0, 1, 2, 0.5, 0.5, 3, 4, "G01X1000Y2000U2500V3500"},
        {6, false, true, false, 0, 0, 1, 2, 0, 0, 3, 4, "G00 X    1000 Y    2000 U    3000 V    4000"},
        {6, true, false, true, 0, 0, 1, 2, 1, 1, 3, 4, "G00X1.00000Y2.00000U2.00000V3.00000"},
        // Arcs: the centre relative to the start in both modes.
        {3, false, false, false, 10, 0, 0, 10, 0, 0, 0, 0, "G02X0Y10000I-10000J0"},
        {4, false, false, true, 10, 0, 0, 10, 0, 0, 0, 0, "G03X-10000Y10000I-10000J0"},
        {4, true, true, false, 10, 0, 0, 10, 0, 0, 0, 0,
         "G03 X   0.00000 Y  10.00000 I -10.00000 J   0.00000"},
        // Halves to even.
        {1, false, false, false, 0, 0, 0.0005, 0.0025, 0, 0, 0, 0, "G01X0Y2"},
        {1, false, false, false, 0, 0, 0.0015, -0.0005, 0, 0, 0, 0, "G01X2Y0"},
        {7, false, false, false, 0, 0, 1, 1, 0, 0, 0, 0, ""},
        {255, true, false, false, 0, 0, 1, 1, 0, 0, 0, 0, ""},
    };
    // One object serves all cases, so both mode fields are set again for each of them; otherwise a
    // case would inherit the form of the one before.
    TGCode code("x.iso");
    for (const auto &c : cases) {
        code.Format = c.Padded;
        code.CodeMode = c.Incremental;
        // Starting from old text shows that the call replaces the string. The unknown kinds 7 and
        // 255 must leave it empty, not unchanged.
        std::string s = "old";
        if (c.Real)
            code.WriteMoveReal(c.Kind, s, c.SX, c.SY, c.EX, c.EY, c.P5, c.P6, c.P7, c.P8);
        else
            code.WriteMove(c.Kind, s, c.SX, c.SY, c.EX, c.EY, c.P5, c.P6, c.P7, c.P8);
        // In incremental mode the lower pair is taken from SX, SY and the upper pair from P5, P6:
        // for kind 2, 3 - 0.5 gives U2500 and 4 - 0.5 gives V3500. G92 stays absolute, because it
        // sets the position instead of moving to it.
        EXPECT_EQ(s, c.Text) << int(c.Kind) << (c.Real ? " real" : " int") << (c.Padded ? " padded" : "");
    }
    // Real words take Scale / 1000.
    code.Format = 0;
    code.CodeMode = 0;
    // A scale of 25400 multiplies by 25.4, so 1 becomes 25.40000 and 0.5 becomes 12.70000.
    code.Scale = 25400;
    std::string s;
    code.WriteMoveReal(1, s, 0, 0, 1, 0.5, 0, 0, 0, 0);
    EXPECT_EQ(s, "G01X25.40000Y12.70000");
}

// The test is on the rounding loss in micrometres, not in units. 0.78740157 is 787.40157 units;
// dropping 0.40157 of them at 25.4 micrometres each loses about 10.2, so the word gets a point.
// 0.78701 loses 0.01 units, about 0.25 micrometres, and stays X787. The choice is made word by
// word, so one line can hold both forms.
TEST(CodeGenMove, IntegerWordsThatWouldMoveAValueMoreThanHalfAMicrometreGetAPoint) {
    const struct {
        double WordUm; // micrometres of one integer unit: 25.4 in inch mode
        bool Padded, Incremental;
        double SX, SY, EX, EY;
        const char *Text;
    } cases[] = {
        // 20 mm in inches: X787 would be 10 micrometres short.
        {25.4, false, false, 0, 0, 0.78740157, 0.5, "G01X0.78740Y500"},
        {25.4, true, false, 0, 0, 0.78740157, -0.39370079, "G01 X 0.78740 Y-0.39370"},
        {25.4, false, true, 0.5, 0, 1.28740157, 0.25, "G01X0.78740Y250"},
        // On the grid, and within half a micrometre of it, the words stay integers.
        {25.4, false, false, 0, 0, 0.787, -2.25, "G01X787Y-2250"},
        {25.4, false, false, 0, 0, 0.78701, 0.00001, "G01X787Y0"},
        // Millimetres: an integer word is a micrometre and never moves a value by more than half.
        {1.0, false, false, 0, 0, 0.0004999, 19.9996, "G01X0Y20000"},
    };
    TGCode code("x.iso");
    for (const auto &c : cases) {
        code.WordMicrons = c.WordUm;
        code.Format = c.Padded;
        // In incremental mode the difference is what gets rounded: 1.28740157 - 0.5 is again
        // 0.78740157 and needs a point, although the start is on the grid.
        code.CodeMode = c.Incremental;
        std::string s;
        code.WriteMove(1, s, c.SX, c.SY, c.EX, c.EY);
        EXPECT_EQ(s, c.Text);
    }
    // Arc centres alike.
    code.WordMicrons = 25.4;
    code.Format = 0;
    code.CodeMode = 0;
    std::string s;
    code.WriteMove(3, s, 0.5, 0, 0, 0.5, 0, 0.11811024);
    EXPECT_EQ(s, "G02X0Y500I-500J0.11811");
}

TEST(CodeGenMove, RealWordsKeepThePointUnderAnyLocale) {
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // German writes a decimal comma, which would break the number words if the formatting followed
    // the locale. A failed call leaves the locale as it was, so the skip has nothing to restore.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "locale de_DE.UTF-8 missing";
    TGCode code("x.iso");
    std::string s;
    code.WriteMoveReal(1, s, 0, 0, 1.5, -2.25);
    // Restored before the check, so a failure is reported, and later tests run, under the saved
    // locale.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(s, "G01X1.50000Y-2.25000");
}

TEST(CodeGenLines, BlankLinesAreThreeBlanksAndEmptyTextIsDropped) {
    TCodeLines lines;
    // Text that is empty or made of blanks and tabs is dropped, but other text keeps its outer
    // blanks. A wanted blank line therefore has to come from AddBlankLine.
    TCustomCode::AddLine(lines, "");
    TCustomCode::AddLine(lines, " \t ");
    TCustomCode::AddLine(lines, " G01 ");
    TCustomCode::AddBlankLine(lines);
    EXPECT_EQ(lines, (TCodeLines{" G01 ", "   "}));
    // AddUniqueLine answers the index of the line, whether just added or already there, and -1 for
    // a blank one. The list holds two lines here, so the new E row gets 2, while the known " G01 "
    // gives 0.
    EXPECT_EQ(TTrv3Code::AddUniqueLine(lines, "   "), -1);
    EXPECT_EQ(TTrv3Code::AddUniqueLine(lines, "E001= a"), 2);
    EXPECT_EQ(TTrv3Code::AddUniqueLine(lines, " G01 "), 0);
    EXPECT_EQ(TTrv3Code::AddUniqueLine(lines, "E001= a "), 3); // compared exactly
    // The data is what follows the equals sign, without outer blanks. Rows can then be matched by
    // content even when their numbers differ.
    EXPECT_EQ(TTrv3Code::EparDataText("E001= 1 2"), "1 2");
    EXPECT_EQ(TTrv3Code::EparDataText("E001="), "");
}

TEST(CodeGenLines, FrameWritesItsEndAndNothingWithoutLines) {
    TTempFolder folder;
    {
        TGCode code(folder.File("a.iso"));
        EXPECT_TRUE(code.Generate(nullptr));
        ASSERT_TRUE(code.Finish());
    }
    EXPECT_EQ(folder.Read("a.iso"), "   \r\nM02\r\n   \r\n");
    // The base class contributes no lines of its own. Finishing with nothing collected succeeds
    // and creates no file, so a true answer does not prove that a file exists.
    TCustomCode empty(folder.File("b.iso"));
    EXPECT_TRUE(empty.Generate(nullptr));
    EXPECT_TRUE(empty.Finish());
    EXPECT_FALSE(folder.Exists("b.iso"));
    // Nothing is written without the finish step.
    { TGCode dropped(folder.File("c.iso")); }
    EXPECT_FALSE(folder.Exists("c.iso"));
}

// ---- Element texts and codes ----

TEST(CodeGenTexts, ElementLineByKind) {
    TTrv3Code code("x.iso");
    // The taper elements are built from one another, so a change to an early one carries into the
    // copies made from it. The XY path comes first and the UV path follows after a colon.
    TTraceElement taper4 = lineElem(0, 0, 1, 0);
    taper4.Kind = tkLineLine;
    taper4.UVKind = 1;
    taper4.Su = 0, taper4.Sv = 0.1, taper4.Eu = 1, taper4.Ev = 0.1;
    TTraceElement taper5 = taper4;
    taper5.Kind = tkLineArc;
    taper5.UVKind = 2;
    // The UV centre is written relative to the UV start: 0.5 - 0 gives I500 and 0 - 0.1 gives
    // J-100. UVKind 1 is a line, 2 a clockwise arc and 3 a counter-clockwise one.
    taper5.Cu = 0.5, taper5.Cv = 0;
    TTraceElement taper6 = arcElem(1, 0, 0, 1, 0, 0, false);
    taper6.Kind = tkArcLine;
    taper6.UVKind = 1;
    taper6.Su = 1, taper6.Sv = 0, taper6.Eu = 0, taper6.Ev = 2;
    TTraceElement taper7 = taper6;
    taper7.Kind = tkArcArc;
    // XYSense decides between G02 and G03 for the XY path of a taper element. The copied
    // counter-clockwise arc therefore turns from G03 into G02 without a change of Kind.
    taper7.XYSense = 2;
    taper7.UVKind = 3;
    taper7.Cu = 0.5, taper7.Cv = 0.5;
    const struct {
        TTraceElement Elem;
        bool M01;
        const char *Text;
    } cases[] = {
        {lineElem(0, 0, 1.5, -2.25), false, "G01X1500Y-2250"},
        {lineElem(0, 0, 0.00005, -0.00005), false, ""},
        {lineElem(0, 0, 0.00006, 0.00005), false, "G01X0Y0"},
        {arcElem(10, 0, 0, 10, 0, 0, true), false, "G02X0Y10000I-10000J0"},
        {arcElem(10, 0, 0, 10, 0, 0, false), false, "G03X0Y10000I-10000J0"},
        {taper4, false, "G01X1000Y0:G01X1000Y100"},
        {taper5, false, "G01X1000Y0:G02X1000Y100I500J-100"},
        {taper6, false, "G03X0Y1000I-1000J0:G01X0Y2000"},
        {taper7, false, "G02X0Y1000I-1000J0:G03X0Y2000I-500J500"},
        {special(tkEparPoint, 7.4, 0, 0), false, "E007"},
        {special(tkClearAngle, 0, 0, 0), false, "G30"},
        {special(tkClearAngle, 1, 0, 0), false, "G31"},
        {special(tkClearAngle, 2, 0, 0), false, "G30\r\nG31"},
        {special(tkPausePoint, 0, 0, 0), false, "M00"},
        {special(tkPausePoint, 0, 0, 0), true, "M01"},
        {special(tkPausePoint, 5, 0, 0), true, "G04 F5"},
        {special(tkPausePoint, 2.5, 0, 0), false, "G04 F2"},
        {special(tkTaperOff, 0, 0, 0), false, "G36\r\nG50"},
        {special(tkTaperLeft, 1.5, 0, 0), false, "G51 A1500"},
        {special(tkTaperRight, 0.0025, 0, 0), false, "G52 A3"},
        {special(tkTaperLeft, 1.5, 0, 0, 0.25, 1), false, "G51 A1500\r\nG37B250"},
        {special(tkCorresponding, 0, 0, 0), false, ""},
    };
    // A line is dropped when neither axis moves by more than 0.00005, yet 0.00006 is written even
    // though its words round to X0Y0. A pause of zero gives M00 or M01 by the option, while one
    // with a time gives G04 either way. Ties differ by word: the pause 2.5 becomes F2, the taper
    // 0.0025 becomes A3.
    for (const auto &c : cases) {
        code.M01Pause = c.M01;
        EXPECT_EQ(code.ElementLine(c.Elem), c.Text) << int(c.Elem.Kind);
    }
}

TEST(CodeGenTexts, SideAndTaperAlternateWithTheCut) {
    TTrv3Code code("x.iso");
    const struct {
        int CutNumber, Cut, Side;
        bool Second;
        const char *Comp;
        const char *Taper51;
        const char *Taper52;
    } cases[] = {
        {2, 1, 41, false, "G41", "G51 A1.500", "G52 A1.500"},
        {2, 2, 41, false, "G42", "G52 A1.500", "G51 A1.500"},
        {2, 1, 42, false, "G42", "G51 A1.500", "G52 A1.500"},
        {2, 2, 0, false, "G41", "G52 A1.500", "G51 A1.500"},
        {3, 1, 41, true, "G41", "G51 A1.500", "G52 A1.500"},
        {2, 1, 41, true, "G42", "G52 A1.500", "G51 A1.500"},
        {4, 2, 41, true, "G41", "G51 A1.500", "G52 A1.500"},
    };
    // Even cuts run backward, so the side and the taper swap: side 41 gives G41 for cut 1 and G42
    // for cut 2. In the second part the direction also depends on CutNumber. After an even number
    // of cuts the wire is back where cut 1 began, so the remain's cut 1 runs backward and gives
    // G42; after 3 cuts it runs forward and gives G41. Side 0 acts as 42 here.
    for (const auto &c : cases) {
        code.CutNumber = c.CutNumber;
        EXPECT_EQ(code.CompensationCode(c.Cut, c.Side, c.Second), c.Comp) << c.Cut << " " << c.Side;
        EXPECT_EQ(code.TaperCode(c.Cut, 51, 1.5, c.Second), c.Taper51) << c.Cut;
        EXPECT_EQ(code.TaperCode(c.Cut, 52, 1.5, c.Second), c.Taper52) << c.Cut;
        // A code other than 51 or 52 asks for no taper and gives empty text.
        EXPECT_EQ(code.TaperCode(c.Cut, 50, 1.5, c.Second), "");
        EXPECT_EQ(code.TaperCode(c.Cut, 7, 1.5, c.Second), "");
    }
}

TEST(CodeGenTexts, SameRadiusInTheFormOfTheCoordinateWords) {
    // The object keeps its fields between checks, so each expectation builds on the settings made
    // above it. A radius of zero or less leaves out the B word.
    TTrv3Code code("x.iso");
    EXPECT_EQ(code.SameRadiusCode(false, 1), "G36");
    EXPECT_EQ(code.SameRadiusCode(true, 0), "G37");
    EXPECT_EQ(code.SameRadiusCode(true, -1), "G37");
    EXPECT_EQ(code.SameRadiusCode(true, 0.01), "G37B10");
    code.InchMode = 1; // the unit of the drawing, whatever it is
    EXPECT_EQ(code.SameRadiusCode(true, 0.01), "G37B10");
    code.WordMicrons = 25.4; // an inch radius off the 0.001 grid keeps its micrometres
    // 0.0019685 is 1.9685 units; rounding to 2 would move it by 0.0315 units, about 0.8
    // micrometres, which is over the half allowed, so the word is written with a point.
    EXPECT_EQ(code.SameRadiusCode(true, 0.0019685), "G37B0.00197");
    code.FloatValue = 1;
    EXPECT_EQ(code.SameRadiusCode(true, 0.01), "G37B0.01000");
    code.Scale = 2000;
    EXPECT_EQ(code.SameRadiusCode(true, 0.01), "G37B0.02000");
}

// ---- Whole programs ----

TEST_F(CodeGen, OneClosedTraceWithTwoCutsMatchesTheGoldenFile) {
    options(TwoCutOptions);
    draw.Graph.AddNode(squareTrace());
    ASSERT_TRUE(make({0}));
    const std::string golden = dataFile("two_cuts.iso");
    // A missing golden file reads as empty, so the test stops here rather than report the whole
    // program as a difference.
    ASSERT_FALSE(golden.empty());
    EXPECT_EQ(folder.Read("out.ISO"), golden);
    EXPECT_TRUE(dialogs.Texts.empty()); // one trace: no question
}

// A trace closed without remain as earlier versions made it: after the cut-out, in again along the
// lead-in (cut 1 only), the remain of no length and out. Its program is that of the trace without
// those pieces: the first cut's second pass would cut nothing and stop the operator once more.
TEST_F(CodeGen, AFirstCutPassThatCutsNothingIsNotWritten) {
    options(TwoCutOptions);
    auto old = squareTrace();
    // The last argument, 1, marks these pieces as belonging to the remain, the part cut after the
    // first lead-out. The middle piece has no length.
    old->AddElement(lineElem(-2, 5, 0, 5, 0, 1), false);
    old->AddElement(lineElem(0, 5, 0, 5, 1, 1), false);
    old->AddElement(lineElem(0, 5, -2, 5, 2, 1), false);
    draw.Graph.AddNode(std::move(old));
    ASSERT_TRUE(make({0}));
    const std::string withOld = folder.Read("out.ISO");
    // Emptying the graph puts the new trace in slot 0 again, so both programs are made from the
    // same slot and the same settings.
    draw.Graph.Clear();
    draw.Graph.AddNode(squareTrace());
    ASSERT_TRUE(make({0}));
    EXPECT_EQ(withOld, folder.Read("out.ISO"));
    EXPECT_EQ(countOf(output(), "M00"), 1);
}

TEST_F(CodeGen, OffsetTableHoldsFourItemsPerLine) {
    options("[Trace_Last]\r\nCutNumber=6\r\nOffset1=150\r\nOffset2=120\r\nOffset3=100\r\nOffset4=120\r\n"
            "Offset5=80\r\nOffset6=60\r\n");
    // The offset 120 appears twice and gets one number, so six cuts need five items: four on the
    // first row and one on the second. Later values move up, which makes 80 number 4 although it
    // is the fifth offset.
    draw.Graph.AddNode(squareTrace());
    ASSERT_TRUE(make({0}));
    const auto lines = output();
    EXPECT_EQ(countOf(lines, "H001=150 H002=120 H003=100 H004=80 "), 1);
    EXPECT_EQ(countOf(lines, "H005=60 "), 1);

    SetInchMode(true);
    options("[Trace_Last]\r\nCutNumber=1\r\nOffset1=0.00591\r\n");
    ASSERT_TRUE(make({0}));
    EXPECT_EQ(countOf(output(), "H001=0.00591 "), 1);
    // The operator's inches, not the nearest whole micrometre in inches (0.00449, 0.00402).
    options("[Trace_Last]\r\nCutNumber=3\r\nOffset1=0.00450\r\nOffset2=0.00400\r\nOffset3=0.004003\r\n");
    // 0.004003 prints as 0.00400 with five decimals and so shares number 2. The micrometre values
    // named above come from 0.00450 inch being 0.1143 mm: rounded to 0.114 mm it would read back
    // as 0.00449.
    ASSERT_TRUE(make({0}));
    EXPECT_EQ(countOf(output(), "H001=0.00450 H002=0.00400 "), 1);
}

TEST_F(CodeGen, SixCutsCallTheFirstTwoPassesAgain) {
    options("[Trace_Last]\r\nCutNumber=6\r\nOffset1=1\r\nOffset2=2\r\nOffset3=3\r\nOffset4=4\r\nOffset5=5\r\n"
            "Offset6=6\r\n");
    draw.Graph.AddNode(squareTrace());
    ASSERT_TRUE(make({0}));
    const auto lines = output();
    EXPECT_EQ(countOf(lines, "N0001"), 1);
    EXPECT_EQ(countOf(lines, "N0002"), 1);
    EXPECT_EQ(countOf(lines, "N0003"), 0);
    std::vector<std::string> calls;
    // The offset line stands two lines above its call, with the E line between them, so the pair
    // shows which offset each pass uses. Odd cuts call the forward subprogram and even cuts the
    // backward one.
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("M98", 0) == 0)
            calls.push_back(lines[i - 2] + " " + lines[i]);
    EXPECT_EQ(calls, (std::vector<std::string>{"H001 M98 P0001", "H002 M98 P0002", "H003 M98 P0001",
                                               "H004 M98 P0002", "H005 M98 P0001", "H006 M98 P0002"}));
}

// A remain finished after the returns: the contour up to the remain with every cut while the
// remain holds the slug, then the remain with every cut, each cut starting where the one before
// it ended.
TEST_F(CodeGen, ARemainIsCutWithEveryCutAfterTheRestOfTheContour) {
    options("[Trace_Last]\r\nCutNumber=4\r\nOffset1=1\r\nOffset2=2\r\nOffset3=3\r\nOffset4="
            "4\r\nFirstCutPause=0\r\n");
    auto t = std::make_unique<TTraceNode>();
    t->AddElement(lineElem(-2, 5, 0, 5, 0), false);
    for (auto s : std::initializer_list<std::array<double, 4>>{
             {0, 5, 0, 10}, {0, 10, 10, 10}, {10, 10, 10, 0}, {10, 0, 0, 0}, {0, 0, 0, 3}})
        t->AddElement(lineElem(s[0], s[1], s[2], s[3]), false);
    // This lead-out ends the first part at (-2, 3). The pieces after it carry flag 1 and form the
    // remain, from (0, 3) to (0, 5).
    t->AddElement(lineElem(0, 3, -2, 3, 2), false);    // remain exit
    t->AddElement(lineElem(-2, 3, 0, 3, 0, 1), false); // back in
    t->AddElement(lineElem(0, 3, 0, 5, 1, 1), false);  // the remain
    t->AddElement(lineElem(0, 5, -2, 5, 2, 1), false);
    t->Offset = 42;
    draw.Graph.AddNode(std::move(t));
    ASSERT_TRUE(make({0}));
    const auto lines = output();
    for (const char *label : {"N0001", "N0002", "N0003", "N0004"})
        EXPECT_EQ(countOf(lines, label), 1) << label;
    std::vector<std::string> calls;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("M98", 0) == 0)
            calls.push_back(lines[i - 2] + " " + lines[i]);
    // Each part has one forward and one backward subprogram, so four cuts on two parts need four
    // labels and eight calls. The offsets start again at H001 for the remain.
    EXPECT_EQ(calls, (std::vector<std::string>{"H001 M98 P0001", "H002 M98 P0002", "H003 M98 P0001",
                                               "H004 M98 P0002", "H001 M98 P0003", "H002 M98 P0004",
                                               "H003 M98 P0003", "H004 M98 P0004"}));
    // Cut 4 of the rest ends where cut 1 began; the remain's cut 1 goes in there, backward.
    const auto n2 = std::find(lines.begin(), lines.end(), "N0002");
    ASSERT_NE(n2, lines.end());
    EXPECT_EQ(std::vector<std::string>(n2, n2 + 3), (std::vector<std::string>{"N0002", "G01X0Y3000", "G41"}));
    // M99 closes a subprogram, so the line before the first one after N0002 is where that backward
    // pass ends.
    EXPECT_EQ(*(std::find(n2, lines.end(), "M99") - 1), "G01X-2000Y5000");
    const auto n3 = std::find(lines.begin(), lines.end(), "N0003");
    ASSERT_NE(n3, lines.end());
    EXPECT_EQ(std::vector<std::string>(n3, n3 + 8),
              (std::vector<std::string>{"N0003", "G01X0Y5000", "G41", "G01X0Y3000", "G50", "G40",
                                        "G01X-2000Y3000", "M99"}));
    const auto n4 = std::find(lines.begin(), lines.end(), "N0004");
    ASSERT_NE(n4, lines.end());
    EXPECT_EQ(std::vector<std::string>(n4, n4 + 8),
              (std::vector<std::string>{"N0004", "G01X0Y3000", "G42", "G01X0Y5000", "G50", "G40",
                                        "G01X-2000Y5000", "M99"}));
}

TEST_F(CodeGen, SpecialPointsTapersAndPassesBackward) {
    options("[Trace_Last]\r\nCutNumber=2\r\nTaper=51\r\nDegree=1.5\r\nSameRadius=1\r\nSameRadData=0.5\r\n"
            "IsM01Pause=1\r\n");
    // The taper point sits at the contour's start and the clear angle and pause at corners, so
    // each is met between two moves. Their order in the list fixes where their codes go.
    auto t = std::make_unique<TTraceNode>();
    t->AddElement(lineElem(-2, 0, 0, 0, 0), false);
    t->AddElement(special(tkTaperLeft, 2, 0, 0), false);
    t->AddElement(lineElem(0, 0, 0, 10), false);
    t->AddElement(special(tkClearAngle, 1, 0, 10), false);
    t->AddElement(lineElem(0, 10, 10, 10), false);
    t->AddElement(special(tkPausePoint, 0, 10, 10, 0, 0), false);
    t->AddElement(lineElem(10, 10, 0, 0), false);
    t->AddElement(lineElem(0, 0, -2, 0, 2), false);
    t->Offset = 41;
    draw.Graph.AddNode(std::move(t));
    ASSERT_TRUE(make({0}));
    const auto lines = output();
    const auto n1 = std::find(lines.begin(), lines.end(), "N0001");
    ASSERT_NE(n1, lines.end());
    // The angle from the settings is written as A1.500, while the taper point's 2 is scaled to
    // A2000. The point's code follows the settings' codes because the contour begins with it.
    EXPECT_EQ(std::vector<std::string>(n1, n1 + 17),
              (std::vector<std::string>{"N0001", "G01X0Y0", "G41", "G51 A1.500", "G37B500", "G51 A2000",
                                        "G01X0Y10000", "G31", "G01X10000Y10000", "M01", "G01X0Y0", "G50",
                                        "G40", "G01X-2000Y0", "M99", "   ", "N0002"}));
    // Backward: the taper state before each point, mirrored; the clear angle, reversed, stands
    // before the line it came after and after it.
    EXPECT_EQ(std::vector<std::string>(n1 + 16, n1 + 33),
              (std::vector<std::string>{"N0002", "G01X0Y0", "G42", "G52 A1.500", "G37B500", "G52 A2000",
                                        "G01X10000Y10000", "M01", "G30", "G01X0Y10000", "G30", "G01X0Y0",
                                        "G36", "G50", "G50", "G40", "G01X-2000Y0"}));
}

TEST_F(CodeGen, StartLinesChainTracesAndReturnToStart) {
    options("[Trace_Last]\r\nCutNumber=1\r\nBackToStart=1\r\n[Trace_1]\r\nCutNumber=1\r\nCutJump=1\r\n"
            "CodeMode=1\r\nFloatValue=1\r\nBackToStart=1\r\n");
    draw.Graph.AddNode(squareTrace(41));
    draw.Graph.AddNode(squareTrace(41, 20, 0));
    draw.Graph.AddNode(squareTrace(41, 40, 0)); // no section of its own: G00 jump
    draw.Graph.GetTrace(0)->TraceParam = 0.5;   // a remain width: no question
    // The second trace has its own section: CodeMode gives G91, FloatValue the decimal words and
    // CutJump a G01 approach. Its way in is 18 - (-2) = 20 from where the first trace returned.
    // The third falls back on Trace_Last, so it goes back to G90 and jumps with G00 to 40 - 2 =
    // 38.
    ASSERT_TRUE(make({0, 1, 2}));
    EXPECT_TRUE(dialogs.Texts.empty());
    const auto lines = output();
    const std::vector<std::string> main = mainProgram(lines);
    EXPECT_EQ(main, (std::vector<std::string>{"; Number : 1",
                                              "G92X-2000Y5000",
                                              "G90",
                                              "H001",
                                              "E001",
                                              "M98 P0001",
                                              "M00",
                                              "G01X-2000Y5000", // return, zero length
                                              "; Number : 2",
                                              "G91",
                                              "G01X20.00000Y0.00000",
                                              "H001",
                                              "E001",
                                              "M98 P0002",
                                              "M00",
                                              "G01X0.00000Y0.00000",
                                              "; Number : 3",
                                              "G90",
                                              "G00X38000Y5000",
                                              "H001",
                                              "E001",
                                              "M98 P0003",
                                              "M00",
                                              "G01X38000Y5000"}));
    EXPECT_EQ(countOf(lines, "G92X-2000Y5000"), 1);
}

TEST_F(CodeGen, ManyTracesStartWithOneG92) {
    options("[Trace_Last]\r\nCutNumber=1\r\n");
    TIntList list;
    // 257 is one more than a byte can count to. A trace index kept in a byte would wrap to 0 at
    // the last trace and make it look like the first, giving a second G92.
    for (int i = 0; i < 257; ++i)
        list.Add(draw.Graph.AddNode(squareTrace(41, i * 20, 0)));
    draw.Graph.GetTrace(0)->TraceParam = 1;
    ASSERT_TRUE(draw.MakeCode(list, target(), folder.Path()));
    const auto lines = output();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string &l) { return l.rfind("G92", 0) == 0; }),
              1);
    EXPECT_EQ(countOf(lines, "; Number : 257"), 1);
    // The label is N000 followed by the plain number, so it grows past four digits instead of
    // being padded to a fixed width.
    EXPECT_EQ(countOf(lines, "N000257"), 1);
}

TEST_F(CodeGen, TwoTracesAnsweredNoCutFirstCutsOfAllThenTheRest) {
    options("[Trace_Last]\r\nCutNumber=2\r\nOffset1=1\r\nOffset2=2\r\n");
    draw.Graph.AddNode(squareTrace(41));
    // The plain line takes slot 1, between the two traces. It is passed over without using up a
    // program number, so the second trace is still number 2.
    draw.AddLine(0, 0, 0, 1, 1);
    draw.Graph.AddNode(squareTrace(41, 20, 0));
    dialogs.Answers = {false};
    // Pass 2 runs through the traces from the start, so the headers go on to 3 and 4. Its calls
    // are P0004 and P0006: the numbers 3 and 5 are never called, since cut 1 was already made in
    // pass 1.
    ASSERT_TRUE(make({0, 1, 2}));
    EXPECT_EQ(dialogs.Texts,
              (std::vector<std::string>{"M-trace cut，\"YES\"Normal cut，\"NO\"Cut all the same"}));
    const auto lines = output();
    const std::vector<std::string> main = mainProgram(lines);
    // Pass 1: the first cut of each trace; pass 2: cut 1 again without its call, then cut 2.
    EXPECT_EQ(main, (std::vector<std::string>{"; Number : 1",
                                              "G92X-2000Y5000",
                                              "G90",
                                              "H001",
                                              "E001",
                                              "M98 P0001",
                                              "M00",
                                              "; Number : 2",
                                              "G90",
                                              "G00X18000Y5000",
                                              "H001",
                                              "E001",
                                              "M98 P0002",
                                              "M00",
                                              "; Number : 3",
                                              "G90",
                                              "G00X-2000Y5000",
                                              "M00",
                                              "H002",
                                              "E001",
                                              "M98 P0004",
                                              "; Number : 4",
                                              "G90",
                                              "G00X18000Y5000",
                                              "M00",
                                              "H002",
                                              "E001",
                                              "M98 P0006"}));
    // Answered Yes: each trace whole in turn.
    dialogs.Answers = {true};
    // Each trace now has a single header, and with two cuts each the subprograms are numbered 1 to
    // 4, so P0004 is the second trace's last cut.
    ASSERT_TRUE(make({0, 2}));
    EXPECT_EQ(countOf(output(), "; Number : 3"), 0);
    EXPECT_EQ(countOf(output(), "M98 P0004"), 1);
}

TEST_F(CodeGen, NoTraceAnswersFalseAndStillWritesTheEnd) {
    options(TwoCutOptions);
    draw.AddLine(0, 0, 0, 1, 1);
    draw.AddCircle(0, 0, 1);
    // Slots 0 and 1 hold a line and a circle, and slot 7 does not exist. None of them is a trace,
    // so not even the head from the options is written.
    EXPECT_FALSE(make({0, 1, 7}));
    EXPECT_EQ(folder.Read("out.ISO"), "M02\r\n   \r\n");
}

TEST_F(CodeGen, AFailedWriteLeavesTheOldFileAndAnswersFalse) {
    options(TwoCutOptions);
    draw.Graph.AddNode(squareTrace());
    folder.Write("out.ISO", "old program\r\n");
    // Files may not grow beyond 16 bytes: even root cannot write the program.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Exceeding the limit raises SIGXFSZ, which by default ends the process. It is ignored before
    // the limit is lowered, so the write fails with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The soft limit alone is lowered; a process may raise it again up to the hard limit without
    // special rights.
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool made = make({0});
    // The limit comes off before the signal handling is restored and before any check, because it
    // applies to all files of the process, including any report the test run writes.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(made);
    EXPECT_EQ(folder.Read("out.ISO"), "old program\r\n");
    // The folder holds no partial or temporary file after the failure, just the options and the
    // old program.
    EXPECT_EQ(EntryNames(folder.Path()), (std::vector<std::string>{"System", "out.ISO"}));

    TIntList list;
    list.Add(0);
    EXPECT_FALSE(draw.MakeCode(list, folder.File("missing/out.ISO"), folder.Path()));
}

TEST_F(CodeGen, TracesShareHeadLinesERowsAndOffsets) {
    options("[Trace_Last]\r\nHead=HEAD\r\nCutNumber=2\r\nOffset1=150\r\nOffset2=120\r\nEpar1Data=E001= a\r\n"
            "Epar2Data=E002= b\r\n"
            "[Trace_1]\r\nHead=HEAD\r\nCutNumber=3\r\nOffset1=120\r\nOffset2=90\r\nOffset3=150\r\n"
            "EPAR1DATA=E009= b\r\nEpar2Data=E003= c\r\nEpar3Data=E001= a\r\n");
    draw.Graph.AddNode(squareTrace());
    draw.Graph.AddNode(squareTrace(41, 20, 0));
    dialogs.Answers = {true};
    // The second trace's 120 and 150 reuse numbers 2 and 1, and 90 becomes number 3. Its row E009
    // has the text b, already stored as E002, so its first cut asks for E002. The upper-case
    // EPAR1DATA shows that the key is found whatever its case.
    ASSERT_TRUE(make({0, 1}));
    const auto lines = output();
    // The E table keeps the first number of each text; the second trace's rows read by their texts.
    const std::vector<std::string> head(lines.begin(), lines.begin() + 6);
    EXPECT_EQ(head, (std::vector<std::string>{
                        "HEAD", "(     W_Sp   I_Max   Pul_On    P_Ratio   Voltage   Auxiliary  Speed)",
                        "E001= a", "E002= b", "E003= c", "H001=150 H002=120 H003=90 "}));
    const std::vector<std::string> main = mainProgram(lines);
    const auto second = std::find(main.begin(), main.end(), "; Number : 2");
    ASSERT_NE(second, main.end());
    // Three lines are skipped: the header, the mode and the jump. The first trace used P0001 and
    // P0002, so this one begins at P0003, and its third cut, forward again, calls P0003 once more.
    EXPECT_EQ(std::vector<std::string>(second + 3, main.end()),
              (std::vector<std::string>{"H002", "E002", "M98 P0003", "M00", "H003", "E003", "M98 P0004",
                                        "H001", "E001", "M98 P0003"}));
}

TEST_F(CodeGen, CutLinesGoToTheMainProgram) {
    options("[Trace_Last]\r\nCutNumber=2\r\nEpar1Num=E001\r\nCLG00=1\r\nNoCLPause=1\r\nIsM01Pause=1\r\n"
            "FirstCutPause=0\r\n");
    auto t = squareTrace();
    // The cut line of kind 3 goes in ahead of the lead-in, so the program starts at its start,
    // (-3, 5). The main program brings the wire to (-2, 5), where the subprograms begin. No offset
    // is set before it; H001 first appears ahead of the first call.
    t->MainList.InsertRecord(0, {tkLine, -3, 5, -2, 5, 3, 0});
    draw.Graph.AddNode(std::move(t));
    ASSERT_TRUE(make({0}));
    const std::vector<std::string> main = mainProgram(output());
    EXPECT_EQ(main, (std::vector<std::string>{"; Number : 1", "G92X-3000Y5000", "G90", "E001", "M85", "T81",
                                              "T87", "G01X-2000Y5000", "M84", "T80", "T86", "M01", "H001",
                                              "E001", "M98 P0001", "H001", "E001", "M98 P0002"}));
}

// Return to start (-3, 5) after a taper cut-out: both paths, only the lower one, or none to go.
TEST_F(CodeGen, ReturnAfterATaperElement) {
    options("[Trace_Last]\r\nCutNumber=1\r\nBackToStart=1\r\nFirstCutPause=0\r\n");
    const struct {
        double LowerEndX, UpperEndX;
        std::vector<std::string> Lines;
    } cases[] = {
        {-2, -2.5, {"M98 P0001", "G141", "G01X-3000Y5000:G01X-3000Y5000", "G140"}},
        {-2, -3.000001, {"M98 P0001", "G140", "G01X-3000Y5000"}},
        {-3, -3, {"M98 P0001", "G140"}},
    };
    for (const auto &c : cases) {
        // Emptied for each case so that the new trace is in slot 0, the one that is generated.
        draw.Reset();
        auto t = std::make_unique<TTraceNode>();
        t->AddElement(lineElem(-3, 5, 0, 5, 0), false);
        t->AddElement(lineElem(0, 5, 0, 10), false);
        // The lower path ends at LowerEndX and the upper one at UpperEndX, both compared with the
        // start X of -3. Ends at -2 and -2.5 leave both to travel, so G141 and a pair of moves are
        // written, then G140. An upper end at -3.000001 counts as arrived, so G140 comes first and
        // one move follows.
        TTraceElement out = lineElem(0, 10, c.LowerEndX, 5, 2);
        out.Kind = tkLineLine;
        out.UVKind = 1;
        out.Su = 0, out.Sv = 10, out.Eu = c.UpperEndX, out.Ev = 5;
        t->AddElement(out, false);
        draw.Graph.AddNode(std::move(t));
        ASSERT_TRUE(make({0}));
        const std::vector<std::string> main = mainProgram(output());
        // Guards the subtraction from the end below, which would step before the first line if the
        // program were shorter than expected.
        ASSERT_GE(main.size(), c.Lines.size());
        EXPECT_EQ(std::vector<std::string>(main.end() - c.Lines.size(), main.end()), c.Lines) << c.UpperEndX;
    }
}
