/*
 * Checks plane-geometry helpers against results worked out by hand, from tolerance compares and
 * rounding through angles, points and lines to a quadratic and a tridiagonal solver. Larger tests
 * walk a local table of cases in a loop, and SCOPED_TRACE names the row so that a failure can be
 * found. The tests share just the constants and the point helper of the unnamed namespace, none of
 * which changes, so they can run in any order. Computed coordinates are mostly compared within a
 * small tolerance, sentinels and root counts exactly.
 */
#include "geometry/FigureUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Far below the 0.0001 that the geometry code itself forgives, so a point that is merely close
// enough for a drawing still fails here.
constexpr double Tight = 1e-9;
// NaN is unequal even to itself, so a NaN result has to be checked with std::isnan and a NaN input
// makes ordinary comparisons false.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// Uses non-fatal checks so that both coordinates are reported. A failure shows the position inside
// this helper, so callers with several rows add a SCOPED_TRACE.
void expectPoint(const TDoublePoint &p, double x, double y) {
    EXPECT_NEAR(p.X, x, Tight);
    EXPECT_NEAR(p.Y, y, Tight);
}

} // namespace

// ---- Compares and rounding ----

TEST(FigureCompare, StrictAndInclusiveTolerances) {
    // The two expected flags differ just where the distance equals eps exactly; in the other rows
    // both compares agree.
    struct Case {
        double a, b, eps;
        bool equal, nearEqual;
    };
    // With eps 0 even 5.0 and 5.0 fail the strict compare, because 0 < 0 is false, while 0 <= 0
    // lets the inclusive one pass. The NaN row fails both, as a comparison with NaN is false.
    const Case cases[] = {
        // Exactly one tolerance apart (binary fractions, so the difference is exact): strict fails,
        // inclusive holds. In doubles 1.0001 - 1.0 lies just below 0.0001, so that pair compares equal.
        {1.0, 1.0 + 0.0625, 0.0625, false, true},
        {-2.0, -2.5, 0.5, false, true},
        {1.0, 1.0001, 0.0001, true, true},
        {1.0, 1.00009, 0.0001, true, true},
        {1.0, 1.0002, 0.0001, false, false},
        {-1.0, -1.00005, 0.0001, true, true},
        {5.0, 5.0, 0.0, false, true},
        {0.0, NaN, 0.0001, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
        EXPECT_EQ(IsEqual(c.a, c.b, c.eps), c.equal);
        EXPECT_EQ(IsNearEqual(c.a, c.b, c.eps), c.nearEqual);
    }
    // Both axes must be within the tolerance. The first call is off by about 0.0001 on X and Y and
    // passes; the next two are off by 0.0002 on a single axis, which is enough to fail.
    EXPECT_TRUE(SamePoint(1.0, 2.0, 1.0001, 1.9999, 0.0001));
    EXPECT_FALSE(SamePoint(1.0, 2.0, 1.0, 2.0002, 0.0001));
    EXPECT_FALSE(SamePoint(1.0, 2.0, 1.0002, 2.0, 0.0001));
}

TEST(FigureCompare, RoundExHalvesAwayFromZeroAndSaturates) {
    struct Case {
        double x;
        int64_t expected;
    };
    // Halves go away from zero, so 0.5 gives 1 and 2.5 gives 3, where rounding to even would give
    // 0 and 2. Values beyond the int64_t range must stop at its limits, because converting such a
    // double directly is undefined in C++. NaN has no nearest integer and maps to 0.
    const Case cases[] = {
        {2.5, 3},
        {-2.5, -3},
        {-0.00005, 0},
        {0.49, 0},
        {0.5, 1},
        {-0.5, -1},
        {-1.4, -1},
        {NaN, 0},
        {1e300, std::numeric_limits<int64_t>::max()},
        {-1e300, std::numeric_limits<int64_t>::min()},
        {Inf, std::numeric_limits<int64_t>::max()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(RoundEx(c.x), c.expected);
    }
}

// The band is one-sided: -0.000001 gives 0 but 0.000001 gives 1, and -0.00001 is already -1. Near
// zero, SignOf(-x) therefore cannot be replaced by -SignOf(x).
TEST(FigureCompare, SignOfHasItsZeroBandOnTheNegativeSideOnly) {
    struct Case {
        double x;
        int expected;
    };
    const Case cases[] = {
        {0.0, 0}, {0.000001, 1}, {-0.000001, 0}, {-0.0001, -1}, {-0.00001, -1},
        {3.0, 1}, {-3.0, -1},    {NaN, 0},       {-Inf, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(SignOf(c.x), c.expected);
    }
}

// A value such as 1.0005 has no exact double, so scaling and rounding in binary could fall on
// either side of the half. Working from the decimal digits makes 1.0005 at three digits 1.001, and
// -1.0005 mirrors it.
TEST(FigureCompare, RoundToDigitsRoundsTheDecimalTextHalfAwayFromZero) {
    struct Case {
        int digits;
        double x, expected;
    };
    // The digit count may be out of the useful range: -2 behaves like 0 and turns 2.7 into 3.0,
    // while 1000 leaves 0.125 as it is. A carry may lengthen the number, as when 9.995 becomes
    // 10.0.
    const Case cases[] = {
        {3, 1.23456, 1.235},  {3, -1.23456, -1.235}, {3, 1.0005, 1.001},
        {3, -1.0005, -1.001}, {2, 0.125, 0.13},      {2, 9.995, 10.0},
        {0, 2.5, 3.0},        {0, 0.4, 0.0},         {0, 2.7, 3.0},
        {-2, 2.7, 3.0},       {1, 0.04, 0.0},        {2, 0.006, 0.01},
        {2, 0.0004, 0.0},     {5, 1.5, 1.5},         {2, 1e20, 1e20},
        {1000, 0.125, 0.125}, {3, 0.0, 0.0},         {3, 123456.78949, 123456.789},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.digits << " " << c.x);
        // EXPECT_DOUBLE_EQ allows four units in the last place, enough for the decimal conversion
        // but not for a wrong digit.
        EXPECT_DOUBLE_EQ(RoundToDigits(c.digits, c.x), c.expected);
    }
    EXPECT_TRUE(std::isnan(RoundToDigits(3, NaN)));
    EXPECT_EQ(RoundToDigits(3, Inf), Inf);
    EXPECT_EQ(RoundToDigits(3, -Inf), -Inf);
}

TEST(FigureCompare, SameValueDigits) {
    struct Case {
        double a, b;
        int digits;
        bool expected;
    };
    // The second try rounds to one more digit first. 1.00045 becomes 1.0005 and then 1.001, one
    // step from 1.002, although rounding it directly to three digits gives 1.000, two steps away.
    const Case cases[] = {
        {1.0004, 1.0014, 3, true},  // rounded 1.000 and 1.001: one step apart
        {1.0, 1.02, 3, false},      // beyond the coarse 0.01
        {1.0, 1.01, 3, false},      // exactly the coarse limit
        {1.0, 1.00005, 3, true},    // below the working tolerance
        {1.0004, 1.0026, 3, false}, // 1.000 and 1.003
        {1.0, 1.0019, 3, false},    // 1.000 and 1.002
        {1.00045, 1.0015, 3, true}, // 1.000 and 1.002 first; 1.0005 -> 1.001 and 1.002 on the second try
        {2.0, 2.009, 1, true},      // both 2.0 at one decimal
        {2.04, 2.049, 1, true},     // 2.0 both
        {2.046, 2.054, 2, true},    // 2.05 both
        {1.0, 1.0011, 3, true},     // 1.000 and 1.001
        {1.0, 1.0015, 3, false},    // 1.000 and 1.002 (1.0015 rounds up on both tries)
        {1.0, 1.0012, std::numeric_limits<int>::max(), false}, // huge digit counts are clamped
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.digits);
        EXPECT_EQ(SameValueDigits(c.a, c.b, c.digits), c.expected);
    }
}

TEST(FigureCompare, SwapDouble) {
    double a = 1.5, b = -2.0;
    // Both arguments are exchanged in place; the values are exact in binary, so the checks below
    // can use plain equality.
    SwapDouble(a, b);
    EXPECT_EQ(a, -2.0);
    EXPECT_EQ(b, 1.5);
}

// ---- Angles ----

TEST(FigureAngle, LineAngleIsCounterClockwiseFromPlusXInDegrees) {
    // (x, y) is the point looked at and (cx, cy) the place it is seen from: (3, 3) from (2, 2) has
    // the direction (1, 1), which is 45 degrees.
    struct Case {
        double x, y, cx, cy, expected;
    };
    // Coinciding points have no direction and give 0. In the last row the raw angle is a tiny
    // negative number; adding 360 to it rounds to exactly 360.0 in a double, so it has to come out
    // as 0.
    const Case cases[] = {
        {1, 0, 0, 0, 0},        {0, 1, 0, 0, 90},     {-1, 0, 0, 0, 180}, {0, -1, 0, 0, 270},
        {3, 3, 2, 2, 45},       {1, -1, 0, 0, 315},   {5, 5, 5, 5, 0},    {-1, -0.0, 0, 0, 180},
        {-1, 1e-20, 0, 0, 180}, {1, -1e-20, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        double angle = LineAngle(c.x, c.y, c.cx, c.cy);
        EXPECT_NEAR(angle, c.expected, 1e-9);
        // The range is half open, 0 included and 360 excluded, so that one direction has one
        // value. The near compare above would not notice a tiny negative angle.
        EXPECT_GE(angle, 0.0);
        EXPECT_LT(angle, 360.0);
    }
    // The radian form takes a direction vector, not two points. (0, -2) points straight down,
    // three quarters of a turn, whatever its length.
    EXPECT_NEAR(LineAngleRad(0, -2), 1.5 * M_PI, 1e-12);
    EXPECT_NEAR(LineAngleRad(-1, -0.0), M_PI, 1e-12); // atan2 gives -pi here
    EXPECT_EQ(LineAngleRad(0, 0), 0.0);
    EXPECT_LT(LineAngleRad(1, -1e-20), 2 * M_PI);
}

TEST(FigureAngle, AngleInArc) {
    // The arc runs counter-clockwise from start to end, so it passes through 0 when start is the
    // larger: 300..20 holds 350 and 10 but not 100.
    struct Case {
        double angle, start, end;
        bool expected;
    };
    // Equal ends mean the full circle, hence 123 lies in 30..30. Angles outside 0..360 are reduced
    // first: -345 is 15 and lies in 10..20. The ends forgive 0.00005 degrees but not 0.0002.
    const Case cases[] = {
        {350, 300, 20, true},  {10, 300, 20, true},      {100, 300, 20, false},    {300, 300, 20, true},
        {20, 300, 20, true},   {299.9, 300, 20, false},  {123, 30, 30, true},      {-50, 0, 360, true},
        {500, 30, 30, true},   {20.00005, 10, 20, true}, {20.0002, 10, 20, false}, {9.99995, 10, 20, true},
        {15, 10, 20, true},    {25, 10, 20, false},      {-345, 10, 20, true},     {45, -90, 90, true},
        {180, -90, 90, false}, {0, 359.99995, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " in " << c.start << ".." << c.end);
        EXPECT_EQ(AngleInArc(c.angle, c.start, c.end), c.expected);
    }
}

TEST(FigureAngle, AngleBetweenExcludingTakesTheSweepWithoutRef) {
    // 90 and 0 cut the circle into 0..90 and 90..360. The reference 45 lies in the first part, so
    // the second is tested: 100 is inside and 30 is not.
    EXPECT_TRUE(AngleBetweenExcluding(100, 90, 0, 45));
    EXPECT_FALSE(AngleBetweenExcluding(30, 90, 0, 45));
    // With the reference at 200 the choice flips to 0..90, and both answers are reversed.
    EXPECT_TRUE(AngleBetweenExcluding(30, 90, 0, 200));
    EXPECT_FALSE(AngleBetweenExcluding(100, 90, 0, 200));
}

// The arguments are P, the centre, M, Q1, Q2 and the answer for coinciding ends. M selects the arc
// by not lying on it. Just the direction of P counts: (1, 1) is about 1.41 from the centre while
// Q1 and Q2 are at 1, and it still passes.
TEST(FigureAngle, PointInArcVia) {
    // Q1 = (1, 0), Q2 = (0, 1) about the origin; M = Q1 means the counter-clockwise quarter.
    EXPECT_TRUE(PointInArcVia(1, 1, 0, 0, 1, 0, 1, 0, 0, 1, false));
    EXPECT_FALSE(PointInArcVia(-1, -1, 0, 0, 1, 0, 1, 0, 0, 1, false));
    // M in the third quadrant: the quarter arc is still the one without M.
    EXPECT_TRUE(PointInArcVia(1, 1, 0, 0, -1, -1, 1, 0, 0, 1, false));
    // M inside the quarter: the other three quarters.
    EXPECT_FALSE(PointInArcVia(1, 1, 0, 0, 2, 1, 1, 0, 0, 1, false));
    // P is at 225 degrees and M at about 27, so P lies on the long way round from Q2 back to Q1.
    EXPECT_TRUE(PointInArcVia(-1, -1, 0, 0, 2, 1, 1, 0, 0, 1, false));
    // Q1 = Q2: the caller's answer, whatever P is.
    EXPECT_TRUE(PointInArcVia(-1, 0, 0, 0, 1, 0, 1, 0, 1.00005, 0, true));
    // Q2 is 0.00005 away from Q1 and counts as the same point. P equals Q1 here and the result is
    // still false, because the last argument decides alone.
    EXPECT_FALSE(PointInArcVia(1, 0, 0, 0, 1, 0, 1, 0, 1.00005, 0, false));
}

TEST(FigureAngle, PolarPointAndCentreFromPolar) {
    // The centre plus the radius along the angle: (1 + 2 cos 90, 1 + 2 sin 90) is (1, 3).
    // CentreFromPolar subtracts the same offset and leads from (1, 3) back to (1, 1).
    expectPoint(PolarPoint(90, 2, 1, 1), 1, 3);
    expectPoint(PolarPoint(180, 2, 1, 1), -1, 1);
    expectPoint(CentreFromPolar(90, 2, 1, 3), 1, 1);
    // A round trip at 30 degrees, where both parts of the offset are non-zero: the centre is about
    // (5.67, 7.5), and going 5 units back must reach (10, 10).
    TDoublePoint c = CentreFromPolar(30, 5, 10, 10);
    expectPoint(PolarPoint(30, 5, c.X, c.Y), 10, 10);
}

TEST(FigureAngle, VertexAngle) {
    // P3 is the vertex. The result is the direction to P2 minus the direction to P1, raised by 360
    // when negative: P1 at 90 and P2 at 0 give -90, so 270.
    struct Case {
        double x1, y1, x2, y2, x3, y3, expected;
    };
    // The last two rows put the vertex on one of the ends, which adds 180. The sum can reach 495,
    // so a caller that needs an angle below 360 has to reduce it.
    const Case cases[] = {
        {1, 0, 0, 1, 0, 0, 90},        {0, 1, 1, 0, 0, 0, 270},
        {3, 2, 1, 2, 2, 2, 180},       {0, 0, 1, 0, 0, 0, 180}, // P3 = P1: 0 - 0 plus 180
        {5, 5, 0, 0, 0, 0, 315 + 180},                          // P3 = P2: (0 - 45 + 360) + 180, not reduced
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.expected);
        EXPECT_NEAR(VertexAngle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3), c.expected, 1e-9);
    }
}

TEST(FigureAngle, SignedVertexAngle) {
    // Here P1 is the vertex, unlike in VertexAngle. The turn goes from P2 to P3, positive
    // counter-clockwise: with legs at 45 and 0 degrees the result is -45.
    struct Case {
        double x1, y1, x2, y2, x3, y3, expected;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0, 1, 90},
        {0, 0, 0, 1, 1, 0, -90},
        {0, 0, 0, 0, 0, 1, 0},       // a leg of length 0
        {0, 0, 1, 0, 0.00005, 0, 0}, // a leg below 0.0001
        {0, 0, 1, 1, 2, 0, -45},
        {1, 1, 2, 1, 2, 2, 45},
        {0, 0, 1, 0, 5, 0, -0.0}, // collinear, same side: cross product 0 gives the negative sign
        // legs in one line, opposite ways: rounding noise must not turn 180 into 0
        {0.1, 0.7, 0.1 + 0.3, 0.7 + 0.3 * 3, 0.1 - 0.7, 0.7 - 0.7 * 3, -180},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.expected);
        // The near compare treats -0.0 and 0.0 as equal, so the collinear row checks the size of
        // the angle and not its sign bit. For the opposite legs the sign does matter: 180 would
        // fail against -180.
        EXPECT_NEAR(SignedVertexAngle(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3), c.expected, 1e-6);
    }
    // A NaN coordinate must give a plain 0 instead of spreading into the caller's angle.
    EXPECT_EQ(SignedVertexAngle(NaN, 0, 1, 0, 0, 1), 0.0);
}

// The two picks come first, then two points of each line. A pick need not lie on its line; it
// tells which side of the crossing is meant. (8, 1) selects the +X side at 0 degrees and (4, 3)
// the upper side at 90, so the angle is 90 - 0.
TEST(FigureAngle, AngleBetweenLinesMeasuresThePickedSides) {
    // y = 0 and x = 5 cross at (5, 0).
    EXPECT_NEAR(AngleBetweenLines({8, 1}, {4, 3}, 0, 0, 10, 0, 5, -5, 5, 5), 90, 1e-9);
    // (2, 1) lies left of the crossing, so the first direction is 180 and the result is 90 - 180 =
    // -90.
    EXPECT_NEAR(AngleBetweenLines({2, 1}, {4, 3}, 0, 0, 10, 0, 5, -5, 5, 5), -90, 1e-9);
    // y = 0 and y = x cross at the origin; picked sides +X and the lower-left half: 225 -> -135.
    EXPECT_NEAR(AngleBetweenLines({3, 0}, {-2, -2}, 0, 0, 10, 0, 1, 1, 2, 2), -135, 1e-9);
    // Moving the second pick to the upper-right half turns its direction from 225 to 45, with both
    // lines unchanged.
    EXPECT_NEAR(AngleBetweenLines({3, 0}, {2, 2}, 0, 0, 10, 0, 1, 1, 2, 2), 45, 1e-9);
    EXPECT_EQ(AngleBetweenLines({1, 1}, {2, 2}, 0, 0, 10, 0, 0, 3, 10, 3), 0.0); // parallel
}

// ---- Points ----

TEST(FigurePoint, DistanceMidPointMake) {
    // The differences are 3 and 4, so the distance is the root of 9 + 16.
    EXPECT_DOUBLE_EQ(Distance(1, 1, 4, 5), 5.0);
    expectPoint(MidPoint(-2, 4, 6, 0), 2, 2);
    expectPoint(MakeDoublePoint(3, -4), 3, -4);
}

TEST(FigurePoint, RotatePoint) {
    // Positive angles turn counter-clockwise, in degrees. In the third row the offset from the
    // centre is (2, 0); a turn of -90 makes it (0, -2), which gives (1, -1).
    struct Case {
        double x, y, cx, cy, angle, nx, ny;
    };
    const Case cases[] = {
        {1, 0, 0, 0, 90, 0, 1},
        {2, 1, 1, 1, 180, 0, 1},
        {3, 1, 1, 1, -90, 1, -1},
        {1, 0, 0, 0, 360, 1, 0},
        {2, 2, 1, 1, 45, 1, 1 + std::sqrt(2.0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        double nx = 0, ny = 0;
        RotatePoint(c.x, c.y, c.cx, c.cy, c.angle, nx, ny);
        EXPECT_NEAR(nx, c.nx, Tight);
        EXPECT_NEAR(ny, c.ny, Tight);
    }
    // A turn of about 0 copies the point exactly.
    double nx = 0, ny = 0;
    // At this distance 0.00005 degrees would move the point by about 0.87. The exact result shows
    // that the cut-off looks at the angle alone, however far the point is from the centre.
    RotatePoint(1e6 + 0.123, 7.0, 0, 0, 0.00005, nx, ny);
    EXPECT_EQ(nx, 1e6 + 0.123);
    EXPECT_EQ(ny, 7.0);
}

TEST(FigurePoint, MirrorPoint) {
    struct Case {
        double x, y, x1, y1, x2, y2, nx, ny;
    };
    // The last row goes on from its note: twice 3 / (2 * 2 + 1 * 1) is 1.2, and (1, 5) minus 1.2
    // times (2, 1) is (-1.4, 3.8). The rows before it cover lines without a usable slope and both
    // orders of the line's points.
    const Case cases[] = {
        {3, 4, 0, 1, 5, 1, 3, -2},     // horizontal y = 1
        {5, 1, 2, 0, 2, 5, -1, 1},     // vertical x = 2
        {3, 1, 0, 0, 1, 1, 1, 3},      // y = x
        {0, 0, 2, 0, 3, 1, 2, -2},     // y = x - 2
        {0, 0, 3, 1, 2, 0, 2, -2},     // the same line given the other way
        {1, 5, 0, 4, 1, 2, -1.4, 3.8}, // y = -2x + 4: 2x + y - 4 is 3 at P, normal (2, 1)
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.nx << "," << c.ny);
        double nx = 0, ny = 0;
        MirrorPoint(c.x, c.y, c.x1, c.y1, c.x2, c.y2, nx, ny);
        EXPECT_NEAR(nx, c.nx, Tight);
        EXPECT_NEAR(ny, c.ny, Tight);
    }
}

// The border rules differ: a rectangle includes its border, a circle and an ellipse exclude
// theirs. Code that switches between these shapes must not expect the same answer for a border
// point.
TEST(FigurePoint, InsideTestsAndTheirBorders) {
    EXPECT_TRUE(PointInRect(0, 0, 0, 0, 2, 2)); // corner counts
    EXPECT_TRUE(PointInRect(1, 2, 2, 2, 0, 0)); // border, corners in any order
    EXPECT_FALSE(PointInRect(2.0001, 1, 0, 0, 2, 2));
    EXPECT_TRUE(PointInCircle(0.5, 0, 0, 0, 1));
    EXPECT_FALSE(PointInCircle(1, 0, 0, 0, 1)); // on the circle is outside
    EXPECT_FALSE(PointInCircle(3, 4, 0, 0, 5));

    EXPECT_TRUE(PointInEllipse(1.9, 0, 0, 0, 2, 1, 0));
    EXPECT_FALSE(PointInEllipse(2, 0, 0, 0, 2, 1, 0)); // border is outside
    EXPECT_FALSE(PointInEllipse(0, 1.5, 0, 0, 2, 1, 0));
    // Turned by 90 degrees, (0, 1.5) becomes 1.5 along the long axis, and 1.5 * 1.5 / 4 = 0.5625
    // is below 1. Unturned it lies along the short axis, with 2.25.
    EXPECT_TRUE(PointInEllipse(0, 1.5, 0, 0, 2, 1, 90)); // turned: own X along +Y
    EXPECT_FALSE(PointInEllipse(1.5, 0, 0, 0, 2, 1, 90));
    EXPECT_TRUE(PointInEllipse(11.5, 10, 10, 10, 2, 1, 0));
    // A zero half-axis would mean dividing by zero, so the answer is false even for the centre
    // itself.
    EXPECT_FALSE(PointInEllipse(0, 0, 0, 0, 0, 1, 0)); // degenerate ellipse holds nothing
    EXPECT_FALSE(PointInEllipse(0, 0, 0, 0, 1, 0, 0));
}

TEST(FigurePoint, PointOnEllipse) {
    // A zero B has a meaning of its own here, unlike in PointInEllipse, where it makes the shape
    // empty. The angle of 77 in the next call has no effect on a circle.
    EXPECT_TRUE(PointOnEllipse(3, 4, 0, 0, 5, 0, 0)); // B = 0: circle of radius A
    EXPECT_TRUE(PointOnEllipse(13, 14, 10, 10, 5, 0, 77));
    EXPECT_FALSE(PointOnEllipse(3, 4.001, 0, 0, 5, 0, 0)); // squares differ by 0.008
    EXPECT_TRUE(PointOnEllipse(2, 0, 0, 0, 2, 1, 0));
    EXPECT_TRUE(PointOnEllipse(0, 1, 0, 0, 2, 1, 0));
    EXPECT_TRUE(PointOnEllipse(0, 2, 0, 0, 2, 1, 90));
    EXPECT_FALSE(PointOnEllipse(2, 0, 0, 0, 2, 1, 90));
    EXPECT_FALSE(PointOnEllipse(0, 1.1, 0, 0, 2, 1, 0));
    // A zero A is not such a shorthand: nothing lies on that ellipse, not even its centre.
    EXPECT_FALSE(PointOnEllipse(0, 0, 0, 0, 0, 1, 0));
}

TEST(FigurePoint, IsDegenerateTriangle) {
    EXPECT_TRUE(IsDegenerateTriangle(0, 0, 0.00005, 0, 3, 7)); // two coincide
    EXPECT_TRUE(IsDegenerateTriangle(0, 0, 1, 1, 2, 2));       // collinear
    EXPECT_TRUE(IsDegenerateTriangle(1, 0, 1, 5, 1, -3));      // on a vertical line
    EXPECT_TRUE(IsDegenerateTriangle(0, 2, 5, 2, -3, 2));      // on a horizontal line
    EXPECT_FALSE(IsDegenerateTriangle(0, 0, 1, 0, 0, 1));
    // The slopes from the first point are 0.5 and 2.01 / 4 = 0.5025. The gap of 0.0025 is small
    // but enough for a real triangle.
    EXPECT_FALSE(IsDegenerateTriangle(0, 0, 2, 1, 4, 2.01));
}

// ---- Lines ----

TEST(FigureLine, SlopesAndTheirSentinel) {
    EXPECT_DOUBLE_EQ(LineSlope(0, 0, 2, 1), 0.5);
    // An X difference of 0.00005 counts as vertical. Dividing would give 180000, a number without
    // use, so the sentinel is returned.
    EXPECT_EQ(LineSlope(1, 0, 1.00005, 9), UndefinedSlope);
    // The sentinel is an ordinary finite number and passes through arithmetic unnoticed, so
    // callers have to compare with it before using a slope.
    EXPECT_EQ(UndefinedSlope, -9999.0);
    // The negative reciprocal of 0.5. The next two calls are the limits: a nearly horizontal line
    // has a vertical perpendicular and gives the sentinel, a vertical line gives 0.
    EXPECT_DOUBLE_EQ(PerpendicularSlope(0, 0, 2, 1), -2.0);
    EXPECT_EQ(PerpendicularSlope(0, 3, 9, 3.00005), UndefinedSlope);
    EXPECT_DOUBLE_EQ(PerpendicularSlope(0, 0, 0, 4), 0.0);
}

TEST(FigureLine, PointAboveLine) {
    EXPECT_FALSE(PointAboveLine(0, 0, 4, 2, 2, 1)); // on the line
    EXPECT_TRUE(PointAboveLine(0, 0, 4, 2, 2, 1.001));
    EXPECT_FALSE(PointAboveLine(0, 0, 4, 2, 2, 0.999));
    // The line is extended beyond its ends: at X = -2 it has Y = -1, so (-2, 0) is above it.
    EXPECT_TRUE(PointAboveLine(4, 2, 0, 0, -2, 0)); // order of the ends does not matter
    EXPECT_TRUE(PointAboveLine(0, 0, 0, 5, 1, 3));  // vertical: right of it
    EXPECT_FALSE(PointAboveLine(0, 0, 0, 5, -1, 3));
    EXPECT_FALSE(PointAboveLine(0, 0, 0, 5, 0, 3));
}

TEST(FigureLine, OnLineCollinearAndNearLine) {
    struct Case {
        double x1, y1, x2, y2, px, py;
        bool onLine, collinear, nearLine;
    };
    // IsOnLine and IsCollinear use the fine tolerance, IsPointNearLine a limit of 0.01 that is
    // itself excluded. On slanted lines the fine compare works on slopes, so the offset it
    // forgives grows with the distance from P1, to about 0.0008 at X = 8.
    const Case cases[] = {
        {0, 0, 10, 0, 5, 0.00009, true, true, true},
        {0, 0, 10, 0, 5, 0.009, false, false, true},
        {0, 0, 10, 0, 5, 0.01, false, false, false},
        {0, 0, 0, 10, 0.00009, 20, true, true, true}, // vertical, beyond the ends
        {0, 0, 0, 10, 0.005, 3, false, false, true},
        {0, 0, 4, 2, 8, 4, true, true, true},
        {0, 0, 4, 2, 8, 4.001, false, false, true}, // slope off by 0.000125
        {0, 0, 4, 2, 8, 4.1, false, false, false},
        {0, 0, 4, 2, 0.00005, 0.00005, true, true, true}, // at an end, where the slope is undefined
        {0, 0, 4, 2, 0.00005, 3, false, false, false},    // above P1: no slope, no match
        {1, 1, 3, 3, 3, 3, true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        EXPECT_EQ(IsOnLine(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.onLine);
        // IsCollinear takes the point first and the line after it, the reverse of its two
        // neighbours. Since all the parameters are doubles, the compiler would not catch a mix-up.
        EXPECT_EQ(IsCollinear(c.px, c.py, c.x1, c.y1, c.x2, c.y2), c.collinear);
        EXPECT_EQ(IsPointNearLine(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.nearLine);
    }
    // (6, 3) lies beyond the end (4, 2), so the compare is about the infinite lines and not about
    // overlapping segments.
    EXPECT_TRUE(SameLine(2, 1, 6, 3, 0, 0, 4, 2));
    EXPECT_FALSE(SameLine(2, 1, 6, 3.5, 0, 0, 4, 2));
}

TEST(FigureLine, SegmentRangeAndPointOnSegment) {
    struct Case {
        double px, py, x1, y1, x2, y2;
        bool rangeWithEnds, rangeWithoutEnds, onWithEnds, onWithoutEnds;
    };
    // The range is judged on the axis along which the segment is longer. From (0, 0) to (1, 10)
    // that is Y, so (2, 5) is in range although its X is not. PointOnSegment also matches the ends
    // by tolerance, which is why it accepts 10.00005 when ends count.
    const Case cases[] = {
        {5, 0, 0, 0, 10, 0, true, true, true, true},
        {10, 0, 0, 0, 10, 0, true, false, true, false},
        {10.00005, 0, 0, 0, 10, 0, false, false, true, false}, // beyond by a hair: outside the range only
        {11, 0, 0, 0, 10, 0, false, false, false, false},
        {5, 3, 0, 0, 10, 0, true, true, false, false}, // range ignores the offset
        {2, 5, 0, 0, 1, 10, true, true, false, false}, // steep: Y range decides
        {0.5, 5, 0, 0, 1, 10, true, true, true, true},
        {0.5, 5, 1, 10, 0, 0, true, true, true, true}, // reversed ends
        {0, 0, 0, 0, 1, 10, true, false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        EXPECT_EQ(InSegmentRange(c.px, c.py, c.x1, c.y1, c.x2, c.y2, true), c.rangeWithEnds);
        EXPECT_EQ(InSegmentRange(c.px, c.py, c.x1, c.y1, c.x2, c.y2, false), c.rangeWithoutEnds);
        EXPECT_EQ(PointOnSegment(c.px, c.py, c.x1, c.y1, c.x2, c.y2, true), c.onWithEnds);
        EXPECT_EQ(PointOnSegment(c.px, c.py, c.x1, c.y1, c.x2, c.y2, false), c.onWithoutEnds);
    }
}

TEST(FigureLine, PointOnArc) {
    // Upper half of the circle of radius 2 about (1, 1): from (3, 1) to (-1, 1).
    struct Case {
        double px, py;
        bool withEnds, withoutEnds;
    };
    // A point has to fit the radius as well as the angle: (1, 3.1) is at 90 degrees but 2.1 from
    // the centre. The last point is at 45 degrees and exactly 2 away. The two end points pass just
    // when the flag admits them.
    const Case cases[] = {
        {1, 3, true, true},   {1, -1, false, false},  {3, 1, true, false},
        {-1, 1, true, false}, {1, 3.1, false, false}, {1 + std::sqrt(2.0), 1 + std::sqrt(2.0), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.px << "," << c.py);
        EXPECT_EQ(PointOnArc(c.px, c.py, 1, 1, 2, 3, 1, -1, 1, true), c.withEnds);
        EXPECT_EQ(PointOnArc(c.px, c.py, 1, 1, 2, 3, 1, -1, 1, false), c.withoutEnds);
    }
    // The lower half (start and end exchanged).
    EXPECT_TRUE(PointOnArc(1, -1, 1, 1, 2, -1, 1, 3, 1, false));
}

TEST(FigureLine, Distances) {
    EXPECT_NEAR(PointLineDistance(0, 5, -3, 0, 7, 0), 5.0, Tight);
    EXPECT_NEAR(PointLineDistance(1, 0, 0, 0, 1, 1), std::sqrt(0.5), Tight);
    // The two line points are closer than the tolerance and give no direction, so the distance is
    // measured to P1: 3 and 4 make 5.
    EXPECT_NEAR(PointLineDistance(4, 4, 1, 0, 1.00001, 0.00001), 5.0, Tight); // degenerate: to P1

    // -1 cannot be a distance, so the first check proves that the output was written.
    double dist = -1;
    // The point comes first, then a point of the line and its slope. The return value tells the
    // side, true for above, while dist stays unsigned: (3, 5) and (3, -1) are both 3 from y = 2.
    EXPECT_TRUE(DistanceToSlopeLine(3, 5, 0, 2, 0, dist));
    EXPECT_NEAR(dist, 3.0, Tight);
    EXPECT_FALSE(DistanceToSlopeLine(3, -1, 0, 2, 0, dist));
    EXPECT_NEAR(dist, 3.0, Tight);
    EXPECT_TRUE(DistanceToSlopeLine(0, 2, 0, 0, 1, dist)); // above y = x
    EXPECT_NEAR(dist, std::sqrt(2.0), Tight);
    EXPECT_FALSE(DistanceToSlopeLine(2, 0, 0, 0, 1, dist));
    EXPECT_NEAR(dist, std::sqrt(2.0), Tight);
    // On the line the answer is true, whereas PointAboveLine answers false there.
    EXPECT_TRUE(DistanceToSlopeLine(3, 3, 0, 0, 1, dist)); // on the line
    EXPECT_NEAR(dist, 0.0, Tight);
}

TEST(FigureLine, FeetOfPerpendiculars) {
    struct Case {
        // Q is the point that the parallel or the normal passes through; the foot rows do not use
        // it and leave it at (0, 0).
        const char *name;
        int kind; // 0 foot, 1 on parallel, 2 on normal
        double x1, y1, x2, y2, qx, qy, px, py, x, y;
    };
    // In the slanted normal row, the normal to y = x through (1, 1) is x + y = 2. P = (3, 0) has
    // the sum 3, so half of the excess comes off both coordinates, giving (2.5, -0.5).
    const Case cases[] = {
        {"foot y=x", 0, 0, 0, 1, 1, 0, 0, 2, 0, 1, 1},
        {"foot vertical", 0, 3, 0, 3, 9, 0, 0, 7, 4, 3, 4},
        {"foot horizontal", 0, 0, 2, 9, 2, 0, 0, 5, -6, 5, 2},
        {"parallel y=x", 1, 0, 0, 1, 1, 0, 2, 2, 0, 0, 2},
        {"parallel vertical", 1, 0, 0, 0, 5, 4, 9, 1, 2, 4, 2},
        {"parallel horizontal", 1, 0, 0, 5, 0, 4, 9, 1, 2, 1, 9},
        {"normal y=x", 2, 0, 0, 1, 1, 1, 1, 3, 0, 2.5, -0.5},
        {"normal vertical", 2, 0, 0, 0, 5, 4, 9, 1, 2, 1, 9},
        {"normal horizontal", 2, 0, 0, 5, 0, 4, 9, 1, 2, 4, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        double x = 0, y = 0;
        if (c.kind == 0)
            PerpendicularFoot(c.x1, c.y1, c.x2, c.y2, c.px, c.py, x, y);
        else if (c.kind == 1)
            PerpendicularFootOnParallel(c.x1, c.y1, c.x2, c.y2, c.qx, c.qy, c.px, c.py, x, y);
        else
            PerpendicularFootOnNormal(c.x1, c.y1, c.x2, c.y2, c.qx, c.qy, c.px, c.py, x, y);
        EXPECT_NEAR(x, c.x, Tight);
        EXPECT_NEAR(y, c.y, Tight);
    }
}

TEST(FigureLine, SlopeLineIntersection) {
    double x = 7, y = 7;
    // Each line is given as a point and a slope: y = x and y = 2 - x meet at (1, 1).
    EXPECT_EQ(SlopeLineIntersection(0, 0, 1, 0, 2, -1, x, y), 1);
    EXPECT_NEAR(x, 1.0, Tight);
    EXPECT_NEAR(y, 1.0, Tight);
    // The slopes differ by 0.00005 and count as parallel. The outputs still hold 1 from the call
    // before, so the zeros below show that they are reset.
    EXPECT_EQ(SlopeLineIntersection(0, 0, 2, 5, 1, 2.00005, x, y), -1);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
}

TEST(FigureLine, ParallelLineThroughPoint) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    // The new ends are the feet of the perpendiculars from the old ends onto the parallel. On y =
    // x + 2, (0, 0) maps to (-1, 1) and (2, 2) to (1, 3), which keeps the length.
    ParallelLineThroughPoint(0, 0, 2, 2, 0, 2, ax, ay, bx, by);
    EXPECT_NEAR(ax, -1, Tight);
    EXPECT_NEAR(ay, 1, Tight);
    EXPECT_NEAR(bx, 1, Tight);
    EXPECT_NEAR(by, 3, Tight);
    // For vertical and horizontal lines one coordinate is taken from the point and the other kept
    // from the ends, so exact equality holds.
    ParallelLineThroughPoint(1, 0, 1, 5, 4, 9, ax, ay, bx, by);
    EXPECT_EQ(ax, 4);
    EXPECT_EQ(ay, 0);
    EXPECT_EQ(bx, 4);
    EXPECT_EQ(by, 5);
    ParallelLineThroughPoint(0, 1, 5, 1, 4, 9, ax, ay, bx, by);
    EXPECT_EQ(ax, 0);
    EXPECT_EQ(ay, 9);
    EXPECT_EQ(bx, 5);
    EXPECT_EQ(by, 9);
}

TEST(FigureLine, ParallelogramCorner) {
    struct Case {
        double x1, y1, x2, y2, px, py, x, y;
    };
    // The corner is P plus the step from P1 to P2: (1, 3) + (2, 1) = (3, 4). The direction of the
    // step matters, so exchanging the ends of the vertical line moves the result from (1, 6) to
    // (1, -4).
    const Case cases[] = {
        {0, 0, 2, 1, 1, 3, 3, 4},  {0, 0, 2, 1, 4, 2, 6, 3}, // P on the line P1P2
        {0, 0, 2, 1, 0, 5, 2, 6},                            // P straight above P1
        {0, 0, 0, 5, 1, 1, 1, 6},                            // vertical, upwards
        {0, 5, 0, 0, 1, 1, 1, -4},                           // vertical, downwards
        {0, 0, 3, 0, 1, 1, 4, 1},                            // horizontal
        {3, 0, 0, 0, 1, 1, -2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        expectPoint(ParallelogramCorner(c.x1, c.y1, c.x2, c.y2, c.px, c.py), c.x, c.y);
    }
}

TEST(FigureLine, NormalOffsetPoints) {
    struct Case {
        const char *name;
        bool onLine;
        double x1, y1, x2, y2, px, py, d, ax, ay, bx, by;
    };
    // A distance of root 2 along the diagonal normal changes X and Y by exactly 1, which keeps the
    // expected points whole.
    const double s = std::sqrt(2.0);
    // The order of the two results is part of the contract. For vertical and horizontal lines the
    // on-line variant returns them the other way round, for the diagonal both functions agree. A
    // negative d leaves the diagonal results as they are.
    const Case cases[] = {
        {"vertical", false, 0, 0, 0, 10, 0, 5, 2, -2, 5, 2, 5},
        {"vertical on line", true, 0, 0, 0, 10, 0, 5, 2, 2, 5, -2, 5},
        {"horizontal", false, 0, 0, 5, 0, 2, 0, 1, 2, -1, 2, 1},
        {"horizontal on line", true, 0, 0, 5, 0, 2, 0, 1, 2, 1, 2, -1},
        {"diagonal", false, 0, 0, 1, 1, 0, 0, s, 1, -1, -1, 1},
        {"diagonal negative d", false, 0, 0, 1, 1, 0, 0, -s, 1, -1, -1, 1},
        {"diagonal off line", false, 0, 0, 1, 1, 0, 2, s, 1, 1, -1, 3},
        {"diagonal on line", true, 0, 0, 1, 1, 0, 0, s, 1, -1, -1, 1},
        {"diagonal on line negative d", true, 0, 0, 1, 1, 2, 2, -s, 3, 1, 1, 3},
        {"diagonal on line zero d", true, 0, 0, 1, 1, 2, 2, 0, 2, 2, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // 99 occurs in no expected result, so an output that is left unwritten fails, even in the
        // row with distance 0.
        double ax = 99, ay = 99, bx = 99, by = 99;
        if (c.onLine)
            NormalOffsetPointsOnLine(c.x1, c.y1, c.x2, c.y2, c.px, c.py, c.d, ax, ay, bx, by);
        else
            NormalOffsetPoints(c.x1, c.y1, c.x2, c.y2, c.px, c.py, c.d, ax, ay, bx, by);
        EXPECT_NEAR(ax, c.ax, Tight);
        EXPECT_NEAR(ay, c.ay, Tight);
        EXPECT_NEAR(bx, c.bx, Tight);
        EXPECT_NEAR(by, c.by, Tight);
    }
}

TEST(FigureLine, PointAlongDirectionTowardFollowsTheReferenceSide) {
    // The step starts at (5, 0), is perpendicular to the line and goes to the side of the
    // reference point (0, 3). A negative distance goes to the opposite side.
    expectPoint(PointAlongDirectionToward(0, 0, 10, 0, 5, 0, 2, 0, 3), 5, 2);
    expectPoint(PointAlongDirectionToward(0, 0, 10, 0, 5, 0, 2, 0, -3), 5, -2);
    expectPoint(PointAlongDirectionToward(0, 0, 0, 10, 0, 4, 1, 5, 0), 1, 4); // right of vertical
    expectPoint(PointAlongDirectionToward(0, 0, 0, 10, 0, 4, 1, -5, 0), -1, 4);
    const double s = std::sqrt(2.0);
    // The step of root 2 from (1, 1) across y = x is (-1, 1) toward (0, 5) and (1, -1) toward (5,
    // 0).
    expectPoint(PointAlongDirectionToward(0, 0, 1, 1, 1, 1, s, 0, 5), 0, 2);
    expectPoint(PointAlongDirectionToward(0, 0, 1, 1, 1, 1, s, 5, 0), 2, 0);
}

TEST(FigureLine, PointAlongLine) {
    struct Case {
        double x1, y1, x2, y2, d, x, y;
    };
    // The distance is counted from P2 back toward P1: 3 on a line from 0 to 10 gives 7, and -3
    // goes past P2 to 13. In the last row, (3, 4) minus 10 times (0.6, 0.8) is (-3, -4).
    const Case cases[] = {
        {0, 0, 10, 0, 3, 7, 0},   {0, 0, 10, 0, -3, 13, 0}, {0, 0, 10, 0, 0, 10, 0},  {10, 0, 0, 0, 3, 3, 0},
        {10, 0, 0, 0, -3, -3, 0}, {0, 0, 0, 10, 3, 0, 7},   {0, 0, 0, 10, -3, 0, 13}, {0, 10, 0, 0, 3, 0, 3},
        {0, 0, 3, 4, 5, 0, 0},    {0, 0, 3, 4, -5, 6, 8},   {0, 0, 3, 4, 10, -3, -4}, // beyond P1 on its side
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " " << c.d);
        expectPoint(PointAlongLine(c.x1, c.y1, c.x2, c.y2, c.d), c.x, c.y);
    }
}

TEST(FigureLine, LineEquation) {
    struct Case {
        double x1, y1, x2, y2, a, b, c;
    };
    // The constant is scaled to 1 unless the line passes through the origin, where it is 0. The
    // other two are not a unit normal, so inserting a point gives 0 on the line but elsewhere not
    // its distance.
    const Case cases[] = {
        {1, 1, 2, 2, -1, 1, 0},   // through the origin, no end at it
        {0, 0, 3, 4, 4, -3, 0},   // first end at the origin
        {0, 0, 0, 5, 1, 0, 0},    // the Y axis
        {-2, 0, 5, 0, 0, 1, 0},   // the X axis
        {1, 0, 1, 2, -1, 0, 1},   // x = 1
        {0, 2, 5, 2, 0, -0.5, 1}, // y = 2
        {2, 0, 0, 4, -0.5, -0.25, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2);
        double a = 9, b = 9, cc = 9;
        LineEquation(c.x1, c.y1, c.x2, c.y2, a, b, cc);
        EXPECT_NEAR(a, c.a, Tight);
        EXPECT_NEAR(b, c.b, Tight);
        EXPECT_NEAR(cc, c.c, Tight);
        // Inserting both ends checks the equation itself, independent of the chosen scale.
        EXPECT_NEAR(a * c.x1 + b * c.y1 + cc, 0.0, Tight);
        EXPECT_NEAR(a * c.x2 + b * c.y2 + cc, 0.0, Tight);
    }
}

// ---- Solvers ----

TEST(FigureSolver, SolveQuadratic) {
    struct Case {
        double a, b, c;
        int roots;
        double x1, x2; // untouched (-77) when there is no root
    };
    // With a = 0 the equation is linear and its root is stored twice. The root with the added
    // square root comes first, so a negative a reverses the order: -x * x + 4 gives -2, then 2. In
    // the last row the discriminant is 0.00008, so one root is reported instead of a close pair.
    const Case cases[] = {
        {0, 0, 5, 0, -77, -77}, {0, 2, -4, 1, 2, 2},       {1, -2, 1, 1, 1, 1},
        {1, 0, -4, 2, 2, -2},   {1, 0, 4, 0, -77, -77},    {-1, 0, 4, 2, -2, 2},
        {2, -2, -4, 2, 2, -1},  {1, 0, -0.00002, 1, 0, 0}, // discriminant below the working tolerance
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " " << c.b << " " << c.c);
        double x1 = -77, x2 = -77;
        EXPECT_EQ(SolveQuadratic(c.a, c.b, c.c, x1, x2), c.roots);
        EXPECT_NEAR(x1, c.x1, Tight);
        EXPECT_NEAR(x2, c.x2, Tight);
    }
}

// A row holds the diagonal, the element to its right and the element below it, which belongs to
// the next matrix row. The symmetric system cannot show a mix-up of the last two; the
// non-symmetric one can.
TEST(FigureSolver, SolveTridiagonalSolvesInPlace) {
    // [[2,1,0],[1,2,1],[0,1,2]] x = (4, 8, 8) has x = (1, 2, 3).
    std::vector<std::array<double, 3>> rows = {{2, 1, 1}, {2, 1, 1}, {2, 0, 0}};
    // The right side is replaced by the solution. Elimination gives the pivots 2, 1.5 and 4/3 and
    // the right sides 4, 6 and 4; going back, 4 / (4/3) = 3, (6 - 3) / 1.5 = 2 and (4 - 2) / 2 =
    // 1.
    std::vector<double> rhs = {4, 8, 8};
    ASSERT_TRUE(SolveTridiagonal(rows, rhs, 3));
    EXPECT_NEAR(rhs[0], 1, Tight);
    EXPECT_NEAR(rhs[1], 2, Tight);
    EXPECT_NEAR(rhs[2], 3, Tight);

    // Non-symmetric: [[4,1,0],[2,5,3],[0,1,3]] x = (6, 21, 11) has x = (1, 2, 3).
    rows = {{4, 1, 2}, {5, 3, 1}, {3, 0, 0}};
    rhs = {6, 21, 11};
    ASSERT_TRUE(SolveTridiagonal(rows, rhs, 3));
    EXPECT_NEAR(rhs[0], 1, Tight);
    EXPECT_NEAR(rhs[1], 2, Tight);
    EXPECT_NEAR(rhs[2], 3, Tight);

    // The smallest system is a single division, 2 / 4. Plain arrays are accepted as well as
    // vectors.
    std::array<double, 3> one[] = {{4, 0, 0}};
    double single[] = {2};
    ASSERT_TRUE(SolveTridiagonal(one, single, 1));
    EXPECT_DOUBLE_EQ(single[0], 0.5);
}

TEST(FigureSolver, SolveTridiagonalRefusesSingularAndBadSizes) {
    // [[0, 1], [1, 2]] has the determinant -1 and thus a solution, but it is refused all the same:
    // rows are not exchanged to find a better pivot.
    std::vector<std::array<double, 3>> rows = {{0, 1, 1}, {2, 0, 0}}; // zero first pivot
    std::vector<double> rhs = {1, 1};
    EXPECT_FALSE(SolveTridiagonal(rows, rhs, 2));

    rows = {{1, 1, 1}, {1, 0, 0}}; // [[1,1],[1,1]]: last pivot becomes 0
    rhs = {1, 1};
    EXPECT_FALSE(SolveTridiagonal(rows, rhs, 2));

    rows = {{2, 0, 0}};
    rhs = {1};
    // The count must be at least 1 and no larger than either array. The last call has a row but an
    // empty right side, so both lengths matter.
    EXPECT_FALSE(SolveTridiagonal(rows, rhs, 0));
    EXPECT_FALSE(SolveTridiagonal(rows, rhs, 2)); // more rows than given
    EXPECT_FALSE(SolveTridiagonal(rows, std::span<double>(), 1));
}
