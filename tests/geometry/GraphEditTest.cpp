/*
 * Checks how crossing points on lines, arcs and circles are filtered, ordered and searched, and
 * how stretch data and selected indexes are read from a graph list. Candidates go into a
 * TDoubleList in mixed order; results come back in a second list or as indexes into the first,
 * with -1 for a missing neighbour. Each test builds its own lists and nodes, so no state passes
 * between tests.
 */
#include "geometry/GraphEdit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/FigureUnit.h"

namespace {

// Rounding to six decimals removes the noise of sine and cosine, so that whole lists can be
// compared with ==.
std::vector<std::pair<double, double>> points(const TDoubleList &list) {
    std::vector<std::pair<double, double>> v;
    TDoubleItem p;
    for (int i = 0; i < list.Count(); ++i) {
        list.Get(i, p);
        v.push_back({std::round(p.X * 1e6) / 1e6, std::round(p.Y * 1e6) / 1e6});
    }
    return v;
}

void addAtAngle(TDoubleList &list, double degrees, double r = 10) {
    double a = degrees * std::numbers::pi / 180;
    list.Add(0, r * std::cos(a), r * std::sin(a));
}

} // namespace

TEST(CrossingLists, OnTheEntityOnceAndInOrder) {
    TLineNode line;
    // The expectations below are for the segment from (0, 0) to (10, 0), so the fields not set
    // here have to start at 0.
    line.Ex = 10;
    TDoubleList pts, result;
    for (auto p : std::vector<std::pair<double, double>>{{5, 0}, {0, 0}, {2, 0}, {5.00005, 0}, {3, 1}})
        pts.Add(7, p.first, p.second);
    // (3, 1) is off the line, (0, 0) is an end, and (5.00005, 0) repeats (5, 0) within the
    // tolerance. Two points remain, sorted along the line, and their tag 7 is not carried over.
    EXPECT_TRUE(LineCrossPoints(line, pts, result));
    EXPECT_EQ(points(result), (std::vector<std::pair<double, double>>{{2, 0}, {5, 0}}));
    TDoubleItem item;
    result.Get(0, item);
    EXPECT_EQ(item.Tag, 0);

    TArcNode arc;
    arc.R = 10;
    double a300 = 300 * std::numbers::pi / 180, a60 = std::numbers::pi / 3;
    arc.Sx = 10 * std::cos(a300), arc.Sy = 10 * std::sin(a300), arc.Ex = 10 * std::cos(a60),
    arc.Ey = 10 * std::sin(a60);
    TDoubleList onArc;
    for (double d : {40.0, 10.0, 330.0, 180.0})
        addAtAngle(onArc, d);
    // The arc runs from 300 through 0 to 60 degrees, so the order along it is 330, 10, 40 and not
    // by size; 180 is off the arc.
    ASSERT_TRUE(ArcCrossPoints(arc, onArc, result));
    TDoubleList expected;
    for (double d : {330.0, 10.0, 40.0})
        addAtAngle(expected, d);
    EXPECT_EQ(points(result), points(expected));

    TCircleNode circle;
    circle.R = 10;
    ASSERT_TRUE(CircleCrossPoints(circle, onArc, result));
    TDoubleList sorted;
    for (double d : {10.0, 40.0, 180.0, 330.0})
        addAtAngle(sorted, d);
    EXPECT_EQ(points(result), points(sorted));

    TDoubleList none;
    // No crossings gives false, and the points left from the call before are cleared.
    EXPECT_FALSE(CircleCrossPoints(circle, none, result));
    EXPECT_EQ(result.Count(), 0);
}

TEST(CrossingLists, SortByAngle) {
    TDoubleList list;
    SortPointsByAngle(list, 0, 0);
    EXPECT_EQ(list.Count(), 0);
    list.Add(5, -1, -1);
    SortPointsByAngle(list, 0, 0);
    TDoubleItem p;
    list.Get(0, p);
    EXPECT_EQ(p.Tag, 5);
    for (double d : {270.0, 45.0, 180.0, 0.0, 90.0})
        addAtAngle(list, d, 1);
    SortPointsByAngle(list, 0, 0);
    double last = -1;
    for (int i = 0; i < list.Count(); ++i) {
        list.Get(i, p);
        double a = LineAngle(p.X, p.Y, 0, 0);
        EXPECT_GE(a, last);
        last = a;
    }
}

TEST(CrossingLists, BracketsAroundThePick) {
    TDoubleList line;
    for (double x : {2.0, 5.0, 8.0})
        line.Add(0, x, 0);
    struct LineCase {
        double pick;
        int i1, i2;
    };
    // The nearest crossing comes first: a pick at 6 is 1 from the 5 and 2 from the 8. Outside the
    // crossings there is one neighbour, so the second index is -1.
    for (const LineCase &c : {LineCase{6, 1, 2}, LineCase{9, 2, -1}, LineCase{1, 0, -1}, LineCase{4, 1, 0}}) {
        int i1, i2;
        line.FindBracketOnLine(c.pick, 0, i1, i2);
        EXPECT_EQ(i1, c.i1) << c.pick;
        EXPECT_EQ(i2, c.i2) << c.pick;
    }
    TDoubleList few;
    int i1, i2;
    few.FindBracketOnLine(0, 0, i1, i2);
    EXPECT_EQ(i1, -1);
    few.Add(0, 1, 0);
    few.FindBracketOnLine(0, 0, i1, i2);
    EXPECT_EQ(i1, 0);
    EXPECT_EQ(i2, -1);

    TDoubleList circle;
    for (double d : {0.0, 90.0, 180.0})
        addAtAngle(circle, d);
    double p45 = 10 * std::cos(std::numbers::pi / 4);
    // On a circle the order is by direction, not nearness: first the next crossing
    // counter-clockwise (90), then the previous one (0). A single crossing bounds nothing and
    // gives -1 twice.
    circle.FindBracketOnCircle(p45, p45, 0, 0, i1, i2);
    EXPECT_EQ(i1, 1);
    EXPECT_EQ(i2, 0);
    circle.FindBracketOnCircle(0, -10, 0, 0, i1, i2); // at 270: between 180 and 0
    EXPECT_EQ(i1, 0);
    EXPECT_EQ(i2, 2);
    few.FindBracketOnCircle(0, 10, 0, 0, i1, i2);
    EXPECT_EQ(i1, -1);
    EXPECT_EQ(i2, -1);

    // On an arc from 0 to 120 degrees, measured away from the point at 240 degrees.
    TDoubleList arc;
    for (double d : {90.0, 30.0, 60.0, 100.0})
        addAtAngle(arc, d);
    double mxp = 10 * std::cos(240 * std::numbers::pi / 180),
           myp = 10 * std::sin(240 * std::numbers::pi / 180);
    double px = 10 * std::cos(std::numbers::pi / 4), py = px;
    // Counted from 240 degrees, the crossings at 30 and 60 become 150 and 180 and the pick at 45
    // becomes 165, so it lies between them.
    arc.FindBracketOnArc(px, py, 0, 0, mxp, myp, i1, i2);
    EXPECT_EQ(i1, 2); // 60
    EXPECT_EQ(i2, 1); // 30
    int a1, a2;
    arc.FindBracketByAngle(45, 0, 0, 240, a1, a2);
    EXPECT_EQ(a1, i1);
    EXPECT_EQ(a2, i2);
    arc.FindBracketByAngle(10, 0, 0, 240, a1, a2); // before every crossing: the nearest only
    EXPECT_EQ(a1, 1);
    EXPECT_EQ(a2, -1);
}

TEST(CrossingLists, StretchDataAndSelection) {
    TGraphList g;
    auto line = std::make_unique<TLineNode>();
    line->Ex = 10;
    g.AddNode(std::move(line));
    auto arc = std::make_unique<TArcNode>();
    arc->Sx = 10, arc->Ex = 0, arc->Ey = 10, arc->R = 10;
    arc->SetSelected(true);
    g.AddNode(std::move(arc));
    auto circle = std::make_unique<TCircleNode>();
    circle->Cx = 3, circle->R = 1;
    circle->SetSelected(true);
    g.AddNode(std::move(circle));
    g.AddNode(std::make_unique<TPointNode>());
    struct Case {
        int index;
        double px, py;
        int code;
        double x, y;
    };
    const double q = 10 * std::cos(std::numbers::pi / 8), s = 10 * std::sin(std::numbers::pi / 8);
    // The returned point is the end away from the pick. On the arc, (s, q) is at 67.5 degrees,
    // nearer to (0, 10), so (10, 0) is returned. Index 9 does not exist and gives code 0.
    const Case cases[] = {
        {0, 2, 0, -1, 10, 0}, {0, 7, 0, 1, 0, 0}, {1, s, q, 2, 10, 0}, {1, q, s, -2, 0, 10},
        {2, 0, 0, 3, 0, 0},   {3, 0, 0, 0, 0, 0}, {9, 0, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        double cx = 0, cy = 0, r = 0, x = 0, y = 0;
        EXPECT_EQ(GetStretchData(g, c.index, c.px, c.py, cx, cy, r, x, y), c.code) << c.index;
        EXPECT_EQ(x, c.x) << c.index;
        EXPECT_EQ(y, c.y) << c.index;
        if (c.code == 3) {
            EXPECT_EQ(cx, 3);
        }
    }
    TIntList selected;
    // The old entry 42 must vanish. Deleting node 1 does not shift the others, so the circle keeps
    // index 2.
    selected.Add(42);
    g.DeleteNode(1);
    GetSelectedIndexes(g, selected);
    ASSERT_EQ(selected.Count(), 1);
    EXPECT_EQ(selected.Get(0), 2);
}
