/*
 * Checks plane constructions for circles, arcs, rectangles and projected points against known
 * results. Outputs mainly come back through reference parameters, some with a success flag. Many
 * start at the Unset value, which shows whether a call wrote them; that matters because failing
 * functions differ: CircleCenter3P still writes a point, while ArcThreePoints leaves its outputs
 * alone. Angles are passed in degrees, arcs run anticlockwise from start to end, and Y grows
 * upward, so the top left corner of a bounding box has the larger Y.
 */
#include "geometry/FigureUnit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double Tight = 1e-9;

TDoublePoint pt(double x, double y) {
    return MakeDoublePoint(x, y);
}

void expectPoint(const TDoublePoint &p, double x, double y, const char *what = "") {
    SCOPED_TRACE(what);
    EXPECT_NEAR(p.X, x, Tight);
    EXPECT_NEAR(p.Y, y, Tight);
}

void expectBox(const TDoublePoint &topLeft, const TDoublePoint &bottomRight, TDoublePoint c, double r) {
    expectPoint(topLeft, c.X - r, c.Y + r, "top left");
    expectPoint(bottomRight, c.X + r, c.Y - r, "bottom right");
}

const TDoublePoint Unset = pt(77, 77);

} // namespace

TEST(FigureTyped, CircleCenter3P) {
    struct Case {
        double x1, y1, x2, y2, x3, y3;
        bool ok;
        TDoublePoint centre;
    };
    // A false answer still writes the centre, as the third point given, so a caller has to look at
    // the answer and not at the coordinates.
    const Case cases[] = {
        {0, 0, 0, 2, 2, 0, true, pt(1, 1)}, // vertical chord rule
        {1, 0, 0, 1, -1, 0, true, pt(0, 0)}, {0, 0, 4, 0, 2, 2, true, pt(2, 0)},
        {0, 0, 1, 1, 2, 2, false, pt(2, 2)}, // collinear: the third point
        {0, 0, 0, 2, 0, 5, false, pt(0, 5)}, // collinear on a vertical
        {3, 3, 3, 3, 5, 1, false, pt(5, 1)}, // two coincide
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " " << c.x3 << "," << c.y3);
        TDoublePoint centre = Unset;
        EXPECT_EQ(CircleCenter3P(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, centre), c.ok);
        expectPoint(centre, c.centre.X, c.centre.Y);
    }
    // P1 and P2 on one vertical but too close for the vertical rule: still the true centre.
    TDoublePoint centre = Unset;
    // The true centre is (500, 0.000025), the middle of the side opposite the right angle; the
    // test asks for equal distance to the three points instead of those numbers.
    ASSERT_TRUE(CircleCenter3P(0, 0, 0, 0.00005, 1000, 0, centre));
    double r = std::hypot(centre.X, centre.Y);
    EXPECT_NEAR(std::hypot(centre.X, centre.Y - 0.00005), r, 1e-9);
    EXPECT_NEAR(std::hypot(centre.X - 1000, centre.Y), r, 1e-9);
}

TEST(FigureTyped, ArcThreePointsAndOrderArcEnds) {
    TDoublePoint tl = Unset, br = Unset, centre = Unset;
    double r = 77;
    ASSERT_TRUE(ArcThreePoints(pt(1, 2), pt(0, 3), pt(-1, 2), tl, br, centre, r));
    expectPoint(centre, 0, 2);
    EXPECT_NEAR(r, 1, Tight);
    expectBox(tl, br, centre, 1);
    tl = br = centre = Unset;
    r = 77;
    EXPECT_FALSE(ArcThreePoints(pt(0, 0), pt(1, 1), pt(2, 2), tl, br, centre, r));
    EXPECT_FALSE(ArcThreePoints(pt(0, 0), pt(0, 0), pt(2, 2), tl, br, centre, r));
    for (const TDoublePoint &p : {tl, br, centre})
        expectPoint(p, 77, 77, "untouched");
    EXPECT_EQ(r, 77);

    struct Case {
        TDoublePoint p1, p2, p3, start, end;
    };
    // The ends are swapped when needed so that the anticlockwise arc from start to end passes the
    // middle point: (-1, 0), (0, 1), (1, 0) runs clockwise as given and comes back starting at (1,
    // 0).
    const Case cases[] = {
        {pt(1, 0), pt(0, 1), pt(-1, 0), pt(1, 0), pt(-1, 0)},
        {pt(-1, 0), pt(0, 1), pt(1, 0), pt(1, 0), pt(-1, 0)},
        {pt(-1, 0), pt(0, -1), pt(1, 0), pt(-1, 0), pt(1, 0)},
        {pt(0, 1), pt(-1, 0), pt(1, 0), pt(0, 1), pt(1, 0)}, // the long way round through 180
        {pt(0, 0), pt(1, 1), pt(2, 2), pt(0, 0), pt(2, 2)},  // collinear: as given
    };
    for (const Case &c : cases) {
        TDoublePoint start = Unset, end = Unset;
        OrderArcEnds(c.p1, c.p2, c.p3, start, end);
        expectPoint(start, c.start.X, c.start.Y, "start");
        expectPoint(end, c.end.X, c.end.Y, "end");
    }
}

TEST(FigureTyped, ArcFromChordRadius) {
    struct Case {
        const char *what;
        double x1, y1, x2, y2, r, rx, ry;
        bool ok;
        TDoublePoint centre;
    };
    // Two centres fit a chord and a radius; the reference point picks its side. A chord of 6 with
    // radius 5 puts the centre sqrt(25 - 9) = 4 from the middle. A reference on the chord's line
    // picks neither, and the centre then goes above the horizontal chord, or to the right of the
    // vertical one.
    const Case cases[] = {
        {"reference above", -3, 0, 3, 0, 5, 0, 10, true, pt(0, 4)},
        {"reference below", -3, 0, 3, 0, 5, 0, -10, true, pt(0, -4)},
        {"reference on the chord line", -3, 0, 3, 0, 5, 9, 0, true, pt(0, 4)},
        {"half the chord", -3, 0, 3, 0, 3, 0, 10, true, pt(0, 0)},
        {"vertical chord, reference right", 0, -3, 0, 3, 5, 10, 0, true, pt(4, 0)},
        {"vertical chord, reference left", 0, -3, 0, 3, 5, -10, 0, true, pt(-4, 0)},
        {"vertical chord, collinear reference", 0, -3, 0, 3, 5, 0, 9, true, pt(4, 0)},
        {"slanted chord", 0, 0, 2, 2, 2, -5, 5, true, pt(0, 2)},
        {"slanted chord, other side", 0, 0, 2, 2, 2, 5, -5, true, pt(2, 0)},
        {"slanted chord, half", 0, 0, 2, 2, std::sqrt(2.0), 5, -5, true, pt(1, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TDoublePoint centre = Unset, tl = Unset, br = Unset;
        EXPECT_EQ(ArcFromChordRadius(c.x1, c.y1, c.x2, c.y2, c.r, c.rx, c.ry, centre, tl, br), c.ok);
        // With a radius of half the chord, the distance is the square root of a difference near
        // zero, where an error of 1e-16 grows to 1e-8, so Tight would be too strict.
        EXPECT_NEAR(centre.X, c.centre.X, 1e-7);
        EXPECT_NEAR(centre.Y, c.centre.Y, 1e-7);
        EXPECT_NEAR(tl.X, centre.X - c.r, Tight);
        EXPECT_NEAR(br.Y, centre.Y - c.r, Tight);
    }
    TDoublePoint centre, tl, br;
    // No circle reaches both ends: the radii 2 and 1.4 are below the half chords 3 and sqrt(2),
    // about 1.41421.
    EXPECT_FALSE(ArcFromChordRadius(-3, 0, 3, 0, 2, 0, 10, centre, tl, br));
    EXPECT_FALSE(ArcFromChordRadius(0, 0, 2, 2, 1.4, 0, 10, centre, tl, br));
}

TEST(FigureTyped, ArcsFromCentreStartAndDiameter) {
    TDoublePoint tl, br, p1, p2, centre, end;
    ArcFromCentreAngles(pt(1, 1), 2, 0, 90, tl, br, p1, p2);
    expectPoint(p1, 3, 1);
    expectPoint(p2, 1, 3);
    expectBox(tl, br, pt(1, 1), 2);

    // The start is the point at 90 degrees on the circle, so the centre lies 5 straight below it,
    // and the end at 180 degrees lies 5 to the left of the centre.
    ArcFromStartRadiusAngles(pt(0, 0), 5, 90, 180, centre, end, tl, br);
    expectPoint(centre, 0, -5);
    expectPoint(end, -5, -5);
    expectBox(tl, br, centre, 5);

    double r = 0;
    CircleFromDiameter(pt(0, 0), pt(4, 0), r, centre, tl, br);
    EXPECT_NEAR(r, 2, Tight);
    expectPoint(centre, 2, 0);
    expectBox(tl, br, centre, 2);
}

TEST(FigureTyped, ArcFromChordAngle) {
    struct Case {
        TDoublePoint start, end;
        double angle;
        TDoublePoint centre;
        double r;
    };
    // A chord of 2 spanning 90 degrees gives radius 1 / sin(45) = sqrt(2) and a centre 1 away from
    // the middle. Past 180 degrees the centre changes sides, and -90 counts as 270. At 0 and 360,
    // where no radius can be derived, half the chord is used.
    const Case cases[] = {
        {pt(1, 0), pt(-1, 0), 90, pt(0, -1), std::sqrt(2.0)},
        {pt(1, 0), pt(-1, 0), 270, pt(0, 1), std::sqrt(2.0)},
        {pt(1, 0), pt(-1, 0), -90, pt(0, 1), std::sqrt(2.0)},
        {pt(3, 5), pt(1, 5), 180, pt(2, 5), 1},
        {pt(10, 10), pt(10, 14), 180, pt(10, 12), 2},
        {pt(3, 5), pt(1, 5), 360, pt(2, 5), 1}, // no arc: the chord's middle
        {pt(3, 5), pt(1, 5), 0, pt(2, 5), 1},
        {pt(2, 2), pt(2, 2), 90, pt(2, 2), 0}, // coincident ends
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        TDoublePoint centre = Unset, tl = Unset, br = Unset;
        double r = 77;
        ArcFromChordAngle(c.start, c.end, c.angle, centre, r, tl, br);
        expectPoint(centre, c.centre.X, c.centre.Y);
        EXPECT_NEAR(r, c.r, Tight);
        expectBox(tl, br, centre, r);
    }
    // The start turned about the centre by the angle gives the end, also near 180 degrees.
    for (double angle : {30.0, 120.0, 179.99, 180.0, 180.01, 300.0, 359.0}) {
        SCOPED_TRACE(angle);
        // The end (-2, 7) is passed before the start (4, 1), the reverse of ArcFromChordAngle's
        // order.
        TDoublePoint c = ArcCentreByAngle(angle, -2, 7, 4, 1);
        double x = 0, y = 0;
        RotatePoint(4, 1, c.X, c.Y, angle, x, y);
        EXPECT_NEAR(x, -2, 1e-9);
        EXPECT_NEAR(y, 7, 1e-9);
    }
}

TEST(FigureTyped, ArcMidPoint) {
    expectPoint(ArcMidPoint(0, -1, 0, 1, 0, 0, 1), 1, 0);
    expectPoint(ArcMidPoint(0, 1, 0, -1, 0, 0, 1), -1, 0);
    expectPoint(ArcMidPoint(3, 2, 1, 4, 1, 2, 2), 1 + std::sqrt(2.0), 2 + std::sqrt(2.0));
}

TEST(FigureTyped, RectangleCorners) {
    struct Case {
        int mode;
        double angle;
        TDoublePoint p1, p2, p3, p4;
    };
    // Mode 0 centres the 4 by 2 rectangle on the reference, and mode 1 hangs it from the middle of
    // its top side. Mode 2 keeps the corners passed in and ignores the sizes. The angle then turns
    // the corners about the reference: (-2, 1) by 90 degrees becomes (-1, -2).
    const Case cases[] = {
        {0, 0, pt(-2, 1), pt(2, -1), pt(2, 1), pt(-2, -1)},
        {1, 0, pt(-2, 0), pt(2, -2), pt(2, 0), pt(-2, -2)},
        {0, 90, pt(-1, -2), pt(1, 2), pt(-1, 2), pt(1, -2)},
        {2, 0, pt(5, 6), pt(8, 3), pt(8, 6), pt(5, 3)}, // corners as given
        {2, 90, pt(-6, 5), pt(-3, 8), pt(-6, 8), pt(-3, 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.angle);
        TDoublePoint p1 = pt(5, 6), p2 = pt(8, 3), p3 = Unset, p4 = Unset;
        RectangleCorners(pt(0, 0), c.mode, c.angle, 4, 2, p1, p2, p3, p4);
        expectPoint(p1, c.p1.X, c.p1.Y, "P1");
        expectPoint(p2, c.p2.X, c.p2.Y, "P2");
        expectPoint(p3, c.p3.X, c.p3.Y, "P3");
        expectPoint(p4, c.p4.X, c.p4.Y, "P4");
    }
}

TEST(FigureTyped, FootOnAngledLine) {
    struct Case {
        const char *what;
        double x1, y1, x2, y2, delta, px, py, qx, qy;
        TDoublePoint foot;
    };
    // The reference line gives only a direction, turned by delta; the line itself runs through
    // (px, py), and the foot is dropped from (qx, qy). In the case turned by 45 it is x = 1, so
    // (4, 7) lands on (1, 7).
    const Case cases[] = {
        {"X axis", 50, 0, 100, 0, 0, 0, 5, 3, 9, pt(3, 5)},
        {"X axis turned by 90", 50, 0, 100, 0, 90, 0, 5, 3, 9, pt(0, 9)},
        {"Y axis", 0, 50, 0, 100, 0, 5, 5, 3, 9, pt(5, 9)},
        {"Y axis turned by 90", 0, 50, 0, 100, 90, 5, 5, 3, 9, pt(3, 5)},
        {"X axis turned by -90", 50, 0, 100, 0, -90, 0, 5, 3, 9, pt(0, 9)},
        {"45 degrees", 0, 0, 1, 1, 0, 0, 0, 2, 0, pt(1, 1)},
        {"45 degrees turned by 45", 0, 0, 1, 1, 45, 1, 1, 4, 7, pt(1, 7)},
        {"slanted reference turned to the X axis", 0, 0, 1, 1, -45, 0, 2, 3, 9, pt(3, 2)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        double x = 77, y = 77;
        FootOnAngledLine(c.x1, c.y1, c.x2, c.y2, c.delta, c.px, c.py, c.qx, c.qy, x, y);
        EXPECT_NEAR(x, c.foot.X, 1e-9);
        EXPECT_NEAR(y, c.foot.Y, 1e-9);
    }
}

TEST(FigureTyped, OrthoPoint) {
    struct Case {
        double mx, my;
        bool flag;
        TDoublePoint result;
    };
    // The larger offset picks the axis. On a tie the sign of Y decides: (3, 3) goes horizontal and
    // (3, -3) vertical. With the flag set, the length 10 replaces the pointer's distance, and a
    // pointer on the base goes right.
    const Case cases[] = {
        {5, 2, false, pt(5, 0)},   {2, -5, false, pt(0, -5)},  {3, 3, false, pt(3, 0)},
        {3, -3, false, pt(0, -3)}, {-3, -3, false, pt(0, -3)}, {-3, 3, false, pt(-3, 0)},
        {0, 0, false, pt(0, 0)},   {-5, 2, true, pt(-10, 0)},  {5, 2, true, pt(10, 0)},
        {2, -5, true, pt(0, -10)}, {2, 5, true, pt(0, 10)},    {0, 0, true, pt(10, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.mx << "," << c.my << (c.flag ? " length" : ""));
        TDoublePoint result = Unset;
        OrthoPoint(c.mx, c.my, 0, 0, 10, c.flag, result);
        expectPoint(result, c.result.X, c.result.Y);
    }
    TDoublePoint result = Unset;
    OrthoPoint(7, 3, 4, 1, 2, false, result); // away from the origin
    expectPoint(result, 7, 1);
}
