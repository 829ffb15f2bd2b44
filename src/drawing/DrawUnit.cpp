/*
 * Keeps a drawing as a list of numbered entities and handles adding, painting, picking, snapping,
 * deleting and undo on that list. Each new entity widens the box in View, is stored in Graph and
 * leaves a record on the undo stack; a deleted one leaves an empty slot, so loops over Graph test
 * for null. View turns world units into pixels for painting and pixel tolerances into world units
 * for picking. Undo and redo replay one stack while writing the reverse records to the other, so
 * edits that must be undoable have to pass through the recording methods.
 */
#include "drawing/DrawUnit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/CPUnit.h"
#include "geometry/FigureUnit.h"
#include "geometry/GraphEdit.h"

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;
constexpr double WorkEps = 0.0001;
constexpr double MaxScale = 4000.0;
// Lower limit for a scale set directly. Stepping down may go below it, to MinStepScale.
constexpr double MinSetScale = 0.0005;
constexpr double MinStepScale = 0.0001;
constexpr double ZoomStepSize = 0.005;
constexpr double FitMargin = 0.9;
constexpr int MinFitHeight = 6;
constexpr int MaxPenWidth = 7;
// Pixels around the canvas that painting still regards: pens up to this width and the marks.
constexpr int PaintMargin = 8;
constexpr int DefaultPenWidth = 2;
constexpr TColor OriginColor = clFuchsia;

// Pan and fit sums are formed in 64 bits and pinned here to the int range, so an extreme view
// stops at the limit instead of overflowing.
int clampInt(int64_t v) {
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Matches an entity's tag letter against the pick filter. A filter value outside the known ones
// matches nothing, so such a pick finds no entity.
bool passesFilter(uint8_t filter, char tag) {
    switch (filter) {
    case pfAny:
        return true;
    case pfNoTrace:
        return tag != 'T';
    case pfTrace:
        return tag == 'T';
    case pfArc:
        return tag == 'A';
    case pfCircle:
        return tag == 'C';
    case pfLine:
        return tag == 'L';
    case pfPoint:
        return tag == 'P';
    default:
        return false;
    }
}

} // namespace

// Widens the view box by an ellipse or a part of one. Only an unturned, partial sweep with
// non-negative radii gets the tighter arc box; the other cases take the box of the whole figure.
void ExtendBoxEllipse(TViewInfo &View, double CX, double CY, double R, double R1, double Ra, double Sa,
                      double Ea) {
    // The sweep as the entity draws it: an end below the start goes round once more.
    double sweep = Ea - Sa;
    // For example, Sa = 3π/2 and Ea = π/2 give -π, which becomes a half turn of π. Equal angles
    // stay at 0 and so count as a partial sweep, not a full one.
    if (sweep < 0.0)
        sweep += TwoPi;
    bool full = IsEqual(sweep, TwoPi, WorkEps) || sweep > TwoPi;
    bool unturned = std::fabs(Ra) <= WorkEps && R >= 0.0 && R1 >= 0.0;
    // An infinite or NaN sweep has no usable end points, so it is also sent to the whole-figure
    // box.
    if (full || !unturned || !std::isfinite(sweep)) {
        ExtendBoxCircle(View, CX, CY, std::fabs(R), std::fabs(R1));
        return;
    }
    // With no turn, the ends follow directly from the angles, each axis with its own radius.
    double sx = CX + R * std::cos(Sa), sy = CY + R1 * std::sin(Sa);
    double ex = CX + R * std::cos(Ea), ey = CY + R1 * std::sin(Ea);
    ExtendBoxArc(View, sx, sy, ex, ey, CX, CY, R, R1);
}

// ---- Life cycle and pen ----

TDraw::TDraw() {
    InitFields();
    SetPen(clWhite, 1, psSolid);
}

TDraw::~TDraw() {
    ClearStacks();
}

// Sets state back to defaults without touching the entities or the pen; Reset empties Graph and
// TraceIndexes itself before calling this.
void TDraw::InitFields() {
    LayerVisible.set();
    CurLayer = 0;
    ClearStacks();
    LastIndex = -1;
    InitViewInfo(View);
    Modified = false;
}

void TDraw::Reset() {
    ClearStacks();
    Graph.Clear();
    TraceIndexes.Clear();
    InitFields();
}

// Undo records name slots in Graph, so they have to go whenever the entities do.
void TDraw::ClearStacks() {
    undo_.clear();
    redo_.clear();
    ZoomStack.Clear();
}

// Widths 0 to 7 are kept; anything else, such as -1 or 8, becomes 2.
void TDraw::SetPenWidth(int Width) {
    CurWidth = (Width < 0 || Width > MaxPenWidth) ? DefaultPenWidth : Width;
}

void TDraw::SetPen(TColor Color, int Width, uint8_t Style) {
    CurColor = Color;
    CurWidth = Width;
    CurStyle = Style;
}

// Graph.Count() also counts the empty slots left by deletions, so the entities present are counted
// one by one.
int TDraw::CountNodes() const {
    int n = 0;
    for (int i = 0; i < Graph.Count(); ++i)
        if (Graph.GetNode(i))
            ++n;
    return n;
}

// ---- Adding ----

int TDraw::addWithPen(std::unique_ptr<TGraphNode> node, int count) {
    node->SetAttributes(CurColor, CurWidth, CurStyle);
    node->SetLayer(CurLayer);
    return AddNode(std::move(node), false, count);
}

int TDraw::AddPoint(int Count, double X, double Y) {
    auto point = std::make_unique<TPointNode>();
    point->Cx = X;
    point->Cy = Y;
    ExtendBox(View, X, Y);
    return addWithPen(std::move(point), Count);
}

int TDraw::AddLine(int Count, double X1, double Y1, double X2, double Y2) {
    auto line = std::make_unique<TLineNode>();
    line->Sx = X1;
    line->Sy = Y1;
    line->Ex = X2;
    line->Ey = Y2;
    ExtendBox(View, X1, Y1);
    ExtendBox(View, X2, Y2);
    return addWithPen(std::move(line), Count);
}

int TDraw::AddCircle(double CX, double CY, double R) {
    auto circle = std::make_unique<TCircleNode>();
    circle->Cx = CX;
    circle->Cy = CY;
    circle->R = R;
    ExtendBoxCircle(View, CX, CY, R, R);
    return addWithPen(std::move(circle), 1);
}

int TDraw::AddArc(double X1, double Y1, double X2, double Y2, double CX, double CY, double R) {
    auto arc = std::make_unique<TArcNode>();
    arc->Sx = X1;
    arc->Sy = Y1;
    arc->Ex = X2;
    arc->Ey = Y2;
    arc->Cx = CX;
    arc->Cy = CY;
    arc->R = R;
    ExtendBoxArc(View, X1, Y1, X2, Y2, CX, CY, R, R);
    return addWithPen(std::move(arc), 1);
}

int TDraw::AddEllipse(double CX, double CY, double R, double R1, double Ra, double Sa, double Ea,
                      double Step) {
    auto ellipse = std::make_unique<TEllipseNode>();
    ellipse->Cx = CX;
    ellipse->Cy = CY;
    ellipse->R = R;
    ellipse->R1 = R1;
    ellipse->Ra = Ra;
    ellipse->Sa = Sa;
    ellipse->Ea = Ea;
    ellipse->Step = Step;
    ExtendBoxEllipse(View, CX, CY, R, R1, Ra, Sa, Ea);
    return addWithPen(std::move(ellipse), 1);
}

// The spline starts without points, so the box is not widened here. The returned index is what
// SetSplineData needs to fill it.
int TDraw::AddSpline() {
    return addWithPen(std::make_unique<TSplineNode>(), 1);
}

// Traces ignore the current pen and layer: the colour depends on OffType and the layer is
// TraceLayer. The index is also put in TraceIndexes, which PickNode searches first.
int TDraw::AddTrace(std::unique_ptr<TTraceNode> Trace, bool ToRedo, int Count) {
    if (!Trace)
        return -1;
    Trace->SetAttributes(Trace->OffType != 0 ? clYellow : clLime, 1, psSolid);
    Trace->SetLayer(TraceLayer);
    // A trace without elements has no box yet (its corners are still inverted).
    if (Trace->MinX <= Trace->MaxX && Trace->MinY <= Trace->MaxY) {
        ExtendBox(View, Trace->MinX, Trace->MinY);
        ExtendBox(View, Trace->MaxX, Trace->MaxY);
    }
    int index = AddNode(std::move(Trace), ToRedo, Count);
    TraceIndexes.Add(index);
    return index;
}

// Takes ownership of the entity and records it as added. The record needs just the slot number,
// since undoing an addition takes the entity out of Graph. Returns -1 on null, with nothing
// recorded.
int TDraw::AddNode(std::unique_ptr<TGraphNode> Node, bool ToRedo, int Count) {
    if (!Node)
        return -1;
    int index = Graph.AddNode(std::move(Node));
    pushRecord(ToRedo, daAdded, index, Count, nullptr);
    LastIndex = index;
    Modified = true;
    return index;
}

// Called once per fit point. Each call adds the point and sets both end points again, so the
// values of the last call remain. No undo record is made here; undoing the spline's addition
// removes it with its points.
void TDraw::SetSplineData(int Index, double X, double Y, double SX, double SY, double EX, double EY) {
    TSplineNode *spline = Graph.GetSpline(Index);
    if (!spline)
        return;
    spline->AddPoint(X, Y);
    // The curve no longer goes through all fit points.
    spline->Dirty = 1;
    ExtendBox(View, X, Y);
    spline->ExtendBox(X, Y);
    spline->SetStartPoint(SX, SY);
    spline->SetEndPoint(EX, EY);
    Modified = true;
}

// ---- View ----

void TDraw::SetViewSize(int Width, int Height, bool Fit) {
    // The screen origin goes to the middle of the canvas even without a fit; scale and offset then
    // stay as they were.
    View.OrgX = Width / 2;
    View.OrgY = Height / 2;
    if (!Fit)
        return;
    // Spans are taken in 64 bits because the difference of two ints can exceed the int range.
    int64_t spanX = int64_t(View.MaxX) - View.MinX;
    int64_t spanY = int64_t(View.MaxY) - View.MinY;
    // A flat or empty box would divide by zero, so a span of 0 or less counts as 1, and a small
    // height counts as at least 6.
    double dx = spanX <= 0 ? 1.0 : double(spanX);
    double dy = spanY <= 0 ? 1.0 : (spanY < MinFitHeight ? double(MinFitHeight) : double(spanY));
    double sx = Width / dx, sy = Height / dy;
    // The tighter axis decides. A box of 400 by 200 on an 800 by 600 canvas gives ratios 2 and 3,
    // so the scale is 0.9 * 2 = 1.8, leaving a tenth of the width free.
    double scale = FitMargin * (sx < sy ? sx : sy);
    // An empty paint box would leave no scale to divide tolerances by.
    if (scale > 0.0)
        View.Scale = scale;
    // The world centre of the box is paired with the screen centre set above.
    View.OffX = clampInt(View.MinX + spanX / 2);
    View.OffY = clampInt(View.MinY + spanY / 2);
}

void TDraw::Pan(int DX, int DY) {
    View.OrgX = clampInt(int64_t(View.OrgX) + DX);
    View.OrgY = clampInt(int64_t(View.OrgY) + DY);
}

// Steps are added, not multiplied: N = 10 raises the scale by 0.05 at any zoom. A result of zero
// or less becomes MinStepScale, because tolerances are divided by the scale.
void TDraw::ZoomStep(int N) {
    double scale = View.Scale + N * ZoomStepSize;
    if (scale <= 0.0)
        scale = MinStepScale;
    else if (scale > MaxScale)
        scale = MaxScale;
    View.Scale = scale;
}

void TDraw::SetScale(double Scale) {
    // NaN fails both comparisons below and would be stored, so it is turned away first.
    if (std::isnan(Scale))
        return;
    if (Scale > MaxScale)
        Scale = MaxScale;
    else if (Scale < MinSetScale)
        Scale = MinSetScale;
    View.Scale = Scale;
}

// Layer numbers from LayerCount up have no switch and count as shown. That check comes first, so
// LayerVisible is not asked about them.
bool TDraw::layerShown(uint8_t layer) const {
    return layer >= LayerCount || LayerVisible.test(layer);
}

// Turns pixels into world units, so picking feels the same at any zoom: 5 pixels at scale 2 are
// 2.5 units. The scale must not be zero.
double TDraw::worldTolerance(double tol) const {
    return tol / View.Scale;
}

void TDraw::Paint(TCanvas &Canvas) {
    DrawOrigin(Canvas, pmCopy);
    // The world box that the canvas shows, widened for pens and marks: entities wholly outside it
    // are skipped by their extents, so a zoomed view of a large drawing paints only what is seen.
    int width = 0, height = 0;
    // Without known bounds or a positive scale there is no box to test against, and every entity
    // on a shown layer is drawn.
    const bool bounded = Canvas.Bounds(width, height) && View.Scale > 0;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (bounded) {
        // Screen Y grows downwards and world Y upwards, so the top left corner yields x1 and y2
        // and the bottom right one x2 and y1. This keeps x1 below x2 and y1 below y2.
        ScreenToWorld(x1, y2, -PaintMargin, -PaintMargin, View);
        ScreenToWorld(x2, y1, width + PaintMargin, height + PaintMargin, View);
    }
    // An entity whose pen is wider than the margin could reach into view from outside the box, so
    // it is drawn regardless of its extents.
    auto hidden = [&](const TGraphNode &node) {
        return bounded && node.LineWidth <= PaintMargin && node.OutsideBox(x1, y1, x2, y2);
    };
    // Traces are set aside and drawn after the rest, so they lie on top whatever their slot
    // numbers. They are not tested against the box.
    std::vector<TGraphNode *> traces;
    for (int i = 0; i < Graph.Count(); ++i) {
        TGraphNode *node = Graph.GetNode(i);
        if (!node)
            continue;
        if (node->Layer == TraceLayer)
            traces.push_back(node);
        else if (layerShown(node->Layer) && !hidden(*node))
            node->Draw(Canvas, View, false);
    }
    if (layerShown(TraceLayer))
        for (TGraphNode *trace : traces)
            trace->Draw(Canvas, View, false);
}

// Draws the axes mark at world point 0,0. Its arms are fixed pixel lengths, so it keeps its size
// at any zoom. Pen, font and brush keep the settings made here.
void TDraw::DrawOrigin(TCanvas &Canvas, int PenMode) {
    int ox = 0, oy = 0;
    WorldToScreen(ox, oy, View, 0.0, 0.0);
    Canvas.Pen.Mode = PenMode;
    Canvas.Pen.Style = psSolid;
    Canvas.Pen.Width = 1;
    Canvas.Pen.Color = OriginColor;
    // X axis with its arrow head.
    Canvas.MoveTo(ox, oy);
    Canvas.LineTo(ox + 40, oy);
    Canvas.LineTo(ox + 30, oy + 10);
    Canvas.MoveTo(ox + 39, oy - 1);
    Canvas.LineTo(ox + 30, oy - 10);
    // Y axis.
    Canvas.MoveTo(ox, oy - 1);
    Canvas.LineTo(ox, oy - 40);
    Canvas.LineTo(ox - 10, oy - 30);
    Canvas.MoveTo(ox + 1, oy - 39);
    Canvas.LineTo(ox + 10, oy - 30);
    // Corner diagonal.
    Canvas.MoveTo(ox + 12, oy);
    Canvas.LineTo(ox, oy - 12);
    Canvas.Font.Color = clWhite;
    Canvas.Font.Size = 10;
    // The letters stand on the drawing itself: a brush left solid by an earlier paint (a centre
    // mark's) would give them a coloured back.
    Canvas.Brush.Style = bsClear;
    Canvas.TextOut(ox + 8, oy - 38, "y");
    Canvas.TextOut(ox + 25, oy - 18, "x");
    Canvas.TextOut(ox - 8, oy - 2, "o");
}

// ---- Pick and selection ----

void TDraw::paintOver(TCanvas &canvas, TGraphNode &node, std::optional<uint8_t> penStyle) {
    TColor color = node.Color;
    uint8_t style = node.PenStyle;
    node.Color = clBlack;
    if (penStyle)
        node.PenStyle = *penStyle;
    node.Draw(canvas, View, false);
    node.Color = color;
    node.PenStyle = style;
}

// Finds the first matching entity near the point, traces first, then the others by slot number.
// Entities already selected are skipped, so picking the same spot again reaches the one beneath.
// LastIndex changes only on a hit, and the canvas is used only when Select is set.
int TDraw::PickNode(TCanvas &Canvas, uint8_t Filter, double X, double Y, double Tol, bool Select) {
    double tol = worldTolerance(Tol);
    auto hit = [&](TGraphNode *node) {
        return node && layerShown(node->Layer) && !node->IsSelected() && node->IsNear(X, Y, tol);
    };
    int found = -1;
    if (Filter == pfAny || Filter == pfTrace)
        for (int k = 0; k < TraceIndexes.Count() && found < 0; ++k) {
            int index = TraceIndexes.Get(k);
            TGraphNode *node = Graph.GetNode(index);
            // TraceIndexes is not trimmed when a trace is deleted, so a listed slot may be empty
            // or hold another kind of entity. The tag is checked again for that reason.
            if (node && node->Tag == 'T' && hit(node))
                found = index;
        }
    // Traces that came back into a slot not listed in TraceIndexes are still found here.
    for (int i = 0; i < Graph.Count() && found < 0; ++i) {
        TGraphNode *node = Graph.GetNode(i);
        if (node && passesFilter(Filter, node->Tag) && hit(node))
            found = i;
    }
    if (found < 0)
        return -1;
    if (Select) {
        TGraphNode *node = Graph.GetNode(found);
        // The unselected look is blacked out before the flag is set, then the entity is drawn in
        // its new state.
        paintOver(Canvas, *node);
        node->SetSelected(true);
        node->Draw(Canvas, View, false);
    }
    LastIndex = found;
    return found;
}

// Returns the entity's slot number, not its position in the list. Layer visibility and selection
// are not looked at.
int TDraw::PickInList(const TIntList &List, double X, double Y, double Tol) {
    double tol = worldTolerance(Tol);
    for (int k = 0; k < List.Count(); ++k) {
        int index = List.Get(k);
        if (TGraphNode *node = Graph.GetNode(index); node && node->IsNear(X, Y, tol))
            return index;
    }
    return -1;
}

// The window replaces the selection on shown layers: entities outside it lose their flag. Those on
// hidden layers keep theirs.
void TDraw::SelectByWindow(TCanvas &Canvas, bool TracesOnly, double X1, double Y1, double X2, double Y2) {
    for (int i = 0; i < Graph.Count(); ++i) {
        TGraphNode *node = Graph.GetNode(i);
        if (!node || !layerShown(node->Layer))
            continue;
        bool inside = (!TracesOnly || node->Tag == 'T') && node->InRect(X1, Y1, X2, Y2);
        if (inside) {
            paintOver(Canvas, *node);
            node->SetSelected(true);
        } else {
            node->SetSelected(false);
        }
    }
}

void TDraw::UnselectAll() {
    for (int i = 0; i < Graph.Count(); ++i)
        if (TGraphNode *node = Graph.GetNode(i))
            node->SetSelected(false);
}

void TDraw::GetSelected(TIntList &List) const {
    GetSelectedIndexes(Graph, List);
}

// ---- Snap ----

void TDraw::CollectIntersections(TDoubleList &List) const {
    FindIntersections(Graph, List);
}

// Offers the cursor to each visible entity in slot order, and the first one that catches it wins,
// even if a later one is nearer. The origin and then the listed intersections get their turn when
// no entity has caught it.
bool TDraw::SnapPoint(int MX, int MY, double &X, double &Y, const TDoubleList &List, int OffX, int OffY,
                      uint8_t Mode, double Tol) {
    TCursorMover *mover = &Dialogs();
    for (int i = 0; i < Graph.Count(); ++i) {
        TGraphNode *node = Graph.GetNode(i);
        if (!node || !layerShown(node->Layer))
            continue;
        bool caught = false;
        switch (node->Tag) {
        case 'A':
            if (TArcNode *arc = Graph.GetArc(i))
                caught = CaptureArc(*arc, MX, MY, Tol, OffX, OffY, Mode, View, X, Y, mover);
            break;
        case 'C':
            if (TCircleNode *circle = Graph.GetCircle(i))
                caught = CaptureCircle(*circle, MX, MY, Tol, OffX, OffY, Mode, View, X, Y, mover);
            break;
        case 'E':
            if (TEllipseNode *ellipse = Graph.GetEllipse(i))
                caught = CaptureEllipse(*ellipse, MX, MY, Tol, OffX, OffY, Mode, View, X, Y, mover);
            break;
        case 'L':
            if (TLineNode *line = Graph.GetLine(i))
                caught = CaptureLine(*line, MX, MY, Tol, OffX, OffY, Mode, View, X, Y, mover);
            break;
        case 'P':
            if (TPointNode *point = Graph.GetPoint(i))
                caught = CapturePoint(*point, MX, MY, Tol, OffX, OffY, Mode, View, X, Y, mover);
            break;
        case 'S':
            if (TSplineNode *spline = Graph.GetSpline(i))
                caught = CaptureSpline(*spline, MX, MY, Tol, OffX, OffY, Mode, View, X, Y, mover);
            break;
        default: // traces are not snapped to
            break;
        }
        if (caught)
            return true;
    }
    return CaptureOrigin(MX, MY, Tol, OffX, OffY, View, X, Y, mover) ||
           CaptureIntersection(List, MX, MY, Tol, OffX, OffY, Mode, View, X, Y, mover);
}

// ---- Delete and undo ----

void TDraw::push(bool toRedo, TStackItem item) {
    // A new edit makes the redo history stale: its records name slots that may change now.
    if (!toRedo && !replaying_)
        redo_.clear();
    (toRedo ? redo_ : undo_).push_back(std::move(item));
}

void TDraw::pushRecord(bool toRedo, uint8_t kind, int index, int count, std::unique_ptr<TGraphNode> node) {
    // The entity goes below its record, so popping yields the record first, which tells the replay
    // what to do with the entity that follows.
    if (node)
        push(toRedo, TStackItem{std::nullopt, std::move(node)});
    push(toRedo, TStackItem{TDrawAction(kind, index, count), nullptr});
}

// Moves the entity out of Graph and onto a stack, which then owns it. Its selection is cleared
// first, so it comes back unselected. Modified is left as it was.
bool TDraw::DeleteNode(int Index, bool ToRedo, int Count) {
    TGraphNode *node = Graph.GetNode(Index);
    if (!node)
        return false;
    node->SetSelected(false);
    pushRecord(ToRedo, daDeleted, Index, Count, Graph.DeleteNode(Index));
    return true;
}

bool TDraw::DeleteSelected(TCanvas &Canvas) {
    // Each deletion carries the next number, so with three entities the top record holds 3 and one
    // undo brings all of them back. Selected entities on hidden layers are deleted too.
    int k = 1;
    for (int i = 0; i < Graph.Count(); ++i) {
        TGraphNode *node = Graph.GetNode(i);
        if (!node || !node->IsSelected())
            continue;
        Modified = true;
        node->SetSelected(false);
        paintOver(Canvas, *node, psDot);
        if (DeleteNode(i, false, k))
            ++k;
    }
    return k > 1;
}

// Stores a copy of the entity as it is now, so it has to be called before the entity is changed in
// place. On failure nothing is recorded.
bool TDraw::SaveForUndo(int Index, int Count) {
    const TGraphNode *node = Graph.GetNode(Index);
    if (!node)
        return false;
    std::unique_ptr<TGraphNode> copy = TGraphList::CloneNode(*node);
    if (!copy)
        return false;
    pushRecord(false, daChanged, Index, Count, std::move(copy));
    Modified = true;
    return true;
}

// Puts a new entity in an occupied slot and keeps the old one in the record, so undo can swap them
// back. An empty slot is refused.
bool TDraw::ReplaceNode(int Index, std::unique_ptr<TGraphNode> Node, int Count, bool ToRedo) {
    if (!Node || !Graph.GetNode(Index))
        return false;
    pushRecord(ToRedo, daChanged, Index, Count, Graph.PutNode(Index, std::move(Node)));
    return true;
}

// Writes a record without touching Graph. An added record carries no entity, so one passed along
// is destroyed; the other accepted kinds need one.
bool TDraw::PushAction(int Index, std::unique_ptr<TGraphNode> Node, int Count, bool ToRedo, uint8_t Kind) {
    if (Kind == daAdded)
        Node.reset();
    else if (Kind > daDeleted || !Node)
        return false;
    pushRecord(ToRedo, Kind, Index, Count, std::move(Node));
    return true;
}

// Brings a deleted entity back into its old slot, so that older records naming this slot still
// fit. If the slot is occupied or out of range, the entity gets a new one and the result is false.
bool TDraw::restoreNode(int index, std::unique_ptr<TGraphNode> node, bool toRedo, int count) {
    if (index < 0 || index >= Graph.Count() || Graph.GetNode(index)) {
        AddNode(std::move(node), toRedo, count);
        return false;
    }
    // The slot is taken again: its number leaves the free-slot stack.
    std::vector<int> kept;
    int slot = 0;
    while (Graph.FreeSlots.Pop(slot))
        if (slot != index)
            kept.push_back(slot);
    // Pushing back in reverse keeps the stack order. With 2, 5, 7 (7 on top) and index 5, the pops
    // keep 7 and 2, then 2 and 7 go back.
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        Graph.FreeSlots.Push(*it);
    Graph.PutNode(index, std::move(node));
    // The reverse of a restored deletion is an addition, so replaying this record deletes the
    // entity again.
    pushRecord(toRedo, daAdded, index, count, nullptr);
    LastIndex = index;
    Modified = true;
    return true;
}

bool TDraw::Undo() {
    return Modified && UndoRedo(true);
}

bool TDraw::Redo() {
    return Modified && UndoRedo(false);
}

// Replays one step from the top of the source stack and writes its reverse to the other. Say
// entities 3 and 8 were deleted with counts 1 and 2: undo reads 2, restores 8, then 3, and leaves
// added records with 1 and 2. Redo then deletes 3 first and 8 second, which rebuilds the original
// undo order.
bool TDraw::UndoRedo(bool IsUndo) {
    if (!Modified)
        return false;
    TStack &source = IsUndo ? undo_ : redo_;
    const bool toRedo = IsUndo;
    // Clears the flag on every way out of the function, so later edits drop the redo history
    // again.
    struct TReplay {
        bool &flag;
        explicit TReplay(bool &f) : flag(f) { flag = true; }
        ~TReplay() { flag = false; }
    } replay(replaying_);

    // Records made here count 1, 2, 3 ... so the top one holds the whole step.
    int made = 0;
    // Records left in this step. Only the topmost record sets it, and a count of 0 or less is read
    // as 1. An entity and its record together use up one.
    int n = 0;
    bool started = false;
    int kind = -1, index = -1;
    const size_t available = source.size();
    for (size_t popped = 0; popped < available; ++popped) {
        TStackItem item = std::move(source.back());
        source.pop_back();
        if (item.Action) {
            if (!started) {
                n = item.Action->Count > 0 ? item.Action->Count : 1;
                started = true;
            }
            kind = item.Action->Kind;
            index = item.Action->Index;
            if (kind > daDeleted)
                break;
            // An added record has no entity below it, so it is carried out at once. The other
            // kinds wait for the next item popped.
            if (kind == daAdded) {
                // If the slot is already empty, nothing is recorded and made stays put, which
                // keeps the new counts without gaps.
                if (DeleteNode(index, toRedo, made + 1))
                    ++made;
                if (--n < 1)
                    break;
            }
            continue;
        }
        if (kind == daDeleted) {
            bool ownSlot = restoreNode(index, std::move(item.Node), toRedo, made + 1);
            ++made;
            // The entity now sits in another slot than the records name, so the replay stops here
            // and leaves the rest on the source stack.
            if (!ownSlot)
                break;
        } else if (kind == daChanged) {
            if (!Graph.GetNode(index)) {
                // Nothing left to change back: the entity comes back as an added one.
                AddNode(std::move(item.Node), toRedo, made + 1);
                ++made;
                break;
            }
            // The entity being replaced goes into the new record, so undo and redo swap the same
            // two states back and forth.
            ReplaceNode(index, std::move(item.Node), made + 1, toRedo);
            ++made;
        } else {
            break; // an entity without its record
        }
        // The record is used up; an entity popped next without its own record then ends the
        // replay.
        kind = -1;
        if (--n < 1)
            break;
    }
    // Tells whether more steps remain on this stack, not whether something was changed: undoing
    // the last step returns false.
    return !source.empty();
}
