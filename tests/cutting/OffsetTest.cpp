#include "cutting/Offset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace Offset;

namespace {

constexpr double Pi = std::numbers::pi;

void expectPoint(const TPoint &Expected, const TPoint &Actual, double Eps = 1e-9) {
    EXPECT_NEAR(Expected.X, Actual.X, Eps);
    EXPECT_NEAR(Expected.Y, Actual.Y, Eps);
}

double degrees(double D) {
    return D * Pi / 180.0;
}

} // namespace

TEST(OffsetAngles, VectorAngleCoversAxesQuadrantsAndTheZeroVector) {
    struct Case {
        double X, Y, Angle;
    };
    const Case cases[] = {
        {0, -5, 3 * Pi / 2},  {-5, 0, Pi},         {0, 0, 3 * Pi / 2},
        {0, 5, Pi / 2},       {5, 0, 0},           {1, 1, Pi / 4},
        {-1, -1, 5 * Pi / 4}, {1, -1, 7 * Pi / 4}, {-3, 4, Pi - std::atan(4.0 / 3.0)},
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.Angle, VectorAngle(c.X, c.Y)) << c.X << ", " << c.Y;
    // The axis answers are exact, not merely close.
    EXPECT_EQ(3 * Pi / 2, VectorAngle(0, -5));
    EXPECT_EQ(Pi, VectorAngle(-5, 0));
}

TEST(OffsetAngles, LineDirectionFoldsIntoHalfTurn) {
    struct Case {
        double X, Y, Angle;
    };
    const Case cases[] = {{0, 0, 0}, {-5, 0, 0}, {0, -3, Pi / 2}, {-1, -1, Pi / 4}, {1, -1, 3 * Pi / 4}};
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.Angle, LineDirection(c.X, c.Y)) << c.X << ", " << c.Y;
}

TEST(OffsetAngles, AngleBetweenAndTangentAngle) {
    EXPECT_NEAR(0.2, AngleBetween(0.1, 2 * Pi - 0.1), 1e-12);
    EXPECT_DOUBLE_EQ(Pi, AngleBetween(0, Pi));
    EXPECT_DOUBLE_EQ(Pi / 2, AngleBetween(3 * Pi / 2, 0));

    // Counter-clockwise at (r, 0) runs up, clockwise runs down.
    EXPECT_DOUBLE_EQ(Pi / 2, TangentAngle(3, 10, 0));
    EXPECT_DOUBLE_EQ(3 * Pi / 2, TangentAngle(2, 10, 0));
    // Angles that land on a full turn come back as 0.
    EXPECT_EQ(0.0, TangentAngle(3, 0, -10));
    EXPECT_EQ(0.0, TangentAngle(2, 0, 10));
}

TEST(OffsetAngles, SameValueEpsIsStrict) {
    EXPECT_TRUE(SameValueEps(0.0001, 1.0, 1.00005));
    EXPECT_FALSE(SameValueEps(0.5, 1.0, 1.5));
    EXPECT_FALSE(SameValueEps(0.0001, 0.0, 0.001));
}

TEST(OffsetPoints, OffsetRadiusBySideAndDirection) {
    struct Case {
        int Direction;
        uint8_t Side;
        double D, R, Expected;
    };
    const Case cases[] = {
        {2, 2, 150, 100, -50}, // interfering clockwise arc offset to the right
        {2, 1, 150, 100, 250}, {3, 1, 150, 100, -50}, {3, 2, 150, 100, 250},
        {2, 0, 150, 100, 100}, {3, 1, 10, -100, 90}, // the radius counts by magnitude
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(c.Expected, OffsetRadius(c.Direction, c.Side, c.D, c.R))
            << c.Direction << " side " << int(c.Side);
}

TEST(OffsetPoints, OffsetLinePointLeftAndRightOfTravel) {
    struct Case {
        uint8_t Side;
        double D, DX, DY;
        TPoint Expected;
    };
    const TPoint P{100, 200};
    const Case cases[] = {
        {1, 10, 50, 0, {100, 210}},           {2, 10, 50, 0, {100, 190}},
        {1, 10, -50, 0, {100, 190}},          {1, 10, 0, 50, {90, 200}},
        {2, 10, 0, 50, {110, 200}},           {1, 10, 0, -50, {110, 200}},
        {1, std::sqrt(2.0), 3, 3, {99, 201}}, {2, std::sqrt(2.0), 3, 3, {101, 199}},
        {0, 10, 50, 0, {100, 200}},           {1, 10, 0, 0, {100, 200}}, // no side, no direction
    };
    for (const Case &c : cases)
        expectPoint(c.Expected, OffsetLinePoint(c.Side, c.D, c.DX, c.DY, P), 1e-9);
}

TEST(OffsetPoints, OffsetArcPointAlongTheRay) {
    const TPoint C{0, 0};
    expectPoint({90, 0}, OffsetArcPoint(3, 1, 10, C, {100, 0}));
    expectPoint({110, 0}, OffsetArcPoint(2, 1, 10, C, {100, 0}));
    expectPoint({0, -110}, OffsetArcPoint(3, 2, 10, C, {0, -100}));
    expectPoint({24, 32}, OffsetArcPoint(2, 2, 10, C, {30, 40}));
    // An interfering offset radius lands on the far side of the centre.
    expectPoint({-50, 0}, OffsetArcPoint(2, 2, 150, C, {100, 0}));
    // A point on the centre has no ray: it stays where it is.
    expectPoint({5, 7}, OffsetArcPoint(2, 1, 10, {5, 7}, {5, 7}));
}

TEST(OffsetCross, LineLineCrossAndParallelLimits) {
    TPoint X;
    ASSERT_TRUE(LineLineCross({0, 10}, {100, 0}, {90, 0}, {0, 100}, X));
    expectPoint({90, 10}, X);

    // 0.05 degree apart counts as parallel; 0.2 degree does not.
    EXPECT_FALSE(LineLineCross({0, 0}, {10000, 0}, {0, 5},
                               {10000 * std::cos(degrees(0.05)), 10000 * std::sin(degrees(0.05))}, X));
    EXPECT_TRUE(LineLineCross({0, 0}, {10000, 0}, {0, 5},
                              {10000 * std::cos(degrees(0.2)), 10000 * std::sin(degrees(0.2))}, X));
    // Opposite directions, also across the half-turn fold of the line direction.
    EXPECT_FALSE(LineLineCross({0, 0}, {10000, 1}, {0, 5}, {-10000, 1}, X));
    // A determinant below 0.5 gives no answer even at a wide angle.
    EXPECT_FALSE(LineLineCross({0, 0}, {0.5, 0}, {0, 5}, {0, 0.5}, X));
}

TEST(OffsetCross, LineCircleCrossRootRule) {
    TCrossRoots R;
    const TPoint C{0, 0};
    ASSERT_TRUE(LineCircleCross(100, {1, 0}, {-500, 0}, C, {90, 0}, R));
    expectPoint({100, 0}, R.Chosen);
    // A zero or negative radius takes the farther root.
    ASSERT_TRUE(LineCircleCross(-100, {1, 0}, {-500, 0}, C, {90, 0}, R));
    expectPoint({-100, 0}, R.Chosen);
    // Equal distances: the root nearer to Ref - Dir wins.
    ASSERT_TRUE(LineCircleCross(100, {1, 0}, {-500, 0}, C, {0, 0}, R));
    expectPoint({-100, 0}, R.Chosen);
    ASSERT_TRUE(LineCircleCross(100, {-1, 0}, {-500, 0}, C, {0, 0}, R));
    expectPoint({100, 0}, R.Chosen);
    // A tie vector of the caller's own overrides the line's direction.
    ASSERT_TRUE(LineCircleCross(100, {1, 0}, {-500, 0}, C, {0, 0}, {-1, 0}, R));
    expectPoint({100, 0}, R.Chosen);

    // A clear miss, and a miss by a hair that still touches.
    EXPECT_FALSE(LineCircleCross(100, {1, 0}, {0, 100.01}, C, {0, 100}, R));
    // The tolerance does not grow with the length of the direction vector.
    EXPECT_FALSE(LineCircleCross(100, {100000, 0}, {0, 100.01}, C, {0, 100}, R));
    ASSERT_TRUE(LineCircleCross(100, {1, 0}, {0, 100.000001}, C, {0, 100}, R));
    EXPECT_NEAR(0.0, R.Chosen.X, 0.1);

    // A vertical line reads its roots from the circle equation.
    ASSERT_TRUE(LineCircleCross(100, {0, 1}, {60, 0}, C, {60, 70}, R));
    expectPoint({60, 80}, R.Chosen);
    EXPECT_FALSE(LineCircleCross(100, {0, 1}, {100.01, 0}, C, {100, 0}, R));
    // No direction at all.
    EXPECT_FALSE(LineCircleCross(100, {0, 0}, {0, 0}, C, {0, 0}, R));

    // A slanted line: both roots lie on the circle and on the line.
    ASSERT_TRUE(LineCircleCross(50, {3, 1}, {-100, 0}, {10, 5}, {0, 0}, R));
    for (const TPoint &Q : {R.Root1, R.Root2}) {
        EXPECT_NEAR(50.0, PointDistance(Q.X - 10, Q.Y - 5), 1e-6);
        EXPECT_NEAR(0.0, (Q.X + 100) * 1 - Q.Y * 3, 1e-6);
    }
}

TEST(OffsetCross, CircleCircleCross) {
    TCrossRoots R;
    ASSERT_TRUE(CircleCircleCross({0, 0}, 5, {8, 0}, -5, {4, 4}, {0, 0}, R));
    expectPoint({4, 3}, R.Chosen);
    ASSERT_TRUE(CircleCircleCross({0, 0}, 5, {0, 8}, 5, {-4, 4}, {0, 0}, R));
    expectPoint({-3, 4}, R.Chosen);
    // Tie at Ref: the root nearer to Ref - TieVector.
    ASSERT_TRUE(CircleCircleCross({0, 0}, 5, {8, 0}, 5, {4, 0}, {0, 10}, R));
    expectPoint({4, -3}, R.Chosen);

    EXPECT_FALSE(CircleCircleCross({0, 0}, 5, {20, 0}, 5, {0, 0}, {0, 0}, R)); // apart
    EXPECT_FALSE(CircleCircleCross({0, 0}, 50, {5, 0}, 5, {0, 0}, {0, 0}, R)); // nested
    EXPECT_FALSE(CircleCircleCross({0, 0}, 5, {0, 0}, 5, {0, 0}, {0, 0}, R));  // concentric
}

TEST(OffsetCorner, LineLineCorners) {
    // A right-angle turn to the left with the offset on the left: the offset lines meet.
    TCornerResult R = OffsetCorner(LineElement(1, 10, {100, 0}), LineElement(1, 10, {0, 100}), {100, 0});
    EXPECT_EQ(JoinMeet, R.JoinClass);
    expectPoint({90, 10}, R.A);
    expectPoint({90, 10}, R.B);

    // Straight back: no intersection, a straight join between the two offset points.
    R = OffsetCorner(LineElement(1, 10, {100, 0}), LineElement(1, 10, {-100, 0}), {100, 0});
    EXPECT_EQ(JoinLine, R.JoinClass);
    expectPoint({100, 10}, R.A);
    expectPoint({100, -10}, R.B);

    // 0.05 degree apart: parallel, so a straight join when the offset points are apart ...
    const TPoint bent{10000 * std::cos(degrees(0.05)), 10000 * std::sin(degrees(0.05))};
    R = OffsetCorner(LineElement(1, 5000, {10000, 0}), LineElement(1, 5000, bent), {0, 0});
    EXPECT_EQ(JoinLine, R.JoinClass);
    // ... and no join when they lie within 2 micrometres.
    R = OffsetCorner(LineElement(1, 10, {10000, 0}), LineElement(1, 10, bent), {0, 0});
    EXPECT_EQ(JoinMeet, R.JoinClass);

    // Nearly in line with different offsets: the crossing 2540 past the corner lies beyond the next
    // line's end (254 long), so the line ends at its offset point and the next goes straight on.
    R = OffsetCorner(LineElement(1, 10, {1000, 0}), LineElement(0, 0, {254, 1}), {0, 0});
    EXPECT_EQ(JoinMeet, R.JoinClass);
    expectPoint({0, 10}, R.A);
    expectPoint({0, 10}, R.B);
    // The same with the next line 5080 long: a true corner at the crossing.
    R = OffsetCorner(LineElement(1, 10, {1000, 0}), LineElement(0, 0, {5080, 20}), {0, 0});
    expectPoint({2540, 10}, R.A, 1e-6);
    // In line the same way, one without offset: straight on, no join to the corner itself.
    R = OffsetCorner(LineElement(1, 10, {1000, 0}), LineElement(0, 0, {500, 0}), {0, 0});
    EXPECT_EQ(JoinMeet, R.JoinClass);
    expectPoint({0, 10}, R.B);

    // No offset on either side: the programmed corner.
    R = OffsetCorner(LineElement(0, 10, {100, 0}), LineElement(1, 0, {0, 100}), {100, 0});
    EXPECT_EQ(JoinMeet, R.JoinClass);
    expectPoint({100, 0}, R.A);
}

TEST(OffsetCorner, LineArcCorners) {
    // Tangent arc: the offset points coincide.
    TCornerResult R = OffsetCorner(LineElement(1, 10, {100, 0}), ArcElement(3, 1, 10, {100, 50}), {100, 0});
    EXPECT_EQ(JoinMeet, R.JoinClass);
    expectPoint({100, 10}, R.A);

    // A right turn with the offset outside: the offset line is extended to the offset circle.
    R = OffsetCorner(LineElement(1, 10, {100, 0}), ArcElement(3, 1, 10, {150, 0}), {100, 0});
    EXPECT_EQ(JoinMeet, R.JoinClass);
    expectPoint({150 - std::sqrt(1500.0), 10}, R.A, 1e-6);
    EXPECT_EQ(R.A, R.B);

    // A reversal into an arc: no meeting, sharper than 90 degrees, joined clockwise round the front.
    R = OffsetCorner(LineElement(1, 10, {100, 0}), ArcElement(3, 1, 10, {0, -100}), {0, 0});
    EXPECT_EQ(JoinArc, R.JoinClass);
    EXPECT_EQ(2, R.JoinDirection);
    expectPoint({0, 10}, R.A);
    expectPoint({0, -10}, R.B);
    // The mirror image turns the other way.
    R = OffsetCorner(LineElement(2, 10, {100, 0}), ArcElement(2, 2, 10, {0, 100}), {0, 0});
    EXPECT_EQ(JoinArc, R.JoinClass);
    EXPECT_EQ(3, R.JoinDirection);

    // An interfering arc at a 45-degree turn: no meeting, a straight join.
    R = OffsetCorner(LineElement(2, 10, {100, 0}), ArcElement(2, 2, 10, {-3, -3}), {0, 0});
    EXPECT_EQ(JoinLine, R.JoinClass);
    expectPoint({0, -10}, R.A);
}

TEST(OffsetCorner, ArcLineAndArcArcCorners) {
    // Arc then the line it runs into tangentially.
    TCornerResult R = OffsetCorner(ArcElement(2, 1, 10, {0, 0}), LineElement(1, 10, {100, 0}), {0, 100});
    EXPECT_EQ(JoinMeet, R.JoinClass);
    expectPoint({0, 110}, R.A);

    // Straight back out of an arc with the offset outside it (R 100, H 4): the offset circle
    // (radius 104) and the offset line (96 from the centre) cross at +-sqrt(104^2 - 96^2) = +-40,
    // equally far from the corner. The corner is the crossing on the part of the arc already cut;
    // the other one would carry the arc past its end and cut back into the part.
    struct Reversal {
        int Direction;
        uint8_t Side;
        TPoint LineDir, Corner;
    };
    for (const Reversal &c : {Reversal{2, 1, {0, 50}, {96, 40}}, Reversal{3, 2, {0, -50}, {96, -40}}}) {
        SCOPED_TRACE(c.Direction);
        R = OffsetCorner(ArcElement(c.Direction, c.Side, 4, {0, 0}), LineElement(c.Side, 4, c.LineDir),
                         {100, 0});
        EXPECT_EQ(JoinMeet, R.JoinClass);
        expectPoint(c.Corner, R.A, 1e-9);
        EXPECT_EQ(R.A, R.B);
    }

    // Two arcs with a left turn between them, offset inside: the offset circles cross near the corner.
    R = OffsetCorner(ArcElement(2, 1, 10, {0, 0}), ArcElement(2, 1, 10, {200, 100}), {0, 100});
    EXPECT_EQ(JoinMeet, R.JoinClass);
    EXPECT_NEAR(110.0, PointDistance(R.A.X, R.A.Y), 1e-6);
    EXPECT_NEAR(210.0, PointDistance(R.A.X - 200, R.A.Y - 100), 1e-6);
    EXPECT_LT(PointDistance(R.A.X, R.A.Y - 100), 20.0);
}

TEST(OffsetChords, ArcSweepAndChordCount) {
    const TPoint C{0, 0};
    EXPECT_DOUBLE_EQ(2 * Pi, ArcSweep(2, C, {10, 0}, {10, 0}));
    EXPECT_DOUBLE_EQ(2 * Pi, ArcSweep(3, C, {10, 0}, {10, 0}));
    EXPECT_DOUBLE_EQ(Pi / 2, ArcSweep(3, C, {10, 0}, {0, 10}));
    EXPECT_DOUBLE_EQ(3 * Pi / 2, ArcSweep(2, C, {10, 0}, {0, 10}));

    EXPECT_EQ(315, ChordCount(10000, 2, C, {10000, 0}, {10000, 0}));
    EXPECT_EQ(1, ChordCount(1, 3, C, {1, 0}, {0, 1}));
    // A zero radius still gives one chord; a huge radius stays bounded.
    EXPECT_EQ(1, ChordCount(0, 3, C, {0, 0}, {0, 0}));
    EXPECT_EQ(1, ChordCount(std::nan(""), 3, C, {1, 0}, {0, 1}));
    EXPECT_EQ(MaxChordCount, ChordCount(1e15, 3, C, {1e15, 0}, {1e15, 0}));
}

TEST(OffsetChords, OffsetArcSweepKeepsTheProgrammedTurns) {
    // Points at an angle on a circle about the origin.
    auto at = [](double r, double deg) {
        return TPoint{r * std::cos(degrees(deg)), r * std::sin(degrees(deg))};
    };
    struct Case {
        int direction;
        TPoint start, end, offsetStart, offsetEnd;
        double sweep; // degrees
    };
    const Case cases[] = {
        // A full circle whose offset start lies 3 degrees behind its start and end 3 degrees
        // beyond its end: 366 degrees, where the end points alone say 6.
        {3, at(100, 0), at(100, 0), at(90, -3), at(90, 3), 366},
        {2, at(100, 0), at(100, 0), at(90, 3), at(90, -3), 366},
        {3, at(100, 0), at(100, 0), at(90, 3), at(90, -3), 354},
        // A 6 degree arc whose offset ends cross: nothing left.
        {3, at(100, 0), at(100, 6), at(80, 5), at(80, 1), -4},
        {3, at(100, 0), at(100, 90), at(110, 0), at(110, 90), 90},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(OffsetArcSweep(c.direction, {0, 0}, c.start, c.end, c.offsetStart, c.offsetEnd),
                    degrees(c.sweep), 1e-12)
            << c.sweep;
}

TEST(OffsetChords, PointsAlongArcsAndLines) {
    expectPoint({0, 10}, PointOnArc(3, {0, 0}, 10, 10 * Pi / 2, 0));
    expectPoint({0, -10}, PointOnArc(2, {0, 0}, 10, 10 * Pi / 2, 0));
    expectPoint({3, 4}, PointOnArc(3, {3, 4}, 0, 5, 0));
    expectPoint({2, 1}, PointOnLine(1, 4, {0, 0}, {8, 4}));
    expectPoint({8, 4}, PointOnLine(4, 4, {0, 0}, {8, 4}));
    expectPoint({0, 0}, PointOnLine(1, 0, {0, 0}, {8, 4}));
}

TEST(OffsetRaw, RawCrossOfUncompensatedElements) {
    TPoint X;
    // Line then line.
    ASSERT_TRUE(RawCross({1, {0, 0}, {100, 0}, {}}, {1, {150, -50}, {150, 50}, {}}, X));
    expectPoint({150, 0}, X);
    // Line then arc: the root nearer to the line's end.
    ASSERT_TRUE(RawCross({1, {-200, 0}, {-90, 0}, {}}, {2, {-100, 0}, {100, 0}, {0, 0}}, X));
    expectPoint({-100, 0}, X);
    // Arc then line.
    ASSERT_TRUE(RawCross({3, {100, 0}, {0, 100}, {0, 0}}, {1, {-50, 200}, {-50, 150}, {}}, X));
    expectPoint({-50, std::sqrt(7500.0)}, X, 1e-9);
    // Arc then a line parallel to its end tangent: both roots lie as far from the arc's end; the one
    // on the arc as cut wins, not the one on its extension.
    ASSERT_TRUE(RawCross({2, {0, 100}, {100, 0}, {0, 0}}, {1, {60, -20}, {60, 50}, {}}, X));
    expectPoint({60, 80}, X, 1e-9);
    // Arc then arc.
    ASSERT_TRUE(RawCross({3, {5, 0}, {0, 5}, {0, 0}}, {3, {3, 0}, {13, 0}, {8, 0}}, X));
    expectPoint({4, 3}, X); // the root nearer to the first arc's end
    // A line that misses the circle.
    EXPECT_FALSE(RawCross({1, {-200, 500}, {-90, 500}, {}}, {2, {-100, 0}, {100, 0}, {0, 0}}, X));
}

TEST(OffsetTaper, TaperRoundCornerCentre) {
    // Line along +X, a clockwise quarter arc, line along -Y; upper path 10 to the left (outside).
    const TPoint L1S{-100, 0}, L1E{0, 0}, C{0, -50}, L2S{50, -50}, L2E{50, -150};
    TPoint Centre;
    ASSERT_TRUE(TaperRoundCorner(1, 10, 0, L1S, L1E, 2, C, L2S, L2E, Centre));
    expectPoint({10, -40}, Centre);
    ASSERT_TRUE(TaperRoundCorner(1, 10, 20, L1S, L1E, 2, C, L2S, L2E, Centre));
    expectPoint({40, -10}, Centre);
    // Right taper: the upper path is inside the turn.
    ASSERT_TRUE(TaperRoundCorner(2, 10, 20, L1S, L1E, 2, C, L2S, L2E, Centre));
    expectPoint({20, -30}, Centre);

    // One junction tangent and the other not: no round corner.
    EXPECT_FALSE(TaperRoundCorner(1, 10, 0, L1S, L1E, 2, C, L2S, {150, -150}, Centre));
    // No taper side.
    EXPECT_FALSE(TaperRoundCorner(0, 0, 0, L1S, L1E, 2, C, L2S, L2E, Centre));
}
