/*
 * Checks the crossing, nearest-point, tangent and hit-test routines of FigureUnit in two ways:
 * against tables of hand-worked answers, and against the equations that a correct point must
 * satisfy. Each table test walks its rows, gives the routine outputs preset to 7, and compares the
 * returned code first and the points after it, so a routine that leaves its outputs alone can be
 * told from one that writes zeros. The helpers offLine and offEllipse restate the geometry
 * independently of the routines and serve the tests that have no hand-worked points. Ellipse
 * rotations are in degrees, while the angles that bound an elliptical arc are in radians in the
 * ellipse's own frame. The tests share no state and can run in any order.
 */
#include "geometry/FigureUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double Tight = 1e-9;
constexpr double Pi = std::numbers::pi;

struct Pt {
    double x, y;
};

// Both coordinates use EXPECT, so a wrong x does not hide a wrong y, and the trace puts the label
// into either failure message. A wanted point of (7, 7) in a table means that the routine must not
// have written its outputs.
void expectAt(double x, double y, Pt want, const char *what) {
    SCOPED_TRACE(what);
    EXPECT_NEAR(x, want.x, Tight);
    EXPECT_NEAR(y, want.y, Tight);
}

// Distance of P from the line through P1 and P2, exactly (no tolerance band).
double offLine(double px, double py, double x1, double y1, double x2, double y2) {
    // The cross product is the area of the parallelogram on P1-P2 and P1-P, and dividing by the
    // base length leaves its height. For P (1, 3) and the line (0, 0)-(2, 0) that is |2 * 3 - 0| /
    // 2 = 3. P1 and P2 must differ, or the result is 0 / 0.
    return std::fabs((x2 - x1) * (py - y1) - (y2 - y1) * (px - x1)) / std::hypot(x2 - x1, y2 - y1);
}

// How far (x/a)^2 + (y/b)^2 in the ellipse's own frame is from 1.
double offEllipse(double px, double py, double cx, double cy, double a, double b, double rot) {
    // Turning by minus rot brings the point back into the frame where the axes are a and b. With
    // centre (1, 1), a = 2, b = 1 and rot = 90, the point (1, 3) has dx = 0, dy = 2 and becomes x
    // = 2, y = 0, which gives 1 - 1 = 0.
    double t = -rot * Pi / 180.0;
    double dx = px - cx, dy = py - cy;
    double x = std::cos(t) * dx - std::sin(t) * dy;
    double y = std::sin(t) * dx + std::cos(t) * dy;
    // The result is a ratio and not a length: with a = 2 a point at x = 2.1 on the major axis
    // gives 1.1025 - 1 = 0.1025, about twice the relative error.
    return std::fabs((x / a) * (x / a) + (y / b) * (y / b) - 1.0);
}

} // namespace

// The rows fix the meaning of the codes: 0 for parallel lines, 1 when the lines cross but a
// segment does not reach the crossing, 2 when both contain it, and 3 when it is an end of both.
// With code 1 the crossing of the full lines is still written. A T-junction, where only one
// segment ends, stays at 2.
TEST(FigureCrossing, SegmentIntersectCodes) {
    struct Case {
        double x1, y1, x2, y2, x3, y3, x4, y4;
        int code;
        Pt at;
    };
    // Two tolerances are bracketed here. A crossing 0.00005 past an end still counts and one 0.001
    // past it does not. In the row with length 1000 the directions are (1000, 0) and (1000,
    // 0.00000005), so their cross product is 0.00005 and the lines count as parallel.
    const Case cases[] = {
        {0, 0, 2, 0, 1, -1, 1, 1, 2, {1, 0}},
        {0, 0, 2, 0, 2, 0, 2, 5, 3, {2, 0}},                    // end of both
        {0, 0, 2, 0, 1, 0.5, 1, 3, 1, {1, 0}},                  // off the second segment
        {0, 0, 2, 0, 0, 1, 2, 1, 0, {0, 0}},                    // parallel
        {0, 0, 2, 0, 1, 0, 1, 3, 2, {1, 0}},                    // T-junction
        {0, 0, 1, 0, 1.00005, -1, 1.00005, 1, 2, {1.00005, 0}}, // just past an end still counts
        {0, 0, 1, 0, 1.001, -1, 1.001, 1, 1, {1.001, 0}},       // clearly past it does not
        {0, 0, 1000, 0, 0, 1, 1000, 1.00000005, 0, {0, 0}},     // cross product below the tolerance
        {0, 0, 4, 4, 0, 4, 4, 0, 2, {2, 2}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x3 << "," << c.y3 << " " << c.x4 << "," << c.y4);
        // No row expects a 7, so the parallel rows prove that the routine really writes (0, 0) and
        // does not leave its outputs as they were.
        double x = 7, y = 7;
        EXPECT_EQ(SegmentIntersect(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y), c.code);
        expectAt(x, y, c.at, "crossing");
    }
}

TEST(FigureCrossing, LineCircleIntersect) {
    double ax = 7, ay = 7, bx = 7, by = 7;
    // The line has no ends: the two given points reach only y = 1, yet the crossings lie at y = 4
    // and y = -4, from 3 * 3 + 4 * 4 = 5 * 5. In these rows A is the crossing further along from
    // the first given point to the second.
    ASSERT_TRUE(LineCircleIntersect(3, 0, 3, 1, 0, 0, 5, ax, ay, bx, by));
    expectAt(ax, ay, {3, 4}, "A of vertical");
    expectAt(bx, by, {3, -4}, "B of vertical");
    ASSERT_TRUE(LineCircleIntersect(-1, 0, 1, 0, 0, 0, 5, ax, ay, bx, by));
    expectAt(ax, ay, {5, 0}, "A larger x");
    expectAt(bx, by, {-5, 0}, "B");
    ASSERT_TRUE(LineCircleIntersect(0, 0, 1, 1, 0, 0, 2, ax, ay, bx, by));
    expectAt(ax, ay, {std::sqrt(2.0), std::sqrt(2.0)}, "A slanted");
    // Of the outputs only ax is reset, and the four refused calls below share it, so the exact
    // comparison at the end shows that none of them wrote it.
    ax = 7;
    // A line that just touches is refused here, while SegmentCircleIntersect reports the same
    // situation with its own codes ccTouch and ccTouchOff.
    EXPECT_FALSE(LineCircleIntersect(5, 0, 5, 1, 0, 0, 5, ax, ay, bx, by)); // touching
    EXPECT_FALSE(LineCircleIntersect(0, 5, 1, 5, 0, 0, 5, ax, ay, bx, by));
    EXPECT_FALSE(LineCircleIntersect(0, 9, 1, 9, 0, 0, 5, ax, ay, bx, by));
    EXPECT_FALSE(LineCircleIntersect(-1, 0, 1, 0, 0, 0, 0.00005, ax, ay, bx, by)); // radius about 0
    EXPECT_EQ(ax, 7);
}

// All rows use the unit circle about the origin. The code tells which crossings lie on the segment
// (and on the arc), but the points are those of the full line and circle, so the "outside" row
// still expects both. A lies further along from P1 to P2 than B: reversing the segment from the
// centre swaps the points and turns ccOnlyA into ccOnlyB. A plain miss writes zeros.
TEST(FigureCrossing, SegmentCircleAndArcCodes) {
    struct Case {
        const char *what;
        double x1, y1, x2, y2;
        // When arc is false, the start and end in sx to ey are not passed on. When it is true, the
        // arc runs counterclockwise (y upwards) from start to end: (0, 1) to (0, -1) is the left
        // half and holds only B, and the swapped ends give the right half with only A. Crossings
        // at the arc's ends count.
        bool arc;
        double sx, sy, ex, ey;
        int code;
        Pt a, b;
    };
    const Case cases[] = {
        {"through", -10, 0, 10, 0, false, 0, 0, 0, 0, ccTwo, {1, 0}, {-1, 0}},
        {"from the centre", 0, 0, 10, 0, false, 0, 0, 0, 0, ccOnlyA, {1, 0}, {-1, 0}},
        {"from the centre backwards", 10, 0, 0, 0, false, 0, 0, 0, 0, ccOnlyB, {-1, 0}, {1, 0}},
        {"outside", 2, 0, 10, 0, false, 0, 0, 0, 0, ccTwoOff, {1, 0}, {-1, 0}},
        {"touching", -10, 1, 10, 1, false, 0, 0, 0, 0, ccTouch, {0, 1}, {0, 1}},
        {"touching off the segment", -10, 1, -5, 1, false, 0, 0, 0, 0, ccTouchOff, {0, 1}, {0, 1}},
        {"missing", -10, 5, 10, 5, false, 0, 0, 0, 0, ccNone, {0, 0}, {0, 0}},
        {"upper half, both ends", -10, 0, 10, 0, true, 1, 0, -1, 0, ccTwo, {1, 0}, {-1, 0}},
        {"left half", -10, 0, 10, 0, true, 0, 1, 0, -1, ccOnlyB, {1, 0}, {-1, 0}},
        {"right half", -10, 0, 10, 0, true, 0, -1, 0, 1, ccOnlyA, {1, 0}, {-1, 0}},
        {"touching off the arc", -10, 1, 10, 1, true, -1, 0, 1, 0, ccTouchOff, {0, 1}, {0, 1}},
        {"touching on the arc", -10, 1, 10, 1, true, 1, 0, -1, 0, ccTouch, {0, 1}, {0, 1}},
        {"arc across 0 degrees", 0, -10, 0, 10, true, 0, -1, 0, 1, ccTwo, {0, 1}, {0, -1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double ax = 7, ay = 7, bx = 7, by = 7;
        int code = c.arc ? SegmentArcIntersect(c.x1, c.y1, c.x2, c.y2, 0, 0, 1, c.sx, c.sy, c.ex, c.ey, ax,
                                               ay, bx, by)
                         : SegmentCircleIntersect(c.x1, c.y1, c.x2, c.y2, 0, 0, 1, ax, ay, bx, by);
        EXPECT_EQ(code, c.code);
        expectAt(ax, ay, c.a, "A");
        expectAt(bx, by, c.b, "B");
    }
}

// Input that makes no figure at all, such as a radius near 0, a segment of no length or a
// semi-axis of 0, also answers ccNone but must not touch the outputs. That differs from a plain
// miss, which sets them to 0.
TEST(FigureCrossing, DegenerateSegmentOrRadiusLeavesOutputs) {
    double ax = 7, ay = 7, bx = 7, by = 7;
    EXPECT_EQ(SegmentCircleIntersect(-10, 0, 10, 0, 0, 0, 0.00005, ax, ay, bx, by), ccNone);
    EXPECT_EQ(SegmentCircleIntersect(0.5, 0, 0.5, 0, 0, 0, 1, ax, ay, bx, by), ccNone);
    EXPECT_EQ(SegmentArcIntersect(0.5, 0, 0.5, 0, 0, 0, 1, 1, 0, -1, 0, ax, ay, bx, by), ccNone);
    EXPECT_EQ(SegmentEllipseIntersect(-5, 0, 5, 0, 0, 0, 2, 0, 0, 2 * Pi, 0, ax, ay, bx, by), ccNone);
    EXPECT_EQ(SegmentEllipseIntersect(1, 0, 1, 0, 0, 0, 2, 1, 0, 2 * Pi, 0, ax, ay, bx, by), ccNone);
    // All five calls share the four variables, so the sum 4 * 7 = 28 covers them together.
    EXPECT_EQ(ax + ay + bx + by, 28);
}

// The arc runs from sa to ea with increasing angle and wraps past 2 Pi, so Pi to 0 is the lower
// half. For the line y = 1.5 the own y is 0.5, so x * x / 4 = 1 - 0.25 and x is the square root of
// 3 either side of the centre. These crossings lie on the upper half, and the lower arc therefore
// yields ccTwoOff with the same points.
TEST(FigureCrossing, SegmentEllipseIntersect) {
    struct Case {
        const char *what;
        double x1, y1, x2, y2, sa, ea, rot;
        int code;
        Pt a, b;
    };
    // Semi-axes 2 (own X) and 1 about (1, 1).
    const Case cases[] = {
        {"along the major axis", -5, 1, 5, 1, 0, 2 * Pi, 0, ccTwo, {3, 1}, {-1, 1}},
        {"turned by 90", 1, -5, 1, 5, 0, 2 * Pi, 90, ccTwo, {1, 3}, {1, -1}},
        {"turned by 90, across", -5, 1, 5, 1, 0, 2 * Pi, 90, ccTwo, {2, 1}, {0, 1}},
        {"upper half",
         -5,
         1.5,
         5,
         1.5,
         0,
         Pi,
         0,
         ccTwo,
         {1 + std::sqrt(3.0), 1.5},
         {1 - std::sqrt(3.0), 1.5}},
        {"lower half missed",
         -5,
         1.5,
         5,
         1.5,
         Pi,
         0,
         0,
         ccTwoOff,
         {1 + std::sqrt(3.0), 1.5},
         {1 - std::sqrt(3.0), 1.5}},
        {"touching", -5, 2, 5, 2, 0, 2 * Pi, 0, ccTouch, {1, 2}, {1, 2}},
        {"touching, turned", 0, 3, 2, 3, 0, 2 * Pi, 90, ccTouch, {1, 3}, {1, 3}},
        {"only A on the segment", 1, 1, 5, 1, 0, 2 * Pi, 0, ccOnlyA, {3, 1}, {-1, 1}},
        {"missing", -5, 4, 5, 4, 0, 2 * Pi, 0, ccNone, {0, 0}, {0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double ax = 7, ay = 7, bx = 7, by = 7;
        EXPECT_EQ(
            SegmentEllipseIntersect(c.x1, c.y1, c.x2, c.y2, 1, 1, 2, 1, c.sa, c.ea, c.rot, ax, ay, bx, by),
            c.code);
        // The bound is looser than Tight because touching is badly conditioned: a rounding error
        // near 1e-16 under a square root can move the crossing by about 1e-8, which Tight would
        // reject.
        EXPECT_NEAR(ax, c.a.x, 1e-7);
        EXPECT_NEAR(ay, c.a.y, 1e-7);
        EXPECT_NEAR(bx, c.b.x, 1e-7);
        EXPECT_NEAR(by, c.b.y, 1e-7);
    }
}

// Slanted segments and odd rotations have no neat answers, so the points are put back into the
// equations of both figures. The segments must be long enough to pass right through, since ccTwo
// is asserted before the points are used.
TEST(FigureCrossing, CrossingsLieOnBothFigures) {
    struct Seg {
        double x1, y1, x2, y2;
    };
    const Seg segs[] = {{-7, -3, 6, 4}, {0.3, -8, 1.1, 9}, {-5, 2.5, 9, -1}, {4, 4, -3, -3.5}};
    const double rots[] = {0, 30, 90, -47.5};
    for (const Seg &s : segs) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        ASSERT_EQ(SegmentCircleIntersect(s.x1, s.y1, s.x2, s.y2, 0.5, -0.25, 3, ax, ay, bx, by), ccTwo);
        for (Pt p : {Pt{ax, ay}, Pt{bx, by}}) {
            EXPECT_LT(offLine(p.x, p.y, s.x1, s.y1, s.x2, s.y2), Tight);
            EXPECT_NEAR(std::hypot(p.x - 0.5, p.y + 0.25), 3, Tight);
        }
        for (double rot : rots) {
            SCOPED_TRACE(rot);
            // Start and end angle are both 0 here, and equal angles stand for the whole ellipse,
            // not for an empty arc.
            ASSERT_EQ(SegmentEllipseIntersect(s.x1, s.y1, s.x2, s.y2, 0.5, -0.25, 4, 1.5, 0, 0, rot, ax, ay,
                                              bx, by),
                      ccTwo);
            for (Pt p : {Pt{ax, ay}, Pt{bx, by}}) {
                EXPECT_LT(offLine(p.x, p.y, s.x1, s.y1, s.x2, s.y2), Tight);
                EXPECT_LT(offEllipse(p.x, p.y, 0.5, -0.25, 4, 1.5, rot), Tight);
            }
        }
    }
}

// The code is the number of common points, and with 0 the outputs keep their 7. For radii 5 and 5
// at distance 8 the chord lies at x = 4 with half length sqrt(25 - 16) = 3. A is to the right of
// the direction from C1 to C2, so swapping the centres swaps A and B.
TEST(FigureCrossing, CircleCircleIntersect) {
    struct Case {
        const char *what;
        double c1x, c1y, c2x, c2y, r1, r2;
        int code;
        Pt a, b;
    };
    const Case cases[] = {
        {"two", 0, 0, 8, 0, 5, 5, 2, {4, -3}, {4, 3}},
        {"two, reversed", 8, 0, 0, 0, 5, 5, 2, {4, 3}, {4, -3}},
        {"touching outside", 0, 0, 8, 0, 5, 3, 1, {5, 0}, {5, 0}},
        {"touching inside", 0, 0, 2, 0, 5, 3, 1, {5, 0}, {5, 0}},
        {"concentric", 1, 1, 1, 1, 5, 3, 0, {7, 7}, {7, 7}},
        {"apart", 0, 0, 5, 0, 1, 1, 0, {7, 7}, {7, 7}},
        {"one inside the other", 0, 0, 1, 0, 5, 1, 0, {7, 7}, {7, 7}},
        {"point circle on the other", 0, 0, 5, 0, 0, 5, 1, {0, 0}, {0, 0}},
        {"point circle off the other", 0, 0, 6, 0, 0, 5, 0, {7, 7}, {7, 7}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double ax = 7, ay = 7, bx = 7, by = 7;
        EXPECT_EQ(CircleCircleIntersect(c.c1x, c.c1y, c.c2x, c.c2y, c.r1, c.r2, ax, ay, bx, by), c.code);
        expectAt(ax, ay, c.a, "A");
        expectAt(bx, by, c.b, "B");
    }
    // Within the touching tolerance of 0.001 the circles still touch.
    double ax = 0, ay = 0, bx = 0, by = 0;
    EXPECT_EQ(CircleCircleIntersect(0, 0, 8.0005, 0, 5, 3, ax, ay, bx, by), 1);
    // The circles end at x = 5 and x = 5.0005, a gap of 0.0005, so a touching point anywhere in
    // the gap passes.
    EXPECT_NEAR(ax, 5, 0.001);
    EXPECT_NEAR(bx, 5, 0.001);
    EXPECT_EQ(CircleCircleIntersect(0, 0, 8.002, 0, 5, 3, ax, ay, bx, by), 0);
    // A general pair: both points on both circles, A right of C1 -> C2.
    ASSERT_EQ(CircleCircleIntersect(1, 1, 2, 3, 2, 2.5, ax, ay, bx, by), 2);
    for (Pt p : {Pt{ax, ay}, Pt{bx, by}}) {
        EXPECT_NEAR(std::hypot(p.x - 1, p.y - 1), 2, Tight);
        EXPECT_NEAR(std::hypot(p.x - 2, p.y - 3), 2.5, Tight);
    }
    // The sign of the cross product of C1 -> C2 with C1 -> A gives the side, negative being right
    // with y upwards. The distance checks above would pass with A and B exchanged, so only these
    // two lines hold the order.
    EXPECT_LT((2 - 1) * (ay - 1) - (3 - 1) * (ax - 1), 0);
    EXPECT_GT((2 - 1) * (by - 1) - (3 - 1) * (bx - 1), 0);
}

TEST(FigureCrossing, NearestPointOnCircle) {
    double x = 0, y = 0;
    // P may lie inside the circle and is then pushed outwards along its ray: (3, 4) has length 5,
    // and 10 / 5 = 2 scales it to (6, 8).
    NearestPointOnCircle(0, 0, 10, 3, 4, x, y);
    expectAt(x, y, {6, 8}, "outside direction");
    // From the centre no direction is nearer than another, and the fixed choice of 45 degrees
    // avoids a division by zero length.
    NearestPointOnCircle(1, 1, 2, 1, 1, x, y);
    expectAt(x, y, {1 + std::sqrt(2.0), 1 + std::sqrt(2.0)}, "centre gives 45 degrees");
}

// The angle comes back in the ellipse's own frame, so with rot = 90 the point (0, 2) has angle 0.
// The left-hand axis row expects Pi although its arc runs only from 1 to 2. In the last row the
// arc's ends are 5 and about 5.83 away from P, so (0, 1) wins.
TEST(FigureCrossing, NearestPointOnEllipse) {
    struct Case {
        const char *what;
        double px, py, sa, ea, rot;
        Pt at;
        double angle;
    };
    // Semi-axes 2 and 1 about the origin.
    const Case cases[] = {
        {"on the major axis line", 5, 0, 0, 0, 0, {2, 0}, 0},
        {"on the major axis line, left", -5, 0, 1, 2, 0, {-2, 0}, Pi},
        {"on the minor axis line", 0, 3, 0, 0, 0, {0, 1}, Pi / 2},
        {"on the minor axis line, below", 0, -3, 0, 0, 0, {0, -1}, 1.5 * Pi},
        {"turned major axis", 0, 5, 0, 0, 90, {0, 2}, 0},
        {"an end of the arc is nearest", -3, -3, 0, Pi / 2, 0, {0, 1}, Pi / 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double x = 7, y = 7, angle = 7;
        ASSERT_TRUE(NearestPointOnEllipse(c.px, c.py, 0, 0, 2, 1, c.sa, c.ea, c.rot, x, y, angle));
        expectAt(x, y, c.at, "point");
        EXPECT_NEAR(angle, c.angle, Tight);
    }
    // Off the axes the samples come within a step of the true nearest point.
    for (double rot : {0.0, 30.0}) {
        // The second pair is the right half of the ellipse, through angle 0. The point nearest to
        // (3, 2) lies on it for both rotations, so the search over the whole ellipse below is a
        // fair yardstick for the arc as well.
        for (auto [sa, ea] : {std::pair{0.0, 0.0}, std::pair{1.5 * Pi, 0.5 * Pi}}) {
            double px = 3, py = 2, x = 0, y = 0, angle = 0;
            ASSERT_TRUE(NearestPointOnEllipse(px, py, 0, 0, 2, 1, sa, ea, rot, x, y, angle));
            EXPECT_LT(offEllipse(x, y, 0, 0, 2, 1, rot), Tight);
            EXPECT_GE(angle, 0);
            EXPECT_LT(angle, 2 * Pi);
            double best = 1e9;
            // A brute-force search for the smallest distance: neighbouring samples are at most
            // 2e-5 apart, far finer than the 1e-3 allowed below. Each sample is built in the own
            // frame and turned by plus rot, the reverse of offEllipse.
            for (double t = 0; t < 2 * Pi; t += 1e-5) {
                double r = rot * Pi / 180, ex = 2 * std::cos(t), ey = std::sin(t);
                best = std::fmin(best, std::hypot(std::cos(r) * ex - std::sin(r) * ey - px,
                                                  std::sin(r) * ex + std::cos(r) * ey - py));
            }
            // The bound is one-sided, since the routine may beat the samples. A point off the
            // ellipse cannot profit from that, because offEllipse has already been checked.
            EXPECT_LT(std::hypot(x - px, y - py), best + 1e-3);
        }
    }
}

TEST(FigureCrossing, EllipsePointToward) {
    struct Case {
        double rot, angle;
        Pt at;
    };
    // Putting x = y = d into the ellipse gives d * d / 4 + d * d = 1, so d is about 0.894. The
    // angle is thus the true direction of the ray in degrees, counted from the turned major axis,
    // and not the parameter of the ellipse, which would give x = 1.414 and y = 0.707.
    const double d = 2 / std::sqrt(5.0); // the ray at 45 degrees meets x = y = d on semi-axes 2 and 1
    const Case cases[] = {
        {0, 0, {3, 1}},          {0, 90, {1, 2}}, {0, 180, {-1, 1}},
        {0, 45, {1 + d, 1 + d}}, {90, 0, {1, 3}}, {90, 90, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rot << " " << c.angle);
        double x = 7, y = 7;
        EllipsePointToward(1, 1, 2, 1, c.rot, c.angle, x, y);
        expectAt(x, y, c.at, "point");
    }
}

TEST(FigureCrossing, EllipseTangentPoints) {
    struct Case {
        double a, b, rot, px, py;
    };
    const Case cases[] = {
        {2, 1, 0, 5, 3},   {2, 1, 30, 5, 3}, {2, 1, 90, 5, 3},  {2, 1, 30, -1, 6},
        {3, 1, 90, 0, -9}, {1, 1, 0, 3, 1},  {2, 1, 0, 1, 3.5}, {1.5, 4, 30, -7, 0.5},
    };
    const double cx = 1, cy = 1;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rot << " P " << c.px << "," << c.py);
        double t[4] = {7, 7, 7, 7};
        ASSERT_TRUE(EllipseTangentPoints(c.px, c.py, cx, cy, c.a, c.b, c.rot, t[0], t[1], t[2], t[3]));
        for (int i = 0; i < 4; i += 2) {
            double tx = t[i], ty = t[i + 1];
            EXPECT_LT(offEllipse(tx, ty, cx, cy, c.a, c.b, c.rot), Tight);
            // P - T is tangent: it is normal to the gradient in the ellipse's own frame.
            double r = -c.rot * Pi / 180;
            // Carries a point into the ellipse's own frame, where the gradient has the simple form
            // used below.
            auto own = [&](double x, double y) {
                return Pt{std::cos(r) * (x - cx) - std::sin(r) * (y - cy),
                          std::sin(r) * (x - cx) + std::cos(r) * (y - cy)};
            };
            Pt ot = own(tx, ty), op = own(c.px, c.py);
            double gx = ot.x / (c.a * c.a), gy = ot.y / (c.b * c.b);
            double dx = op.x - ot.x, dy = op.y - ot.y;
            // Dividing by both lengths leaves the cosine of the angle between gradient and
            // tangent, so the bound does not depend on how far away P is. The gradient's factor 2
            // is dropped since only its direction matters.
            EXPECT_LT(std::fabs(gx * dx + gy * dy) / (std::hypot(gx, gy) * std::hypot(dx, dy)), Tight);
        }
        // T1 right of C -> P, T2 left of it.
        EXPECT_LT((c.px - cx) * (t[1] - cy) - (c.py - cy) * (t[0] - cx), 0);
        // The opposite signs also rule out that one tangent point is returned twice.
        EXPECT_GT((c.px - cx) * (t[3] - cy) - (c.py - cy) * (t[2] - cx), 0);
    }
    double t[4] = {7, 7, 7, 7};
    EXPECT_FALSE(EllipseTangentPoints(1.5, 1.2, 1, 1, 2, 1, 30, t[0], t[1], t[2], t[3])); // inside
    EXPECT_FALSE(EllipseTangentPoints(3, 1, 1, 1, 2, 1, 0, t[0], t[1], t[2], t[3]));      // on it
    EXPECT_FALSE(EllipseTangentPoints(9, 9, 1, 1, 0, 1, 0, t[0], t[1], t[2], t[3]));      // no ellipse
    EXPECT_EQ(t[0] + t[1] + t[2] + t[3], 28);
    // The circle case by hand: from (2, 0) the unit circle is touched at 60 degrees either side.
    ASSERT_TRUE(EllipseTangentPoints(2, 0, 0, 0, 1, 1, 0, t[0], t[1], t[2], t[3]));
    // The touching radius meets the axis at an angle whose cosine is radius over distance, 1 / 2,
    // hence x = 0.5. Seen from the centre towards (2, 0), right is the negative y side, so T1 is
    // the lower point.
    expectAt(t[0], t[1], {0.5, -std::sqrt(3.0) / 2}, "T1");
    expectAt(t[2], t[3], {0.5, std::sqrt(3.0) / 2}, "T2");
}

// The tolerance is half the side of a box around P. With tolerance 1, P (12, 0) has a box from x =
// 11 and misses the end at 10, while the box of (10.5, 0.5) starts at 9.5 and reaches it.
TEST(FigureHit, SegmentNearPoint) {
    struct Case {
        double x1, y1, x2, y2, px, py, tol;
        bool near;
    };
    const Case cases[] = {
        {0, 0, 10, 0, 5, 0.5, 1, true},  {0, 0, 10, 0, 12, 0, 1, false}, // box beyond the end
        {0, 0, 10, 0, 5, 2, 1, false},   {0, 0, 10, 0, 10.5, 0.5, 1, true},
        {0, 0, 0, 10, 0.5, 5, 1, true},  {0, 0, 0, 10, 1.5, 5, 1, false}, // vertical
        {0, 0, 10, 10, 5, 6, 1, true},   {0, 0, 10, 10, 5, 7.5, 1, false},
        {3, 3, 3, 3, 3.5, 3.5, 1, true}, {3, 3, 3, 3, 5, 5, 1, false}, // a point
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2 << " P " << c.px << "," << c.py);
        EXPECT_EQ(SegmentNearPoint(c.x1, c.y1, c.x2, c.y2, c.px, c.py, c.tol), c.near);
    }
}

TEST(FigureHit, CircleArcAndEllipseNearPoint) {
    EXPECT_TRUE(CircleNearPoint(0, 0, 0.2, 0.1, 0, 1));  // wholly inside the box: its centre is in it
    EXPECT_FALSE(CircleNearPoint(0, 0, 50, 1, 1, 1));    // box wholly inside the circle
    EXPECT_TRUE(CircleNearPoint(0, 0, 5, 5.5, 0, 1));    // box across the circle
    // The box spans x from -0.5 to 0.5 and y from -6 to -5. Its upper corners are about 5.025 from
    // the centre, so only the circle's lowest point (0, -5) meets it, on the very edge, which
    // counts.
    EXPECT_TRUE(CircleNearPoint(0, 0, 5, 0, -5.5, 0.5)); // no corner inside, a quadrant point in the box
    EXPECT_FALSE(CircleNearPoint(0, 0, 5, 9, 9, 1));
    // Upper half of the unit circle.
    EXPECT_TRUE(ArcNearPoint(0, 0, 1, 1, 0, -1, 0, 0, 1, 0.1));
    EXPECT_FALSE(ArcNearPoint(0, 0, 1, 1, 0, -1, 0, 0, -1, 0.1));
    EXPECT_FALSE(ArcNearPoint(0, 0, 1, 1, 0, -1, 0, 0, 3, 0.1));
    // Upper half of the ellipse of semi-axes 2 and 1, also turned by 90 degrees.
    EXPECT_TRUE(EllipseNearPoint(0, 0, 2, 1, 0, Pi, 0, 0, 1, 0.1));
    EXPECT_FALSE(EllipseNearPoint(0, 0, 2, 1, 0, Pi, 0, 0, -1, 0.1));
    // The arc starts at angle 0.5, near (1.755, 0.479), outside the box of 0.1 around (2, 0). With
    // start angle 0 in the next line the same box holds the arc's end.
    EXPECT_FALSE(EllipseNearPoint(0, 0, 2, 1, 0.5, Pi, 0, 2, 0, 0.1)); // crosses the ellipse off the arc
    EXPECT_TRUE(EllipseNearPoint(0, 0, 2, 1, 0, Pi, 0, 2, 0, 0.1));    // an end point in the box
    EXPECT_FALSE(EllipseNearPoint(0, 0, 2, 1, 0, Pi, 0, 0, 0, 0.1));   // box inside
    EXPECT_FALSE(EllipseNearPoint(0, 0, 2, 1, 0, Pi, 0, 5, 5, 0.1));
    EXPECT_TRUE(EllipseNearPoint(0, 0, 2, 1, 0, Pi, 90, -1, 0, 0.1));
    // Turning by 90 degrees carries the upper half to the left, so (-1, 0) is on the arc and (1,
    // 0) is on the half left out.
    EXPECT_FALSE(EllipseNearPoint(0, 0, 2, 1, 0, Pi, 90, 1, 0, 0.1));
}
