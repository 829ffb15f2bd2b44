// Constructions on picked entities (points, tangents and touching circles for the line, arc and
// circle commands) and the corner command: rounding, chamfering and closing corners, one at a
// time or along a chain of lines.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "drawing/DrawUnit.h"
#include "geometry/FigureUnit.h"

namespace {

constexpr double WorkEps = 0.0001;
constexpr double DegToRad = std::numbers::pi / 180.0;

struct TSeg {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
    TDoublePoint Start() const { return MakeDoublePoint(X1, Y1); }
    TDoublePoint End() const { return MakeDoublePoint(X2, Y2); }
};

struct TRound {
    double X = 0, Y = 0, R = 0;
};

// Only a line proper: an arc is a line by class but not by kind.
std::optional<TSeg> lineAt(const TGraphList &graph, int index) {
    if (graph.GetKind(index) != 'L')
        return std::nullopt;
    const TLineNode *l = graph.GetLine(index);
    return TSeg{l->Sx, l->Sy, l->Ex, l->Ey};
}

// A circle, or with WithArcs also an arc's full circle; an ellipse is neither.
std::optional<TRound> circleAt(const TGraphList &graph, int index, bool withArcs) {
    char kind = graph.GetKind(index);
    if (kind == 'C') {
        const TCircleNode *c = graph.GetCircle(index);
        return TRound{c->Cx, c->Cy, c->R};
    }
    if (kind == 'A' && withArcs) {
        const TArcNode *a = graph.GetArc(index);
        return TRound{a->Cx, a->Cy, a->R};
    }
    return std::nullopt;
}

bool samePoint(const TDoublePoint &a, const TDoublePoint &b) {
    return IsEqual(a.X, b.X, WorkEps) && IsEqual(a.Y, b.Y, WorkEps);
}

double dist(const TDoublePoint &a, const TDoublePoint &b) {
    return Distance(a.X, a.Y, b.X, b.Y);
}

// A usable radius: a circle of about zero radius is no circle.
bool properRadius(double r) {
    return std::isfinite(r) && r > 0.0 && !IsEqual(r, 0.0, WorkEps);
}

// Hands a found circle and its box (Y up) to the caller; the outputs stay when there is none.
bool answerCircle(bool found, const TDoublePoint &c, double r, TDoublePoint &centre, double &radius,
                  TDoublePoint &topLeft, TDoublePoint &bottomRight) {
    if (!found || !properRadius(r))
        return false;
    centre = c;
    radius = r;
    topLeft = MakeDoublePoint(c.X - r, c.Y + r);
    bottomRight = MakeDoublePoint(c.X + r, c.Y - r);
    return true;
}

// The opening of the corner at V between the directions to A and B, 0..180.
double openingAngle(const TDoublePoint &a, const TDoublePoint &b, const TDoublePoint &v) {
    double theta = VertexAngle(a.X, a.Y, b.X, b.Y, v.X, v.Y);
    return theta > 180.0 ? 360.0 - theta : theta;
}

// Lines running on straight or folding back leave no corner to round or chamfer.
bool noCorner(double theta) {
    return IsEqual(theta, 0.0, WorkEps) || IsEqual(theta, 180.0, WorkEps);
}

// Where a rounding of radius Size1 (Chamfer false) or a chamfer of length Size1 on the first leg
// at the angle Size2 to it meets the legs from V toward A and toward B (opening Theta). Nothing
// when the shape cannot stand: no radius, or a chamfer that would not meet the second leg in
// front of the corner.
std::optional<std::pair<TDoublePoint, TDoublePoint>> legPoints(const TDoublePoint &a, const TDoublePoint &b,
                                                               const TDoublePoint &v, double theta,
                                                               bool chamfer, double size1, double size2) {
    double first = 0.0, second = 0.0;
    if (chamfer) {
        double s = std::sin((180.0 - theta - size2) * DegToRad);
        if (!(s > WorkEps))
            return std::nullopt;
        first = size1;
        second = size1 * std::sin(size2 * DegToRad) / s;
    } else {
        first = second = size1 / std::tan(theta / 2.0 * DegToRad);
        if (!properRadius(size1))
            return std::nullopt;
    }
    if (!properRadius(first) || !properRadius(second))
        return std::nullopt;
    return std::make_pair(PointAlongLine(a.X, a.Y, v.X, v.Y, first),
                          PointAlongLine(b.X, b.Y, v.X, v.Y, second));
}

// The point of the circle nearest P, put a hair outside it: it still counts as on the circle for
// the fillet routine's side test, but never as inside it through rounding.
TDoublePoint onCircleFromOutside(const TRound &c, const TDoublePoint &p) {
    TDoublePoint q;
    NearestPointOnCircle(c.X, c.Y, c.R, p.X, p.Y, q.X, q.Y);
    constexpr double outward = 1.0 + 1e-12;
    return MakeDoublePoint(c.X + (q.X - c.X) * outward, c.Y + (q.Y - c.Y) * outward);
}

// What a corner does: the arc or line it adds and the ends it moves, applied as one undo step.
struct TEndMove {
    int Index = -1;
    bool AtEnd = true;
    TDoublePoint To;
};

struct TCornerPlan {
    enum { None, Arc, Line } Adds = None;
    TDoublePoint From, To, Centre; // an arc runs counter-clockwise From -> To
    double R = 0;
    std::vector<TEndMove> Moves;
};

// The arc of radius R about C between T1 and T2 the short way (a tie runs from T2).
void shortArc(TCornerPlan &plan, const TDoublePoint &t1, const TDoublePoint &t2, const TDoublePoint &c,
              double r) {
    bool fromFirst =
        VertexAngle(t1.X, t1.Y, t2.X, t2.Y, c.X, c.Y) < VertexAngle(t2.X, t2.Y, t1.X, t1.Y, c.X, c.Y);
    plan.Adds = TCornerPlan::Arc;
    plan.From = fromFirst ? t1 : t2;
    plan.To = fromFirst ? t2 : t1;
    plan.Centre = c;
    plan.R = r;
}

TDoublePoint nearestOn(TDraw &d, int index, const TDoublePoint &p) {
    TDoublePoint q;
    double param = 0.0;
    d.NearestPointOnNode(index, q.X, p.X, p.Y, q.Y, param, false);
    return q;
}

// Which end of a line moves to a corner at V picked near F: the end beyond V from the pick when V
// lies inside the line, else the end nearer to V (the line is lengthened).
bool lineEndMoves(const TSeg &l, const TDoublePoint &v, const TDoublePoint &f) {
    if (InSegmentRange(v.X, v.Y, l.X1, l.Y1, l.X2, l.Y2, false))
        return InSegmentRange(f.X, f.Y, l.X1, l.Y1, v.X, v.Y, true);
    return dist(l.End(), v) <= dist(l.Start(), v);
}

std::optional<TCornerPlan> lineCorner(TDraw &d, int i1, int i2, int mode, int trimMode,
                                      const TDoublePoint &pick1, const TDoublePoint &pick2, double size1,
                                      double size2) {
    TSeg l1 = *lineAt(d.Graph, i1), l2 = *lineAt(d.Graph, i2);
    TDoublePoint v;
    if (SegmentIntersect(l1.X1, l1.Y1, l1.X2, l1.Y2, l2.X1, l2.Y1, l2.X2, l2.Y2, v.X, v.Y) == 0)
        return std::nullopt;
    TDoublePoint f1 = nearestOn(d, i1, pick1), f2 = nearestOn(d, i2, pick2);
    double theta = openingAngle(f1, f2, v);
    if (noCorner(theta))
        return std::nullopt;
    TCornerPlan plan;
    TDoublePoint t1 = v, t2 = v;
    // Rounding and chamfering need the picked side of each line.
    bool sided = !samePoint(f1, v) && !samePoint(f2, v);
    if (mode == 0 || mode == 2) {
        auto legs = sided ? legPoints(f1, f2, v, theta, mode == 2, size1, size2) : std::nullopt;
        if (!legs)
            return std::nullopt;
        std::tie(t1, t2) = *legs;
    }
    if (mode == 0) {
        double r = size1;
        std::array<TDoublePoint, 2> c1, c2;
        NormalOffsetPointsOnLine(l1.X1, l1.Y1, l1.X2, l1.Y2, t1.X, t1.Y, r, c1[0].X, c1[0].Y, c1[1].X,
                                 c1[1].Y);
        NormalOffsetPointsOnLine(l2.X1, l2.Y1, l2.X2, l2.Y2, t2.X, t2.Y, r, c2[0].X, c2[0].Y, c2[1].X,
                                 c2[1].Y);
        std::optional<TDoublePoint> centre;
        for (const TDoublePoint &a : c1)
            for (const TDoublePoint &b : c2)
                if (!centre && samePoint(a, b))
                    centre = a;
        if (!centre)
            return std::nullopt;
        shortArc(plan, t1, t2, *centre, r);
    } else if (mode == 2) {
        plan.Adds = TCornerPlan::Line;
        plan.From = t2;
        plan.To = t1;
    } else if (mode == 4) {
        trimMode = 0; // the lines always meet at their crossing
    } else {
        return std::nullopt;
    }
    if (trimMode == 0 || trimMode == 1)
        plan.Moves.push_back({i1, lineEndMoves(l1, v, f1), t1});
    if (trimMode == 0)
        plan.Moves.push_back({i2, lineEndMoves(l2, v, f2), t2});
    return plan;
}

// The crossing of a line or arc with an arc nearest P (circles taken whole, lines infinite).
std::optional<TDoublePoint> crossingNear(const TGraphList &graph, int i1, int i2, const TDoublePoint &p) {
    TDoublePoint a, b;
    int code = 0;
    std::optional<TSeg> line = lineAt(graph, i1);
    if (!line)
        line = lineAt(graph, i2);
    if (line) {
        int arcIndex = graph.GetKind(i1) == 'A' ? i1 : i2;
        const TArcNode *arc = graph.GetArc(arcIndex);
        code = SegmentArcIntersect(line->X1, line->Y1, line->X2, line->Y2, arc->Cx, arc->Cy, arc->R, arc->Sx,
                                   arc->Sy, arc->Ex, arc->Ey, a.X, a.Y, b.X, b.Y);
    } else {
        TRound c1 = *circleAt(graph, i1, true), c2 = *circleAt(graph, i2, true);
        code = CircleCircleIntersect(c1.X, c1.Y, c2.X, c2.Y, c1.R, c2.R, a.X, a.Y, b.X, b.Y);
    }
    if (code == 0)
        return std::nullopt;
    return dist(a, p) <= dist(b, p) ? a : b;
}

// Which end of a line or arc moves to its tangent point T, keeping the part on the pick's side of
// the crossing K (or, when the entities do not cross, of T itself; N is the pick on the entity).
// An arc that T lies beyond is lengthened at its nearer end.
bool curveEndMoves(const TGraphList &graph, int index, const TDoublePoint &t, const TDoublePoint &n,
                   const std::optional<TDoublePoint> &k) {
    const TLineNode *l = graph.GetLine(index); // arcs keep their ends in the line fields
    if (graph.GetKind(index) == 'A') {
        const TArcNode *a = graph.GetArc(index);
        if (!PointOnArc(t.X, t.Y, a->Cx, a->Cy, a->R, a->Sx, a->Sy, a->Ex, a->Ey, true))
            return Distance(a->Ex, a->Ey, t.X, t.Y) <= Distance(a->Sx, a->Sy, t.X, t.Y);
        if (k)
            return PointInArcVia(t.X, t.Y, a->Cx, a->Cy, a->Sx, a->Sy, a->Sx, a->Sy, k->X, k->Y, true);
        return PointInArcVia(n.X, n.Y, a->Cx, a->Cy, a->Sx, a->Sy, a->Sx, a->Sy, t.X, t.Y, true);
    }
    if (k)
        return InSegmentRange(t.X, t.Y, l->Sx, l->Sy, k->X, k->Y, true);
    return InSegmentRange(n.X, n.Y, l->Sx, l->Sy, t.X, t.Y, true);
}

std::optional<TCornerPlan> curveCorner(TDraw &d, int i1, int i2, int mode, int trimMode,
                                       const TDoublePoint &pick1, const TDoublePoint &pick2, double r) {
    // The pointed mode would ask for an arc of radius 0.
    if (mode == 4 || (mode != 0 && mode != 2) || !properRadius(r))
        return std::nullopt;
    const TGraphList &g = d.Graph;
    char k1 = g.GetKind(i1), k2 = g.GetKind(i2);
    auto arcOrCircle = [](char k) { return k == 'A' || k == 'C'; };
    // Points on the entities stand for the picks, so the fillet routines see them on their entities.
    auto onEntity = [&](int index, const TDoublePoint &pick) {
        if (auto c = circleAt(g, index, true))
            return onCircleFromOutside(*c, pick);
        return nearestOn(d, index, pick);
    };
    TDoublePoint n1 = onEntity(i1, pick1), n2 = onEntity(i2, pick2);
    TDoublePoint c;
    bool found = false, trimmed = false;
    if ((k1 == 'A' && k2 == 'A') || (k1 == 'C' && k2 == 'A')) {
        TRound c1 = *circleAt(g, i1, true), c2 = *circleAt(g, i2, true);
        found = FilletCircleCircle(c1.X, c1.Y, c1.R, c2.X, c2.Y, c2.R, r, n1.X, n1.Y, n2.X, n2.Y, c.X, c.Y);
        trimmed = k1 == 'A';
    } else if ((k1 == 'L' && arcOrCircle(k2)) || (arcOrCircle(k1) && k2 == 'L')) {
        TSeg l = *lineAt(g, k1 == 'L' ? i1 : i2);
        TRound circle = *circleAt(g, k1 == 'L' ? i2 : i1, true);
        found = FilletLineCircle(l.X1, l.Y1, l.X2, l.Y2, circle.X, circle.Y, circle.R, r, n1.X, n1.Y, n2.X,
                                 n2.Y, c.X, c.Y);
        trimmed = k1 != 'C' && k2 != 'C';
    }
    if (!found)
        return std::nullopt;
    TDoublePoint t1 = nearestOn(d, i1, c), t2 = nearestOn(d, i2, c);
    TCornerPlan plan;
    plan.Adds = TCornerPlan::Arc;
    bool fromFirst = VertexAngle(t1.X, t1.Y, t2.X, t2.Y, c.X, c.Y) < 180.0;
    plan.From = fromFirst ? t1 : t2;
    plan.To = fromFirst ? t2 : t1;
    plan.Centre = c;
    plan.R = r;
    if (trimmed && trimMode != 2) {
        std::optional<TDoublePoint> k = crossingNear(g, i1, i2, t1);
        plan.Moves.push_back({i1, curveEndMoves(g, i1, t1, n1, k), t1});
        if (trimMode == 0)
            plan.Moves.push_back({i2, curveEndMoves(g, i2, t2, n2, k), t2});
    }
    return plan;
}

// The chain's lines as the corners so far have left them.
class TLineTrack {
public:
    explicit TLineTrack(const TGraphList &graph) : graph_(graph) {}
    std::optional<TSeg> Get(int index) const {
        auto it = lines_.find(index);
        if (it != lines_.end())
            return it->second;
        return lineAt(graph_, index);
    }
    void Move(int index, bool atEnd, const TDoublePoint &to) {
        TSeg s = *Get(index);
        (atEnd ? s.X2 : s.X1) = to.X;
        (atEnd ? s.Y2 : s.Y1) = to.Y;
        lines_[index] = s;
    }

private:
    const TGraphList &graph_;
    std::map<int, TSeg> lines_;
};

// The corner of two consecutive chain lines meeting end to end.
std::optional<TCornerPlan> chainCorner(const TLineTrack &track, int ia, int ib, int mode, double size1,
                                       double size2) {
    std::optional<TSeg> a = track.Get(ia), b = track.Get(ib);
    if (!a || !b || ia == ib)
        return std::nullopt;
    // The shared vertex: the first pair of ends that meet.
    const std::array<std::pair<bool, bool>, 4> order{
        {{false, false}, {false, true}, {true, false}, {true, true}}};
    std::optional<std::pair<bool, bool>> shared;
    for (const auto &[aEnd, bEnd] : order) {
        if (!shared && samePoint(aEnd ? a->End() : a->Start(), bEnd ? b->End() : b->Start()))
            shared = std::make_pair(aEnd, bEnd);
    }
    if (!shared)
        return std::nullopt;
    TDoublePoint v = shared->first ? a->End() : a->Start();
    TDoublePoint pa = shared->first ? a->Start() : a->End();
    TDoublePoint pb = shared->second ? b->Start() : b->End();
    double turn = VertexAngle(pa.X, pa.Y, pb.X, pb.Y, v.X, v.Y);
    double theta = openingAngle(pa, pb, v);
    if (noCorner(theta) || samePoint(pa, v) || samePoint(pb, v))
        return std::nullopt;
    TCornerPlan plan;
    auto legs =
        (mode == 1 || mode == 3) ? legPoints(pa, pb, v, theta, mode == 3, size1, size2) : std::nullopt;
    if (!legs)
        return std::nullopt;
    // Named copies, not a structured binding: the lambda below captures them.
    const TDoublePoint ta = legs->first, tb = legs->second;
    if (mode == 1) {
        double r = size1;
        std::array<TDoublePoint, 2> c;
        NormalOffsetPointsOnLine(a->X1, a->Y1, a->X2, a->Y2, ta.X, ta.Y, r, c[0].X, c[0].Y, c[1].X, c[1].Y);
        auto centre = std::find_if(c.begin(), c.end(), [&](const TDoublePoint &p) {
            return IsEqual(dist(p, ta), dist(p, tb), WorkEps);
        });
        if (centre == c.end())
            return std::nullopt;
        plan.Adds = TCornerPlan::Arc;
        plan.From = turn <= 180.0 ? tb : ta;
        plan.To = turn <= 180.0 ? ta : tb;
        plan.Centre = *centre;
        plan.R = r;
    } else {
        plan.Adds = TCornerPlan::Line;
        plan.From = ta;
        plan.To = tb;
    }
    plan.Moves.push_back({ia, shared->first, ta});
    plan.Moves.push_back({ib, shared->second, tb});
    return plan;
}

} // namespace

// ---- Points and lines ----

bool TDraw::LineEndpoints(int Index, TDoublePoint &Start, TDoublePoint &End) const {
    std::optional<TSeg> l = lineAt(Graph, Index);
    if (!l)
        return false;
    Start = l->Start();
    End = l->End();
    return true;
}

bool TDraw::LineLineIntersection(int Index, double &X, double &Y, double X1, double Y1, double X2,
                                 double Y2) const {
    std::optional<TSeg> l = lineAt(Graph, Index);
    double x = 0, y = 0;
    if (!l || SegmentIntersect(l->X1, l->Y1, l->X2, l->Y2, X1, Y1, X2, Y2, x, y) == 0)
        return false;
    X = x;
    Y = y;
    return true;
}

bool TDraw::LineParallelPerpendicular(int Index, const TDoublePoint &B, const TDoublePoint &M, int Mode,
                                      bool Mirror, TDoublePoint &E, const TDoublePoint &Q) const {
    if (Mode != 0 && Mode != 1)
        return false;
    // The reference direction: the line itself, or the radius through B.
    TSeg ref;
    if (std::optional<TSeg> l = lineAt(Graph, Index)) {
        ref = *l;
    } else if (std::optional<TRound> c = circleAt(Graph, Index, true)) {
        if (samePoint(B, MakeDoublePoint(c->X, c->Y)))
            return false; // no radius to turn from
        ref = TSeg{c->X, c->Y, B.X, B.Y};
    } else {
        return false;
    }
    bool alongRef = (Mode == 0) == bool(lineAt(Graph, Index)); // parallel to a line, normal to a circle
    TDoublePoint e;
    if (alongRef)
        PerpendicularFootOnParallel(ref.X1, ref.Y1, ref.X2, ref.Y2, B.X, B.Y, M.X, M.Y, e.X, e.Y);
    else
        PerpendicularFootOnNormal(ref.X1, ref.Y1, ref.X2, ref.Y2, B.X, B.Y, M.X, M.Y, e.X, e.Y);
    if (Mirror)
        e = MakeDoublePoint(2.0 * e.X - Q.X, 2.0 * e.Y - Q.Y);
    E = e;
    return true;
}

bool TDraw::TangentLineFromPoint(int Index, TDoublePoint &T, const TDoublePoint &P,
                                 const TDoublePoint &S) const {
    if (Graph.GetKind(Index) == 'E') {
        const TEllipseNode *e = Graph.GetEllipse(Index);
        TDoublePoint t1, t2;
        if (!EllipseTangentPoints(P.X, P.Y, e->Cx, e->Cy, e->R, e->R1, e->Ra, t1.X, t1.Y, t2.X, t2.Y))
            return false;
        T = t2;
        return true;
    }
    std::optional<TRound> c = circleAt(Graph, Index, true);
    if (!c)
        return false;
    double d = Distance(P.X, P.Y, c->X, c->Y);
    if (!(d > c->R) || IsEqual(d, c->R, WorkEps))
        return false; // inside or on the circle
    // The touching points see P and C at a right angle: they lie on the circle over P-C.
    TDoublePoint m = MidPoint(P.X, P.Y, c->X, c->Y), a, b;
    if (CircleCircleIntersect(c->X, c->Y, m.X, m.Y, c->R, d / 2.0, a.X, a.Y, b.X, b.Y) != 2)
        return false;
    bool side = PointAboveLine(P.X, P.Y, c->X, c->Y, S.X, S.Y);
    T = PointAboveLine(P.X, P.Y, c->X, c->Y, a.X, a.Y) == side ? a : b;
    return true;
}

bool TDraw::CommonTangents(int Index1, int Index2, TDoublePoint &T1, TDoublePoint &T2,
                           const TDoublePoint &Pick1, const TDoublePoint &Pick2) const {
    std::optional<TRound> c1 = circleAt(Graph, Index1, true), c2 = circleAt(Graph, Index2, true);
    if (!c1 || !c2)
        return false;
    std::array<TDoublePoint, 4> touch1, touch2;
    int count = CircleCommonTangents(c1->X, c1->Y, c1->R, c2->X, c2->Y, c2->R, touch1, touch2);
    if (count <= 0)
        return false;
    int chosen = 0; // one circle touching the other inside has the one tangent
    if (count > 1) {
        auto side = [&](const TDoublePoint &p) {
            return PointAboveLine(c1->X, c1->Y, c2->X, c2->Y, p.X, p.Y);
        };
        bool s1 = side(Pick1);
        // Inner tangents exist only for circles apart; otherwise the outer one on the first side.
        int first = (s1 != side(Pick2) && count == 4) ? 2 : 0;
        chosen = side(touch1[first]) == s1 ? first : first + 1;
    }
    T1 = touch1[chosen];
    T2 = touch2[chosen];
    return true;
}

bool TDraw::LineArcTangentPoint(int LineIndex, int ArcIndex, TDoublePoint &F, TDoublePoint &A) const {
    std::optional<TSeg> l = lineAt(Graph, LineIndex);
    if (!l || Graph.GetKind(ArcIndex) != 'A')
        return false;
    TRound c = *circleAt(Graph, ArcIndex, true);
    TDoublePoint f, a;
    PerpendicularFoot(l->X1, l->Y1, l->X2, l->Y2, c.X, c.Y, f.X, f.Y);
    NearestPointOnCircle(c.X, c.Y, c.R, f.X, f.Y, a.X, a.Y);
    F = f;
    A = a;
    return true;
}

// ---- Arc from two lines ----

namespace {

// Of the two points of the line at distance R from V, the one nearer to the pick's foot.
bool pointAtRadius(const TSeg &l, const TDoublePoint &v, double r, const TDoublePoint &pick,
                   TDoublePoint &out) {
    TDoublePoint a, b, foot;
    if (SegmentCircleIntersect(l.X1, l.Y1, l.X2, l.Y2, v.X, v.Y, r, a.X, a.Y, b.X, b.Y) == ccNone)
        return false;
    PerpendicularFoot(l.X1, l.Y1, l.X2, l.Y2, pick.X, pick.Y, foot.X, foot.Y);
    out = dist(a, foot) <= dist(b, foot) ? a : b;
    return true;
}

} // namespace

bool TDraw::TangentArcTwoLines(int Index1, int Index2, const TDoublePoint &Pick1, const TDoublePoint &Pick2,
                               double R, TDoublePoint &Start, TDoublePoint &Centre, double &Angle) const {
    std::optional<TSeg> l1 = lineAt(Graph, Index1), l2 = lineAt(Graph, Index2);
    TDoublePoint v, a1, a2;
    if (!l1 || !l2 || !properRadius(R) ||
        SegmentIntersect(l1->X1, l1->Y1, l1->X2, l1->Y2, l2->X1, l2->Y1, l2->X2, l2->Y2, v.X, v.Y) == 0)
        return false;
    if (!pointAtRadius(*l1, v, R, Pick1, a1) || !pointAtRadius(*l2, v, R, Pick2, a2))
        return false;
    double angle = std::fabs(SignedVertexAngle(v.X, v.Y, a1.X, a1.Y, a2.X, a2.Y));
    TDoublePoint turned;
    RotatePoint(a1.X, a1.Y, v.X, v.Y, angle, turned.X, turned.Y);
    Start = samePoint(turned, a2) ? a1 : a2;
    Centre = v;
    Angle = angle;
    return true;
}

// ---- Circles tangent to entities ----

bool TDraw::CircleTangentTo1(int Index, int Mode, bool RadiusGiven, const TDoublePoint &P1,
                             const TDoublePoint &P2, uint8_t Sel1, uint8_t Sel2, double &R,
                             TDoublePoint &Centre, TDoublePoint &TopLeft, TDoublePoint &BottomRight) const {
    TDoublePoint c;
    double r = R;
    bool found = false;
    if (std::optional<TSeg> l = lineAt(Graph, Index)) {
        if (!RadiusGiven)
            r = PointLineDistance(P1.X, P1.Y, l->X1, l->Y1, l->X2, l->Y2);
        if (Mode == 0) {
            c = P1;
            found = true;
        } else if (Mode == 1) {
            TDoublePoint f;
            PerpendicularFoot(l->X1, l->Y1, l->X2, l->Y2, P1.X, P1.Y, f.X, f.Y);
            c = MidPoint(P1.X, P1.Y, f.X, f.Y);
            r = dist(P1, f) / 2.0;
            found = true;
        } else if (Mode == 2) {
            found = RadiusGiven ? CircleRadiusThroughPTangentLine(P1.X, P1.Y, P2.X, P2.Y, l->X1, l->Y1, l->X2,
                                                                  l->Y2, r, c.X, c.Y)
                                : CircleThrough2PTangentLine(P1.X, P1.Y, P2.X, P2.Y, l->X1, l->Y1, l->X2,
                                                             l->Y2, Sel1 != 0, c.X, c.Y, r);
        }
    } else if (std::optional<TRound> k = circleAt(Graph, Index, false)) {
        TDoublePoint kc = MakeDoublePoint(k->X, k->Y);
        double d = dist(P1, kc);
        if (!RadiusGiven)
            r = d;
        if (Mode == 0) {
            // A negative radius (P1 inside the circle) is refused below.
            c = P1;
            r = dist(P1, P2) < r ? r - k->R : r + k->R;
            found = true;
        } else if (Mode == 1) {
            // The diameter runs from P1 to the near or far crossing of the line C-P1 with the circle.
            TDoublePoint nearX, farX;
            NearestPointOnCircle(k->X, k->Y, k->R, P1.X, P1.Y, nearX.X, nearX.Y);
            farX = MakeDoublePoint(2.0 * k->X - nearX.X, 2.0 * k->Y - nearX.Y);
            bool samePick = samePoint(P1, P2);
            bool useNear = d > k->R ? (samePick ? Sel1 != 0 : dist(P1, P2) < d)
                                    : (samePick ? Sel2 == 0 : dist(P1, P2) < k->R);
            TDoublePoint x = useNear ? nearX : farX;
            c = MidPoint(P1.X, P1.Y, x.X, x.Y);
            r = dist(P1, x) / 2.0;
            found = true;
        } else if (Mode == 2) {
            found = RadiusGiven ? CircleRadiusThroughPTangentCircle(P1.X, P1.Y, P2.X, P2.Y, k->X, k->Y, k->R,
                                                                    r, Sel1 != 0, c.X, c.Y)
                                : CircleThrough2PTangentCircle(P1.X, P1.Y, P2.X, P2.Y, k->X, k->Y, k->R,
                                                               Sel1 != 0, c.X, c.Y, r);
        }
    }
    return answerCircle(found, c, r, Centre, R, TopLeft, BottomRight);
}

bool TDraw::CircleTangentTo2(int Index1, int Index2, int Mode, bool RadiusGiven, const TDoublePoint &P1,
                             const TDoublePoint &P2, uint8_t Sel1, uint8_t Sel2, double &R,
                             TDoublePoint &Centre, TDoublePoint &TopLeft, TDoublePoint &BottomRight) const {
    (void)P2; // the pair solvers are steered by P1, the radius and the selectors
    char k1 = Graph.GetKind(Index1), k2 = Graph.GetKind(Index2);
    bool throughPoint = Mode == 2 || Mode == 3;
    TDoublePoint c = P1;
    double r = R;
    bool found = false;
    if (k1 == 'L' && k2 == 'L') {
        TSeg a = *lineAt(Graph, Index1), b = *lineAt(Graph, Index2);
        if (throughPoint && RadiusGiven)
            found = CircleRadiusTangent2Lines(a.X1, a.Y1, a.X2, a.Y2, b.X1, b.Y1, b.X2, b.Y2, r, c.X, c.Y);
        else if (throughPoint)
            found = CircleThroughPTangent2Lines(a.X1, a.Y1, a.X2, a.Y2, b.X1, b.Y1, b.X2, b.Y2, P1.X, P1.Y,
                                                Sel1 != 0, c.X, c.Y, r);
    } else if ((k1 == 'L' && k2 == 'C') || (k1 == 'C' && k2 == 'L')) {
        TSeg l = *lineAt(Graph, k1 == 'L' ? Index1 : Index2);
        TRound k = *circleAt(Graph, k1 == 'L' ? Index2 : Index1, false);
        if (Mode == 1)
            found = CircleBetweenLineCircle(l.X1, l.Y1, l.X2, l.Y2, k.X, k.Y, k.R, P1.X, P1.Y, c.X, c.Y, r);
        else if (throughPoint) // a typed radius too: this pair has only the circle through the point
            found = CircleThroughPTangentCircleLine(k.X, k.Y, k.R, l.X1, l.Y1, l.X2, l.Y2, P1.X, P1.Y,
                                                    Sel1 != 0, Sel2 != 0, c.X, c.Y, r);
    } else if ((k1 == 'C' || k2 == 'C') && (k1 == 'A' || k1 == 'C') && (k2 == 'A' || k2 == 'C')) {
        TRound a = *circleAt(Graph, Index1, true), b = *circleAt(Graph, Index2, true);
        if (Mode == 1)
            found =
                CircleBetween2Circles(a.X, a.Y, a.R, b.X, b.Y, b.R, P1.X, P1.Y, R, Sel1 != 0, c.X, c.Y, r);
        else if (throughPoint && RadiusGiven)
            found = CircleRadiusTangent2Circles(a.X, a.Y, a.R, b.X, b.Y, b.R, r, r, c.X, c.Y);
        else if (throughPoint)
            found = CircleThroughPTangent2Circles(a.X, a.Y, a.R, b.X, b.Y, b.R, P1.X, P1.Y, Sel1 != 0,
                                                  Sel2 != 0, c.X, c.Y, r);
    }
    return answerCircle(found, c, r, Centre, R, TopLeft, BottomRight);
}

bool TDraw::CircleTangentTo3(int Index1, int Index2, int Index3, const TDoublePoint &P1,
                             const TDoublePoint &P2, const TDoublePoint &P3, uint8_t Sel1, uint8_t Sel2,
                             TDoublePoint &Centre, double &R) const {
    const std::array<int, 3> index{Index1, Index2, Index3};
    std::array<char, 3> kind{};
    for (int i = 0; i < 3; ++i) {
        kind[i] = Graph.GetKind(index[i]);
        if (kind[i] != 'L' && kind[i] != 'C')
            return false;
    }
    // The hint: the circle through the picks, or about their middle when they are in one line.
    TDoublePoint hc;
    double hr = 0.0;
    if (IsDegenerateTriangle(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y) ||
        !CircleCenter3P(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, hc)) {
        hc = MakeDoublePoint((P1.X + P2.X + P3.X) / 3.0, (P1.Y + P2.Y + P3.Y) / 3.0);
        hr = std::max({dist(hc, P1), dist(hc, P2), dist(hc, P3)});
    } else {
        hr = dist(hc, P1);
    }
    int mode = (Sel1 != 0 ? 1 : 0) + (Sel2 != 0 ? 2 : 0);
    auto line = [&](int i) { return *lineAt(Graph, index[i]); };
    auto circle = [&](int i) { return *circleAt(Graph, index[i], false); };
    std::vector<int> lines, circles;
    for (int i = 0; i < 3; ++i)
        (kind[i] == 'L' ? lines : circles).push_back(i);
    double x = hc.X, y = hc.Y, r = hr;
    bool found = false;
    if (lines.size() == 3) {
        TSeg a = line(0), b = line(1), c = line(2);
        found = CircleTangent3Lines(a.X1, a.Y1, a.X2, a.Y2, b.X1, b.Y1, b.X2, b.Y2, c.X1, c.Y1, c.X2, c.Y2, x,
                                    y, r);
    } else if (lines.size() == 2) {
        TSeg a = line(lines[0]), b = line(lines[1]);
        TRound k = circle(circles[0]);
        found = CircleTangentCircle2Lines(a.X1, a.Y1, a.X2, a.Y2, b.X1, b.Y1, b.X2, b.Y2, k.X, k.Y, k.R, mode,
                                          x, y, r);
    } else if (lines.size() == 1 && lines[0] == 2) { // circle, circle, line; the other orders give nothing
        TRound a = circle(0), b = circle(1);
        TSeg l = line(2);
        found =
            CircleTangent2CirclesLine(a.X, a.Y, a.R, b.X, b.Y, b.R, l.X1, l.Y1, l.X2, l.Y2, mode, x, y, r);
    } else if (circles.size() == 3) {
        TRound a = circle(0), b = circle(1), c = circle(2);
        found = CircleTangent3Circles(a.X, a.Y, a.R, b.X, b.Y, b.R, c.X, c.Y, c.R, x, y, r);
    }
    if (!found || !properRadius(r))
        return false;
    Centre = MakeDoublePoint(x, y);
    R = r;
    return true;
}

// ---- Corners ----

namespace {

// Adds the plan's arc or line and moves the ends, each moved entity saved first; every record
// carries Count so one undo takes the whole step back.
void applyPlan(TDraw &d, const TCornerPlan &plan, int count) {
    if (plan.Adds == TCornerPlan::Arc)
        d.AddArc(plan.From.X, plan.From.Y, plan.To.X, plan.To.Y, plan.Centre.X, plan.Centre.Y, plan.R);
    else if (plan.Adds == TCornerPlan::Line)
        d.AddLine(count, plan.From.X, plan.From.Y, plan.To.X, plan.To.Y);
    for (const TEndMove &move : plan.Moves) {
        if (!d.SaveForUndo(move.Index, count))
            continue;
        TLineNode *l = d.Graph.GetLine(move.Index); // an arc keeps its ends here too
        (move.AtEnd ? l->Ex : l->Sx) = move.To.X;
        (move.AtEnd ? l->Ey : l->Sy) = move.To.Y;
        ExtendBox(d.View, move.To.X, move.To.Y);
    }
}

int recordCount(const TCornerPlan &plan) {
    return (plan.Adds != TCornerPlan::None ? 1 : 0) + int(plan.Moves.size());
}

} // namespace

void TDraw::Corner(int Index1, int Index2, int Mode, int TrimMode, const TDoublePoint &Pick1,
                   const TDoublePoint &Pick2, double Size1, double Size2) {
    char k1 = Graph.GetKind(Index1), k2 = Graph.GetKind(Index2);
    std::optional<TCornerPlan> plan;
    if (k1 == 'L' && k2 == 'L')
        plan = lineCorner(*this, Index1, Index2, Mode, TrimMode, Pick1, Pick2, Size1, Size2);
    else
        plan = curveCorner(*this, Index1, Index2, Mode, TrimMode, Pick1, Pick2, Size1);
    if (!plan || recordCount(*plan) == 0)
        return;
    applyPlan(*this, *plan, recordCount(*plan));
}

int TDraw::CollectLineChain(int Index, TIntList &List) {
    List.Clear();
    std::optional<TSeg> picked = lineAt(Graph, Index);
    if (!picked)
        return 0;
    std::vector<bool> taken(size_t(Graph.Count()), false);
    taken[size_t(Index)] = true;
    // Walks from a free end through untaken lines, the first in slot order at each end, until none
    // continues or the walk comes round to Close.
    auto walk = [&](TDoublePoint freeEnd, const std::optional<TDoublePoint> &close, bool &closed) {
        std::vector<int> found;
        closed = false;
        for (;;) {
            int next = -1;
            for (int i = 0; i < Graph.Count() && next < 0; ++i) {
                std::optional<TSeg> l = taken[size_t(i)] ? std::nullopt : lineAt(Graph, i);
                if (!l)
                    continue;
                if (samePoint(l->Start(), freeEnd))
                    next = i, freeEnd = l->End();
                else if (samePoint(l->End(), freeEnd))
                    next = i, freeEnd = l->Start();
            }
            if (next < 0)
                return found;
            taken[size_t(next)] = true;
            found.push_back(next);
            if (close && samePoint(freeEnd, *close)) {
                closed = true;
                return found;
            }
        }
    };
    bool closed = false;
    std::vector<int> first = walk(picked->Start(), picked->End(), closed);
    if (closed) {
        List.Add(Index);
        for (int i : first)
            List.Add(i);
        List.Add(Index);
        return 1;
    }
    std::vector<int> second = walk(picked->End(), std::nullopt, closed);
    for (auto it = first.rbegin(); it != first.rend(); ++it)
        List.Add(*it);
    List.Add(Index);
    for (int i : second)
        List.Add(i);
    return List.Count() > 1 ? 2 : 0;
}

void TDraw::CornerChain(const TIntList &List, int Mode, double Size1, double Size2) {
    // Every corner is worked out first on the lines as the earlier ones leave them, so the step's
    // count is known before its first record.
    TLineTrack track(Graph);
    std::vector<TCornerPlan> plans;
    for (int i = 0; i + 1 < List.Count(); ++i) {
        std::optional<TCornerPlan> plan =
            chainCorner(track, List.Get(i), List.Get(i + 1), Mode, Size1, Size2);
        if (!plan)
            continue;
        for (const TEndMove &move : plan->Moves)
            track.Move(move.Index, move.AtEnd, move.To);
        plans.push_back(*plan);
    }
    int count = 3 * int(plans.size());
    for (const TCornerPlan &plan : plans)
        applyPlan(*this, plan, count);
}
