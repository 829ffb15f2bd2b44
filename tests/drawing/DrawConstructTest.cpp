/*
 * Exercises the construction operations of TDraw: line ends and crossings, tangents, circles
 * touching one to three entities, rounded, chamfered and pointed corners, and chains of joined
 * lines. A test draws entities into a TDraw of its own, keeps the slot numbers that the Add calls
 * return, passes them to the operation and compares the outputs or the nodes in the graph with
 * values worked out by hand. The helpers at the top hold the shared checks, and most cases come
 * from tables whose row name is attached to a failure. Refused calls are checked by presetting
 * outputs to marker values or by comparing the undo and node counts before and after. Where a
 * corner changes the drawing, the tests also require that one Undo takes back the added entity and
 * the trimmed lines together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "drawing/DrawUnit.h"
#include "geometry/FigureUnit.h"

namespace {

// Wider than the 1e-9 default of expectPoint and expectLine. It is used where the compared value
// is itself a distance computed from a result, or a circle found by solving for tangency, so
// rounding errors add up.
constexpr double Eps = 1e-7;

TDoublePoint pt(double x, double y) {
    return MakeDoublePoint(x, y);
}

// Uses EXPECT, so a wrong X still lets Y be compared and reported. Several tests also call it with
// the marker values they preset, to show that a refused call left its output alone.
void expectPoint(const TDoublePoint &p, double x, double y, double eps = 1e-9) {
    EXPECT_NEAR(p.X, x, eps);
    EXPECT_NEAR(p.Y, y, eps);
}

double dist(const TDoublePoint &a, const TDoublePoint &b) {
    return Distance(a.X, a.Y, b.X, b.Y);
}

// The entity a touching circle must touch: a line, or a circle (arcs by their full circle).
void expectTouches(TDraw &d, int index, const TDoublePoint &c, double r) {
    // The kind is asked first, so GetLine is reached just for a slot that holds a line. For other
    // kinds the pointer is null and the check goes on to arcs and circles.
    if (TLineNode *l = d.Graph.GetKind(index) == 'L' ? d.Graph.GetLine(index) : nullptr) {
        EXPECT_NEAR(PointLineDistance(c.X, c.Y, l->Sx, l->Sy, l->Ex, l->Ey), r, Eps) << "line " << index;
        return;
    }
    // These zeros do not reach the comparison below: an arc or a circle overwrites them, and
    // FAIL() returns from the function.
    double cx = 0, cy = 0, r0 = 0;
    if (TArcNode *a = d.Graph.GetKind(index) == 'A' ? d.Graph.GetArc(index) : nullptr)
        cx = a->Cx, cy = a->Cy, r0 = a->R;
    else if (TCircleNode *k = d.Graph.GetCircle(index))
        cx = k->Cx, cy = k->Cy, r0 = k->R;
    else
        FAIL() << "no line, arc or circle in slot " << index;
    double dc = Distance(c.X, c.Y, cx, cy);
    // Two circles touch in two ways: from outside at centre distance r + r0, or one within the
    // other at |r - r0|. With r0 = 2 and the centres 5 apart, r = 3 passes as 3 + 2 and r = 7
    // passes as 7 - 2. Either way is accepted, so a case that needs one particular way must also
    // give its centre and radius.
    EXPECT_TRUE(std::fabs(dc - (r + r0)) < Eps || std::fabs(dc - std::fabs(r - r0)) < Eps)
        << "circle " << index << ": centre distance " << dc << ", radii " << r << " and " << r0;
}

// A plain aggregate, so that table rows can write {x1, y1, x2, y2}. The order is start, then end,
// and it matters: expectLine compares start with start, so a line that came back reversed would
// fail.
struct TLineEnds {
    double X1, Y1, X2, Y2;
};

// The ASSERT on the pointer returns from this helper alone. The calling test runs on after it, so
// one missing line gives a failure here and no crash on a null node.
void expectLine(TDraw &d, int index, TLineEnds e, double eps = 1e-9) {
    TLineNode *l = d.Graph.GetLine(index);
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(l->Sx, e.X1, eps);
    EXPECT_NEAR(l->Sy, e.Y1, eps);
    EXPECT_NEAR(l->Ex, e.X2, eps);
    EXPECT_NEAR(l->Ey, e.Y2, eps);
}

// Copies the list into a standard vector, which gtest can compare as a whole and print when it
// differs.
std::vector<int> items(const TIntList &list) {
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Get(i));
    return out;
}

// The slots holding arcs (or lines) added after the first N slots.
std::vector<int> addedOfKind(TDraw &d, int firstNew, char kind) {
    // Relies on new entities taking slots behind the existing ones. Callers pass the number of
    // entities they drew themselves, so with two lines in slots 0 and 1 the search begins at 2.
    std::vector<int> out;
    for (int i = firstNew; i < d.Graph.Count(); ++i)
        if (d.Graph.GetKind(i) == kind)
            out.push_back(i);
    return out;
}

// ---- Points and lines ----

TEST(DrawConstruct, LineEndpointsAndIntersectionAnswerOnlyForLines) {
    TDraw d;
    // The first argument is not a coordinate. The start is (1, 2) and the end is (3, 4), as the
    // checks below confirm.
    int line = d.AddLine(1, 1, 2, 3, 4);
    // The arguments are start, end, centre and radius, and the arc runs counter-clockwise from
    // start to end: here the quarter from (1, 0) to (0, 1). Swapping the two points would describe
    // the other three quarters.
    int arc = d.AddArc(1, 0, 0, 1, 0, 0, 1);
    // The markers differ from each other and from the real ends, so an output that was not
    // written, or was swapped with the other, shows up.
    TDoublePoint s = pt(-7, -7), e = pt(-8, -8);
    EXPECT_TRUE(d.LineEndpoints(line, s, e));
    expectPoint(s, 1, 2);
    expectPoint(e, 3, 4);
    // Three kinds of bad slot: one that holds an arc, one past the end and a negative one. Each
    // must be refused without touching the outputs.
    for (int index : {arc, 99, -1}) {
        TDoublePoint s2 = pt(-7, -7), e2 = pt(-8, -8);
        EXPECT_FALSE(d.LineEndpoints(index, s2, e2));
        expectPoint(s2, -7, -7);
        expectPoint(e2, -8, -8);
    }

    double x = -5, y = -5;
    // The crossing (4.5, 5.5) lies beyond the stored end (3, 4), so the stored line counts as
    // endless here and not as a segment.
    EXPECT_TRUE(d.LineLineIntersection(line, x, y, 0, 10, 10, 0)); // y = x + 1 meets x + y = 10
    EXPECT_NEAR(x, 4.5, 1e-12);
    EXPECT_NEAR(y, 5.5, 1e-12);
    // Set back to the marker once for both refused calls below; the two comparisons after them
    // then cover both.
    x = y = -5;
    EXPECT_FALSE(d.LineLineIntersection(line, x, y, 0, 0, 1, 1)); // parallel
    EXPECT_FALSE(d.LineLineIntersection(arc, x, y, 0, 10, 10, 0));
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, -5);
}

// Mode 0 takes the line through B parallel to the entity, or the tangent direction at B for a
// circle; mode 1 takes the perpendicular or the normal. The result is the foot of M on that line.
// For the slanted line y = x with B = (0, 2) and M = (4, 0), the foot on y = x + 2 is (1, 3).
TEST(DrawConstruct, ParallelAndPerpendicularEndsByKindAndMode) {
    TDraw d;
    int horizontal = d.AddLine(1, -10, 0, 10, 0);
    int slanted = d.AddLine(1, 0, 0, 4, 4);
    int circle = d.AddCircle(0, 0, 10);
    int arc = d.AddArc(10, 0, 0, 10, 0, 0, 10);
    int point = d.AddPoint(1, 3, 3);
    // E is filled in for refused rows too. It then equals the marker set before the call, so the
    // same comparison proves both a right result and an untouched output.
    struct TCase {
        const char *Name;
        int Index, Mode;
        TDoublePoint B, M;
        bool Mirror;
        bool Ok;
        TDoublePoint E;
        // clang-format off
    } cases[] = {
        {"parallel to a horizontal line: M's x on the horizontal through B", horizontal, 0, pt(2, 3), pt(5, 7), false, true, pt(5, 3)},
        {"perpendicular to a horizontal line", horizontal, 1, pt(2, 3), pt(5, 7), false, true, pt(2, 7)},
        {"parallel to a slanted line", slanted, 0, pt(0, 2), pt(4, 0), false, true, pt(1, 3)},
        {"perpendicular to a slanted line", slanted, 1, pt(0, 0), pt(4, 0), false, true, pt(2, -2)},
        {"mirrored: 2E - Q", horizontal, 0, pt(2, 3), pt(5, 7), true, true, pt(9, 5)},
        {"tangent of a circle at B", circle, 0, pt(10, 0), pt(3, 4), false, true, pt(10, 4)},
        {"normal of a circle at B", circle, 1, pt(10, 0), pt(3, 4), false, true, pt(3, 0)},
        {"tangent of an arc's circle", arc, 0, pt(0, 10), pt(3, 4), false, true, pt(3, 10)},
        {"other mode", horizontal, 2, pt(2, 3), pt(5, 7), false, false, pt(-1, -1)},
        {"a point entity", point, 0, pt(2, 3), pt(5, 7), false, false, pt(-1, -1)},
        {"B at the centre: no radius", circle, 0, pt(0, 0), pt(5, 7), false, false, pt(-1, -1)},
    };
    // clang-format on
    for (const TCase &c : cases) {
        // Adds the row's name to each failure reported during this pass of the loop, including
        // those raised inside the helpers.
        SCOPED_TRACE(c.Name);
        TDoublePoint e = pt(-1, -1);
        // The last argument is Q, the mirror point, and it is the same for each row. It shows just
        // in the mirrored row: the foot is (5, 3), and 2 * (5, 3) - (1, 1) gives (9, 5).
        EXPECT_EQ(d.LineParallelPerpendicular(c.Index, c.B, c.M, c.Mode, c.Mirror, e, pt(1, 1)), c.Ok);
        expectPoint(e, c.E.X, c.E.Y);
    }
}

// Two tangents can be drawn from an outside point, and the last argument chooses between them: the
// touching point on its side is the one returned. A point inside or on the circle, and a line
// entity, are refused.
TEST(DrawConstruct, TangentFromAPointTakesTheSidePointsSide) {
    TDraw d;
    int circle = d.AddCircle(0, 0, 5);
    int arc = d.AddArc(0, -5, 0, 5, 0, 0, 5); // the right half; its full circle counts
    int ellipse = d.AddEllipse(0, 0, 4, 2, 30, 0, 2 * 3.14159265358979, 0.1);
    int line = d.AddLine(1, 0, 0, 1, 1);
    for (int index : {circle, arc}) {
        for (double side : {1.0, -1.0}) {
            // Packs slot and side into one number for the failure message: slots 0 and 1 with
            // sides 1 and -1 give 1, -1, 11 and 9.
            SCOPED_TRACE(index * 10 + side);
            TDoublePoint t;
            ASSERT_TRUE(d.TangentLineFromPoint(index, t, pt(10, 0), pt(3, side)));
            // With the centre at the origin, radius 5 and P at distance 10, the touching point has
            // x = 25 / 10 = 2.5 and y = sqrt(25 - 6.25) = sqrt(18.75), above or below the axis
            // according to the side point.
            expectPoint(t, 2.5, side * std::sqrt(18.75));
            // A tangent point sees P and the centre at a right angle.
            EXPECT_NEAR((t.X - 0) * (t.X - 10) + t.Y * t.Y, 0.0, Eps);
        }
    }
    // The marker has to survive all three refused calls before it is compared. The same variable
    // then takes the ellipse's result.
    TDoublePoint t = pt(-1, -1);
    EXPECT_FALSE(d.TangentLineFromPoint(circle, t, pt(1, 1), pt(0, 3))); // inside
    EXPECT_FALSE(d.TangentLineFromPoint(circle, t, pt(5, 0), pt(0, 3))); // on it
    EXPECT_FALSE(d.TangentLineFromPoint(line, t, pt(10, 0), pt(0, 3)));
    expectPoint(t, -1, -1);

    TDoublePoint t1, t2;
    // The geometry helper supplies both touching points as the expected values. The side point (0,
    // -100) lies far below the ellipse and must select the second of them.
    ASSERT_TRUE(EllipseTangentPoints(9, 1, 0, 0, 4, 2, 30, t1.X, t1.Y, t2.X, t2.Y));
    ASSERT_TRUE(d.TangentLineFromPoint(ellipse, t, pt(9, 1), pt(0, -100)));
    expectPoint(t, t2.X, t2.Y);
}

// Picks on the same side of the centre line ask for an outer tangent, picks on opposite sides for
// an inner one. An inner tangent needs the centres further apart than the sum of the radii. At
// distance 4 with radii 1 and 1 it exists; at 1 or 2 it does not, and the outer tangent on the
// first pick's side is returned instead.
TEST(DrawConstruct, CommonTangentChosenByThePickSides) {
    struct TCase {
        const char *Name;
        double X2, R2;
        TDoublePoint Pick1, Pick2;
        bool Ok;
        TDoublePoint T1, T2; // for inner tangents only the sides are checked
        bool Inner;
        // clang-format off
    } cases[] = {
        {"apart, both above: outer above", 4, 1, pt(0, 2), pt(4, 2), true, pt(0, 1), pt(4, 1), false},
        {"apart, both below: outer below", 4, 1, pt(0, -2), pt(4, -2), true, pt(0, -1), pt(4, -1), false},
        {"apart, opposite sides: inner, first above", 4, 1, pt(0, 2), pt(4, -2), true, {}, {}, true},
        {"crossing, opposite sides: outer on the first pick's side", 1, 1, pt(0, -2), pt(1, 2), true, pt(0, -1), pt(1, -1), false},
        {"touching outside, opposite sides: outer", 2, 1, pt(0, 2), pt(2, -2), true, pt(0, 1), pt(2, 1), false},
        {"one inside the other", 0.5, 0.2, pt(0, 2), pt(0, 2), false, {}, {}, false},
    };
    // clang-format on
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraw d;
        int a = d.AddCircle(0, 0, 1);
        // The second entity is an arc that goes nearly the whole way round, its end just 0.001
        // short of its start. The table therefore also covers an arc being treated by its circle.
        int b = d.AddArc(c.X2 + c.R2, 0, c.X2 + c.R2 - 0.001, -0.001, c.X2, 0, c.R2);
        TDoublePoint t1 = pt(-9, -9), t2 = pt(-9, -9);
        // An ASSERT in the test body ends the whole test, because the checks below would otherwise
        // measure points that were not computed.
        ASSERT_EQ(d.CommonTangents(a, b, t1, t2, c.Pick1, c.Pick2), c.Ok);
        if (!c.Ok) {
            expectPoint(t1, -9, -9);
            continue;
        }
        // A common tangent: each circle at its radius from the line through both points.
        EXPECT_NEAR(PointLineDistance(0, 0, t1.X, t1.Y, t2.X, t2.Y), 1, Eps);
        // This and the check before it are the full condition for a common tangent, so they hold
        // for inner tangents as well, whose points the table leaves out.
        EXPECT_NEAR(PointLineDistance(c.X2, 0, t1.X, t1.Y, t2.X, t2.Y), c.R2, Eps);
        // The inner row has its first pick above and its second below, and the touching points
        // must follow. For radius 1 at distance 4 they are about (0.5, 0.87) and (3.5, -0.87), and
        // the tangent crosses the axis at (2, 0).
        if (c.Inner) {
            EXPECT_GT(t1.Y, 0);
            EXPECT_LT(t2.Y, 0);
        } else {
            expectPoint(t1, c.T1.X, c.T1.Y);
            expectPoint(t2, c.T2.X, c.T2.Y);
        }
    }
    TDraw d;
    int line = d.AddLine(1, 0, 0, 1, 0);
    int circle = d.AddCircle(0, 0, 1);
    TDoublePoint t1, t2;
    EXPECT_FALSE(d.CommonTangents(line, circle, t1, t2, pt(0, 1), pt(0, 1)));
}

// The first output is the foot of the arc's centre on the line, the second the point of the arc's
// circle towards that foot. For centre (1, 5), radius 2 and the X axis these are (1, 0) and (1, 5
// - 2) = (1, 3).
TEST(DrawConstruct, LineToArcLinkTakesOnlyLineThenArc) {
    TDraw d;
    int line = d.AddLine(1, -5, 0, 5, 0);
    // This is the upper half of the circle, while the expected point (1, 3) is at its bottom. The
    // result is thus taken from the full circle, even where the arc is not drawn.
    int arc = d.AddArc(3, 5, -1, 5, 1, 5, 2);
    int circle = d.AddCircle(1, 5, 2);
    TDoublePoint f, a;
    ASSERT_TRUE(d.LineArcTangentPoint(line, arc, f, a));
    expectPoint(f, 1, 0);
    expectPoint(a, 1, 3);
    // Both the reversed order and a circle in place of the arc are refused, and both calls share
    // these markers.
    TDoublePoint f2 = pt(-1, -1), a2 = pt(-1, -1);
    EXPECT_FALSE(d.LineArcTangentPoint(arc, line, f2, a2));
    EXPECT_FALSE(d.LineArcTangentPoint(line, circle, f2, a2));
    expectPoint(f2, -1, -1);
    expectPoint(a2, -1, -1);
}

// The arc is centred on the crossing of the two lines and sweeps from one to the other in the
// quadrant given by the picks. Since it turns counter-clockwise, the start can lie on either line.
// With picks to the right and below, the directions are 0 and 270 degrees, so it starts at 270, at
// (0, -2), and turns 90 degrees up to the X axis.
TEST(DrawConstruct, TangentArcOfTwoLinesStartsWhereTheCounterClockwiseTurnBegins) {
    struct TCase {
        const char *Name;
        TDoublePoint Pick1, Pick2;
        TDoublePoint Start;
        double Angle;
        // clang-format off
    } cases[] = {
        {"first quadrant: from the first line", pt(5, 1), pt(1, 5), pt(2, 0), 90},
        {"fourth quadrant: from the second line", pt(5, 1), pt(1, -5), pt(0, -2), 90},
        {"second quadrant", pt(-5, 1), pt(1, 5), pt(0, 2), 90},
    };
    // clang-format on
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraw d;
        int x = d.AddLine(1, -10, 0, 10, 0);
        int y = d.AddLine(1, 0, -10, 0, 10);
        TDoublePoint start, centre;
        double angle = 0;
        ASSERT_TRUE(d.TangentArcTwoLines(x, y, c.Pick1, c.Pick2, 2, start, centre, angle));
        expectPoint(start, c.Start.X, c.Start.Y);
        expectPoint(centre, 0, 0);
        EXPECT_NEAR(angle, c.Angle, 1e-9);
    }
    // Refused input: parallel lines, which have no crossing to serve as centre, and a circle in
    // place of the second line. Start and angle must keep their markers.
    TDraw d;
    int a = d.AddLine(1, 0, 0, 10, 0);
    int b = d.AddLine(1, 0, 3, 10, 3);
    int circle = d.AddCircle(0, 0, 1);
    TDoublePoint start = pt(-1, -1), centre = pt(-1, -1);
    double angle = -1;
    EXPECT_FALSE(d.TangentArcTwoLines(a, b, pt(1, 0), pt(1, 3), 2, start, centre, angle));
    EXPECT_FALSE(d.TangentArcTwoLines(a, circle, pt(1, 0), pt(1, 1), 2, start, centre, angle));
    expectPoint(start, -1, -1);
    EXPECT_EQ(angle, -1);
}

// ---- Circles touching one, two and three entities ----

struct TCircleCase {
    const char *Name;
    int Mode;
    bool RadiusGiven;
    TDoublePoint P1, P2;
    // These choose between solutions where the points leave the choice open. With P1 = (5, 0)
    // outside a circle of radius 2 and P2 equal to P1, Sel1 = 0 gives the far circle of radius 3.5
    // and Sel1 = 1 the near one of radius 1.5.
    uint8_t Sel1, Sel2;
    double R; // the given radius in
    bool Ok;
    std::vector<TDoublePoint> Through; // points the circle passes through
    // Left empty where the centre has no handy closed form. Such a row is still held to the
    // tangency and to the points in Through.
    std::optional<TDoublePoint> Centre;
    // The default lets rows without a Centre leave the last initialiser out.
    double ExpectR = 0; // checked when Centre is given
};

// The shared verdict on one circle. It does not trust the returned radius by itself: the radius
// must fit each touched entity and each point in Through, and match the expected value where one
// is given. Its ASSERT returns from this function alone, so the caller's own checks still run.
void checkCircle(TDraw &d, const std::vector<int> &touched, const TCircleCase &c, bool ok,
                 const TDoublePoint &centre, double r) {
    ASSERT_EQ(ok, c.Ok);
    if (!ok)
        return;
    for (int index : touched)
        expectTouches(d, index, centre, r);
    for (const TDoublePoint &p : c.Through)
        EXPECT_NEAR(dist(centre, p), r, Eps);
    if (c.Centre) {
        expectPoint(centre, c.Centre->X, c.Centre->Y, Eps);
        EXPECT_NEAR(r, c.ExpectR, Eps);
    }
}

// For one entity, mode 0 centres the circle on P1, mode 1 passes it through P1 along the shortest
// or longest way to the entity, and mode 2 passes it through P1 with either a second point or a
// given radius. An arc is refused, even one that covers part of an accepted circle.
TEST(DrawConstruct, CircleTangentToOneEntityByKindAndMode) {
    TDraw d;
    int line = d.AddLine(1, -10, 0, 10, 0);
    int circle = d.AddCircle(0, 0, 2);
    int arc = d.AddArc(2, 0, -2, 0, 0, 0, 2);
    // Touches is false for the one row where a circle about P1 gets a given radius: its centre is
    // 3 from the line but its radius is 1.5, so tangency is not demanded. In mode 1, P1 = (5, 0)
    // and a circle of radius 2 span the diameter from 5 to 2, radius 1.5, or from 5 to -2, radius
    // 3.5. In mode 2, a circle through (0, 2) touching the X axis needs a radius of at least 1,
    // which is why 0.5 is refused.
    struct TRow {
        int Index;
        bool Touches;
        TCircleCase Case;
        // clang-format off
    } rows[] = {
        {line, true, {"line 0: centre P1, radius to the line", 0, false, pt(1, 3), pt(1, 3), 0, 0, 0, true, {}, pt(1, 3), 3}},
        {line, false, {"line 0: given radius", 0, true, pt(1, 3), pt(1, 3), 0, 0, 1.5, true, {}, pt(1, 3), 1.5}},
        {line, true, {"line 1: through P1, touching at its foot", 1, false, pt(1, 3), pt(0, 0), 0, 0, 0, true, {pt(1, 3), pt(1, 0)}, pt(1, 1.5), 1.5}},
        {line, true, {"line 2: through two points", 2, false, pt(-1, 2), pt(1, 2), 0, 0, 0, true, {pt(-1, 2), pt(1, 2)}, pt(0, 1.25), 1.25}},
        {line, true, {"line 2: through two points, other root", 2, false, pt(-1, 2), pt(2, 3), 1, 0, 0, true, {pt(-1, 2), pt(2, 3)}, {}}},
        {line, true, {"line 2: given radius, Q's side", 2, true, pt(0, 2), pt(3, 0), 0, 0, 2, true, {pt(0, 2)}, pt(2, 2), 2}},
        {line, true, {"line 2: given radius too small", 2, true, pt(0, 2), pt(3, 0), 0, 0, 0.5, false, {}, {}}},
        {line, true, {"line 1: P1 on the line gives radius 0", 1, false, pt(1, 0), pt(0, 0), 0, 0, 0, false, {}, {}}},
        {circle, true, {"circle 0: P2 near, radius D - R0", 0, false, pt(5, 0), pt(5.1, 0), 0, 0, 0, true, {}, pt(5, 0), 3}},
        {circle, true, {"circle 0: P2 far, radius D + R0", 0, false, pt(5, 0), pt(20, 0), 0, 0, 0, true, {}, pt(5, 0), 7}},
        {circle, true, {"circle 0: P1 inside, P2 near: no circle", 0, false, pt(1, 0), pt(1.01, 0), 0, 0, 0, false, {}, {}}},
        {circle, true, {"circle 1: outside, P2 near: near crossing", 1, false, pt(5, 0), pt(4, 0), 0, 0, 0, true, {pt(5, 0)}, pt(3.5, 0), 1.5}},
        {circle, true, {"circle 1: outside, P2 far: far crossing", 1, false, pt(5, 0), pt(15, 0), 0, 0, 0, true, {pt(5, 0)}, pt(1.5, 0), 3.5}},
        {circle, true, {"circle 1: outside, P2 = P1, selector 0: far", 1, false, pt(5, 0), pt(5, 0), 0, 0, 0, true, {pt(5, 0)}, pt(1.5, 0), 3.5}},
        {circle, true, {"circle 1: outside, P2 = P1, selector 1: near", 1, false, pt(5, 0), pt(5, 0), 1, 0, 0, true, {pt(5, 0)}, pt(3.5, 0), 1.5}},
        {circle, true, {"circle 1: inside, P2 near: near crossing", 1, false, pt(1, 0), pt(1.5, 0), 0, 0, 0, true, {pt(1, 0)}, pt(1.5, 0), 0.5}},
        {circle, true, {"circle 1: inside, P2 far: far crossing", 1, false, pt(1, 0), pt(4, 0), 0, 0, 0, true, {pt(1, 0)}, pt(-0.5, 0), 1.5}},
        {circle, true, {"circle 1: inside, P2 = P1, second selector 0: near", 1, false, pt(1, 0), pt(1, 0), 1, 0, 0, true, {pt(1, 0)}, pt(1.5, 0), 0.5}},
        {circle, true, {"circle 1: inside, P2 = P1, second selector 1: far", 1, false, pt(1, 0), pt(1, 0), 0, 1, 0, true, {pt(1, 0)}, pt(-0.5, 0), 1.5}},
        {circle, true, {"circle 1: on the circle, near: radius 0", 1, false, pt(2, 0), pt(2.1, 0), 0, 0, 0, false, {}, {}}},
        {circle, true, {"circle 2: through two points", 2, false, pt(3, 1), pt(3, -1), 0, 0, 0, true, {pt(3, 1), pt(3, -1)}, {}}},
        {circle, true, {"circle 2: through two points, other root", 2, false, pt(3, 1), pt(3, -1), 1, 0, 0, true, {pt(3, 1), pt(3, -1)}, {}}},
        {circle, true, {"circle 2: given radius, outside", 2, true, pt(4, 0), pt(4, 1), 1, 0, 2, true, {pt(4, 0)}, {}}},
        {circle, true, {"circle 2: given radius, enclosing", 2, true, pt(4, 0), pt(4, 1), 0, 0, 4, true, {pt(4, 0)}, {}}},
        {arc, true, {"an arc is not taken", 0, false, pt(5, 0), pt(5.1, 0), 0, 0, 0, false, {}, {}}},
        {line, true, {"unknown mode", 3, false, pt(1, 3), pt(1, 3), 0, 0, 0, false, {}, {}}},
    };
    // clang-format on
    for (const TRow &row : rows) {
        const TCircleCase &c = row.Case;
        SCOPED_TRACE(c.Name);
        // The radius goes both ways: it carries the given value in and the result out. A refused
        // call must leave it as it was, which the else branch below compares.
        double r = c.R;
        TDoublePoint centre = pt(-99, -99), tl = pt(-99, -99), br = pt(-99, -99);
        bool ok = d.CircleTangentTo1(row.Index, c.Mode, c.RadiusGiven, c.P1, c.P2, c.Sel1, c.Sel2, r, centre,
                                     tl, br);
        checkCircle(d, row.Touches ? std::vector<int>{row.Index} : std::vector<int>{}, c, ok, centre, r);
        if (ok) {
            // The two corners are those of the box around the circle, with Y pointing up: the
            // first has the smaller X and the larger Y.
            expectPoint(tl, centre.X - r, centre.Y + r);
            expectPoint(br, centre.X + r, centre.Y - r);
        } else {
            EXPECT_EQ(r, c.R); // outputs as they were
            expectPoint(centre, -99, -99);
        }
    }
}

// Two lines, two circles, a line with a circle and a circle with an arc are accepted, the mixed
// pairs in either order. Two arcs, or a line with an arc, are refused. Mode 1 puts the circle
// between the entities and is not available for two lines; modes 2 and 3 work from a point or a
// given radius.
TEST(DrawConstruct, CircleTangentToTwoEntitiesByKindsAndOrder) {
    TDraw d;
    int xAxis = d.AddLine(1, -10, 0, 10, 0);
    int yAxis = d.AddLine(1, 0, -10, 0, 10);
    int high = d.AddCircle(0, 5, 1);
    int left = d.AddCircle(0, 0, 1);
    int right = d.AddCircle(10, 0, 1);
    int rightArc = d.AddArc(11, 0, 9, 0, 10, 0, 1);
    // Two circles of radius 3 with centres 8 apart make the given-radius rows exact. A circle of
    // radius 2 touching both from outside has its centre 3 + 2 = 5 from each, at (4, 3) or (4,
    // -3). Radius 8 enclosing both gives 8 - 3 = 5 and so the same centre.
    int c3 = d.AddCircle(0, 0, 3);
    int c3b = d.AddArc(11, 0, 5, 0, 8, 0, 3);
    int highArc = d.AddArc(1, 5, -1, 5, 0, 5, 1);
    // In the mode 1 rows the gap fixes the size: between circles ending at x = 1 and x = 9 the
    // centre is 5 and the radius 4. For the X axis and the circle about (0, 5), a Q near the foot
    // gives radius 2 up to y = 4, and a far one radius 3 up to y = 6. The line and circle rows
    // with typed radii 1 and 7 still demand a circle through (3, 1), so the point decides and the
    // typed value is replaced.
    struct TRow {
        int I1, I2;
        TCircleCase Case;
        // clang-format off
    } rows[] = {
        {xAxis, yAxis, {"line, line, given radius: the guide's bisector", 2, true, pt(3, 3), {}, 0, 0, 1, true, {}, pt(1, 1), 1}},
        {xAxis, yAxis, {"line, line, given radius, other quadrant", 3, true, pt(-3, 3), {}, 0, 0, 1, true, {}, pt(-1, 1), 1}},
        {xAxis, yAxis, {"line, line through a point", 2, false, pt(1, 2), {}, 0, 0, 0, true, {pt(1, 2)}, {}}},
        {xAxis, yAxis, {"line, line through a point, other root", 3, false, pt(1, 2), {}, 1, 0, 0, true, {pt(1, 2)}, {}}},
        {xAxis, yAxis, {"line, line in mode 1: none", 1, false, pt(1, 2), {}, 0, 0, 0, false, {}, {}}},
        {xAxis, high, {"line, circle between: Q near the foot", 1, false, pt(0, 0.5), {}, 0, 0, 0, true, {}, pt(0, 2), 2}},
        {high, xAxis, {"circle, line between: Q far", 1, false, pt(0, 9), {}, 0, 0, 0, true, {}, pt(0, 3), 3}},
        {xAxis, high, {"line, circle through a point", 2, false, pt(3, 1), {}, 0, 0, 0, true, {pt(3, 1)}, {}}},
        {high, xAxis, {"circle, line through a point, other side", 2, false, pt(3, 1), {}, 1, 0, 0, true, {pt(3, 1)}, {}}},
        {xAxis, high, {"line, circle with a typed radius: through the point", 2, true, pt(3, 1), {}, 0, 0, 1, true, {pt(3, 1)}, {}}},
        {high, xAxis, {"circle, line with a typed radius, mode 3", 3, true, pt(3, 1), {}, 1, 0, 7, true, {pt(3, 1)}, {}}},
        {left, right, {"circle, circle between on the centre line", 1, false, pt(5, 0), {}, 1, 0, 0, true, {}, pt(5, 0), 4}},
        {left, rightArc, {"circle, arc between", 1, false, pt(5, 0), {}, 1, 0, 0, true, {}, pt(5, 0), 4}},
        {rightArc, left, {"arc, circle between", 1, false, pt(5, 0), {}, 1, 0, 0, true, {}, pt(5, 0), 4}},
        {c3, c3b, {"circle, arc with a given radius", 2, true, pt(4, 3), {}, 0, 0, 2, true, {}, pt(4, 3), 2}},
        {left, right, {"circle, circle through a point", 2, false, pt(5, 4), {}, 0, 0, 0, true, {pt(5, 4)}, {}}},
        {left, rightArc, {"circle, arc through a point", 3, false, pt(5, -4), {}, 1, 0, 0, true, {pt(5, -4)}, {}}},
        {rightArc, left, {"arc, circle through a point", 2, false, pt(5, 4), {}, 0, 1, 0, true, {pt(5, 4)}, {}}},
        {c3b, c3, {"arc, circle with a given radius", 3, true, pt(4, -3), {}, 0, 0, 2, true, {}, pt(4, -3), 2}},
        {c3, c3b, {"circle, arc with a given radius enclosing both", 2, true, pt(4, 1), {}, 0, 0, 8, true, {}, pt(4, 3), 8}},
        {left, right, {"circle, circle through a point, opposite senses", 3, false, pt(5, 4), {}, 1, 1, 0, true, {pt(5, 4)}, {}}},
        {rightArc, c3b, {"arc, arc: none", 1, false, pt(5, 0), {}, 1, 0, 0, false, {}, {}}},
        {rightArc, xAxis, {"arc, line: none", 2, false, pt(3, 1), {}, 0, 0, 0, false, {}, {}}},
        {xAxis, rightArc, {"line, arc: none", 2, false, pt(3, 1), {}, 0, 0, 0, false, {}, {}}},
        {highArc, xAxis, {"arc first, line second: none", 2, false, pt(3, 1), {}, 0, 0, 0, false, {}, {}}},
        {high, xAxis, {"circle first, line second: works", 2, false, pt(3, 1), {}, 0, 0, 0, true, {pt(3, 1)}, {}}},
        {left, right, {"unknown mode", 0, false, pt(5, 0), {}, 1, 0, 0, false, {}, {}}},
    };
    // clang-format on
    for (const TRow &row : rows) {
        const TCircleCase &c = row.Case;
        SCOPED_TRACE(c.Name);
        double r = c.R;
        // The box corners start unset because they are looked at just after a successful call.
        TDoublePoint centre = pt(-99, -99), tl, br;
        bool ok = d.CircleTangentTo2(row.I1, row.I2, c.Mode, c.RadiusGiven, c.P1, c.P2, c.Sel1, c.Sel2, r,
                                     centre, tl, br);
        checkCircle(d, {row.I1, row.I2}, c, ok, centre, r);
        if (ok)
            expectPoint(br, centre.X + r, centre.Y - r);
    }
}

// Accepted are three lines, two lines with a circle in any position, three circles, and two
// circles followed by a line. With two circles the order counts: the rows with the line first or
// in the middle are refused, and so is an arc.
TEST(DrawConstruct, CircleTangentToThreeEntitiesByKindsAndOrder) {
    TDraw d;
    int xAxis = d.AddLine(1, -20, 0, 20, 0);
    int yAxis = d.AddLine(1, 0, -20, 0, 20);
    int slant = d.AddLine(1, 0, 6, 6, 0);
    int near = d.AddCircle(5, 5, 1);
    int a = d.AddCircle(-3, 3, 1);
    int b = d.AddCircle(3, 3, 1);
    int top = d.AddCircle(0, 8, 1);
    int far = d.AddCircle(4, 4, 1.5);
    int arc = d.AddArc(6, 5, 4, 5, 5, 5, 1);
    // The axes and the slanted line form a right triangle with legs 6 and hypotenuse 6 * sqrt(2).
    // Its incircle radius is (6 + 6 - 6 * sqrt(2)) / 2, about 1.757, and its centre lies that far
    // from both axes.
    const double ir = 6 - 3 * std::sqrt(2.0); // the triangle's incircle radius
    struct TRow {
        int I1, I2, I3;
        TDoublePoint P1, P2, P3;
        bool Ok;
        std::optional<TDoublePoint> Centre;
        double R;
        // Defaults, so that just the rows asking for another solution need to name the selectors.
        // R is not read when Centre is empty.
        uint8_t Sel1 = 0, Sel2 = 0;
        // clang-format off
    } rows[] = {
        {xAxis, yAxis, slant, pt(ir, 0), pt(0, ir), pt(3, 3), true, pt(ir, ir), ir},
        {xAxis, yAxis, near, pt(2, 0), pt(0, 2), pt(4.3, 4.3), true, {}, 0},
        {xAxis, near, yAxis, pt(2, 0), pt(4.3, 4.3), pt(0, 2), true, {}, 0},
        {near, xAxis, yAxis, pt(4.3, 4.3), pt(2, 0), pt(0, 2), true, {}, 0},
        {a, far, xAxis, pt(-2.5, 2.2), pt(3, 3), pt(0, 0), true, {}, 0},
        {a, far, xAxis, pt(-2.5, 2.2), pt(3, 3), pt(0, 0), true, {}, 0, 1, 1},
        {xAxis, near, yAxis, pt(2, 0), pt(4.3, 4.3), pt(0, 2), true, {}, 0, 1, 0},
        {a, b, top, pt(-2, 3), pt(2, 3), pt(0, 7), true, {}, 0},
        {xAxis, a, b, pt(0, 0), pt(-2.5, 2.2), pt(2.5, 2.2), false, {}, 0},
        {a, xAxis, b, pt(-2.5, 2.2), pt(0, 0), pt(2.5, 2.2), false, {}, 0},
        {xAxis, yAxis, arc, pt(2, 0), pt(0, 2), pt(4.3, 4.3), false, {}, 0},
    };
    // clang-format on
    for (const TRow &row : rows) {
        SCOPED_TRACE(std::to_string(row.I1) + "," + std::to_string(row.I2) + "," + std::to_string(row.I3));
        TDoublePoint centre = pt(-99, -99);
        // No circle can have this radius, so finding it again after a refused call shows that the
        // output was not written.
        double r = -1;
        bool ok =
            d.CircleTangentTo3(row.I1, row.I2, row.I3, row.P1, row.P2, row.P3, row.Sel1, row.Sel2, centre, r);
        ASSERT_EQ(ok, row.Ok);
        if (!ok) {
            EXPECT_EQ(r, -1);
            continue;
        }
        for (int index : {row.I1, row.I2, row.I3})
            expectTouches(d, index, centre, r);
        if (row.Centre) {
            expectPoint(centre, row.Centre->X, row.Centre->Y, Eps);
            EXPECT_NEAR(r, row.R, Eps);
        }
    }
}

// ---- Corners ----

struct TCornerDoc {
    // Holds a fresh drawing for each row, so that no undo record or slot carries over. The two
    // lines take slots 0 and 1, and whatever a corner adds is therefore found from slot 2 on.
    TDraw d;
    int l1, l2;
    TCornerDoc(TLineEnds a, TLineEnds b) {
        l1 = d.AddLine(1, a.X1, a.Y1, a.X2, a.Y2);
        l2 = d.AddLine(1, b.X1, b.Y1, b.X2, b.Y2);
    }
};

TEST(DrawConstruct, TwoLineCornersByModeAndTrim) {
    // Mode 0 rounds with radius Size1. Mode 2 cuts a chamfer that starts Size1 along the first
    // line at Size2 degrees to it. Mode 4 brings both lines to their crossing. Trim 0 shortens
    // both lines, 1 the first and 2 neither, but the pointed row with Trim 2 still moves both. At
    // 30 degrees and distance 2 the second line is cut at 2 * tan(30), about 1.155.
    struct TCase {
        const char *Name;
        TLineEnds A, B;
        int Mode, Trim;
        double Size1, Size2;
        TLineEnds NewA, NewB;
        char Added; // 'A', 'L' or 0
        // Counts the added entity and each changed line. Rounding with both lines trimmed gives 1
        // + 2 = 3, and with a saved copy per moved line the undo count grows by 3 + 2 = 5. A
        // pointed corner adds nothing and gives 2 + 2 = 4.
        int Records;
        // clang-format off
    } cases[] = {
        {"round, trim both", {0, 0, 10, 0}, {0, 0, 0, 10}, 0, 0, 2, 0, {2, 0, 10, 0}, {0, 2, 0, 10}, 'A', 3},
        {"round, lines crossing: the picked halves stay", {-5, 0, 10, 0}, {0, 10, 0, -5}, 0, 0, 2, 0, {2, 0, 10, 0}, {0, 10, 0, 2}, 'A', 3},
        {"round, trim the first only", {0, 0, 10, 0}, {0, 0, 0, 10}, 0, 1, 2, 0, {2, 0, 10, 0}, {0, 0, 0, 10}, 'A', 2},
        {"round, no trimming", {0, 0, 10, 0}, {0, 0, 0, 10}, 0, 2, 2, 0, {0, 0, 10, 0}, {0, 0, 0, 10}, 'A', 1},
        {"chamfer 2 at 45 degrees", {0, 0, 10, 0}, {0, 0, 0, 10}, 2, 0, 2, 45, {2, 0, 10, 0}, {0, 2, 0, 10}, 'L', 3},
        {"chamfer at 30 degrees", {0, 0, 10, 0}, {0, 0, 0, 10}, 2, 0, 2, 30, {2, 0, 10, 0}, {0, 2 * std::tan(30 * std::numbers::pi / 180), 0, 10}, 'L', 3},
        {"pointed: lines that do not reach are lengthened", {2, 0, 10, 0}, {0, 10, 0, 3}, 4, 2, 0, 0, {0, 0, 10, 0}, {0, 10, 0, 0}, 0, 2},
        {"pointed: a line past the corner is cut back", {-5, 0, 10, 0}, {0, 3, 0, 10}, 4, 0, 0, 0, {0, 0, 10, 0}, {0, 0, 0, 10}, 0, 2},
    };
    // clang-format on
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCornerDoc doc(c.A, c.B);
        int undoBefore = doc.d.UndoCount();
        // The picks lie on the positive halves of the axes and decide what stays. For a line from
        // -5 to 10 rounded with radius 2, the part from 2 to 10 is kept.
        doc.d.Corner(doc.l1, doc.l2, c.Mode, c.Trim, pt(5, 0.1), pt(0.1, 5), c.Size1, c.Size2);
        expectLine(doc.d, doc.l1, c.NewA);
        expectLine(doc.d, doc.l2, c.NewB);
        std::vector<int> arcs = addedOfKind(doc.d, 2, 'A'), lines = addedOfKind(doc.d, 2, 'L');
        EXPECT_EQ(arcs.size(), c.Added == 'A' ? 1u : 0u);
        EXPECT_EQ(lines.size(), c.Added == 'L' ? 1u : 0u);
        // Records plus one saved copy per moved line.
        EXPECT_EQ(doc.d.UndoCount() - undoBefore, c.Records + (c.Records - (c.Added ? 1 : 0)));
        if (c.Added == 'A') {
            TArcNode *arc = doc.d.Graph.GetArc(arcs[0]);
            // The quarter circle about (2, 2) from (0, 2) to (2, 0), bulging toward the corner.
            EXPECT_NEAR(arc->R, 2, 1e-9);
            EXPECT_NEAR(arc->Cx, 2, 1e-9);
            EXPECT_NEAR(arc->Cy, 2, 1e-9);
            EXPECT_NEAR(arc->Sx, 0, 1e-9);
            EXPECT_NEAR(arc->Sy, 2, 1e-9);
            EXPECT_NEAR(arc->Ex, 2, 1e-9);
            EXPECT_NEAR(arc->Ey, 0, 1e-9);
        }
        // The chamfer runs from the cut on the second line to the cut on the first, so its start
        // is taken from the row's new second line and its end is (2, 0).
        if (c.Added == 'L')
            expectLine(doc.d, lines[0], {0, c.NewB.Y1, 2, 0});
        // One undo takes the whole corner back.
        doc.d.Undo();
        EXPECT_EQ(doc.d.UndoCount(), undoBefore);
        expectLine(doc.d, doc.l1, c.A);
        expectLine(doc.d, doc.l2, c.B);
        // The undo must also remove the added entity, not just restore the lines.
        EXPECT_EQ(doc.d.CountNodes(), 2);
    }
}

// The rounding arc touches both entities at its ends.
void expectFillet(TDraw &d, int arcIndex, int e1, int e2, double r) {
    // Reads the fillet from the graph and tests it against both entities as they are after the
    // corner. It needs no expected centre, so it serves lines, arcs and circles at any angle.
    TArcNode *f = d.Graph.GetArc(arcIndex);
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(f->R, r, 1e-9);
    TDoublePoint c = pt(f->Cx, f->Cy);
    expectTouches(d, e1, c, r);
    expectTouches(d, e2, c, r);
    EXPECT_NEAR(Distance(f->Sx, f->Sy, f->Cx, f->Cy), r, 1e-9);
    EXPECT_NEAR(Distance(f->Ex, f->Ey, f->Cx, f->Cy), r, 1e-9);
    // The short way round.
    EXPECT_LT(VertexAngle(f->Sx, f->Sy, f->Ex, f->Ey, f->Cx, f->Cy), 180.0);
}

TEST(DrawConstruct, SlantedCornersTouchBothLinesWhicheverIsPickedFirst) {
    // Away from the origin, so that a formula which forgets to add the corner's position would
    // fail.
    const TDoublePoint v = pt(1, 1);
    for (double opening : {30.0, 75.0, 120.0, 160.0}) {
        for (bool swapped : {false, true}) {
            SCOPED_TRACE(std::to_string(opening) + (swapped ? " swapped" : ""));
            // Legs from V at 20 degrees and at 20 + opening, each 10 long, drawn away from V.
            TDoublePoint a = PolarPoint(20, 10, v.X, v.Y), b = PolarPoint(20 + opening, 10, v.X, v.Y);
            TDoublePoint pa = PolarPoint(20, 6, v.X, v.Y), pb = PolarPoint(20 + opening, 6, v.X, v.Y);
            TDraw d;
            int la = d.AddLine(1, v.X, v.Y, a.X, a.Y);
            // Drawn towards V, while the other leg is drawn away from it. The corner thus has to
            // move the start of one line and the end of the other.
            int lb = d.AddLine(1, b.X, b.Y, v.X, v.Y);
            if (swapped)
                d.Corner(lb, la, 0, 0, pb, pa, 0.7, 0);
            else
                d.Corner(la, lb, 0, 0, pa, pb, 0.7, 0);
            std::vector<int> arcs = addedOfKind(d, 2, 'A');
            ASSERT_EQ(arcs.size(), 1u);
            expectFillet(d, arcs[0], la, lb, 0.7);
            TArcNode *f = d.Graph.GetArc(arcs[0]);
            TLineNode *na = d.Graph.GetLine(la), *nb = d.Graph.GetLine(lb);
            // The lines now end where the arc does, and keep their far ends.
            double along = 0.7 / std::tan(opening / 2 * std::numbers::pi / 180);
            // The fillet touches each leg at r / tan(opening / 2) from the corner: 0.7 / tan(60)
            // is about 0.40 for 120 degrees, and 0.7 / tan(15) about 2.61 for 30, still well
            // within legs of length 10.
            EXPECT_NEAR(Distance(na->Sx, na->Sy, v.X, v.Y), along, 1e-9);
            EXPECT_NEAR(Distance(nb->Ex, nb->Ey, v.X, v.Y), along, 1e-9);
            EXPECT_NEAR(na->Ex, a.X, 1e-9);
            EXPECT_NEAR(nb->Sx, b.X, 1e-9);
            // Which end of the arc meets which line is left open, so each trimmed line end is
            // compared with the closer of the two arc ends.
            TDoublePoint ends[] = {pt(f->Sx, f->Sy), pt(f->Ex, f->Ey)};
            for (const TDoublePoint &t : {pt(na->Sx, na->Sy), pt(nb->Ex, nb->Ey)})
                EXPECT_NEAR(std::min(dist(t, ends[0]), dist(t, ends[1])), 0, 1e-9);
            // The arc bulges toward the corner.
            TDoublePoint mid = ArcMidPoint(f->Sx, f->Sy, f->Ex, f->Ey, f->Cx, f->Cy, f->R);
            // An arc on the wrong side of its centre would pass the tangency checks. Its middle
            // would then be further from the corner than the centre is, which this comparison
            // catches.
            EXPECT_LT(dist(mid, v), dist(pt(f->Cx, f->Cy), v));

            if (swapped)
                continue;
            // The chamfer meets the first picked line at the given angle.
            TDraw c;
            la = c.AddLine(1, v.X, v.Y, a.X, a.Y);
            lb = c.AddLine(1, b.X, b.Y, v.X, v.Y);
            // The chamfer closes a triangle with the corner, so its angle must stay below 180 -
            // opening. Half of that leaves room: 160 degrees allows 20 and uses 10, 120 uses 30,
            // and the smaller openings use 40.
            double angle = std::min(40.0, (180 - opening) / 2);
            c.Corner(la, lb, 2, 0, pa, pb, 1, angle);
            std::vector<int> lines = addedOfKind(c, 2, 'L');
            ASSERT_EQ(lines.size(), 1u);
            TLineNode *ch = c.Graph.GetLine(lines[0]);
            // Fetched again because the earlier pointer belongs to the other drawing.
            na = c.Graph.GetLine(la);
            EXPECT_NEAR(Distance(na->Sx, na->Sy, v.X, v.Y), 1, 1e-9);
            EXPECT_NEAR(ch->Ex, na->Sx, 1e-9);
            EXPECT_NEAR(ch->Ey, na->Sy, 1e-9);
            double met = VertexAngle(v.X, v.Y, ch->Sx, ch->Sy, ch->Ex, ch->Ey); // inside the corner
            // The angle may come back measured the other way round, for example 320 for 40, so the
            // smaller of the two is compared.
            EXPECT_NEAR(std::min(met, 360 - met), angle, 1e-7);
        }
    }
}

TEST(DrawConstruct, CornersWithoutAProperShapeChangeNothing) {
    // Each row lacks a shape for its own reason: no crossing, an opening of 180 degrees, no size,
    // or a mode that Corner does not know. For a right-angled corner, chamfer angles 90 and 120
    // leave 180 - 90 - 90 = 0 and -30 degrees for the third angle, so there is no triangle to cut.
    struct TCase {
        const char *Name;
        TLineEnds A, B;
        int Mode;
        double Size1, Size2;
        // clang-format off
    } cases[] = {
        {"parallel lines, round", {0, 0, 10, 0}, {0, 3, 10, 3}, 0, 1, 0},
        {"parallel lines, pointed", {0, 0, 10, 0}, {0, 3, 10, 3}, 4, 0, 0},
        {"lines running straight on", {0, 0, 5, 0}, {5, 0, 10, 0}, 0, 1, 0},
        {"chamfer angle leaves no corner (sin 0)", {0, 0, 10, 0}, {0, 0, 0, 10}, 2, 2, 90},
        {"chamfer angle beyond the corner", {0, 0, 10, 0}, {0, 0, 0, 10}, 2, 2, 120},
        {"round with radius 0", {0, 0, 10, 0}, {0, 0, 0, 10}, 0, 0, 0},
        {"unknown mode", {0, 0, 10, 0}, {0, 0, 0, 10}, 1, 2, 0},
    };
    // clang-format on
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TCornerDoc doc(c.A, c.B);
        int undoBefore = doc.d.UndoCount();
        // Each row is run with two sets of picks. The first set lies along the X axis and suits
        // lines running straight on, the second suits lines at a right angle. Neither may leave a
        // trace, so both share one check.
        doc.d.Corner(doc.l1, doc.l2, c.Mode, 0, pt(2, 0.1), pt(8, 0.1), c.Size1, c.Size2);
        doc.d.Corner(doc.l1, doc.l2, c.Mode, 0, pt(5, 0.1), pt(0.1, 5), c.Size1, c.Size2);
        EXPECT_EQ(doc.d.UndoCount(), undoBefore);
        EXPECT_EQ(doc.d.CountNodes(), 2);
        expectLine(doc.d, doc.l1, c.A);
        expectLine(doc.d, doc.l2, c.B);
    }
    // The pointed mode with an arc would need an arc of radius 0.
    TDraw d;
    int line = d.AddLine(1, -10, 0, 10, 0);
    int arc = d.AddArc(-2, 1, 2, 1, 0, 1, 2);
    int undoBefore = d.UndoCount();
    d.Corner(line, arc, 4, 0, pt(5, 0), pt(1.9, 0.4), 0, 0);
    EXPECT_EQ(d.UndoCount(), undoBefore);
    EXPECT_EQ(d.CountNodes(), 2);
}

TEST(DrawConstruct, CornersWithArcsAndCirclesByKinds) {
    const double s3 = std::sqrt(3.0);
    struct TCase {
        // A zero X2 in NewLine or NewArc is a sign and not a coordinate. It says that the start
        // was moved to a point the loop works out from the fillet itself, instead of a value
        // written in the table.
        const char *Name;
        bool LineFirst;
        char Curve; // 'A' the arc, 'C' the circle
        int Trim;
        int Records;
        TLineEnds NewLine;
        std::optional<TLineEnds> NewArc; // start and end of the arc after the corner
        // clang-format off
    } cases[] = {
        // The arc about (0, 1), radius 2, runs from (-2, 1) through (0, -1) to (2, 1) and crosses the X
        // axis at x = +-sqrt(3); the picks are right of the crossing, the line's above the axis.
        {"line, arc, trim both", true, 'A', 0, 3, {-10, 0, 0, 0}, TLineEnds{-2, 1, 0, 0}},
        {"arc, line, trim both", false, 'A', 0, 3, {-10, 0, 0, 0}, TLineEnds{-2, 1, 0, 0}},
        {"line, arc, first only", true, 'A', 1, 2, {-10, 0, 0, 0}, TLineEnds{-2, 1, 2, 1}},
        {"line, arc, no trimming", true, 'A', 2, 1, {-10, 0, 10, 0}, TLineEnds{-2, 1, 2, 1}},
        {"line, circle: nothing trimmed", true, 'C', 0, 1, {-10, 0, 10, 0}, std::nullopt},
        {"circle, line: nothing trimmed", false, 'C', 0, 1, {-10, 0, 10, 0}, std::nullopt},
    };
    // clang-format on
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraw d;
        int line = d.AddLine(1, -10, 0, 10, 0);
        // The circle is the full circle of that arc, so both give the same fillet and differ just
        // in that a circle is not trimmed.
        int curve = c.Curve == 'A' ? d.AddArc(-2, 1, 2, 1, 0, 1, 2) : d.AddCircle(0, 1, 2);
        int undoBefore = d.UndoCount();
        TDoublePoint linePick = pt(5, 0.2), curvePick = pt(1.9, 0.4);
        if (c.LineFirst)
            d.Corner(line, curve, 0, c.Trim, linePick, curvePick, 0.5, 0);
        else
            d.Corner(curve, line, 0, c.Trim, curvePick, linePick, 0.5, 0);
        std::vector<int> arcs = addedOfKind(d, 2, 'A');
        ASSERT_EQ(arcs.size(), 1u);
        expectFillet(d, arcs[0], line, curve, 0.5);
        TArcNode *f = d.Graph.GetArc(arcs[0]);
        // The fillet sits above the axis right of the crossing, outside the arc's circle.
        EXPECT_GT(f->Cx, s3);
        // The fillet of radius 0.5 sits on the axis and outside the circle, so its centre is 2 +
        // 0.5 = 2.5 from (0, 1) and half a unit below that centre's height. That gives x =
        // sqrt(6.25 - 0.25), about 2.45, which is also where the trimmed line starts.
        EXPECT_NEAR(f->Cy, 0.5, 1e-9);
        TLineEnds newLine = c.NewLine;
        if (newLine.X2 == 0)
            newLine.X1 = f->Cx, newLine.X2 = 10; // the line now starts under the fillet's centre
        expectLine(d, line, newLine);
        if (c.NewArc) {
            TArcNode *a = d.Graph.GetArc(curve);
            TLineEnds e = *c.NewArc;
            if (e.X2 == 0) { // the start moved to the tangent point, which lies on the arc's right part
                TDoublePoint t = pt(a->Sx, a->Sy);
                EXPECT_NEAR(dist(t, pt(f->Cx, f->Cy)), 0.5, 1e-9);
                EXPECT_GT(t.X, s3);
                EXPECT_NEAR(a->Ex, 2, 1e-9);
                EXPECT_NEAR(a->Ey, 1, 1e-9);
            } else {
                expectLine(d, curve, e);
            }
        }
        // One record is the fillet, which has no earlier state to save; the others are changed
        // entities with one saved copy each. Trimming both gives 3 + 2 = 5, trimming none gives 1.
        EXPECT_EQ(d.UndoCount() - undoBefore, c.Records + (c.Records - 1));
        d.Undo();
        EXPECT_EQ(d.UndoCount(), undoBefore);
        expectLine(d, line, {-10, 0, 10, 0});
        EXPECT_EQ(d.CountNodes(), 2);
    }
}

TEST(DrawConstruct, CornerOfTwoArcsAndOfACircleWithAnArc) {
    // Two arcs of radius 5 about (0, 0) and (8, 0) cross at (4, +-3); rounding the upper outside corner.
    TDraw d;
    int a1 = d.AddArc(5, 0, -5, 0, 0, 0, 5); // upper half
    int a2 = d.AddArc(13, 0, 3, 0, 8, 0, 5); // upper half
    // Lies on the same circle as the first arc and is there for the second half of the test. It
    // takes slot 2, so added entities are searched from slot 3.
    int circle = d.AddCircle(0, 0, 5);
    int undoBefore = d.UndoCount();
    d.Corner(a1, a2, 0, 0, pt(2, 4.7), pt(6, 4.7), 1, 0);
    std::vector<int> arcs = addedOfKind(d, 3, 'A');
    ASSERT_EQ(arcs.size(), 1u);
    expectFillet(d, arcs[0], a1, a2, 1);
    TArcNode *f = d.Graph.GetArc(arcs[0]);
    // The centre is 5 + 1 = 6 from both arc centres. By symmetry x = 4, and y = sqrt(36 - 16),
    // about 4.47, above the crossing at height 3.
    EXPECT_NEAR(f->Cx, 4, 1e-9);
    EXPECT_GT(f->Cy, 3);
    // Each arc keeps its picked part: the first now starts, the second ends, at its tangent point.
    TArcNode *n1 = d.Graph.GetArc(a1), *n2 = d.Graph.GetArc(a2);
    EXPECT_NEAR(Distance(n1->Sx, n1->Sy, f->Cx, f->Cy), 1, 1e-9);
    EXPECT_NEAR(n1->Ex, -5, 1e-9);
    EXPECT_NEAR(n2->Sx, 13, 1e-9);
    EXPECT_NEAR(Distance(n2->Ex, n2->Ey, f->Cx, f->Cy), 1, 1e-9);
    // The fillet, two changed arcs and their two saved copies.
    EXPECT_EQ(d.UndoCount() - undoBefore, 5);
    d.Undo();
    EXPECT_EQ(d.UndoCount(), undoBefore);
    EXPECT_NEAR(d.Graph.GetArc(a1)->Sx, 5, 1e-9);
    EXPECT_NEAR(d.Graph.GetArc(a2)->Ex, 3, 1e-9);

    // A circle first and an arc second: only the fillet is added. An arc first and a circle: nothing.
    undoBefore = d.UndoCount();
    d.Corner(circle, a2, 0, 0, pt(2, 4.7), pt(6, 4.7), 1, 0);
    arcs = addedOfKind(d, 3, 'A');
    ASSERT_EQ(arcs.size(), 1u);
    expectFillet(d, arcs[0], circle, a2, 1);
    // The call asked for both entities to be trimmed, yet with a circle first the arc keeps its
    // end.
    EXPECT_NEAR(d.Graph.GetArc(a2)->Ex, 3, 1e-9);
    EXPECT_EQ(d.UndoCount() - undoBefore, 1);
    undoBefore = d.UndoCount();
    // The same pair in the opposite order is refused, so the undo count must stay where the
    // previous corner left it.
    d.Corner(a2, circle, 0, 0, pt(6, 4.7), pt(2, 4.7), 1, 0);
    EXPECT_EQ(d.UndoCount(), undoBefore);
}

TEST(DrawConstruct, ArcWhoseTangentPointLiesBeyondItIsLengthened) {
    // A short arc about (0, 1) near its top; the fillet with the X axis touches its circle below.
    TDraw d;
    int line = d.AddLine(1, -10, 0, 10, 0);
    int arc = d.AddArc(2, 1, 0, 3, 0, 1, 2); // from (2, 1) up to (0, 3)
    // The tangent point is at about (1.96, 0.6), just below the arc's start at (2, 1), so it is on
    // the circle but outside the drawn arc.
    d.Corner(line, arc, 0, 0, pt(5, 0.2), pt(1.9, 0.4), 0.5, 0);
    std::vector<int> arcs = addedOfKind(d, 2, 'A');
    ASSERT_EQ(arcs.size(), 1u);
    TArcNode *f = d.Graph.GetArc(arcs[0]);
    TArcNode *a = d.Graph.GetArc(arc);
    // The start, the end nearer to the tangent point, moved along the circle to it.
    EXPECT_NEAR(Distance(a->Sx, a->Sy, f->Cx, f->Cy), 0.5, 1e-9);
    // Together with the distance of 0.5 from the fillet's centre this fixes a single point: the
    // two centres are 2 + 0.5 apart, so the circles meet just once.
    EXPECT_NEAR(Distance(a->Sx, a->Sy, 0, 1), 2, 1e-9);
    EXPECT_NEAR(a->Ex, 0, 1e-9);
    EXPECT_NEAR(a->Ey, 3, 1e-9);
}

// ---- Chains ----

// A rectangle drawn with mixed directions: bottom, right (downward), top, left.
struct TRectDoc {
    // Must stay the first member. Members are initialised in the order they are declared, and the
    // slots below come from calls on this drawing. They become 0 to 3, so added entities start at
    // slot 4.
    TDraw d;
    int bottom = d.AddLine(1, 0, 0, 10, 0);
    int right = d.AddLine(1, 10, 5, 10, 0);
    int top = d.AddLine(1, 10, 5, 0, 5);
    int left = d.AddLine(1, 0, 0, 0, 5);
};

TEST(DrawConstruct, CollectLineChainClosedOpenAndNone) {
    TRectDoc r;
    // Reused for each call below. The exact contents compared after a call show that the list is
    // replaced and not extended.
    TIntList list;
    // The result is 1 for a closed chain, 2 for an open one and 0 for none. A closed chain names
    // its first line again at the end, so that neighbouring entries form all four corners.
    EXPECT_EQ(r.d.CollectLineChain(r.bottom, list), 1);
    // Walked from the bottom's start: left, top, right, then the bottom again.
    EXPECT_EQ(items(list), (std::vector<int>{r.bottom, r.left, r.top, r.right, r.bottom}));

    TDraw d;
    int a = d.AddLine(1, 0, 0, 5, 0);
    int b = d.AddLine(1, 5, 0, 5, 5);
    int c = d.AddLine(1, -5, 3, 0, 0);
    int lone = d.AddLine(1, 20, 20, 30, 30);
    int arc = d.AddArc(5, 5, 0, 10, 0, 5, 5); // an arc continues no chain
    EXPECT_EQ(d.CollectLineChain(a, list), 2);
    // The list runs from one end of the chain to the other, so it does not have to begin with the
    // picked line.
    EXPECT_EQ(items(list), (std::vector<int>{c, a, b}));
    EXPECT_EQ(d.CollectLineChain(lone, list), 0);
    // A lone line gives 0 but is still listed, whereas an arc leaves the list empty. Callers have
    // to tell these apart by the list, not by the result.
    EXPECT_EQ(items(list), (std::vector<int>{lone}));
    EXPECT_EQ(d.CollectLineChain(arc, list), 0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(d.CollectLineChain(99, list), 0);
}

TEST(DrawConstruct, CollectLineChainTakesNoLineTwice) {
    // These shapes could send a walk round in circles. In the first, the three lines of the loop
    // return to the point where the walk entered it; the walk must stop there with 4 lines and
    // report an open chain. The figure eight closes through the picked line with 4 lines, and the
    // repeated first one makes 5.
    struct TCase {
        const char *Name;
        std::vector<TLineEnds> Lines; // the first is picked
        int Result;
        size_t Count;
        // clang-format off
    } cases[] = {
        {"a loop beside the picked line", {{-10, 0, 0, 0}, {0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 0, 0}}, 2, 4},
        {"a T-branch", {{0, 0, 10, 0}, {10, 0, 20, 0}, {10, 0, 10, 10}, {10, 10, 20, 0}, {20, 0, 30, 0}}, 2, 4},
        {"a figure eight through the picked line", {{0, 0, 5, 0}, {5, 0, 5, 5}, {5, 5, 0, 5}, {0, 5, 0, 0}, {5, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 5, 5}}, 1, 5},
    };
    // clang-format on
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraw d;
        for (const TLineEnds &l : c.Lines)
            d.AddLine(1, l.X1, l.Y1, l.X2, l.Y2);
        TIntList list;
        // Slot 0 is the first line of the row, since the lines were added in order to an empty
        // drawing.
        EXPECT_EQ(d.CollectLineChain(0, list), c.Result);
        std::vector<int> got = items(list);
        EXPECT_EQ(got.size(), c.Count);
        // A closed chain names its first line twice on purpose. Dropping the first entry leaves
        // each line once, so a pair found afterwards is a real repeat.
        std::vector<int> walked(got.begin() + (c.Result == 1 ? 1 : 0), got.end());
        // adjacent_find compares neighbours, so equal slots have to be brought together first.
        std::sort(walked.begin(), walked.end());
        EXPECT_TRUE(std::adjacent_find(walked.begin(), walked.end()) == walked.end())
            << "a line listed twice";
    }
}

TEST(DrawConstruct, MultiRoundOnAClosedRectangleIsOneUndoStep) {
    TRectDoc r;
    TIntList list;
    ASSERT_EQ(r.d.CollectLineChain(r.bottom, list), 1);
    int undoBefore = r.d.UndoCount();
    // CornerChain has its own mode numbers: 1 rounds and 3 chamfers, where Corner uses 0 and 2.
    // The third argument is the radius or the cut length, the last the chamfer angle.
    r.d.CornerChain(list, 1, 1, 0);
    std::vector<int> arcs = addedOfKind(r.d, 4, 'A');
    ASSERT_EQ(arcs.size(), 4u);
    // Each side takes part in two corners and loses 1 at both ends, so 0 to 10 becomes 1 to 9. The
    // drawn directions stay as they were: the right side still runs downward, from 4 to 1.
    expectLine(r.d, r.bottom, {1, 0, 9, 0});
    expectLine(r.d, r.right, {10, 4, 10, 1});
    expectLine(r.d, r.top, {9, 5, 1, 5});
    expectLine(r.d, r.left, {0, 1, 0, 4});
    const TDoublePoint corners[] = {pt(0, 0), pt(10, 0), pt(10, 5), pt(0, 5)};
    for (int index : arcs) {
        TArcNode *a = r.d.Graph.GetArc(index);
        EXPECT_NEAR(a->R, 1, 1e-9);
        // Each arc bulges toward its corner: its middle lies sqrt(2) - 1 from it.
        TDoublePoint mid = ArcMidPoint(a->Sx, a->Sy, a->Ex, a->Ey, a->Cx, a->Cy, a->R);
        double nearest = 1e9;
        for (const TDoublePoint &corner : corners)
            nearest = std::min(nearest, dist(mid, corner));
        // The arc's centre is sqrt(2) from the corner, and its middle is one radius nearer.
        EXPECT_NEAR(nearest, std::sqrt(2.0) - 1, 1e-9);
    }
    // 4 corners x (arc + 2 changed records) + 8 saved copies.
    EXPECT_EQ(r.d.UndoCount() - undoBefore, 20);
    r.d.Undo();
    EXPECT_EQ(r.d.UndoCount(), undoBefore);
    EXPECT_EQ(r.d.CountNodes(), 4);
    expectLine(r.d, r.bottom, {0, 0, 10, 0});
    expectLine(r.d, r.right, {10, 5, 10, 0});
    expectLine(r.d, r.top, {10, 5, 0, 5});
    expectLine(r.d, r.left, {0, 0, 0, 5});
    // And one redo makes the whole chain again.
    r.d.Redo();
    EXPECT_EQ(r.d.CountNodes(), 8);
    expectLine(r.d, r.bottom, {1, 0, 9, 0});
    expectLine(r.d, r.left, {0, 1, 0, 4});
    // Nothing may be left to redo: a remainder would mean that the chain had been split into more
    // than one step.
    EXPECT_EQ(r.d.RedoCount(), 0);
}

TEST(DrawConstruct, MultiChamferAndChainsWithoutCorners) {
    TRectDoc r;
    TIntList list;
    r.d.CollectLineChain(r.bottom, list);
    r.d.CornerChain(list, 3, 1, 45);
    std::vector<int> chamfers = addedOfKind(r.d, 4, 'L');
    ASSERT_EQ(chamfers.size(), 4u);
    for (int index : chamfers) {
        TLineNode *l = r.d.Graph.GetLine(index);
        // At 45 degrees a cut of 1 along one side is also 1 along the other, so the chamfer is
        // sqrt(2) long.
        EXPECT_NEAR(Distance(l->Sx, l->Sy, l->Ex, l->Ey), std::sqrt(2.0), 1e-9);
    }
    expectLine(r.d, r.bottom, {1, 0, 9, 0});

    // An open chain whose first pair runs straight on: only the second corner is rounded, and one
    // undo restores all three lines.
    TDraw d;
    int a = d.AddLine(1, 0, 0, 5, 0);
    int b = d.AddLine(1, 5, 0, 10, 0);
    int c = d.AddLine(1, 10, 0, 10, 5);
    // The middle line is picked, so the walk has to extend in both directions to gather all three
    // lines.
    ASSERT_EQ(d.CollectLineChain(b, list), 2);
    int undoBefore = d.UndoCount();
    d.CornerChain(list, 1, 1, 0);
    EXPECT_EQ(addedOfKind(d, 3, 'A').size(), 1u);
    expectLine(d, a, {0, 0, 5, 0});
    expectLine(d, b, {5, 0, 9, 0});
    expectLine(d, c, {10, 1, 10, 5});
    // One fillet, two changed lines and two saved copies. The straight pair adds nothing, not even
    // a record.
    EXPECT_EQ(d.UndoCount() - undoBefore, 5);
    d.Undo();
    EXPECT_EQ(d.UndoCount(), undoBefore);
    expectLine(d, b, {5, 0, 10, 0});
    expectLine(d, c, {10, 0, 10, 5});
    EXPECT_EQ(d.CountNodes(), 3);

    // A chamfer angle that leaves no corner anywhere, and a lone line: nothing at all.
    d.CornerChain(list, 3, 1, 90);
    // The list still holds good after the undo, because the three lines kept their slots. At 90
    // degrees the chamfer has no triangle at the right-angled corner, and the straight pair has no
    // corner at all.
    EXPECT_EQ(d.UndoCount(), undoBefore);
    int lone = d.AddLine(1, 20, 20, 30, 30);
    // Taken again after the new line was added, so that the comparison below measures CornerChain
    // alone.
    undoBefore = d.UndoCount();
    EXPECT_EQ(d.CollectLineChain(lone, list), 0);
    // A list with one line has no neighbouring pair, so there is no corner to make.
    d.CornerChain(list, 1, 1, 0);
    EXPECT_EQ(d.UndoCount(), undoBefore);
}

TEST(DrawConstruct, OpenChainOfThreeGetsTwoRoundedCorners) {
    TDraw d;
    int a = d.AddLine(1, 0, 0, 10, 0);
    int b = d.AddLine(1, 10, 0, 10, 10);
    // Drawn towards the shared point, so both lines at this corner meet with their ends. The chain
    // also turns left at (10, 0) and right at (10, 10).
    int c = d.AddLine(1, 20, 10, 10, 10);
    TIntList list;
    ASSERT_EQ(d.CollectLineChain(b, list), 2);
    d.CornerChain(list, 1, 2, 0);
    std::vector<int> arcs = addedOfKind(d, 3, 'A');
    ASSERT_EQ(arcs.size(), 2u);
    expectLine(d, a, {0, 0, 8, 0});
    // The middle line is trimmed by both corners, from 0 to 2 and from 10 to 8. The second corner
    // must keep what the first one did.
    expectLine(d, b, {10, 2, 10, 8});
    expectLine(d, c, {20, 10, 12, 10});
    for (int index : arcs) {
        TArcNode *f = d.Graph.GetArc(index);
        // The two corners turn in opposite senses, but each arc must still take the short way and
        // not the remaining three quarters of its circle.
        EXPECT_LT(VertexAngle(f->Sx, f->Sy, f->Ex, f->Ey, f->Cx, f->Cy), 180.0);
    }
}

} // namespace
