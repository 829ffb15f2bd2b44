#include "cutting/IsoTrace.h"

#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"

#include "CompileFixture.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double Inch = 25400.0;

struct TEnd {
    uint16_t Kind;
    double X, Y;
};

class OffsetPassTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReadCornerTable(1); // no file yet: all zero
        ReadClearnLenTable();
        path.SetLibraryLookup([](int) { return true; });
    }
    void TearDown() override {
        ReadCornerTable(0);
        ReadClearnLenTable();
    }

    // Loads the program and runs the offset pass into `out`.
    bool compile(const std::string &program) {
        folder.Write("Jobs/prog.iso", program);
        if (!path.LoadIso(folder.File("Jobs/prog.iso")))
            return false;
        loaded = path.GetCodeList().Count();
        hasTaper = path.OffsetPass(out);
        return true;
    }
    std::vector<TCodeItem> items() const {
        std::vector<TCodeItem> all;
        for (int i = 0; i < out.Count(); ++i)
            all.push_back(out.GetItem(i));
        return all;
    }
    std::vector<TCodeItem> motions() const {
        std::vector<TCodeItem> all;
        for (const TCodeItem &item : items())
            if (IsMotionKind(item.Kind) || item.Kind == CodeClearLine)
                all.push_back(item);
        return all;
    }
    std::vector<uint16_t> kinds() const {
        std::vector<uint16_t> all;
        for (const TCodeItem &item : items())
            all.push_back(item.Kind);
        return all;
    }
    void expectMotions(const std::vector<TEnd> &expected, double tolerance = 1e-6) const {
        const std::vector<TCodeItem> m = motions();
        ASSERT_EQ(expected.size(), m.size()) << dump();
        for (size_t i = 0; i < m.size(); ++i) {
            EXPECT_EQ(expected[i].Kind, m[i].Kind) << i << dump();
            EXPECT_NEAR(expected[i].X, m[i].X, tolerance) << i << dump();
            EXPECT_NEAR(expected[i].Y, m[i].Y, tolerance) << i << dump();
        }
    }
    std::string dump() const { return describe(out); }

    TCompileOptionsGuard options;
    TTempFolder folder;
    TIsoPath path;
    TCodeList out;
    int loaded = 0;
    bool hasTaper = false;
};

// A square of one inch, G41 with H 0.005 inch: every corner is sharp, the last line is moved
// sideways at its end alone.
const char *const Square = "H1=0.005\nG92X0Y0\nG41H1\nG01X0Y1.\nG01X1.Y1.\nG01X1.Y0\nG01X0Y0\nG40\nM02\n";

TEST_F(OffsetPassTest, OffsetSquareMeetsAtEveryCorner) {
    ASSERT_TRUE(compile(Square));
    EXPECT_FALSE(hasTaper);
    expectMotions({{1, -127, 25527}, {1, 25527, 25527}, {1, 25527, -127}, {1, 0, -127}});
    const std::vector<TCodeItem> all = items();
    ASSERT_EQ(8u, all.size()) << dump();
    EXPECT_EQ(CodeStart, all[0].Kind);
    EXPECT_EQ(CodeOffsetMarker, all[1].Kind);
    EXPECT_EQ(41, all[1].UpperKind);
    EXPECT_NEAR(127.0, all[1].X, 1e-9);
    EXPECT_EQ(CodeOffsetMarker, all[6].Kind);
    EXPECT_EQ(40, all[6].UpperKind);
    EXPECT_EQ(CodeM, all[7].Kind);
    // Without an upper shape the upper end follows the lower one.
    EXPECT_EQ(all[2].X, all[2].U);
    EXPECT_EQ(all[2].Y, all[2].V);
    // The programmed path stays as it was.
    EXPECT_EQ(loaded, path.GetCodeList().Count());
    EXPECT_EQ(Inch, path.GetCodeList().GetItem(3).Y);

    // G42 on the same square runs inside it.
    ASSERT_TRUE(compile("H1=0.005\nG92X0Y0\nG42H1\nG01X0Y1.\nG01X1.Y1.\nG01X1.Y0\nG01X0Y0\nG40\nM02\n"));
    expectMotions({{1, 127, 25273}, {1, 25273, 25273}, {1, 25273, 127}, {1, 0, 127}});
}

TEST_F(OffsetPassTest, ReturnAlongTheSameLineIsJoinedStraight) {
    ASSERT_TRUE(compile("H1=0.005\nG92X0Y0\nG41H1\nG01X1.\nG01X0\nG40\nM02\n"));
    expectMotions({{1, Inch, 127}, {1, Inch, -127}, {1, 0, -127}});
    const std::vector<TCodeItem> m = motions();
    EXPECT_EQ(CodeEmpty, m[1].UpperKind);
    EXPECT_EQ(m[0].Line, m[1].Line); // the join belongs to the block before the corner
}

TEST_F(OffsetPassTest, TangentArcNeedsNoJoin) {
    ASSERT_TRUE(compile("H1=0.005\nG92X0Y0\nG41H1\nG01X1.\nG03X2.Y1.I0J1.\nG01X2.Y2.\nG40\nM02\n"));
    expectMotions({{1, Inch, 127}, {3, 50673, Inch}, {1, 50673, 2 * Inch}});
    const TCodeItem arc = motions()[1];
    EXPECT_EQ(Inch, arc.I);
    EXPECT_EQ(Inch, arc.J);
    // A large arc gets no corner-speed block.
    const std::vector<uint16_t> k = kinds();
    EXPECT_EQ(0, std::count(k.begin(), k.end(), CodeEpar));
}

TEST_F(OffsetPassTest, OpenSharpCornerIsJoinedByLineOrArcAboutTheMidpoint) {
    // A line heading +X, then a clockwise arc that turns straight back: offset to the right the
    // line and the shrunken arc do not meet, the turn is 180 degrees.
    struct Case {
        const char *H;
        double h;
        uint16_t JoinKind;
    };
    for (const Case &c : {Case{"0.002", 51.0, 1}, Case{"0.005", 127.0, 3}}) {
        SCOPED_TRACE(c.H);
        ASSERT_TRUE(compile(std::string("H1=") + c.H +
                            "\nG92X0Y0\nG42H1\nG01X1.\nG02X1.Y1.I0J.5\nG01X2.Y1.\nG40\nM02\n"));
        expectMotions(
            {{1, Inch, -c.h}, {c.JoinKind, Inch, c.h}, {2, Inch, Inch - c.h}, {1, 2 * Inch, Inch - c.h}},
            1e-6);
        const TCodeItem join = motions()[1];
        EXPECT_EQ(CodeEmpty, join.UpperKind);
        if (c.JoinKind == 3) {
            // Counter-clockwise round the programmed corner point.
            EXPECT_NEAR(Inch, join.I, 1e-9);
            EXPECT_NEAR(0.0, join.J, 1e-9);
        }
    }
}

TEST_F(OffsetPassTest, ReversalOutOfAnArcEndsTheArcAtItsFirstCrossing) {
    // A clockwise half circle of radius 0.5 inch (12700) over the top, then straight back up, G41 H
    // 0.005 inch (127): the offset arc (radius 12827) and the offset line (x = 25273, 12573 from the
    // centre) cross at y = +-sqrt(12827^2 - 12573^2) = +-2540. The arc must stop at y = +2540, before
    // its end; the crossing at -2540 would carry it 11.42 degrees past its end and bring the line back
    // through the part.
    ASSERT_TRUE(compile("H1=0.005\nG92X0Y-.5\nG41H1\nG01X0Y0\nG02X1.Y0I.5J0\nG01X1.Y1.\nG40\nM02\n"));
    expectMotions({{1, -127, 0}, {2, 25273, 2540}, {1, 25273, Inch}});
    const TCodeItem arc = motions()[1];
    EXPECT_EQ(Inch / 2, arc.I);
    EXPECT_EQ(0.0, arc.J);
    // Sweep 180 - 11.42 = 168.58 degrees at radius 12827: Int(2.94226 / (2 sqrt(1 / 12827)) + 1) = 167
    // chords (the crossing past the end gave 191.42 degrees and 190).
    EXPECT_EQ(167, Offset::ChordCount(12827, 2, {Inch / 2, 0}, {-127, 0}, {arc.X, arc.Y}));
}

TEST_F(OffsetPassTest, InterferingArcIsCutOutWhenTheOptionIsOn) {
    // A rounded corner of radius 0.004 inch offset by 0.006 inch on its inner side.
    const std::string program =
        "H1=0.006\nG92X0Y0\nG42H1\nG01X.4\nG02X.404Y-.004I0J-.004\nG01X.404Y-.4\nG40\nM02\n";
    const double h = 152.0, x2 = 0.404 * Inch; // H is held in whole micrometres
    ASSERT_TRUE(compile(program));
    const TCodeItem arcIn = path.GetCodeList().GetItem(3);
    ASSERT_EQ(2, arcIn.Kind) << describe(path.GetCodeList());
    OffsetState state;
    state.OffsetSide = 2;
    state.OffsetLength = h;
    EXPECT_TRUE(IsArcInterfering(arcIn, state));
    state.OffsetSide = 1;
    EXPECT_FALSE(IsArcInterfering(arcIn, state));

    // Off: the arc stays (and loops round its centre).
    std::vector<TCodeItem> m = motions();
    ASSERT_EQ(3u, m.size()) << dump();
    EXPECT_EQ(2, m[1].Kind);

    // On: the lines are cut to their crossing and offset from there.
    SetArcIgnore(true);
    ASSERT_TRUE(compile(program));
    expectMotions({{1, x2 - h, -h}, {1, x2 - h, -0.4 * Inch}});
}

TEST_F(OffsetPassTest, RapidMoveBetweenContoursIsWrapped) {
    ASSERT_TRUE(compile("G92X0Y0\nG01X1.\nG01X1.Y1.\nG00X2.Y2.\nG01X3.Y2.\nM02\n"));
    const std::vector<uint16_t> expected = {CodeStart, 1,     1,     CodeM, CodeT, CodeT, CodeM,
                                            1,         CodeT, CodeT, CodeM, CodeM, 1,     CodeM};
    ASSERT_EQ(expected, kinds()) << dump();
    const std::vector<TCodeItem> all = items();
    const std::vector<uint16_t> codes = {285, 81, 87, 203, CodeEmpty, 80, 86, 284, 203};
    for (size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(codes[i], all[3 + i].UpperKind) << i;
        EXPECT_EQ(3, all[3 + i].Line) << i;
    }
    EXPECT_EQ(2 * Inch, all[7].X);
    EXPECT_EQ(2 * Inch, all[7].Y);
    EXPECT_EQ(CodeM02, all.back().UpperKind);

    // A rapid move as the last motion is wrapped too.
    ASSERT_TRUE(compile("G92X0Y0\nG01X1.\nG00X0Y0\nM02\n"));
    EXPECT_EQ((std::vector<uint16_t>{CodeStart, 1, CodeM, CodeT, CodeT, CodeM, 1, CodeT, CodeT, CodeM, CodeM,
                                     CodeM}),
              kinds())
        << dump();
}

TEST_F(OffsetPassTest, SmallArcGetsCornerSpeedAndTheNextLineRestoresIt) {
    folder.Write("System/Corner.ini", "[1]\r\nr5First=60\r\nr5Other=30\r\n");
    ReadCornerTable(1);
    // E1 has wire speed 4 (first-cut column), E2 wire speed 2.
    const std::string program = "E1=4 2 12 6 100 0 7\nE2=2 2 12 6 100 0 7\nG92X0Y0\n%s\nG01X1.\n"
                                "G02X1.07874Y0I.03937J0\nG01X2.Y0\nG01X2.Y1.\nM02\n";
    struct Case {
        const char *E;
        double Value;
    };
    for (const Case &c : {Case{"E1", 60}, Case{"E2", 30}}) {
        SCOPED_TRACE(c.E);
        std::string text = program;
        text.replace(text.find("%s"), 2, c.E);
        ASSERT_TRUE(compile(text));
        const std::vector<TCodeItem> all = items();
        ASSERT_EQ((std::vector<uint16_t>{CodeStart, CodeEpar, 1, CodeEpar, 2, CodeEpar, 1, 1, CodeM}),
                  kinds())
            << dump();
        EXPECT_EQ(0.0, all[1].X); // the program's own E block, mode 0
        EXPECT_EQ(0, all[3].UpperKind);
        EXPECT_EQ(1.0, all[3].X);
        EXPECT_EQ(c.Value, all[3].Y);
        EXPECT_EQ(all[4].Line - 1, all[3].Line);
        EXPECT_EQ(2.0, all[5].X);
        EXPECT_EQ(all[6].Line - 1, all[5].Line);
    }

    // Without E definitions the initial set's wire speed selects the column.
    TEparRecord init;
    GetInitEpar(init);
    ASSERT_TRUE(compile("G92X0Y0\nG01X1.\nG02X1.07874Y0I.03937J0\nG01X2.Y0\nG01X2.Y1.\nM02\n"));
    EXPECT_EQ((std::vector<uint16_t>{CodeStart, 1, CodeEpar, 2, CodeEpar, 1, 1, CodeM}), kinds()) << dump();
    EXPECT_EQ(init.W_Sp > 3 ? 60.0 : 30.0, items()[2].Y);
}

TEST_F(OffsetPassTest, ArcAfterAJoinIsMeasuredFromTheJoinEnd) {
    // The join arc ends where the offset arc starts: its radius there (0.473 mm) picks the corner
    // value, not the radius at the line's offset end (0.727 mm).
    folder.Write("System/Corner.ini", "[1]\r\nr3First=30\r\nr4First=40\r\n");
    ReadCornerTable(1);
    ASSERT_TRUE(
        compile("E1=4 2 12 6 100 0 7\nH1=0.005\nG92X0Y0\nE1\nG42H1\nG01X1.\nG02X1.Y.047244I0J.023622\n"
                "G01X2.Y.047244\nG40\nM02\n"));
    ASSERT_EQ((std::vector<uint16_t>{CodeStart, CodeEpar, CodeOffsetMarker, 1, 3, CodeEpar, 2, CodeEpar, 1,
                                     CodeOffsetMarker, CodeM}),
              kinds())
        << dump();
    EXPECT_EQ(1.0, items()[5].X);
    EXPECT_EQ(30.0, items()[5].Y);
    EXPECT_EQ(2.0, items()[7].X); // restored before the last line
}

TEST_F(OffsetPassTest, CornerSpeedBlockOnTheFirstLineStaysOnLineZero) {
    folder.Write("System/Corner.ini", "[1]\r\nr5First=60\r\nr5Other=60\r\n");
    ReadCornerTable(1);
    TCodeList input, output;
    TOffsetTrace trace(input, output, false, false);
    TCodeItem arc;
    arc.Kind = 3;
    arc.X = 2000;
    arc.I = 1000;
    arc.Line = 0;
    trace.EmitOffsetBlock(arc, {0, 0}, {0, 0});
    TCodeItem line;
    line.Kind = 1;
    line.X = 5000;
    line.Line = 0;
    trace.EmitOffsetBlock(line, {2000, 0}, {2000, 0});
    ASSERT_EQ(4, output.Count()) << describe(output);
    EXPECT_EQ(CodeEpar, output.GetItem(0).Kind);
    EXPECT_EQ(0, output.GetItem(0).Line);
    EXPECT_EQ(CodeEpar, output.GetItem(2).Kind);
    EXPECT_EQ(0, output.GetItem(2).Line);
}

class ClearanceTest : public OffsetPassTest {
protected:
    void SetUp() override {
        OffsetPassTest::SetUp();
        folder.Write("System/ClearnLen.ini",
                     "[Len]\r\nG31First=300\r\nG31Other=200\r\na9First=250\r\na9Other=150\r\n");
        ReadClearnLenTable();
    }
};

TEST_F(ClearanceTest, G31ClearsCornersBetweenFiveDegreesAndTheClearanceAngle) {
    struct Case {
        const char *Second; // the line after G01 X1.
        bool Cleared;
        double OutX, OutY; // outer bisector
    };
    const double s = std::sqrt(0.5);
    const std::vector<Case> cases = {
        {"G01X1.Y1.", true, s, -s},               // 90 degrees
        {"G01X.5Y.866025", true, 0.866025, -0.5}, // 60 degrees
        {"G01X1.866025Y.5", false, 0, 0},         // 150 degrees
        {"G01X.002436Y.069756", false, 0, 0},     // 4 degrees (a turn of 176)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Second);
        ASSERT_TRUE(compile(std::string("G92X0Y0\nG31\nG01X1.\n") + c.Second + "\nM02\n"));
        const std::vector<TCodeItem> m = motions();
        if (!c.Cleared) {
            EXPECT_EQ(2u, m.size()) << dump();
            continue;
        }
        ASSERT_EQ(4u, m.size()) << dump();
        EXPECT_EQ(CodeClearLine, m[1].Kind);
        EXPECT_EQ(CodeEmpty, m[1].UpperKind);
        // The G31 length whatever the angle, out along the outer bisector and back.
        EXPECT_NEAR(Inch + 300 * c.OutX, m[1].X, 0.01);
        EXPECT_NEAR(300 * c.OutY, m[1].Y, 0.01);
        EXPECT_EQ(CodeClearLine, m[2].Kind);
        EXPECT_NEAR(Inch, m[2].X, 1e-9);
        EXPECT_NEAR(0.0, m[2].Y, 1e-9);
    }

    // G30 ends it.
    ASSERT_TRUE(compile("G92X0Y0\nG31\nG30\nG01X1.\nG01X1.Y1.\nM02\n"));
    EXPECT_EQ(2u, motions().size()) << dump();
}

TEST_F(ClearanceTest, ExcursionStartsAtTheOffsetCorner) {
    ASSERT_TRUE(compile("H1=0.005\nG92X0Y0\nG31\nG41H1\nG01X0Y1.\nG01X1.Y1.\nG40\nM02\n"));
    const double d = 300.0 * std::sqrt(0.5);
    expectMotions({{1, -127, 25527},
                   {CodeClearLine, -127 - d, 25527 + d},
                   {CodeClearLine, -127, 25527},
                   {1, Inch, 25527}});
}

TEST_F(ClearanceTest, OneKeyClearTakesTheLengthOfTheWireSpeedColumn) {
    SetOneKeyClear(true);
    struct Case {
        const char *E;
        double Length;
    };
    for (const Case &c : {Case{"E1", 250}, Case{"E2", 150}}) {
        SCOPED_TRACE(c.E);
        ASSERT_TRUE(compile(std::string("E1=4 2 12 6 100 0 7\nE2=2 2 12 6 100 0 7\nH1=0.005\nG92X0Y0\n") +
                            c.E + "\nG41H1\nG01X0Y1.\nG01X1.Y1.\nG01X1.Y0\nG40\nM02\n"));
        const std::vector<TCodeItem> m = motions();
        // Both corners lie between offset elements; the last block has no corner.
        ASSERT_EQ(7u, m.size()) << dump();
        EXPECT_EQ(CodeClearLine, m[1].Kind);
        EXPECT_NEAR(c.Length, std::hypot(m[1].X + 127, m[1].Y - 25527), 1e-6);
        EXPECT_EQ(CodeClearLine, m[4].Kind);
    }
    // Not between an unoffset entry and the contour.
    ASSERT_TRUE(compile(
        "E1=4 2 12 6 100 0 7\nH1=0.005\nG92X0Y0\nE1\nG01X0Y1.\nG41H1\nG01X1.Y1.\nG01X1.Y0\nG40\nM02\n"));
    const std::vector<TCodeItem> m = motions();
    ASSERT_EQ(5u, m.size()) << dump();
    EXPECT_EQ(1, m[0].Kind);
    EXPECT_EQ(CodeClearLine, m[2].Kind);
}

TEST_F(OffsetPassTest, CutInMovesEntryAndExitToTheContourCorner) {
    const std::string program = "H1=0.005\nG92X-.2Y0\nG01X0Y0\nG41H1\nG01X0Y1.\nG01X1.Y1.\nG01X1.Y0\n"
                                "G01X0Y0\nG40\nG01X-.2Y0\nM02\n";
    ASSERT_TRUE(compile(program));
    // The exit runs on in line with the last edge: straight on from its offset end, not over the
    // programmed corner (0, 0) of the part.
    expectMotions({{1, -127, 0},
                   {1, -127, 25527},
                   {1, 25527, 25527},
                   {1, 25527, -127},
                   {1, 0, -127},
                   {1, -0.2 * Inch, 0}});

    SetCutInCorner(true);
    ASSERT_TRUE(compile(program));
    expectMotions({{1, -177, -177},
                   {1, -127, -127},
                   {1, -127, 25527},
                   {1, 25527, 25527},
                   {1, 25527, -127},
                   {1, -127, -127},
                   {1, -177, -177},
                   {1, -0.2 * Inch, 0}});

    // An open contour is cut as programmed.
    ASSERT_TRUE(compile("H1=0.005\nG92X-.2Y0\nG01X0Y0\nG41H1\nG01X0Y1.\nG01X1.Y1.\nG40\nG01X2.Y2.\nM02\n"));
    EXPECT_EQ(-127.0, motions()[0].X) << dump();
    EXPECT_EQ(0.0, motions()[0].Y);
}

TEST_F(OffsetPassTest, ExitNearlyInLineWithTheLastEdgeGoesStraightOn) {
    // A one-inch punch cut counter-clockwise with G42 H 0.005 inch (127 um): the wire runs outside,
    // the top edge (heading -X) on y = 25527. The exit leaves the top-left corner (0, 25400) for
    // (-2540, 25400 + d). Its line crosses y = 25527 at x = -127 * 2540 / d: 25.4 mm past the
    // corner for d = 12.7 (0.0005 inch), beyond the exit's own end; for d = 2.54 (0.0001 inch) the
    // two count as parallel and a join went to the corner itself. Either way the top edge now ends at
    // its offset point (0, 25527) and the exit goes straight on. A real corner stays: 45 degrees
    // forward meets at x = -127, 45 degrees back at x = +127.
    struct Case {
        const char *exit;
        std::vector<TEnd> lastTwo;
    };
    const Case cases[] = {
        {"X-.1Y1.0005", {{1, 0, 25527}, {1, -2540, 25412.7}}},
        {"X-.1Y1.0001", {{1, 0, 25527}, {1, -2540, 25402.54}}},
        {"X-.1Y1.1", {{1, -127, 25527}, {1, -2540, 27940}}},
        {"X.1Y1.1", {{1, 127, 25527}, {1, 2540, 27940}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.exit);
        ASSERT_TRUE(compile(std::string("H1=0.005\nG92X0Y1.2\nG42H1\nG01X0Y1.\nG01Y0\nG01X1.\nG01Y1.\n"
                                        "G01X0\nG40\nG01") +
                            c.exit + "\nM02\n"));
        std::vector<TEnd> expected = {
            {1, -127, Inch}, {1, -127, -127}, {1, Inch + 127, -127}, {1, Inch + 127, Inch + 127}};
        expected.insert(expected.end(), c.lastTwo.begin(), c.lastTwo.end());
        expectMotions(expected, 1e-6);
    }
}

TEST_F(OffsetPassTest, CircleWhoseOffsetEndsCrossGoesRoundInFull) {
    // A circle of 0.1 inch (2540 um) about the origin from (2540, 0), H 0.005 inch (127 um), in and
    // out along the X axis, G40 before the exit. The entry's offset line y = -+127 meets the offset
    // circle at asin(127 / r') before or after the start; the exit (no offset) at (r', 0).
    //   die from outside (G41, r' = 2413): starts 3.0170 degrees before, 363.0170 degrees in all;
    //   punch from inside (G42, r' = 2667): starts 2.7294 degrees before, 362.7294 degrees;
    //   die from inside (G41): starts 3.0170 degrees after, 356.9830 degrees, one arc as before.
    // Measured between its end points alone, the sweep of the first two wrapped to 6 or 3 degrees.
    const double Deg = std::numbers::pi / 180.0;
    struct Case {
        const char *program;
        double radius, startY, sweep;
        size_t arcs;
    };
    const Case cases[] = {
        {"H1=0.005\nG92X.2Y0\nG41H1\nG01X.1Y0\nG03X.1Y0I-.1J0\nG40\nG01X.2Y0\nM02\n", 2413, -127,
         360 + 3.0169613, 2},
        {"H1=0.005\nG92X0Y0\nG42H1\nG01X.1Y0\nG03X.1Y0I-.1J0\nG40\nG01X0Y0\nM02\n", 2667, -127,
         360 + 2.7294026, 2},
        {"H1=0.005\nG92X0Y0\nG41H1\nG01X.1Y0\nG03X.1Y0I-.1J0\nG40\nG01X0Y0\nM02\n", 2413, 127,
         360 - 3.0169613, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_TRUE(compile(c.program));
        const std::vector<TCodeItem> m = motions();
        ASSERT_EQ(m.size(), c.arcs + 2) << dump();
        EXPECT_NEAR(m[0].X, std::sqrt(c.radius * c.radius - 127.0 * 127.0), 1e-6);
        EXPECT_NEAR(m[0].Y, c.startY, 1e-6);
        double sweep = 0;
        for (size_t i = 1; i <= c.arcs; ++i) {
            ASSERT_EQ(3, m[i].Kind) << dump();
            sweep += Offset::ArcSweep(3, {0, 0}, {m[i - 1].X, m[i - 1].Y}, {m[i].X, m[i].Y});
            EXPECT_NEAR(Offset::PointDistance(m[i].X, m[i].Y), c.radius, 1e-6);
        }
        EXPECT_NEAR(sweep / Deg, c.sweep, 1e-6);
        EXPECT_NEAR(m[c.arcs].X, c.radius, 1e-6);
        EXPECT_NEAR(m[c.arcs].Y, 0.0, 1e-6);

        // The chords follow the whole circle: their length is the arc's within 0.01 %.
        TCutList cuts;
        ASSERT_TRUE(BuildCutList(out, cuts, TCutBuildSettings{}));
        double length = 0;
        for (int i = 0; i < cuts.Count(); ++i) {
            const TCutItem e = cuts.GetItem(i);
            if (e.Kind == ckLine)
                length += Offset::PointDistance(e.D0, e.D1);
        }
        const double entry = Offset::PointDistance(m[0].X - path.GetCodeList().GetItem(0).X, m[0].Y);
        const double exit = Offset::PointDistance(m.back().X - c.radius, m.back().Y);
        EXPECT_NEAR(length - entry - exit, c.radius * c.sweep * Deg, c.radius * c.sweep * Deg * 1e-4);
    }
}

TEST_F(OffsetPassTest, ShortCornerArcWithoutRoomOnItsInnerSideIsCutOut) {
    // A die (G41, H 0.005 inch = 127 um) whose bottom-right corner is a short arc of radius 0.02 inch
    // (508 um) from (0.999, 0) to (1, 0.001), not tangent to the walls. Offset inside, its radius is
    // 381, but the offset walls cross before it begins: it used to become a loop of about 355
    // degrees that cut 124 um into both walls. Now the walls meet as at a sharp corner: their
    // crossing (25400, 0) offset inside is (25273, 127), with "Arc Interfere" off or on.
    const std::string program = "H1=0.005\nG92X.5Y.5\nG41H1\nG01X.5Y0\nG01X.999\n"
                                "G03X1.Y.001I-.013633J.014633\nG01X1.Y1.\nG40\nG01X.5Y.5\nM02\n";
    for (bool arcIgnore : {false, true}) {
        SCOPED_TRACE(arcIgnore);
        SetArcIgnore(arcIgnore);
        ASSERT_TRUE(compile(program));
        expectMotions({{1, 12827, 127}, {1, 25273, 127}, {1, 25273, 25273}, {1, 12700, 12700}});
    }
}

TEST_F(OffsetPassTest, UpperShapeIsJoinedInItsOwnPlane) {
    ASSERT_TRUE(compile("H1=0.005\nG92X0Y0\nG41H1\nG01X1.U.1\nG01X1.Y1.U.1\nG40\nM02\n"));
    const std::vector<TCodeItem> m = motions();
    ASSERT_EQ(2u, m.size()) << dump();
    EXPECT_EQ(1, m[0].UpperKind);
    EXPECT_NEAR(25273, m[0].X, 1e-6);
    EXPECT_NEAR(127, m[0].Y, 1e-6);
    EXPECT_NEAR(27813, m[0].U, 1e-6);
    EXPECT_NEAR(127, m[0].V, 1e-6);
    // The last line's upper end moves with its lower end.
    EXPECT_NEAR(25273, m[1].X, 1e-6);
    EXPECT_NEAR(Inch, m[1].Y, 1e-6);
    EXPECT_NEAR(27813, m[1].U, 1e-6);
    EXPECT_NEAR(Inch, m[1].V, 1e-6);
}

TEST_F(OffsetPassTest, UpperArcIsCutIntoChords) {
    ASSERT_TRUE(compile("G141\nG92X0Y0\nG01X1.:G02X1.Y0I.5J0\nG01X2.\nM02\n"));
    const std::vector<TCodeItem> m = motions();
    const Offset::TPoint centre{Inch / 2, 0};
    const int n = Offset::ChordCount(Inch / 2, 2, centre, {0, 0}, {Inch, 0});
    ASSERT_GT(n, 100);
    ASSERT_EQ(size_t(n + 1), m.size()) << dump();
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(1, m[size_t(k)].Kind);
        EXPECT_EQ(1, m[size_t(k)].UpperKind);
        EXPECT_NEAR(Inch * (k + 1) / n, m[size_t(k)].X, 1e-6);
        EXPECT_NEAR(0.0, m[size_t(k)].Y, 1e-9);
        EXPECT_NEAR(Inch / 2, std::hypot(m[size_t(k)].U - centre.X, m[size_t(k)].V - centre.Y), 1e-6);
        EXPECT_GE(m[size_t(k)].V, -1e-6); // clockwise from the left: over the top
    }
    // The last chord ends exactly at the block's end.
    EXPECT_EQ(Inch, m[size_t(n - 1)].U);
    EXPECT_EQ(0.0, m[size_t(n - 1)].V);
}

TEST_F(OffsetPassTest, BlocksThatDoNotSurviveAndTaperBlocks) {
    ASSERT_TRUE(compile("G92X0Y0\nG32\nG33X1.Y2.\nG34X1.Y2.\nG35D.5\nG36\nG37B.1\nG13\nG04F5\nT80\nM00\n"
                        "G51A1.\nG01X1.\nG50\nM02\n"));
    EXPECT_TRUE(hasTaper);
    EXPECT_EQ((std::vector<uint16_t>{CodeStart, 36, 37, 13, CodeDwell, CodeT, CodeM, 51, 1, 50, CodeM}),
              kinds())
        << dump();

    // With an upper shape G36, G37 and taper blocks go.
    ASSERT_TRUE(compile("G92X0Y0\nG36\nG37B.1\nG51A1.\nG01X1.U.1\nG50\nM02\n"));
    EXPECT_FALSE(hasTaper);
    EXPECT_EQ((std::vector<uint16_t>{CodeStart, 1, CodeM}), kinds()) << dump();
}

TEST(IsoTrace, FindContourEndStopsAtG40) {
    TCodeList list;
    auto add = [&](uint16_t kind, double x, double y) {
        TCodeItem b;
        b.Kind = kind;
        b.X = x;
        b.Y = y;
        list.AddItem(b);
    };
    add(1, 0, 0);     // 0: entry
    add(41, 127, 0);  // 1
    add(1, 0, 100);   // 2
    add(1, 100, 100); // 3
    add(40, 0, 0);    // 4
    add(1, 5, 5);     // 5
    TCodeItem last;
    Offset::TPoint start;
    ASSERT_TRUE(FindContourEnd(list, 0, {0, 0}, last, start));
    EXPECT_EQ(100.0, last.X);
    EXPECT_EQ((Offset::TPoint{0, 100}), start);
    // No G40 after the block: no contour end.
    EXPECT_FALSE(FindContourEnd(list, 4, {0, 0}, last, start));
    // A G40 with no motion before it.
    EXPECT_FALSE(FindContourEnd(list, 3, {0, 0}, last, start));
}

} // namespace
