// Traces made without picking each contour, the contour tests of the trace command, copies of a
// circle's trace, and the edits of finished traces: special points, upper and lower contours and
// corners.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "drawing/DrawUnit.h"
#include "drawing/OptionFile.h"
#include "drawing/TypedRange.h"
#include "drawing/VexaGlobals.h"
#include "geometry/FigureUnit.h"
#include "geometry/GraphEdit.h"
#include "machine/Global.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

namespace {

// Contour ends meet when they agree to this many decimals.
constexpr int JoinDigits = 3;
// Radii of circles that share a trace.
constexpr double SameRadiusEps = 0.00001;

bool sameEnd(const TDoublePoint &a, const TDoublePoint &b) {
    return SameValueDigits(a.X, b.X, JoinDigits) && SameValueDigits(a.Y, b.Y, JoinDigits);
}

// Lines and arcs: the only kinds a contour polygon is built of.
const TLineNode *lineOrArc(const TGraphList &graph, int index) {
    const TGraphNode *node = graph.GetNode(index);
    return node && (node->Tag == 'L' || node->Tag == 'A') ? graph.GetLine(index) : nullptr;
}

TDoublePoint middleOf(const TLineNode &node) {
    if (node.Tag == 'A') {
        const auto &arc = static_cast<const TArcNode &>(node);
        return ArcMidPoint(arc.Sx, arc.Sy, arc.Ex, arc.Ey, arc.Cx, arc.Cy, arc.R);
    }
    return MidPoint(node.Sx, node.Sy, node.Ex, node.Ey);
}

// Walks a contour from the first entity's start S through the listed entities back to its end E
// and builds the polygon of two chords per entity. Each entity that joins is taken out of the
// list and handed to `joined`. True when the walk closed.
template <class Joined>
bool walkContour(const TGraphList &graph, const TLineNode &first, TIntList &rest, TDoubleList &poly,
                 Joined joined) {
    const TDoublePoint s{first.Sx, first.Sy}, e{first.Ex, first.Ey};
    TDoublePoint end = s;
    poly.Clear();
    poly.Add(0, s.X, s.Y);
    int i = 0;
    while (i < rest.Count()) {
        const int index = rest.Get(i);
        const TLineNode *node = lineOrArc(graph, index);
        bool took = false;
        if (node) {
            const TDoublePoint ns{node->Sx, node->Sy}, ne{node->Ex, node->Ey};
            const bool fromStart = sameEnd(ns, end);
            if (fromStart || sameEnd(ne, end)) {
                end = fromStart ? ne : ns;
                const TDoublePoint mid = middleOf(*node);
                poly.Add(0, mid.X, mid.Y);
                poly.Add(0, end.X, end.Y);
                rest.Delete(i);
                joined(index);
                took = true;
            }
        }
        if (sameEnd(end, e)) {
            const TDoublePoint mid = middleOf(first);
            poly.Add(0, mid.X, mid.Y);
            poly.Add(0, s.X, s.Y);
            return true;
        }
        // After a join the scan starts again from the first entry.
        i = took ? 0 : i + 1;
    }
    return false;
}

// The lead-in length in the drawing unit. A refused text is said and asked again, the text kept;
// False when the box then gives back what it showed (closed): nothing is traced.
bool askCutInLength(TDrawDialogs &dialogs, double &length) {
    const TTypedRange range = TypedRangeOf(TTypedKind::CutIn);
    const std::string prompt = std::string("Cut in length(") + DrawingUnitName() + ")";
    std::string shown = GetInchMode() ? "0.04" : "1";
    bool refused = false;
    for (;;) {
        const std::string typed = dialogs.InputBox("Cut in setting", prompt, shown);
        if (refused && typed == shown)
            return false;
        const std::string message = CheckTypedText(typed, range, length);
        if (message.empty())
            return true;
        dialogs.ShowWarning(message);
        refused = true;
        shown = typed;
    }
}

} // namespace

bool TDraw::NextClosedContour(TIntList &Selection, TIntList &Chain, double CutInLength,
                              TDoublePoint &WireStart, TDoublePoint &CutInPoint, uint8_t &Side,
                              TIntList *LeftOut) {
    Chain.Clear();
    if (LeftOut)
        LeftOut->Clear();
    if (Selection.Count() == 0)
        return false;
    const int firstIndex = Selection.Get(0);
    Selection.Delete(0);
    const TGraphNode *node = Graph.GetNode(firstIndex);
    if (node && node->Tag == 'C') {
        const auto *circle = Graph.GetCircle(firstIndex);
        const double a = std::sqrt(0.5);
        WireStart = {circle->Cx, circle->Cy};
        CutInPoint = {circle->Cx + circle->R * a, circle->Cy + circle->R * a};
        Side = OffsetRight; // cut clockwise from the centre: the inside
        Chain.Add(firstIndex);
        return true;
    }
    // Any other kind has no cut-in point that a lead-in could safely reach.
    const TLineNode *first = lineOrArc(Graph, firstIndex);
    if (!first)
        return false;

    TDoublePoint cutIn = middleOf(*first), a, b;
    bool candidates = true;
    if (first->Tag == 'L') {
        NormalOffsetPointsOnLine(first->Sx, first->Sy, first->Ex, first->Ey, cutIn.X, cutIn.Y, CutInLength,
                                 a.X, a.Y, b.X, b.Y);
    } else {
        const auto *arc = static_cast<const TArcNode *>(first);
        candidates = LineCircleIntersect(arc->Cx, arc->Cy, cutIn.X, cutIn.Y, cutIn.X, cutIn.Y, CutInLength,
                                         a.X, a.Y, b.X, b.Y);
    }

    Chain.Add(firstIndex);
    TDoubleList poly;
    const bool closed = walkContour(Graph, *first, Selection, poly, [&](int index) {
        Chain.Add(index);
        if (TGraphNode *joined = Graph.GetNode(index))
            joined->SetSelected(false);
    });
    // Neither candidate inside: the lead-in would have to come from somewhere across the part.
    const bool aInside = candidates && PointInPolygon(poly, a.X, a.Y);
    const bool bInside = candidates && !aInside && PointInPolygon(poly, b.X, b.Y);
    if (!closed || !(aInside || bInside)) {
        if (closed && LeftOut)
            for (int i = 0; i < Chain.Count(); ++i)
                LeftOut->Add(Chain.Get(i));
        Chain.Clear();
        return false;
    }
    WireStart = aInside ? a : b;
    CutInPoint = cutIn;
    // The cut runs from the cut-in point toward S; the wire goes to the wire start's side.
    Side = OffsetSideOfClick(cutIn, first->Sx - cutIn.X, first->Sy - cutIn.Y, WireStart);
    return true;
}

void TDraw::AutoTraces(TIntList &Selection) {
    GetSelectedIndexes(Graph, Selection);
    double length = 1.0;
    if (!askCutInLength(Dialogs(), length)) {
        Selection.Clear();
        return;
    }

    TIntList chain, made, leftOut;
    TDoublePoint wireStart, cutIn;
    const TDoublePoint none;
    uint8_t side = 0;
    int unreached = 0;
    while (Selection.Count() > 0) {
        chain.Clear();
        if (!NextClosedContour(Selection, chain, length, wireStart, cutIn, side, &leftOut)) {
            // Shown by its selection, so the operator sees which contour it is.
            for (int i = 0; i < leftOut.Count(); ++i)
                if (TGraphNode *node = Graph.GetNode(leftOut.Get(i)))
                    node->SetSelected(true);
            if (leftOut.Count() > 0)
                ++unreached;
            continue;
        }
        auto trace = std::make_unique<TTraceNode>();
        if (!MakeTrace(wireStart, cutIn, none, none, none, none, 0, 1, chain, false, 2, side, *trace))
            continue;
        trace->OffType = 1;
        TTraceNode *added = trace.get();
        const int index = AddTrace(std::move(trace), false, 1);
        added->OptionIndex = index;
        made.Add(index);
    }
    // They read the last trace parameters; a section left from an earlier trace of the slot would
    // give them its own.
    if (made.Count() > 0 && !EraseTraceOptions(made))
        Dialogs().ShowWarning(CannotWriteFileText(OptionFileName()));
    if (unreached > 0)
        Dialogs().ShowWarning(UnreachedContoursText(unreached, length));
}

std::string UnreachedContoursText(int Count, double CutInLength) {
    const std::string length = FloatToStr(CutInLength);
    if (Count == 1)
        return "1 closed contour got no trace: a cut-in of " + length +
               " does not reach inside it. It is left selected.";
    return std::to_string(Count) + " closed contours got no trace: a cut-in of " + length +
           " does not reach inside them. They are left selected.";
}

bool TDraw::ContourInsideTest(const TIntList &Chain, double X, double Y) const {
    const TGraphNode *node = Graph.GetNode(Chain.Get(0));
    if (Chain.Count() == 1 && node && node->Tag == 'C') {
        const auto *circle = Graph.GetCircle(Chain.Get(0));
        return PointInCircle(X, Y, circle->Cx, circle->Cy, circle->R);
    }
    // The outline follows arcs closely: a click just outside an arc is outside.
    std::vector<TDoublePoint> poly;
    int firstPoints = 0;
    return ContourOutline(Chain, poly, firstPoints) && PointInPolygon(std::span<const TDoublePoint>(poly), X, Y);
}

bool TDraw::CopyTraceToSameRadius(const TIntList &Chain, int TraceIndex) {
    const int firstIndex = Chain.Get(0);
    const TGraphNode *firstNode = Graph.GetNode(firstIndex);
    const TGraphNode *trace = Graph.GetNode(TraceIndex);
    if (!firstNode || firstNode->Tag != 'C' || !trace || trace->Tag != 'T')
        return true;
    bool optionsKept = true;
    const TCircleNode &first = *Graph.GetCircle(firstIndex);
    const double cx = first.Cx, cy = first.Cy, r = first.R;
    // Slots added below are traces, never circles: the count read once covers every circle.
    const int count = Graph.Count();
    for (int i = 0; i < count; ++i) {
        const TGraphNode *node = Graph.GetNode(i);
        if (i == firstIndex || !node || node->Tag != 'C')
            continue;
        const TCircleNode *circle = Graph.GetCircle(i);
        if (!IsEqual(circle->R, r, SameRadiusEps))
            continue;
        std::unique_ptr<TGraphNode> clone = TGraphList::CloneNode(*Graph.GetNode(TraceIndex));
        if (!clone)
            continue;
        clone->Move(circle->Cx - cx, circle->Cy - cy);
        auto *copy = static_cast<TTraceNode *>(clone.get());
        const int added = AddNode(std::move(clone), false, 0);
        // Its own section, so a saved drawing gives the copy its options back.
        copy->OptionIndex = added;
        if (!CopyTraceOption(TraceIndex, added))
            optionsKept = false;
    }
    return optionsKept;
}

bool TDraw::EditTrace(int Index, int Value, double X, double Y, int RadiusMode, double Amount, double Radius,
                      TCanvas &Canvas, uint8_t Mode) {
    TGraphNode *node = Graph.GetNode(Index);
    if (!node || node->Tag != 'T')
        return false;
    TTraceNode &trace = *Graph.GetTrace(Index);
    bool done = false;
    switch (Mode) {
    case 0:
        done = trace.SetPausePoint(0, Amount, X, Y);
        break;
    case 1: {
        const uint8_t kind = Value == 0 ? tkTaperLeft : Value == 2 ? tkTaperRight : tkTaperOff;
        const bool hasRadius = RadiusMode == 0 || RadiusMode == 1;
        done = trace.SetTaperPoint(kind, hasRadius, 0, Radius, Amount, X, Y);
        break;
    }
    case 2:
        done = trace.SetEparPoint(Value, 0, X, Y);
        break;
    case 3:
        done = trace.SetCorrespondingPoint(0, X, Y);
        break;
    case 4:
        done = trace.SetClearAnglePoint(uint8_t(Value), 0, X, Y);
        break;
    case 5:
        done = trace.DeleteSpecialPoint(0, X, Y);
        if (done)
            trace.DrawPointMark(Canvas, View, X, Y);
        break;
    default:
        break;
    }
    trace.Draw(Canvas, View, false);
    // The recovery file is written only while the drawing counts as changed.
    if (done)
        Modified = true;
    return done;
}

bool TDraw::CombineTraces(int Index1, int Index2) {
    const TGraphNode *a = Graph.GetNode(Index1), *b = Graph.GetNode(Index2);
    // A trace is never its own upper contour.
    if (Index1 == Index2 || !a || !b || a->Tag != 'T' || b->Tag != 'T')
        return false;
    if (!Graph.GetTrace(Index1)->CombineTraces(Graph.GetTrace(Index2)))
        return false;
    Modified = true;
    return true;
}

void TDraw::SetAllTraces(uint8_t Mode, double X1, double Y1, double X2, double Y2, double R, double R2,
                         double Depth, double Width) {
    for (int i = 0; i < Graph.Count(); ++i) {
        const TGraphNode *node = Graph.GetNode(i);
        if (!node || node->Tag != 'T')
            continue;
        if (Graph.GetTrace(i)->RoundCorner(Mode, X1, Y1, X2, Y2, R, R2, Depth, Width))
            Modified = true;
    }
}

bool TDraw::PickedLineIntersection(int Index, TDoublePoint &P, double CX, double CY, double R) const {
    const TGraphNode *node = Graph.GetNode(Index);
    if (!node || node->Tag != 'L')
        return false;
    const TLineNode &line = *Graph.GetLine(Index);
    TDoublePoint a, b;
    const int code =
        SegmentCircleIntersect(line.Sx, line.Sy, line.Ex, line.Ey, CX, CY, R, a.X, a.Y, b.X, b.Y);
    if (code != ccTouch && code != ccTouchOff)
        return false;
    P = a;
    return true;
}
