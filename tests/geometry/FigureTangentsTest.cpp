/*
 * Checks routines that build circles tangent to points, lines and circles, plus fillets, common
 * tangents and a point-in-polygon test, by measuring results rather than comparing them with a
 * second implementation. Most tests walk a table of inputs, call one routine, and then test
 * distances from the returned centre to each given figure against the returned or requested
 * radius. Selector flags and modes are checked by solving the same input for more than one value
 * and comparing the answers. Several routines use their output variables as input too, as a
 * preview or hint, so those must be set again before each call. Inputs with no solution must
 * return false.
 */
#include "geometry/FigureUnit.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace {

// Absolute tolerance for lengths and coordinates, which suits figures a few units in size. Where
// two roots must really be different circles, the tests ask for a gap above 1e-3 instead, far
// wider than this tolerance.
constexpr double Geo = 1e-7;

// Two points fixing a line taken as endless, not a segment. With the axes below and radius 1, a
// centre of (-1, 1) is a valid answer although it touches the x axis at (-1, 0), outside the
// stretch from 0 to 10.
struct Line {
    double x1, y1, x2, y2;
};
struct Circle {
    double x, y, r;
};

const Line XAxis{0, 0, 10, 0};
const Line YAxis{0, 0, 0, 10};

// The result is compared directly with radii, also for centres below or left of a line, so the
// tests depend on the distance having no sign.
double toLine(double x, double y, const Line &l) {
    return PointLineDistance(x, y, l.x1, l.y1, l.x2, l.y2);
}
double toPoint(double x, double y, double px, double py) {
    return std::hypot(x - px, y - py);
}
// |d - want| for the nearest of the wanted values.
double offBy(double d, std::initializer_list<double> wants) {
    // Starts above any distance used here, so the first wanted value replaces it. An empty list
    // would return 1e300 and fail the callers' comparison.
    double best = 1e300;
    for (double w : wants)
        best = std::fmin(best, std::fabs(d - w));
    return best;
}
// The circle (x, y, r) touches the circle c from outside or from inside.
void expectTouches(double x, double y, double r, const Circle &c) {
    // For radii 3 and 2 the centres may lie 5 apart (outside) or 1 apart (one circle within the
    // other). Either passes, so use senseOf where the kind of contact matters.
    EXPECT_LT(offBy(toPoint(x, y, c.x, c.y), {r + c.r, std::fabs(r - c.r)}), Geo)
        << "circle (" << x << "," << y << ") r " << r << " and (" << c.x << "," << c.y << ") r " << c.r;
}
// Same for a wanted sense: +1 from outside, -1 from inside.
double senseOf(double x, double y, double r, const Circle &c) {
    double d = toPoint(x, y, c.x, c.y);
    // Gives 0 when the circles do not touch, which is why callers also test for a nonzero sense
    // before comparing two of them. The -1 does not tell which circle encloses the other. The
    // results are exact constants, so EXPECT_EQ on them is sound. Outside contact is tried first
    // and wins if both distances match, as with a radius of 0.
    return std::fabs(d - (r + c.r)) < Geo ? 1.0 : std::fabs(d - std::fabs(r - c.r)) < Geo ? -1.0 : 0.0;
}

} // namespace

TEST(FigureTangent, CircleThrough2PTangentLine) {
    // byY picks the coordinate in which the two solutions are compared, and falseLarger tells
    // whether selector False gives the larger one. The order differs between rows, so each row
    // records its own.
    struct Case {
        const char *what;
        Line l;
        double x1, y1, x2, y2;
        bool byY, falseLarger;
    };
    const Line slanted{0, 0, 10, 5};
    const Case cases[] = {
        {"slanted line, slanted chord", slanted, 1, 4, 3, 7, false, false},
        {"slanted line, vertical chord", slanted, 2, 4, 2, 8, false, true},
        {"slanted line, horizontal chord", slanted, -1, 6, 3, 6, true, true},
        {"horizontal line, slanted chord", XAxis, -1, 2, 2, 3, false, false},
        {"horizontal line, vertical chord", XAxis, 1, 2, 1, 4, false, false},
        {"vertical line", YAxis, 2, 1, 3, 4, false, false},
        {"below a horizontal line", XAxis, -1, -2, 2, -3, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double x[2], y[2], r[2];
        // Index 0 holds the selector False answer and index 1 the True answer. ASSERT_TRUE leaves
        // the test on failure, so unset outputs are not read below.
        for (int s = 0; s < 2; ++s) {
            ASSERT_TRUE(CircleThrough2PTangentLine(c.x1, c.y1, c.x2, c.y2, c.l.x1, c.l.y1, c.l.x2, c.l.y2,
                                                   s == 1, x[s], y[s], r[s]));
            EXPECT_NEAR(toPoint(x[s], y[s], c.x1, c.y1), r[s], Geo);
            EXPECT_NEAR(toPoint(x[s], y[s], c.x2, c.y2), r[s], Geo);
            EXPECT_NEAR(toLine(x[s], y[s], c.l), r[s], Geo);
        }
        double vFalse = c.byY ? y[0] : x[0], vTrue = c.byY ? y[1] : x[1];
        EXPECT_EQ(vFalse > vTrue, c.falseLarger);
        // Without this gap, one circle returned for both selector values could still pass the
        // distance checks.
        EXPECT_GT(std::fabs(vFalse - vTrue), 1e-3);
    }
    double x = 0, y = 0, r = 0;
    for (bool sel : {false, true}) {
        // The chord is parallel to the line, so the centre is (0, y) with radius y: 1 + (2 - y)^2
        // = y^2 gives 5 - 4y = 0 and y = 1.25. The square term drops out, and both selector values
        // must give this one circle.
        ASSERT_TRUE(CircleThrough2PTangentLine(-1, 2, 1, 2, 0, 0, 10, 0, sel, x, y, r)); // the unique circle
        EXPECT_NEAR(x, 0, Geo);
        EXPECT_NEAR(y, 1.25, Geo);
        EXPECT_NEAR(r, 1.25, Geo);
        // A circle through a point on the line can touch the line only at that point. The centre
        // is therefore straight above (0, 0) and halfway to (0, 2).
        ASSERT_TRUE(CircleThrough2PTangentLine(0, 2, 0, 0, 0, 0, 10, 0, sel, x, y, r)); // P2 on the line
        EXPECT_NEAR(x, 0, Geo);
        EXPECT_NEAR(y, 1, Geo);
        EXPECT_NEAR(r, 1, Geo);
        // The contact is fixed at (3, 0), so the centre is (3, y), and 4 + (4 - y)^2 = y^2 gives y
        // = 2.5. The checks confirm this through distances instead of the number.
        ASSERT_TRUE(CircleThrough2PTangentLine(3, 0, 5, 4, 0, 0, 10, 0, sel, x, y, r)); // P1 on the line
        EXPECT_NEAR(x, 3, Geo);
        EXPECT_NEAR(toPoint(x, y, 5, 4), r, Geo);
        EXPECT_NEAR(y, r, Geo);
    }
    // A circle touching a line stays on one side of it, so points on opposite sides cannot share
    // one.
    EXPECT_FALSE(CircleThrough2PTangentLine(-1, 2, 1, -2, 0, 0, 10, 0, false, x, y, r)); // opposite sides
    EXPECT_FALSE(CircleThrough2PTangentLine(1, 2, 1, 2, 0, 0, 10, 0, false, x, y, r));   // P1 = P2
    EXPECT_FALSE(CircleThrough2PTangentLine(1, 0, 3, 0, 0, 0, 10, 0, false, x, y, r));   // both on the line
}

TEST(FigureTangent, CircleRadiusThroughPTangentLine) {
    double x = 0, y = 0;
    // The arguments are P, then Q, the line, the radius and the centre to fill. P is 2 above the
    // line, exactly the diameter, so the two possible centres merge into (0, 1) and Q has nothing
    // to choose.
    ASSERT_TRUE(CircleRadiusThroughPTangentLine(0, 2, 5, 1, 0, 0, 10, 0, 1, x, y));
    EXPECT_NEAR(x, 0, Geo);
    EXPECT_NEAR(y, 1, Geo);
    // A circle of radius 0.5 resting on the line reaches only 1 high, short of P at height 2.
    EXPECT_FALSE(CircleRadiusThroughPTangentLine(0, 2, 5, 1, 0, 0, 10, 0, 0.5, x, y));
    // The centre is at height 2, level with P and 2 away from it, so x is 2 or -2. Q at x = 5
    // picks the right one here, and Q at x = -5 picks the left one further down.
    ASSERT_TRUE(CircleRadiusThroughPTangentLine(0, 2, 5, 1, 0, 0, 10, 0, 2, x, y));
    EXPECT_NEAR(x, 2, Geo);
    EXPECT_NEAR(y, 2, Geo);
    ASSERT_TRUE(CircleRadiusThroughPTangentLine(0, 2, -5, 1, 0, 0, 10, 0, 2, x, y));
    EXPECT_NEAR(x, -2, Geo);
    EXPECT_NEAR(y, 2, Geo);
    EXPECT_FALSE(CircleRadiusThroughPTangentLine(3, 0, 5, 1, 0, 0, 10, 0, 2, x, y)); // P on the line
    // A slanted line: through P, touching, on P's side of the line.
    const Line l{0, 0, 4, 3};
    // One Q on each side of P asks for each of the two circles. P is 9/5 = 1.8 from the line, less
    // than the diameter of 4, so both exist.
    for (double qx : {-3.0, 4.0}) {
        ASSERT_TRUE(CircleRadiusThroughPTangentLine(1, 3, qx, 3, l.x1, l.y1, l.x2, l.y2, 2, x, y));
        EXPECT_NEAR(toPoint(x, y, 1, 3), 2, Geo);
        EXPECT_NEAR(toLine(x, y, l), 2, Geo);
        EXPECT_TRUE(PointAboveLine(l.x1, l.y1, l.x2, l.y2, x, y));
    }
}

TEST(FigureTangent, CircleThrough2PTangentCircle) {
    // This circle stays fixed while the rows place the chord outside or inside it.
    const Circle c0{0, 0, 2};
    struct Case {
        const char *what;
        double x1, y1, x2, y2;
        bool byY;
    };
    const Case cases[] = {
        {"both outside", 3, 1, 4, -2, false},
        {"horizontal chord", 3, 3, 5, 3, true},
        {"vertical chord", 3, -1, 3, 2, false},
        {"both inside", 0.5, 0.5, -0.5, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double x[2], y[2], r[2];
        for (int s = 0; s < 2; ++s) {
            ASSERT_TRUE(CircleThrough2PTangentCircle(c.x1, c.y1, c.x2, c.y2, c0.x, c0.y, c0.r, s == 1, x[s],
                                                     y[s], r[s]));
            EXPECT_NEAR(toPoint(x[s], y[s], c.x1, c.y1), r[s], Geo);
            EXPECT_NEAR(toPoint(x[s], y[s], c.x2, c.y2), r[s], Geo);
            expectTouches(x[s], y[s], r[s], c0);
        }
        // Sums the gaps in x and y because a horizontal chord leaves x equal in both solutions and
        // a vertical one leaves y equal.
        EXPECT_GT(std::fabs(x[0] - x[1]) + std::fabs(y[0] - y[1]), 1e-3);
    }
    // Leading coefficient positive in both: False takes the smaller unknown (X, or Y for a horizontal chord).
    double x0, y0, r0, x1, y1, r1;
    ASSERT_TRUE(CircleThrough2PTangentCircle(3, 1, 4, -2, 0, 0, 2, false, x0, y0, r0));
    ASSERT_TRUE(CircleThrough2PTangentCircle(3, 1, 4, -2, 0, 0, 2, true, x1, y1, r1));
    EXPECT_LT(x0, x1);
    // For this horizontal chord both centres have x = 4, so the order can only be seen in y.
    ASSERT_TRUE(CircleThrough2PTangentCircle(3, 3, 5, 3, 0, 0, 2, false, x0, y0, r0));
    ASSERT_TRUE(CircleThrough2PTangentCircle(3, 3, 5, 3, 0, 0, 2, true, x1, y1, r1));
    EXPECT_LT(y0, y1);
    // A circle through one point inside and one outside must cross the given circle, so it cannot
    // touch it.
    EXPECT_FALSE(CircleThrough2PTangentCircle(0.5, 0, 4, 0, 0, 0, 2, false, x0, y0, r0)); // one inside
    EXPECT_FALSE(CircleThrough2PTangentCircle(3, 1, 3, 1, 0, 0, 2, false, x0, y0, r0));
}

TEST(FigureTangent, CircleRadiusThroughPTangentCircle) {
    const Circle c0{0, 0, 2};
    // Q selects between the two mirror-image centres on either side of the line from P to the
    // fixed centre. The selector picks the kind of contact when P is outside.
    struct Case {
        const char *what;
        double px, py, qx, qy, r;
        bool selector;
        double sense; // +1 the new circle lies outside c0, -1 one encloses the other
    };
    const Case cases[] = {
        {"outside, touching from inside", 3, 1, 0, 5, 3, false, -1},
        {"outside, touching from inside, other side", 3, 1, 5, -5, 3, false, -1},
        {"outside, touching from outside", 3, 1, 0, 5, 3, true, 1},
        {"inside", 0.5, 0, 0, 5, 1, false, -1},
        {"centre level with P, beyond half the far reach", 4, 0, 0, 5, 4, false, -1},
        {"inside, level with the centre", 0.5, 0, 0, 5, 1.2, false, -1},
        {"centre level with P, outside", 4, 0, 0, -5, 2, true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double x = 0, y = 0;
        ASSERT_TRUE(CircleRadiusThroughPTangentCircle(c.px, c.py, c.qx, c.qy, c0.x, c0.y, c0.r, c.r,
                                                      c.selector, x, y));
        EXPECT_NEAR(toPoint(x, y, c.px, c.py), c.r, Geo);
        EXPECT_EQ(senseOf(x, y, c.r, c0), c.sense);
        // The returned centre must be on the same side of the line from P to the origin as Q. This
        // line is the mirror axis of the two solutions.
        EXPECT_EQ(PointAboveLine(c.px, c.py, 0, 0, x, y), PointAboveLine(c.px, c.py, 0, 0, c.qx, c.qy));
    }
    double x = 0, y = 0;
    // With equal radii the inner circle could touch only by lying on the fixed one, and then it
    // would not pass through P.
    EXPECT_FALSE(CircleRadiusThroughPTangentCircle(0.5, 0, 0, 5, 0, 0, 2, 2, false, x, y)); // inside, R = R0
    EXPECT_FALSE(CircleRadiusThroughPTangentCircle(0.5, 0, 0, 5, 0, 0, 2, 3, false, x, y)); // inside, R > R0
    EXPECT_FALSE(CircleRadiusThroughPTangentCircle(2, 0, 0, 5, 0, 0, 2, 1, false, x, y));   // on the circle
    EXPECT_FALSE(CircleRadiusThroughPTangentCircle(3, 1, 3, 1, 0, 0, 2, 1, false, x, y));   // P = Q
    // A circle of radius 1 touching from outside has its centre 3 from the origin and reaches at
    // most 4, but P is at 9.
    EXPECT_FALSE(CircleRadiusThroughPTangentCircle(9, 0, 0, 5, 0, 0, 2, 1, true, x, y)); // too small to reach
    // Inside and level with the centre: R must stay below (R0 + |C0X - PX|) / 2 = 1.25.
    for (double r : {1.25, 1.3})
        EXPECT_FALSE(CircleRadiusThroughPTangentCircle(0.5, 0, 0, 5, 0, 0, 2, r, false, x, y)) << r;
    // With P on the centre there is no line between them, so Q has no side to choose.
    EXPECT_FALSE(CircleRadiusThroughPTangentCircle(0, 0, 0, 5, 0, 0, 2, 1, false, x, y)); // P on the centre
}

TEST(FigureTangent, CircleThroughPTangent2Circles) {
    struct Case {
        const char *what;
        Circle c1, c2;
        double px, py;
    };
    const Case cases[] = {
        {"different radii", {0, 0, 1}, {6, 0, 2}, 3, 4},
        {"equal radii: a vertical line of centres", {0, 0, 1}, {6, 0, 1}, 2, 3},
        {"slanted", {1, -1, 1.5}, {-3, 4, 0.5}, 4, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // False asks for the same kind of contact with both circles, True for opposite kinds. Each
        // has two roots, which makes four circles per row.
        for (bool sense : {false, true}) {
            double x[2], y[2], r[2];
            for (int root = 0; root < 2; ++root) {
                ASSERT_TRUE(CircleThroughPTangent2Circles(c.c1.x, c.c1.y, c.c1.r, c.c2.x, c.c2.y, c.c2.r,
                                                          c.px, c.py, root == 1, sense, x[root], y[root],
                                                          r[root]));
                EXPECT_NEAR(toPoint(x[root], y[root], c.px, c.py), r[root], Geo);
                double s1 = senseOf(x[root], y[root], r[root], c.c1);
                double s2 = senseOf(x[root], y[root], r[root], c.c2);
                EXPECT_NE(s1, 0);
                EXPECT_NE(s2, 0);
                // The nonzero checks before this are needed: two misses would both give 0 and
                // count as equal senses.
                EXPECT_EQ(s1 == s2, !sense);
            }
            EXPECT_GT(std::fabs(x[0] - x[1]) + std::fabs(y[0] - y[1]), 1e-3);
        }
    }
    // Concentric: the circle in the ring (False) or across the centre (True).
    double x = 0, y = 0, r = 0;
    // The radius is half the ring's width, (3 - 1) / 2 = 1, and the centre is 2 from the middle.
    // This circle is outside the small one but inside the large one, so for concentric circles the
    // flag does not follow the same-or-opposite rule checked in the table.
    ASSERT_TRUE(CircleThroughPTangent2Circles(0, 0, 1, 0, 0, 3, 2, 0.5, false, false, x, y, r));
    EXPECT_NEAR(r, 1, Geo);
    EXPECT_NEAR(std::hypot(x, y), 2, Geo);
    EXPECT_NEAR(toPoint(x, y, 2, 0.5), 1, Geo);
    // Here the circle encloses the small one and reaches the large one on the far side: radius (3
    // + 1) / 2 = 2, centre 1 from the middle.
    ASSERT_TRUE(CircleThroughPTangent2Circles(0, 0, 1, 0, 0, 3, 2, 0.5, false, true, x, y, r));
    EXPECT_NEAR(r, 2, Geo);
    EXPECT_NEAR(std::hypot(x, y), 1, Geo);
    EXPECT_FALSE(
        CircleThroughPTangent2Circles(0, 0, 1, 0, 0, 3, 5, 0, false, false, x, y, r)); // outside both
    EXPECT_FALSE(
        CircleThroughPTangent2Circles(0, 0, 1, 0, 0, 3, 0.5, 0, false, false, x, y, r));        // inside both
    EXPECT_FALSE(CircleThroughPTangent2Circles(0, 0, 2, 0, 0, 2, 2, 0, false, false, x, y, r)); // one circle
}

TEST(FigureTangent, CircleRadiusTangent2Circles) {
    const double s7 = std::sqrt(7.0);
    // gx and gy go in as a preview and come back as the exact centre. Both centre distances are 1
    // + 3 = 4 and half the spacing is 3, so the height is the square root of 16 - 9 = 7. The small
    // offset shows that a rough preview is pulled onto the solution.
    double gx = 3, gy = s7 + 0.0005; // the preview touches both from outside
    ASSERT_TRUE(CircleRadiusTangent2Circles(0, 0, 1, 6, 0, 1, 3, 3, gx, gy));
    EXPECT_NEAR(gx, 3, Geo);
    EXPECT_NEAR(gy, s7, Geo);
    // The call has overwritten both values, so the preview is set again. Starting below the line
    // of centres must give the mirrored solution.
    gx = 3, gy = -s7;
    ASSERT_TRUE(CircleRadiusTangent2Circles(0, 0, 1, 6, 0, 1, 3, 3, gx, gy));
    EXPECT_NEAR(gy, -s7, Geo);
    // Touching from inside: centre distances |1 - 5| = 4.
    gx = 3, gy = 9;
    ASSERT_TRUE(CircleRadiusTangent2Circles(0, 0, 1, 6, 0, 1, 5, 5, gx, gy));
    EXPECT_NEAR(toPoint(gx, gy, 0, 0), 4, Geo);
    EXPECT_NEAR(toPoint(gx, gy, 6, 0), 4, Geo);
    EXPECT_GT(gy, 0);
    // This preview is about 10.4 from both centres, far beyond the 4 needed for outside contact.
    gx = 3, gy = -10;
    EXPECT_FALSE(CircleRadiusTangent2Circles(0, 0, 1, 6, 0, 1, 3, 3, gx, gy)); // inside sense: 2 + 2 < 6
    EXPECT_FALSE(CircleRadiusTangent2Circles(0, 0, 1, 0, 0, 2, 3, 3, gx, gy)); // concentric
}

TEST(FigureTangent, CircleThroughPTangentCircleLine) {
    const Circle c0{0, 4, 1};
    const Line l = XAxis;
    for (auto [px, py] : {std::pair{3.0, 1.0}, std::pair{-2.0, 0.5}, std::pair{1.0, 6.0}}) {
        for (bool side : {false, true}) {
            double x[2], y[2], r[2];
            // A combination without a solution is allowed here and skipped, but the two roots must
            // then succeed or fail together.
            bool ok[2];
            for (int root = 0; root < 2; ++root) {
                ok[root] = CircleThroughPTangentCircleLine(c0.x, c0.y, c0.r, l.x1, l.y1, l.x2, l.y2, px, py,
                                                           root == 1, side, x[root], y[root], r[root]);
                if (!ok[root])
                    continue;
                SCOPED_TRACE(testing::Message()
                             << "P " << px << "," << py << " side " << side << " root " << root);
                EXPECT_NEAR(toPoint(x[root], y[root], px, py), r[root], Geo);
                EXPECT_NEAR(toLine(x[root], y[root], l), r[root], Geo);
                expectTouches(x[root], y[root], r[root], c0);
            }
            ASSERT_EQ(ok[0], ok[1]);
            if (ok[0]) {
                EXPECT_GE(r[0], r[1]); // False: the root of larger |r|
            }
        }
    }
    double x, y, r;
    // Since the loop accepts failures, it could pass with no circle found at all. This call fixes
    // one combination that must succeed.
    EXPECT_TRUE(CircleThroughPTangentCircleLine(0, 4, 1, 0, 0, 10, 0, 3, 1, false, false, x, y, r));
}

TEST(FigureTangent, CircleThroughPTangent2Lines) {
    struct Case {
        const char *what;
        Line l1, l2;
        double px, py;
    };
    const Case cases[] = {
        {"axes", XAxis, YAxis, 2, 1},
        {"slanted", {0, 0, 4, 1}, {0, 5, 3, 0}, 2, 2.5},
        {"P in another angle", XAxis, {0, 0, 5, 5}, 1, -3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double x[2], y[2], r[2];
        for (int s = 0; s < 2; ++s) {
            ASSERT_TRUE(CircleThroughPTangent2Lines(c.l1.x1, c.l1.y1, c.l1.x2, c.l1.y2, c.l2.x1, c.l2.y1,
                                                    c.l2.x2, c.l2.y2, c.px, c.py, s == 1, x[s], y[s], r[s]));
            EXPECT_NEAR(toPoint(x[s], y[s], c.px, c.py), r[s], Geo);
            EXPECT_NEAR(toLine(x[s], y[s], c.l1), r[s], Geo);
            EXPECT_NEAR(toLine(x[s], y[s], c.l2), r[s], Geo);
        }
        EXPECT_GT(std::fabs(r[0] - r[1]), 1e-3);
    }
    // Parallel lines: on the middle line, False the second root (smaller x; lower y when vertical).
    const double s3 = std::sqrt(3.0);
    double x, y, r;
    // The radius is half the gap of 4 and the centre has y = 2. From (x - 1)^2 + 1 = 4 follows x =
    // 1 - s3 or 1 + s3, and False takes the smaller.
    ASSERT_TRUE(CircleThroughPTangent2Lines(0, 0, 10, 0, 0, 4, 10, 4, 1, 1, false, x, y, r));
    EXPECT_NEAR(x, 1 - s3, Geo);
    EXPECT_NEAR(y, 2, Geo);
    EXPECT_NEAR(r, 2, Geo);
    ASSERT_TRUE(CircleThroughPTangent2Lines(0, 0, 10, 0, 0, 4, 10, 4, 1, 1, true, x, y, r));
    EXPECT_NEAR(x, 1 + s3, Geo);
    ASSERT_TRUE(CircleThroughPTangent2Lines(0, 0, 0, 10, 4, 0, 4, 10, 1, 1, false, x, y, r));
    EXPECT_NEAR(x, 2, Geo);
    EXPECT_NEAR(y, 1 - s3, Geo);
    ASSERT_TRUE(CircleThroughPTangent2Lines(0, 0, 0, 10, 4, 0, 4, 10, 1, 1, true, x, y, r));
    EXPECT_NEAR(y, 1 + s3, Geo);
    EXPECT_FALSE(
        CircleThroughPTangent2Lines(0, 0, 10, 0, 0, 4, 10, 4, 1, 10, false, x, y, r)); // P outside the strip
    // The second pair of points lies on the first line, so no gap exists to fit a circle into.
    EXPECT_FALSE(CircleThroughPTangent2Lines(0, 0, 10, 0, 2, 0, 5, 0, 1, 1, false, x, y, r)); // one line
}

TEST(FigureTangent, CircleRadiusTangent2Lines) {
    struct Case {
        double gx, gy, x, y;
    };
    // The radius is 1, and the guide's quadrant decides the signs of the centre. The last row has
    // its guide closer to the corner than the centre is, yet must still give (1, 1).
    const Case cases[] = {{3, 3, 1, 1}, {-3, 3, -1, 1}, {-3, -3, -1, -1}, {3, -3, 1, -1}, {0.2, 0.2, 1, 1}};
    // Giving the axes in the other order must not change which angle the guide selects.
    for (bool swapped : {false, true}) {
        const Line &a = swapped ? YAxis : XAxis;
        const Line &b = swapped ? XAxis : YAxis;
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "G " << c.gx << "," << c.gy << (swapped ? " swapped" : ""));
            double gx = c.gx, gy = c.gy;
            ASSERT_TRUE(CircleRadiusTangent2Lines(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2, 1, gx, gy));
            EXPECT_NEAR(gx, c.x, Geo);
            EXPECT_NEAR(gy, c.y, Geo);
        }
    }
    // Lines at 60 degrees, the guide on either bisector.
    const Line l1{0, 0, 10, 0}, l2{0, 0, 5, 5 * std::sqrt(3.0)};
    // The guides point at 30 and 120 degrees, the bisectors of the acute and the obtuse angle. The
    // binding is a copy, so the call can write its result into gx and gy.
    for (auto [gx, gy] : {std::pair{3.0, std::sqrt(3.0)}, std::pair{-1.0, std::sqrt(3.0)}}) {
        ASSERT_TRUE(
            CircleRadiusTangent2Lines(l1.x1, l1.y1, l1.x2, l1.y2, l2.x1, l2.y1, l2.x2, l2.y2, 2, gx, gy));
        EXPECT_NEAR(toLine(gx, gy, l1), 2, Geo);
        EXPECT_NEAR(toLine(gx, gy, l2), 2, Geo);
    }
    double gx = 1, gy = 1;
    EXPECT_FALSE(CircleRadiusTangent2Lines(0, 0, 10, 0, 0, 4, 10, 4, 1, gx, gy)); // parallel
}

TEST(FigureTangent, CircleBetweenLineCircle) {
    // The circle sought lies on the perpendicular from the fixed centre to the line, and Q chooses
    // among the candidates. The last three fields are ignored when ok is false.
    struct Case {
        Circle c0;
        double qx, qy;
        bool ok;
        double x, y, r;
    };
    const Case cases[] = {
        {{0, 5, 1}, 0, 1, true, 0, 2, 2},    // Q near the foot: the small circle
        {{0, 5, 1}, 0, 10, true, 0, 3, 3},   // Q farther than the centre: the large one
        {{0, 1, 3}, 0, 0.5, true, 0, -1, 1}, // the line cuts the circle
        {{3, 0, 1}, 0, 1, false, 0, 0, 0},   // centre on the line
        {{0, 5, 5}, 0, 1, false, 0, 0, 0},   // circle touching the line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.c0.x << "," << c.c0.y << " r " << c.c0.r);
        // The expected x is 0 in the rows that succeed, so starting from 0 would hide an output
        // that was not written.
        double x = 77, y = 77, r = 77;
        ASSERT_EQ(CircleBetweenLineCircle(0, 0, 10, 0, c.c0.x, c.c0.y, c.c0.r, c.qx, c.qy, x, y, r), c.ok);
        if (!c.ok)
            continue;
        EXPECT_NEAR(x, c.x, Geo);
        EXPECT_NEAR(y, c.y, Geo);
        EXPECT_NEAR(r, c.r, Geo);
        EXPECT_NEAR(toLine(x, y, XAxis), r, Geo);
        expectTouches(x, y, r, c.c0);
    }
}

TEST(FigureTangent, CircleBetween2Circles) {
    double x = 0, y = 0, r = 0;
    // The gap on the line of centres runs from x = 1 to x = 9, so the circle filling it has centre
    // 5 and radius 4.
    ASSERT_TRUE(CircleBetween2Circles(0, 0, 1, 10, 0, 1, 5, 0, 0, true, x, y, r));
    EXPECT_NEAR(x, 5, Geo);
    EXPECT_NEAR(y, 0, Geo);
    EXPECT_NEAR(r, 4, Geo);
    struct Case {
        const char *what;
        Circle c1, c2;
        double px, py, w;
        bool selector;
    };
    // The rows cover circles apart, crossing and nested, with P placed in different regions and
    // both selector values. They require a circle on the line of centres that touches both, and
    // leave open which of the candidates it is.
    const Case cases[] = {
        {"apart, P beyond", {0, 0, 1}, {10, 0, 2}, 12, 0, 0, false},
        {"apart", {0, 0, 1}, {10, 0, 2}, 5, 0, 0, false},
        {"apart, P beyond, True", {0, 0, 1}, {10, 0, 2}, 12, 0, 0, true},
        {"apart, True", {0, 0, 1}, {10, 0, 2}, 5, 0, 0, true},
        {"crossing, P outside, beyond", {0, 0, 3}, {4, 0, 2}, 8, 0, 0, false},
        {"crossing, P outside", {0, 0, 3}, {4, 0, 2}, 3.5, 0, 0, false},
        {"crossing, P outside, beyond, True", {0, 0, 3}, {4, 0, 2}, 8, 0, 0, true},
        {"crossing, P outside, True", {0, 0, 3}, {4, 0, 2}, 3.5, 0, 0, true},
        {"crossing, P in both", {0, 0, 3}, {4, 0, 2}, 2.5, 0, 0, false},
        {"crossing, P in circle 1 only", {0, 0, 3}, {4, 0, 2}, 0, 1, 0, false},
        {"nested, P inside, near", {0, 0, 5}, {1, 0, 1}, 3, 0, 3, false},
        {"nested, P inside", {0, 0, 5}, {1, 0, 1}, 3, 0, 0.5, false},
        {"nested, P outside near C2", {0, 0, 5}, {1, 0, 1}, 7, 0, 0, false},
        // With P outside circle 1 and Selector True the rows hold for circle 1 inside circle 2.
        {"nested, P in the ring near C2, True", {0, 0, 1}, {1, 0, 5}, 3, 0, 0, true},
        {"nested, P outside", {0, 0, 5}, {1, 0, 1}, -7, 0, 0, false},
        {"nested, P in the ring, True", {0, 0, 1}, {1, 0, 5}, -2, 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Records a missing circle and goes on, so one failing row does not stop the rest. The
        // outputs of a failed call are not examined.
        if (!CircleBetween2Circles(c.c1.x, c.c1.y, c.c1.r, c.c2.x, c.c2.y, c.c2.r, c.px, c.py, c.w,
                                   c.selector, x, y, r)) {
            ADD_FAILURE() << "no circle";
            continue;
        }
        EXPECT_NEAR(y, 0, Geo); // on the line of centres
        expectTouches(x, y, r, c.c1);
        expectTouches(x, y, r, c.c2);
    }
    EXPECT_FALSE(CircleBetween2Circles(0, 0, 1, 2, 0, 1, 5, 0, 0, true, x, y, r)); // touching
    EXPECT_FALSE(CircleBetween2Circles(0, 0, 1, 0, 0, 3, 5, 0, 0, true, x, y, r)); // concentric
}

TEST(FigureTangent3, CircleTangent3Circles) {
    // The centres form a real triangle, unlike the last call of this test, where they are in a
    // line and no circle may be returned.
    const Circle cs[3] = {{0, 0, 1}, {6, 0, 1}, {3, 5, 1.5}};
    struct Case {
        const char *what;
        Circle hint;
        double sense; // how the result touches every circle
    };
    const Case cases[] = {
        {"small hint between them: touching all from outside", {3, 2, 0.5}, 1},
        {"hint around all centres: enclosing all", {3, 2, 10}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Position and radius of the hint enter through the output variables. With radius 0.5 no
        // centre lies within the hint, and with radius 10 all three do, which decides the kind of
        // contact expected.
        double x = c.hint.x, y = c.hint.y, r = c.hint.r;
        ASSERT_TRUE(CircleTangent3Circles(cs[0].x, cs[0].y, cs[0].r, cs[1].x, cs[1].y, cs[1].r, cs[2].x,
                                          cs[2].y, cs[2].r, x, y, r));
        for (const Circle &ci : cs)
            EXPECT_EQ(senseOf(x, y, r, ci), c.sense);
        EXPECT_GT(r, 0);
    }
    // One centre inside the hint: that circle is enclosed, the others touched from outside.
    double x = 0, y = 0, r = 1.2;
    ASSERT_TRUE(CircleTangent3Circles(0, 0, 0.5, 6, 0, 1, 3, 5, 1.5, x, y, r));
    EXPECT_EQ(senseOf(x, y, r, {0, 0, 0.5}), -1);
    EXPECT_EQ(senseOf(x, y, r, {6, 0, 1}), 1);
    EXPECT_EQ(senseOf(x, y, r, {3, 5, 1.5}), 1);
    x = 0, y = 0, r = 1;
    EXPECT_FALSE(CircleTangent3Circles(0, 0, 1, 3, 0, 1, 6, 0, 1, x, y, r)); // centres in a line
}

TEST(FigureTangent3, CircleTangent2CirclesLine) {
    const Circle c1{-3, 3, 1}, c2{3, 4, 1.5};
    const Line l{0, 0, 10, 0};
    double rr[4];
    // Modes 0 and 1 ask for the same kind of contact with both circles, modes 2 and 3 for opposite
    // kinds. Mode 4, tried after the loop, is out of range and must be refused.
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        double x = 0, y = 0, r = 0;
        ASSERT_TRUE(CircleTangent2CirclesLine(c1.x, c1.y, c1.r, c2.x, c2.y, c2.r, l.x1, l.y1, l.x2, l.y2,
                                              mode, x, y, r));
        EXPECT_NEAR(toLine(x, y, l), r, Geo);
        double s1 = senseOf(x, y, r, c1), s2 = senseOf(x, y, r, c2);
        EXPECT_NE(s1, 0);
        EXPECT_NE(s2, 0);
        EXPECT_EQ(s1 == s2, mode < 2);
        rr[mode] = r;
    }
    // Within the first pair, mode 0 gives the circle that is not larger. The loop has filled these
    // entries, since a failed ASSERT_TRUE would have ended the test.
    EXPECT_LE(rr[0], rr[1]);
    double x, y, r;
    EXPECT_FALSE(
        CircleTangent2CirclesLine(c1.x, c1.y, c1.r, c2.x, c2.y, c2.r, l.x1, l.y1, l.x2, l.y2, 4, x, y, r));
}

// Two equal circles level with each other above a parallel line: the quadratic in r loses its square
// term, and the one circle touching both the same way and the line must still be found.
TEST(FigureTangent3, CircleTangent2CirclesLineEqualLevelCircles) {
    const Circle c1{-3, 3, 1}, c2{3, 3, 1};
    const Line l{0, 0, 10, 0};
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        double x = 0, y = 0, r = 0;
        // By symmetry the centre is (0, r). For outside contact 9 + (3 - r)^2 = (r + 1)^2 loses
        // r^2 and gives r = 17/8. Both modes must succeed even though the equation has no second
        // root.
        ASSERT_TRUE(CircleTangent2CirclesLine(c1.x, c1.y, c1.r, c2.x, c2.y, c2.r, l.x1, l.y1, l.x2, l.y2,
                                              mode, x, y, r));
        EXPECT_NEAR(x, 0, Geo);
        EXPECT_NEAR(toLine(x, y, l), r, Geo);
        double s1 = senseOf(x, y, r, c1), s2 = senseOf(x, y, r, c2);
        EXPECT_NE(s1, 0);
        EXPECT_EQ(s1, s2);
    }
}

TEST(FigureTangent3, CircleTangentCircle2Lines) {
    // Parallel lines y = 0 and y = 2 with C0 = (0, 1), R0 = 3.
    const double want[4][2] = {{4, 1}, {-4, 1}, {2, 1}, {-2, 1}};
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        double x = 0, y = 0, r = 0;
        ASSERT_TRUE(CircleTangentCircle2Lines(0, 0, 10, 0, 0, 2, 10, 2, 0, 1, 3, mode, x, y, r));
        EXPECT_NEAR(x, want[mode][0], Geo);
        EXPECT_NEAR(y, want[mode][1], Geo);
        EXPECT_NEAR(r, 1, Geo);
        // Vertical parallels x = 0 and x = 2: the same turned.
        ASSERT_TRUE(CircleTangentCircle2Lines(0, 0, 0, 10, 2, 0, 2, 10, 1, 0, 3, mode, x, y, r));
        EXPECT_NEAR(x, 1, Geo);
        EXPECT_NEAR(y, want[mode][0], Geo);
    }
    double x = 0, y = 0, r = 0;
    // The centre would have to be on y = 1, which is 8 from (0, 9), while outside contact reaches
    // only 4.
    EXPECT_FALSE(CircleTangentCircle2Lines(0, 0, 10, 0, 0, 2, 10, 2, 0, 9, 3, 0, x, y, r)); // out of reach
    EXPECT_FALSE(CircleTangentCircle2Lines(0, 0, 10, 0, 2, 0, 5, 0, 0, 9, 3, 0, x, y, r));  // one line
    // Crossing lines (the axes) and a circle in the first quadrant.
    const Circle c0{5, 4, 1};
    for (Circle hint : {Circle{1, 1, 0.5}, Circle{5, 4, 3}}) {
        for (int mode = 0; mode < 2; ++mode) {
            SCOPED_TRACE(testing::Message() << "hint r " << hint.r << " mode " << mode);
            // For crossing lines x, y and r carry a hint, whereas the parallel calls above begin
            // from zeros. It is set again for each mode because the previous call has replaced it.
            x = hint.x, y = hint.y, r = hint.r;
            ASSERT_TRUE(CircleTangentCircle2Lines(0, 0, 10, 0, 0, 0, 0, 10, c0.x, c0.y, c0.r, mode, x, y, r));
            EXPECT_NEAR(toLine(x, y, XAxis), r, Geo);
            EXPECT_NEAR(toLine(x, y, YAxis), r, Geo);
            expectTouches(x, y, r, c0);
        }
    }
}

TEST(FigureTangent3, CircleTangent3Lines) {
    // A triangle with sides 3, 4 and 5. Its area and half perimeter are both 6, so the inner
    // circle has radius 6/6 = 1 and the outer ones 6/(6 - 3) = 2, 6/(6 - 4) = 3 and 6/(6 - 5) = 6.
    const Line a{0, 0, 4, 0}, b{4, 0, 0, 3}, c{0, 3, 0, 0};
    struct Case {
        double hx, hy, x, y, r;
    };
    const Case cases[] = {{1.2, 0.9, 1, 1, 1}, {3, 3, 6, 6, 6}, {-3, 1, -2, 2, 2}, {2, -5, 3, -3, 3}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "hint " << k.hx << "," << k.hy);
        // Only the position is given as a hint here. The radius starts at 0 and is a pure result.
        double x = k.hx, y = k.hy, r = 0;
        ASSERT_TRUE(CircleTangent3Lines(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2, c.x1, c.y1, c.x2,
                                        c.y2, x, y, r));
        EXPECT_NEAR(x, k.x, Geo);
        EXPECT_NEAR(y, k.y, Geo);
        EXPECT_NEAR(r, k.r, Geo);
    }
    // Two parallels y = 0 and y = 4 and a slanted third line: between the parallels, on the hint's side.
    const Line p1{0, 0, 10, 0}, p2{0, 4, 10, 4}, t{0, 0, 3, 4};
    for (double hx : {-5.0, 8.0}) {
        double x = hx, y = 2, r = 0;
        // The parallel lines are passed first and third, so the routine has to find the parallel
        // pair when it is not adjacent.
        ASSERT_TRUE(CircleTangent3Lines(p1.x1, p1.y1, p1.x2, p1.y2, t.x1, t.y1, t.x2, t.y2, p2.x1, p2.y1,
                                        p2.x2, p2.y2, x, y, r));
        EXPECT_NEAR(r, 2, Geo);
        EXPECT_NEAR(y, 2, Geo);
        EXPECT_NEAR(toLine(x, y, t), 2, Geo);
        // The slanted line crosses y = 2 at x = 1.5. A distance of 2 from it gives |4x - 6| = 10,
        // so x is -1 or 4, one on each side.
        EXPECT_EQ(x > 1.5, hx > 1.5);
    }
    double x = 0, y = 0, r = 0;
    EXPECT_FALSE(CircleTangent3Lines(0, 0, 1, 0, 0, 1, 1, 1, 0, 2, 1, 2, x, y, r)); // all parallel
    EXPECT_FALSE(CircleTangent3Lines(0, 0, 1, 0, 2, 0, 3, 0, 0, 0, 0, 1, x, y, r)); // two coincide
    // Three lines through one point leave only a circle of radius 0.
    EXPECT_FALSE(CircleTangent3Lines(0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 1, 1, x, y, r)); // through one point
}

TEST(FigureTangent3, CircleCommonTangents) {
    struct Case {
        Circle c1, c2;
        int count;
    };
    // The counts follow the centre distance d: 4 above the sum of the radii, 3 at the sum, 2
    // between difference and sum, 1 at the difference, and 0 below it. For radii 2 and 3 with d
    // about 4.24, between 1 and 5, the count is 2. Concentric circles also give 0.
    const Case cases[] = {
        {{0, 0, 1}, {4, 0, 1}, 4}, {{0, 0, 1}, {2, 0, 1}, 3},       {{0, 0, 1}, {1, 0, 1}, 2},
        {{0, 0, 2}, {1, 0, 1}, 1}, {{0, 0, 3}, {0.5, 0, 1}, 0},     {{0, 0, 1}, {6, 2, 2}, 4},
        {{1, 1, 2}, {4, 4, 3}, 2}, {{0, 0, 1}, {0, 0, 2}, 0},       {{0, 0, 1}, {3, 0, 2}, 3},
        {{0, 0, 1}, {1, 0, 2}, 1}, {{-2, 3, 1.5}, {5, -1, 0.5}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.c1.x << "," << c.c1.y << " r " << c.c1.r << " / " << c.c2.x
                                        << "," << c.c2.y << " r " << c.c2.r);
        std::array<TDoublePoint, 4> t1{}, t2{};
        int n = CircleCommonTangents(c.c1.x, c.c1.y, c.c1.r, c.c2.x, c.c2.y, c.c2.r, t1, t2);
        ASSERT_EQ(n, c.count);
        for (int i = 0; i < n; ++i) {
            // Entry i of each array describes the same tangent, with its contact point on the
            // first and on the second circle. Entries from n upward are not examined.
            const TDoublePoint &a = t1[size_t(i)], &b = t2[size_t(i)];
            EXPECT_NEAR(toPoint(a.X, a.Y, c.c1.x, c.c1.y), c.c1.r, Geo);
            EXPECT_NEAR(toPoint(b.X, b.Y, c.c2.x, c.c2.y), c.c2.r, Geo);
            // Where the circles touch each other, both contact points of the shared tangent
            // coincide, and the difference a-b gives no direction to test.
            if (toPoint(a.X, a.Y, b.X, b.Y) > 1e-6) { // the line a-b is normal to both radii
                EXPECT_NEAR((b.X - a.X) * (a.X - c.c1.x) + (b.Y - a.Y) * (a.Y - c.c1.y), 0, Geo);
                EXPECT_NEAR((b.X - a.X) * (b.X - c.c2.x) + (b.Y - a.Y) * (b.Y - c.c2.y), 0, Geo);
            }
        }
        // External tangents first: both touching points on one side of the line of centres.
        for (int i = 0; i < std::min(n, 2) && c.count > 1; ++i) {
            auto side = [&](const TDoublePoint &p) {
                return (c.c2.x - c.c1.x) * (p.Y - c.c1.y) - (c.c2.y - c.c1.y) * (p.X - c.c1.x) > 0;
            };
            EXPECT_EQ(side(t1[size_t(i)]), side(t2[size_t(i)]));
        }
    }
    std::array<TDoublePoint, 4> t1{}, t2{};
    ASSERT_EQ(CircleCommonTangents(0, 0, 1, 4, 0, 1, t1, t2), 4);
    for (int i = 0; i < 2; ++i) {
        double sy = t1[size_t(i)].Y;
        // For equal circles the outer tangents are the lines y = 1 and y = -1. Their order is left
        // open, and only their being different is required.
        EXPECT_NEAR(std::fabs(sy), 1, Geo);
        EXPECT_NEAR(t1[size_t(i)].X, 0, Geo);
        EXPECT_NEAR(t2[size_t(i)].X, 4, Geo);
        EXPECT_NEAR(t2[size_t(i)].Y, sy, Geo);
    }
    EXPECT_NE(t1[0].Y, t1[1].Y);
}

TEST(FigureTangent3, FilletLineCircle) {
    const double s5 = std::sqrt(5.0);
    double x = 0, y = 0;
    // Picks outside the circle, above the line; the pick on the circle is its top.
    ASSERT_TRUE(FilletLineCircle(0, 0, 10, 0, 0, 3, 2, 1, 5, 0.5, 0, 5, x, y));
    EXPECT_NEAR(x, s5, Geo);
    EXPECT_NEAR(y, 1, Geo);
    ASSERT_TRUE(FilletLineCircle(0, 0, 10, 0, 0, 3, 2, 1, -5, 0.5, 0, 5, x, y));
    EXPECT_NEAR(x, -s5, Geo);
    // The circle's lowest point is 3 above the line, too far for a fillet of diameter 2 to reach
    // both.
    EXPECT_FALSE(FilletLineCircle(0, 0, 10, 0, 0, 5, 2, 1, 5, 0.5, 0, 7, x, y));
    // The circle cut by the line, the pick inside it: the offset circle is R0 - R.
    ASSERT_TRUE(FilletLineCircle(0, 0, 10, 0, 0, 1, 3, 1, 2, 0.5, 0, 4, x, y));
    EXPECT_NEAR(y, 1, Geo);
    EXPECT_NEAR(toPoint(x, y, 0, 1), 2, Geo);
    EXPECT_GT(x, 0);
    // Below the line when the pick on the circle is below it.
    ASSERT_TRUE(FilletLineCircle(0, 0, 10, 0, 0, -3, 2, 1, 5, -0.5, 0, -5, x, y));
    EXPECT_NEAR(y, -1, Geo);
}

TEST(FigureTangent3, FilletCircleCircle) {
    double x = 0, y = 0;
    // Both offset circles have radius 10 and meet only at (10, 0). Near such a contact y comes
    // from the square root of a difference close to zero, which magnifies rounding, hence the
    // looser tolerance.
    ASSERT_TRUE(FilletCircleCircle(0, 0, 5, 20, 0, 5, 5, 4, 3, 16, 3, x, y));
    EXPECT_NEAR(x, 10, 1e-3);
    EXPECT_NEAR(y, 0, 1e-3);
    struct Case {
        const char *what;
        Circle c1, c2;
        double r, ax, ay, bx, by;
        double s1, s2; // how the fillet touches each circle
    };
    const Case cases[] = {
        {"apart", {0, 0, 2}, {7, 0, 3}, 2, 1, 2, 6, 3, 1, 1},
        {"crossing, picks outside", {0, 0, 3}, {4, 0, 2}, 1, -1, 3, 5, 2, 1, 1},
        {"crossing, both picks inside", {0, 0, 3}, {4, 0, 2}, 0.3, 2.9, 0.5, 2.1, 0.5, -1, -1},
        {"nested", {0, 0, 1}, {1, 0, 5}, 1.75, 0, 1, 1, 5, 1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(FilletCircleCircle(c.c1.x, c.c1.y, c.c1.r, c.c2.x, c.c2.y, c.c2.r, c.r, c.ax, c.ay, c.bx,
                                       c.by, x, y));
        EXPECT_EQ(senseOf(x, y, c.r, c.c1), c.s1);
        EXPECT_EQ(senseOf(x, y, c.r, c.c2), c.s2);
        EXPECT_GT(y, 0); // the crossing nearer to A
    }
    // A fillet radius equal to R1 turns the first offset circle into its centre: no NaN.
    x = y = 77;
    // The first offset is 3 - 3 = 0, so the centre could only be (0, 0). The second offset is 1,
    // but that point is 4 from the second centre, hence no fillet.
    bool ok = FilletCircleCircle(0, 0, 3, 4, 0, 2, 3, 2.9, 0.5, 2.1, 0.5, x, y);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    EXPECT_FALSE(ok); // the first centre is not on the second offset circle
    EXPECT_FALSE(FilletCircleCircle(1, 1, 2, 1, 1, 2, 1, 0, 0, 0, 0, x, y)); // the same circle
}

TEST(FigurePolygon, PointInPolygon) {
    // The first vertex is added again at the end, because the routine uses just the edges between
    // neighbouring entries. Points on an edge or a corner count as inside.
    TDoubleList square;
    for (auto [px, py] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}})
        square.Add(0, px, py);
    struct Case {
        double x, y;
        bool inside;
    };
    const Case cases[] = {
        {5, 5, true},   {15, 5, false},  {0, 5, true},   {5, 0, true},  {10, 5, true},      {0, 15, false},
        {0, -3, false}, {10, 12, false}, {-1, 5, false}, {5, 10, true}, {9.99999, 5, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(PointInPolygon(square, c.x, c.y), c.inside);
        const TDoublePoint pts[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
        // The span overload gets the same closed outline and must agree with the list overload for
        // every point.
        EXPECT_EQ(PointInPolygon(std::span<const TDoublePoint>(pts), c.x, c.y), c.inside);
    }
    // Without the repeated first vertex the closing edge is missing: the count sees one side only.
    TDoubleList open;
    for (auto [px, py] : {std::pair{0, 0}, {10, 0}, {10, 10}, {0, 10}})
        open.Add(0, px, py);
    // The missing edge is x = 0. At height 5 only the edge x = 10 remains, and it counts for
    // points to its right, so (5, 5) finds no edge and (12, 5) finds one.
    EXPECT_FALSE(PointInPolygon(open, 5, 5));
    EXPECT_TRUE(PointInPolygon(open, 12, 5));
    // A triangle with slanted edges.
    TDoubleList tri;
    for (auto [px, py] : {std::pair{0.0, 0.0}, {8.0, 0.0}, {4.0, 6.0}, {0.0, 0.0}})
        tri.Add(0, px, py);
    EXPECT_TRUE(PointInPolygon(tri, 4, 3));
    // The left edge follows y = 1.5x, which passes through (2, 3). At height 4 it is at x of about
    // 2.67, so (1, 4) below is outside.
    EXPECT_TRUE(PointInPolygon(tri, 2, 3)); // on the left edge
    EXPECT_FALSE(PointInPolygon(tri, 1, 4));
    EXPECT_FALSE(PointInPolygon(tri, 6, 5));
    TDoubleList one;
    one.Add(0, 1, 1);
    // A single vertex forms no edge, so even the vertex itself is not inside.
    EXPECT_FALSE(PointInPolygon(one, 1, 1));
}
