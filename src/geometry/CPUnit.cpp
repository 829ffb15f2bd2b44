/*
 * Snaps a mouse position to a notable point of an entity and collects the crossings of a drawing.
 * The entity captures list their candidate points in order of priority and leave the decision to
 * capture, which tests them against a square around the mouse and then against the mode bits.
 * CaptureIntersection searches a ready list of points instead, such as the one FindIntersections
 * fills. It never looks at the drawing, so that list has to be filled again once entities change.
 */
#include "geometry/CPUnit.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

#include "geometry/FigureUnit.h"
#include "platform/SysUtils.h"

namespace {

// The pairs grow with the square of the slots: 3000 slots already make 4498500 pairs.
constexpr int MaxIntersectionSlots = 3000;
// Used both for an ellipse rotation that counts as zero and for a crossing that counts as an arc's
// end.
constexpr double WorkEps = 0.0001;

struct TCandidate {
    double X, Y;
    uint8_t Bit;
};

struct TSquare {
    double X1, Y1, X2, Y2;
    bool Holds(double x, double y) const { return PointInRect(x, y, X1, Y1, X2, Y2); }
};

// The tolerance is in pixels, so the square looks equally large at every zoom. For the mouse at
// (100, 200) and a tolerance of 5, corner 1 comes from pixel (95, 205) and corner 2 from (105,
// 195): the larger screen y goes with the smaller x.
TSquare captureSquare(int mx, int my, double tol, const TViewInfo &view) {
    TSquare s{};
    ScreenToWorld(s.X1, s.Y1, int(RoundEx(mx - tol)), int(RoundEx(my + tol)), view);
    ScreenToWorld(s.X2, s.Y2, int(RoundEx(mx + tol)), int(RoundEx(my - tol)), view);
    return s;
}

void moveCursor(TCursorMover *mover, const TViewInfo &view, double x, double y, int offX, int offY) {
    // Without a mover the point is still delivered; only the cursor stays where it is.
    if (!mover)
        return;
    int sx = 0, sy = 0;
    WorldToScreen(sx, sy, view, x, y);
    mover->SetCursorPos(sx + offX, sy + offY); // a refused warp still delivers the point
}

// The first candidate inside the square decides.
bool capture(std::initializer_list<TCandidate> candidates, int mx, int my, double tol, int offX, int offY,
             uint8_t mode, const TViewInfo &view, double &x, double &y, TCursorMover *mover) {
    TSquare square = captureSquare(mx, my, tol, view);
    for (const TCandidate &c : candidates) {
        if (!square.Holds(c.X, c.Y))
            continue;
        // Set before the mode is tested, so a false result can still have changed x and y; callers
        // must go by the result.
        x = c.X;
        y = c.Y;
        // A hit whose bit is off ends the search, and later candidates are not tried. On a line so
        // short that the square holds all of it, the start point decides, even when only
        // cpMidPoint is set.
        if (!(mode & c.Bit))
            return false;
        moveCursor(mover, view, c.X, c.Y, offX, offY);
        return true;
    }
    return false;
}

// A candidate that only counts when it lies on the entity is moved where no square can hold it.
TCandidate onlyIf(bool on, double x, double y, uint8_t bit) {
    // NaN compares false with every bound, while a far but finite point could still fall into the
    // square of some view.
    return on ? TCandidate{x, y, bit} : TCandidate{NAN, NAN, bit};
}

} // namespace

bool CaptureLine(const TLineNode &Line, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                 const TViewInfo &View, double &X, double &Y, TCursorMover *Mover) {
    TDoublePoint m = MidPoint(Line.Sx, Line.Sy, Line.Ex, Line.Ey);
    return capture({{Line.Sx, Line.Sy, cpEndPoint}, {Line.Ex, Line.Ey, cpEndPoint}, {m.X, m.Y, cpMidPoint}},
                   MX, MY, Tol, OffX, OffY, Mode, View, X, Y, Mover);
}

bool CaptureArc(TArcNode &Arc, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                const TViewInfo &View, double &X, double &Y, TCursorMover *Mover) {
    const double cx = Arc.Cx, cy = Arc.Cy, r = Arc.R;
    // The outermost points of the full circle count only where the arc passes through them: an arc
    // from 45 to 135 degrees offers the top point and none of the other three.
    auto quadrant = [&](double x, double y) { return onlyIf(Arc.IsOnNode(x, y), x, y, cpEndPoint); };
    return capture({{cx, cy, cpCentre},
                    {Arc.Sx, Arc.Sy, cpEndPoint},
                    {Arc.Ex, Arc.Ey, cpEndPoint},
                    quadrant(cx - r, cy),
                    quadrant(cx, cy + r),
                    quadrant(cx + r, cy),
                    quadrant(cx, cy - r)},
                   MX, MY, Tol, OffX, OffY, Mode, View, X, Y, Mover);
}

bool CaptureCircle(const TCircleNode &Circle, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                   const TViewInfo &View, double &X, double &Y, TCursorMover *Mover) {
    const double cx = Circle.Cx, cy = Circle.Cy, r = Circle.R;
    // A full circle passes through all four outer points, so they need no test; they answer to the
    // end point bit.
    return capture({{cx, cy, cpCentre},
                    {cx - r, cy, cpEndPoint},
                    {cx, cy + r, cpEndPoint},
                    {cx + r, cy, cpEndPoint},
                    {cx, cy - r, cpEndPoint}},
                   MX, MY, Tol, OffX, OffY, Mode, View, X, Y, Mover);
}

bool CaptureEllipse(TEllipseNode &Ellipse, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                    const TViewInfo &View, double &X, double &Y, TCursorMover *Mover) {
    const double cx = Ellipse.Cx, cy = Ellipse.Cy;
    double sx, sy, ex, ey;
    // Sa and Ea are held in radians while PointAt takes degrees: an Sa of pi/2 is passed as 90.
    Ellipse.PointAt(sx, sy, Ellipse.Sa * 180.0 / std::numbers::pi);
    Ellipse.PointAt(ex, ey, Ellipse.Ea * 180.0 / std::numbers::pi);
    auto axisPoint = [&](double x, double y) {
        // The axis points are first taken as if the ellipse were not rotated, then turned about
        // its centre. x and y are the lambda's own copies, so the turn can write back into them.
        // The test on the curve must follow the turn, since IsOnNode is asked about the final
        // place.
        if (!IsEqual(Ellipse.Ra, 0.0, WorkEps))
            RotatePoint(x, y, cx, cy, Ellipse.Ra, x, y);
        return onlyIf(Ellipse.IsOnNode(x, y), x, y, cpEndPoint);
    };
    return capture({{cx, cy, cpCentre},
                    {sx, sy, cpEndPoint},
                    {ex, ey, cpEndPoint},
                    axisPoint(cx - Ellipse.R, cy),
                    axisPoint(cx, cy + Ellipse.R1),
                    axisPoint(cx + Ellipse.R, cy),
                    axisPoint(cx, cy - Ellipse.R1)},
                   MX, MY, Tol, OffX, OffY, Mode, View, X, Y, Mover);
}

bool CaptureSpline(const TSplineNode &Spline, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                   const TViewInfo &View, double &X, double &Y, TCursorMover *Mover) {
    // Without fit points both read as (0, 0).
    TDoublePoint first, last;
    Spline.GetPoint(0, first);
    Spline.GetPoint(Spline.Count() - 1, last);
    // Only the two ends are offered; fit points between them cannot be captured.
    return capture({{first.X, first.Y, cpEndPoint}, {last.X, last.Y, cpEndPoint}}, MX, MY, Tol, OffX, OffY,
                   Mode, View, X, Y, Mover);
}

bool CapturePoint(const TPointNode &Point, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                  const TViewInfo &View, double &X, double &Y, TCursorMover *Mover) {
    return capture({{Point.Cx, Point.Cy, cpIsolated}}, MX, MY, Tol, OffX, OffY, Mode, View, X, Y, Mover);
}

bool CaptureOrigin(int MX, int MY, double Tol, int OffX, int OffY, const TViewInfo &View, double &X,
                   double &Y, TCursorMover *Mover) {
    // cpAll is both the candidate's bit and the mode, so no snap setting of the caller can switch
    // the origin off.
    return capture({{0.0, 0.0, cpAll}}, MX, MY, Tol, OffX, OffY, cpAll, View, X, Y, Mover);
}

bool CaptureIntersection(const TDoubleList &List, int MX, int MY, double Tol, int OffX, int OffY,
                         uint8_t Mode, const TViewInfo &View, double &X, double &Y, TCursorMover *Mover) {
    TSquare square = captureSquare(MX, MY, Tol, View);
    TDoubleItem p;
    // List order decides, not distance: of two points inside the square the one added earlier is
    // taken.
    for (int i = 0; i < List.Count(); ++i) {
        List.Get(i, p);
        if (!square.Holds(p.X, p.Y))
            continue;
        X = p.X;
        Y = p.Y;
        // As in capture, a hit with the bit off ends the search with X and Y already set.
        if (!(Mode & cpIntersection))
            return false;
        moveCursor(Mover, View, p.X, p.Y, OffX, OffY);
        return true;
    }
    return false;
}

// ---- Crossings of the drawing ----

namespace {

// Adds the points a segment crossing answers: both for 2, A for 1 and 12, B for 21.
void addSegmentCrossings(TDoubleList &list, int code, double ax, double ay, double bx, double by) {
    if (code == 2 || code == 1 || code == 12)
        list.Add(0, ax, ay);
    if (code == 2 || code == 21)
        list.Add(0, bx, by);
}

// The entity as the class its tag names, or nullptr.
template <class T> T *as(TGraphNode &node, char tag) {
    // Tag and class must agree; a node whose tag names another class than its own gives nullptr
    // and is treated as not of this kind.
    return node.Tag == tag ? dynamic_cast<T *>(&node) : nullptr;
}

// The line's crossings with a line (inside both segments only), an arc, a circle or an ellipse.
void lineWith(TDoubleList &list, const TLineNode &line, TGraphNode &other) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    int code = 0;
    if (auto *l2 = as<TLineNode>(other, 'L')) {
        if (SegmentIntersect(line.Sx, line.Sy, line.Ex, line.Ey, l2->Sx, l2->Sy, l2->Ex, l2->Ey, ax, ay) == 2)
            list.Add(0, ax, ay);
        return;
    }
    if (auto *arc = as<TArcNode>(other, 'A'))
        code = SegmentArcIntersect(line.Sx, line.Sy, line.Ex, line.Ey, arc->Cx, arc->Cy, arc->R, arc->Sx,
                                   arc->Sy, arc->Ex, arc->Ey, ax, ay, bx, by);
    else if (auto *c = as<TCircleNode>(other, 'C'))
        code = SegmentCircleIntersect(line.Sx, line.Sy, line.Ex, line.Ey, c->Cx, c->Cy, c->R, ax, ay, bx, by);
    else if (auto *e = as<TEllipseNode>(other, 'E'))
        code = SegmentEllipseIntersect(line.Sx, line.Sy, line.Ex, line.Ey, e->Cx, e->Cy, e->R, e->R1, e->Sa,
                                       e->Ea, e->Ra, ax, ay, bx, by);
    // For an entity that none of the branches take, code is still 0 and nothing is added.
    addSegmentCrossings(list, code, ax, ay, bx, by);
}

// Two circles' crossings: none, one (touching) or two.
template <class Consider>
void circleCrossings(const TCircleNode &a, double cx, double cy, double r, Consider consider) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    int code = CircleCircleIntersect(a.Cx, a.Cy, cx, cy, a.R, r, ax, ay, bx, by);
    if (code >= 1)
        consider(ax, ay);
    if (code == 2)
        consider(bx, by);
}

// The arc's crossings with an arc or a circle: on both, and not at an end of the arc.
void arcWith(TDoubleList &list, TArcNode &arc, TGraphNode &other) {
    auto *a2 = as<TArcNode>(other, 'A');
    auto *c = as<TCircleNode>(other, 'C');
    if (!a2 && !c)
        return;
    // The arc is widened to its full circle so that one circle calculation serves arcs too; points
    // off the real arcs are dropped afterwards.
    TCircleNode circle;
    circle.Cx = arc.Cx, circle.Cy = arc.Cy, circle.R = arc.R;
    double ocx = a2 ? a2->Cx : c->Cx, ocy = a2 ? a2->Cy : c->Cy, orad = a2 ? a2->R : c->R;
    circleCrossings(circle, ocx, ocy, orad, [&](double x, double y) {
        // Only the ends of the first arc are excluded. For two arcs that is the one in the earlier
        // slot; a crossing at an end of the other arc is kept.
        if (arc.IsOnNode(x, y) && other.IsOnNode(x, y) && !SamePoint(x, y, arc.Sx, arc.Sy, WorkEps) &&
            !SamePoint(x, y, arc.Ex, arc.Ey, WorkEps))
            list.Add(0, x, y);
    });
}

// Sorts a pair by type so that each combination has one routine, whichever entity comes first: a
// line is always handed to lineWith as the line, and an arc paired with a circle always goes to
// arcWith as the arc. Ellipses are crossed with lines only; paired with an arc, a circle or
// another ellipse they add nothing.
void pairCrossings(TDoubleList &list, TGraphNode &a, TGraphNode &b) {
    if (auto *line = as<TLineNode>(a, 'L')) {
        lineWith(list, *line, b);
    } else if (auto *arc = as<TArcNode>(a, 'A')) {
        if (auto *l = as<TLineNode>(b, 'L'))
            lineWith(list, *l, a);
        else
            arcWith(list, *arc, b);
    } else if (auto *circle = as<TCircleNode>(a, 'C')) {
        if (auto *l = as<TLineNode>(b, 'L'))
            lineWith(list, *l, a);
        else if (auto *arc2 = as<TArcNode>(b, 'A'))
            arcWith(list, *arc2, a);
        else if (auto *c2 = as<TCircleNode>(b, 'C'))
            circleCrossings(*circle, c2->Cx, c2->Cy, c2->R, [&](double x, double y) { list.Add(0, x, y); });
    } else if (as<TEllipseNode>(a, 'E')) {
        if (auto *l = as<TLineNode>(b, 'L'))
            lineWith(list, *l, a);
    }
}

} // namespace

void FindIntersections(const TGraphList &Graph, TDoubleList &List) {
    // Cleared before the size test, so a drawing above the limit leaves an empty list and not the
    // points of an earlier search.
    List.Clear();
    const int n = Graph.Count();
    if (n > MaxIntersectionSlots)
        return;
    for (int i = 0; i < n; ++i) {
        TGraphNode *a = Graph.GetNode(i);
        if (!a)
            continue;
        // A point entity enters the list with its own position, so CaptureIntersection finds it
        // under the intersection bit. It needs no pairing, as pairCrossings adds nothing for
        // points.
        if (auto *p = as<TPointNode>(*a, 'P')) {
            List.Add(0, p->Cx, p->Cy);
            continue;
        }
        // Starting after i takes each pair once and none with itself: 4 entities give 6 pairs.
        // Three lines that cross in one spot hand it to Add three times, once per pair.
        for (int j = i + 1; j < n; ++j)
            if (TGraphNode *b = Graph.GetNode(j))
                pairCrossings(List, *a, *b);
    }
}
