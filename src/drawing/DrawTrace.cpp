// Making a trace from a chained contour: the entry point, the lead-in, open chains, the split
// form with a wire end point, and the closing of a contour with its remain, over-cut and pauses.
#include <cmath>
#include <numbers>

#include "drawing/DrawUnit.h"
#include "drawing/VexaGlobals.h"
#include "geometry/FigureUnit.h"

namespace {

constexpr double WorkEps = 0.0001;
// An opening arc piece shorter than this is left out.
constexpr double OpeningArcMin = 0.001;
// Turning E by this much about the centre shows which side of the lead-in lies after E.
constexpr double SideProbeAngle = 10.0;
constexpr double TwoPi = 2.0 * std::numbers::pi;

bool coincide(const TDoublePoint &a, const TDoublePoint &b) {
    return IsEqual(a.X, b.X, WorkEps) && IsEqual(a.Y, b.Y, WorkEps);
}

double dist(const TDoublePoint &a, const TDoublePoint &b) {
    return Distance(a.X, a.Y, b.X, b.Y);
}

// The point at distance d from `from` toward `to` (beyond `to` when d is larger); `from` itself
// when both coincide.
TDoublePoint toward(const TDoublePoint &from, const TDoublePoint &to, double d) {
    return PointAlongLine(to.X, to.Y, from.X, from.Y, d);
}

// The same, held at `to`.
TDoublePoint towardHeld(const TDoublePoint &from, const TDoublePoint &to, double d) {
    return dist(from, to) < d ? to : toward(from, to, d);
}

TDoublePoint turned(const TDoublePoint &p, double cx, double cy, double angle) {
    TDoublePoint q;
    RotatePoint(p.X, p.Y, cx, cy, angle, q.X, q.Y);
    return q;
}

bool isLine(const TGraphNode *node) {
    return node && node->Tag == 'L';
}

bool isArc(const TGraphNode *node) {
    return node && node->Tag == 'A';
}

TDoublePoint startOf(const TLineNode &n) {
    return {n.Sx, n.Sy};
}

TDoublePoint endOf(const TLineNode &n) {
    return {n.Ex, n.Ey};
}

// The point at contour distance d from the end `from` of a line or arc, or its other end when the
// entity is shorter.
TDoublePoint alongEntity(const TLineNode &node, const TDoublePoint &from, double d) {
    bool atStart = dist(from, startOf(node)) <= dist(from, endOf(node));
    TDoublePoint other = atStart ? endOf(node) : startOf(node);
    auto *arc = dynamic_cast<const TArcNode *>(&node);
    if (!arc)
        return towardHeld(from, other, d);
    double sweep =
        LineAngle(arc->Ex, arc->Ey, arc->Cx, arc->Cy) - LineAngle(arc->Sx, arc->Sy, arc->Cx, arc->Cy);
    if (sweep <= 0.0)
        sweep += 360.0;
    if (!(arc->R > 0.0) || arc->R * sweep * std::numbers::pi / 180.0 < d)
        return other;
    double angle = d * 360.0 / (TwoPi * arc->R);
    return turned(from, arc->Cx, arc->Cy, atStart ? angle : -angle);
}

// The curve that pieces "along the entity" follow.
struct TCurve {
    enum { Straight, Round, Oval } Kind = Straight;
    double Cx = 0, Cy = 0, R = 0;
    const TEllipseNode *Ellipse = nullptr;
};

TCurve curveOf(const TGraphNode *node) {
    TCurve c;
    if (auto *ellipse = dynamic_cast<const TEllipseNode *>(node)) {
        c.Kind = TCurve::Oval;
        c.Cx = ellipse->Cx, c.Cy = ellipse->Cy, c.R = ellipse->R;
        c.Ellipse = ellipse;
    } else if (auto *circle = dynamic_cast<const TCircleNode *>(node)) {
        c.Kind = TCurve::Round;
        c.Cx = circle->Cx, c.Cy = circle->Cy, c.R = circle->R;
    } else if (auto *arc = dynamic_cast<const TArcNode *>(node)) {
        c.Kind = TCurve::Round;
        c.Cx = arc->Cx, c.Cy = arc->Cy, c.R = arc->R;
    }
    return c;
}

// The parameter angle of a point of the ellipse, radians in [0, 2 pi).
double ellipseAngle(const TEllipseNode &e, const TDoublePoint &p) {
    TDoublePoint q = turned(p, e.Cx, e.Cy, -e.Ra);
    return LineAngleRad((q.X - e.Cx) / e.R, (q.Y - e.Cy) / e.R1);
}

class TTraceMaker {
public:
    TTraceMaker(TDraw &draw, TTraceNode &trace, const TIntList &chain, int direction)
        : draw_(draw), trace_(trace), chain_(chain), dir_(direction == 0 ? 0 : 1) {}

    bool Build(const TDoublePoint &wireStart, const TDoublePoint &cutInPoint, const TDoublePoint &partition,
               const TDoublePoint &wireEnd, const TDoublePoint &contourStart, const TDoublePoint &contourEnd,
               int chainKind, bool withEndPoint, int cutInMode, uint8_t side);

private:
    TGraphNode *node(int position) const { return draw_.Graph.GetNode(chain_.Get(position)); }
    int count() const { return chain_.Count(); }

    void line(uint8_t kind, uint8_t flag, const TDoublePoint &a, const TDoublePoint &b, int list = 0) {
        if (ok_)
            ok_ = draw_.TraceAddLine(kind, flag, a.X, a.Y, b.X, b.Y, trace_, list);
    }
    void arc(uint8_t kind, uint8_t flag, const TDoublePoint &s, const TDoublePoint &e, double cx, double cy,
             double r, int list = 0) {
        if (ok_)
            ok_ = draw_.TraceAddArc(kind, flag, s.X, s.Y, e.X, e.Y, cx, cy, r, trace_, list);
    }
    void whole(int position, uint8_t kind, uint8_t flag) {
        if (ok_)
            ok_ = trace_.AddGraphNode(node(position), kind, flag, false);
    }
    // Chain[from] .. Chain[to] whole.
    void wholeRange(int from, int to, uint8_t flag) {
        for (int i = from; i <= to; ++i)
            whole(i, 1, flag);
    }
    void pause(const TDoublePoint &p) {
        if (ok_)
            ok_ = trace_.SetPausePoint(1, 0.0, p.X, p.Y);
    }
    void ellipsePart(const TEllipseNode &e, double from, double to, bool reverse, uint8_t kind, uint8_t flag,
                     int list) {
        if (!ok_)
            return;
        TEllipseNode part;
        part.Assign(e);
        part.Sa = from;
        part.Ea = to < from ? to + TwoPi : to;
        ok_ = draw_.TraceAddPolyline(part, reverse, kind, flag, trace_, list);
    }
    // A piece from a to b along the curve, in the cut direction or against it. A long-way piece
    // whose ends meet is the full turn.
    void along(const TCurve &c, const TDoublePoint &a, const TDoublePoint &b, uint8_t kind, uint8_t flag,
               int list = 0, bool forward = true, bool longWay = false);
    // The crossing nearest E of the lead-in moved sideways by d with the picked curve; False when
    // it misses.
    bool shifted(const TCurve &c, double d, bool afterE, TDoublePoint &p) const;

    bool splitForm(const TDoublePoint &partition, const TDoublePoint &wireEnd);
    // After an over-cut to R, in the second list: out and back in at R, the way back to E, then
    // out and back in at E.
    template <class Back> void overCutReturn(const TDoublePoint &r, Back back);
    // Out of the remain at R to Q and back.
    void remainExit(const TDoublePoint &r);
    // The cut-out of a contour closed at E without remain or over-cut, for every cut.
    bool closeWithoutRemain();
    bool closeLine();
    bool closeArc();
    bool closeLoop();

    TDraw &draw_;
    TTraceNode &trace_;
    const TIntList &chain_;
    int dir_;
    bool ok_ = true;
    double w_ = 0, c_ = 0, o_ = 0;
    TDoublePoint ws_, e_, m_, f_, n_;
};

void TTraceMaker::along(const TCurve &c, const TDoublePoint &a, const TDoublePoint &b, uint8_t kind,
                        uint8_t flag, int list, bool forward, bool longWay) {
    bool ccw = (dir_ == 0) == forward;
    switch (c.Kind) {
    case TCurve::Straight:
        line(kind, flag, a, b, list);
        break;
    case TCurve::Round:
        if (longWay && coincide(a, b)) {
            // Four quarters: an arc piece never closes on itself.
            TDoublePoint p = a;
            for (int i = 1; i <= 4; ++i) {
                TDoublePoint q = i == 4 ? a : turned(a, c.Cx, c.Cy, (ccw ? 90.0 : -90.0) * i);
                along(c, p, q, kind, flag, list, forward);
                p = q;
            }
        } else if (ccw) {
            arc(kind, flag, a, b, c.Cx, c.Cy, c.R, list);
        } else {
            arc(kind, flag, b, a, c.Cx, c.Cy, c.R, list);
        }
        break;
    case TCurve::Oval: {
        double ta = ellipseAngle(*c.Ellipse, a), tb = ellipseAngle(*c.Ellipse, b);
        if (IsEqual(ta, tb, WorkEps)) {
            if (longWay)
                ellipsePart(*c.Ellipse, ta, ta + TwoPi, !ccw, kind, flag, list);
            else
                line(kind, flag, a, b, list);
        } else if (ccw) {
            ellipsePart(*c.Ellipse, ta, tb, false, kind, flag, list);
        } else {
            ellipsePart(*c.Ellipse, tb, ta, true, kind, flag, list);
        }
        break;
    }
    }
}

bool TTraceMaker::shifted(const TCurve &c, double d, bool afterE, TDoublePoint &p) const {
    if (IsEqual(d, 0.0, WorkEps)) {
        p = e_;
        return true;
    }
    double probe = (afterE == (dir_ == 0)) ? SideProbeAngle : -SideProbeAngle;
    TDoublePoint ref = turned(e_, c.Cx, c.Cy, probe);
    TDoublePoint a1 = PointAlongDirectionToward(e_.X, e_.Y, ws_.X, ws_.Y, e_.X, e_.Y, d, ref.X, ref.Y);
    TDoublePoint a2 = PointAlongDirectionToward(e_.X, e_.Y, ws_.X, ws_.Y, ws_.X, ws_.Y, d, ref.X, ref.Y);
    TDoublePoint x1, x2;
    int code = c.Kind == TCurve::Oval
                   ? SegmentEllipseIntersect(a1.X, a1.Y, a2.X, a2.Y, c.Cx, c.Cy, c.Ellipse->R, c.Ellipse->R1,
                                             0.0, TwoPi, c.Ellipse->Ra, x1.X, x1.Y, x2.X, x2.Y)
                   : SegmentCircleIntersect(a1.X, a1.Y, a2.X, a2.Y, c.Cx, c.Cy, c.R, x1.X, x1.Y, x2.X, x2.Y);
    if (code == ccNone)
        return false;
    p = dist(x1, e_) <= dist(x2, e_) ? x1 : x2;
    return std::isfinite(p.X) && std::isfinite(p.Y);
}

bool TTraceMaker::Build(const TDoublePoint &wireStart, const TDoublePoint &cutInPoint,
                        const TDoublePoint &partition, const TDoublePoint &wireEnd,
                        const TDoublePoint &contourStart, const TDoublePoint &contourEnd, int chainKind,
                        bool withEndPoint, int cutInMode, uint8_t side) {
    double h = TraceRemainHeight;
    w_ = TraceRemainWidth;
    c_ = TraceCutPause;
    o_ = TraceOverCutPause;
    ws_ = wireStart;
    trace_.Clear();
    trace_.BeginChain(false, wireStart.X, wireStart.Y);
    trace_.SetTraceParam(w_);
    if (count() == 0 || !node(0))
        return false;
    for (int i = 0; i < count(); ++i)
        if (!node(i))
            return false;
    // Widths and pauses within the working tolerance of 0 count as none.
    if (IsEqual(w_, 0.0, WorkEps))
        w_ = 0.0;
    if (IsEqual(c_, 0.0, WorkEps))
        c_ = 0.0;

    TGraphNode *picked = node(0);
    trace_.Offset = side;

    if (chainKind == 1) {
        line(0, 0, wireStart, contourStart);
        wholeRange(0, count() - 1, 0);
        line(2, 0, contourEnd, wireEnd);
        return ok_;
    }

    int index = chain_.Get(0);
    switch (cutInMode) {
    case 0:
        draw_.NodeEndPoint(index, dir_ == 1, e_.X, e_.Y);
        break;
    case 1: {
        double param = 0.0;
        draw_.NearestPointOnNode(index, e_.X, wireStart.X, wireStart.Y, e_.Y, param, true);
        break;
    }
    case 2:
        e_ = cutInPoint;
        break;
    default:
        return false;
    }
    if (auto *l = dynamic_cast<TLineNode *>(picked)) {
        f_ = dir_ == 1 ? startOf(*l) : endOf(*l);
        n_ = dir_ == 1 ? endOf(*l) : startOf(*l);
    }

    double leadIn = dist(wireStart, e_);
    // Without a remain height every pass goes in and out along the whole lead-in: a way in of no
    // length would end each pass on the offset path beside E, not where it began.
    m_ = h > WorkEps && leadIn >= h ? toward(e_, wireStart, h) : wireStart;
    line(3, 0, wireStart, m_);
    line(0, 0, m_, e_);
    if (!ok_)
        return false;

    if (withEndPoint)
        return splitForm(partition, wireEnd);
    if (picked->Tag == 'L')
        return closeLine();
    // The curves below find their points by moving the lead-in sideways: it needs a direction.
    if (coincide(wireStart, e_))
        return false;
    if (picked->Tag == 'A')
        return closeArc();
    if (picked->Tag == 'C' || picked->Tag == 'E')
        return closeLoop();
    return false;
}

bool TTraceMaker::splitForm(const TDoublePoint &p, const TDoublePoint &w) {
    TGraphNode *picked = node(0);
    int k = TracePartitionIndex;
    if (k < 0 || k >= count())
        return false;
    trace_.Partitioned = 1;
    TCurve pc = curveOf(picked);
    auto out = [&] {
        line(2, 0, p, w);
        line(0, 1, w, p);
    };

    if (picked->Tag == 'C') {
        if (count() != 1)
            return false;
        along(pc, e_, p, 1, 0, 0, true, true);
        out();
        along(pc, p, e_, 1, 1);
        line(2, 1, e_, m_);
        return ok_;
    }
    if (!isLine(picked) && !isArc(picked))
        return false;
    // A picked entity that closes on itself is not cut a second time: E -> F and N -> E (through
    // P) already go all the way round.
    auto rest = [&](uint8_t flag) { wholeRange(1, count() - 1, flag); };

    if (k == 0) {
        bool ahead = false;
        if (auto *a = dynamic_cast<TArcNode *>(picked)) {
            bool startSide =
                PointInArcVia(p.X, p.Y, a->Cx, a->Cy, a->Sx, a->Sy, a->Sx, a->Sy, e_.X, e_.Y, true);
            ahead = startSide == (dir_ == 1);
        } else {
            ahead = InSegmentRange(p.X, p.Y, f_.X, f_.Y, e_.X, e_.Y, true);
        }
        if (ahead) {
            along(pc, e_, p, 1, 0);
            out();
            along(pc, p, f_, 1, 1);
            rest(1);
            along(pc, n_, e_, 1, 1);
        } else {
            along(pc, e_, f_, 1, 0);
            rest(0);
            along(pc, n_, p, 1, 0);
            out();
            along(pc, p, e_, 1, 1);
        }
        line(2, 1, e_, m_);
        return ok_;
    }

    auto *part = dynamic_cast<TLineNode *>(node(k));
    if (!part || !(isLine(part) || isArc(part)))
        return false;
    along(pc, e_, f_, 1, 0);
    wholeRange(1, k - 1, 0);
    if (!ok_)
        return false;
    TDoublePoint chainEnd;
    trace_.GetChainEnd(chainEnd.X, chainEnd.Y);
    bool fromStart = coincide(startOf(*part), chainEnd);
    TDoublePoint farEnd = fromStart ? endOf(*part) : startOf(*part);
    if (auto *a = dynamic_cast<TArcNode *>(part)) {
        // The arc's own way runs from its start through P to its end.
        if (fromStart) {
            arc(1, 0, startOf(*a), p, a->Cx, a->Cy, a->R);
            out();
            arc(1, 1, p, endOf(*a), a->Cx, a->Cy, a->R);
        } else {
            arc(1, 0, p, endOf(*a), a->Cx, a->Cy, a->R);
            out();
            arc(1, 1, startOf(*a), p, a->Cx, a->Cy, a->R);
        }
    } else {
        line(1, 0, fromStart ? startOf(*part) : endOf(*part), p);
        out();
        line(1, 1, p, farEnd);
    }
    wholeRange(k + 1, count() - 1, 1);
    along(pc, n_, e_, 1, 1);
    line(2, 1, e_, m_);
    return ok_;
}

bool TTraceMaker::closeLine() {
    int last = count() - 1;
    TGraphNode *lastNode = node(last);
    bool eqEN = coincide(e_, n_), eqEF = coincide(e_, f_);
    // With the entry on N and a remain or over-cut, the closing pieces cut the last entity.
    bool cutLastWhole = !(eqEN && w_ != 0.0);
    auto *lastLine = isLine(lastNode) ? static_cast<TLineNode *>(lastNode) : nullptr;
    if (!cutLastWhole && !lastLine)
        return false;
    TDoublePoint k = n_;
    if (!cutLastWhole)
        k = dist(startOf(*lastLine), n_) < dist(endOf(*lastLine), n_) ? endOf(*lastLine) : startOf(*lastLine);
    // Points before E lie on the last line when E is on N and that line is cut by the closing.
    auto before = [&](double d, bool held) {
        if (!cutLastWhole)
            return alongEntity(*lastLine, n_, d);
        return held ? towardHeld(e_, n_, d) : toward(e_, n_, d);
    };

    TDoublePoint r, o, q, cp = before(c_, false);
    const TArcNode *overArc = nullptr; // the over-cut follows this arc past F
    if (w_ >= 0.0) {
        r = w_ == 0.0 ? e_ : before(w_, true);
        q = {r.X + m_.X - e_.X, r.Y + m_.Y - e_.Y};
    } else {
        if (!eqEF) {
            r = towardHeld(e_, f_, -w_);
        } else {
            TGraphNode *next = count() > 1 ? node(1) : nullptr;
            if (!isLine(next) && !isArc(next))
                return false;
            r = alongEntity(*static_cast<TLineNode *>(next), f_, -w_);
            overArc = dynamic_cast<const TArcNode *>(next);
        }
        o = before(o_, true);
    }
    // Over-cut pieces between E and R, either way: the trace turns an arc piece as it needs.
    auto overPiece = [&](uint8_t kind, uint8_t flag, const TDoublePoint &a, const TDoublePoint &b) {
        if (!overArc) {
            line(kind, flag, a, b, 1);
            return;
        }
        bool fromStart = dist(startOf(*overArc), f_) <= dist(endOf(*overArc), f_);
        if (fromStart)
            arc(kind, flag, e_, r, overArc->Cx, overArc->Cy, overArc->R, 1);
        else
            arc(kind, flag, r, e_, overArc->Cx, overArc->Cy, overArc->R, 1);
    };

    line(1, 0, e_, f_);
    wholeRange(1, last - 1, 0);
    if (cutLastWhole && last > 0)
        whole(last, 1, 0);
    if (w_ < 0.0) {
        line(1, 0, k, o);
        line(1, 0, o, e_);
        pause(o);
        overPiece(1, 0, e_, r);
        overCutReturn(r, [&] { overPiece(1, 1, r, e_); });
    } else {
        if (c_ == 0.0) {
            line(1, 0, k, r);
        } else {
            line(1, 0, k, cp);
            line(1, 0, cp, r);
            pause(cp);
        }
        if (w_ == 0.0)
            return closeWithoutRemain();
        line(2, 0, r, q);
        line(0, 1, q, r);
        line(1, 1, r, e_);
    }
    line(2, 1, e_, m_);
    return ok_;
}

bool TTraceMaker::closeWithoutRemain() {
    // No remain: the contour is whole at E. Going out and back in along the lead-in would be a
    // first-cut pass that cuts nothing, with a pause of its own.
    line(2, 0, e_, m_);
    return ok_;
}

template <class Back> void TTraceMaker::overCutReturn(const TDoublePoint &r, Back back) {
    line(2, 0, r, m_, 1);
    line(0, 1, m_, r, 1);
    back();
    line(2, 0, e_, m_, 1);
    line(0, 1, m_, e_, 1);
    line(1, 1, e_, e_, 1);
}

bool TTraceMaker::closeArc() {
    TCurve pc = curveOf(node(0));
    // With the entry on N the closing would leave the last entity uncut.
    if (coincide(e_, n_) && w_ != 0.0)
        return false;
    TDoublePoint r, cp, o;
    if (!shifted(pc, std::fabs(w_), w_ <= 0.0, r) || (c_ != 0.0 && !shifted(pc, std::fabs(c_), false, cp)) ||
        (w_ < 0.0 && !shifted(pc, std::fabs(o_), false, o)))
        return false;

    if (dist(e_, f_) > OpeningArcMin)
        along(pc, e_, f_, 1, 0);
    wholeRange(1, count() - 1, 0);
    if (w_ < 0.0) {
        along(pc, n_, o, 1, 0);
        along(pc, o, e_, 1, 0);
        pause(o);
        along(pc, e_, r, 1, 0, 1);
        overCutReturn(r, [&] { along(pc, r, e_, 1, 1, 1, false); });
    } else {
        if (c_ != 0.0) {
            along(pc, n_, cp, 1, 0);
            along(pc, cp, r, 1, 0);
            pause(cp);
        } else {
            along(pc, n_, r, 1, 0);
        }
        if (w_ == 0.0)
            return closeWithoutRemain();
        remainExit(r);
        along(pc, r, e_, 1, 1);
    }
    line(2, 1, e_, m_);
    return ok_;
}

void TTraceMaker::remainExit(const TDoublePoint &r) {
    // Q is to R what M is to E, on R's side of the lead-in.
    TDoublePoint q = PointAlongDirectionToward(e_.X, e_.Y, ws_.X, ws_.Y, m_.X, m_.Y, std::fabs(w_), r.X, r.Y);
    line(2, 0, r, q);
    line(0, 1, q, r);
}

bool TTraceMaker::closeLoop() {
    TGraphNode *picked = node(0);
    if (count() != 1)
        return false;
    auto *ellipse = dynamic_cast<TEllipseNode *>(picked);
    if (ellipse &&
        !(IsEqual(ellipse->Ea - ellipse->Sa, TwoPi, WorkEps) && ellipse->R > 0.0 && ellipse->R1 > 0.0))
        return false;
    TCurve pc = curveOf(picked);
    TDoublePoint r, cp, o;
    if (!shifted(pc, std::fabs(w_), w_ <= 0.0, r) || (c_ != 0.0 && !shifted(pc, std::fabs(c_), false, cp)) ||
        (w_ < 0.0 && !shifted(pc, std::fabs(o_), false, o)))
        return false;

    if (w_ == 0.0 && c_ == 0.0) {
        along(pc, e_, e_, 1, 0, 0, true, true);
    } else if (w_ == 0.0) {
        along(pc, e_, cp, 1, 0, 0, true, true);
        along(pc, cp, e_, 1, 0);
        pause(cp);
    } else if (w_ < 0.0) {
        along(pc, e_, o, 1, 0, 0, true, true);
        along(pc, o, e_, 1, 0);
        along(pc, e_, r, 1, 0, 1);
        pause(o);
    } else {
        along(pc, e_, r, 1, 0, 0, true, true);
    }

    if (w_ == 0.0)
        return closeWithoutRemain();
    if (w_ < 0.0) {
        overCutReturn(r, [&] { along(pc, r, e_, 1, 1, 1, false); });
    } else {
        remainExit(r);
        along(pc, r, e_, 1, 1);
    }
    line(2, 1, e_, m_);
    return ok_;
}

} // namespace

bool TDraw::TraceAddLine(uint8_t CutKind, uint8_t Flag, double Sx, double Sy, double Ex, double Ey,
                         TTraceNode &Trace, int List) {
    TLineNode line;
    line.Sx = Sx, line.Sy = Sy, line.Ex = Ex, line.Ey = Ey;
    return Trace.AddGraphNode(&line, CutKind, Flag, List != 0);
}

bool TDraw::TraceAddArc(uint8_t CutKind, uint8_t Flag, double Sx, double Sy, double Ex, double Ey, double Cx,
                        double Cy, double R, TTraceNode &Trace, int List) {
    if (IsEqual(Sx, Ex, WorkEps) && IsEqual(Sy, Ey, WorkEps))
        return TraceAddLine(CutKind, Flag, Sx, Sy, Ex, Ey, Trace, List);
    bool second = List != 0;
    TDoublePoint chainEnd;
    Trace.GetChainEnd(chainEnd.X, chainEnd.Y);
    // An empty list would start the chain at the arc's start; an arc that continues the chain
    // backwards from its end goes in clockwise from the chain end instead.
    if (second && Trace.SecondList.Count() == 0 && coincide({Ex, Ey}, chainEnd) &&
        !coincide({Sx, Sy}, chainEnd)) {
        TTraceElement e;
        e.Kind = e.XYSense = tkArcCW;
        e.CutKind = CutKind;
        e.Flag = Flag;
        e.Sx = chainEnd.X, e.Sy = chainEnd.Y, e.Ex = Sx, e.Ey = Sy;
        e.Cx = Cx, e.Cy = Cy, e.R = R;
        if (!Trace.AddElement(e, true))
            return false;
        Trace.ChainEndX = Sx;
        Trace.ChainEndY = Sy;
        return true;
    }
    TArcNode arc;
    arc.Sx = Sx, arc.Sy = Sy, arc.Ex = Ex, arc.Ey = Ey;
    arc.Cx = Cx, arc.Cy = Cy, arc.R = R;
    return Trace.AddGraphNode(&arc, CutKind, Flag, second);
}

bool TDraw::TraceAddPolyline(const TEllipseNode &Ellipse, bool Reverse, uint8_t CutKind, uint8_t Flag,
                             TTraceNode &Trace, int List) {
    TDoubleList points;
    Ellipse.ToPolyline(&points);
    int n = points.Count();
    if (n < 2)
        return false;
    TDoubleItem a, b;
    for (int i = 0; i + 1 < n; ++i) {
        points.Get(Reverse ? n - 1 - i : i, a);
        points.Get(Reverse ? n - 2 - i : i + 1, b);
        if (!TraceAddLine(CutKind, Flag, a.X, a.Y, b.X, b.Y, Trace, List))
            return false;
    }
    return true;
}

bool TDraw::MakeTrace(const TDoublePoint &WireStart, const TDoublePoint &CutInPoint,
                      const TDoublePoint &PartitionPoint, const TDoublePoint &WireEnd,
                      const TDoublePoint &ContourStart, const TDoublePoint &ContourEnd, int ChainKind,
                      int Direction, const TIntList &Chain, bool WithEndPoint, int CutInMode, uint8_t Side,
                      TTraceNode &Trace) {
    TTraceMaker maker(*this, Trace, Chain, Direction);
    bool built = maker.Build(WireStart, CutInPoint, PartitionPoint, WireEnd, ContourStart, ContourEnd,
                             ChainKind, WithEndPoint, CutInMode, Side);
    UnselectAll();
    return built;
}
