/*
 * Exercises the editing operations of a drawing: trimming, breaking, stretching, moving, turning,
 * mirroring, arraying, dividing and measuring. A test builds a small TDraw from entities whose
 * crossings are easy to work out by hand, runs an operation, and reads the result back through
 * helpers that scan the graph's slots. Slot order matters throughout, because an edited entity
 * keeps its slot while new pieces and copies are looked for behind the existing ones. Many tests
 * also count undo steps, to pin down whether an operation is undone as a whole or copy by copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/TempFolder.h"
#include "drawing/DrawUnit.h"
#include "drawing/VexaGlobals.h"
#include "geometry/FigureUnit.h"
#include "geometry/TraceBuilders.h"
#include "platform/IniFile.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Eps = 1e-6;

// Start and end are kept apart rather than normalised, so a line that comes back with its ends
// swapped counts as different.
struct TSeg {
    double Sx, Sy, Ex, Ey;
};

// The lines of the drawing in slot order.
std::vector<TSeg> lines(const TDraw &d) {
    std::vector<TSeg> out;
    // Count() bounds the slot indexes, and a slot may be empty after an entity was removed. The
    // kind test passes over such slots, so positions in the result can differ from slot numbers.
    for (int i = 0; i < d.Graph.Count(); ++i)
        if (d.Graph.GetKind(i) == 'L') {
            const TLineNode *l = d.Graph.GetLine(i);
            out.push_back({l->Sx, l->Sy, l->Ex, l->Ey});
        }
    return out;
}

// Start is compared with start and end with end, so the direction of a segment is part of what is
// checked.
void expectSeg(const TSeg &s, TSeg want) {
    EXPECT_NEAR(s.Sx, want.Sx, Eps);
    EXPECT_NEAR(s.Sy, want.Sy, Eps);
    EXPECT_NEAR(s.Ex, want.Ex, Eps);
    EXPECT_NEAR(s.Ey, want.Ey, Eps);
}

// A direction in [0, 360) at 1e-6, so that 359.9999999 reads as 0.
double direction(double x, double y, double cx, double cy) {
    // Rounding has to come before the fold. 359.9999999 first becomes 360 and then 0; folding
    // first would leave it just below 360, far from an expected 0. Rounding also gives equal
    // angles the same double, which lets a caller compare pairs exactly.
    double a = std::round(LineAngle(x, y, cx, cy) * 1e6) / 1e6;
    return a >= 360 ? a - 360 : a;
}

// Start and end directions (degrees about the centre) of every arc, in slot order.
std::vector<std::pair<double, double>> arcAngles(const TDraw &d) {
    std::vector<std::pair<double, double>> out;
    for (int i = 0; i < d.Graph.Count(); ++i)
        if (d.Graph.GetKind(i) == 'A') {
            const TArcNode *a = d.Graph.GetArc(i);
            out.push_back({direction(a->Sx, a->Sy, a->Cx, a->Cy), direction(a->Ex, a->Ey, a->Cx, a->Cy)});
        }
    return out;
}

int countKind(const TDraw &d, char tag) {
    int n = 0;
    for (int i = 0; i < d.Graph.Count(); ++i)
        n += d.Graph.GetKind(i) == tag;
    return n;
}

// The trace has a single straight element. It is returned as a unique_ptr because AddTrace takes
// the trace over from its caller.
std::unique_ptr<TTraceNode> traceAlong(double sx, double sy, double ex, double ey) {
    auto t = std::make_unique<TTraceNode>();
    t->AddElement(lineElem(sx, sy, ex, ey), false);
    return t;
}

// Clearing first means the list holds exactly these slot numbers in this order, whatever it held
// before.
void fillList(TIntList &list, std::initializer_list<int> values) {
    list.Clear();
    for (int v : values)
        list.Add(v);
}

} // namespace

// ---- Trim ----

class DrawTrim : public ::testing::Test {
protected:
    // Tests with one scenario use this drawing. The table tests declare a local d that hides it,
    // so that each row starts with an empty drawing and the picked entity lands in slot 0. The
    // canvas is shared by the rows.
    TDraw d;
    TRecordingCanvas c;
};

// Only the crossings nearest to the click on either side matter. With cutters at 3 and 7, a click
// at 5 shortens the picked line to 0..3 and adds 7..10. A click at 9 has just the crossing at 7
// before it and the line's own end after it, so 0..7 is left and the crossing at 3 cuts nothing.
TEST_F(DrawTrim, LineLosesThePieceAroundTheClick) {
    const struct {
        const char *Name;
        std::vector<TSeg> Cutters;
        double ClickX;
        std::vector<TSeg> Want; // the picked line first
    } cases[] = {
        {"two crossings, click between", {{3, -5, 3, 5}, {7, -5, 7, 5}}, 5, {{0, 0, 3, 0}, {7, 0, 10, 0}}},
        {"crossings listed far one first", {{7, -5, 7, 5}, {3, -5, 3, 5}}, 5, {{0, 0, 3, 0}, {7, 0, 10, 0}}},
        {"one crossing, click on the start side", {{4, -5, 4, 5}}, 2, {{4, 0, 10, 0}}},
        {"one crossing, click on the end side", {{4, -5, 4, 5}}, 8, {{0, 0, 4, 0}}},
        {"two crossings, click beyond both", {{3, -5, 3, 5}, {7, -5, 7, 5}}, 9, {{0, 0, 7, 0}}},
        {"a T at the cutter's own end counts", {{5, 0, 5, 5}}, 8, {{0, 0, 5, 0}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TDraw d;
        d.AddLine(1, 0, 0, 10, 0);
        for (const TSeg &s : k.Cutters)
            d.AddLine(1, s.Sx, s.Sy, s.Ex, s.Ey);
        // Taken after the setup, since adding lines may leave undo steps of its own. The later
        // comparison then covers the trim alone.
        const int before = d.UndoCount();
        ASSERT_TRUE(d.Trim(c, k.ClickX, 0.2, 3));
        std::vector<TSeg> now = lines(d);
        // Cutters stay whole, so the total is their number plus the remaining pieces. The picked
        // line keeps slot 0, and a second piece comes after the cutters.
        ASSERT_EQ(now.size(), k.Cutters.size() + k.Want.size());
        expectSeg(now[0], k.Want[0]);
        if (k.Want.size() > 1)
            expectSeg(now.back(), k.Want[1]);
        // One undo restores the line and takes the new piece away.
        d.Undo();
        EXPECT_EQ(d.UndoCount(), before);
        now = lines(d);
        ASSERT_EQ(now.size(), k.Cutters.size() + 1);
        expectSeg(now[0], {0, 0, 10, 0});
    }
}

// All four cutters meet the X axis at 3 and 7, so one expected result serves every row. The arc
// has these crossings as its own end points. The turned ellipse has radii 1 and 2, and its turn of
// 90 degrees lays the longer one along the line.
TEST_F(DrawTrim, LineCutByCurves) {
    const struct {
        const char *Name;
        void (*AddCutter)(TDraw &);
    } cases[] = {
        {"circle", [](TDraw &d) { d.AddCircle(5, 0, 2); }},
        {"arc through both crossings", [](TDraw &d) { d.AddArc(7, 0, 3, 0, 5, 0, 2); }},
        {"ellipse", [](TDraw &d) { d.AddEllipse(5, 0, 2, 1, 0, 0, 2 * Pi, 0.05); }},
        {"turned ellipse", [](TDraw &d) { d.AddEllipse(5, 0, 1, 2, 90, 0, 2 * Pi, 0.05); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TDraw d;
        d.AddLine(1, 0, 0, 10, 0);
        k.AddCutter(d);
        ASSERT_TRUE(d.Trim(c, 4, 0, 3));
        auto now = lines(d);
        ASSERT_EQ(now.size(), 2u);
        expectSeg(now[0], {0, 0, 3, 0});
        expectSeg(now[1], {7, 0, 10, 0});
    }
}

// Two circles of radius 10 with centres 10 apart cross at x = 5, which is 60 and 300 degrees on
// the picked one. Seen from (10, 0) these points lie at 120 and 240 degrees. The arc from 90 to
// 270 covers both, while the arc from 90 to 180 covers only the first, and a single crossing
// cannot cut a circle.
TEST_F(DrawTrim, CircleCutByCirclesAndArcsOnlyWhereTheArcsRun) {
    const struct {
        const char *Name;
        void (*AddCutter)(TDraw &);
        bool Cut;
    } cases[] = {
        {"circle", [](TDraw &d) { d.AddCircle(10, 0, 10); }, true},
        {"arc over both crossings", [](TDraw &d) { d.AddArc(10, 10, 10, -10, 10, 0, 10); }, true},
        {"arc over one crossing", [](TDraw &d) { d.AddArc(10, 10, 0, 0, 10, 0, 10); }, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TDraw d;
        d.AddCircle(0, 0, 10);
        k.AddCutter(d);
        EXPECT_EQ(d.Trim(c, 10, 0, 3), k.Cut); // at 0 degrees, between the crossings at 60 and 300
        if (!k.Cut) {
            EXPECT_EQ(d.Graph.GetKind(0), 'C');
            continue;
        }
        auto arcs = arcAngles(d);
        const std::pair<double, double> kept{60, 300};
        // The cutter may be an arc itself, so the kept arc is searched for instead of being
        // expected at a fixed position. Exact comparison works because direction() has rounded
        // both angles.
        EXPECT_NE(std::find(arcs.begin(), arcs.end(), kept), arcs.end());
    }
}

TEST_F(DrawTrim, CrossingsAtThePickedLinesEndsAreIgnored) {
    d.AddLine(1, 0, 0, 10, 0);
    d.AddLine(1, 10, -5, 10, 5); // T-junction at the end
    d.AddLine(1, 0, -5, 0, 5);   // and at the start
    const int before = d.UndoCount();
    // The crossings lie at x = 0 and x = 10, where the picked line ends anyway, so no cut would
    // leave a shorter line. The call has to fail without adding an undo step. A cutter's own end,
    // in contrast, does count as a crossing.
    EXPECT_FALSE(d.Trim(c, 5, 0, 3));
    EXPECT_EQ(d.UndoCount(), before);
    expectSeg(lines(d)[0], {0, 0, 10, 0});
}

// Lines take the layer that is current when they are added, so the second one is on layer 4. After
// the first trim it still meets the visible line at (4, 0). If the hidden line could be picked at
// (4, 3), that crossing would trim it, so the false result shows that it was not picked. The
// visible line now ends at that crossing and offers nothing more to cut.
TEST_F(DrawTrim, HiddenCuttersCountButAHiddenEntityIsNotPicked) {
    d.AddLine(1, 0, 0, 10, 0);
    d.CurLayer = 4;
    d.AddLine(1, 4, -5, 4, 5);
    d.LayerVisible.reset(4);
    ASSERT_TRUE(d.Trim(c, 8, 0, 3));
    expectSeg(lines(d)[0], {0, 0, 4, 0});
    // Clicking only the hidden line picks nothing.
    EXPECT_FALSE(d.Trim(c, 4, 3, 3));
}

TEST_F(DrawTrim, PaintsThePickBlackAndTheExtentsGrowByTheNewPiece) {
    d.SetColor(clAqua);
    d.AddLine(1, 0, 0, 10, 0);
    d.AddLine(1, 3, -5, 3, 5);
    d.AddLine(1, 7, -5, 7, 5);
    // Changed after the lines were added, so the new piece shows where its layer comes from: it
    // takes the current layer, 2, and not that of the picked line.
    d.CurLayer = 2;
    d.View.MaxX = 8; // shrunk by hand: only the new piece can bring 10 back
    ASSERT_TRUE(d.Trim(c, 5, 0, 3));
    ASSERT_FALSE(c.Calls.empty());
    // The pick is drawn in black as the last canvas call. The colour stored in the node must not
    // stay black, which is why it is checked again at the end.
    EXPECT_EQ(c.Calls.back().Pen.Color, clBlack);
    EXPECT_EQ(d.View.MaxX, 10);
    // The three lines fill slots 0 to 2, so the added piece is in slot 3.
    const TLineNode *piece = d.Graph.GetLine(3);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->Color, clAqua);
    EXPECT_EQ(piece->Layer, 2);
    EXPECT_EQ(d.Graph.GetLine(0)->Color, clAqua); // the picked line's colour came back
}

// The line crosses the circle at 0 and 180 degrees. Arcs run counterclockwise, so the half that
// remains goes from 180 through 270 to 0. A circle cannot hold an open piece, so an arc takes its
// place, and undo has to swap the two back.
TEST_F(DrawTrim, CircleCutTwiceBecomesTheArcAwayFromTheClick) {
    d.AddCircle(0, 0, 5);
    d.AddLine(1, -10, 0, 10, 0);
    ASSERT_TRUE(d.Trim(c, 0, 5, 3)); // click at the top
    EXPECT_EQ(countKind(d, 'C'), 0);
    auto arcs = arcAngles(d);
    ASSERT_EQ(arcs.size(), 1u);
    EXPECT_NEAR(arcs[0].first, 180, 1e-6); // the lower half is left
    EXPECT_NEAR(arcs[0].second, 0, 1e-6);
    d.Undo();
    EXPECT_EQ(countKind(d, 'C'), 1);
    EXPECT_EQ(countKind(d, 'A'), 0);
}

TEST_F(DrawTrim, CircleTouchedOnceStaysWhole) {
    d.AddCircle(0, 0, 5);
    // The line y = 5 only touches the circle, at (0, 5). One common point does not bound a piece,
    // so there is nothing to take away.
    d.AddLine(1, -10, 5, 10, 5);
    EXPECT_FALSE(d.Trim(c, 0, -5, 3));
    EXPECT_EQ(countKind(d, 'C'), 1);
}

// On a radius of 10 the lines x = 5, 0 and -5 cross the upper half at 60, 90 and 120 degrees. They
// start at y = -1, so they reach across the arc without coming near the lower half. With crossings
// at 60 and 90 and a click at 30, the nearer one becomes the new start, giving 60..180, and the
// one at 90 is left alone.
TEST_F(DrawTrim, ArcLosesThePieceAroundTheClick) {
    const struct {
        const char *Name;
        std::vector<double> CutX; // vertical lines through the upper half circle of radius 10
        double ClickAngle;
        std::vector<std::pair<double, double>> Want; // the picked arc first
    } cases[] = {
        {"two crossings", {5, -5}, 90, {{0, 60}, {120, 180}}},
        {"both crossings beyond the click", {5, 0}, 30, {{60, 180}}},
        {"one crossing, pick beyond it", {5}, 90, {{0, 60}}},
        {"one crossing, pick before it", {5}, 30, {{60, 180}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TDraw d;
        d.AddArc(10, 0, -10, 0, 0, 0, 10);
        for (double x : k.CutX)
            d.AddLine(1, x, -1, x, 20);
        // The click is computed from the angle so that it lies on the arc itself and the row can
        // name the piece in degrees.
        TDoublePoint click = PolarPoint(k.ClickAngle, 10, 0, 0);
        ASSERT_TRUE(d.Trim(c, click.X, click.Y, 3));
        auto arcs = arcAngles(d);
        ASSERT_EQ(arcs.size(), k.Want.size());
        for (size_t i = 0; i < arcs.size(); ++i) {
            EXPECT_NEAR(arcs[i].first, k.Want[i].first, 1e-6);
            EXPECT_NEAR(arcs[i].second, k.Want[i].second, 1e-6);
        }
        d.Undo();
        arcs = arcAngles(d);
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_NEAR(arcs[0].second, 180, 1e-6);
    }
}

TEST_F(DrawTrim, ArcsCutEachOtherOnlyWhereBothRun) {
    d.AddArc(10, 0, -10, 0, 0, 0, 10);                // upper half about the origin
    d.AddArc(0, 10, 0, -10, 10, 0, std::sqrt(200.0)); // left part of a circle about (10, 0) through (0, +-10)
    d.AddCircle(0, -10, 3);                           // crosses the lower half circle only: no crossing
    // The full circles behind the two arcs meet at (0, 10) and (0, -10), but the picked arc only
    // reaches the first. A click at 60 degrees therefore removes 0..90 and keeps 90..180.
    TDoublePoint click = PolarPoint(60, 10, 0, 0);
    ASSERT_TRUE(d.Trim(c, click.X, click.Y, 3));
    auto arcs = arcAngles(d);
    // The crossing at 90 degrees on both arcs ends the picked one.
    EXPECT_NEAR(arcs[0].first, 90, 1e-4);
    EXPECT_NEAR(arcs[0].second, 180, 1e-6);
}

// An ellipse crossed by two lines loses exactly the clicked piece, whatever its turn and start.
TEST_F(DrawTrim, EllipseLosesExactlyTheClickedPiece) {
    const struct {
        // Sa and Ea are parameters in radians, while Ra is a turn in degrees.
        double Sa, Ea, Ra;
    } cases[] = {{0, 2 * Pi, 30}, {4.0, 9.0, 30}, {2.0, 1.5, -50}}; // the last ends below its start
    // The half axes are 10 and 5, so x' = 10 cos t gives t1 = 0.927 and t2 = 1.266 on the upper
    // side. The same lines also cross the lower side, and those crossings must not be used, since
    // the click lies between t1 and t2.
    const double t1 = std::acos(0.6), t2 = std::acos(0.3); // crossings x' = 6 and x' = 3 in the own frame
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Sa);
        TDraw d;
        const int e = d.AddEllipse(0, 0, 10, 5, k.Ra, k.Sa, k.Ea, 0.05);
        // An end below the start means that the sweep passes a full turn. For 2.0 to 1.5 it is 1.5
        // - 2.0 + 2 pi = 5.783.
        const double sweep0 = k.Ea > k.Sa ? k.Ea - k.Sa : k.Ea - k.Sa + 2 * Pi;
        for (double x : {6.0, 3.0}) {
            double x1, y1, x2, y2;
            // The cutters are laid out upright in the ellipse's own frame and turned with it, so
            // t1 and t2 hold for every row.
            RotatePoint(x, -20, 0, 0, k.Ra, x1, y1);
            RotatePoint(x, 20, 0, 0, k.Ra, x2, y2);
            d.AddLine(1, x1, y1, x2, y2);
        }
        const double tClick = (t1 + t2) / 2;
        double cx, cy;
        RotatePoint(10 * std::cos(tClick), 5 * std::sin(tClick), 0, 0, k.Ra, cx, cy);
        ASSERT_TRUE(d.Trim(c, cx, cy, 3));
        double kept = 0;
        int pieces = 0;
        for (int i = 0; i < d.Graph.Count(); ++i) {
            const TEllipseNode *piece = d.Graph.GetEllipse(i);
            if (!piece)
                continue;
            ++pieces;
            // The pieces must be stored with the end above the start even if the original was not.
            // The subtraction and the sampling loop below rely on this.
            EXPECT_GT(piece->Ea, piece->Sa);
            kept += piece->Ea - piece->Sa;
            // Samples the piece along its length. Each point is turned back by Ra and divided by
            // the half axes, which puts it on the unit circle, where its angle is the ellipse
            // parameter. The margin of 1e-3 lets a piece end at a crossing without counting as
            // part of the removed range.
            for (double t = piece->Sa; t <= piece->Ea; t += 0.01) {
                double px, py, ox, oy;
                piece->PointAt(px, py, t * 180 / Pi);
                RotatePoint(px, py, 0, 0, -k.Ra, ox, oy);
                double param = LineAngleRad(ox / 10, oy / 5);
                EXPECT_FALSE(param > t1 + 1e-3 && param < t2 - 1e-3) << "piece " << i << " at " << t;
            }
        }
        // Even the full ellipse gives two pieces, because its start at parameter 0 remains a
        // boundary: 0..t1 and t2..2 pi. The removed sweep is t2 - t1 = 0.339, so 5.944 of 6.283 is
        // left.
        EXPECT_EQ(pieces, 2);
        EXPECT_NEAR(kept, sweep0 - (t2 - t1), 1e-3);
        d.Undo();
        EXPECT_EQ(countKind(d, 'E'), 1);
        EXPECT_DOUBLE_EQ(d.Graph.GetEllipse(e)->Sa, k.Sa);
    }
}

TEST_F(DrawTrim, EllipseCutOnceKeepsTheSideAwayFromTheClick) {
    d.AddEllipse(0, 0, 10, 5, 0, 0, Pi, 0.05); // upper half, from (10, 0) to (-10, 0)
    d.AddLine(1, 0, -1, 0, 10);                // crosses at parameter pi / 2
    // (-8, 3) lies on the ellipse with cosine -0.8 and sine 0.6, at a parameter of about 2.5. That
    // is past the crossing at pi / 2, so the first half remains.
    ASSERT_TRUE(d.Trim(c, -8, 3, 3));
    const TEllipseNode *e = d.Graph.GetEllipse(0);
    EXPECT_NEAR(e->Sa, 0, 1e-6);
    EXPECT_NEAR(e->Ea, Pi / 2, 1e-4);
}

// The line passes through the point and crosses the trace at (5, 5), yet none of the clicks
// changes the drawing or leaves an undo step.
TEST_F(DrawTrim, PointsSplinesAndTracesGiveNothingToTrim) {
    d.AddPoint(1, 5, 0);
    d.AddTrace(traceAlong(0, 5, 10, 5), false, 1);
    d.AddLine(1, 5, -5, 5, 10);
    const int before = d.UndoCount();
    EXPECT_FALSE(d.Trim(c, 5, 0, 3));
    EXPECT_FALSE(d.Trim(c, 2, 5, 3));
    EXPECT_FALSE(d.Trim(c, 20, 20, 3)); // nothing there
    EXPECT_EQ(d.UndoCount(), before);
}

// ---- Break ----

TEST(DrawBreak, AtAPoint) {
    TDraw d;
    // Mode 0 breaks at the place on the entity nearest to the given point, so these calls pass an
    // empty list of crossings.
    TDoubleList none;
    const int line = d.AddLine(1, 0, 0, 10, 0);
    EXPECT_FALSE(d.BreakNode(line, none, 10, 3, 0)); // the foot is the end
    EXPECT_FALSE(d.BreakNode(line, none, -2, 3, 0)); // beyond the start
    // The point (4, 3) is dropped onto the line at (4, 0). The line keeps the part up to there,
    // and the rest becomes a new line.
    ASSERT_TRUE(d.BreakNode(line, none, 4, 3, 0));
    auto now = lines(d);
    ASSERT_EQ(now.size(), 2u);
    expectSeg(now[0], {0, 0, 4, 0});
    expectSeg(now[1], {4, 0, 10, 0});

    const int arc = d.AddArc(10, 0, -10, 0, 0, 0, 10);
    // A point is carried to the arc along the ray from the centre. These three give 0, 180 and 270
    // degrees: the two ends, where a piece would have no length, and a direction that the arc does
    // not cover.
    EXPECT_FALSE(d.BreakNode(arc, none, 20, 0, 0));  // towards the start
    EXPECT_FALSE(d.BreakNode(arc, none, -20, 0, 0)); // towards the end
    EXPECT_FALSE(d.BreakNode(arc, none, 0, -20, 0)); // off the arc
    ASSERT_TRUE(d.BreakNode(arc, none, 0, 20, 0));
    auto arcs = arcAngles(d);
    ASSERT_EQ(arcs.size(), 2u);
    EXPECT_NEAR(arcs[0].second, 90, 1e-9);
    EXPECT_NEAR(arcs[1].first, 90, 1e-9);
    EXPECT_NEAR(arcs[1].second, 180, 1e-9);

    const int circle = d.AddCircle(50, 0, 5);
    ASSERT_TRUE(d.BreakNode(circle, none, 50, 9, 0));
    EXPECT_EQ(countKind(d, 'C'), 0);
    EXPECT_EQ(d.Graph.GetNode(circle), nullptr);
    // A circle broken at one point becomes an arc of a full turn in a new slot, and the circle's
    // slot is left empty. Start and end must be exactly equal, since equal ends are what marks a
    // full turn.
    const TArcNode *closed = d.Graph.GetArc(d.LastIndex);
    ASSERT_NE(closed, nullptr);
    EXPECT_NEAR(closed->Sx, 50, 1e-9);
    EXPECT_NEAR(closed->Sy, 5, 1e-9);
    EXPECT_DOUBLE_EQ(closed->Ex, closed->Sx);
    EXPECT_DOUBLE_EQ(closed->Ey, closed->Sy);

    d.AddPoint(1, 0, 0);
    EXPECT_FALSE(d.BreakNode(d.LastIndex, none, 0, 0, 0));
    // The line now runs from 0 to 4, so x = 2 would be a valid place to break it. Only the mode
    // makes this call fail.
    EXPECT_FALSE(d.BreakNode(line, none, 2, 0, 2)); // no such mode
}

TEST(DrawBreak, CircleCrossedThreeTimesGivesThreeArcsUndoneAsOne) {
    TDraw d;
    const int circle = d.AddCircle(0, 0, 10);
    d.AddLine(1, -20, 0, 20, 0); // crossings at 0 and 180
    d.AddLine(1, 0, 0, 0, 20);   // at 90
    TDoubleList crossings;
    d.CollectIntersections(crossings);
    const int before = d.UndoCount();
    // Mode 1 breaks at the listed crossings, and the point arguments are passed as 0. Removing the
    // circle and adding three arcs must count as one undo step.
    ASSERT_TRUE(d.BreakNode(circle, crossings, 0, 0, 1));
    EXPECT_EQ(countKind(d, 'C'), 0);
    auto arcs = arcAngles(d);
    ASSERT_EQ(arcs.size(), 3u);
    // The order in which the arcs are created is not under test, so they are sorted by start angle
    // before the comparison.
    std::sort(arcs.begin(), arcs.end());
    const std::pair<double, double> want[] = {{0, 90}, {90, 180}, {180, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(arcs[size_t(i)].first, want[i].first, 1e-9);
        EXPECT_NEAR(arcs[size_t(i)].second, want[i].second, 1e-9);
    }
    d.Undo();
    EXPECT_EQ(d.UndoCount(), before);
    EXPECT_EQ(countKind(d, 'C'), 1);
    EXPECT_EQ(countKind(d, 'A'), 0);
}

TEST(DrawBreak, AtListedCrossingsOfLinesAndArcs) {
    TDraw d;
    const int line = d.AddLine(1, 0, 0, 10, 0);
    // The points are given out of order on purpose. Only 3 and 7 are usable: the repeat and the
    // end would give pieces without length, and (5, 5) is not on the line. Sorted along the line
    // they give 0..3, 3..7 and 7..10. The original line keeps the last piece, and the others are
    // added in order.
    TDoubleList points;
    points.Add(0, 7, 0);
    points.Add(0, 3, 0);
    points.Add(0, 3, 0);  // a repeat
    points.Add(0, 10, 0); // the end
    points.Add(0, 5, 5);  // off the line
    ASSERT_TRUE(d.BreakNode(line, points, 0, 0, 1));
    auto now = lines(d);
    ASSERT_EQ(now.size(), 3u);
    expectSeg(now[0], {7, 0, 10, 0});
    expectSeg(now[1], {0, 0, 3, 0});
    expectSeg(now[2], {3, 0, 7, 0});
    d.Undo();
    ASSERT_EQ(lines(d).size(), 1u);
    expectSeg(lines(d)[0], {0, 0, 10, 0});

    const int arc = d.AddArc(10, 0, -10, 0, 0, 0, 10);
    TDoubleList onArc;
    // 270 degrees is off the arc and is passed over. The other two are used in the order 45, 120,
    // which leaves 120..180 in the original arc.
    for (double a : {120.0, 45.0, 270.0}) {
        TDoublePoint p = PolarPoint(a, 10, 0, 0);
        onArc.Add(0, p.X, p.Y);
    }
    ASSERT_TRUE(d.BreakNode(arc, onArc, 0, 0, 1));
    auto arcs = arcAngles(d);
    ASSERT_EQ(arcs.size(), 3u);
    EXPECT_NEAR(arcs[0].first, 120, 1e-9); // the arc keeps the last piece
    EXPECT_NEAR(arcs[1].second, 45, 1e-9);
    EXPECT_NEAR(arcs[2].first, 45, 1e-9);
    EXPECT_NEAR(arcs[2].second, 120, 1e-9);
    TDoubleList nothing;
    EXPECT_FALSE(d.BreakNode(arc, nothing, 0, 0, 1));
}

// ---- Stretch ----

TEST(DrawStretch, PickFindsTheHandle) {
    TDraw d;
    d.AddLine(1, 0, 0, 10, 0);
    d.AddArc(10, 0, -10, 0, 0, 0, 10);
    d.AddCircle(30, 0, 5);
    d.AddEllipse(60, 0, 5, 2, 0, 0, 2 * Pi, 0.05);
    // The sign of a handle tells the end and its size the kind: -1 and 1 are the start and end of
    // a line, -2 and 2 those of an arc. 3 is the radius of a circle, and 0 means there is nothing
    // to stretch, as for the ellipse. The fixed point is the end opposite the handle, so picking
    // near the start at (0, 0) returns (10, 0).
    const struct {
        int Index;
        double X, Y;
        int Handle;
        double FX, FY;
    } cases[] = {
        {0, 5, 1, -1, 10, 0},                            // the middle counts to the start's half
        {0, 7, -1, 1, 0, 0},      {0, -3, 0, -1, 10, 0}, // off the line: clamped to the start
        {1, 8.66, 5, -2, -10, 0}, {1, -8.66, 5, 2, 10, 0}, {2, 36, 0, 3, 0, 0}, {3, 65, 0, 0, 0, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Index * 100 + k.X);
        // Reset for each row, so a value left from an earlier pick cannot satisfy a check.
        double cx = 0, cy = 0, r = 0;
        TDoublePoint fixed;
        EXPECT_EQ(d.StretchPick(k.Index, cx, cy, r, fixed, k.X, k.Y), k.Handle);
        if (k.Handle == 3) {
            EXPECT_DOUBLE_EQ(cx, 30);
        } else {
            EXPECT_NEAR(fixed.X, k.FX, 1e-9);
            EXPECT_NEAR(fixed.Y, k.FY, 1e-9);
        }
        if (std::abs(k.Handle) == 2) {
            EXPECT_DOUBLE_EQ(r, 10);
        }
    }
}

TEST(DrawStretch, EndpointMovesOneUndoStep) {
    TDraw d;
    TRecordingCanvas c;
    const int line = d.AddLine(1, 0, 0, 10, 0);
    const int arc = d.AddArc(10, 0, -10, 0, 0, 0, 10);
    const int circle = d.AddCircle(30, 0, 5);
    d.Graph.GetNode(line)->SetSelected(true);
    const int before = d.UndoCount();
    // The circle will grow to reach x = 130, and the stored extents are expected to stay as they
    // are.
    const int extentsMax = d.View.MaxX;

    ASSERT_TRUE(d.StretchEndpoint(line, -1, c, -5, 2));
    expectSeg(lines(d)[0], {-5, 2, 10, 0});
    EXPECT_FALSE(d.Graph.GetNode(line)->IsSelected());
    EXPECT_FALSE(c.Calls.empty());
    // Handle 2 moves the end point to (0, 10), which is on the same circle, so the radius stays
    // 10.
    ASSERT_TRUE(d.StretchEndpoint(arc, 2, c, 0, 10));
    EXPECT_DOUBLE_EQ(d.Graph.GetArc(arc)->Ex, 0);
    EXPECT_DOUBLE_EQ(d.Graph.GetArc(arc)->R, 10);
    // For a circle the new radius is the distance from the centre to the given point, here from
    // (30, 0) to (30, 100).
    ASSERT_TRUE(d.StretchEndpoint(circle, 3, c, 30, 100));
    EXPECT_DOUBLE_EQ(d.Graph.GetCircle(circle)->R, 100);
    EXPECT_EQ(d.View.MaxX, extentsMax);

    // A handle that does not fit the entity does nothing.
    const int items = d.UndoCount();
    EXPECT_FALSE(d.StretchEndpoint(arc, 1, c, 0, 0));
    EXPECT_FALSE(d.StretchEndpoint(line, 3, c, 0, 0));
    EXPECT_FALSE(d.StretchEndpoint(line, 0, c, 0, 0));
    EXPECT_EQ(d.UndoCount(), items);

    // The steps come back in reverse order. The first undo affects the circle only, so the arc
    // must still show its stretched end.
    d.Undo();
    EXPECT_DOUBLE_EQ(d.Graph.GetCircle(circle)->R, 5);
    EXPECT_DOUBLE_EQ(d.Graph.GetArc(arc)->Ex, 0);
    d.Undo();
    EXPECT_DOUBLE_EQ(d.Graph.GetArc(arc)->Ex, -10);
    d.Undo();
    expectSeg(lines(d)[0], {0, 0, 10, 0});
    EXPECT_EQ(d.UndoCount(), before);
}

// ---- Move, rotate, mirror ----

TEST(DrawTransform, LineAndTraceMovedInPlaceAreRestoredByOneUndo) {
    TDraw d;
    const int earlier = d.AddLine(1, 0, 0, 1, 1);
    const int line = d.AddLine(1, 0, 0, 10, 0);
    const int trace = d.AddTrace(traceAlong(0, 5, 10, 5), false, 1);
    const int before = d.UndoCount();
    TIntList list;
    fillList(list, {line, 77, trace}); // an empty slot is passed over
    // This is a copy of the extents, not a reference, so it still holds the old values after the
    // move.
    const TViewInfo view = d.View;
    // Mode 0 changes the listed entities in place. The line then reaches x = 13, but the extents
    // are not updated, and a single undo has to bring back both entities.
    ASSERT_TRUE(d.MoveNodes(list, 0, 3, 4));
    expectSeg(lines(d)[1], {3, 4, 13, 4});
    double tx, ty;
    d.Graph.GetTrace(trace)->GetStartPoint(tx, ty);
    EXPECT_DOUBLE_EQ(tx, 3);
    EXPECT_DOUBLE_EQ(ty, 9);
    EXPECT_EQ(d.View.MaxX, view.MaxX);
    EXPECT_EQ(d.View.MaxY, view.MaxY);

    d.Undo();
    EXPECT_EQ(d.UndoCount(), before);
    expectSeg(lines(d)[1], {0, 0, 10, 0});
    d.Graph.GetTrace(trace)->GetStartPoint(tx, ty);
    EXPECT_DOUBLE_EQ(tx, 0);
    EXPECT_DOUBLE_EQ(ty, 5);
    expectSeg(lines(d)[0], {0, 0, 1, 1});
    EXPECT_NE(d.Graph.GetNode(earlier), nullptr);
}

TEST(DrawTransform, CopiesKeepPenAndLayerAreUnselectedAndUndoneAsOne) {
    TDraw d;
    d.SetColor(clAqua);
    d.CurLayer = 5;
    const int line = d.AddLine(1, 10, 0, 20, 0);
    const int trace = d.AddTrace(traceAlong(10, 5, 20, 5), false, 1);
    d.Graph.GetNode(line)->SetSelected(true);
    // Switched back before copying. The copied line can then have layer 5 only if it takes the
    // layer from its source.
    d.CurLayer = 0;
    const TViewInfo view = d.View;
    TIntList list;
    fillList(list, {line, trace});
    const int before = d.UndoCount();
    // Mode 1 leaves the originals alone and adds turned copies behind them, in list order. A
    // quarter turn about the origin takes (10, 0) to (0, 10) and (20, 0) to (0, 20).
    ASSERT_TRUE(d.RotateNodes(list, 1, 0, 0, 90));
    ASSERT_EQ(d.Graph.Count(), 4);
    const TLineNode *copy = d.Graph.GetLine(2);
    ASSERT_NE(copy, nullptr);
    EXPECT_NEAR(copy->Sx, 0, 1e-9);
    EXPECT_NEAR(copy->Sy, 10, 1e-9);
    EXPECT_NEAR(copy->Ey, 20, 1e-9);
    EXPECT_EQ(copy->Color, clAqua);
    EXPECT_EQ(copy->Layer, 5);
    EXPECT_FALSE(copy->IsSelected());
    const TTraceNode *traceCopy = d.Graph.GetTrace(3);
    ASSERT_NE(traceCopy, nullptr);
    // The trace was added while aqua and layer 5 were current, but its copy is on the trace layer
    // in lime.
    EXPECT_EQ(traceCopy->Layer, TraceLayer);
    EXPECT_EQ(traceCopy->Color, clLime);
    EXPECT_EQ(d.TraceIndexes.Count(), 1); // copies are not listed
    EXPECT_EQ(d.View.MinX, view.MinX);
    expectSeg(lines(d)[0], {10, 0, 20, 0}); // the original stays
    d.Undo();
    EXPECT_EQ(d.CountNodes(), 2);
    EXPECT_EQ(d.UndoCount(), before);
}

TEST(DrawTransform, CopiedTraceGetsACopyOfItsOptionSection) {
    TTempFolder folder;
    VexaAppPath.clear();
    folder.Write("System/Option.ini",
                 "[Trace_1]\r\nCutNumber=3\r\nStep=0.4\r\n[Trace_Last]\r\nCutNumber=1\r\n");
    TDraw d;
    const int line = d.AddLine(1, 0, 0, 1, 0);
    const int trace = d.AddTrace(traceAlong(0, 5, 10, 5), false, 1);
    // The section names contain the slot number, and the file written above is for slot 1, so the
    // test makes no sense with another slot.
    ASSERT_EQ(trace, 1);
    TIntList list;
    fillList(list, {line, trace});
    // The list still names slots 0 and 1 in both calls. The move puts its copies in slots 2 and 3
    // and the mirroring in 4 and 5, so the traces are 3 and 5, and both take their section from
    // Trace_1.
    ASSERT_TRUE(d.MoveNodes(list, 1, 0, 20));
    ASSERT_TRUE(d.MirrorNodes(list, line, 1));
    TIniFile ini(folder.File("System/Option.ini"));
    EXPECT_EQ(ini.ReadSectionValues("Trace_3"), ini.ReadSectionValues("Trace_1"));
    EXPECT_EQ(ini.ReadSectionValues("Trace_5"), ini.ReadSectionValues("Trace_1"));
    EXPECT_FALSE(ini.SectionExists("Trace_2")); // the copied line has none
    EXPECT_FALSE(ini.SectionExists("Trace_4"));
    // Moving in place leaves the sections alone.
    ASSERT_TRUE(d.MoveNodes(list, 0, 1, 1));
    EXPECT_EQ(TIniFile(folder.File("System/Option.ini")).ReadSectionValues("Trace_1"),
              ini.ReadSectionValues("Trace_1"));
}

TEST(DrawTransform, MirrorNeedsALineAxis) {
    TDraw d;
    const int line = d.AddLine(1, 1, 1, 5, 2);
    const int axis = d.AddLine(1, 0, 0, 10, 10);
    const int arcAxis = d.AddArc(10, 0, -10, 0, 0, 0, 10);
    TIntList list;
    fillList(list, {line, axis});
    const int before = d.UndoCount();
    EXPECT_FALSE(d.MirrorNodes(list, arcAxis, 0));
    EXPECT_FALSE(d.MirrorNodes(list, 99, 0));
    EXPECT_FALSE(d.MirrorNodes(list, axis, 2)); // no such mode
    EXPECT_EQ(d.UndoCount(), before);
    ASSERT_TRUE(d.MirrorNodes(list, axis, 0));
    auto now = lines(d);
    // Mirroring in the line y = x swaps the coordinates: (1, 1) stays where it is, and (5, 2)
    // becomes (2, 5).
    expectSeg(now[0], {1, 1, 2, 5});
    expectSeg(now[1], {0, 0, 10, 10}); // the axis mirrored in itself
}

// ---- Arrays ----

TEST(DrawArray, RectangularCopiesAreUndoneOneByOne) {
    TDraw d;
    const int line = d.AddLine(1, 0, 0, 1, 0);
    TIntList list;
    fillList(list, {line});
    // Two rows by three columns make six places. The original fills the first, so five copies are
    // added, running through the rows within a column.
    d.RectArray(list, 2, 3, 10, 100, 90);
    ASSERT_EQ(d.CountNodes(), 6);
    std::vector<std::pair<double, double>> starts;
    for (const TSeg &s : lines(d))
        starts.push_back({std::round(s.Sx), std::round(s.Sy)});
    // Offsets (column * 100, row * 10) turned by 90 degrees.
    const std::vector<std::pair<double, double>> want = {{0, 0},     {-10, 0}, {0, 100},
                                                         {-10, 100}, {0, 200}, {-10, 200}};
    EXPECT_EQ(starts, want);
    // In contrast to copies made by moving or turning, each copy of an array is an undo step of
    // its own.
    for (int left = 5; left >= 1; --left) {
        d.Undo();
        EXPECT_EQ(d.CountNodes(), left);
    }
    d.RectArray(list, 0, 3, 10, 10, 0);
    d.RectArray(list, 3, 0, 10, 10, 0);
    EXPECT_EQ(d.CountNodes(), 1);
}

TEST(DrawArray, PolarCopiesAtTheirAngles) {
    const struct {
        const char *Name;
        int Mode, Count;
        double Step, Total;
        bool Keep;
        std::vector<double> Angles; // where the copies' start points lie about the centre
    } cases[] = {
        {"evenly, four", 0, 4, 30, 360, false, {90, 180, 270}},
        {"given angle", 1, 4, 30, 100, false, {30, 60, 90}},
        {"given angle, orientation kept", 1, 4, 45, 90, true, {45, 90}},
        {"step 0", 1, 4, 0, 360, false, {}},
        {"negative step", 1, 4, -30, 360, false, {}},
        {"count 1", 0, 1, 30, 360, false, {}},
        {"count 0", 0, 0, 30, 360, false, {}},
        {"other mode", 2, 4, 30, 360, false, {}},
        {"step above total", 1, 4, 400, 360, false, {}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        TDraw d;
        const int line = d.AddLine(1, 10, 0, 12, 0); // radial from 10 to 12
        TIntList list;
        fillList(list, {line});
        // (10, 0) is the base point and (0, 0) the centre. The base point is also the line's
        // start, so the start lands at the row's angles whether the copy is turned or only
        // shifted.
        d.PolarArray(list, k.Keep, k.Mode, k.Count, 10, 0, 0, 0, k.Step, k.Total);
        auto now = lines(d);
        ASSERT_EQ(now.size(), k.Angles.size() + 1);
        for (size_t i = 0; i < k.Angles.size(); ++i) {
            const TSeg &s = now[i + 1];
            EXPECT_NEAR(direction(s.Sx, s.Sy, 0, 0), k.Angles[i], 1e-6);
            EXPECT_NEAR(Distance(0, 0, s.Sx, s.Sy), 10, 1e-9);
            // A turned copy stays radial; a kept one stays along X.
            EXPECT_NEAR(direction(s.Ex, s.Ey, s.Sx, s.Sy), k.Keep ? 0 : k.Angles[i], 1e-6);
        }
        for (size_t i = 0; i < k.Angles.size(); ++i)
            d.Undo();
        EXPECT_EQ(d.CountNodes(), 1);
    }
}

// ---- Divide and inquiries ----

TEST(DrawDivide, InnerPointsOfLinesAndArcs) {
    TDraw d;
    const int line = d.AddLine(1, 0, 0, 8, 4);
    const int closedArc = d.AddArc(0, 10, 0, 10, 0, 0, 10); // start at 90, a full turn
    const int arc = d.AddArc(0, 10, 10, 0, 0, 0, 10);       // 90 round to 0: 270 degrees
    const int circle = d.AddCircle(0, 0, 3);
    TDoubleList points;
    points.Add(5, 1, 1); // cleared first

    // Dividing into n parts gives the n - 1 points between them. A quarter of (8, 4) is (2, 1), so
    // the points are its multiples by 1, 2 and 3.
    d.DivideNode(line, 4, points);
    ASSERT_EQ(points.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        TDoubleItem p;
        points.Get(i, p);
        EXPECT_DOUBLE_EQ(p.X, 2.0 * (i + 1));
        EXPECT_DOUBLE_EQ(p.Y, 1.0 * (i + 1));
        EXPECT_EQ(p.Tag, 0);
    }
    // Both arcs start at 90 degrees and are divided into parts of 90. The closed one has four
    // parts, with points at 180, 270 and 0. The open one covers 270 degrees in three parts, so its
    // points are 180 and 270.
    const struct {
        int Index;
        std::vector<double> Angles;
    } arcs[] = {{closedArc, {180, 270, 0}}, {arc, {180, 270}}};
    for (const auto &k : arcs) {
        d.DivideNode(k.Index, int(k.Angles.size()) + 1, points);
        ASSERT_EQ(size_t(points.Count()), k.Angles.size());
        for (int i = 0; i < points.Count(); ++i) {
            TDoubleItem p;
            points.Get(i, p);
            EXPECT_NEAR(direction(p.X, p.Y, 0, 0), k.Angles[size_t(i)], 1e-6);
            EXPECT_NEAR(Distance(0, 0, p.X, p.Y), 10, 1e-9);
        }
    }
    // One part has no inner point, and zero parts, a circle or an unused slot cannot be divided.
    // The list must be emptied in these cases too, so that no earlier points remain in it.
    const std::pair<int, int> empties[] = {{line, 1}, {line, 0}, {circle, 4}, {99, 4}};
    for (auto [index, n] : empties) {
        d.DivideNode(index, n, points);
        EXPECT_EQ(points.Count(), 0);
    }
    EXPECT_EQ(d.CountNodes(), 4); // no point entities
}

TEST(DrawInquiry, PropertiesOfEveryListedEntity) {
    TDraw d;
    d.SetColor(clRed);
    d.AddPoint(1, 1, 2);
    const int line = d.AddLine(1, 0, 0, 10, 0);
    d.AddPoint(1, 3, 4);
    d.DeleteNode(2, false, 1);
    TIntList list;
    // The output follows the order of the list, not of the slots. Slot 2 was deleted, so it adds
    // no text, not even a blank line.
    fillList(list, {line, 2, 0});
    std::vector<std::string> text{"old"};
    d.ListProperties(list, text);
    const std::vector<std::string> want = {"Name = Line",
                                           "Color = 255",
                                           "LineWidth = 1",
                                           "Layer = 0",
                                           "Sx =    0.00000 Sy =    0.00000",
                                           "Ex =   10.00000 Ey =    0.00000",
                                           "Index = 1",
                                           "",
                                           "Name = Point",
                                           "Color = 255",
                                           "LineWidth = 1",
                                           "Layer = 0",
                                           "Cx =    1.00000 Cy =    2.00000",
                                           "Index = 0",
                                           ""};
    EXPECT_EQ(text, want);
}

TEST(DrawInquiry, ArcCentralAngle) {
    TDraw d;
    // Adds an arc of radius 5 about (1, 1) between two directions in degrees and returns its slot.
    // The centre is away from the origin, so an angle taken about the origin would give a wrong
    // result.
    auto arcAt = [&](double a, double b) {
        TDoublePoint s = PolarPoint(a, 5, 1, 1), e = PolarPoint(b, 5, 1, 1);
        return d.AddArc(s.X, s.Y, e.X, e.Y, 1, 1, 5);
    };
    // The angle is measured counterclockwise from start to end. From 350 to 10 it passes 0 and is
    // 20, and the reverse is 340. Equal ends mean a full turn of 360, not 0, and -1 is the answer
    // for anything that is not an arc.
    const struct {
        int Index;
        double Want;
    } cases[] = {
        {arcAt(350, 10), 20},
        {arcAt(10, 350), 340},
        {arcAt(45, 45), 360},
        {arcAt(0, 90), 90},
        {d.AddLine(1, 0, 0, 1, 0), -1},
        {d.AddCircle(0, 0, 1), -1},
        {99, -1},
    };
    for (const auto &k : cases)
        EXPECT_NEAR(d.ArcCentralAngle(k.Index), k.Want, 1e-9) << k.Index;
}

TEST(DrawInquiry, AngleOfTwoLines) {
    TDraw d;
    const int a = d.AddLine(1, -10, 0, 10, 0);
    const int b = d.AddLine(1, -5, -10, 5, 10); // 63.43 degrees to the X axis, through the origin
    const int arc = d.AddArc(10, 0, -10, 0, 0, 0, 10);
    const double steep = std::atan2(20.0, 10.0) * 180 / Pi;
    // The picked points choose which side of the crossing counts. With (5, 0) and (2.5, 5) it is
    // the angle of 63.43 degrees, and moving the first pick to (-5, 0) gives the remaining 116.57.
    // The sign is not tested, so only the size is compared.
    EXPECT_NEAR(std::fabs(d.AngleOfTwoLines(a, b, {5, 0}, {2.5, 5})), steep, 1e-9);
    EXPECT_NEAR(std::fabs(d.AngleOfTwoLines(a, b, {-5, 0}, {2.5, 5})), 180 - steep, 1e-9);
    EXPECT_EQ(d.AngleOfTwoLines(a, arc, {5, 0}, {0, 10}), -1);
    EXPECT_EQ(d.AngleOfTwoLines(a, 99, {5, 0}, {0, 10}), -1);
}
