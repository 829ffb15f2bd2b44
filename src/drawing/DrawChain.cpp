// Contour chaining for the trace command: the direction marker, the chain walk, end points and
// nearest points of entities, the pick of the cut-in and partition points, and the cut arrow.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "drawing/DrawUnit.h"
#include "drawing/VexaGlobals.h"
#include "geometry/FigureUnit.h"

namespace {

// Chain ends meet when they agree within this on X and on Y (strict compare).
constexpr double JoinTolerance = 0.0011;

bool joins(const TDoublePoint &a, const TDoublePoint &b) {
    return IsEqual(a.X, b.X, JoinTolerance) && IsEqual(a.Y, b.Y, JoinTolerance);
}

TDoublePoint ellipsePoint(const TEllipseNode &e, double t) {
    TDoublePoint p;
    e.PointAt(p.X, p.Y, t * 180.0 / std::numbers::pi);
    return p;
}

// The two ends an entity offers to the chain; False for kinds that cannot join (points, circles,
// traces) and for a spline without control points.
bool chainEnds(TGraphNode &node, TDoublePoint &s, TDoublePoint &e) {
    if (auto *ellipse = dynamic_cast<TEllipseNode *>(&node)) {
        s = ellipsePoint(*ellipse, ellipse->Sa);
        e = ellipsePoint(*ellipse, ellipse->Ea);
        return true;
    }
    if (auto *line = dynamic_cast<TLineNode *>(&node)) {
        s = {line->Sx, line->Sy};
        e = {line->Ex, line->Ey};
        return true;
    }
    if (auto *spline = dynamic_cast<TSplineNode *>(&node)) {
        int n = spline->CtrlCount();
        if (n < 1)
            return false;
        s = {spline->GetCtrlX(0), spline->GetCtrlY(0)};
        e = {spline->GetCtrlX(n - 1), spline->GetCtrlY(n - 1)};
        return true;
    }
    return false;
}

// Direction of a circle or ellipse from the mark M and the click K about the centre C: 0 for
// counter-clockwise.
int roundDirection(double cx, double cy, double mx, double my, double kx, double ky) {
    bool above = PointAboveLine(cx, cy, mx, my, kx, ky);
    double a = LineAngle(mx, my, cx, cy);
    bool rightHalf = a < 90.0 || a >= 270.0;
    return above == rightHalf ? 0 : 1;
}

// The start when strictly nearer to P, else the end.
TDoublePoint nearerEnd(const TDoublePoint &p, const TDoublePoint &s, const TDoublePoint &e) {
    return Distance(p.X, p.Y, s.X, s.Y) < Distance(p.X, p.Y, e.X, e.Y) ? s : e;
}

double segmentDistance(const TDoublePoint &p, const TDoublePoint &a, const TDoublePoint &b) {
    const double dx = b.X - a.X, dy = b.Y - a.Y, len2 = dx * dx + dy * dy;
    const double t = len2 > 0.0 ? std::clamp(((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2, 0.0, 1.0) : 0.0;
    return std::hypot(p.X - (a.X + t * dx), p.Y - (a.Y + t * dy));
}

// Arcs, circles and ellipses are followed in steps of at most this angle (degrees), so that a
// chord stays within a hundred-thousandth of the radius of its curve.
constexpr double OutlineStepDegrees = 0.5;

int outlineSteps(double sweepDegrees) {
    return std::clamp(int(std::ceil(std::fabs(sweepDegrees) / OutlineStepDegrees)), 2, 720);
}

// The points of an entity from its start to its end as the chain walk meets them (a circle: once
// round counter-clockwise from its 0 degree point); False for kinds that close no contour.
bool outlineOf(TGraphNode &node, std::vector<TDoublePoint> &points) {
    points.clear();
    if (auto *ellipse = dynamic_cast<TEllipseNode *>(&node)) {
        double sweep = ellipse->Ea - ellipse->Sa;
        if (sweep <= 0.0)
            sweep += 2.0 * std::numbers::pi;
        sweep = std::min(sweep, 2.0 * std::numbers::pi);
        const int n = outlineSteps(sweep * 180.0 / std::numbers::pi);
        for (int i = 0; i <= n; ++i)
            points.push_back(ellipsePoint(*ellipse, ellipse->Sa + sweep * i / n));
    } else if (auto *circle = dynamic_cast<TCircleNode *>(&node)) {
        const int n = outlineSteps(360.0);
        for (int i = 0; i <= n; ++i) {
            const double a = 2.0 * std::numbers::pi * i / n;
            points.push_back({circle->Cx + circle->R * std::cos(a), circle->Cy + circle->R * std::sin(a)});
        }
    } else if (auto *arc = dynamic_cast<TArcNode *>(&node)) {
        const double a0 = std::atan2(arc->Sy - arc->Cy, arc->Sx - arc->Cx);
        double sweep = std::atan2(arc->Ey - arc->Cy, arc->Ex - arc->Cx) - a0;
        if (sweep <= 0.0)
            sweep += 2.0 * std::numbers::pi;
        const int n = outlineSteps(sweep * 180.0 / std::numbers::pi);
        points.push_back({arc->Sx, arc->Sy});
        for (int i = 1; i < n; ++i) {
            const double a = a0 + sweep * i / n;
            points.push_back({arc->Cx + arc->R * std::cos(a), arc->Cy + arc->R * std::sin(a)});
        }
        points.push_back({arc->Ex, arc->Ey});
    } else if (auto *line = dynamic_cast<TLineNode *>(&node)) {
        points = {{line->Sx, line->Sy}, {line->Ex, line->Ey}};
    } else if (auto *spline = dynamic_cast<TSplineNode *>(&node)) {
        TDoubleList list;
        spline->ToPolyline(&list);
        TDoubleItem item;
        for (int i = 0; i < list.Count(); ++i) {
            list.Get(i, item);
            points.push_back({item.X, item.Y});
        }
    }
    return points.size() >= 2;
}

} // namespace

uint8_t OffsetSideOfClick(const TDoublePoint &At, double DX, double DY, const TDoublePoint &Click) {
    const double cross = DX * (Click.Y - At.Y) - DY * (Click.X - At.X);
    return cross > 0.0 ? OffsetLeft : OffsetRight;
}

bool TDraw::CutDirectionAt(int Index, int Direction, const TDoublePoint &Mark, const TDoublePoint &DirPoint,
                           double &DX, double &DY) const {
    const TGraphNode *node = Graph.GetNode(Index);
    const double sense = Direction == 0 ? 1.0 : -1.0;
    const auto *circle = dynamic_cast<const TCircleNode *>(node); // circles and ellipses
    const auto *arc = dynamic_cast<const TArcNode *>(node);
    if (circle || arc) {
        const double cx = circle ? circle->Cx : arc->Cx, cy = circle ? circle->Cy : arc->Cy;
        DX = DirPoint.X - Mark.X;
        DY = DirPoint.Y - Mark.Y;
        // The tangent turned to run counter-clockwise about the centre, then to the cut's sense.
        const double s = (Mark.X - cx) * DY - (Mark.Y - cy) * DX < 0.0 ? -sense : sense;
        DX *= s;
        DY *= s;
    } else if (auto *line = dynamic_cast<const TLineNode *>(node)) {
        DX = (line->Ex - line->Sx) * sense;
        DY = (line->Ey - line->Sy) * sense;
    } else {
        return false;
    }
    return DX != 0.0 || DY != 0.0;
}

bool TDraw::ContourOutline(const TIntList &Chain, std::vector<TDoublePoint> &Poly, int &FirstPoints) const {
    Poly.clear();
    FirstPoints = 0;
    std::vector<TDoublePoint> points;
    TGraphNode *first = Graph.GetNode(Chain.Get(0));
    if (Chain.Count() == 0 || !first || !outlineOf(*first, points))
        return false;
    Poly = points;
    FirstPoints = int(points.size());
    const TDoublePoint start = Poly.front();
    std::vector<int> rest;
    for (int i = 1; i < Chain.Count(); ++i)
        rest.push_back(Chain.Get(i));
    // Each step takes whichever listed entity meets the current end, from either of its ends.
    while (!rest.empty() && !(Poly.size() > 2 && joins(Poly.back(), start))) {
        bool took = false;
        for (size_t i = 0; i < rest.size() && !took; ++i) {
            TGraphNode *node = Graph.GetNode(rest[i]);
            if (!node || !outlineOf(*node, points))
                continue;
            if (joins(points.back(), Poly.back()))
                std::reverse(points.begin(), points.end());
            else if (!joins(points.front(), Poly.back()))
                continue;
            Poly.insert(Poly.end(), points.begin() + 1, points.end());
            rest.erase(rest.begin() + std::ptrdiff_t(i));
            took = true;
        }
        if (!took)
            return false;
    }
    if (Poly.size() < 4 || !joins(Poly.back(), start))
        return false;
    Poly.back() = start;
    return true;
}

bool TDraw::ClosedContourSide(const TIntList &Chain, const TDoublePoint &At, double DX, double DY,
                              const TDoublePoint &Click, uint8_t &Side, bool &Inside) const {
    std::vector<TDoublePoint> poly;
    int firstPoints = 0;
    if (!ContourOutline(Chain, poly, firstPoints))
        return false;
    double area = 0.0;
    for (size_t i = 0; i + 1 < poly.size(); ++i)
        area += poly[i].X * poly[i + 1].Y - poly[i + 1].X * poly[i].Y;
    // The piece of the first entity nearest the marker tells whether the cut runs the outline's way.
    double best = -1.0, along = 0.0;
    for (int i = 0; i + 1 < firstPoints; ++i) {
        const TDoublePoint &p = poly[size_t(i)], &q = poly[size_t(i) + 1];
        const double d = segmentDistance(At, p, q);
        if (best < 0.0 || d < best) {
            best = d;
            along = (q.X - p.X) * DX + (q.Y - p.Y) * DY;
        }
    }
    if (area == 0.0 || along == 0.0)
        return false;
    // A cut running counter-clockwise round the contour has the inside on its left.
    const bool insideLeft = (area > 0.0) == (along > 0.0);
    Inside = ContourInsideTest(Chain, Click.X, Click.Y);
    Side = Inside == insideLeft ? OffsetLeft : OffsetRight;
    return true;
}

int TDraw::ChainContour(int Index, TDoublePoint &ContourStart, double ClickX, double ClickY, double MarkX,
                        double MarkY, TDoublePoint &ContourEnd, TIntList &Chain, int &Direction) {
    Chain.Clear();
    TGraphNode *picked = Graph.GetNode(Index);
    auto *ellipse = dynamic_cast<TEllipseNode *>(picked);
    auto *circle = dynamic_cast<TCircleNode *>(picked);
    auto *line = dynamic_cast<TLineNode *>(picked);
    auto *arc = dynamic_cast<TArcNode *>(picked);
    if (!circle && !line)
        return 0; // points, splines and traces give no direction to cut in
    Chain.Add(Index);

    TDoublePoint head, tail;
    if (ellipse) {
        Direction = roundDirection(ellipse->Cx, ellipse->Cy, MarkX, MarkY, ClickX, ClickY);
        TDoublePoint s = ellipsePoint(*ellipse, ellipse->Sa), e = ellipsePoint(*ellipse, ellipse->Ea);
        head = Direction == 0 ? e : s;
        tail = Direction == 0 ? s : e;
        if (IsEqual(ellipse->Ea - ellipse->Sa, 2.0 * std::numbers::pi, 0.0001))
            return 2;
    } else if (circle) {
        Direction = roundDirection(circle->Cx, circle->Cy, MarkX, MarkY, ClickX, ClickY);
        return 2;
    } else if (arc) {
        double a1 = LineAngle(MarkX, MarkY, arc->Cx, arc->Cy);
        double a2 = LineAngle(ClickX, ClickY, arc->Cx, arc->Cy);
        bool ccw = a1 + 180.0 > 360.0 ? (a2 > a1 || a2 < a1 - 180.0) : (a2 > a1 && a2 < a1 + 180.0);
        Direction = ccw ? 0 : 1;
    } else {
        double ax = 0, ay = 0, bx = 0, by = 0;
        NormalOffsetPoints(line->Sx, line->Sy, line->Ex, line->Ey, MarkX, MarkY, 10.0, ax, ay, bx, by);
        bool towardStart = PointAboveLine(ax, ay, bx, by, ClickX, ClickY) ==
                           PointAboveLine(ax, ay, bx, by, line->Sx, line->Sy);
        Direction = towardStart ? 1 : 0;
    }
    if (line) {
        TDoublePoint s{line->Sx, line->Sy}, e{line->Ex, line->Ey};
        head = Direction == 0 ? e : s;
        tail = Direction == 0 ? s : e;
    }

    // Probe above and below the last appended entity, nearest first. After an append the probing
    // starts afresh above it, so a joining neighbour on either side is never skipped.
    int result = 1;
    int slots = Graph.Count();
    int base = Index, k = 1;
    bool above = true;
    while (k < slots) {
        int probe = ((above ? base + k : base - k) % slots + slots) % slots;
        TGraphNode *node = Graph.GetNode(probe);
        TDoublePoint s, e;
        bool appended = false;
        // The picked entity is already in the chain; it never joins a second time.
        if (node && probe != Index && !node->IsSelected() && chainEnds(*node, s, e)) {
            if (joins(s, head) || joins(e, head)) {
                head = joins(s, head) ? e : s;
                Chain.Add(probe);
                node->SetSelected(true);
                appended = true;
            }
        }
        if (appended) {
            base = probe;
            k = 1;
            above = true;
        } else if (above) {
            above = false;
        } else {
            above = true;
            ++k;
        }
        if (joins(head, tail)) {
            result = 2;
            break;
        }
    }
    ContourStart = tail;
    ContourEnd = head;
    return result;
}

void TDraw::NodeEndPoint(int Index, bool AtStart, double &X, double &Y) const {
    X = 0.0;
    Y = 0.0;
    TGraphNode *node = Graph.GetNode(Index);
    if (auto *ellipse = dynamic_cast<TEllipseNode *>(node)) {
        TDoublePoint p = ellipsePoint(*ellipse, ellipse->Sa);
        X = p.X;
        Y = p.Y;
    } else if (auto *circle = dynamic_cast<TCircleNode *>(node)) {
        X = circle->Cx + circle->R;
        Y = circle->Cy;
    } else if (auto *line = dynamic_cast<TLineNode *>(node)) {
        X = AtStart ? line->Sx : line->Ex;
        Y = AtStart ? line->Sy : line->Ey;
    }
}

void TDraw::NearestPointOnNode(int Index, double &X, double PX, double PY, double &Y, double &Param,
                               bool Clamp) {
    X = PX;
    Y = PY;
    Param = 0.0;
    TGraphNode *node = Graph.GetNode(Index);
    if (!node)
        return;
    TDoublePoint p{PX, PY}, q = p;
    if (auto *ellipse = dynamic_cast<TEllipseNode *>(node)) {
        double angle = 0.0;
        if (NearestPointOnEllipse(PX, PY, ellipse->Cx, ellipse->Cy, ellipse->R, ellipse->R1, ellipse->Sa,
                                  ellipse->Ea, ellipse->Ra, q.X, q.Y, angle))
            Param = angle;
        else
            q = p;
    } else if (auto *circle = dynamic_cast<TCircleNode *>(node)) {
        NearestPointOnCircle(circle->Cx, circle->Cy, circle->R, PX, PY, q.X, q.Y);
    } else if (auto *arc = dynamic_cast<TArcNode *>(node)) {
        NearestPointOnCircle(arc->Cx, arc->Cy, arc->R, PX, PY, q.X, q.Y);
        if (Clamp && !PointInArcVia(q.X, q.Y, arc->Cx, arc->Cy, arc->Sx, arc->Sy, arc->Sx, arc->Sy, arc->Ex,
                                    arc->Ey, true))
            q = nearerEnd(q, {arc->Sx, arc->Sy}, {arc->Ex, arc->Ey});
    } else if (auto *line = dynamic_cast<TLineNode *>(node)) {
        PerpendicularFoot(line->Sx, line->Sy, line->Ex, line->Ey, PX, PY, q.X, q.Y);
        if (Clamp && !InSegmentRange(q.X, q.Y, line->Sx, line->Sy, line->Ex, line->Ey, true))
            q = nearerEnd(q, {line->Sx, line->Sy}, {line->Ex, line->Ey});
    } else if (auto *spline = dynamic_cast<TSplineNode *>(node)) {
        TDoubleList points;
        spline->ToPolyline(&points);
        if (points.Count() > 0) {
            TDoubleItem first, last;
            points.First(first);
            points.Last(last);
            q = nearerEnd(p, {first.X, first.Y}, {last.X, last.Y});
        }
    }
    X = q.X;
    Y = q.Y;
}

bool TDraw::PickTraceStart(const TIntList &Chain, TCanvas & /*Canvas*/, double &Param, double &PY, double &PX,
                           bool Partition, double Aperture, double X, double Y) {
    UnselectAll();
    int index = PickInList(Chain, X, Y, Aperture);
    if (index < 0 || (!Partition && index != Chain.Get(0)))
        return false;
    if (Partition)
        TracePartitionIndex = Chain.IndexOf(index);
    NearestPointOnNode(index, PX, X, Y, PY, Param, true);
    return true;
}

void TDraw::DrawTraceMarker(int Index, const TDoublePoint &PickPoint, TCanvas &Canvas, TDoublePoint &DirPoint,
                            TDoublePoint &NearPoint) {
    TGraphNode *node = Graph.GetNode(Index);
    TDoublePoint f, a, b;
    if (auto *ellipse = dynamic_cast<TEllipseNode *>(node)) {
        if (!(ellipse->R > 0.0 && ellipse->R1 > 0.0))
            return;
        // The ray from the centre toward the pick, in the ellipse's own frame, meets it at F.
        double ox = 0, oy = 0;
        RotatePoint(PickPoint.X, PickPoint.Y, ellipse->Cx, ellipse->Cy, -ellipse->Ra, ox, oy);
        EllipsePointToward(ellipse->Cx, ellipse->Cy, ellipse->R, ellipse->R1, ellipse->Ra,
                           LineAngle(ox, oy, ellipse->Cx, ellipse->Cy), f.X, f.Y);
        // The normal there is the gradient (dx / R^2, dy / R1^2) in the own frame, turned back.
        double fx = 0, fy = 0;
        RotatePoint(f.X, f.Y, ellipse->Cx, ellipse->Cy, -ellipse->Ra, fx, fy);
        double nx = (fx - ellipse->Cx) / (ellipse->R * ellipse->R);
        double ny = (fy - ellipse->Cy) / (ellipse->R1 * ellipse->R1);
        double len = std::hypot(nx, ny); // unit length keeps large ellipses off the axis tolerance
        if (!(len > 0.0))
            return;
        nx /= len;
        ny /= len;
        TDoublePoint n;
        RotatePoint(ellipse->Cx + nx, ellipse->Cy + ny, ellipse->Cx, ellipse->Cy, ellipse->Ra, n.X, n.Y);
        NormalOffsetPoints(ellipse->Cx, ellipse->Cy, n.X, n.Y, f.X, f.Y, 20.0, a.X, a.Y, b.X, b.Y);
    } else if (dynamic_cast<TCircleNode *>(node) || dynamic_cast<TArcNode *>(node)) {
        double cx = 0, cy = 0, r = 0;
        if (auto *arc = dynamic_cast<TArcNode *>(node)) {
            cx = arc->Cx, cy = arc->Cy, r = arc->R;
        } else {
            auto *circle = static_cast<TCircleNode *>(node);
            cx = circle->Cx, cy = circle->Cy, r = circle->R;
        }
        if (!(r > 0.0))
            return;
        f = PolarPoint(LineAngle(PickPoint.X, PickPoint.Y, cx, cy), r, cx, cy);
        // F lies on the radius through the pick; its normal there is the tangent.
        NormalOffsetPoints(cx, cy, f.X, f.Y, f.X, f.Y, 20.0, a.X, a.Y, b.X, b.Y);
    } else if (auto *line = dynamic_cast<TLineNode *>(node)) {
        PerpendicularFoot(line->Sx, line->Sy, line->Ex, line->Ey, PickPoint.X, PickPoint.Y, f.X, f.Y);
        a = {line->Sx, line->Sy};
        b = {line->Ex, line->Ey};
    } else {
        return;
    }
    DirPoint = a;
    NearPoint = f;
    Canvas.Pen.Width = 2;
    Canvas.Pen.Style = psSolid;
    Canvas.Pen.Color = clLime;
    paintMarker(Canvas, f, a, b);
}

void TDraw::DrawArrow(const TDoublePoint &P1, const TDoublePoint &P2, TCanvas &Canvas) {
    TDoublePoint a, b;
    RotatePoint(P2.X, P2.Y, P1.X, P1.Y, 90.0, a.X, a.Y);
    RotatePoint(P2.X, P2.Y, P1.X, P1.Y, -90.0, b.X, b.Y);
    Canvas.Pen = TPen{clLime, 2, psSolid, pmCopy};
    paintMarker(Canvas, P1, a, b);
}

void TDraw::paintMarker(TCanvas &canvas, const TDoublePoint &f, const TDoublePoint &a,
                        const TDoublePoint &b) {
    double px = 1.0 / View.Scale;
    TDoublePoint in1, in2, out1, out2;
    // A direction line of no length has no crossings: nothing to paint.
    if (!LineCircleIntersect(a.X, a.Y, b.X, b.Y, f.X, f.Y, 16.0 * px, in1.X, in1.Y, in2.X, in2.Y) ||
        !LineCircleIntersect(a.X, a.Y, b.X, b.Y, f.X, f.Y, 30.0 * px, out1.X, out1.Y, out2.X, out2.Y))
        return;
    auto moveTo = [&](const TDoublePoint &p) {
        int x = 0, y = 0;
        WorldToScreen(x, y, View, p.X, p.Y);
        canvas.MoveTo(x, y);
    };
    auto lineTo = [&](const TDoublePoint &p) {
        int x = 0, y = 0;
        WorldToScreen(x, y, View, p.X, p.Y);
        canvas.LineTo(x, y);
    };
    moveTo(out1);
    lineTo(out2);
    // Both crossings with the larger x (or the upper ones) come first, so in1 and out1 share a side.
    for (auto [in, out] : {std::pair{in1, out1}, std::pair{in2, out2}}) {
        TDoublePoint s1, s2;
        NormalOffsetPoints(a.X, a.Y, b.X, b.Y, in.X, in.Y, 4.0 * px, s1.X, s1.Y, s2.X, s2.Y);
        moveTo(s1);
        lineTo(out);
        lineTo(s2);
    }
}
