/*
 * Picks from a list of candidate points those that lie on one line, arc or circle and hands them
 * back in the order in which they are met along it. The three crossing functions share one path:
 * collect filters the points and drops repeats, then shellSort orders what is left by distance
 * from the start or by angle about the centre. The remaining functions list the selected slots and
 * decide which end of a picked entity moves.
 */
#include "geometry/GraphEdit.h"

#include "geometry/FigureUnit.h"

namespace {

constexpr double SameEps = 0.0001;

// Appends the points that pass the test, each once.
template <class OnEntity> void collect(const TDoubleList &points, TDoubleList &result, OnEntity onEntity) {
    // Result is emptied before Points is read, so the two must be different lists.
    result.Clear();
    TDoubleItem p, q;
    for (int i = 0; i < points.Count(); ++i) {
        points.Get(i, p);
        if (!onEntity(p.X, p.Y))
            continue;
        bool repeated = false;
        for (int j = 0; j < result.Count() && !repeated; ++j) {
            result.Get(j, q);
            repeated = IsEqual(p.X, q.X, SameEps) && IsEqual(p.Y, q.Y, SameEps);
        }
        if (!repeated)
            result.Add(0, p.X, p.Y);
    }
}

// Shell sort by a key: gap Count div 2, halved after each pass, insertion within a gap.
template <class Key> void shellSort(TDoubleList &list, Key key) {
    // For 5 items the gaps are 2 and 1; with fewer than two items no pass runs. The key is worked
    // out anew at each comparison.
    const int n = list.Count();
    for (int gap = n / 2; gap > 0; gap /= 2)
        for (int i = gap; i < n; ++i)
            for (int j = i; j >= gap && key(*list.GetItem(j - gap)) > key(*list.GetItem(j)); j -= gap)
                list.Exchange(j - gap, j);
}

void append(TDoubleList &to, const TDoubleList &from) {
    TDoubleItem p;
    for (int i = 0; i < from.Count(); ++i) {
        from.Get(i, p);
        to.Add(0, p.X, p.Y);
    }
}

} // namespace

void GetSelectedIndexes(const TGraphList &Graph, TIntList &List) {
    List.Clear();
    for (int i = 0; i < Graph.Count(); ++i)
        if (const TGraphNode *node = Graph.GetNode(i); node && node->IsSelected())
            List.Add(i);
}

void SortPointsByAngle(TDoubleList &List, double CX, double CY) {
    shellSort(List, [&](const TDoubleItem &p) { return LineAngle(p.X, p.Y, CX, CY); });
}

bool LineCrossPoints(const TLineNode &Line, const TDoubleList &Points, TDoubleList &Result) {
    collect(Points, Result, [&](double x, double y) {
        return PointOnSegment(x, y, Line.Sx, Line.Sy, Line.Ex, Line.Ey, false);
    });
    shellSort(Result, [&](const TDoubleItem &p) { return Distance(Line.Sx, Line.Sy, p.X, p.Y); });
    return Result.Count() > 0;
}

bool ArcCrossPoints(const TArcNode &Arc, const TDoubleList &Points, TDoubleList &Result) {
    collect(Points, Result, [&](double x, double y) {
        return PointOnArc(x, y, Arc.Cx, Arc.Cy, Arc.R, Arc.Sx, Arc.Sy, Arc.Ex, Arc.Ey, false);
    });
    if (Result.Count() < 2)
        return Result.Count() > 0;
    const double start = LineAngle(Arc.Sx, Arc.Sy, Arc.Cx, Arc.Cy);
    const double end = LineAngle(Arc.Ex, Arc.Ey, Arc.Cx, Arc.Cy);
    // With start 30 and end 120, ascending angles already follow the sweep. With start 300 and end
    // 60 they do not: crossings at 10 and 350 must come out as 350, 10.
    if (start < end || IsEqual(start, end, SameEps)) {
        SortPointsByAngle(Result, Arc.Cx, Arc.Cy);
        return true;
    }
    // The arc passes angle 0: the points above the start angle come first, then those below the end.
    TDoubleList before, after;
    TDoubleItem p;
    for (int i = 0; i < Result.Count(); ++i) {
        Result.Get(i, p);
        double a = LineAngle(p.X, p.Y, Arc.Cx, Arc.Cy);
        if (a > start)
            before.Add(0, p.X, p.Y);
        else if (a < end)
            after.Add(0, p.X, p.Y);
    }
    SortPointsByAngle(before, Arc.Cx, Arc.Cy);
    SortPointsByAngle(after, Arc.Cx, Arc.Cy);
    Result.Clear();
    append(Result, before);
    append(Result, after);
    return Result.Count() > 0;
}

bool CircleCrossPoints(const TCircleNode &Circle, const TDoubleList &Points, TDoubleList &Result) {
    collect(Points, Result, [&](double x, double y) {
        return PointOnEllipse(x, y, Circle.Cx, Circle.Cy, Circle.R, 0.0, 0.0);
    });
    SortPointsByAngle(Result, Circle.Cx, Circle.Cy);
    return Result.Count() > 0;
}

int GetStretchData(const TGraphList &Graph, int Index, double PX, double PY, double &CX, double &CY,
                   double &R, double &X, double &Y) {
    // Arcs are asked for before lines because GetLine also answers arcs. Only the outputs that
    // belong to the kind found are written; the others keep the caller's values.
    if (const TArcNode *arc = Graph.GetArc(Index)) {
        CX = arc->Cx;
        CY = arc->Cy;
        R = arc->R;
        // A larger angle from the start to the pick than from the pick to the end means the pick
        // is nearer the end, so the start is handed back as the fixed point.
        if (VertexAngle(arc->Sx, arc->Sy, PX, PY, arc->Cx, arc->Cy) >
            VertexAngle(PX, PY, arc->Ex, arc->Ey, arc->Cx, arc->Cy)) {
            X = arc->Sx;
            Y = arc->Sy;
            return 2;
        }
        X = arc->Ex;
        Y = arc->Ey;
        return -2;
    }
    if (const TLineNode *line = Graph.GetLine(Index)) {
        TDoublePoint m = MidPoint(line->Sx, line->Sy, line->Ex, line->Ey);
        // On a line from (0, 0) to (10, 0) a pick at 3 falls in the half from 0 to 5, so X, Y
        // become (10, 0).
        if (InSegmentRange(PX, PY, line->Sx, line->Sy, m.X, m.Y, true)) {
            X = line->Ex;
            Y = line->Ey;
            return -1;
        }
        X = line->Sx;
        Y = line->Sy;
        return 1;
    }
    // GetCircle also answers ellipses; the tag test keeps them out, so they end in 0.
    if (const TCircleNode *circle = Graph.GetCircle(Index); circle && circle->Tag == 'C') {
        CX = circle->Cx;
        CY = circle->Cy;
        return 3;
    }
    return 0;
}
