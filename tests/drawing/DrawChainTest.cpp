/*
 * GoogleTest cases that check how a drawing walks from a picked entity along the ones joined to
 * it, and the point geometry and screen markers that go with the walk. The chain helper runs
 * ChainContour on a small TDraw and gathers its outputs into one TChainRun for comparison.
 * Selection marks on the graph nodes are state shared between calls: a walk leaves marks behind
 * and passes over entities already marked, so a second walk over the same entities needs
 * UnselectAll first. Painting is checked through TRecordingCanvas, which keeps the calls with
 * their arguments and pen.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "drawing/DrawUnit.h"
#include "ContourShapes.h"
#include "drawing/VexaGlobals.h"

namespace {

using TOp = TRecordingCanvas::TOp;
constexpr double Pi = std::numbers::pi;

// Copies the list into a vector so that EXPECT_EQ can compare whole chains, order included, and
// print them on failure.
std::vector<int> items(const TIntList &list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Get(i));
    return out;
}

// The checks are non-fatal and report a line inside this helper, so in table tests it is the
// caller's SCOPED_TRACE that tells which case failed.
void expectPoint(const TDoublePoint &p, double x, double y, double eps = 1e-9) {
    EXPECT_NEAR(p.X, x, eps);
    EXPECT_NEAR(p.Y, y, eps);
}

// Result is 0 for no chain, 1 for an open chain and 2 for a closed one; Direction is 0 along the
// picked entity and 1 against it. Both begin at -1, which no test expects, so an output left
// unwritten shows up as a failure.
struct TChainRun {
    int Result = -1;
    int Direction = -1;
    TDoublePoint Start, End;
    std::vector<int> Chain;
};

// The mark is the point on the entity where it was picked, and the click tells which way to go
// from there. Start and End go in holding the click and the mark and may come back replaced by the
// ends of the chain, so they serve as both input and output.
TChainRun chain(TDraw &d, int index, double clickX, double clickY, double markX, double markY) {
    TChainRun run;
    run.Start = {clickX, clickY};
    run.End = {markX, markY};
    TIntList list;
    run.Result = d.ChainContour(index, run.Start, clickX, clickY, markX, markY, run.End, list, run.Direction);
    run.Chain = items(list);
    return run;
}

// The mark is at x = 5 on the bottom side. A click at x = 8 leads toward x = 10, giving bottom,
// right, top, left; a click at x = 2 reverses the walk. As the loop closes, Start and End meet at
// the corner where the picked side is entered: x = 0 in the first case, x = 10 in the second.
TEST(DrawChain, RectanglePickedOnItsBottomFollowsTheDirectionClick) {
    struct TCase {
        const char *Name;
        double ClickX;
        int Direction;
        std::vector<int> Order; // positions into {bottom, top, left, right}
        double CornerX;
    } cases[] = {
        {"click right: along the side", 8, 0, {0, 3, 1, 2}, 0},
        {"click left: against it", 2, 1, {0, 2, 1, 3}, 10},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRectangle r;
        int slots[] = {r.bottom, r.top, r.left, r.right};
        TChainRun run = chain(r.d, r.bottom, c.ClickX, 0.5, 5, 0);
        std::vector<int> expected;
        for (int k : c.Order)
            expected.push_back(slots[k]);
        EXPECT_EQ(run.Result, 2);
        EXPECT_EQ(run.Direction, c.Direction);
        EXPECT_EQ(run.Chain, expected);
        expectPoint(run.Start, c.CornerX, 0);
        expectPoint(run.End, c.CornerX, 0);
        // The walked entities stay marked, the picked one is not.
        EXPECT_FALSE(r.d.Graph.GetNode(r.bottom)->IsSelected());
        EXPECT_TRUE(r.d.Graph.GetNode(r.top)->IsSelected());
    }
}

// The gap is applied to both x and y, so 0.001 puts the ends about 0.0014 apart and 0.002 about
// 0.0028. The second line is drawn backwards: when joined it is walked from its end to its start,
// which moves the chain's end from x = 10 to x = 20.
TEST(DrawChain, EndsJoinOnlyStrictlyWithinTheTolerance) {
    struct TCase {
        double Gap;
        std::vector<int> Chain;
        double EndX;
    } cases[] = {{0.001, {0, 1}, 20}, {0.002, {0}, 10}, {-0.001, {0, 1}, 20}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Gap);
        TDraw d;
        d.AddLine(1, 0, 0, 10, 0);
        d.AddLine(1, 20, 0, 10 + c.Gap, c.Gap); // joined by its end
        TChainRun run = chain(d, 0, 8, 1, 5, 0);
        EXPECT_EQ(run.Result, 1);
        EXPECT_EQ(run.Chain, c.Chain);
        expectPoint(run.Start, 0, 0);
        expectPoint(run.End, c.EndX, 0, 0.01);
    }
}

// The walk goes only forward from the pick. Picking s1 toward s2 therefore leaves s0 out, although
// s0 touches the start of s1 at (10, 0).
TEST(DrawChain, OpenChainsStartAtThePickAndSkipSelectedEntities) {
    TDraw d;
    int s0 = d.AddLine(1, 0, 0, 10, 0);
    int s1 = d.AddLine(1, 10, 0, 20, 0);
    int s2 = d.AddLine(1, 20, 0, 30, 0);
    TChainRun run = chain(d, s1, 18, 1, 15, 0);
    EXPECT_EQ(run.Result, 1);
    EXPECT_EQ(run.Direction, 0);
    EXPECT_EQ(run.Chain, (std::vector<int>{s1, s2}));
    expectPoint(run.Start, 10, 0);
    expectPoint(run.End, 30, 0);

    // The first walk left its marks on the drawing; they are cleared so that s0 is the only marked
    // entity in the second run.
    d.UnselectAll();
    d.Graph.GetNode(s0)->SetSelected(true); // selected before the command
    run = chain(d, s1, 12, 1, 15, 0);       // toward s0
    EXPECT_EQ(run.Direction, 1);
    EXPECT_EQ(run.Chain, (std::vector<int>{s1}));
    expectPoint(run.End, 10, 0);
}

// Creation order matters here, since it fixes the indices: stray 0, left 1, right 2, top 3, bottom
// 4, point 5. Both stray and top touch the right side's upper end at (10, 5). A search from the
// lowest index would take stray and lose the loop; probing index 3, just above the right side,
// finds top first.
TEST(DrawChain, ANeighbourAboveAnEntityFoundBelowIsProbedFirst) {
    TDraw d;
    int stray = d.AddLine(1, 10, 5, 20, 20); // also joins at the right side's top
    int left = d.AddLine(1, 0, 5, 0, 0);
    int right = d.AddLine(1, 10, 0, 10, 5);
    int top = d.AddLine(1, 10, 5, 0, 5);
    int bottom = d.AddLine(1, 0, 0, 10, 0);
    d.AddPoint(1, 50, 50);
    // The right side is found two below the bottom; the top sits right above it.
    TChainRun run = chain(d, bottom, 8, 0.5, 5, 0);
    EXPECT_EQ(run.Result, 2);
    EXPECT_EQ(run.Chain, (std::vector<int>{bottom, right, top, left}));
    EXPECT_FALSE(d.Graph.GetNode(stray)->IsSelected());
}

TEST(DrawChain, ArcsCirclesAndEllipsesTakeTheirDirectionFromTheClick) {
    const double c45 = 10 * std::cos(Pi / 4);
    // Direction 0 means counter-clockwise. The arc is marked at 45 degrees, so a click at (5,
    // 8.66), which is 60 degrees, lies ahead, and (8.66, 5), which is 30 degrees, lies behind. On
    // the circle the same upward click gives 0 at the right edge but 1 at the left edge, where
    // counter-clockwise motion heads down.
    struct TCase {
        const char *Name;
        double MarkX, MarkY, ClickX, ClickY;
        int Direction, Result;
    } cases[] = {
        {"arc, click counter-clockwise", c45, c45, 5, 8.66, 0, 1},
        {"arc, click clockwise", c45, c45, 8.66, 5, 1, 1},
        {"circle, right half, click above", 10, 0, 10, 1, 0, 2},
        {"circle, right half, click below", 10, 0, 10, -1, 1, 2},
        {"circle, left half, click above", -10, 0, -10, 1, 1, 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraw d;
        // The case name picks the entity: a name that doesn't begin with "arc" gets a circle.
        int index =
            std::string(c.Name).starts_with("arc") ? d.AddArc(10, 0, 0, 10, 0, 0, 10) : d.AddCircle(0, 0, 10);
        TChainRun run = chain(d, index, c.ClickX, c.ClickY, c.MarkX, c.MarkY);
        EXPECT_EQ(run.Result, c.Result);
        EXPECT_EQ(run.Direction, c.Direction);
        EXPECT_EQ(run.Chain, std::vector<int>{index});
        if (c.Result == 1) { // the arc alone: the near end first
            expectPoint(run.Start, c.Direction == 0 ? 10 : 0, c.Direction == 0 ? 0 : 10);
            expectPoint(run.End, c.Direction == 0 ? 0 : 10, c.Direction == 0 ? 10 : 0);
        } else { // a circle leaves both points as they came
            expectPoint(run.Start, c.ClickX, c.ClickY);
            expectPoint(run.End, c.MarkX, c.MarkY);
        }
    }

    // A half ellipse chains on into a line at its end; a full one closes at once.
    TDraw d;
    // The half ellipse runs from (10, 0) over the top to (-10, 0), where the line begins; the line
    // leads back to (10, 0), so the two make a closed chain.
    int half = d.AddEllipse(0, 0, 10, 5, 0, 0, Pi, 0.1);
    int line = d.AddLine(1, -10, 0, 10, 0);
    TChainRun run = chain(d, half, 10, 1, 10, 0);
    EXPECT_EQ(run.Direction, 0);
    EXPECT_EQ(run.Result, 2);
    EXPECT_EQ(run.Chain, (std::vector<int>{half, line}));
    expectPoint(run.Start, 10, 0);
    int full = d.AddEllipse(50, 0, 10, 5, 0, 0, 2 * Pi, 0.1);
    run = chain(d, full, 60, -1, 60, 0);
    EXPECT_EQ(run.Result, 2);
    EXPECT_EQ(run.Direction, 1);
    EXPECT_EQ(run.Chain, std::vector<int>{full});
}

TEST(DrawChain, PointsSplinesAndEmptySlotsGiveNoChainAndNoMarker) {
    TDraw d;
    int point = d.AddPoint(1, 0, 0);
    int spline = d.AddSpline();
    // The first pair spells out its type so that the list's element type can be deduced; the bare
    // braces after it convert to that type.
    for (auto [x, y] : {std::pair{0.0, 0.0}, {10.0, 5.0}, {20.0, 0.0}, {30.0, 5.0}})
        d.SetSplineData(spline, x, y, 1, 0, 1, 0);
    d.AddLine(1, 0, 0, 10, 0); // would join a head left at (0, 0)
    // The three entities take slots 0 to 2, so 7 stands for an empty slot.
    for (int index : {point, spline, 7}) {
        SCOPED_TRACE(index);
        TIntList list;
        // A leftover entry shows that the list is emptied even when no chain is found, while start
        // and end must keep their values.
        list.Add(99);
        TDoublePoint start{1, 2}, end{3, 4};
        int direction = 5;
        EXPECT_EQ(d.ChainContour(index, start, 1, 2, 3, 4, end, list, direction), 0);
        EXPECT_EQ(list.Count(), 0);
        expectPoint(start, 1, 2);
        expectPoint(end, 3, 4);

        TRecordingCanvas canvas;
        TDoublePoint dir{7, 7}, near{8, 8};
        d.DrawTraceMarker(index, {0, 0}, canvas, dir, near);
        EXPECT_TRUE(canvas.Calls.empty());
        expectPoint(dir, 7, 7);
        expectPoint(near, 8, 8);
    }
}

TEST(DrawChain, EndPointsAndNearestPoints) {
    TDraw d;
    int line = d.AddLine(1, 0, 0, 10, 0);
    int arc = d.AddArc(10, 0, 0, 10, 0, 0, 10); // first quadrant
    int circle = d.AddCircle(5, 5, 2);
    int ellipse = d.AddEllipse(0, 0, 10, 5, 0, Pi / 2, Pi, 0.1);
    int point = d.AddPoint(1, 3, 3);

    struct TEnd {
        int Index;
        bool AtStart;
        double X, Y;
    } ends[] = {
        {line, true, 0, 0},   {line, false, 10, 0},  {arc, true, 10, 0},    {arc, false, 0, 10},
        {circle, true, 7, 5}, {circle, false, 7, 5}, {ellipse, true, 0, 5}, {ellipse, false, 0, 5},
        {point, true, 0, 0},  {42, true, 0, 0},
    };
    for (const TEnd &e : ends) {
        SCOPED_TRACE(e.Index);
        // Starting from -1 proves that the point and the empty slot really write (0, 0) rather
        // than leave the outputs alone.
        double x = -1, y = -1;
        d.NodeEndPoint(e.Index, e.AtStart, x, y);
        EXPECT_NEAR(x, e.X, 1e-9);
        EXPECT_NEAR(y, e.Y, 1e-9);
    }

    // Clamp limits the answer to the entity's own extent. Without it, a line counts as endless and
    // an arc as its full circle, so (0, -20) lands on (0, -10), outside the first quadrant.
    struct TNear {
        const char *Name;
        int Index;
        double PX, PY;
        bool Clamp;
        double X, Y;
    } nears[] = {
        {"line, inside", line, 4, 3, true, 4, 0},
        {"line, beyond the end, clamped", line, 14, 3, true, 10, 0},
        {"line, beyond the end, free", line, 14, 3, false, 14, 0},
        {"line, before the start, clamped", line, -2, -3, true, 0, 0},
        {"arc, on it", arc, 20, 20, true, 10 * std::cos(Pi / 4), 10 * std::sin(Pi / 4)},
        {"arc, off it near the start, clamped", arc, 10, -1, true, 10, 0},
        {"arc, off it near the end, clamped", arc, -1, 10, true, 0, 10},
        {"arc, off it, free", arc, 0, -20, false, 0, -10},
        {"circle", circle, 5, 15, true, 5, 7},
        {"point: P itself", point, 1, 2, true, 1, 2},
        {"empty slot: P itself", 42, 1, 2, true, 1, 2},
    };
    for (const TNear &n : nears) {
        SCOPED_TRACE(n.Name);
        double x = 0, y = 0, param = 9;
        // The outputs x and y stand on either side of the input point in the argument list, and
        // all are doubles, so a swapped argument would still compile. The param of 9 set above
        // must come back as 0 for each of these entities.
        d.NearestPointOnNode(n.Index, x, n.PX, n.PY, y, param, n.Clamp);
        EXPECT_NEAR(x, n.X, 1e-9);
        EXPECT_NEAR(y, n.Y, 1e-9);
        EXPECT_EQ(param, 0.0);
    }

    double x = 0, y = 0, param = 0;
    // Only the ellipse reports a parameter here, the angle of the point found. The tolerances
    // allow for an approximate angle: an error of 0.006 moves y by 5 * 0.006 = 0.03, but x by only
    // about 0.0002, as the curve is vertical there.
    d.NearestPointOnNode(ellipse, x, -20, 0.001, y, param, true);
    EXPECT_NEAR(x, -10, 1e-3);
    EXPECT_NEAR(y, 0, 0.03);
    EXPECT_NEAR(param, Pi, 0.01);
}

TEST(DrawChain, PickTraceStartKeepsTheCutInOnThePickedEntity) {
    struct TCase {
        const char *Name;
        bool Partition;
        double X, Y;
        bool Picked;
        int PartitionIndex;
        double PX, PY;
    } cases[] = {
        {"cut-in on the picked side", false, 4, 0.1, true, -1, 4, 0},
        {"cut-in on the second side", false, 10.1, 2.5, false, -1, 0, 0},
        {"partition on the second side", true, 10.1, 2.5, true, 1, 10, 2.5},
        {"partition on the picked side", true, 11, 0.1, true, 0, 10, 0}, // clamped to its end
        {"partition off the chain", true, 5, 2.5, false, -1, 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRectangle r;
        TIntList list;
        TChainRun run = chain(r.d, r.bottom, 8, 0.5, 5, 0);
        for (int index : run.Chain)
            list.Add(index);
        // This is a global, so it is reset before each case and again after the loop, to keep one
        // case or test from seeing another's value.
        TracePartitionIndex = -1;
        TRecordingCanvas canvas;
        double param = 5, px = 0, py = 0;
        // PickTraceStart takes py ahead of px. On a miss all three outputs must keep the values
        // set above.
        EXPECT_EQ(r.d.PickTraceStart(list, canvas, param, py, px, c.Partition, 16, c.X, c.Y), c.Picked);
        EXPECT_EQ(TracePartitionIndex, c.PartitionIndex);
        EXPECT_NEAR(px, c.PX, 1e-9);
        EXPECT_NEAR(py, c.PY, 1e-9);
        EXPECT_EQ(param, c.Picked ? 0.0 : 5.0);
        // The walk had marked the top side; the pick clears that mark whether or not it hits.
        EXPECT_FALSE(r.d.Graph.GetNode(r.top)->IsSelected());
    }
    TracePartitionIndex = -1;
}

// The bar's end points on the screen: the first MoveTo and LineTo.
double barLength(const TRecordingCanvas &canvas) {
    // Reads the first two recorded calls, so the canvas must hold nothing from an earlier drawing.
    const auto &a = canvas.Calls.at(0).Args, &b = canvas.Calls.at(1).Args;
    return std::hypot(a[0] - b[0], a[1] - b[1]);
}

TEST(DrawChain, MarkerAndArrowPaintA60PixelLimeBar) {
    TDraw d;
    int line = d.AddLine(1, 0, 0, 10, 10);
    int arc = d.AddArc(10, 0, 0, 10, 0, 0, 10);
    // The rotation is given in degrees but the start and end angles in radians. Turned by 30
    // degrees, the minor axis points along (-0.5, 0.866): the pick lies 4 along it, inside the
    // curve, and the nearest point 5 along it, at (-2.5, 4.33).
    int ellipse = d.AddEllipse(0, 0, 10, 5, 30, 0, Pi, 0.1);
    struct TCase {
        const char *Name;
        int Index;
        TDoublePoint Pick, Near;
    } cases[] = {
        {"line", line, {0, 4}, {2, 2}},
        {"arc", arc, {0, 20}, {0, 10}},
        {"turned ellipse on its minor axis", ellipse, {-2, 2 * std::sqrt(3.0)}, {-2.5, 2.5 * std::sqrt(3.0)}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRecordingCanvas canvas;
        // The marker must keep the caller's pen mode while setting color, width and style itself.
        canvas.Pen.Mode = pmXor;
        TDoublePoint dir, near;
        d.DrawTraceMarker(c.Index, c.Pick, canvas, dir, near);
        expectPoint(near, c.Near.X, c.Near.Y, 1e-6);
        ASSERT_EQ(canvas.CountOf(TOp::MoveTo), 3);
        ASSERT_EQ(canvas.CountOf(TOp::LineTo), 5);
        // Ends rounded to whole pixels can change the length by up to about 1.41, which the 1.5
        // allows for.
        EXPECT_NEAR(barLength(canvas), 60, 1.5);
        for (const auto &call : canvas.Calls)
            EXPECT_EQ(call.Pen, (TPen{clLime, 2, psSolid, pmXor}));
        // The direction point lies on the tangent: across the radius (the arc) or the minor axis
        // (the ellipse), both from the origin.
        if (c.Index != line) {
            EXPECT_NEAR((dir.X - near.X) * near.X + (dir.Y - near.Y) * near.Y, 0, 1e-6);
        }
    }
    // For a line the direction point is one of its ends, here (0, 0), and not a point beside the
    // foot at (2, 2).
    TDoublePoint dir, near;
    TRecordingCanvas canvas;
    d.DrawTraceMarker(line, {0, 4}, canvas, dir, near);
    expectPoint(dir, 0, 0);

    // The arrow crosses the direction P1 -> P2: a vertical bar through P1, in copy mode.
    canvas.Clear();
    // Set to xor on purpose: unlike the marker, the arrow must switch the pen to copy mode itself.
    canvas.Pen.Mode = pmXor;
    d.DrawArrow({5, 5}, {15, 5}, canvas);
    ASSERT_EQ(canvas.Calls.size(), 8u);
    EXPECT_EQ(canvas.Calls[0].Args[0], canvas.Calls[1].Args[0]);
    EXPECT_NEAR(barLength(canvas), 60, 1.5);
    EXPECT_EQ(canvas.Calls[0].Pen, (TPen{clLime, 2, psSolid, pmCopy}));
}

} // namespace
