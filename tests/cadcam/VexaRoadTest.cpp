// From typed points to a compiled cut: a square drawn by typed corners, traced and coded by the
// controller's commands, checked and compiled. The drawing unit is the inch, so a program written
// in the wrong unit is 25.4 times off.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "RoadCompile.h"
#include "VexaClickFixture.h"
#include "common/TempFolder.h"

namespace {

constexpr double Um = 25400.0; // micrometres per inch

class VexaRoad : public VexaClicks {
protected:
    // Trace options with no offset, 400 pixels an inch, and the square 1 by 1 typed as a rectangle;
    // then the trace command with the square picked on its bottom side, cut to the right, offset
    // outside: it waits for the wire start.
    void typedSquareToTrace() {
        folder.Write("System/Option.ini",
                     "[Trace_Last]\r\nCutNumber=1\r\nOffset1=0\r\nEpar1Data=E001= 1 2 3 4 5 6 7\r\n");
        TViewInfo &view = v.Draw->View;
        view.Scale = 400;
        view.OrgX = 100;
        view.OrgY = 500;
        v.CmdRect();
        type({"0,0", "1,1"});
        ASSERT_EQ(lines().size(), 4u);
        v.CmdTrace();
        clicks({{0.5, 0}, {0.6, 0}, {0.5, -0.1}});
        ASSERT_EQ(v.Step, 3);
    }

    TInchRun inch;
    TTempFolder folder;
};

} // namespace

// Typed corners, the trace command with its wire start, partition and wire end typed, the code
// command writing the program.
TEST_F(VexaRoad, TypedInchSquareTracedCodedAndCompiledHasSidesOf25400Micrometres) {
    folder.Write("Jobs/.keep", "");
    typedSquareToTrace();
    type({"0.5,-0.3"}); // the wire start
    ASSERT_EQ(v.Step, 4);
    type({"1,0.5"}); // the partition point on the right side
    ASSERT_EQ(v.Step, 5);
    type({"0.5,-0.3"}); // the wire end
    ASSERT_EQ(v.Step, 0);
    v.CmdCode();
    int trace = -1;
    for (int i = 0; i < v.Draw->Graph.Count(); ++i)
        if (const TGraphNode *n = v.Draw->Graph.GetNode(i); n && n->Tag == 'T')
            trace = i;
    ASSERT_GE(trace, 0);
    v.Selection.Add(trace);
    ASSERT_TRUE(v.SaveCode(folder.File("Jobs/part.ISO")));

    std::vector<std::array<double, 4>> got;
    ASSERT_TRUE(CompileLines(folder.File("Jobs/part.ISO"), got)) << folder.Read("Temp/iso.err");
    // In to the bottom side, round to the partition on the right side and out to the wire end;
    // back to the partition, round to the entry and out along the lead-in. Every side is 25400
    // micrometres, the bottom and right ones in two halves.
    const double expected[][4] = {
        {0.5, -0.3, 0.5, 0}, {0.5, 0, 1, 0}, {1, 0, 1, 0.5}, {1, 0.5, 0.5, -0.3}, {0.5, -0.3, 1, 0.5},
        {1, 0.5, 1, 1},      {1, 1, 0, 1},   {0, 1, 0, 0},   {0, 0, 0.5, 0},      {0.5, 0, 0.5, -0.3}};
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(got[i][k], expected[i][k] * Um, 1) << "motion " << i;
}

TEST_F(VexaRoad, TypedWireStartIsIgnoredWhileTheCutInPointIsPicked) {
    v.SetCutInMode(2);
    v.SetCutInPointMode(1);
    typedSquareToTrace();
    type({"0.5,-0.3"});
    EXPECT_EQ(v.Step, 3);
    EXPECT_EQ(v.CutInPointMode, 1);
}

// ---- The trace command's offset side, checked on the compiled wire path ----

namespace {

enum class TShape { Rectangle, Circle, OpenChain };

struct TSideCase {
    const char *Name;
    TShape Shape;
    bool Inch;
    bool Down;    // the direction click below the first click, else above
    bool Outside; // the offset click on the outside (left of the left side), else inside
};

struct TSegment {
    double Sx, Sy, Ex, Ey;
};

// The drawn contour in millimetres; the rectangle and the circle run counter-clockwise, so that
// their inside lies on the left, as it does for the open chain's corner.
struct TContour {
    std::vector<TSegment> Lines;
    bool Round = false;
    double Cx = 10, Cy = 5, R = 5;

    // Distance of P from the contour, positive on its left.
    double Signed(double x, double y) const {
        if (Round)
            return R - std::hypot(x - Cx, y - Cy);
        double best = 0, bestAbs = 1e300;
        for (const TSegment &s : Lines) {
            const double dx = s.Ex - s.Sx, dy = s.Ey - s.Sy, len = std::hypot(dx, dy);
            const double t = ((x - s.Sx) * dx + (y - s.Sy) * dy) / len;
            // A sharp outside corner lies off both sides' ends by the offset: still theirs.
            if (t < -1 || t > len + 1)
                continue;
            const double d = (dx * (y - s.Sy) - dy * (x - s.Sx)) / len;
            if (std::fabs(d) < bestAbs)
                best = d, bestAbs = std::fabs(d);
        }
        return best;
    }
};

TContour contourOf(TShape shape) {
    TContour c;
    switch (shape) {
    case TShape::Rectangle:
        c.Lines = {{0, 0, 20, 0}, {20, 0, 20, 10}, {20, 10, 0, 10}, {0, 10, 0, 0}};
        break;
    case TShape::Circle:
        c.Round = true;
        break;
    case TShape::OpenChain:
        c.Lines = {{0, 10, 0, 0}, {0, 0, 20, 0}};
        break;
    }
    return c;
}

class VexaSide : public VexaClicks, public ::testing::WithParamInterface<TSideCase> {
protected:
    VexaSide() : run(GetParam().Inch) { VexaAppPath.clear(); }

    TInchRun run;
    TTempFolder folder;
};

constexpr double OffsetUm = 100;

} // namespace

// Drawn, traced with the mouse, coded, checked and compiled: every compensated motion ends at the
// offset distance from the contour, on the side the operator clicked, and runs the way clicked.
TEST_P(VexaSide, CompiledWirePathLiesOnTheClickedSideAtTheOffset) {
    const TSideCase &c = GetParam();
    const std::string offset = c.Inch ? "0.00394" : "100";
    folder.Write("System/Option.ini",
                 "[Trace_Last]\r\nCutNumber=2\r\nOffset1=" + offset + "\r\nOffset2=" + offset +
                     "\r\nEpar1Data=E001= 1 2 3 4 5 6 7\r\nEpar2Data=E002= 2 3 4 5 6 7 8\r\n");
    folder.Write("Jobs/.keep", "");
    // Millimetres to the drawing unit; inch drawings of millimetre parts lie off the 0.001 grid.
    const double unit = c.Inch ? 25.4 : 1.0;
    TViewInfo &view = v.Draw->View;
    view.Scale = c.Inch ? 400 : 16;
    view.OrgX = 200;
    view.OrgY = 500;
    auto at = [&](double x, double y) { return TClick{x / unit, y / unit}; };

    const TContour contour = contourOf(c.Shape);
    if (contour.Round)
        v.Draw->AddCircle(contour.Cx / unit, contour.Cy / unit, contour.R / unit);
    for (const TSegment &s : contour.Lines)
        v.Draw->AddLine(1, s.Sx / unit, s.Sy / unit, s.Ex / unit, s.Ey / unit);

    // Picked on its left side (the circle at its left point), the wire started on the clicked side.
    const double x0 = contour.Round ? 5 : 0, y0 = 5, side = c.Outside ? -1 : 1, dir = c.Down ? -1 : 1;
    v.SetCutInMode(1);
    v.CmdTrace();
    clicks({at(x0, y0), at(x0, y0 + dir), at(x0 + side, y0), at(x0 + 3 * side, y0)});
    ASSERT_EQ(v.Step, c.Shape == TShape::OpenChain ? 5 : 4);
    if (c.Shape == TShape::OpenChain)
        click(25 / unit, c.Down ? -3 / unit : 13 / unit); // the wire end
    else
        rightClick(); // no partition
    ASSERT_EQ(v.Step, 0);

    v.CmdCode();
    for (int i = 0; i < v.Draw->Graph.Count(); ++i)
        if (const TGraphNode *n = v.Draw->Graph.GetNode(i); n && n->Tag == 'T')
            v.Selection.Add(i);
    ASSERT_EQ(v.SelectionCount(), 1);
    ASSERT_TRUE(v.SaveCode(folder.File("Jobs/part.ISO")));
    std::vector<TRoadMotion> motions;
    ASSERT_TRUE(CompileMotions(folder.File("Jobs/part.ISO"), motions)) << folder.Read("Temp/iso.err");

    // A program is read in inches whatever the drawing unit: a millimetre drawing's thousandths
    // come back as thousandths of an inch, so both give 25400 micrometres a drawing unit.
    const double um = 25400.0 / unit; // compiled micrometres per millimetre of the drawing
    const double clickSide = contour.Signed(x0 + side, y0);
    // Every motion ends on whole micrometres counted from the start point, so an end may lie half
    // a micrometre an axis off the exact offset path. A chord runs inside its arc by up to its
    // height, which the chord rule keeps below half a micrometre.
    const double chordHeight = contour.Round ? 0.5 : 0.0;
    int compensated = 0;
    bool first = true;
    for (const TRoadMotion &m : motions) {
        if (m.Offset == 40)
            continue;
        ++compensated;
        const double d = contour.Signed(m.Ex / um, m.Ey / um) * um;
        EXPECT_NEAR(std::fabs(d), OffsetUm, 1.0) << "end (" << m.Ex << ", " << m.Ey << ")\n"
                                                 << folder.Read("Jobs/part.ISO");
        EXPECT_GT(d * clickSide, 0) << "end (" << m.Ex << ", " << m.Ey << ") on the other side";
        const double mx = (m.Sx + m.Ex) / 2, my = (m.Sy + m.Ey) / 2;
        EXPECT_NEAR(std::fabs(contour.Signed(mx / um, my / um) * um), OffsetUm, 1.0 + chordHeight)
            << "middle (" << mx << ", " << my << ")";
        if (first) {
            EXPECT_GT((m.Ey - m.Sy) * dir, 0) << "the first cut runs against the direction clicked";
            first = false;
        }
    }
    // Both cuts of every piece: four sides, four quarters, or the chain's two lines (one upward).
    const int pieces = c.Shape == TShape::OpenChain ? (c.Down ? 2 : 1) : 4;
    EXPECT_GE(compensated, 2 * pieces);
}

INSTANTIATE_TEST_SUITE_P(
    Road, VexaSide,
    ::testing::Values(TSideCase{"RectangleDownOutsideMm", TShape::Rectangle, false, true, true},
                      TSideCase{"RectangleDownInsideMm", TShape::Rectangle, false, true, false},
                      TSideCase{"RectangleUpOutsideInch", TShape::Rectangle, true, false, true},
                      TSideCase{"RectangleUpInsideInch", TShape::Rectangle, true, false, false},
                      TSideCase{"RectangleDownOutsideInch", TShape::Rectangle, true, true, true},
                      TSideCase{"CircleDownOutsideMm", TShape::Circle, false, true, true},
                      TSideCase{"CircleUpInsideMm", TShape::Circle, false, false, false},
                      TSideCase{"CircleUpOutsideInch", TShape::Circle, true, false, true},
                      TSideCase{"CircleDownInsideInch", TShape::Circle, true, true, false},
                      TSideCase{"OpenChainDownOutsideMm", TShape::OpenChain, false, true, true},
                      TSideCase{"OpenChainUpInsideMm", TShape::OpenChain, false, false, false},
                      TSideCase{"OpenChainDownInsideInch", TShape::OpenChain, true, true, false},
                      TSideCase{"OpenChainUpOutsideInch", TShape::OpenChain, true, false, true}),
    [](const ::testing::TestParamInfo<TSideCase> &info) { return std::string(info.param.Name); });

// A closed contour traced without partition, no remain width, four cuts: every sub-program cuts
// something, and between two pauses the wire always moves.
TEST_F(VexaRoad, FourCutsWithoutRemainWriteNoEmptyPassAndNoPauseBeforeNothing) {
    folder.Write("System/Option.ini",
                 "[Trace_Last]\r\nCutNumber=4\r\nOffset1=0.006\r\nOffset2=0.005\r\n"
                 "Offset3=0.004\r\nOffset4=0.003\r\nWidth=0\r\nEpar1Data=E001= 1 2 3 4 5 6 7\r\n");
    folder.Write("Jobs/.keep", "");
    TViewInfo &view = v.Draw->View;
    view.Scale = 400;
    view.OrgX = 100;
    view.OrgY = 500;
    v.Draw->AddLine(1, 0, 0, 1, 0);
    v.Draw->AddLine(1, 1, 0, 1, 0.5);
    v.Draw->AddLine(1, 1, 0.5, 0, 0.5);
    v.Draw->AddLine(1, 0, 0.5, 0, 0);
    v.CmdTrace();
    clicks({{0, 0.25}, {0, 0.2}, {-0.05, 0.25}, {-0.2, 0.25}, {0, 0, mbRight}});
    ASSERT_EQ(v.Step, 0);
    v.CmdCode();
    clicks({{0, 0.25}, {0, 0, mbRight}});
    ASSERT_EQ(v.SelectionCount(), 1);
    ASSERT_TRUE(v.SaveCode(folder.File("Jobs/part.ISO")));
    const std::string program = folder.Read("Jobs/part.ISO");

    std::vector<std::string> lines;
    for (size_t at = 0, end; at < program.size(); at = end + 2) {
        end = program.find("\r\n", at);
        if (end == std::string::npos)
            break;
        lines.push_back(program.substr(at, end - at));
    }
    auto isMotion = [](const std::string &l) {
        return l.rfind("G01", 0) == 0 || l.rfind("G02", 0) == 0 || l.rfind("G03", 0) == 0;
    };
    const auto m02 = std::find(lines.begin(), lines.end(), "M02");
    ASSERT_NE(m02, lines.end());
    // The motions of each sub-program, by its label.
    std::map<std::string, int> subMotions;
    std::string label;
    for (auto it = m02; it != lines.end(); ++it) {
        if (it->rfind("N", 0) == 0)
            subMotions[label = it->substr(1)] = 0;
        else if (!label.empty() && isMotion(*it))
            ++subMotions[label];
    }
    EXPECT_EQ(subMotions.size(), 2u) << program; // cut 1 forward, cut 2 backward; cuts 3, 4 call them
    int calls = 0;
    bool moved = true; // the wire start is where the program begins
    for (auto it = lines.begin(); it != m02; ++it) {
        if (isMotion(*it))
            moved = true;
        if (it->rfind("M98 P", 0) == 0) {
            ++calls;
            const std::string called = it->substr(5);
            ASSERT_EQ(subMotions.count(called), 1u) << *it;
            EXPECT_GT(subMotions[called], 0) << "N" << called << " cuts nothing\n" << program;
            moved = moved || subMotions[called] > 0;
        }
        if (*it == "M00") {
            EXPECT_TRUE(moved) << "a pause after nothing\n" << program;
            moved = false;
        }
    }
    EXPECT_EQ(calls, 4) << program;
}
