/*
 * Checks object snapping: a capture function gets a pointer position and a tolerance in pixels,
 * tries the entity's characteristic points and answers whether one was caught under the mode bits.
 * The world position goes out through x and y, and the screen position plus an offset goes to an
 * optional cursor mover. For lines and intersection lists the first candidate in the square
 * settles the matter, so x and y can change even when the answer is false. FindIntersections fills
 * the list that CaptureIntersection searches.
 */
#include "geometry/CPUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Records where the pointer was sent; may refuse the warp as some window systems do.
class TFakeMover : public TCursorMover {
public:
    explicit TFakeMover(bool accept = true) : accept_(accept) {}
    // The move is recorded before the answer, so a refused one can still be counted and compared.
    bool SetCursorPos(int X, int Y) override {
        Moves.push_back({X, Y});
        return accept_;
    }
    std::vector<std::pair<int, int>> Moves;

private:
    bool accept_;
};

// The default view: world (x, y) is screen (100 + 8x, 400 - 8y).
int mx(double x) {
    // The conversion drops the fraction, so a pointer can sit almost a pixel off the exact spot:
    // mx(0.1) is int(100.8) = 100 and my(0.1) is int(399.2) = 399.
    return int(100 + 8 * x);
}
int my(double y) {
    return int(400 - 8 * y);
}

// Different, nonzero offsets make a dropped or swapped one visible: world (0, 0) must send the
// cursor to (1100, 2400).
constexpr int OffX = 1000, OffY = 2000;
constexpr double Tol = 3; // pixels: the square is 0.375 drawing units each side

std::unique_ptr<TLineNode> makeLine(double sx, double sy, double ex, double ey) {
    auto l = std::make_unique<TLineNode>();
    l->Sx = sx, l->Sy = sy, l->Ex = ex, l->Ey = ey;
    return l;
}

std::unique_ptr<TCircleNode> makeCircle(double cx, double cy, double r) {
    auto c = std::make_unique<TCircleNode>();
    c->Cx = cx, c->Cy = cy, c->R = r;
    return c;
}

std::vector<std::pair<double, double>> points(const TDoubleList &list) {
    std::vector<std::pair<double, double>> v;
    TDoubleItem p;
    for (int i = 0; i < list.Count(); ++i) {
        list.Get(i, p);
        v.push_back({p.X, p.Y});
    }
    return v;
}

} // namespace

TEST(ObjectSnap, FirstCandidateInTheSquareDecides) {
    TViewInfo view;
    // Start, midpoint and end fall on screen x 100, 102 and 104. With the pointer at 100 and a
    // tolerance of 3, both the start and the midpoint are in the square, and the start is tried
    // first.
    auto line = makeLine(0, 0, 0.5, 0);
    struct Case {
        const char *what;
        uint8_t mode;
        bool caught;
    };
    const Case cases[] = {
        {"midpoint only: the start decides and is off", cpMidPoint, false},
        {"end points", cpEndPoint, true},
        {"all", cpAll, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TFakeMover mover;
        double x = 99, y = 99;
        EXPECT_EQ(CaptureLine(*line, mx(0), my(0), Tol, OffX, OffY, c.mode, view, x, y, &mover), c.caught);
        EXPECT_EQ(x, 0); // written in both cases
        EXPECT_EQ(y, 0);
        ASSERT_EQ(mover.Moves.size(), c.caught ? 1u : 0u);
        if (c.caught) {
            EXPECT_EQ(mover.Moves[0], (std::pair<int, int>{100 + OffX, 400 + OffY}));
        }
    }
    double x = 99, y = 99;
    EXPECT_FALSE(CaptureLine(*line, mx(5), my(5), Tol, OffX, OffY, cpAll, view, x, y, nullptr));
    EXPECT_EQ(x, 99); // nothing in the square: nothing written
    auto longLine = makeLine(0, 0, 10, 0);
    EXPECT_TRUE(CaptureLine(*longLine, mx(5), my(0.2), Tol, OffX, OffY, cpMidPoint, view, x, y, nullptr));
    EXPECT_EQ(x, 5);
}

TEST(ObjectSnap, CentresQuadrantsAndCurvePoints) {
    TViewInfo view;
    double x = 0, y = 0;
    auto circle = makeCircle(10, 0, 10);
    // The circle's left quadrant is at (0, 0) and answers to the end-point bit, so the centre bit
    // alone does not catch it.
    EXPECT_FALSE(CaptureCircle(*circle, mx(0), my(0), Tol, 0, 0, cpCentre, view, x, y, nullptr));
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(CaptureCircle(*circle, mx(0), my(0), Tol, 0, 0, cpEndPoint, view, x, y, nullptr));
    EXPECT_TRUE(CaptureCircle(*circle, mx(10), my(0), Tol, 0, 0, cpCentre, view, x, y, nullptr));
    EXPECT_EQ(x, 10);

    TArcNode arc;
    // A quarter from (10, 0) to (0, 10) about the origin, with the unset fields counted on to be
    // zero. The quadrants at (-10, 0) and (0, -10) lie outside it and must not be offered.
    arc.Sx = 10, arc.Ex = 0, arc.Ey = 10, arc.R = 10;
    x = y = 77;
    EXPECT_FALSE(CaptureArc(arc, mx(-10), my(0), Tol, 0, 0, cpAll, view, x, y, nullptr)); // off the arc
    EXPECT_FALSE(CaptureArc(arc, mx(0), my(-10), Tol, 0, 0, cpAll, view, x, y, nullptr));
    EXPECT_EQ(x, 77);
    EXPECT_TRUE(CaptureArc(arc, mx(0), my(10), Tol, 0, 0, cpEndPoint, view, x, y, nullptr));
    EXPECT_EQ(y, 10);
    EXPECT_TRUE(CaptureArc(arc, mx(0.1), my(0.1), Tol, 0, 0, cpCentre, view, x, y, nullptr));

    TEllipseNode e;
    // Sa and Ea are in radians and Ra is in degrees. The end, parameter pi / 2, is (0, 5) before
    // the turn and (-5, 0) after it.
    e.Cx = 0, e.Cy = 0, e.R = 10, e.R1 = 5, e.Sa = 0, e.Ea = std::numbers::pi / 2, e.Ra = 90;
    // Start (parameter 0) turned by 90 degrees lies at (0, 10); the axis point (0, -5) turned is
    // (5, 0), off the quarter arc.
    EXPECT_TRUE(CaptureEllipse(e, mx(0), my(10), Tol, 0, 0, cpEndPoint, view, x, y, nullptr));
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 10, 1e-12);
    EXPECT_TRUE(CaptureEllipse(e, mx(-5), my(0), Tol, 0, 0, cpEndPoint, view, x, y, nullptr)); // its end
    x = y = 77;
    EXPECT_FALSE(CaptureEllipse(e, mx(5), my(0), Tol, 0, 0, cpAll, view, x, y, nullptr));
    EXPECT_EQ(x, 77);

    TSplineNode s;
    EXPECT_TRUE(CaptureSpline(s, mx(0), my(0), Tol, 0, 0, cpEndPoint, view, x, y, nullptr)); // (0, 0) offered
    s.AddPoint(3, 3);
    s.AddPoint(6, 1);
    EXPECT_TRUE(CaptureSpline(s, mx(6), my(1), Tol, 0, 0, cpEndPoint, view, x, y, nullptr));
    EXPECT_EQ(x, 6);

    TPointNode p;
    p.Cx = 2;
    EXPECT_FALSE(CapturePoint(p, mx(2), my(0), Tol, 0, 0, cpAll & ~cpIsolated, view, x, y, nullptr));
    EXPECT_TRUE(CapturePoint(p, mx(2), my(0), Tol, 0, 0, cpIsolated, view, x, y, nullptr));
}

TEST(ObjectSnap, OriginAndIntersectionList) {
    TViewInfo view;
    view.OffX = 2; // the origin is then at screen (84, 400)
    // A refused cursor move does not turn a catch into a miss: the call still answers true and
    // writes the origin.
    TFakeMover refusing(false);
    double x = 5, y = 5;
    EXPECT_TRUE(CaptureOrigin(85, 401, Tol, OffX, OffY, view, x, y, &refusing));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    ASSERT_EQ(refusing.Moves.size(), 1u);
    int sx, sy;
    WorldToScreen(sx, sy, view, 0, 0);
    EXPECT_EQ(refusing.Moves[0], (std::pair<int, int>{sx + OffX, sy + OffY}));
    EXPECT_FALSE(CaptureOrigin(150, 150, Tol, OffX, OffY, view, x, y, &refusing));

    TDoubleList list;
    list.Add(0, 50, 50);
    // This item and the next are both within a pixel of the pointer; the earlier one in the list
    // wins, so x is 0.1 rather than 0, also when the mode bit is off.
    list.Add(0, 0.1, 0);
    list.Add(0, 0, 0.1);
    TViewInfo plain;
    EXPECT_FALSE(
        CaptureIntersection(list, mx(0), my(0), Tol, 0, 0, cpAll & ~cpIntersection, plain, x, y, nullptr));
    EXPECT_EQ(x, 0.1);
    EXPECT_TRUE(CaptureIntersection(list, mx(0), my(0), Tol, 0, 0, cpIntersection, plain, x, y, nullptr));
    EXPECT_EQ(x, 0.1);
    EXPECT_FALSE(CaptureIntersection(list, mx(20), my(0), Tol, 0, 0, cpAll, plain, x, y, nullptr));
}

TEST(ObjectSnap, FindIntersectionsPairsEachEntityOnce) {
    TGraphList g;
    g.AddNode(makeLine(-5, 0, 5, 0));
    g.AddNode(makeLine(0, -5, 0, 5));
    g.AddNode(makeLine(5, 0, 5, 5)); // meets the first line only at a shared end: nothing
    auto point = std::make_unique<TPointNode>();
    point->Cx = 7, point->Cy = 7;
    g.AddNode(std::move(point));
    TDoubleList list;
    FindIntersections(g, list);
    EXPECT_EQ(points(list), (std::vector<std::pair<double, double>>{{0, 0}, {7, 7}}));

    TViewInfo view;
    double x, y;
    EXPECT_TRUE(CaptureIntersection(list, mx(7), my(7), Tol, 0, 0, cpIntersection, view, x, y, nullptr));

    TGraphList circles;
    circles.AddNode(makeCircle(0, 0, 5));
    circles.AddNode(makeCircle(8, 0, 5));
    // The old contents are replaced, not added to: two items remain, at x = 4 and y = -3 and 3,
    // from sqrt(25 - 16), the lower one first.
    FindIntersections(circles, list);
    auto found = points(list);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_NEAR(found[0].first, 4, 1e-9);
    EXPECT_NEAR(found[0].second, -3, 1e-9);
    EXPECT_NEAR(found[1].second, 3, 1e-9);

    // An arc takes the crossings on it, not at its own ends; a line crosses arcs and circles.
    TGraphList mixed;
    auto arc = std::make_unique<TArcNode>();
    arc->Sx = 5, arc->Ex = -5, arc->R = 5; // upper half of the circle of radius 5
    mixed.AddNode(std::move(arc));
    mixed.AddNode(makeCircle(5, 0, 5));
    mixed.AddNode(makeLine(-10, 1, 10, 1));
    auto ellipse = std::make_unique<TEllipseNode>();
    ellipse->R = 2, ellipse->R1 = 1, ellipse->Ea = 2 * std::numbers::pi;
    mixed.AddNode(std::move(ellipse));
    FindIntersections(mixed, list);
    found = points(list);
    // Arc with circle (2.5, 4.33); arc with line: two; circle with line: two; ellipse with line: one
    // (touching at (0, 1)); arc or circle with the ellipse: nothing.
    ASSERT_EQ(found.size(), 6u);
    EXPECT_NEAR(found[0].first, 2.5, 1e-9);
    EXPECT_NEAR(found[0].second, std::sqrt(18.75), 1e-9);
    // The line only touches the ellipse, and a double root magnifies rounding, hence the wider
    // tolerance.
    EXPECT_NEAR(found[5].first, 0, 1e-6);
    EXPECT_NEAR(found[5].second, 1, 1e-6);

    // The long line crosses 3001 short ones. Here the result is an empty list, not a partial one,
    // and the item added beforehand is gone too.
    TGraphList big;
    for (int i = 0; i < 3001; ++i)
        big.AddNode(makeLine(i, -1, i, 1));
    big.AddNode(makeLine(-1, 0, 4000, 0));
    list.Add(0, 1, 1);
    FindIntersections(big, list);
    EXPECT_EQ(list.Count(), 0);
}
