/*
 * Builds a cutting path as a chain of elements in a main and a second list, then draws, picks,
 * transforms, marks and stores it. Entities join only where one of their ends meets the chain end,
 * and an accepted one moves that end to its far side. Drawing, hit tests and the text report share
 * one forward walk over both lists, telling special points, plain elements and four-axis ones (an
 * XY and a UV part) apart by kind. The whole-number box grows with the chain and follows the
 * transforms. Saving and loading must keep one field order.
 */
#include "geometry/TraceNode.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "geometry/FigureUnit.h"
#include "platform/SysUtils.h"

namespace {

constexpr double WorkEps = 0.0001;
constexpr int MarkRadius = 3;        // pixels
constexpr int64_t MarkLimit = 32767; // twice a screen coordinate must stay below it
constexpr int ShortArcPixels = 4;
constexpr double ShortArcSweep = 4.0; // degrees
constexpr int ChainDigits = 3;
constexpr double TaperRadiusEps = 0.00001;

TColor markColor(uint8_t kind) {
    switch (kind) {
    case tkEparPoint:
        return clFuchsia;
    case tkClearAngle:
        return clWhite;
    case tkPausePoint:
        return clYellow;
    case tkCorresponding:
        return clRed;
    default:
        return clAqua;
    }
}

// Sense 2 runs clockwise and 3 counter-clockwise, as ccwEnds shows; every other value is handled
// as a straight line.
bool isArc(uint8_t sense) {
    return sense == 2 || sense == 3;
}

// An arc part's ends in counter-clockwise order.
void ccwEnds(uint8_t sense, double sx, double sy, double ex, double ey, double &ax, double &ay, double &bx,
             double &by) {
    // Sense 3 already runs counter-clockwise, so its ends stay; for sense 2 they change places.
    // The arc routines get no direction, so unswapped ends would mean the other part of the
    // circle.
    if (sense == 3) {
        ax = sx, ay = sy, bx = ex, by = ey;
    } else {
        ax = ex, ay = ey, bx = sx, by = sy;
    }
}

void drawArcPart(TCanvas &canvas, const TViewInfo &view, uint8_t sense, double sx, double sy, double ex,
                 double ey, double cx, double cy, double r) {
    double ax, ay, bx, by;
    ccwEnds(sense, sx, sy, ex, ey, ax, ay, bx, by);
    int asx, asy, bsx, bsy;
    WorldToScreen(asx, asy, view, ax, ay);
    WorldToScreen(bsx, bsy, view, bx, by);
    // A tiny arc is drawn as its chord. The ends of an almost full circle are close together too,
    // so the sweep must also be small, and ends that coincide are kept out because a full circle
    // would shrink to a dot. Pixels (100,100) and (102,101) are 2 + 1 = 3 apart, below 4, and pass
    // the first test.
    if (std::llabs(int64_t(asx) - bsx) + std::llabs(int64_t(asy) - bsy) < ShortArcPixels &&
        VertexAngle(ax, ay, bx, by, cx, cy) <= ShortArcSweep && !SamePoint(ax, ay, bx, by, WorkEps)) {
        DrawWorldLine(canvas, view, ax, ay, bx, by);
        return;
    }
    DrawWorldArc(canvas, view, cx, cy, r, ax, ay, bx, by);
}

void drawPart(TCanvas &canvas, const TViewInfo &view, uint8_t sense, double sx, double sy, double ex,
              double ey, double cx, double cy, double r) {
    if (isArc(sense))
        drawArcPart(canvas, view, sense, sx, sy, ex, ey, cx, cy, r);
    else
        DrawWorldLine(canvas, view, sx, sy, ex, ey);
}

// A 3-pixel circle about the point in the given pen colour and mode; the pen's colour and mode
// are restored afterwards.
void drawMark(TCanvas &canvas, const TViewInfo &view, double x, double y, TColor color) {
    int sx, sy;
    WorldToScreen(sx, sy, view, x, y);
    // Doubled in 64 bits, so the test itself cannot overflow: 16383 gives 32766 and is drawn,
    // 16384 gives 32768 and is skipped.
    if (2 * int64_t(sx) >= MarkLimit || 2 * int64_t(sy) >= MarkLimit)
        return;
    TColor savedColor = canvas.Pen.Color;
    int savedMode = canvas.Pen.Mode;
    canvas.Pen.Color = color;
    canvas.Pen.Mode = pmCopy;
    canvas.Ellipse(sx - MarkRadius, sy - MarkRadius, sx + MarkRadius, sy + MarkRadius);
    canvas.Pen.Color = savedColor;
    canvas.Pen.Mode = savedMode;
}

bool partNear(uint8_t sense, double sx, double sy, double ex, double ey, double cx, double cy, double r,
              double x, double y, double tol) {
    if (!isArc(sense))
        return SegmentNearPoint(sx, sy, ex, ey, x, y, tol);
    double ax, ay, bx, by;
    ccwEnds(sense, sx, sy, ex, ey, ax, ay, bx, by);
    return ArcNearPoint(cx, cy, r, ax, ay, bx, by, x, y, tol);
}

bool partInside(uint8_t sense, double sx, double sy, double ex, double ey, double cx, double cy, double r,
                double x1, double y1, double x2, double y2) {
    // Both ends inside are enough for a line, because a rectangle has no dents. An arc can bulge
    // out past its ends, so its surrounding box is tested below.
    if (!isArc(sense))
        return PointInRect(sx, sy, x1, y1, x2, y2) && PointInRect(ex, ey, x1, y1, x2, y2);
    double ax, ay, bx, by;
    ccwEnds(sense, sx, sy, ex, ey, ax, ay, bx, by);
    return ArcBoxInRect(ax, ay, bx, by, cx, cy, r, r, x1, y1, x2, y2);
}

bool partCrosses(uint8_t sense, double sx, double sy, double ex, double ey, double cx, double cy, double r,
                 double x1, double y1, double x2, double y2) {
    const double edges[4][4] = {{x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}};
    double ax, ay, bx, by, px = 0, py = 0, qx = 0, qy = 0;
    ccwEnds(sense, sx, sy, ex, ey, ax, ay, bx, by);
    for (const auto &e : edges) {
        int code = isArc(sense) ? SegmentArcIntersect(e[0], e[1], e[2], e[3], cx, cy, r, ax, ay, bx, by, px,
                                                      py, qx, qy)
                                : SegmentIntersect(sx, sy, ex, ey, e[0], e[1], e[2], e[3], px, py);
        if (code >= 2)
            return true;
    }
    return false;
}

bool hasUV(const TTraceElement &e) {
    return e.Kind >= tkLineLine && e.Kind <= tkArcArc;
}

// Calls test on the XY part and, for four-axis elements, on the UV part.
template <class Test> bool xyThenUV(const TTraceElement &e, bool both, Test test) {
    bool xy = test(e.XYSense, e.Sx, e.Sy, e.Ex, e.Ey, e.Cx, e.Cy, e.R);
    if (!hasUV(e))
        return xy;
    bool uv = test(e.UVKind, e.Su, e.Sv, e.Eu, e.Ev, e.Cu, e.Cv, e.Ruv);
    return both ? (xy && uv) : (xy || uv);
}

void readRecords(TByteReader &r, TTraceList &list, int32_t count, int &last) {
    if (count < 0) {
        r.MarkDamaged();
        return;
    }
    // Never more records than the data still holds.
    size_t avail = r.Remaining() / TraceRecordBytes;
    size_t n = std::min(size_t(count), avail);
    TTraceRecord rec;
    for (size_t i = 0; i < n; ++i)
        if (ReadTraceRecord(r, rec))
            list.AddRecord(rec);
    if (size_t(count) > avail) {
        ReadTraceRecord(r, rec); // reads nothing and marks the record as cut off
        last = 0;
    }
    if (!list.DropBrokenElements())
        r.MarkDamaged();
}

} // namespace

void TTraceNode::Clear() {
    MainList.Clear();
    SecondList.Clear();
}

// Sets the chain end only while the list is empty; later calls for that list do nothing. Both
// lists share this one chain end, so finish one list before beginning the other.
void TTraceNode::BeginChain(bool Second, double X, double Y) {
    if (list(Second).Count() == 0) {
        ChainEndX = X;
        ChainEndY = Y;
    }
}

bool TTraceNode::addChainPiece(TTraceList &l, TTraceElement e, uint8_t backKind, double sx, double sy,
                               double ex, double ey) {
    auto matches = [&](double x, double y) {
        return SameValueDigits(x, ChainEndX, ChainDigits) && SameValueDigits(y, ChainEndY, ChainDigits);
    };
    // The piece starts at the chain end itself, not at its own nearly equal point, so small
    // differences leave no gap in the path.
    e.Sx = ChainEndX;
    e.Sy = ChainEndY;
    if (matches(sx, sy)) {
        e.Ex = ex;
        e.Ey = ey;
    } else if (matches(ex, ey)) {
        // Reversing an arc swaps its ends and its direction together. With the chain end at
        // (10,0), a counter-clockwise arc from (0,0) to (10,0) is stored as a clockwise one from
        // (10,0) to (0,0); changing only one of them would give the other part of the circle.
        e.Kind = e.XYSense = backKind;
        e.Ex = sx;
        e.Ey = sy;
    } else {
        return false;
    }
    l.AddElement(e);
    ChainEndX = e.Ex;
    ChainEndY = e.Ey;
    return true;
}

bool TTraceNode::addPolylinePiece(TTraceList &l, const TDoubleList &points, uint8_t cutKind, uint8_t flag) {
    int n = points.Count();
    if (n == 0)
        return false;
    TDoubleItem firstItem, lastItem;
    points.First(firstItem);
    points.Last(lastItem);
    auto atEnd = [&](const TDoubleItem &p) {
        return IsEqual(p.X, ChainEndX, WorkEps) && IsEqual(p.Y, ChainEndY, WorkEps);
    };
    // The first point is tried first, so a closed polyline, whose two ends coincide, is followed
    // in its own direction.
    bool forward = atEnd(firstItem);
    if (!forward && !atEnd(lastItem))
        return false;
    TDoubleItem a, b;
    for (int i = 0; i + 1 < n; ++i) {
        points.Get(forward ? i : n - 1 - i, a);
        points.Get(forward ? i + 1 : n - 2 - i, b);
        l.AddRecord({tkLine, a.X, a.Y, b.X, b.Y, cutKind, flag});
    }
    const TDoubleItem &end = forward ? lastItem : firstItem;
    ChainEndX = end.X;
    ChainEndY = end.Y;
    return true;
}

bool TTraceNode::AddGraphNode(TGraphNode *Node, uint8_t CutKind, uint8_t Flag, bool Second) {
    if (!Node)
        return false;
    // The box is grown in a copy and written back only when the entity was added, since the cases
    // below extend it even for one that does not fit the chain.
    TViewInfo box;
    box.MinX = MinX;
    box.MinY = MinY;
    box.MaxX = MaxX;
    box.MaxY = MaxY;
    TTraceList &l = list(Second);
    bool added = false;
    TDoubleList points;
    switch (Node->Tag) {
    case 'L':
        if (auto *line = dynamic_cast<TLineNode *>(Node)) {
            // Seeding an empty list with the line's own start makes the first line match forwards.
            // Arcs do the same; ellipses and splines do not, so before one of them opens a list
            // the caller has to set the chain end through BeginChain.
            BeginChain(Second, line->Sx, line->Sy);
            TTraceElement e;
            e.Kind = e.XYSense = tkLine;
            e.CutKind = CutKind;
            e.Flag = Flag;
            added = addChainPiece(l, e, tkLine, line->Sx, line->Sy, line->Ex, line->Ey);
            ExtendBox(box, line->Sx, line->Sy);
            ExtendBox(box, line->Ex, line->Ey);
        }
        break;
    case 'A':
        if (auto *arc = dynamic_cast<TArcNode *>(Node)) {
            BeginChain(Second, arc->Sx, arc->Sy);
            // Forwards the arc's own counter-clockwise way, backwards clockwise.
            TTraceElement e;
            e.Kind = e.XYSense = tkArcCCW;
            e.CutKind = CutKind;
            e.Flag = Flag;
            e.Cx = arc->Cx;
            e.Cy = arc->Cy;
            e.R = arc->R;
            added = addChainPiece(l, e, tkArcCW, arc->Sx, arc->Sy, arc->Ex, arc->Ey);
            // The box takes the arc's own ends, not the stored element's, because they are in
            // counter-clockwise order even when the chain runs through the arc backwards.
            ExtendBoxArc(box, arc->Sx, arc->Sy, arc->Ex, arc->Ey, arc->Cx, arc->Cy, arc->R, arc->R);
        }
        break;
    case 'E':
        if (auto *ellipse = dynamic_cast<TEllipseNode *>(Node)) {
            ellipse->ToPolyline(&points);
            added = addPolylinePiece(l, points, CutKind, Flag);
            ExtendBoxCircle(box, ellipse->Cx, ellipse->Cy, ellipse->R, ellipse->R1);
        }
        break;
    case 'S':
        if (auto *spline = dynamic_cast<TSplineNode *>(Node)) {
            spline->ToPolyline(&points);
            added = addPolylinePiece(l, points, CutKind, Flag);
            // A spline from a file has no fit-point box; its curve still counts.
            if (spline->MinX <= spline->MaxX && spline->MinY <= spline->MaxY) {
                ExtendBox(box, spline->MinX, spline->MinY);
                ExtendBox(box, spline->MaxX, spline->MaxY);
            }
            TDoubleItem p;
            for (int i = 0; i < points.Count(); ++i) {
                points.Get(i, p);
                ExtendBox(box, p.X, p.Y);
            }
        }
        break;
    default:
        break;
    }
    if (added) {
        MinX = box.MinX;
        MinY = box.MinY;
        MaxX = box.MaxX;
        MaxY = box.MaxY;
    }
    return added;
}

// Goes past the chain: neither the chain end nor the box changes, so a later AddGraphNode still
// continues from the old end.
bool TTraceNode::AddElement(const TTraceElement &Elem, bool Second) {
    return list(Second).AddElement(Elem);
}

bool TTraceNode::CombineTraces(TTraceNode *Other) {
    if (!Other)
        return false;
    double dx, dy;
    TTraceList::StartOffset(dx, dy, MainList, Other->MainList);
    // Merging goes into temporary lists; the members are replaced only after both merges have
    // succeeded, or a failing second one would leave a half-merged trace.
    TTraceList mainMerged, secondMerged;
    if (!mainMerged.SyncLists(MainList, Other->MainList, dx, dy) ||
        !secondMerged.SyncLists(SecondList, Other->SecondList, dx, dy))
        return false;
    MainList.Assign(mainMerged);
    SecondList.Assign(secondMerged);
    return true;
}

void TTraceNode::GetStartPoint(double &X, double &Y) {
    MainList.GetStartPoint(X, Y);
}

void TTraceNode::GetChainEnd(double &X, double &Y) const {
    X = ChainEndX;
    Y = ChainEndY;
}

// ---- Walking ----

bool TTraceNode::First() {
    // NextElement enters the second list without rewinding it, so both are rewound here. The
    // answer speaks for the main list only.
    SecondList.First();
    return MainList.First();
}

bool TTraceNode::Last() {
    // Both calls are made before the or; joined directly, a true from the main list would skip
    // positioning the second.
    bool main = MainList.Last();
    bool second = SecondList.Last();
    return main || second;
}

// Switches InSecond to true when the main list has run out and never back, so a walk has to start
// with false and keep passing the same variable.
bool TTraceNode::NextElement(bool &InSecond) {
    if (!InSecond) {
        if (MainList.SeekElementBack())
            return true;
        InSecond = true;
    }
    return SecondList.SeekElementBack();
}

bool TTraceNode::PriorElement(bool InSecond) {
    return list(InSecond).SeekElementBack();
}

bool TTraceNode::GetElement(bool InSecond, bool Advance, TTraceElement &Elem) {
    return list(InSecond).GetElement(Advance, Elem);
}

// Uses the lists' own cursors, so a visitor must not start another walk, and a caller stepping
// through the trace itself loses its place when it calls Draw, IsNear, InRect or GetInfo. A false
// from the visitor ends the whole walk, not just the current list.
template <class Visit> void TTraceNode::walk(Visit visit) {
    First();
    bool inSecond = false;
    TTraceElement e;
    while (NextElement(inSecond)) {
        GetElement(inSecond, true, e);
        if (!visit(e))
            return;
    }
}

// ---- Special points ----

bool TTraceNode::SetSpecialPoint(TTraceRecord Rec, uint8_t Flag, double X, double Y) {
    Rec.CutKind = 1;
    Rec.Flag = Flag;
    return MainList.SetMarkerAt(Rec, X, Y) || SecondList.SetMarkerAt(Rec, X, Y);
}

bool TTraceNode::SetPausePoint(uint8_t Flag, double Value, double X, double Y) {
    return SetSpecialPoint({tkPausePoint, Value, 0, X, Y, 1, Flag}, Flag, X, Y);
}

bool TTraceNode::SetTaperPoint(uint8_t Kind, bool HasRadius, uint8_t Flag, double Radius, double Angle,
                               double X, double Y) {
    if (Kind < tkTaperOff || Kind > tkTaperRight)
        return false;
    double a = Kind == tkTaperOff ? 0.0 : Angle;
    // Zero means that no radius was given, so a given one is stored one higher: radius 2.5 becomes
    // 3.5 and radius 0 becomes 1.0. Radii up to TaperRadiusEps, negative ones too, also become
    // 1.0.
    double b = !HasRadius ? 0.0 : Radius > TaperRadiusEps ? Radius + 1.0 : 1.0;
    return SetSpecialPoint({Kind, a, b, X, Y, 1, Flag}, Flag, X, Y);
}

bool TTraceNode::SetEparPoint(int Number, uint8_t Flag, double X, double Y) {
    return SetSpecialPoint({tkEparPoint, double(Number), 0, X, Y, 1, Flag}, Flag, X, Y);
}

bool TTraceNode::SetCorrespondingPoint(uint8_t Flag, double X, double Y) {
    return SetSpecialPoint({tkCorresponding, 0, 0, X, Y, 1, Flag}, Flag, X, Y);
}

bool TTraceNode::SetClearAnglePoint(uint8_t Value, uint8_t Flag, double X, double Y) {
    return SetSpecialPoint({tkClearAngle, double(Value), 0, X, Y, 1, Flag}, Flag, X, Y);
}

bool TTraceNode::DeleteSpecialPoint(uint8_t Flag, double X, double Y) {
    return SetSpecialPoint({tkDeletePoint, 0, 0, X, Y, 1, Flag}, Flag, X, Y);
}

bool TTraceNode::RoundCorner(uint8_t Mode, double X1, double Y1, double X2, double Y2, double R, double R2,
                             double Depth, double Width) {
    return MainList.RoundCorner(Mode, X1, Y1, X2, Y2, R, R2, Depth, Width);
}

// ---- Drawing and hit tests ----

void TTraceNode::DrawPointMark(TCanvas &Canvas, const TViewInfo &View, double X, double Y) {
    drawMark(Canvas, View, X, Y, clBlack);
}

void TTraceNode::Draw(TCanvas &Canvas, const TViewInfo &View, bool) {
    SetPen(Canvas, false);
    walk([&](const TTraceElement &e) {
        if (IsSpecialKind(e.Kind)) {
            drawMark(Canvas, View, e.Ex, e.Ey, markColor(e.Kind));
            return true;
        }
        // Any other kind ends the walk, so nothing behind it is drawn; IsNear, InRect and GetInfo
        // stop at the same place.
        if (!IsHeadKind(e.Kind))
            return false;
        drawPart(Canvas, View, e.XYSense, e.Sx, e.Sy, e.Ex, e.Ey, e.Cx, e.Cy, e.R);
        if (hasUV(e))
            drawPart(Canvas, View, e.UVKind, e.Su, e.Sv, e.Eu, e.Ev, e.Cu, e.Cv, e.Ruv);
        return true;
    });
}

bool TTraceNode::IsNear(double X, double Y, double Tol) {
    bool hit = false;
    walk([&](const TTraceElement &e) {
        if (IsSpecialKind(e.Kind))
            return true;
        if (!IsHeadKind(e.Kind))
            return false;
        hit = xyThenUV(e, false,
                       [&](uint8_t s, double sx, double sy, double ex, double ey, double cx, double cy,
                           double r) { return partNear(s, sx, sy, ex, ey, cx, cy, r, X, Y, Tol); });
        return !hit;
    });
    return hit;
}

bool TTraceNode::IsOnNode(double, double) {
    return false;
}

bool TTraceNode::InRect(double X1, double Y1, double X2, double Y2) {
    // The order of the two X values picks the mode: X1 = 10, X2 = 50 selects by window, X1 = 50,
    // X2 = 10 by crossing.
    const bool window = X1 <= X2;
    bool any = false, all = true, selected = false;
    walk([&](const TTraceElement &e) {
        if (!IsHeadKind(e.Kind))
            return IsSpecialKind(e.Kind);
        any = true;
        bool inside =
            xyThenUV(e, true,
                     [&](uint8_t s, double sx, double sy, double ex, double ey, double cx, double cy,
                         double r) { return partInside(s, sx, sy, ex, ey, cx, cy, r, X1, Y1, X2, Y2); });
        if (window) {
            all = all && inside;
            return all;
        }
        // An element wholly inside meets no edge, so the crossing test alone would miss it.
        selected = inside || xyThenUV(e, false,
                                      [&](uint8_t s, double sx, double sy, double ex, double ey, double cx,
                                          double cy, double r) {
                                          return partCrosses(s, sx, sy, ex, ey, cx, cy, r, X1, Y1, X2, Y2);
                                      });
        return !selected;
    });
    // all starts out true, so without any an empty trace, or one holding only special points,
    // would be selected by every window.
    return any && (window ? all : selected);
}

// ---- Transforms ----

template <class Map> void TTraceNode::remapBox(Map map) {
    // A box with Min above Max, like the starting 999 and -999, is still empty; mapping its
    // corners would turn it into a real one.
    if (MinX > MaxX || MinY > MaxY)
        return;
    TViewInfo box;
    InitViewInfo(box);
    // A turn can make a different corner the outermost, so all four are mapped: 0 to 10 by 0 to 4,
    // turned 90 degrees counter-clockwise about the origin, becomes -4 to 0 by 0 to 10. Repeated
    // turns loosen the box: 10 by 10 turned by 45 degrees is about 14 wide, and turned back about
    // 20.
    const double corners[4][2] = {{double(MinX), double(MinY)},
                                  {double(MaxX), double(MinY)},
                                  {double(MaxX), double(MaxY)},
                                  {double(MinX), double(MaxY)}};
    for (const auto &c : corners) {
        double x = c[0], y = c[1];
        map(x, y);
        ExtendBox(box, x, y);
    }
    MinX = box.MinX;
    MinY = box.MinY;
    MaxX = box.MaxX;
    MaxY = box.MaxY;
}

void TTraceNode::Rotate(double Angle, double CX, double CY) {
    if (Angle < 0.0)
        Angle += 360.0;
    MainList.RotateBy(Angle, CX, CY);
    SecondList.RotateBy(Angle, CX, CY);
    remapBox([&](double &x, double &y) { RotatePoint(x, y, CX, CY, Angle, x, y); });
}

void TTraceNode::Move(double DX, double DY) {
    MainList.MoveBy(DX, DY);
    SecondList.MoveBy(DX, DY);
    // Both ends of an axis move by the same rounded amount, so an empty box stays empty without a
    // test like the one in remapBox. Results beyond the int range stop at its limit.
    auto shift = [](int &v, double d) { v = int(std::clamp<int64_t>(v + RoundEx(d), INT32_MIN, INT32_MAX)); };
    shift(MinX, DX);
    shift(MaxX, DX);
    shift(MinY, DY);
    shift(MaxY, DY);
}

void TTraceNode::Mirror(double X1, double Y1, double X2, double Y2) {
    MainList.MirrorBy(X1, Y1, X2, Y2);
    SecondList.MirrorBy(X1, Y1, X2, Y2);
    remapBox([&](double &x, double &y) { MirrorPoint(x, y, X1, Y1, X2, Y2, x, y); });
    // A reflection turns left into right along the path, so the two codes change places; 0 stays
    // 0.
    if (Offset == 41)
        Offset = 42;
    else if (Offset == 42)
        Offset = 41;
}

void TTraceNode::Assign(const TGraphNode &Source) {
    TGraphNode::Assign(Source);
    auto *trace = dynamic_cast<const TTraceNode *>(&Source);
    if (!trace || trace == this)
        return;
    Offset = trace->Offset;
    OffType = trace->OffType;
    OptionIndex = trace->OptionIndex;
    Partitioned = trace->Partitioned;
    MinX = trace->MinX;
    MinY = trace->MinY;
    MaxX = trace->MaxX;
    MaxY = trace->MaxY;
    MainList.Assign(trace->MainList);
    SecondList.Assign(trace->SecondList);
    TTraceRecord start = trace->MainList.Record(0);
    ChainEndX = trace->MainList.Count() ? start.A : 0.0;
    ChainEndY = trace->MainList.Count() ? start.B : 0.0;
}

void TTraceNode::GetInfo(std::vector<std::string> &Strings, bool WithName) {
    if (WithName)
        Strings.push_back("Name = Trace");
    TGraphNode::GetInfo(Strings, false);
    if (Offset == 41)
        Strings.push_back("Offset = Left");
    else if (Offset == 42)
        Strings.push_back("Offset = Right");
    Strings.push_back(OffType ? "OffType = In" : "OffType = Out");
    Strings.push_back(Format("Option Index = %d", OptionIndex));
    auto coords = [&](const char *first, const char *second, double a, double b) {
        Strings.push_back(Format("%s = %10.5f %s = %10.5f", first, a, second, b));
    };
    walk([&](const TTraceElement &e) {
        if (!IsHeadKind(e.Kind))
            return IsSpecialKind(e.Kind);
        if (e.CutKind == 3)
            Strings.push_back("Cut Line");
        else if (e.CutKind == 0)
            Strings.push_back("Cutin Line");
        else if (e.CutKind == 2)
            Strings.push_back("Cutout Line");
        // In the combined kinds the first half names the XY part and the second the UV part:
        // tkArcLine is an arc in XY and a line in UV.
        bool xyArc = e.Kind == tkArcCW || e.Kind == tkArcCCW || e.Kind == tkArcLine || e.Kind == tkArcArc;
        Strings.push_back(xyArc ? "Trace Arc XY" : "Trace Line XY");
        coords("Sx", "Sy", e.Sx, e.Sy);
        coords("Ex", "Ey", e.Ex, e.Ey);
        if (xyArc) {
            coords("Cx", "Cy", e.Cx, e.Cy);
            Strings.push_back(Format("R  = %10.5f", e.R));
        }
        if (hasUV(e)) {
            bool uvArc = e.Kind == tkLineArc || e.Kind == tkArcArc;
            Strings.push_back(uvArc ? "Trace Arc UV" : "Trace Line UV");
            coords("Su", "Sv", e.Su, e.Sv);
            coords("Eu", "Ev", e.Eu, e.Ev);
            if (uvArc) {
                coords("Cu", "Cv", e.Cu, e.Cv);
                Strings.push_back(Format("R  = %10.5f", e.Ruv));
            }
        }
        Strings.push_back("");
        return true;
    });
}

// ---- Record ----

void TTraceNode::SaveToStream(TByteWriter &Stream) {
    // The common fields come first, then each list as a count and its records, then seven 32-bit
    // values. LoadFromStream goes by position alone, so a change here has to be matched there.
    saveCommon(Stream);
    for (TTraceList *l : {&MainList, &SecondList}) {
        Stream.WriteInt32(l->Count());
        for (int i = 0; i < l->Count(); ++i)
            WriteTraceRecord(Stream, l->Record(i));
    }
    for (int32_t v : {int32_t(Offset), int32_t(OptionIndex), int32_t(MinX), int32_t(MinY), int32_t(MaxX),
                      int32_t(MaxY), int32_t(OffType)})
        Stream.WriteInt32(v);
}

int TTraceNode::LoadFromStream(TByteReader &Stream) {
    int last = TGraphNode::LoadFromStream(Stream);
    int32_t n = 0;
    // last holds the result of the latest read, and 0 ends the load. The lists are emptied only
    // after the first count has arrived, so an earlier failure leaves the old path in place.
    if (!last || !(last = int(Stream.ReadInt32(n))))
        return last;
    Clear();
    readRecords(Stream, MainList, n, last);
    if (!last || !(last = int(Stream.ReadInt32(n))))
        return last;
    readRecords(Stream, SecondList, n, last);
    int32_t v = 0;
    // Position decides the meaning: 0 is Offset, 1 OptionIndex, 2 to 5 the box and 6 OffType. If a
    // read fails, the fields from there on keep their earlier values.
    for (int field = 0; last && field < 7; ++field) {
        if (!(last = int(Stream.ReadInt32(v))))
            break;
        switch (field) {
        case 0:
            Offset = uint8_t(v);
            break;
        case 1:
            OptionIndex = v;
            break;
        case 2:
            MinX = v;
            break;
        case 3:
            MinY = v;
            break;
        case 4:
            MaxX = v;
            break;
        case 5:
            MaxY = v;
            break;
        default:
            OffType = uint8_t(v);
            break;
        }
    }
    return last;
}
