// Editing commands on picked and selected entities: trim and break at crossings, stretch, move,
// rotate and mirror (in place or as copies), rectangular and polar arrays, division points and
// the inquiries.
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>

#include "drawing/DrawUnit.h"
#include "drawing/OptionFile.h"
#include "drawing/VexaGlobals.h"
#include "geometry/FigureUnit.h"
#include "geometry/GraphEdit.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

namespace {

constexpr double TwoPi = 2.0 * std::numbers::pi;
// One tolerance serves three units: drawing distances between points, degrees in the arc sweeps
// and radians in the ellipse parameters.
constexpr double SameEps = 0.0001;

// The entity when it is exactly of the kind the tag names (an arc is no line here).
template <class T> T *kindOf(TGraphNode *node, char tag) {
    // TArcNode derives from TLineNode, so the cast alone would accept an arc as a line; the tag
    // test keeps them apart. An empty slot (null) gives null.
    return node && node->Tag == tag ? dynamic_cast<T *>(node) : nullptr;
}

TDoublePoint pointAt(const TDoubleList &list, int index) {
    TDoubleItem item;
    list.Get(index, item);
    return {item.X, item.Y};
}

// Adds the point unless the list already holds it: two entities meeting at one crossing must not
// leave a piece of no length.
void addCrossing(TDoubleList &list, double x, double y) {
    for (int i = 0; i < list.Count(); ++i) {
        TDoublePoint q = pointAt(list, i);
        if (SamePoint(x, y, q.X, q.Y, SameEps))
            return;
    }
    list.Add(0, x, y);
}

// The points a segment-with-curve crossing code names. The points are taken by reference: they are
// read only after the crossing routine given as Code in the same call has filled them.
void addByCode(TDoubleList &list, int code, const double &ax, const double &ay, const double &bx,
               const double &by) {
    // A single crossing is in A for ccTouch and ccOnlyA but in B for ccOnlyB, so the code decides
    // which pair may be read. Any other code adds nothing.
    if (code == ccTouch || code == ccTwo || code == ccOnlyA)
        addCrossing(list, ax, ay);
    if (code == ccTwo || code == ccOnlyB)
        addCrossing(list, bx, by);
}

// ---- Ellipse parameters ----

// The counter-clockwise parameter sweep from Sa to Ea as the entity draws it.
double ellipseSweep(const TEllipseNode &e) {
    // Sa and Ea are radians and Ea may be the smaller: Sa = 5 and Ea = 1 give -4 + 6.283 = 2.283.
    // The cap keeps a span of more than one turn at a full turn.
    double sweep = e.Ea - e.Sa;
    if (sweep < 0.0)
        sweep += TwoPi;
    return std::fmin(sweep, TwoPi);
}

// The parameter angle of a point of the ellipse, in [0, 2 pi).
double ellipseParam(const TEllipseNode &e, double x, double y) {
    // Undoes the ellipse's own rotation, then divides by both radii so the curve becomes a unit
    // circle. The result differs from the plain angle at the centre: with R = 2, R1 = 1 and no
    // rotation, the point (1.414, 0.707) gives 45 degrees in radians, not 26.6. R and R1 must not
    // be zero.
    double ox = x, oy = y;
    RotatePoint(x, y, e.Cx, e.Cy, -e.Ra, ox, oy);
    return LineAngleRad((ox - e.Cx) / e.R, (oy - e.Cy) / e.R1);
}

// A parameter angle measured from Sa, in [0, 2 pi).
double fromStart(const TEllipseNode &e, double t) {
    // fmod keeps the sign of its first argument, hence the added turn: Sa = 6 and t = 1 give -5 +
    // 6.283 = 1.283. A point just before Sa therefore comes out close to 2 pi.
    double u = std::fmod(t - e.Sa, TwoPi);
    return u < 0.0 ? u + TwoPi : u;
}

// T is in radians, like Sa and Ea, while PointAt takes degrees.
TDoublePoint ellipsePoint(const TEllipseNode &e, double t) {
    TDoublePoint p;
    e.PointAt(p.X, p.Y, t * 180.0 / std::numbers::pi);
    return p;
}

// The part of the ellipse from A to B measured from its old start Sa0, with Ea above Sa.
void setEllipseSpan(TEllipseNode &e, double sa0, double a, double b) {
    // Only Sa is brought back into one turn; Ea may pass 2 pi, which ellipseSweep reads correctly
    // from the difference. For example sa0 = 6, a = 1 and b = 2 give Sa = 0.717 and Ea = 1.717.
    double sa = std::fmod(sa0 + a, TwoPi);
    if (sa < 0.0)
        sa += TwoPi;
    e.Sa = sa;
    e.Ea = sa + (b - a);
}

// ---- Crossings for the trim ----

void lineCrossings(TLineNode &line, TGraphNode &other, TDoubleList &list) {
    // The zeros are only placeholders: a point is read only when the crossing routine's result
    // says it was found. Kinds not tested here leave the list as it is.
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (auto *l = kindOf<TLineNode>(&other, 'L')) {
        if (SegmentIntersect(line.Sx, line.Sy, line.Ex, line.Ey, l->Sx, l->Sy, l->Ex, l->Ey, ax, ay) >= 2)
            addCrossing(list, ax, ay);
    } else if (auto *a = kindOf<TArcNode>(&other, 'A')) {
        addByCode(list,
                  SegmentArcIntersect(line.Sx, line.Sy, line.Ex, line.Ey, a->Cx, a->Cy, a->R, a->Sx, a->Sy,
                                      a->Ex, a->Ey, ax, ay, bx, by),
                  ax, ay, bx, by);
    } else if (auto *c = kindOf<TCircleNode>(&other, 'C')) {
        addByCode(
            list,
            SegmentCircleIntersect(line.Sx, line.Sy, line.Ex, line.Ey, c->Cx, c->Cy, c->R, ax, ay, bx, by),
            ax, ay, bx, by);
    } else if (auto *e = kindOf<TEllipseNode>(&other, 'E')) {
        addByCode(list,
                  SegmentEllipseIntersect(line.Sx, line.Sy, line.Ex, line.Ey, e->Cx, e->Cy, e->R, e->R1,
                                          e->Sa, e->Ea, e->Ra, ax, ay, bx, by),
                  ax, ay, bx, by);
    }
}

// Crossings of two circles that pass the test.
template <class Keep>
void circleCrossings(double c1x, double c1y, double r1, double c2x, double c2y, double r2, TDoubleList &list,
                     Keep keep) {
    // The circles are crossed as whole circles, so a point may fall outside the drawn part of an
    // arc; keep throws such points out. One crossing is delivered in A alone.
    double ax = 0, ay = 0, bx = 0, by = 0;
    int n = CircleCircleIntersect(c1x, c1y, c2x, c2y, r1, r2, ax, ay, bx, by);
    if (n >= 1 && keep(ax, ay))
        addCrossing(list, ax, ay);
    if (n == 2 && keep(bx, by))
        addCrossing(list, bx, by);
}

// Against another arc a crossing must lie on both drawn parts, against a full circle only on this
// one. For a line the roles are swapped, since the segment routine takes the line first.
void arcCrossings(TArcNode &arc, TGraphNode &other, TDoubleList &list) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (auto *a = kindOf<TArcNode>(&other, 'A')) {
        circleCrossings(arc.Cx, arc.Cy, arc.R, a->Cx, a->Cy, a->R, list,
                        [&](double x, double y) { return arc.IsOnNode(x, y) && a->IsOnNode(x, y); });
    } else if (auto *c = kindOf<TCircleNode>(&other, 'C')) {
        circleCrossings(arc.Cx, arc.Cy, arc.R, c->Cx, c->Cy, c->R, list,
                        [&](double x, double y) { return arc.IsOnNode(x, y); });
    } else if (auto *l = kindOf<TLineNode>(&other, 'L')) {
        addByCode(list,
                  SegmentArcIntersect(l->Sx, l->Sy, l->Ex, l->Ey, arc.Cx, arc.Cy, arc.R, arc.Sx, arc.Sy,
                                      arc.Ex, arc.Ey, ax, ay, bx, by),
                  ax, ay, bx, by);
    }
}

// A circle has no ends to respect, so only the extent of the other entity is tested, and between
// two circles each crossing counts.
void circleCrossingsWith(TCircleNode &circle, TGraphNode &other, TDoubleList &list) {
    double ax = 0, ay = 0, bx = 0, by = 0;
    if (auto *a = kindOf<TArcNode>(&other, 'A')) {
        circleCrossings(circle.Cx, circle.Cy, circle.R, a->Cx, a->Cy, a->R, list,
                        [&](double x, double y) { return a->IsOnNode(x, y); });
    } else if (auto *c = kindOf<TCircleNode>(&other, 'C')) {
        circleCrossings(circle.Cx, circle.Cy, circle.R, c->Cx, c->Cy, c->R, list,
                        [](double, double) { return true; });
    } else if (auto *l = kindOf<TLineNode>(&other, 'L')) {
        addByCode(list,
                  SegmentCircleIntersect(l->Sx, l->Sy, l->Ex, l->Ey, circle.Cx, circle.Cy, circle.R, ax, ay,
                                         bx, by),
                  ax, ay, bx, by);
    }
}

// Only lines cut an ellipse; any other kind leaves the list unchanged.
void ellipseCrossings(TEllipseNode &e, TGraphNode &other, TDoubleList &list) {
    auto *l = kindOf<TLineNode>(&other, 'L');
    if (!l)
        return;
    double ax = 0, ay = 0, bx = 0, by = 0;
    // The raw crossings are kept apart because each is first moved onto the curve; the duplicate
    // test against the points from other entities must see the moved position.
    TDoubleList found;
    addByCode(found,
              SegmentEllipseIntersect(l->Sx, l->Sy, l->Ex, l->Ey, e.Cx, e.Cy, e.R, e.R1, e.Sa, e.Ea, e.Ra, ax,
                                      ay, bx, by),
              ax, ay, bx, by);
    for (int i = 0; i < found.Count(); ++i) {
        // Onto the curve along the ray from the centre, seen in the ellipse's own frame.
        TDoublePoint p = pointAt(found, i), own;
        RotatePoint(p.X, p.Y, e.Cx, e.Cy, -e.Ra, own.X, own.Y);
        EllipsePointToward(e.Cx, e.Cy, e.R, e.R1, e.Ra, LineAngle(own.X, own.Y, e.Cx, e.Cy), p.X, p.Y);
        addCrossing(list, p.X, p.Y);
    }
}

// Every crossing of the picked entity with the other occupied slots, on any layer, without the
// picked entity's own ends.
void collectTrimCrossings(const TGraphList &graph, int index, TDoubleList &list) {
    TGraphNode *picked = graph.GetNode(index);
    TDoubleList all;
    for (int i = 0; i < graph.Count(); ++i) {
        TGraphNode *other = graph.GetNode(i);
        // Slots may be empty, and the picked entity must not be crossed with itself.
        if (!other || i == index)
            continue;
        if (auto *l = kindOf<TLineNode>(picked, 'L'))
            lineCrossings(*l, *other, all);
        else if (auto *a = kindOf<TArcNode>(picked, 'A'))
            arcCrossings(*a, *other, all);
        else if (auto *c = kindOf<TCircleNode>(picked, 'C'))
            circleCrossingsWith(*c, *other, all);
        else if (auto *e = kindOf<TEllipseNode>(picked, 'E'))
            ellipseCrossings(*e, *other, all);
    }
    TDoublePoint s, e;
    bool ends = true;
    // A crossing at the entity's own end cuts off nothing and would leave a piece of no length, so
    // the ends are worked out here and filtered below. A circle has none.
    if (auto *ellipse = kindOf<TEllipseNode>(picked, 'E')) {
        s = ellipsePoint(*ellipse, ellipse->Sa);
        e = ellipsePoint(*ellipse, ellipse->Ea);
    } else if (auto *line = dynamic_cast<TLineNode *>(picked)) { // lines and arcs
        s = {line->Sx, line->Sy};
        e = {line->Ex, line->Ey};
    } else {
        ends = false;
    }
    // A plain Add is enough from here on, because addCrossing already kept duplicates out of the
    // gathered points.
    list.Clear();
    for (int i = 0; i < all.Count(); ++i) {
        TDoublePoint p = pointAt(all, i);
        if (ends && (SamePoint(p.X, p.Y, s.X, s.Y, SameEps) || SamePoint(p.X, p.Y, e.X, e.Y, SameEps)))
            continue;
        list.Add(0, p.X, p.Y);
    }
}

} // namespace

// ---- Pieces ----

namespace {

// A new piece with the pen of the entity it was cut from and the current layer; the extents grow
// by it.
int addPiece(TDraw &draw, std::unique_ptr<TGraphNode> piece, const TGraphNode &from, int count) {
    piece->SetAttributes(from.Color, from.LineWidth, from.PenStyle);
    piece->SetLayer(draw.CurLayer);
    // The box has to take in the bulge of a curve and not just its ends, so each kind has its own
    // routine. The cuts in these commands produce only lines, arcs and ellipses.
    if (auto *e = kindOf<TEllipseNode>(piece.get(), 'E')) {
        ExtendBoxEllipse(draw.View, e->Cx, e->Cy, e->R, e->R1, e->Ra, e->Sa, e->Ea);
    } else if (auto *a = kindOf<TArcNode>(piece.get(), 'A')) {
        ExtendBoxArc(draw.View, a->Sx, a->Sy, a->Ex, a->Ey, a->Cx, a->Cy, a->R, a->R);
    } else if (auto *l = kindOf<TLineNode>(piece.get(), 'L')) {
        ExtendBox(draw.View, l->Sx, l->Sy);
        ExtendBox(draw.View, l->Ex, l->Ey);
    }
    // The list takes over ownership of the piece. Count belongs to the undo record; the caller's
    // closing SaveForUndo or DeleteNode carries the total, which ties the pieces and the change to
    // the original into one step.
    return draw.AddNode(std::move(piece), false, count);
}

int addLinePiece(TDraw &draw, const TGraphNode &from, const TDoublePoint &s, const TDoublePoint &e,
                 int count) {
    auto line = std::make_unique<TLineNode>();
    line->Sx = s.X;
    line->Sy = s.Y;
    line->Ex = e.X;
    line->Ey = e.Y;
    return addPiece(draw, std::move(line), from, count);
}

// Counter-clockwise from S to E about the circle C, R (S = E: a full turn).
int addArcPiece(TDraw &draw, const TGraphNode &from, double cx, double cy, double r, const TDoublePoint &s,
                const TDoublePoint &e, int count) {
    auto arc = std::make_unique<TArcNode>();
    arc->Sx = s.X;
    arc->Sy = s.Y;
    arc->Ex = e.X;
    arc->Ey = e.Y;
    arc->Cx = cx;
    arc->Cy = cy;
    arc->R = r;
    return addPiece(draw, std::move(arc), from, count);
}

// Serves arcs too, since they inherit their ends from TLineNode. Only the end moves; an arc's
// centre and radius stay as they are.
void setStart(TLineNode &line, const TDoublePoint &p) {
    line.Sx = p.X;
    line.Sy = p.Y;
}

void setEnd(TLineNode &line, const TDoublePoint &p) {
    line.Ex = p.X;
    line.Ey = p.Y;
}

// ---- Trim by kind (P the pick on the entity, list the crossings) ----

bool trimLine(TDraw &draw, int index, TLineNode &line, const TDoublePoint &p, const TDoubleList &list) {
    // An index left at -1 means that no crossing was found for it. Without a first one there is
    // nothing to cut back to, and the line stays whole.
    int i1 = -1, i2 = -1;
    list.FindBracketOnLine(p.X, p.Y, i1, i2);
    if (i1 < 0)
        return false;
    const TDoublePoint q1 = pointAt(list, i1);
    const TDoublePoint s{line.Sx, line.Sy}, e{line.Ex, line.Ey};
    if (i2 >= 0) {
        const TDoublePoint q2 = pointAt(list, i2);
        if (InSegmentRange(p.X, p.Y, q1.X, q1.Y, q2.X, q2.Y, true)) {
            // The two crossings may come in either order along the line, so they are sorted by
            // distance from the start. On a line from 0 to 10 cut at 3 and 7 and picked at 5, a
            // new line takes 7 to 10 and the original keeps 0 to 3.
            bool q1Nearer = Distance(s.X, s.Y, q1.X, q1.Y) < Distance(s.X, s.Y, q2.X, q2.Y);
            const TDoublePoint &nearPt = q1Nearer ? q1 : q2, &farPt = q1Nearer ? q2 : q1;
            addLinePiece(draw, line, farPt, e, 0);
            // The original has to be saved before its end moves, so that the record holds the old
            // shape. The 2 covers the added piece and this change.
            draw.SaveForUndo(index, 2);
            setEnd(line, nearPt);
            return true;
        }
    }
    draw.SaveForUndo(index, 1);
    // With one usable crossing the picked side goes. For a line from 0 to 10 cut at 3, a pick at 1
    // moves the start to 3, and a pick at 5 moves the end to 3. The first test covers a pick that
    // lands at or before the start.
    if (InSegmentRange(s.X, s.Y, p.X, p.Y, q1.X, q1.Y, true) ||
        InSegmentRange(p.X, p.Y, s.X, s.Y, q1.X, q1.Y, true))
        setStart(line, q1);
    else
        setEnd(line, q1);
    return true;
}

bool trimArc(TDraw &draw, int index, TArcNode &arc, const TDoublePoint &p, const TDoubleList &list) {
    // Betweenness avoids the middle of the missing part, so it runs along the arc from its start.
    double start = LineAngle(arc.Sx, arc.Sy, arc.Cx, arc.Cy);
    // Degrees, counter-clockwise from start to end. Coinciding ends measure 0 but stand for a full
    // turn.
    double sweep = VertexAngle(arc.Sx, arc.Sy, arc.Ex, arc.Ey, arc.Cx, arc.Cy);
    if (IsEqual(sweep, 0.0, SameEps))
        sweep = 360.0;
    // For an arc that starts at 0 and sweeps 90 degrees, M lies at -135, halfway through the gap
    // between 90 and 360. For a full turn it is the start point itself.
    TDoublePoint m = PolarPoint(start - (360.0 - sweep) / 2.0, arc.R, arc.Cx, arc.Cy);
    int i1 = -1, i2 = -1;
    list.FindBracketOnArc(p.X, p.Y, arc.Cx, arc.Cy, m.X, m.Y, i1, i2);
    if (i1 < 0)
        return false;
    const TDoublePoint q1 = pointAt(list, i1);
    const TDoublePoint s{arc.Sx, arc.Sy}, e{arc.Ex, arc.Ey};
    // Tells whether the pick lies between the arc's start and q1, in which case the start is what
    // moves. Take an arc from 0 to 180 cut at 60 and 120 and picked at 90. If q1 is at 120, the
    // new piece is 0 to 60 and the arc keeps 120 to 180; if q1 is at 60, the new piece is 120 to
    // 180 and the arc keeps 0 to 60.
    bool startSide = PointInArcVia(p.X, p.Y, arc.Cx, arc.Cy, s.X, s.Y, s.X, s.Y, q1.X, q1.Y, true);
    int count = 1;
    if (i2 >= 0) {
        const TDoublePoint q2 = pointAt(list, i2);
        if (startSide)
            addArcPiece(draw, arc, arc.Cx, arc.Cy, arc.R, s, q2, 1);
        else
            addArcPiece(draw, arc, arc.Cx, arc.Cy, arc.R, q2, e, 1);
        count = 2;
    }
    draw.SaveForUndo(index, count);
    if (startSide)
        setStart(arc, q1);
    else
        setEnd(arc, q1);
    return true;
}

bool trimCircle(TDraw &draw, int index, TCircleNode &circle, const TDoublePoint &p, const TDoubleList &list) {
    int i1 = -1, i2 = -1;
    list.FindBracketOnCircle(p.X, p.Y, circle.Cx, circle.Cy, i1, i2);
    // One crossing cannot bound a part of a closed curve, so both are required.
    if (i1 < 0 || i2 < 0)
        return false;
    // The piece runs counter-clockwise from the first crossing to the second, so the order of the
    // bracket decides which part survives. The circle goes last because the piece takes its pen
    // from it.
    addArcPiece(draw, circle, circle.Cx, circle.Cy, circle.R, pointAt(list, i1), pointAt(list, i2), 1);
    draw.DeleteNode(index, false, 2);
    return true;
}

// Crossings become parameter angles measured from Sa; along the curve they then behave like
// distances along a line from its start.
bool trimEllipse(TDraw &draw, int index, TEllipseNode &ellipse, double pickParam, const TDoubleList &list) {
    const double sweep = ellipseSweep(ellipse);
    // The radii are checked before ellipseParam divides by them.
    if (!(sweep > SameEps) || IsEqual(ellipse.R, 0.0, SameEps) || IsEqual(ellipse.R1, 0.0, SameEps))
        return false;
    TDoubleList along;
    for (int i = 0; i < list.Count(); ++i) {
        TDoublePoint q = pointAt(list, i);
        double u = fromStart(ellipse, ellipseParam(ellipse, q.X, q.Y));
        // Crossings at the ends or beyond the drawn span cannot cut anything and are left out.
        if (u > SameEps && u < sweep - SameEps)
            along.Add(0, u, 0.0);
    }
    double up = fromStart(ellipse, pickParam);
    // Just before the start reads as almost a full turn.
    if (up > sweep)
        up = up - sweep < TwoPi - up ? sweep : 0.0;
    int i1 = -1, i2 = -1;
    // The parameters are stored as X with Y = 0, so the search for a straight line can be used on
    // them.
    along.FindBracketOnLine(up, 0.0, i1, i2);
    if (i1 < 0)
        return false;
    const double sa0 = ellipse.Sa;
    const double u1 = pointAt(along, i1).X;
    if (i2 >= 0) {
        const double u2 = pointAt(along, i2).X;
        // With a sweep of 4, crossings at 1 and 3 and a pick at 2, the copy keeps 0 to 1 and the
        // original keeps 3 to 4.
        const double lo = std::fmin(u1, u2), hi = std::fmax(u1, u2);
        auto piece = std::make_unique<TEllipseNode>();
        piece->Assign(ellipse);
        setEllipseSpan(*piece, sa0, 0.0, lo);
        addPiece(draw, std::move(piece), ellipse, 1);
        draw.SaveForUndo(index, 2);
        setEllipseSpan(ellipse, sa0, hi, sweep);
        return true;
    }
    draw.SaveForUndo(index, 1);
    // With one crossing at 1 and a sweep of 4, a pick at 0.5 leaves 1 to 4 and a pick at 2 leaves
    // 0 to 1.
    if (up <= u1)
        setEllipseSpan(ellipse, sa0, u1, sweep);
    else
        setEllipseSpan(ellipse, sa0, 0.0, u1);
    return true;
}

} // namespace

// Finds the entity, moves the pick onto it, gathers the crossings and hands over to the routine
// for its kind. Returns false when nothing is near enough or no crossing allows a cut; Modified is
// set only after a real cut.
bool TDraw::Trim(TCanvas &Canvas, double X, double Y, double Tol) {
    const double tol = worldTolerance(Tol);
    int index = -1;
    for (int i = 0; i < Graph.Count() && index < 0; ++i) {
        TGraphNode *node = Graph.GetNode(i);
        // The lowest slot within tolerance wins. A layer that is not shown cannot be picked from,
        // yet its entities still act as cutting edges in collectTrimCrossings.
        if (node && layerShown(node->Layer) && node->IsNear(X, Y, tol))
            index = i;
    }
    if (index < 0)
        return false;
    TGraphNode *picked = Graph.GetNode(index);
    // Has to run while the entity still has its old shape. After the dispatch below picked must
    // not be used, since trimCircle deletes it.
    paintOver(Canvas, *picked);
    TDoublePoint p;
    double param = 0.0;
    // The result point is split around the input: p.X is the second argument and p.Y the fifth.
    // Param matters only for an ellipse, where it is the parameter angle in radians.
    NearestPointOnNode(index, p.X, X, Y, p.Y, param, true);
    TDoubleList crossings;
    collectTrimCrossings(Graph, index, crossings);

    bool done = false;
    if (auto *line = kindOf<TLineNode>(picked, 'L'))
        done = trimLine(*this, index, *line, p, crossings);
    else if (auto *arc = kindOf<TArcNode>(picked, 'A'))
        done = trimArc(*this, index, *arc, p, crossings);
    else if (auto *circle = kindOf<TCircleNode>(picked, 'C'))
        done = trimCircle(*this, index, *circle, p, crossings);
    else if (auto *ellipse = kindOf<TEllipseNode>(picked, 'E'))
        done = trimEllipse(*this, index, *ellipse, param, crossings);
    if (done)
        Modified = true;
    return done;
}

// ---- Break ----

bool TDraw::BreakNode(int Index, const TDoubleList &List, double X, double Y, int Mode) {
    // Mode 0 splits once at the place nearest to X, Y and ignores List; mode 1 splits at the
    // points taken from List and ignores X, Y. Any other mode changes nothing.
    TGraphNode *node = Graph.GetNode(Index);
    auto *line = kindOf<TLineNode>(node, 'L');
    auto *arc = kindOf<TArcNode>(node, 'A');
    auto *circle = kindOf<TCircleNode>(node, 'C');
    if (Mode == 0) {
        if (line) {
            TDoublePoint f;
            PerpendicularFoot(line->Sx, line->Sy, line->Ex, line->Ey, X, Y, f.X, f.Y);
            // The pick must fall square onto the segment. For a line from (0, 0) to (10, 0) and a
            // pick at (4, 1), a new line takes 4 to 10 and the original keeps 0 to 4.
            if (!InSegmentRange(f.X, f.Y, line->Sx, line->Sy, line->Ex, line->Ey, false))
                return false;
            addLinePiece(*this, *line, f, {line->Ex, line->Ey}, 0);
            SaveForUndo(Index, 2);
            setEnd(*line, f);
            return true;
        }
        double cx = 0, cy = 0, r = 0;
        if (arc) {
            cx = arc->Cx, cy = arc->Cy, r = arc->R;
        } else if (circle) {
            cx = circle->Cx, cy = circle->Cy, r = circle->R;
        } else {
            return false;
        }
        // Moves the pick along the ray from the centre onto the circle.
        TDoublePoint b = PolarPoint(LineAngle(X, Y, cx, cy), r, cx, cy);
        if (circle) {
            // One break does not divide a circle: it becomes a single arc that starts and ends at
            // b, which counts as a full turn.
            addArcPiece(*this, *circle, cx, cy, r, b, b, 1);
            DeleteNode(Index, false, 2);
            return true;
        }
        // A break at an end is refused because one of the two arcs would have coinciding ends, and
        // that reads as a full turn instead of nothing.
        if (!PointOnArc(b.X, b.Y, cx, cy, r, arc->Sx, arc->Sy, arc->Ex, arc->Ey, true) ||
            SamePoint(b.X, b.Y, arc->Sx, arc->Sy, SameEps) || SamePoint(b.X, b.Y, arc->Ex, arc->Ey, SameEps))
            return false;
        addArcPiece(*this, *arc, cx, cy, r, b, {arc->Ex, arc->Ey}, 1);
        SaveForUndo(Index, 2);
        setEnd(*arc, b);
        return true;
    }
    if (Mode != 1)
        return false;

    TDoubleList points;
    if (line)
        LineCrossPoints(*line, List, points);
    else if (arc)
        ArcCrossPoints(*arc, List, points);
    else if (circle)
        CircleCrossPoints(*circle, List, points);
    const int n = points.Count();
    if (n == 0)
        return false;
    if (circle) {
        // The modulo closes the ring: three points give the arcs 0 to 1, 1 to 2 and 2 to 0, and a
        // single point gives one full turn. The undo total is n new arcs plus the deleted circle.
        for (int i = 0; i < n; ++i)
            addArcPiece(*this, *circle, circle->Cx, circle->Cy, circle->R, pointAt(points, i),
                        pointAt(points, (i + 1) % n), 1);
        DeleteNode(Index, false, n + 1);
        return true;
    }
    // Lines and arcs keep the last piece themselves.
    TLineNode &split = line ? *line : *arc;
    TDoublePoint from{split.Sx, split.Sy};
    for (int i = 0; i < n; ++i) {
        TDoublePoint to = pointAt(points, i);
        if (line)
            addLinePiece(*this, *line, from, to, 0);
        else
            addArcPiece(*this, *arc, arc->Cx, arc->Cy, arc->R, from, to, 1);
        from = to;
    }
    SaveForUndo(Index, n + 1);
    setStart(split, from);
    return true;
}

// ---- Stretch ----

int TDraw::StretchPick(int Index, double &CX, double &CY, double &R, TDoublePoint &Fixed, double X,
                       double Y) {
    if (!Graph.GetNode(Index))
        return 0;
    TDoublePoint p;
    double param = 0.0;
    // The pick is first moved onto the entity, so GetStretchData judges a point on the curve and
    // not the raw position. An empty slot returns 0.
    NearestPointOnNode(Index, p.X, X, Y, p.Y, param, true);
    return GetStretchData(Graph, Index, p.X, p.Y, CX, CY, R, Fixed.X, Fixed.Y);
}

bool TDraw::StretchEndpoint(int Index, int Handle, TCanvas &Canvas, double X, double Y) {
    TGraphNode *node = Graph.GetNode(Index);
    const TDoublePoint to{X, Y};
    // The sign selects the end and the size the kind: -1 and 1 are a line's start and end, -2 and
    // 2 an arc's, and 3 is a circle's radius. A handle that does not fit the entity is refused
    // before an undo record is made.
    if (Handle == -1 || Handle == 1) {
        auto *line = kindOf<TLineNode>(node, 'L');
        if (!line)
            return false;
        SaveForUndo(Index, 1);
        Handle < 0 ? setStart(*line, to) : setEnd(*line, to);
    } else if (Handle == -2 || Handle == 2) {
        auto *arc = kindOf<TArcNode>(node, 'A');
        if (!arc)
            return false;
        SaveForUndo(Index, 1);
        Handle < 0 ? setStart(*arc, to) : setEnd(*arc, to);
    } else if (Handle == 3) {
        auto *circle = kindOf<TCircleNode>(node, 'C');
        if (!circle)
            return false;
        SaveForUndo(Index, 1);
        // The centre stays and the circle is made to pass through X, Y.
        circle->R = Distance(circle->Cx, circle->Cy, X, Y);
    } else {
        return false;
    }
    // The node cannot be null here, since each branch that gets this far found its kind.
    node->SetSelected(false);
    node->Draw(Canvas, View, false);
    return true;
}

// ---- Move, rotate, mirror ----

namespace {

// Mode 0 changes each listed entity after saving it, mode 1 adds a changed copy of it. Every
// record carries the number of records made so far in the call, so the call is one undo step.
bool changeNodes(TDraw &draw, const TIntList &list, int mode,
                 const std::function<void(TGraphNode &)> &change) {
    if (mode != 0 && mode != 1)
        return false;
    int made = 0;
    bool optionsKept = true;
    for (int k = 0; k < list.Count(); ++k) {
        const int index = list.Get(k);
        TGraphNode *node = draw.Graph.GetNode(index);
        if (!node)
            continue;
        if (mode == 0) {
            // An entity that cannot be saved is left alone, so no change goes in without its undo
            // record. Three changed entities carry the counts 1, 2 and 3.
            if (!draw.SaveForUndo(index, made + 1))
                continue;
            ++made;
            change(*node);
            continue;
        }
        std::unique_ptr<TGraphNode> copy = TGraphList::CloneNode(*node);
        if (!copy)
            continue;
        change(*copy);
        // The tag has to be read now, because copy is empty once it has been moved into AddNode.
        const bool trace = copy->Tag == 'T';
        const int added = draw.AddNode(std::move(copy), false, made + 1);
        ++made;
        // The options of a 'T' entity are looked up by index and do not travel with the clone, so
        // they are copied from the old index to the new one. A failure is only noted here and the
        // copying goes on.
        if (trace && !CopyTraceOption(index, added))
            optionsKept = false;
    }
    // Once for the command: a copy without its options would be cut with others.
    if (!optionsKept)
        draw.Dialogs().ShowWarning(CannotWriteFileText(OptionFileName()));
    return made > 0;
}

} // namespace

bool TDraw::MoveNodes(const TIntList &List, int Mode, double DX, double DY) {
    return changeNodes(*this, List, Mode, [&](TGraphNode &node) { node.Move(DX, DY); });
}

bool TDraw::RotateNodes(const TIntList &List, int Mode, double CX, double CY, double Angle) {
    return changeNodes(*this, List, Mode, [&](TGraphNode &node) { node.Rotate(Angle, CX, CY); });
}

bool TDraw::MirrorNodes(const TIntList &List, int AxisIndex, int Mode) {
    // Only a straight line can be the axis; an arc is refused although it has two ends as well.
    const TLineNode *axis = kindOf<TLineNode>(Graph.GetNode(AxisIndex), 'L');
    if (!axis)
        return false;
    // Read once: the axis itself may be in the list.
    const double x1 = axis->Sx, y1 = axis->Sy, x2 = axis->Ex, y2 = axis->Ey;
    return changeNodes(*this, List, Mode, [&](TGraphNode &node) { node.Mirror(x1, y1, x2, y2); });
}

// ---- Arrays ----

void TDraw::RectArray(const TIntList &List, int Rows, int Columns, double RowSpacing, double ColumnSpacing,
                      double Angle) {
    for (int i = 0; i < Columns; ++i)
        for (int j = 0; j < Rows; ++j) {
            // The cell at column 0, row 0 is the original itself.
            if (i == 0 && j == 0)
                continue;
            double dx = 0, dy = 0;
            // Angle turns the grid, not the entities. Each offset is measured from the originals:
            // with column spacing 20, row spacing 10 and no angle, column 2, row 1 is moved by
            // (40, 10).
            RotatePoint(i * ColumnSpacing, j * RowSpacing, 0.0, 0.0, Angle, dx, dy);
            MoveNodes(List, 1, dx, dy);
        }
}

void TDraw::PolarArray(const TIntList &List, bool KeepOrientation, int Mode, int Count, double RX, double RY,
                       double CX, double CY, double StepAngle, double TotalAngle) {
    auto copyAt = [&](double angle) {
        if (!KeepOrientation) {
            RotateNodes(List, 1, CX, CY, angle);
            return;
        }
        // To keep the orientation, only the reference point RX, RY is turned about the centre, and
        // the entities are moved by its shift. Half a turn of (10, 0) about the origin gives (-10,
        // 0), so the copy moves by (-20, 0).
        double nx = RX, ny = RY;
        RotatePoint(RX, RY, CX, CY, angle, nx, ny);
        MoveNodes(List, 1, nx - RX, ny - RY);
    };
    // Count includes the original: 4 gives copies at 90, 180 and 270 degrees.
    if (Mode == 0) {
        for (int i = 1; i < Count; ++i)
            copyAt(i * 360.0 / Count);
    } else if (Mode == 1) {
        // Written as a negated comparison so that a step that is not a number is refused along
        // with zero and negative ones.
        if (!(StepAngle > 0.0))
            return;
        // Here the original is not counted: a total of 100 with a step of 30 gives three copies,
        // at 30, 60 and 90.
        const double whole = std::floor(TotalAngle / StepAngle);
        // No number (an infinite total) or nothing to copy.
        if (!(whole >= 1.0) || !std::isfinite(whole))
            return;
        // The limit is applied before the conversion, which a larger double could overflow. The
        // counter is 64 bits wide so that it can step past INT32_MAX and end the loop.
        const int64_t n = whole > double(INT32_MAX) ? INT32_MAX : int64_t(whole);
        for (int64_t i = 1; i <= n; ++i)
            copyAt(double(i) * StepAngle);
    }
}

// ---- Divide and inquiries ----

void TDraw::DivideNode(int Index, int N, TDoubleList &List) const {
    // N parts need N - 1 points, and the ends are not listed. The list stays empty for N below 2
    // and for entities other than lines and arcs.
    List.Clear();
    if (N <= 1)
        return;
    TGraphNode *node = Graph.GetNode(Index);
    if (auto *line = kindOf<TLineNode>(node, 'L')) {
        // Each point is a weighted mean of the ends: from 0 to 8 with N = 4, the first is (1 * 8 +
        // 3 * 0) / 4 = 2.
        for (int i = 1; i < N; ++i)
            List.Add(0, (i * line->Ex + (N - i) * line->Sx) / N, (i * line->Ey + (N - i) * line->Sy) / N);
    } else if (auto *arc = kindOf<TArcNode>(node, 'A')) {
        const double start = LineAngle(arc->Sx, arc->Sy, arc->Cx, arc->Cy);
        double sweep = VertexAngle(arc->Sx, arc->Sy, arc->Ex, arc->Ey, arc->Cx, arc->Cy);
        if (IsEqual(sweep, 0.0, SameEps))
            sweep = 360.0;
        // An arc that starts at 0 and sweeps 90 degrees, divided by 3, gives points at 30 and 60.
        for (int i = 1; i < N; ++i) {
            TDoublePoint p = PolarPoint(start + i * sweep / N, arc->R, arc->Cx, arc->Cy);
            List.Add(0, p.X, p.Y);
        }
    }
}

void TDraw::ListProperties(const TIntList &List, std::vector<std::string> &Lines) {
    // Cleared once, after which the entities follow in list order, each closed by its index and an
    // empty line. Empty slots are skipped.
    Lines.clear();
    for (int k = 0; k < List.Count(); ++k) {
        const int index = List.Get(k);
        TGraphNode *node = Graph.GetNode(index);
        if (!node)
            continue;
        node->GetInfo(Lines, true);
        Lines.push_back(Format("Index = %d", index));
        Lines.push_back("");
    }
}

// Returns degrees counter-clockwise from start to end, or -1 when the slot holds no arc.
// Coinciding ends count as a full turn.
double TDraw::ArcCentralAngle(int Index) const {
    const TArcNode *arc = kindOf<TArcNode>(Graph.GetNode(Index), 'A');
    if (!arc)
        return -1.0;
    const double a = LineAngle(arc->Sx, arc->Sy, arc->Cx, arc->Cy);
    const double b = LineAngle(arc->Ex, arc->Ey, arc->Cx, arc->Cy);
    if (IsEqual(a, b, SameEps))
        return 360.0;
    // The first case handles an arc that passes the zero direction: from 350 to 20 it gives 360 -
    // 330 = 30.
    return a >= b ? 360.0 - (a - b) : b - a;
}

double TDraw::AngleOfTwoLines(int Index1, int Index2, const TDoublePoint &Pick1,
                              const TDoublePoint &Pick2) const {
    // Both slots must hold straight lines; -1 reports anything else, as in ArcCentralAngle.
    const TLineNode *l1 = kindOf<TLineNode>(Graph.GetNode(Index1), 'L');
    const TLineNode *l2 = kindOf<TLineNode>(Graph.GetNode(Index2), 'L');
    if (!l1 || !l2)
        return -1.0;
    return AngleBetweenLines(Pick1, Pick2, l1->Sx, l1->Sy, l1->Ex, l1->Ey, l2->Sx, l2->Sy, l2->Ex, l2->Ey);
}
