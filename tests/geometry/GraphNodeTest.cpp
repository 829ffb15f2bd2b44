/*
 * Pins down the drawing entities from their view arithmetic to their file records. Small builders
 * make the nodes, and the tests then draw them on a canvas that records its calls, probe them with
 * points and rectangles, transform them, or save and reload them. Expected screen numbers assume
 * the default view, with origin (100, 400), 8 pixels to a unit and Y pointing up. Splines come in
 * two forms, built from fit points or from knots and control points alone, and a reloaded one is
 * of the second form. Many checks compare whole records or sampled curves instead of single
 * fields.
 */
#include "geometry/GraphNode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "geometry/FigureUnit.h"

namespace {

constexpr double Pi = std::numbers::pi;
const double NaN = std::numeric_limits<double>::quiet_NaN();
using TOp = TRecordingCanvas::TOp;

// EXPECT_EQ deduces the types of its arguments, which a bare braced list does not allow; this
// gives the list a type.
std::vector<int> args(std::initializer_list<int> v) {
    return v;
}

std::unique_ptr<TLineNode> makeLine(double sx, double sy, double ex, double ey) {
    auto l = std::make_unique<TLineNode>();
    l->Sx = sx;
    l->Sy = sy;
    l->Ex = ex;
    l->Ey = ey;
    return l;
}

// The arc runs counter-clockwise from (sx, sy) to (ex, ey). Nothing here checks that the ends lie
// at distance r from the centre, and the record tests use values that do not fit together.
std::unique_ptr<TArcNode> makeArc(double sx, double sy, double ex, double ey, double cx, double cy,
                                  double r) {
    auto a = std::make_unique<TArcNode>();
    a->Sx = sx;
    a->Sy = sy;
    a->Ex = ex;
    a->Ey = ey;
    a->Cx = cx;
    a->Cy = cy;
    a->R = r;
    return a;
}

std::unique_ptr<TCircleNode> makeCircle(double cx, double cy, double r) {
    auto c = std::make_unique<TCircleNode>();
    c->Cx = cx;
    c->Cy = cy;
    c->R = r;
    return c;
}

// The angles sa and ea are in radians and belong to the ellipse before it is turned; ra turns its
// axes and is in degrees. The step is the polyline's increment in radians.
std::unique_ptr<TEllipseNode> makeEllipse(double cx, double cy, double a, double b, double sa, double ea,
                                          double ra, double step = 0.1) {
    auto e = std::make_unique<TEllipseNode>();
    e->Cx = cx;
    e->Cy = cy;
    e->R = a;
    e->R1 = b;
    e->Sa = sa;
    e->Ea = ea;
    e->Ra = ra;
    e->Step = step;
    return e;
}

// The arguments start and end are directions of the curve at its ends, not positions. Points go
// into the box as well, because IsOnNode rejects what lies outside the box of the fit points.
std::unique_ptr<TSplineNode> makeFitSpline(const std::vector<TDoublePoint> &points, TDoublePoint start,
                                           TDoublePoint end) {
    auto s = std::make_unique<TSplineNode>();
    for (const auto &p : points) {
        s->AddPoint(p.X, p.Y);
        s->ExtendBox(p.X, p.Y);
    }
    s->SetStartPoint(start.X, start.Y);
    s->SetEndPoint(end.X, end.Y);
    return s;
}

// Knots and control points only, the way the DXF reader builds a spline.
std::unique_ptr<TSplineNode> makeCtrlSpline() {
    auto s = std::make_unique<TSplineNode>();
    // Nine knots belong to five control points, four more than there are points, as a cubic needs.
    // Four equal knots at either end make the curve start and finish on its outer control points.
    const double knots[] = {0, 0, 0, 0, 2, 5, 5, 5, 5};
    const double xs[] = {0, 1, 3, 4, 6};
    const double ys[] = {0, 2, -1, 3, 0};
    s->SetKnotCount(9);
    for (int i = 0; i < 9; ++i)
        s->SetKnot(i, knots[i]);
    s->SetCtrlCount(5);
    for (int i = 0; i < 5; ++i) {
        s->SetCtrlX(i, xs[i]);
        s->SetCtrlY(i, ys[i]);
    }
    // This has to wait until the knots are in place, because it brings the range 0 to 5 to the
    // parameter range 0 to 1 that XAt and YAt are asked for.
    s->NormalizeKnots();
    return s;
}

// A spline that cannot be evaluated adds nothing to the list, so callers see an empty vector and
// not an error.
std::vector<TDoubleItem> polyline(TSplineNode &s) {
    TDoubleList list;
    s.ToPolyline(&list);
    std::vector<TDoubleItem> v(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i)
        list.Get(i, v[size_t(i)]);
    return v;
}

std::string saved(TGraphNode &node) {
    TByteWriter w;
    node.SaveToStream(w);
    return w.Bytes();
}

// Reads a record the way the drawing list does: the tag byte first, then the entity's part.
template <class T> std::unique_ptr<T> loaded(const std::string &bytes, bool *damaged = nullptr) {
    TByteReader r(bytes);
    uint8_t tag = 0;
    // The tag is read and dropped, since T already fixes the class; LoadFromStream has to start at
    // the byte after it.
    r.ReadByte(tag);
    auto node = std::make_unique<T>();
    node->LoadFromStream(r);
    if (damaged)
        *damaged = r.Damaged();
    return node;
}

} // namespace

// ---- View ----

TEST(ViewInfo, InitialExtentsAreInvertedAndFirstPointSetsAll) {
    TViewInfo v;
    // A scale other than the default, so the 8.0 checked below can only come from InitViewInfo.
    v.Scale = 3;
    InitViewInfo(v);
    EXPECT_EQ(v.MaxX, -99999);
    EXPECT_EQ(v.MaxY, -99999);
    EXPECT_EQ(v.MinX, 99999);
    EXPECT_EQ(v.MinY, 99999);
    EXPECT_EQ(v.Scale, 8.0);
    EXPECT_EQ(v.OrgX, 100);
    EXPECT_EQ(v.OrgY, 400);
    // Bounds are kept as whole numbers: 3.4 becomes 3 and -2.6 becomes -3, and both the minimum
    // and the maximum take the value because the box was still inverted.
    ExtendBox(v, 3.4, -2.6);
    EXPECT_EQ(v.MaxX, 3);
    EXPECT_EQ(v.MinX, 3);
    EXPECT_EQ(v.MaxY, -3);
    EXPECT_EQ(v.MinY, -3);
    ExtendBox(v, 3.2, -2.9); // inside the rounded bounds' reach: nothing changes
    EXPECT_EQ(v.MaxX, 3);
    EXPECT_EQ(v.MinY, -3);
    ExtendBox(v, NaN, NaN);
    EXPECT_EQ(v.MaxX, 3);
    // Half a point grows nothing: the bounds stay whole in both directions.
    ExtendBox(v, 100, NaN);
    ExtendBox(v, -INFINITY, -50);
    EXPECT_EQ(v.MaxX, 3);
    EXPECT_EQ(v.MinX, 3);
    EXPECT_EQ(v.MinY, -3);
    // The 5 counts along X as well as along Y, although a 2 is given beside it.
    ExtendBoxCircle(v, 0, 0, 2, 5);
    EXPECT_EQ(v.MaxX, 5);
    EXPECT_EQ(v.MinY, -5);
}

TEST(ViewInfo, WorldToScreenAndBack) {
    TViewInfo v;
    v.OffX = 5;
    v.OffY = -2;
    int sx = 0, sy = 0;
    WorldToScreen(sx, sy, v, 5, -2);
    EXPECT_EQ(sx, v.OrgX);
    EXPECT_EQ(sy, v.OrgY);
    // World Y points up and screen Y down, so one unit up is 8 pixels less.
    WorldToScreen(sx, sy, v, 5, -1);
    EXPECT_EQ(sy, v.OrgY - 8);
    WorldToScreen(sx, sy, v, 5.0625, -2.0625); // half a pixel rounds away from zero
    EXPECT_EQ(sx, v.OrgX + 1);
    EXPECT_EQ(sy, v.OrgY + 1);
    double x = 0, y = 0;
    // By hand: (124 - 100) / 8 + 5 = 8 and (400 - 360) / 8 - 2 = 3. The offset is added after the
    // division because it is in world units.
    ScreenToWorld(x, y, 124, 360, v);
    EXPECT_DOUBLE_EQ(x, 8.0);
    EXPECT_DOUBLE_EQ(y, 3.0);

    // Out-of-range and NaN values saturate far outside the drawing range instead of wrapping.
    const double odd[][2] = {{1e300, 0}, {NaN, 0}, {0, NaN}, {-1e300, 1e300}};
    for (const auto &p : odd) {
        WorldToScreen(sx, sy, v, p[0], p[1]);
        EXPECT_TRUE(std::abs(sx) > 32767 || std::abs(sy) > 32767) << p[0] << ", " << p[1];
    }
    // One bad coordinate spoils the pair: Y = 0 alone would map to 384, yet sy also ends up out of
    // range, so a caller may test either value.
    WorldToScreen(sx, sy, v, NaN, 0);
    EXPECT_GT(sx, 32767);
    EXPECT_GT(sy, 32767);

    // Scale 1 at the origin: the screen point is RoundEx of the coordinate, halves away from zero,
    // just below a half, and beyond the range where doubles hold fractions.
    TViewInfo unit;
    unit.Scale = 1, unit.OrgX = unit.OrgY = 0, unit.OffX = unit.OffY = 0;
    // Y is given as -c because the screen flips it, which makes both results equal. The value just
    // under 0.5 catches rounding by adding 0.5 and cutting off, since that sum is already 1 in a
    // double. The values around 4.5e15 end at the limit of 1000000000.
    for (double c : {0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994, -0.49999999999999994, 7.499999,
                     -7.500001, 4503599627370495.5, 4.6e15 + 1, 123456.5, -98765.49}) {
        WorldToScreen(sx, sy, unit, c, -c);
        const int64_t expected = std::clamp<int64_t>(RoundEx(c), -1000000000, 1000000000);
        EXPECT_EQ(sx, expected) << c;
        EXPECT_EQ(sy, expected) << c;
    }
}

TEST(ViewInfo, ArcBoxCodesAndExtents) {
    struct Case {
        double sx, sy, ex, ey;
        int code;
        int minX, minY, maxX, maxY;
    };
    // The codes are decimal numbers made of the digits 0 and 1, so a leading zero is dropped;
    // written as 0111, the constant would be octal and mean 73. Code 111 appears twice with
    // different boxes, because the ends take part too: the right edge is 0 when the arc starts at
    // (0, 10) and 10 when it starts at (10, 0).
    const Case cases[] = {
        {10, 0, 0, 10, 1110, 0, 0, 10, 10},     // quarter arc: nothing beyond its ends
        {0, 10, 10, 0, 1101, -10, -10, 10, 10}, // three quarters: the whole circle
        {10, 0, 10, 0, 1111, -10, -10, 10, 10}, // closed arc
        {0, 10, -10, 0, 111, -10, 0, 0, 10},    // second quadrant
        {-10, 0, 10, 0, 101, -10, -10, 10, 0},  // lower half
        {10, 0, -10, 0, 111, -10, 0, 10, 10},   // upper half
        {0, -10, 0, 10, 1010, 0, -10, 10, 10},  // right half
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ArcBoxCode(c.sx, c.sy, c.ex, c.ey, 0, 0), c.code);
        TViewInfo v;
        ExtendBoxArc(v, c.sx, c.sy, c.ex, c.ey, 0, 0, 10, 10);
        EXPECT_EQ(v.MinX, c.minX);
        EXPECT_EQ(v.MinY, c.minY);
        EXPECT_EQ(v.MaxX, c.maxX);
        EXPECT_EQ(v.MaxY, c.maxY);
    }
}

TEST(ViewInfo, ZoomStackIsLastInFirstOutAndEmptyPopChangesNothing) {
    TZoomStack stack;
    TViewInfo a, b, out;
    a.Scale = 2;
    b.Scale = 3;
    stack.Push(a);
    stack.Push(b);
    a.Scale = 99; // the stack holds copies
    ASSERT_TRUE(stack.Pop(out));
    EXPECT_EQ(out.Scale, 3);
    ASSERT_TRUE(stack.Pop(out));
    EXPECT_EQ(out.Scale, 2);
    out.OrgX = 7;
    EXPECT_FALSE(stack.Pop(out));
    EXPECT_EQ(out.OrgX, 7);
    EXPECT_EQ(out.Scale, 2);
}

// ---- Pen and drawing ----

TEST(GraphNodeDraw, PenFollowsSelectionAndErase) {
    auto line = makeLine(0, 0, 1, 1);
    line->SetAttributes(0x123456, 3, psDashDot);
    TRecordingCanvas canvas;
    // Mode and brush start with values other than the expected ones, so a setting that SetPen
    // leaves untouched would show.
    canvas.Pen.Mode = pmXor;
    canvas.Brush.Style = bsSolid;
    line->SetPen(canvas, false);
    EXPECT_EQ(canvas.Pen, (TPen{0x123456, 3, psDashDot, pmCopy}));
    EXPECT_EQ(canvas.Brush.Style, bsClear);

    // A selected line is drawn red, dotted and one pixel wide, whatever its own width of 3 and its
    // dash style say.
    line->SetSelected(true);
    line->Draw(canvas, TViewInfo{}, false);
    ASSERT_EQ(canvas.CountOf(TOp::LineTo), 1);
    EXPECT_EQ(canvas.Calls.back().Pen, (TPen{clRed, 1, psDot, pmCopy}));

    // Erasing wins over the selection, which is still set. The pen is one pixel wider than the
    // line's own 3 and solid, so it also covers the gaps of a dashed line.
    line->Draw(canvas, TViewInfo{}, true);
    EXPECT_EQ(canvas.Calls.back().Pen, (TPen{clBlack, 4, psSolid, pmCopy}));

    // A selection byte that is neither 0 nor 1 leaves the pen as it was.
    line->Selected = 2;
    // Colour, width and style stay as set here, but the mode still changes from pmXor to pmCopy.
    canvas.Pen = TPen{0xABCDEF, 7, psDash, pmXor};
    line->SetPen(canvas, false);
    EXPECT_EQ(canvas.Pen, (TPen{0xABCDEF, 7, psDash, pmCopy}));
}

TEST(GraphNodeDraw, LineKeepsToTheDrawingRange) {
    struct Case {
        // A second end that is out of range still leaves the move behind, without a stroke. NaN at
        // either end, or a first end out of range, prevents the move as well.
        double sx, ex;
        int moves, lines;
    };
    // x = 4987.5 maps to screen X 40000 with the default view.
    const Case cases[] = {
        {0, 10, 1, 1}, {4987.5, 0, 0, 0}, {0, 4987.5, 1, 0}, {NaN, 1, 0, 0}, {0, NaN, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sx);
        TRecordingCanvas canvas;
        makeLine(c.sx, 0, c.ex, 0)->Draw(canvas, TViewInfo{}, false);
        EXPECT_EQ(canvas.CountOf(TOp::MoveTo), c.moves);
        EXPECT_EQ(canvas.CountOf(TOp::LineTo), c.lines);
    }
    TRecordingCanvas canvas;
    makeLine(0, 0, 1, 1)->Draw(canvas, TViewInfo{}, false);
    // The origin lands on (100, 400), and (1, 1) lies 8 pixels to the right and 8 up, at (108,
    // 392).
    EXPECT_EQ(canvas.Calls[0].Args, args({100, 400}));
    EXPECT_EQ(canvas.Calls[1].Args, args({108, 392}));
}

TEST(GraphNodeDraw, PointCircleAndArcCalls) {
    TRecordingCanvas canvas;
    TPointNode point;
    point.Cx = 1;
    point.Cy = 1;
    point.SetSelected(true);
    point.Draw(canvas, TViewInfo{}, false);
    ASSERT_EQ(canvas.Calls.size(), 1u);
    // The point maps to (108, 392) and is shown as a square reaching 2 pixels to either side,
    // hence 106 to 110 and 390 to 394.
    EXPECT_EQ(canvas.Calls[0].Args, args({106, 390, 110, 394}));
    EXPECT_EQ(canvas.Calls[0].Brush, (TBrush{clRed, bsSolid}));

    canvas.Clear();
    auto circle = makeCircle(0, 0, 10);
    circle->SetColor(0x112233);
    circle->SetSelected(true);
    circle->Draw(canvas, TViewInfo{}, false);
    ASSERT_EQ(canvas.Calls.size(), 2u);
    EXPECT_EQ(canvas.Calls[0].Op, TOp::Ellipse);
    // Radius 10 is 80 pixels around (100, 400). The lower edge, 480, is passed before the upper
    // one, 320, while the arcs below pass 320 first.
    EXPECT_EQ(canvas.Calls[0].Args, args({20, 480, 180, 320}));
    EXPECT_EQ(canvas.Calls[1].Args, args({99, 399, 101, 401}));
    EXPECT_EQ(canvas.Calls[1].Brush, (TBrush{0x112233, bsSolid})); // the mark keeps the entity's colour

    canvas.Clear();
    // The centre maps to X = 40100, which the canvas range does not hold.
    makeCircle(5000, 0, 10)->Draw(canvas, TViewInfo{}, false); // beyond the 16-bit range: mark only
    ASSERT_EQ(canvas.Calls.size(), 1u);
    EXPECT_EQ(canvas.Calls[0].Op, TOp::FillRect);

    struct ArcCase {
        double sx, sy, ex, ey, r;
        std::vector<TOp> ops;
        std::vector<int> first;
    };
    // The eight numbers are the box, then the start, then the end on screen: (180, 400) is world
    // (10, 0) and (100, 320) is world (0, 10). A closed arc passes the same point twice.
    const ArcCase arcs[] = {
        {10, 0, 0, 10, 10, {TOp::Arc, TOp::FillRect}, {20, 320, 180, 480, 180, 400, 100, 320}},
        {10, 0, 10, 0, 10, {TOp::Arc, TOp::FillRect}, {20, 320, 180, 480, 180, 400, 180, 400}},
        // Ends 2 pixels apart but distinct in the world: a straight line and nothing else.
        {0.1, 0, 0, 0.1, 0.1, {TOp::MoveTo, TOp::LineTo}, {101, 400}},
    };
    for (const ArcCase &a : arcs) {
        SCOPED_TRACE(a.sx);
        canvas.Clear();
        makeArc(a.sx, a.sy, a.ex, a.ey, 0, 0, a.r)->Draw(canvas, TViewInfo{}, false);
        ASSERT_EQ(canvas.Calls.size(), a.ops.size());
        for (size_t i = 0; i < a.ops.size(); ++i)
            EXPECT_EQ(canvas.Calls[i].Op, a.ops[i]);
        EXPECT_EQ(canvas.Calls[0].Args, a.first);
    }
}

TEST(GraphNodeDraw, EllipseArcPolylineAndNothing) {
    TRecordingCanvas canvas;
    makeEllipse(0, 0, 10, 5, 0, 2 * Pi, 0)->Draw(canvas, TViewInfo{}, false);
    ASSERT_EQ(canvas.Calls.size(), 1u);
    EXPECT_EQ(canvas.Calls[0].Op, TOp::Arc);
    // Half-axes 10 and 5 become 80 and 40 pixels. A full turn starts and ends at the same point,
    // (180, 400).
    EXPECT_EQ(canvas.Calls[0].Args, args({20, 440, 180, 360, 180, 400, 180, 400}));

    canvas.Clear();
    // Arc takes a box with sides parallel to the axes, so an ellipse turned by 30 degrees has to
    // be drawn as a polyline.
    makeEllipse(0, 0, 10, 5, 0, 2 * Pi, 30)->Draw(canvas, TViewInfo{}, false);
    EXPECT_EQ(canvas.CountOf(TOp::MoveTo), 1);
    EXPECT_EQ(canvas.CountOf(TOp::LineTo), 63); // 62 steps of 0.1 and the end point

    // Equal angles, a zero half-axis or NaN leave no curve. Draw has to notice this before it
    // touches the canvas, which the odd pen colour below makes visible.
    const std::unique_ptr<TEllipseNode> nothing[] = {
        makeEllipse(0, 0, 10, 5, 1, 1, 30), makeEllipse(0, 0, 0, 5, 0, 1, 30),
        makeEllipse(0, 0, 10, 0, 0, 1, 30), makeEllipse(NaN, 0, 10, 5, 0, 1, 30),
        makeEllipse(0, 0, 10, 5, 0, NaN, 0)};
    for (const auto &e : nothing) {
        canvas.Clear();
        canvas.Pen.Color = 0x777777;
        e->Draw(canvas, TViewInfo{}, false);
        EXPECT_TRUE(canvas.Calls.empty());
        EXPECT_EQ(canvas.Pen.Color, 0x777777u); // not even the pen is set
    }
}

TEST(GraphNodeDraw, SplineSegmentsFollowTheFitPointCount) {
    // Fineness depends on the number of fit points: between 9 and 10 points it jumps from 100 to
    // 400 segments, and 20 points give 700.
    const struct { int points, lines; } cases[] = {{9, 100}, {10, 400}, {20, 700}};
    for (const auto &c : cases) {
        std::vector<TDoublePoint> pts;
        for (int i = 0; i < c.points; ++i)
            pts.push_back({double(i), double(i % 2)});
        auto s = makeFitSpline(pts, {1, 0}, {1, 0});
        TRecordingCanvas canvas;
        s->Draw(canvas, TViewInfo{}, false);
        EXPECT_EQ(canvas.CountOf(TOp::MoveTo), 1);
        EXPECT_EQ(canvas.CountOf(TOp::LineTo), c.lines) << c.points;
        // Drawing brings the curve up to date first, which clears the mark left by the added
        // points.
        EXPECT_EQ(s->Dirty, 0);
    }
    TSplineNode empty;
    TRecordingCanvas canvas;
    empty.Draw(canvas, TViewInfo{}, false);
    EXPECT_TRUE(canvas.Calls.empty());
}

TEST(GraphNodeDraw, SplinePreviewRestoresThePen) {
    auto s = makeFitSpline({{0, 0}, {5, 5}, {10, 0}}, {1, 0}, {1, 0});
    TRecordingCanvas canvas;
    canvas.Pen = TPen{0x445566, 3, psDash, pmCopy};
    s->DrawPreview(canvas, TViewInfo{}, pmXor);
    ASSERT_EQ(canvas.CountOf(TOp::LineTo), 100);
    // Call 0 is the move, so call 1 is the first stroke; it carries the preview's own pen with the
    // mode passed in, not the pen set above.
    EXPECT_EQ(canvas.Calls[1].Pen, (TPen{clLime, 1, psSolid, pmXor}));
    EXPECT_EQ(canvas.Pen, (TPen{0x445566, 3, psDash, pmCopy}));

    s->AddPoint(10, 0); // the last two points equal: nothing at all
    canvas.Clear();
    s->DrawPreview(canvas, TViewInfo{}, pmXor);
    EXPECT_TRUE(canvas.Calls.empty());
}

// ---- Hit tests ----

TEST(GraphNodeHit, SpanAndOnNode) {
    struct Case {
        const char *what;
        TGraphNode *node;
        double x, y;
        bool span, on;
    };
    // InSpan is a coarse test that IsOnNode also has to pass. At 11.5 the circle is just 1.5 away,
    // within the 2.0 that counts as a hit, but the span ends at R + 1 = 11, so both answers are
    // no.
    auto circle = makeCircle(0, 0, 10);
    // This line rises 100 over a width of 1, so its span is measured along Y alone: X = 50 is
    // within the span though far from the line. Both lines get 2.0 of slack at their ends, so
    // 101.5 passes and 102.5 does not.
    auto vertical = makeLine(0, 0, 1, 100);
    auto horizontal = makeLine(0, 0, 10, 0);
    auto arc = makeArc(10, 0, 0, 10, 0, 0, 10);
    // The point is hit by axis and not by distance: (4.9, 5.9) is 1.9 off in X and in Y, about
    // 2.69 away, and still counts. At 5.1 the X offset is 2.1 and it fails.
    TPointNode point;
    point.Cx = 3;
    point.Cy = 4;
    // An angle range from 0 to Pi leaves the upper half. The span takes no notice of the sweep, so
    // (0, -5) is within it and is turned down by IsOnNode.
    auto ellipse = makeEllipse(0, 0, 10, 5, 0, Pi, 0);
    const Case cases[] = {
        {"circle at R + 1", circle.get(), 11, 0, true, true},
        {"circle beyond R + 1", circle.get(), 11.01, 0, false, false},
        {"circle inside 2.0", circle.get(), 8.5, 0, true, true},
        {"circle near but outside span", circle.get(), 11.5, 0, false, false},
        {"vertical line tested along Y", vertical.get(), 50, 101.5, true, false},
        {"vertical line beyond its end", vertical.get(), 0.5, 102.5, false, false},
        {"line within 2.0 of its end", horizontal.get(), 11.9, 0.5, true, true},
        {"line beyond its end", horizontal.get(), 12.1, 0, false, false},
        {"arc on its sweep", arc.get(), 7.0711, 7.0711, true, true},
        {"arc off its sweep", arc.get(), -10, 0, true, false},
        {"point", &point, 4.9, 5.9, true, true},
        {"point off", &point, 5.1, 4, true, false},
        {"ellipse upper half", ellipse.get(), 0, 5, true, true},
        {"ellipse lower half", ellipse.get(), 0, -5, true, false},
        {"ellipse off the curve", ellipse.get(), 0, 4, true, false},
        {"ellipse outside the span", ellipse.get(), 10.5, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.node->InSpan(c.x, c.y), c.span);
        EXPECT_EQ(c.node->IsOnNode(c.x, c.y), c.on);
    }
}

TEST(GraphNodeHit, PickSquare) {
    auto line = makeLine(0, 0, 10, 0);
    EXPECT_TRUE(line->IsNear(5, 0.5, 1));
    EXPECT_FALSE(line->IsNear(12, 0, 1));
    auto circle = makeCircle(0, 0, 10);
    EXPECT_TRUE(circle->IsNear(10.5, 0, 1));
    // The pick needs the outline itself; the middle of the circle is not a hit.
    EXPECT_FALSE(circle->IsNear(0, 0, 1));
    auto arc = makeArc(10, 0, 0, 10, 0, 0, 10);
    EXPECT_TRUE(arc->IsNear(0, 10, 0.5));
    EXPECT_FALSE(arc->IsNear(0, -10, 0.5));
    TPointNode point;
    // The third argument is half the side of a square, edges included. The corner (0.5, 0.5) is
    // 0.71 away and still hits, while 0.6 along one axis does not.
    EXPECT_TRUE(point.IsNear(0.5, 0.5, 0.5));
    EXPECT_FALSE(point.IsNear(0.6, 0, 0.5));
    auto ellipse = makeEllipse(0, 0, 10, 5, 0, Pi, 0);
    EXPECT_TRUE(ellipse->IsNear(0, 5, 0.5));
    EXPECT_FALSE(ellipse->IsNear(0, -5, 0.5));

    // The spline's pick samples start after t = 0: its very first point alone is not picked.
    auto spline = makeFitSpline({{0, 0}, {10, 0}}, {1, 0}, {1, 0});
    // This square ends at X = 0.05 and finds no sample, while the next one reaches 0.15 and finds
    // one, so the first sample lies between the two.
    EXPECT_FALSE(spline->IsNear(-0.5, 0, 0.55));
    EXPECT_TRUE(spline->IsNear(0.05, 0, 0.1));
    EXPECT_TRUE(spline->IsOnNode(5, 0));
    EXPECT_FALSE(spline->IsOnNode(5, 0.5)); // near the curve but outside the fit points' box
}

TEST(GraphNodeHit, RectangleWindowAndCrossing) {
    struct Case {
        const char *what;
        TGraphNode *node;
        // The order of the X values chooses the rule. With x1 below x2 the window has to hold the
        // whole entity; with x1 above x2 it is enough to touch it. The order of the Y values makes
        // no difference.
        double x1, y1, x2, y2;
        bool selected;
    };
    auto line = makeLine(5, 5, 20, 5);
    auto inner = makeLine(2, 2, 8, 8);
    auto circle = makeCircle(5, 5, 3);
    // The small rectangle lies wholly within this circle and meets no part of its outline, yet a
    // crossing selects it. A test of the rectangle's edges against the curve would miss the case.
    auto bigCircle = makeCircle(5, 5, 30);
    auto arc = makeArc(10, 0, 0, 10, 0, 0, 10);
    // Unlike the circle, the half ellipse is not selected from within: at X = 3 the curve is at Y
    // = 4.77, so a crossing rectangle that stops at Y = 4 stays below it and misses.
    auto ellipse = makeEllipse(0, 0, 10, 5, 0, Pi, 0);
    auto spline = makeFitSpline({{1, 1}, {5, 4}, {9, 1}}, {1, 0}, {1, 0});
    TPointNode point;
    // The point lies at (20, 0), half a unit left of the last crossing rectangle, which starts at
    // 20.5. A crossing gives it no slack.
    point.Cx = 20;
    const Case cases[] = {
        {"line half out, window", line.get(), 0, 0, 10, 10, false},
        {"line half out, crossing", line.get(), 10, 10, 0, 0, true},
        {"line inside, window", inner.get(), 0, 0, 10, 10, true},
        {"line inside, crossing", inner.get(), 10, 10, 0, 0, true},
        {"line apart, crossing", inner.get(), 30, 30, 20, 20, false},
        {"circle inside", circle.get(), 0, 0, 10, 10, true},
        {"circle over an edge, window", circle.get(), 0, 0, 6, 10, false},
        {"circle over an edge, crossing", circle.get(), 6, 0, 0, 10, true},
        {"rectangle inside a circle, crossing", bigCircle.get(), 6, 4, 4, 6, true},
        {"arc inside its box", arc.get(), -1, -1, 11, 11, true},
        {"arc window too small", arc.get(), -1, -1, 9, 11, false},
        {"arc crossing an edge", arc.get(), 9, -1, -1, 11, true},
        {"ellipse window", ellipse.get(), -11, -1, 11, 6, true},
        {"ellipse crossing", ellipse.get(), 5, -1, -5, 6, true},
        {"ellipse crossing misses", ellipse.get(), 3, -1, -3, 4, false},
        {"spline window", spline.get(), 0, 0, 10, 10, true},
        {"spline window cuts it", spline.get(), 0, 0, 5, 10, false},
        {"spline crossing", spline.get(), 5, 0, 0, 10, true},
        {"point outside", &point, 0, 0, 10, 10, false},
        {"point crossing has no edge rule", &point, 30, 10, 20.5, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.node->InRect(c.x1, c.y1, c.x2, c.y2), c.selected);
    }
}

// Entities of an inch drawing, a fraction of a unit across: a window holds one exactly when it
// holds its exact extents, however far those lie from whole units.
TEST(GraphNodeHit, WindowHoldsTheExactExtentsOfSmallEntities) {
    struct Case {
        const char *what;
        std::unique_ptr<TGraphNode> node;
        double minX, minY, maxX, maxY; // exact extents
    };
    const double c30 = std::cos(Pi / 6), s30 = std::sin(Pi / 6);
    auto spline = makeFitSpline({{0.1, 0.1}, {0.5, 0.4}, {0.9, 0.1}}, {1, 1}, {1, -1});
    // The spline's extents from a fine polyline of the curve.
    TDoubleList poly;
    // The samples are taken here because the spline moves into the case table below and its
    // pointer is empty from then on.
    spline->ToPolyline(&poly);
    ASSERT_GT(poly.Count(), 100);
    double sMinX = 1e9, sMinY = 1e9, sMaxX = -1e9, sMaxY = -1e9;
    for (int i = 0; i < poly.Count(); ++i) {
        const TDoubleItem &p = *poly.GetItem(i);
        sMinX = std::min(sMinX, p.X);
        sMinY = std::min(sMinY, p.Y);
        sMaxX = std::max(sMaxX, p.X);
        sMaxY = std::max(sMaxY, p.Y);
    }
    // Half the width of a turned ellipse is the root of (a cos)^2 + (b sin)^2. With 0.4, 0.2 and
    // 30 degrees that is 0.361, and 0.265 for the height with sine and cosine exchanged, so
    // neither half-axis can serve as the extent.
    const double rx = std::hypot(0.4 * c30, 0.2 * s30), ry = std::hypot(0.4 * s30, 0.2 * c30);
    Case cases[] = {
        {"line", makeLine(0.12, 0.34, 0.87, 0.61), 0.12, 0.34, 0.87, 0.61},
        // A corner fillet R0.2, a quarter from the bottom to the right.
        {"quarter arc", makeArc(0.7, -0.4, 0.9, -0.2, 0.7, -0.2, 0.2), 0.7, -0.4, 0.9, -0.2},
        // From 45 to 135 degrees over the top.
        {"arc over its top",
         makeArc(0.5 + 0.3 * std::sqrt(0.5), 0.5 + 0.3 * std::sqrt(0.5), 0.5 - 0.3 * std::sqrt(0.5),
                 0.5 + 0.3 * std::sqrt(0.5), 0.5, 0.5, 0.3),
         0.5 - 0.3 * std::sqrt(0.5), 0.5 + 0.3 * std::sqrt(0.5), 0.5 + 0.3 * std::sqrt(0.5), 0.8},
        {"circle", makeCircle(0.4, 0.3, 0.25), 0.15, 0.05, 0.65, 0.55},
        {"half ellipse", makeEllipse(0.5, 0.5, 0.4, 0.2, 0, Pi, 0), 0.1, 0.5, 0.9, 0.7},
        {"ellipse turned by 30 degrees", makeEllipse(0.5, 0.5, 0.4, 0.2, 0, 2 * Pi, 30), 0.5 - rx, 0.5 - ry,
         0.5 + rx, 0.5 + ry},
        {"spline", std::move(spline), sMinX, sMinY, sMaxX, sMaxY},
    };
    // Both values are far below one unit on purpose. Rounding the line's 0.12 to 0.87 to whole
    // units would give 0 to 1, and a window with a margin of 0.03 could not hold that.
    constexpr double Margin = 0.03, Short = 0.005;
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double x1 = c.minX - Margin, y1 = c.minY - Margin, x2 = c.maxX + Margin, y2 = c.maxY + Margin;
        EXPECT_TRUE(c.node->InRect(x1, y1, x2, y2));
        // The corners in the other vertical order, as a window dragged downwards gives them.
        EXPECT_TRUE(c.node->InRect(x1, y2, x2, y1));
        // Each edge in turn just short of the extents.
        EXPECT_FALSE(c.node->InRect(c.minX + Short, y1, x2, y2)) << "left";
        EXPECT_FALSE(c.node->InRect(x1, c.minY + Short, x2, y2)) << "bottom";
        EXPECT_FALSE(c.node->InRect(x1, y1, c.maxX - Short, y2)) << "right";
        EXPECT_FALSE(c.node->InRect(x1, y1, x2, c.maxY - Short)) << "top";
    }
}

// ---- Transforms, copies, property lines ----

TEST(GraphNodeTransform, LineArcAndPoint) {
    auto a = makeLine(1, 2, 3, 4), b = makeLine(1, 2, 3, 4);
    // Positive angles turn counter-clockwise, so -90 and 270 have to agree. The end (3, 4) lies
    // (2, 3) from the centre (1, 1); turned, the offset is (3, -2) and the end is (4, -1).
    a->Rotate(-90, 1, 1);
    b->Rotate(270, 1, 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(a->GetCoord(i), b->GetCoord(i), 1e-12);
    EXPECT_NEAR(a->Ex, 4, 1e-12);
    EXPECT_NEAR(a->Ey, -1, 1e-12);

    auto arc = makeArc(1, 0, 0, 1, 0, 0, 1);
    // A reflection reverses the direction of travel, so the ends change places to keep the arc
    // counter-clockwise. The old end (0, 1) becomes the new start (0, -1), and the old start
    // becomes the end.
    arc->Mirror(0, 0, 1, 0);
    EXPECT_NEAR(arc->Sx, 0, 1e-12);
    EXPECT_NEAR(arc->Sy, -1, 1e-12);
    EXPECT_NEAR(arc->Ex, 1, 1e-12);
    EXPECT_NEAR(arc->Ey, 0, 1e-12);
    arc->Move(2, 3);
    EXPECT_DOUBLE_EQ(arc->GetArcData(0), 2);
    EXPECT_DOUBLE_EQ(arc->GetArcData(1), 3);
    EXPECT_DOUBLE_EQ(arc->GetArcData(2), 1);
    EXPECT_DOUBLE_EQ(arc->Sx, 2);
    // The start is at (2, 2) after the move, one unit below the centre, and a quarter turn brings
    // it to the right of it, at (3, 3).
    arc->Rotate(90, 2, 3);
    EXPECT_NEAR(arc->Sx, 3, 1e-12);
    EXPECT_NEAR(arc->Sy, 3, 1e-12);

    auto circle = makeCircle(1, 0, 5);
    circle->Mirror(0, 0, 0, 1);
    EXPECT_NEAR(circle->Cx, -1, 1e-12);
    EXPECT_EQ(circle->GetRadius(), 5);
    // Indexes outside the record read 0 and write nothing.
    EXPECT_EQ(circle->GetCoord(2), 0);
    circle->SetCoord(-1, 9);
    arc->SetArcData(3, 9);
    a->SetCoord(4, 9);
    EXPECT_EQ(arc->GetArcData(3), 0);
    EXPECT_EQ(a->GetCoord(4), 0);
}

TEST(GraphNodeTransform, EllipseRotateAndMirror) {
    auto e = makeEllipse(1, 1, 10, 5, 0, Pi / 2, 20);
    // The axis angle is kept within one turn: 20 - 90 = -70 is stored as 290.
    e->Rotate(-90, 0, 0);
    EXPECT_NEAR(e->Cx, 1, 1e-12);
    EXPECT_NEAR(e->Cy, -1, 1e-12);
    EXPECT_DOUBLE_EQ(e->Ra, 290);

    // A mirrored quarter arc ends at the mirrored end points (the reflection reverses the sweep).
    auto q = makeEllipse(2, 1, 10, 5, 0.3, 0.3 + Pi / 2, 30);
    double sx, sy, ex, ey;
    // PointAt takes degrees while Sa and Ea are radians, hence the conversion. Both ends have to
    // be read before Mirror changes the ellipse in place.
    q->PointAt(sx, sy, q->Sa * 180 / Pi);
    q->PointAt(ex, ey, q->Ea * 180 / Pi);
    const double m[4] = {-5, 2, 5, 7};
    q->Mirror(m[0], m[1], m[2], m[3]);
    double msx, msy, mex, mey;
    MirrorPoint(sx, sy, m[0], m[1], m[2], m[3], msx, msy);
    MirrorPoint(ex, ey, m[0], m[1], m[2], m[3], mex, mey);
    double nx, ny;
    q->PointAt(nx, ny, q->Sa * 180 / Pi);
    // The new start is compared with the mirrored old end and the new end with the mirrored old
    // start, because the ends are exchanged.
    EXPECT_NEAR(nx, mex, 1e-9);
    EXPECT_NEAR(ny, mey, 1e-9);
    q->PointAt(nx, ny, q->Ea * 180 / Pi);
    EXPECT_NEAR(nx, msx, 1e-9);
    EXPECT_NEAR(ny, msy, 1e-9);
    // The start is brought back into one turn, and the end follows it so that the sweep stays a
    // quarter. The end itself may therefore lie above 2 * Pi.
    EXPECT_GE(q->Sa, 0);
    EXPECT_LT(q->Sa, 2 * Pi);
    EXPECT_NEAR(q->Ea - q->Sa, Pi / 2, 1e-12);

    auto full = makeEllipse(0, 0, 10, 5, 0, 2 * Pi, 10);
    full->Mirror(0, 0, 1, 1);
    // Exact comparison: a full turn keeps 0 and 2 * Pi as they are, with no shift that could leave
    // a rounding gap in the sweep.
    EXPECT_EQ(full->Sa, 0);
    EXPECT_EQ(full->Ea, 2 * Pi);
    EXPECT_DOUBLE_EQ(full->Ra, 80); // 2 * 45 - 10
}

TEST(GraphNodeTransform, AssignCopiesGeometryAndPenButNotSelection) {
    auto src = makeArc(1, 2, 3, 4, 5, 6, 7);
    src->SetAttributes(0x010203, 2, psDot);
    src->SetLayer(9);
    src->SetSelected(true);
    TArcNode copy;
    copy.Assign(*src);
    EXPECT_EQ(saved(copy), saved(*src));
    // Records do not hold the selection, so the comparison above cannot show it and it needs its
    // own check.
    EXPECT_FALSE(copy.IsSelected());

    // A line given to an arc copies the line's part only and keeps the arc's own tag.
    TArcNode arc;
    arc.Cx = 9;
    arc.Assign(*makeLine(1, 1, 2, 2));
    EXPECT_EQ(arc.Tag, 'A');
    EXPECT_EQ(arc.Ex, 2);
    EXPECT_EQ(arc.Cx, 9);

    auto e = makeEllipse(1, 2, 3, 4, 0.5, 1.5, 6, 0.2);
    TEllipseNode ecopy;
    ecopy.Assign(*e);
    EXPECT_EQ(saved(ecopy), saved(*e));
}

TEST(GraphNodeInfo, PropertyLines) {
    auto line = makeLine(1, 2, 3, 4.5);
    auto arc = makeArc(1, 0, 0, 1, 0, 0, 1);
    TPointNode point;
    point.Cx = -1.25;
    auto circle = makeCircle(2, 3, 4);
    auto ellipse = makeEllipse(0, 0, 10, 5, 0, 1, 30);
    struct Case {
        TGraphNode *node;
        std::vector<std::string> lines;
    };
    // 65280 is 0x00FF00, the colour a new entity starts with.
    const std::string base[] = {"Color = 65280", "LineWidth = 1", "Layer = 0"};
    const Case cases[] = {
        {line.get(),
         {"Name = Line", base[0], base[1], base[2], "Sx =    1.00000 Sy =    2.00000",
          "Ex =    3.00000 Ey =    4.50000"}},
        {arc.get(),
         {"Name = Arc", base[0], base[1], base[2], "Sx =    1.00000 Sy =    0.00000",
          "Ex =    0.00000 Ey =    1.00000", "Cx =    0.00000 Cy =    0.00000", "R  =    1.00000"}},
        {&point, {"Name = Point", base[0], base[1], base[2], "Cx =   -1.25000 Cy =    0.00000"}},
        {circle.get(),
         {"Name = Circle", base[0], base[1], base[2], "Cx =    2.00000 Cy =    3.00000", "R  =    4.00000"}},
        {ellipse.get(),
         {"Name = Ellipse", base[0], base[1], base[2], "Cx =    0.00000 Cy =    0.00000", "R  =   10.00000",
          "Sa =    0.00000 Ea =    1.00000", "R1 =    5.00000 Ra =   30.00000"}},
    };
    for (const Case &c : cases) {
        // GetInfo appends to the list, so the entry put in first has to survive and the comparison
        // starts at the second one.
        std::vector<std::string> out{"kept"};
        c.node->GetInfo(out, true);
        ASSERT_EQ(out.size(), c.lines.size() + 1);
        EXPECT_EQ(out[0], "kept");
        EXPECT_EQ(std::vector<std::string>(out.begin() + 1, out.end()), c.lines);
    }
    std::vector<std::string> plain;
    // With false the name line is left out and the text begins with the colour.
    circle->GetInfo(plain, false);
    EXPECT_EQ(plain.front(), "Color = 65280");

    auto spline = makeFitSpline({{0, 0}, {3, 4}}, {1, 0}, {1, 0});
    std::vector<std::string> s;
    spline->GetInfo(s, true);
    // The parts are the name, three common lines, the point count, the knot heading, 8 knots, the
    // control point heading and 4 control points, 19 lines in all.
    ASSERT_EQ(s.size(), 1u + 3 + 1 + 1 + 8 + 1 + 4);
    EXPECT_EQ(s[4], "Count = 2");
    EXPECT_EQ(s[5], "Knots = 8");
    EXPECT_EQ(s[6], "Data =    0.00000");
    EXPECT_EQ(s[13], "Data =    5.00000"); // knots are shown at their chord length
    EXPECT_EQ(s[14], "Ctrl = 4");
    EXPECT_EQ(s[15], "X =    0.00000 Y =    0.00000");
    // The second control point lies a third of the chord along the start direction: the chord from
    // (0, 0) to (3, 4) is 5, and 5 / 3 = 1.66667.
    EXPECT_EQ(s[16], "X =    1.66667 Y =    0.00000");
}

// ---- Records ----

TEST(GraphNodeRecord, SizesAndSaveLoadSaveIdentity) {
    auto line = makeLine(1, 2, 3, 4);
    auto arc = makeArc(1, 0, 0, 1, 0, 0, 1);
    TPointNode point;
    point.Cx = 7;
    point.Cy = -7;
    auto circle = makeCircle(2, 3, 4);
    auto ellipse = makeEllipse(1, 2, 3, 4, 0.5, 1.5, 6, 0.25);
    for (TGraphNode *n :
         std::initializer_list<TGraphNode *>{line.get(), arc.get(), &point, circle.get(), ellipse.get()}) {
        n->SetAttributes(0xA1B2C3, 3, psDash);
        n->SetLayer(4);
        n->SetSelected(true); // not saved
    }
    struct Case {
        TGraphNode *node;
        // A record has 11 bytes before its doubles: the tag and ten common bytes. A line adds 4
        // doubles for 43 bytes, an arc 7 for 67, a point 2 for 27, a circle 3 for 35 and an
        // ellipse 8 for 75.
        size_t size;
        std::function<std::string(const std::string &)> reload;
    };
    const Case cases[] = {
        {line.get(), 43, [](const std::string &b) { return saved(*loaded<TLineNode>(b)); }},
        {arc.get(), 67, [](const std::string &b) { return saved(*loaded<TArcNode>(b)); }},
        {&point, 27, [](const std::string &b) { return saved(*loaded<TPointNode>(b)); }},
        {circle.get(), 35, [](const std::string &b) { return saved(*loaded<TCircleNode>(b)); }},
        {ellipse.get(), 75, [](const std::string &b) { return saved(*loaded<TEllipseNode>(b)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node->Tag);
        std::string bytes = saved(*c.node);
        ASSERT_EQ(bytes.size(), c.size);
        EXPECT_EQ(bytes[0], c.node->Tag);
        // Numbers are stored low byte first: four bytes of colour, four of width, then one for the
        // style and one for the layer. The length 10 has to be given because the text contains
        // zero bytes and would otherwise end at the first of them.
        EXPECT_EQ(bytes.substr(1, 10), std::string("\xC3\xB2\xA1\x00\x03\x00\x00\x00\x01\x04", 10));
        EXPECT_EQ(c.reload(bytes), bytes);
    }
    // The ellipse's file order is Cx, Cy, R, R1, Sa, Ea, Ra, Step.
    std::string e = saved(*ellipse);
    TByteReader r(std::string_view(e).substr(11));
    double v[8];
    for (double &x : v)
        r.ReadDouble(x);
    EXPECT_EQ(std::vector<double>(v, v + 8), (std::vector<double>{1, 2, 3, 4, 0.5, 1.5, 6, 0.25}));

    TLineNode fresh;
    std::string plain = saved(fresh);
    // The defaults byte by byte: tag 'L' (4C), colour 0x00FF00, width 1, style 0 and layer 0.
    EXPECT_EQ(plain.substr(0, 11), std::string("\x4C\x00\xFF\x00\x00\x01\x00\x00\x00\x00\x00", 11));
}

TEST(GraphNodeRecord, TruncatedRecordKeepsConstructorValues) {
    std::string bytes = saved(*makeArc(1, 2, 3, 4, 5, 6, 7));
    bool damaged = false;
    // The cut leaves the 11 leading bytes, Sx and Sy whole, and 3 bytes of Ex. A half-read value
    // is dropped, so Ex keeps its 0 instead of taking a mix of bytes.
    auto arc = loaded<TArcNode>(bytes.substr(0, 11 + 8 * 2 + 3), &damaged);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(arc->Sx, 1);
    EXPECT_EQ(arc->Sy, 2);
    EXPECT_EQ(arc->Ex, 0);
    EXPECT_EQ(arc->R, 0);
    // Two of the four colour bytes are there, so the colour stays at its default and so does the
    // width behind it.
    auto partial = loaded<TCircleNode>(std::string("C\x01\x02", 3), &damaged);
    EXPECT_TRUE(damaged);
    EXPECT_EQ(partial->Color, clLime);
    EXPECT_EQ(partial->LineWidth, 1);
    loaded<TCircleNode>(saved(*makeCircle(1, 1, 1)), &damaged);
    EXPECT_FALSE(damaged);
}

TEST(GraphNodeRecord, SplineArraysAndCraftedCounts) {
    TSplineNode empty;
    std::string bytes = saved(empty);
    // Eleven leading bytes and three counts of four bytes each. An empty array is stored as -1,
    // which is four bytes of FF.
    EXPECT_EQ(bytes.size(), 23u);
    EXPECT_EQ(bytes.substr(11), std::string(12, '\xFF'));

    auto s = makeFitSpline({{0, 0}, {1, 1}, {2, 0}, {3, 1}}, {1, 0}, {1, 0});
    bytes = saved(*s);
    // Four fit points give 6 control points and 10 knots, so the record holds 10 knots, 6 X and 6
    // Y values of 8 bytes each.
    EXPECT_EQ(bytes.size(), 11u + 3 * 4 + (10 + 6 + 6) * 8);
    bool damaged = true;
    auto back = loaded<TSplineNode>(bytes, &damaged);
    EXPECT_FALSE(damaged);
    // Fit points are not stored. The reloaded spline has none and lives on its knots and control
    // points, and Dirty says that it has not been prepared for drawing.
    EXPECT_EQ(back->Count(), 0);
    EXPECT_EQ(back->Dirty, 1);
    EXPECT_EQ(saved(*back), bytes);
    auto a = polyline(*s), b = polyline(*back);
    // 2000 equal steps in the parameter, with both ends counted.
    ASSERT_EQ(a.size(), 2001u);
    ASSERT_EQ(b.size(), a.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].X, b[i].X);
        EXPECT_EQ(a[i].Y, b[i].Y);
    }

    // Builds a spline record with counts of the caller's choice: the leading bytes come from an
    // empty spline, and the numbers 0, 1, 2 and so on follow the counts as doubles.
    auto crafted = [](std::initializer_list<int32_t> counts, int doubles) {
        TByteWriter w;
        TSplineNode().SaveToStream(w);
        std::string head = w.Bytes().substr(0, 11);
        TByteWriter body;
        for (int32_t c : counts)
            body.WriteInt32(c);
        for (int i = 0; i < doubles; ++i)
            body.WriteDouble(i);
        return head + body.Bytes();
    };
    struct Case {
        const char *what;
        std::string bytes;
        bool consistent;
    };
    const Case cases[] = {
        {"huge knot count", crafted({0x7FFFFFFF}, 5), true},
        {"count below -1", crafted({-5, -7, -1}, 0), true},
        {"unequal coordinate counts", crafted({-1, 1, 0}, 0) + std::string(16, '\0'), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool hurt = false;
        auto sp = loaded<TSplineNode>(c.bytes, &hurt);
        EXPECT_TRUE(hurt);
        EXPECT_EQ(sp->Consistent(), c.consistent);
        // The bytes at hand bound the array, not the stored count: 0x7FFFFFFF with five doubles
        // behind it may give five knots at most.
        EXPECT_LE(sp->KnotCount(), 5);
        EXPECT_TRUE(polyline(*sp).empty());
    }
}

// ---- Ellipse and spline geometry ----

TEST(EllipseGeometry, PolylineCountsAndGuards) {
    struct Case {
        const char *what;
        double sa, ea, step;
        // The list holds the start, one point for each whole step and the end: 1.0 / 0.3 has 3
        // whole steps, which makes 5. The end is added even when a step already falls on it, so
        // 1.0 in steps of 0.1 gives 12. The smallest step is held to 100000 steps.
        int points;
    };
    const Case cases[] = {
        {"Step 0.3 over 1.0", 0, 1.0, 0.3, 5},
        {"Step 0 counts as 0.1", 0, 1.0, 0, 12},
        {"negative step", 0, 1.0, -1, 12},
        {"NaN step", 0, 1.0, NaN, 12},
        {"end below start", 6, 1, 1.0, 2 + 1},     // sweep 1 + 2*pi - 6 = 1.28
        {"sweep above a turn", 0, 20, 1.0, 2 + 6}, // held to 2*pi
        {"tiny step stays bounded", 0, 2 * Pi, 1e-300, 100002},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TDoubleList list;
        makeEllipse(1, 1, 10, 5, c.sa, c.ea, 25, c.step)->ToPolyline(&list);
        ASSERT_EQ(list.Count(), c.points);
    }
    TDoubleList list;
    auto e = makeEllipse(0, 0, 10, 5, 0, 1.0, 0, 0.3);
    e->ToPolyline(&list);
    TDoubleItem it;
    list.Get(1, it);
    EXPECT_NEAR(it.X, 10 * std::cos(0.3), 1e-12);
    EXPECT_NEAR(it.Y, 5 * std::sin(0.3), 1e-12);
    list.Last(it);
    EXPECT_NEAR(it.X, 10 * std::cos(1.0), 1e-12);

    // A degenerate ellipse leaves the list as it was, and a missing list is no fault.
    makeEllipse(0, 0, 10, 5, 1, 1, 0)->ToPolyline(&list);
    EXPECT_EQ(list.Count(), 5);
    e->ToPolyline(nullptr);
    double x, y;
    // Turned by 90 degrees, the long half-axis points up, so the angle 0 gives (0, 10). PointAt
    // measures from the ellipse's own axis, not from world X.
    makeEllipse(0, 0, 10, 5, 0, 1, 90)->PointAt(x, y, 0);
    EXPECT_NEAR(x, 0, 1e-12);
    EXPECT_NEAR(y, 10, 1e-12);
    // Index 0 is R1 and index 4 is Step; 5 is past the last field and reads 0.
    EXPECT_EQ(e->GetEllipseData(4), 0.3);
    EXPECT_EQ(e->GetEllipseData(5), 0);
    e->SetEllipseData(0, 7);
    EXPECT_EQ(e->R1, 7);
}

TEST(SplineGeometry, TwoFitPointsGiveTheClampedCubic) {
    auto s = makeFitSpline({{1, 1}, {4, 5}}, {0.6, 0.8}, {1, 0});
    ASSERT_EQ(s->KnotCount(), 8);
    ASSERT_EQ(s->CtrlCount(), 4);
    // GetKnot returns knots in chord length, here 5 for the points (1, 1) and (4, 5), so they are
    // divided by KnotScale before they are compared with 0 and 1.
    EXPECT_EQ(s->KnotScale, 5);
    const double norm[] = {0, 0, 0, 0, 1, 1, 1, 1};
    for (int i = 0; i < 8; ++i)
        EXPECT_DOUBLE_EQ(s->GetKnot(i) / s->KnotScale, norm[i]);
    // The inner control points lie a third of the chord from the ends along the given directions:
    // 1 + 0.6 * 5 / 3 = 2 from the start, and 4 - 5 / 3 = 2.33 back from the end.
    const double px[] = {1, 2, 4 - 5.0 / 3, 4}, py[] = {1, 1 + 0.8 * 5 / 3, 5, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(s->GetCtrlX(i), px[i], 1e-12);
        EXPECT_NEAR(s->GetCtrlY(i), py[i], 1e-12);
    }
    EXPECT_EQ(s->GetCtrlX(4), 0);
    EXPECT_EQ(s->GetKnot(-1), 0);
}

TEST(SplineGeometry, EqualChordsPassThroughTheFitPointsWithoutSpikes) {
    const std::vector<TDoublePoint> fit = {{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}};
    auto s = makeFitSpline(fit, {1, 0}, {1, 0});
    auto poly = polyline(*s);
    ASSERT_EQ(poly.size(), 2001u);
    // Equal chords put every fit point on a sample: 500 samples apart.
    for (size_t k = 0; k < fit.size(); ++k) {
        EXPECT_NEAR(poly[500 * k].X, fit[k].X, 1e-9) << k;
        EXPECT_NEAR(poly[500 * k].Y, fit[k].Y, 1e-9) << k;
    }
    for (size_t i = 0; i < poly.size(); ++i) {
        ASSERT_GE(poly[i].X, 0) << i;
        ASSERT_LE(poly[i].X, 4) << i;
        if (i > 0) {
            // The chords add up to 5.66, about 0.003 for each of the 2000 steps, so a jump above
            // 0.01 would be a spike.
            ASSERT_LE(Distance(poly[i - 1].X, poly[i - 1].Y, poly[i].X, poly[i].Y), 0.01) << i;
        }
    }
    EXPECT_NEAR(s->XAt(1.0), 4, 1e-12); // the closed end of the last interval
    EXPECT_EQ(s->XAt(1.5), 0);          // outside the knots
}

TEST(SplineGeometry, AwkwardChordsAndRepeatedPointsStayFinite) {
    // Chords 2.3508 : 1 : 1 make the closed four-point formula divide by about zero.
    const std::vector<TDoublePoint> fit = {{0, 0}, {2.3508, 0}, {2.3508, 1}, {3.3508, 1}};
    auto s = makeFitSpline(fit, {1, 0}, {1, 0});
    ASSERT_EQ(s->CtrlCount(), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(std::isfinite(s->GetCtrlX(i)));
        EXPECT_TRUE(std::isfinite(s->GetCtrlY(i)));
    }
    // A fit point's parameter is the chord length up to it over the total: 2.3508 + 1 + 1 =
    // 4.3508.
    const double t[] = {0, 2.3508 / 4.3508, 3.3508 / 4.3508, 1};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(s->XAt(t[k]), fit[size_t(k)].X, 1e-9) << k;
        EXPECT_NEAR(s->YAt(t[k]), fit[size_t(k)].Y, 1e-9) << k;
    }

    auto dup = makeFitSpline({{0, 0}, {0, 0}, {1, 1}, {1, 1}, {2, 0}}, {1, 0}, {1, 0});
    auto poly = polyline(*dup);
    ASSERT_EQ(poly.size(), 2001u);
    for (const auto &p : poly)
        ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y));
    // Repeated points add no length, so two equal chords remain and (1, 1) lies halfway along, at
    // 0.5.
    EXPECT_NEAR(dup->XAt(0.5), 1, 1e-9);

    // Two equal points have a total length of 0, which leaves nothing to divide the knots by, so
    // no curve comes out.
    auto same = makeFitSpline({{3, 3}, {3, 3}}, {1, 0}, {1, 0});
    EXPECT_TRUE(polyline(*same).empty());
    auto bad = makeFitSpline({{0, 0}, {NaN, 1}, {2, 0}}, {1, 0}, {1, 0});
    EXPECT_TRUE(polyline(*bad).empty());
}

TEST(SplineGeometry, OnlyWellFormedSplinesAreEvaluated) {
    auto s = makeCtrlSpline();
    EXPECT_EQ(polyline(*s).size(), 2001u);
    s->SetKnotCount(7); // knots no longer four more than control points
    EXPECT_TRUE(polyline(*s).empty());
    EXPECT_EQ(s->XAt(0.5), 0);
    TRecordingCanvas canvas;
    s->Draw(canvas, TViewInfo{}, false);
    EXPECT_TRUE(canvas.Calls.empty());
    // Even a pick square reaching 100 units to each side finds nothing, since no samples are
    // produced.
    EXPECT_FALSE(s->IsNear(3, 0, 100));

    TSplineNode counts;
    // The count is -1 before a knot is set and 0 after SetKnotCount(1), while larger sets report
    // their real number, as 8 knots do above. A loop that runs up to this value skips a single
    // knot.
    EXPECT_EQ(counts.KnotCount(), -1);
    counts.SetKnotCount(1);
    EXPECT_EQ(counts.KnotCount(), 0);
    counts.SetCtrlCount(1);
    EXPECT_EQ(counts.CtrlCount(), 0);
}

TEST(SplineGeometry, TransformsAndCopiesKeepTheCurve) {
    auto s = makeCtrlSpline();
    auto before = polyline(*s);
    TSplineNode clone;
    s->Move(10, 0);
    // Copied after the move, so the clone has to bring the shifted control points along and not
    // rebuild an earlier state.
    clone.Assign(*s);
    auto moved = polyline(*s), cloned = polyline(clone);
    ASSERT_EQ(moved.size(), before.size());
    ASSERT_EQ(cloned.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(moved[i].X, before[i].X + 10, 1e-9);
        EXPECT_NEAR(moved[i].Y, before[i].Y, 1e-9);
        EXPECT_EQ(cloned[i].X, moved[i].X);
        EXPECT_EQ(cloned[i].Y, moved[i].Y);
    }

    auto f = makeFitSpline({{0, 0}, {1, 1}, {2, 0}, {3, 1}, {4, 0}}, {1, 0}, {0.6, -0.8});
    auto orig = polyline(*f);
    TSplineNode fclone;
    // This copy is taken before the rotation and has to stay unturned, because the mirror check
    // below compares it with the original samples.
    fclone.Assign(*f);
    f->Rotate(90, 1, 2);
    auto turned = polyline(*f);
    ASSERT_EQ(turned.size(), orig.size());
    for (size_t i = 0; i < orig.size(); ++i) {
        double x, y;
        RotatePoint(orig[i].X, orig[i].Y, 1, 2, 90, x, y);
        ASSERT_NEAR(turned[i].X, x, 1e-9) << i;
        ASSERT_NEAR(turned[i].Y, y, 1e-9) << i;
    }
    // The quarter turn about (1, 2) sends (x, y) to (3 - y, x + 1), so fit points spanning 0 to 4
    // by 0 to 1 come to span 2 to 3 by 1 to 5.
    EXPECT_EQ(f->MinX, 2); // the box follows the turned fit points
    EXPECT_EQ(f->MaxX, 3);
    EXPECT_EQ(f->MinY, 1);
    EXPECT_EQ(f->MaxY, 5);

    fclone.Mirror(0, 0, 1, 0);
    auto mirrored = polyline(fclone);
    for (size_t i = 0; i < orig.size(); i += 97) {
        EXPECT_NEAR(mirrored[i].X, orig[i].X, 1e-9);
        EXPECT_NEAR(mirrored[i].Y, -orig[i].Y, 1e-9);
    }
}

TEST(SplineGeometry, FileSplineDrawsItsStoredCurve) {
    auto s = makeFitSpline({{0, 0}, {2, 3}, {5, 1}, {7, 4}}, {1, 0}, {1, 0});
    auto file = loaded<TSplineNode>(saved(*s));
    ASSERT_EQ(file->Dirty, 1);
    TRecordingCanvas first, second, original;
    file->Draw(first, TViewInfo{}, false);
    // A loaded spline has no fit points to compute from, so drawing has to keep the stored control
    // points: there are still 6 afterwards, and Dirty is cleared.
    EXPECT_EQ(file->CtrlCount(), 6);
    EXPECT_EQ(file->Dirty, 0);
    file->Draw(second, TViewInfo{}, false);
    s->Draw(original, TViewInfo{}, false);
    // One move and 100 strokes. The second drawing has to repeat the first exactly, which shows
    // that preparing the spline did not alter its curve.
    ASSERT_EQ(first.Calls.size(), 101u);
    ASSERT_EQ(second.Calls.size(), first.Calls.size());
    for (size_t i = 0; i < first.Calls.size(); ++i) {
        EXPECT_EQ(first.Calls[i].Args, second.Calls[i].Args);
        EXPECT_EQ(first.Calls[i].Args, original.Calls[i].Args);
    }
    // After drawing, these two hold the outer control points, which are the ends of the curve at X
    // = 0 and X = 7.
    EXPECT_EQ(file->FirstCtrl.X, 0);
    EXPECT_EQ(file->LastCtrl.X, 7);
}

TEST(SplineGeometry, FitPointEditing) {
    TSplineNode s;
    s.AddPoint(1, 1);
    s.AddPoint(2, 2);
    s.AddPoint(3, 3);
    s.SetPoint(1, 5, 5);
    // Three points have the indexes 0 to 2, so setting point 3 appends nothing, and deleting point
    // 7 further down removes nothing. After point 0 is deleted, (5, 5) moves to the front.
    s.SetPoint(3, 9, 9);
    s.DeletePoint(0);
    s.DeletePoint(7);
    TDoublePoint p;
    ASSERT_EQ(s.Count(), 2);
    s.GetPoint(0, p);
    EXPECT_EQ(p.X, 5);
    // Two points are left, so index 2 is outside. The result is overwritten with 0 and does not
    // keep the 5 from the call before.
    s.GetPoint(2, p);
    EXPECT_EQ(p.X, 0);
    s.Clear();
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.KnotCount(), -1);
}
