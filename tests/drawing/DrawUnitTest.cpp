/*
 * Exercises TDraw through its public fields and methods: adding entities, fitting and zooming the
 * view, painting, picking, snapping, deleting and undoing. Each test starts from a fresh drawing,
 * fills its slots in a known order and compares slots, stack counts and view fields with numbers
 * worked out by hand. Painting goes to a TRecordingCanvas, whose call list lets a test check the
 * order, position and pen of what was drawn. Many stack counts rest on one rule: undoing an add
 * takes one item, while undoing a deletion or a change takes two, the entity and its record.
 */
#include "drawing/DrawUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>

#include "drawing/ScriptedDialogs.h"
#include "geometry/TraceBuilders.h"

namespace {

using TOp = TRecordingCanvas::TOp;
constexpr double Pi = std::numbers::pi;

// The extents start inverted, with the minimum far above the maximum, so the first entity replaces
// both ends: a point at x = 2 gives min(99999, 2) = 2 and max(-99999, 2) = 2. An inverted box is
// therefore also how an empty drawing looks.
void expectDefaultView(const TViewInfo &v) {
    EXPECT_EQ(v.MaxX, -99999);
    EXPECT_EQ(v.MaxY, -99999);
    EXPECT_EQ(v.MinX, 99999);
    EXPECT_EQ(v.MinY, 99999);
    EXPECT_DOUBLE_EQ(v.Scale, 8.0);
    EXPECT_EQ(v.OrgX, 100);
    EXPECT_EQ(v.OrgY, 400);
    EXPECT_EQ(v.OffX, 0);
    EXPECT_EQ(v.OffY, 0);
}

// A trace along the given segments, with its box.
std::unique_ptr<TTraceNode> makeTrace(std::initializer_list<std::array<double, 4>> segments,
                                      uint8_t offType = 0) {
    // The box is worked out here from the segment ends, starting from the inverted box of a new
    // node. With no segments it stays inverted. The cast to int cuts toward zero, so callers pass
    // whole coordinates to get an exact box.
    auto t = std::make_unique<TTraceNode>();
    for (const auto &s : segments) {
        t->AddElement(lineElem(s[0], s[1], s[2], s[3]), false);
        // Each segment is x1, y1, x2, y2, so k takes 0 and 2 for the x values and k + 1 reaches
        // the matching y.
        for (int k = 0; k < 4; k += 2) {
            t->MinX = std::min(t->MinX, int(s[k]));
            t->MaxX = std::max(t->MaxX, int(s[k]));
            t->MinY = std::min(t->MinY, int(s[k + 1]));
            t->MaxY = std::max(t->MaxY, int(s[k + 1]));
        }
    }
    t->OffType = offType;
    return t;
}

// The order is both minimums first, then both maximums. The tables below fill it by position, so
// swapping fields would silently change what they expect.
struct TExtents {
    int MinX, MinY, MaxX, MaxY;
};

void expectExtents(const TViewInfo &v, TExtents e) {
    EXPECT_EQ(v.MinX, e.MinX);
    EXPECT_EQ(v.MinY, e.MinY);
    EXPECT_EQ(v.MaxX, e.MaxX);
    EXPECT_EQ(v.MaxY, e.MaxY);
}

} // namespace

// ---- Fields, pen and life cycle ----

TEST(Draw, StartsEmptyWithWhitePenAndDefaultView) {
    TDraw d;
    EXPECT_EQ(d.CurColor, clWhite);
    EXPECT_EQ(d.CurWidth, 1);
    EXPECT_EQ(d.CurStyle, psSolid);
    EXPECT_EQ(d.CurLayer, 0);
    EXPECT_EQ(d.LastIndex, -1);
    EXPECT_TRUE(d.LayerVisible.all());
    EXPECT_EQ(d.LayerVisible.size(), 11u);
    EXPECT_FALSE(d.Modified);
    EXPECT_EQ(d.CountNodes(), 0);
    EXPECT_EQ(d.UndoCount(), 0);
    EXPECT_EQ(d.RedoCount(), 0);
    EXPECT_EQ(d.ZoomStack.Count(), 0);
    expectDefaultView(d.View);
}

// Two ways to set the width behave differently. SetPenWidth replaces a value outside 0 to 7 with
// 2, so 8 and -1 both store 2 while 0 and 7 are kept. SetPen stores the width as given, so 8 stays
// 8.
TEST(Draw, PenWidthOutsideZeroToSevenGivesTwoWhileSetPenStoresAnyWidth) {
    const struct { int Given, Stored; } cases[] = {{8, 2}, {-1, 2}, {0, 0}, {7, 7}, {3, 3}, {1000, 2}};
    TDraw d;
    for (const auto &c : cases) {
        d.SetPenWidth(c.Given);
        EXPECT_EQ(d.CurWidth, c.Stored) << c.Given;
    }
    d.SetPen(clRed, 8, psDot);
    EXPECT_EQ(d.CurColor, clRed);
    EXPECT_EQ(d.CurWidth, 8);
    EXPECT_EQ(d.CurStyle, psDot);
}

// The drawing is first given something in every place Reset must clear: entities, both extents and
// zoom stack, a trace index, a hidden layer. The pen alone has to survive, which is why it is set
// to values that differ from the defaults.
TEST(Draw, ResetEmptiesTheDrawingAndKeepsThePen) {
    TDraw d;
    d.SetPen(clRed, 3, psDot);
    d.AddLine(1, 0, 0, 50, 20);
    d.AddLine(1, 5, 5, 6, 6);
    d.DeleteNode(0, false, 1);
    d.PushZoom();
    d.AddTrace(makeTrace({{0, 0, 10, 0}}), false, 1);
    d.LayerVisible.reset(3);
    d.Reset();
    EXPECT_EQ(d.CurColor, clRed);
    EXPECT_EQ(d.CurWidth, 3);
    EXPECT_EQ(d.CurStyle, psDot);
    EXPECT_EQ(d.LastIndex, -1);
    EXPECT_TRUE(d.LayerVisible.all());
    EXPECT_FALSE(d.Modified);
    EXPECT_EQ(d.Graph.Count(), 0);
    EXPECT_EQ(d.TraceIndexes.Count(), 0);
    // Counts cannot be negative, so a sum of zero proves that the undo, redo and zoom stacks are
    // each empty.
    EXPECT_EQ(d.UndoCount() + d.RedoCount() + d.ZoomStack.Count(), 0);
    expectDefaultView(d.View);
    // The freed slot is forgotten too.
    EXPECT_EQ(d.AddLine(1, 0, 0, 1, 1), 0);
}

// ---- Adding ----

TEST(Draw, EveryAddGivesThePenAndLayerAndRecordsOneAddedItem) {
    TDraw d;
    d.SetPen(clAqua, 4, psDot);
    d.CurLayer = 2;
    // A braced list is evaluated from left to right, so the six adds run in the written order and
    // must return slots 0 to 5. The tags further down depend on the same order.
    const int indexes[] = {
        d.AddPoint(1, 1, 2),
        d.AddLine(1, 0, 0, 3, 4),
        d.AddCircle(5, 5, 2),
        d.AddArc(10, 0, 0, 10, 0, 0, 10),
        d.AddEllipse(0, 0, 4, 2, 0, 0, 2 * Pi, 0.1),
        d.AddSpline(),
    };
    const char tags[] = {'P', 'L', 'C', 'A', 'E', 'S'};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(indexes[i], i);
        const TGraphNode *n = d.Graph.GetNode(i);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->Tag, tags[i]);
        EXPECT_EQ(n->Color, clAqua);
        EXPECT_EQ(n->LineWidth, 4);
        EXPECT_EQ(n->PenStyle, psDot);
        EXPECT_EQ(n->Layer, 2);
    }
    EXPECT_EQ(d.LastIndex, 5);
    EXPECT_TRUE(d.Modified);
    EXPECT_EQ(d.CountNodes(), 6);
    // Six adds leave six items, one record each, because an add has no earlier entity to keep.
    EXPECT_EQ(d.UndoCount(), 6);
    const TArcNode *arc = d.Graph.GetArc(3);
    EXPECT_DOUBLE_EQ(arc->Sx, 10);
    EXPECT_DOUBLE_EQ(arc->Ey, 10);
    EXPECT_DOUBLE_EQ(arc->R, 10);
    const TEllipseNode *e = d.Graph.GetEllipse(4);
    EXPECT_DOUBLE_EQ(e->R1, 2);
    EXPECT_DOUBLE_EQ(e->Ea, 2 * Pi);
    EXPECT_DOUBLE_EQ(e->Step, 0.1);
}

TEST(Draw, AddsGrowTheWholeUnitExtents) {
    const struct {
        const char *Name;
        void (*Add)(TDraw &);
        TExtents Expected;
    } cases[] = {
        {"point", [](TDraw &d) { d.AddPoint(1, 2.4, -3.6); }, {2, -4, 2, -4}},
        {"line", [](TDraw &d) { d.AddLine(1, -3.4, 2, 10.6, 5); }, {-3, 2, 11, 5}},
        {"circle", [](TDraw &d) { d.AddCircle(5, 5, 2); }, {3, 3, 7, 7}},
        // A quarter arc passes no axis point but its ends; a half arc passes the top one.
        {"quarter arc", [](TDraw &d) { d.AddArc(10, 0, 0, 10, 0, 0, 10); }, {0, 0, 10, 10}},
        {"half arc", [](TDraw &d) { d.AddArc(10, 0, -10, 0, 0, 0, 10); }, {-10, 0, 10, 10}},
        {"full ellipse", [](TDraw &d) { d.AddEllipse(1, 1, 4, 2, 0, 0, 2 * Pi, 0.1); }, {-3, -3, 5, 5}},
        {"trace",
         [](TDraw &d) {
             d.AddTrace(makeTrace({{-5, 1, 20, 7}}), false, 1);
         },
         {-5, 1, 20, 7}},
        {"empty trace",
         [](TDraw &d) { d.AddTrace(std::make_unique<TTraceNode>(), false, 1); },
         {99999, 99999, -99999, -99999}},
        {"spline", [](TDraw &d) { d.AddSpline(); }, {99999, 99999, -99999, -99999}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraw d;
        c.Add(d);
        expectExtents(d.View, c.Expected);
    }
}

// The box must contain the curve but need not be tight, so points of the polyline are tested
// against it instead of exact numbers. The angles are in radians. The cases cover a sweep through
// zero (5.5 to 1.0), one longer than a full turn (7.0 against about 6.28) and a negative
// semi-axis, where a search for extreme points could miss one.
TEST(Draw, EllipseExtentsHoldEveryPointOfItsPolyline) {
    const struct {
        const char *Name;
        double CX, CY, R, R1, Ra, Sa, Ea;
    } cases[] = {
        {"turned by 30", 10, 20, 30, 10, 30, 0.3, 2.5},
        {"turned full", -4.3, 2.2, 7.5, 12.25, 30, 0, 2 * Pi},
        {"unturned arc", 3.3, -1.7, 8.2, 3.9, 0, 0.4, 4.0},
        {"unturned, end below start", 0, 0, 6, 9, 0, 5.5, 1.0},
        {"unturned full", 2, 2, 5, 3, 0, 1, 1 + 2 * Pi},
        {"sweep beyond a turn", 0, 0, 5, 3, 0, 0, 7.0},
        {"negative semi-axis", 1, 1, -5, 3, 0, 0.2, 1.4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraw d;
        int i = d.AddEllipse(c.CX, c.CY, c.R, c.R1, c.Ra, c.Sa, c.Ea, 0.01);
        TDoubleList points;
        d.Graph.GetEllipse(i)->ToPolyline(&points);
        // Without a minimum number of points the loop below could pass with nothing to check.
        ASSERT_GT(points.Count(), 10);
        // Whole-unit extents round half away from zero, so a point may lie up to half a unit out.
        for (int k = 0; k < points.Count(); ++k) {
            TDoubleItem p;
            points.Get(k, p);
            EXPECT_GE(p.X, d.View.MinX - 0.5);
            EXPECT_LE(p.X, d.View.MaxX + 0.5);
            EXPECT_GE(p.Y, d.View.MinY - 0.5);
            EXPECT_LE(p.Y, d.View.MaxY + 0.5);
        }
    }
}

// Three lines fill slots 0 to 2. Deleting slot 1 leaves the others where they are, so indexes held
// elsewhere stay valid. The next add reuses slot 1, and only when no slot is free does the one
// after it extend the list to slot 3.
TEST(Draw, AddedAfterADeletionTakesTheFreedSlot) {
    TDraw d;
    d.AddLine(1, 0, 0, 1, 0);
    d.AddLine(1, 0, 1, 1, 1);
    d.AddLine(1, 0, 2, 1, 2);
    ASSERT_TRUE(d.DeleteNode(1, false, 1));
    EXPECT_EQ(d.CountNodes(), 2);
    EXPECT_EQ(d.AddLine(1, 5, 5, 6, 6), 1);
    EXPECT_EQ(d.AddLine(1, 7, 7, 8, 8), 3);
}

// A trace ignores the current pen and layer: type 0 becomes lime, type 1 yellow, both solid and
// one wide on TraceLayer. The pen is set to aqua, 5 and dotted so that any leak would show. A null
// trace returns -1 and is neither listed nor recorded.
TEST(Draw, TraceTakesColourByOffsetTypeLayerNineAndItsIndexIsListed) {
    TDraw d;
    d.SetPen(clAqua, 5, psDot);
    d.AddLine(1, 0, 0, 1, 1);
    int outside = d.AddTrace(makeTrace({{0, 0, 10, 0}}, 0), false, 1);
    int inside = d.AddTrace(makeTrace({{0, 5, 10, 5}}, 1), true, 1);
    EXPECT_EQ(d.AddTrace(nullptr, false, 1), -1);
    EXPECT_EQ(d.TraceIndexes.Count(), 2);
    EXPECT_EQ(d.TraceIndexes.Get(0), outside);
    EXPECT_EQ(d.TraceIndexes.Get(1), inside);
    EXPECT_EQ(d.LastIndex, inside);
    const TGraphNode *o = d.Graph.GetNode(outside), *in = d.Graph.GetNode(inside);
    EXPECT_EQ(o->Color, clLime);
    EXPECT_EQ(in->Color, clYellow);
    for (const TGraphNode *t : {o, in}) {
        EXPECT_EQ(t->LineWidth, 1);
        EXPECT_EQ(t->PenStyle, psSolid);
        EXPECT_EQ(t->Layer, TraceLayer);
    }
    // The second went onto the redo stack as asked.
    EXPECT_EQ(d.UndoCount(), 2);
    EXPECT_EQ(d.RedoCount(), 1);
}

// Each accepted call appends one point and overwrites both tangents, so after two calls the
// tangents are those of the second. An index that names a line, lies past the end or is negative
// changes nothing, not even Modified, which is why that flag is cleared first.
TEST(Draw, SplineDataGoesOnlyIntoASpline) {
    TDraw d;
    int line = d.AddLine(1, 0, 0, 1, 1);
    int spline = d.AddSpline();
    d.SetModified(false);
    d.SetSplineData(line, 50, 50, 1, 0, 0, 1);
    d.SetSplineData(7, 50, 50, 1, 0, 0, 1);
    d.SetSplineData(-1, 50, 50, 1, 0, 0, 1);
    EXPECT_FALSE(d.Modified);
    expectExtents(d.View, {0, 0, 1, 1});

    d.SetSplineData(spline, 3.2, -4.6, 1, 0, 0, 1);
    d.SetSplineData(spline, 12, 8, 0.5, 0.5, -1, 2);
    TSplineNode *s = d.Graph.GetSpline(spline);
    ASSERT_EQ(s->Count(), 2);
    TDoublePoint p;
    s->GetPoint(0, p);
    EXPECT_DOUBLE_EQ(p.X, 3.2);
    EXPECT_DOUBLE_EQ(p.Y, -4.6);
    EXPECT_DOUBLE_EQ(s->StartTangent.X, 0.5);
    EXPECT_DOUBLE_EQ(s->EndTangent.Y, 2);
    EXPECT_EQ(s->MinX, 3);
    EXPECT_EQ(s->MinY, -5);
    EXPECT_EQ(s->MaxX, 12);
    EXPECT_EQ(s->MaxY, 8);
    // The view joins the line's box 0..1 with the spline's: the spline starts at x = 3, so 0
    // remains the minimum, while -4.6 rounded to -5 and the upper ends 12 and 8 come from the
    // spline.
    expectExtents(d.View, {0, -5, 12, 8});
    EXPECT_TRUE(d.Modified);
}

// Painting between the fourth and the fifth point matters: control points worked out for the first
// paint would end at (30, 5). Adding a point has to make them be worked out again, so that the
// last one lies at (40, 40).
TEST(Draw, SplineGrownAfterItWasDrawnIsDrawnThroughTheNewPoint) {
    TDraw d;
    int i = d.AddSpline();
    const double pts[][2] = {{0, 0}, {10, 5}, {20, 0}, {30, 5}};
    for (const auto &p : pts)
        d.SetSplineData(i, p[0], p[1], 1, 0, 1, 0);
    TRecordingCanvas c;
    d.Paint(c);
    d.SetSplineData(i, 40, 40, 1, 0, 1, 0);
    TSplineNode *s = d.Graph.GetSpline(i);
    ASSERT_GE(s->CtrlCount(), 4);
    EXPECT_NEAR(s->GetCtrlX(s->CtrlCount() - 1), 40, 1e-9);
    EXPECT_NEAR(s->GetCtrlY(s->CtrlCount() - 1), 40, 1e-9);
}

// ---- View ----

TEST(DrawView, FitScalesTheExtentsIntoThePaintBox) {
    // The fit uses 90 percent of the box and the smaller of the two ratios. The tall case spans 20
    // by 120 units: 900 / 20 = 45 and 540 / 120 = 4.5, so 4.5 wins. The offset is the middle of
    // the extents rounded down, which turns 1.5 into 1 and -3.5 into -4. An empty drawing still
    // gets a finite scale and a zero offset.
    const struct {
        const char *Name;
        void (*Fill)(TDraw &);
        int Width, Height;
        double Scale;
        int OffX, OffY;
    } cases[] = {
        {"one horizontal line", [](TDraw &d) { d.AddLine(1, 0, 0, 100, 0); }, 1000, 600, 9, 50, 0},
        {"height floor of six", [](TDraw &d) { d.AddLine(1, 0, 0, 100, 3); }, 1000, 600, 9, 50, 1},
        {"empty drawing", [](TDraw &) {}, 1000, 600, 540, 0, 0},
        {"tall drawing", [](TDraw &d) { d.AddLine(1, -10, -20, 10, 100); }, 1000, 600, 4.5, 0, 40},
        {"equal ratios", [](TDraw &d) { d.AddLine(1, 0, 0, 100, 60); }, 1000, 600, 9, 50, 30},
        {"negative halves", [](TDraw &d) { d.AddLine(1, -7, -7, 0, 0); }, 700, 700, 90, -4, -4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraw d;
        c.Fill(d);
        d.SetViewSize(c.Width, c.Height, true);
        EXPECT_DOUBLE_EQ(d.View.Scale, c.Scale);
        EXPECT_EQ(d.View.OffX, c.OffX);
        EXPECT_EQ(d.View.OffY, c.OffY);
        EXPECT_EQ(d.View.OrgX, c.Width / 2);
        EXPECT_EQ(d.View.OrgY, c.Height / 2);
    }
}

// The centre is half the size in whole pixels, so 1001 by 601 gives 500 and 300. When fitting is
// asked for, a box with a zero or negative side must leave the scale alone, as a scale of zero or
// below could not map the drawing to the screen.
TEST(DrawView, WithoutFitOnlyTheCentreMovesAndAnEmptyBoxKeepsTheScale) {
    TDraw d;
    d.AddLine(1, 0, 0, 100, 0);
    d.SetViewSize(1001, 601, false);
    EXPECT_EQ(d.View.OrgX, 500);
    EXPECT_EQ(d.View.OrgY, 300);
    EXPECT_DOUBLE_EQ(d.View.Scale, 8.0);
    for (auto [w, h] : {std::pair{0, 0}, {0, 600}, {-20, -20}}) {
        d.SetViewSize(w, h, true);
        EXPECT_DOUBLE_EQ(d.View.Scale, 8.0) << w << "x" << h;
    }
}

// A step is worth 0.005, so two steps from 8 give 8.01. Both ways stop at 4000, but the lower
// limits differ: -2000 steps would reach -2 and stop at 0.0001, while SetScale stops at 0.0005.
// NaN keeps the old scale, since it compares false with any limit and would otherwise spoil every
// later coordinate.
TEST(DrawView, ZoomStepAndSetScaleStayInRange) {
    const struct {
        double From;
        bool Step; // ZoomStep(N) or SetScale(Value)
        double Value;
        double Expected;
    } cases[] = {
        {8, true, -2000, 0.0001}, {8, true, -1600, 0.0001},   {3999.997, true, 1, 4000},
        {8, true, 2, 8.01},       {8, true, -2, 7.99},        {8, false, 0, 0.0005},
        {8, false, 5000, 4000},   {8, false, -3, 0.0005},     {8, false, 12.5, 12.5},
        {8, false, NAN, 8},       {8, false, INFINITY, 4000},
    };
    for (const auto &c : cases) {
        TDraw d;
        d.View.Scale = c.From;
        if (c.Step)
            d.ZoomStep(int(c.Value));
        else
            d.SetScale(c.Value);
        EXPECT_NEAR(d.View.Scale, c.Expected, 1e-9) << c.From << (c.Step ? " step " : " set ") << c.Value;
    }
}

// Pan adds pixels to the screen centre and leaves the offset alone: 100 + 15 = 115 and 400 - 30 =
// 370. The scale is changed after PushZoom to prove that the stack holds a copy of the view and
// not a reference to it.
TEST(DrawView, PanMovesTheScreenCentreAndPushZoomSavesTheView) {
    TDraw d;
    d.Pan(15, -30);
    EXPECT_EQ(d.View.OrgX, 115);
    EXPECT_EQ(d.View.OrgY, 370);
    d.View.Scale = 3.5;
    d.PushZoom();
    d.SetScale(20);
    TViewInfo saved;
    ASSERT_TRUE(d.ZoomStack.Pop(saved));
    EXPECT_DOUBLE_EQ(saved.Scale, 3.5);
    EXPECT_EQ(saved.OrgX, 115);
}

TEST(DrawView, OriginMarkerLinesAndTexts) {
    TDraw d;
    d.View.OffX = -5; // the origin is 5 units right of the centre: (140, 400) at scale 8
    TRecordingCanvas c;
    d.DrawOrigin(c, pmXor);
    // Screen x is OrgX + (X - OffX) * Scale, here 100 + 5 * 8 = 140. Screen y grows downward, so
    // the arrow for y ends at oy - 40.
    const int ox = 140, oy = 400;
    const struct {
        TOp Op;
        int X, Y;
    } lines[] = {
        {TOp::MoveTo, ox, oy},           {TOp::LineTo, ox + 40, oy},      {TOp::LineTo, ox + 30, oy + 10},
        {TOp::MoveTo, ox + 39, oy - 1},  {TOp::LineTo, ox + 30, oy - 10}, {TOp::MoveTo, ox, oy - 1},
        {TOp::LineTo, ox, oy - 40},      {TOp::LineTo, ox - 10, oy - 30}, {TOp::MoveTo, ox + 1, oy - 39},
        {TOp::LineTo, ox + 10, oy - 30}, {TOp::MoveTo, ox + 12, oy},      {TOp::LineTo, ox, oy - 12},
    };
    const struct {
        int X, Y;
        const char *Text;
    } texts[] = {{ox + 8, oy - 38, "y"}, {ox + 25, oy - 18, "x"}, {ox - 8, oy - 2, "o"}};
    // Sizes must agree before the loops index into the calls. The total of 15 is also what the
    // next test uses to find where the marker ends.
    ASSERT_EQ(c.Calls.size(), std::size(lines) + std::size(texts));
    for (size_t i = 0; i < std::size(lines); ++i) {
        const auto &call = c.Calls[i];
        EXPECT_EQ(call.Op, lines[i].Op) << i;
        EXPECT_EQ(call.Args, (std::vector<int>{lines[i].X, lines[i].Y})) << i;
        EXPECT_EQ(call.Pen, (TPen{clFuchsia, 1, psSolid, pmXor})) << i;
    }
    for (size_t i = 0; i < std::size(texts); ++i) {
        const auto &call = c.Calls[std::size(lines) + i];
        EXPECT_EQ(call.Op, TOp::TextOut);
        EXPECT_EQ(call.Args, (std::vector<int>{texts[i].X, texts[i].Y}));
        EXPECT_EQ(call.Text, texts[i].Text);
        EXPECT_EQ(call.Font.Color, clWhite);
        EXPECT_EQ(call.Font.Size, 10);
    }
}

// The trace is added first on purpose, so painting in plain slot order would put it ahead of the
// lines and the circle. Colours tell the parts apart: fuchsia for the marker, aqua for the
// geometry and lime for the trace. The last aqua call must come before the first lime one.
TEST(DrawView, PaintDrawsTheMarkerThenGeometryThenTraces) {
    TDraw d;
    d.SetColor(clAqua);
    d.AddTrace(makeTrace({{0, 0, 10, 0}}), false, 1); // slot 0, yet painted last
    d.AddLine(1, 0, 5, 10, 5);
    d.AddCircle(5, 5, 3);
    d.AddLine(1, 0, 8, 10, 8);
    TRecordingCanvas c;
    d.Paint(c);
    ASSERT_GT(c.Calls.size(), 15u);
    EXPECT_EQ(c.Calls[0].Pen.Color, clFuchsia);
    EXPECT_EQ(c.Calls[15].Pen.Color, clAqua); // right after the marker's 12 lines and 3 texts
    size_t lastGeometry = 0, firstTrace = c.Calls.size(), traceCalls = 0;
    for (size_t i = 15; i < c.Calls.size(); ++i) {
        if (c.Calls[i].Pen.Color == clAqua)
            lastGeometry = i;
        else if (c.Calls[i].Pen.Color == clLime) {
            firstTrace = std::min(firstTrace, i);
            ++traceCalls;
        }
    }
    EXPECT_GT(traceCalls, 0u);
    EXPECT_LT(lastGeometry, firstTrace);
    EXPECT_EQ(c.CountOf(TOp::Ellipse), 1);
}

// A canvas of 200 x 100 pixels showing world x -50..50, y -25..25: what lies wholly outside by its
// extents makes no call at all; what reaches in, or may with its pen, is drawn. A canvas without
// bounds still gets every entity.
TEST(DrawView, EntitiesWhollyOutsideABoundedCanvasAreSkipped) {
    // The base canvas reports no bounds, which turns skipping off. This one gives a size, so Paint
    // can compare each entity with the visible area.
    class TBoundedCanvas : public TRecordingCanvas {
    public:
        bool Bounds(int &Width, int &Height) const override {
            Width = 200, Height = 100;
            return true;
        }
    };
    const struct {
        const char *Name;
        std::function<void(TDraw &)> Add;
        bool Drawn;
    } cases[] = {
        {"line inside", [](TDraw &d) { d.AddLine(1, 0, 0, 10, 0); }, true},
        {"line across from far out", [](TDraw &d) { d.AddLine(1, -500, 3, 500, 3); }, true},
        {"line to the right", [](TDraw &d) { d.AddLine(1, 60, 0, 70, 5); }, false},
        {"circle to the right", [](TDraw &d) { d.AddCircle(80, 0, 10); }, false},
        {"circle round the whole view", [](TDraw &d) { d.AddCircle(0, 0, 500); }, true},
        {"circle reaching in from below", [](TDraw &d) { d.AddCircle(0, -40, 16); }, true},
        {"arc above", [](TDraw &d) { d.AddArc(5, 40, 0, 45, 0, 40, 5); }, false},
        {"arc whose circle reaches in", [](TDraw &d) { d.AddArc(-45, 20, -35, 30, -45, 30, 10); }, true},
        {"point just beyond the edge", [](TDraw &d) { d.AddPoint(1, 50.5, 0); }, true},
        {"point far beyond", [](TDraw &d) { d.AddPoint(1, 90, 0); }, false},
        {"ellipse to the left", [](TDraw &d) { d.AddEllipse(-90, 0, 10, 5, 30, 0, 6, 0.001); }, false},
        {"wide pen just outside", [](TDraw &d) { d.CurWidth = 12, d.AddLine(1, 53, -10, 53, 10); }, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        for (bool bounded : {true, false}) {
            TDraw d;
            d.SetColor(clAqua);
            c.Add(d);
            // The view is set after adding and by hand, so that the visible range does not depend
            // on the entity's extents. 200 pixels at scale 2 are 100 units, 50 on each side of the
            // origin.
            d.View.Scale = 2, d.View.OrgX = 100, d.View.OrgY = 50, d.View.OffX = 0, d.View.OffY = 0;
            TBoundedCanvas boundedCanvas;
            TRecordingCanvas plain;
            TRecordingCanvas &canvas = bounded ? boundedCanvas : plain;
            d.Paint(canvas);
            // The origin marker is drawn in any case, so the number of calls says nothing. The
            // entity is recognised by its colour, in the pen or in the brush, to cover both
            // outlined and filled drawing.
            const bool drawn = std::any_of(canvas.Calls.begin(), canvas.Calls.end(), [](const auto &call) {
                return call.Pen.Color == clAqua || call.Brush.Color == clAqua;
            });
            EXPECT_EQ(drawn, c.Drawn || !bounded) << (bounded ? "bounded" : "without bounds");
        }
    }
}

// The line lies on layer 0 and the trace on TraceLayer, so hiding one must leave the other
// visible. Hiding layer 4, which holds nothing, must change nothing.
TEST(DrawView, HiddenLayersAreNotPainted) {
    const struct {
        const char *Name;
        int Hidden;
        bool Geometry, Traces;
    } cases[] = {
        {"traces hidden", TraceLayer, true, false},
        {"geometry layer hidden", 0, false, true},
        {"other layer hidden", 4, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TDraw d;
        d.SetColor(clAqua);
        d.AddLine(1, 0, 5, 10, 5);
        d.AddTrace(makeTrace({{0, 0, 10, 0}}), false, 1);
        d.LayerVisible.reset(size_t(c.Hidden));
        TRecordingCanvas canvas;
        d.Paint(canvas);
        auto drawn = [&](TColor colour) {
            for (const auto &call : canvas.Calls)
                if (call.Op == TOp::LineTo && call.Pen.Color == colour)
                    return true;
            return false;
        };
        EXPECT_EQ(drawn(clAqua), c.Geometry);
        EXPECT_EQ(drawn(clLime), c.Traces);
    }
}

// ---- Pick and selection ----

class DrawPick : public ::testing::Test {
protected:
    // Slots: 0 line through (10, 0), 1 circle touching (10, 0), 2 point (30, 0), 3 arc, 4 trace,
    // 5 ellipse, 6 line on layer 3.
    void SetUp() override {
        d.AddLine(1, 0, 0, 20, 0);
        d.AddCircle(10, 5, 5);
        d.AddPoint(1, 30, 0);
        d.AddArc(45, 0, 35, 0, 40, 0, 5);
        d.AddTrace(makeTrace({{0, 20, 20, 20}}), false, 1);
        d.AddEllipse(60, 0, 5, 2, 0, 0, 2 * Pi, 0.05);
        d.CurLayer = 3;
        d.AddLine(1, 0, -10, 20, -10);
    }
    TDraw d;
    TRecordingCanvas c;
};

TEST_F(DrawPick, FiltersChooseTheKindAndTheFirstNearWins) {
    const struct {
        uint8_t Filter;
        double X, Y;
        int Expected;
    } cases[] = {
        {pfCircle, 10, 0, 1}, {pfLine, 10, 0, 0},      {pfAny, 10, 0, 0},     {pfNoTrace, 10, 0, 0},
        {pfArc, 10, 0, -1},   {pfArc, 40, 5, 3},       {pfPoint, 30, 0.5, 2}, {pfTrace, 10, 20, 4},
        {pfAny, 10, 20, 4},   {pfNoTrace, 10, 20, -1}, {0x10, 10, 0, -1},     {0x00, 10, 0, -1},
        {pfAny, 65, 0, 5},    {pfCircle, 65, 0, -1},   {pfAny, 10, -10, 6},   {pfAny, 100, 100, -1},
    };
    for (const auto &k : cases) {
        EXPECT_EQ(d.PickNode(c, k.Filter, k.X, k.Y, 7, false), k.Expected)
            << int(k.Filter) << " at " << k.X << "," << k.Y;
    }
    EXPECT_TRUE(c.Calls.empty());
}

TEST_F(DrawPick, ToleranceIsInPixels) {
    // 7 pixels at scale 8 is 0.875 units; at scale 1 it is 7.
    EXPECT_EQ(d.PickNode(c, pfLine, 10, 1.5, 7, false), -1);
    d.SetScale(1);
    EXPECT_EQ(d.PickNode(c, pfLine, 10, 1.5, 7, false), 0);
}

// The trace in slot 1 beats the line in slot 0, which shows that traces are searched before the
// slot order applies. After the deletion a line takes slot 1 while the trace list still names it,
// so the pick has to check the kind of each listed slot before using it.
TEST_F(DrawPick, TracesAreTriedFirstThroughTheirList) {
    // A line lying on the trace, in a lower slot than the trace.
    TDraw e;
    e.AddLine(1, 0, 20, 20, 20);
    e.AddTrace(makeTrace({{0, 20, 20, 20}}), false, 1);
    EXPECT_EQ(e.PickNode(c, pfAny, 10, 20, 7, false), 1);
    EXPECT_EQ(e.PickNode(c, pfNoTrace, 10, 20, 7, false), 0);
    // A listed slot that holds no trace any more is passed over.
    e.DeleteNode(1, false, 1);
    e.AddLine(1, 0, 20, 20, 20);
    EXPECT_EQ(e.PickNode(c, pfTrace, 10, 20, 7, false), -1);
    EXPECT_EQ(e.PickNode(c, pfAny, 10, 20, 7, false), 0);
}

TEST_F(DrawPick, SelectingPaintsBlackThenRedAndTheSameSpotFindsTheNext) {
    d.LastIndex = 42;
    ASSERT_EQ(d.PickNode(c, pfAny, 10, 0, 7, true), 0);
    EXPECT_EQ(d.LastIndex, 0);
    EXPECT_TRUE(d.Graph.GetNode(0)->IsSelected());
    EXPECT_EQ(d.Graph.GetNode(0)->Color, clWhite);
    ASSERT_EQ(c.Calls.size(), 4u); // MoveTo, LineTo twice
    EXPECT_EQ(c.Calls[1].Pen.Color, clBlack);
    EXPECT_EQ(c.Calls[3].Pen, (TPen{clRed, 1, psDot, pmCopy}));

    EXPECT_EQ(d.PickNode(c, pfAny, 10, 0, 7, true), 1);
    EXPECT_EQ(d.PickNode(c, pfAny, 10, 0, 7, true), -1);
    EXPECT_EQ(d.LastIndex, 1); // a miss keeps it
}

TEST_F(DrawPick, HiddenLayerIsNeitherPickedSelectedNorSnappedButListPickFindsIt) {
    d.LayerVisible.reset(3);
    EXPECT_EQ(d.PickNode(c, pfAny, 10, -10, 7, false), -1);
    d.SelectByWindow(c, false, -100, -100, 100, 100);
    EXPECT_FALSE(d.Graph.GetNode(6)->IsSelected());
    EXPECT_TRUE(d.Graph.GetNode(0)->IsSelected());
    TIntList list;
    list.Add(6);
    EXPECT_EQ(d.PickInList(list, 10, -10, 7), 6);
    // The line's end (20, -10) lies at (260, 480) on the screen: only the origin is left to catch.
    TDoubleList none;
    double x = 1, y = 1;
    EXPECT_FALSE(d.SnapPoint(260, 480, x, y, none, 0, 0, cpAll, 5));
    d.LayerVisible.set(3);
    EXPECT_TRUE(d.SnapPoint(260, 480, x, y, none, 0, 0, cpAll, 5));
    EXPECT_DOUBLE_EQ(x, 20);
    EXPECT_DOUBLE_EQ(y, -10);
}

// Slot 99 does not exist and is passed over, and the ellipse in slot 5 is too far away, so the
// circle wins because 1 stands before 0 in the list. It is found although it is selected, and
// unlike a selecting pick this one leaves LastIndex alone.
TEST_F(DrawPick, ListPickGoesInListOrderWithoutFilters) {
    d.Graph.GetNode(1)->SetSelected(true);
    TIntList list;
    for (int i : {99, 5, 1, 0})
        list.Add(i);
    d.LastIndex = 3;
    EXPECT_EQ(d.PickInList(list, 10, 0, 7), 1);
    EXPECT_EQ(d.PickInList(list, 50, 50, 7), -1);
    EXPECT_EQ(d.LastIndex, 3);
    TDraw empty;
    EXPECT_EQ(empty.PickInList(list, 10, 0, 7), -1);
    EXPECT_EQ(empty.PickNode(c, pfAny, 10, 0, 7, true), -1);
    EXPECT_TRUE(c.Calls.empty());
}

TEST_F(DrawPick, WindowReplacesTheSelectionAndTracesOnlyUnselectsTheRest) {
    // Window around the line, the circle and the trace; what it takes is painted over in black.
    d.SelectByWindow(c, false, -1, -1, 21, 21);
    EXPECT_GT(c.Calls.size(), 0u);
    for (const auto &call : c.Calls)
        EXPECT_EQ(call.Pen.Color, clBlack);
    // Selecting everything beforehand proves that the window replaces the old selection: the
    // point, arc, ellipse and lower line lie outside it and must lose their mark, while slots 0, 1
    // and 4 end up selected.
    for (int i = 0; i < d.Graph.Count(); ++i)
        d.Graph.GetNode(i)->SetSelected(true);
    d.SelectByWindow(c, false, -1, -1, 21, 21);
    TIntList sel;
    d.GetSelected(sel);
    ASSERT_EQ(sel.Count(), 3);
    EXPECT_EQ(sel.Get(0), 0);
    EXPECT_EQ(sel.Get(1), 1);
    EXPECT_EQ(sel.Get(2), 4);

    d.SelectByWindow(c, true, -1, -1, 21, 21);
    d.GetSelected(sel);
    ASSERT_EQ(sel.Count(), 1);
    EXPECT_EQ(sel.Get(0), 4);

    d.UnselectAll();
    d.GetSelected(sel);
    EXPECT_EQ(sel.Count(), 0);
}

// ---- Snap ----

TEST_F(DrawPick, SnapTriesEntitiesThenTheOriginThenTheCrossings) {
    // The catch radius is 5 pixels around the mouse. The line's end (20, 0) lies at (260, 400), so
    // (261, 401) catches it if the mode allows end points. The origin is caught even with mode 0,
    // whereas the listed crossing needs cpIntersection.
    TScriptedDialogs dialogs;
    d.SetDialogs(&dialogs);
    TDoubleList crossings;
    crossings.Add(0, 100, 100); // (900, -400) on the screen
    const struct {
        const char *Name;
        int MX, MY;
        uint8_t Mode;
        bool Caught;
        double X, Y;
    } cases[] = {
        {"line end", 261, 401, cpAll, true, 20, 0},
        {"line end, bit off", 261, 401, cpMidPoint, false, 0, 0},
        {"circle centre", 180, 360, cpCentre, true, 10, 5},
        {"isolated point", 341, 399, cpIsolated, true, 30, 0},
        {"origin", 98, 402, 0, true, 0, 0},
        {"crossing", 900, -400, cpIntersection, true, 100, 100},
        {"crossing, bit off", 900, -400, cpEndPoint, false, 0, 0},
        // The trace's end (0, 20) lies at (100, 240): traces are not snapped to.
        {"trace end", 100, 240, cpAll, false, 0, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Name);
        dialogs.Warps.clear();
        double x = -1, y = -1;
        EXPECT_EQ(d.SnapPoint(k.MX, k.MY, x, y, crossings, 1000, 2000, k.Mode, 5), k.Caught);
        if (!k.Caught) {
            EXPECT_TRUE(dialogs.Warps.empty());
            continue;
        }
        EXPECT_DOUBLE_EQ(x, k.X);
        EXPECT_DOUBLE_EQ(y, k.Y);
        int sx = 0, sy = 0;
        WorldToScreen(sx, sy, d.View, k.X, k.Y);
        ASSERT_EQ(dialogs.Warps.size(), 1u);
        // The cursor is moved to the caught point itself and not left at the mouse position, with
        // the caller's offset added: the line end goes to (260 + 1000, 400 + 2000). A miss must
        // not move it at all.
        EXPECT_EQ(dialogs.Warps[0], std::make_pair(sx + 1000, sy + 2000));
    }
}

// The crossing is searched for with a tolerance anywhere in the list, so neither its place nor
// further entries matter.
TEST(DrawSnap, CrossingsOfLinesArcsAndCirclesAreCollected) {
    TDraw d;
    d.AddLine(1, -10, 0, 10, 0);
    d.AddLine(1, 0, -10, 0, 10);
    TDoubleList list;
    d.CollectIntersections(list);
    bool found = false;
    for (int i = 0; i < list.Count(); ++i) {
        TDoubleItem p;
        list.Get(i, p);
        found = found || (std::fabs(p.X) < 1e-9 && std::fabs(p.Y) < 1e-9);
    }
    EXPECT_TRUE(found);
}

// ---- Delete and undo ----

TEST(DrawUndo, ThreeDeletionsAreOneStepBackIntoTheirSlots) {
    // The kept pointers show that undo puts back the very same entities, not copies: a deletion
    // moves them to the stack. The stacks are cleared first so that the counts cover the deletions
    // alone, three entities and three records.
    TDraw d;
    for (int i = 0; i < 5; ++i)
        d.AddLine(1, 0, i, 10, i);
    TGraphNode *kept[] = {d.Graph.GetNode(1), d.Graph.GetNode(2), d.Graph.GetNode(4)};
    for (int i : {1, 2, 4})
        d.Graph.GetNode(i)->SetSelected(true);
    d.ClearStacks();
    d.SetModified(false);
    TRecordingCanvas c;
    ASSERT_TRUE(d.DeleteSelected(c));
    EXPECT_TRUE(d.Modified);
    EXPECT_EQ(d.CountNodes(), 2);
    EXPECT_EQ(d.UndoCount(), 6);
    EXPECT_EQ(d.RedoCount(), 0);
    // Painted over in black and dotted.
    ASSERT_EQ(c.Calls.size(), 6u);
    for (const auto &call : c.Calls)
        EXPECT_EQ(call.Pen, (TPen{clBlack, 1, psDot, pmCopy}));

    EXPECT_FALSE(d.Undo()); // one step, and nothing else to undo
    EXPECT_EQ(d.CountNodes(), 5);
    EXPECT_EQ(d.Graph.GetNode(1), kept[0]);
    EXPECT_EQ(d.Graph.GetNode(2), kept[1]);
    EXPECT_EQ(d.Graph.GetNode(4), kept[2]);
    EXPECT_FALSE(kept[0]->IsSelected());
    EXPECT_EQ(kept[0]->PenStyle, psSolid);
    EXPECT_EQ(kept[0]->Color, clWhite);
    EXPECT_EQ(d.Graph.FreeSlots.Count(), 0);
    // Undoing a deletion is recorded as an add, which needs only one item, so six undo items
    // become three redo items. Redoing deletes again and returns to six.
    EXPECT_EQ(d.RedoCount(), 3);

    EXPECT_FALSE(d.Redo()); // the redo stack is used up
    EXPECT_EQ(d.CountNodes(), 2);
    for (int i : {1, 2, 4})
        EXPECT_EQ(d.Graph.GetNode(i), nullptr);
    EXPECT_EQ(d.UndoCount(), 6);
    EXPECT_EQ(d.RedoCount(), 0);

    d.Undo();
    EXPECT_EQ(d.Graph.GetNode(2), kept[1]);
    EXPECT_EQ(d.CountNodes(), 5);
}

// The first argument of AddLine is the number of records that form one step, and undo reads it
// from the top record. The third line carries 3, so all three lines go together, while the circle
// always counts as one. Undo returns whether anything is left to undo. Five undone adds become
// five deletions of two items each, hence ten.
TEST(DrawUndo, AddStepsUndoByTheirTopCountAndCirclesStandAlone) {
    TDraw d;
    d.AddLine(1, 0, 0, 1, 0);
    d.AddLine(2, 1, 0, 1, 1);
    d.AddLine(3, 1, 1, 0, 1);
    d.AddCircle(0, 0, 1);
    d.AddLine(0, 5, 5, 6, 6); // count 0 acts as 1
    EXPECT_TRUE(d.Undo());
    EXPECT_EQ(d.CountNodes(), 4);
    EXPECT_TRUE(d.Undo());
    EXPECT_EQ(d.CountNodes(), 3);
    EXPECT_FALSE(d.Undo()); // the three lines at once; nothing left
    EXPECT_EQ(d.CountNodes(), 0);
    EXPECT_EQ(d.RedoCount(), 5 * 2);
    EXPECT_FALSE(d.Undo());
    EXPECT_EQ(d.RedoCount(), 10);

    EXPECT_TRUE(d.Redo());
    EXPECT_EQ(d.CountNodes(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(d.Graph.GetKind(i), 'L');
}

// Clearing Modified blocks undo without emptying the stack: the record stays and the line remains.
// Callers that want undo to work need an edit that sets the flag again.
TEST(DrawUndo, RefusedWhileNotModified) {
    TDraw d;
    EXPECT_FALSE(d.Undo()); // nothing to undo
    d.AddLine(1, 0, 0, 1, 0);
    d.SetModified(false); // as after an open or a save
    EXPECT_FALSE(d.Undo());
    EXPECT_FALSE(d.UndoRedo(true));
    EXPECT_EQ(d.CountNodes(), 1);
    EXPECT_EQ(d.UndoCount(), 1);
}

// The undone line waits on the redo stack as an entity and a record for slot 1. Since the new line
// takes that slot, a later redo would collide with it, so a new edit has to drop the whole redo
// stack.
TEST(DrawUndo, NewEditAfterUndoEmptiesTheRedoStack) {
    TDraw d;
    d.AddLine(1, 0, 0, 1, 0);
    d.AddLine(1, 0, 1, 1, 1);
    d.Undo();
    ASSERT_EQ(d.RedoCount(), 2);
    d.AddLine(1, 5, 5, 6, 6); // takes slot 1, which the redo named
    EXPECT_EQ(d.RedoCount(), 0);
    EXPECT_FALSE(d.Redo());
    EXPECT_EQ(d.CountNodes(), 2);
    EXPECT_DOUBLE_EQ(d.Graph.GetLine(1)->Sx, 5);
}

TEST(DrawUndo, DeleteOfAnEmptyOrMissingSlotPushesNothing) {
    TDraw d;
    d.AddLine(1, 0, 0, 1, 0);
    d.AddLine(1, 0, 1, 1, 1);
    ASSERT_TRUE(d.DeleteNode(0, false, 1));
    int before = d.UndoCount();
    // The four indexes are a freed slot, a negative one, the first past the end and one far
    // beyond. A refused call must leave no half step behind, so the undo count and the list of
    // free slots are compared afterwards.
    for (int i : {0, -1, 2, 1000}) {
        EXPECT_FALSE(d.DeleteNode(i, false, 1)) << i;
        EXPECT_FALSE(d.SaveForUndo(i, 1)) << i;
        EXPECT_FALSE(d.ReplaceNode(i, std::make_unique<TLineNode>(), 1, false)) << i;
    }
    EXPECT_EQ(d.UndoCount(), before);
    EXPECT_EQ(d.Graph.FreeSlots.Count(), 1);
    TRecordingCanvas c;
    EXPECT_FALSE(d.DeleteSelected(c));
    EXPECT_TRUE(c.Calls.empty());
}

// The second argument sends the deletion to the redo stack, as undo itself needs when it takes
// back an add. Modified then stays false, and the undo stack keeps only the record of the add. The
// line pointer can still be read because the stack now owns the entity.
TEST(DrawUndo, DeleteUnselectsAndRedoStackTakesItWhenAsked) {
    TDraw d;
    d.AddLine(1, 0, 0, 1, 0);
    TGraphNode *line = d.Graph.GetNode(0);
    line->SetSelected(true);
    d.SetModified(false);
    EXPECT_TRUE(d.DeleteNode(0, true, 1));
    EXPECT_FALSE(line->IsSelected());
    EXPECT_FALSE(d.Modified);
    EXPECT_EQ(d.RedoCount(), 2);
    EXPECT_EQ(d.UndoCount(), 1);
}

// SaveForUndo must run before the change, as it stores the state at that moment. Undo exchanges it
// with the current state, so 10 comes back and 99 moves to the redo stack, ready for Redo to
// restore.
TEST(DrawUndo, ChangedEntitiesGoBackAndForth) {
    TDraw d;
    int i = d.AddLine(1, 0, 0, 10, 0);
    ASSERT_TRUE(d.SaveForUndo(i, 1));
    d.Graph.GetLine(i)->Ex = 99;
    EXPECT_EQ(d.UndoCount(), 3);
    d.Undo();
    EXPECT_DOUBLE_EQ(d.Graph.GetLine(i)->Ex, 10);
    EXPECT_EQ(d.RedoCount(), 2);
    d.Redo();
    EXPECT_DOUBLE_EQ(d.Graph.GetLine(i)->Ex, 99);

    // ReplaceNode keeps the replaced entity for the undo.
    auto arc = std::make_unique<TArcNode>();
    arc->R = 3;
    ASSERT_TRUE(d.ReplaceNode(i, std::move(arc), 1, false));
    EXPECT_EQ(d.Graph.GetKind(i), 'A');
    d.Undo();
    EXPECT_EQ(d.Graph.GetKind(i), 'L');
    EXPECT_DOUBLE_EQ(d.Graph.GetLine(i)->Ex, 99);
}

// Everything is altered after saving, lists included, so a copy that shared its lists with the
// trace would come back empty. The trace is looked up again by its slot, since the earlier pointer
// need not name what undo puts there.
TEST(DrawUndo, SavedTraceComesBackWithItsLists) {
    TDraw d;
    int i = d.AddTrace(makeTrace({{0, 0, 10, 0}, {10, 0, 10, 10}}, 1), false, 1);
    TTraceNode *t = d.Graph.GetTrace(i);
    t->Offset = 41;
    t->OptionIndex = 7;
    const int mainCount = t->MainList.Count();
    ASSERT_GT(mainCount, 0);
    ASSERT_TRUE(d.SaveForUndo(i, 1));
    t->MainList.Clear();
    t->SecondList.Clear();
    t->Offset = 42;
    t->OptionIndex = 8;
    t->MaxX = 500;
    d.Undo();
    TTraceNode *back = d.Graph.GetTrace(i);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->MainList.Count(), mainCount);
    EXPECT_EQ(back->Offset, 41);
    EXPECT_EQ(back->OptionIndex, 7);
    EXPECT_EQ(back->OffType, 1);
    EXPECT_EQ(back->MaxX, 10);
    EXPECT_EQ(back->Layer, TraceLayer);
    EXPECT_EQ(back->Color, clYellow);
}

// A changed or deleted record without an entity is refused, as undo would have nothing to restore,
// and so is the unknown action 3. An added record does not keep the entity passed with it, so the
// count grows by one only, from 1 to 2.
TEST(DrawUndo, PushActionKeepsEntityAndRecordTogether) {
    TDraw d;
    int i = d.AddLine(1, 0, 0, 1, 0);
    EXPECT_FALSE(d.PushAction(i, nullptr, 1, false, daChanged));
    EXPECT_FALSE(d.PushAction(i, nullptr, 1, false, daDeleted));
    EXPECT_FALSE(d.PushAction(i, std::make_unique<TLineNode>(), 1, false, 3));
    EXPECT_EQ(d.UndoCount(), 1);
    EXPECT_TRUE(d.PushAction(i, std::make_unique<TLineNode>(), 1, false, daAdded));
    EXPECT_EQ(d.UndoCount(), 2); // the record alone
    auto copy = std::make_unique<TLineNode>();
    copy->Ex = 7;
    EXPECT_TRUE(d.PushAction(i, std::move(copy), 1, false, daChanged));
    EXPECT_EQ(d.UndoCount(), 4);
    d.Undo();
    EXPECT_DOUBLE_EQ(d.Graph.GetLine(i)->Ex, 7);
}

// Slots are changed here directly through Graph, so the records no longer match them. Undo must
// not overwrite the point in slot 0: the line goes to the next free place, slot 2, and all three
// entities exist.
TEST(DrawUndo, RecordThatNoLongerFitsItsSlotLosesNoEntity) {
    TDraw d;
    d.AddLine(1, 0, 0, 1, 0);
    d.AddLine(1, 0, 1, 1, 1);
    d.DeleteNode(0, false, 1);
    // Something outside the undo machinery fills the slot again.
    d.Graph.PutNode(0, std::make_unique<TPointNode>());
    d.Undo();
    // The deleted line is back, in a slot of its own; the point stays.
    EXPECT_EQ(d.CountNodes(), 3);
    EXPECT_EQ(d.Graph.GetKind(0), 'P');
    EXPECT_EQ(d.Graph.GetKind(2), 'L');

    // A changed record whose slot was emptied brings its entity back as an added one.
    TDraw e;
    int i = e.AddLine(1, 0, 0, 1, 0);
    e.SaveForUndo(i, 1);
    e.Graph.DeleteNode(i);
    e.Undo();
    EXPECT_EQ(e.CountNodes(), 1);
    EXPECT_EQ(e.Graph.GetKind(i), 'L');
}
