/*
 * Gives each kind of drawing entity its behaviour: drawing, hit tests, selection by rectangle,
 * transforms, text info and its file record. Drawing runs from Draw through SetPen and the
 * world-to-screen mapping to the canvas. Derived classes call their base for the shared fields, so
 * each load function must read in exactly the order its save function writes. Lines, points and
 * circles work straight from their fields, while a spline keeps a computed curve that
 * ensureComputed brings up to date before it is used.
 */
#include "geometry/GraphNode.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "geometry/FigureUnit.h"
#include "platform/SysUtils.h"

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * Pi;
constexpr double RadToDeg = 180.0 / Pi;
// Serves for world coordinates, for the ellipse's tilt in degrees and for the knot total alike.
constexpr double WorkEps = 0.0001;
// Screen points beyond it are outside the 16-bit drawing range.
constexpr int ScreenLimit = 32766;
// Box corners whose screen coordinates add up to this or more are not drawn.
constexpr int64_t SumLimit = 32767;
// Far outside any drawing range, with room for small offsets and sums without overflow.
constexpr int64_t ScreenSaturation = 1000000000;
// World units added to the radius in the quick box tests of arcs and circles, so that points just
// outside still reach the exact test.
constexpr double CircleSpanMargin = 1.0;
// An ellipse's polyline never holds more intermediate points than this.
constexpr int MaxEllipseSteps = 100000;
// In radians of the ellipse parameter: a full turn of 6.283 gives 62 intermediate points.
constexpr double DefaultEllipseStep = 0.1;
// A spline's polyline thus has 2001 points: both ends and 1999 between them.
constexpr int SplinePolylineSegments = 2000;
constexpr int SplineHitSamples = 100;

template <class... D> bool allFinite(D... v) {
    return (std::isfinite(v) && ...);
}

// The boxes are held as int, so a rounded coordinate beyond that range is pinned to its limit
// instead of changing its value in the conversion.
int clampInt(int64_t v) {
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Whole-unit bounds grown by a point lying strictly outside them. A point without two finite
// coordinates (a damaged file's) is none: half of it would grow the bounds in one direction only.
void growBox(int &minX, int &minY, int &maxX, int &maxY, double x, double y) {
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // The max and min tests are independent because the first point must set both: in a box
    // starting at 999 and -999, x = 5 makes both bounds 5. The comparison uses the exact value and
    // the bound the rounded one, so with maxX = 10 a point at 10.6 gives 11 and one at 10.4 gives
    // 10 again.
    if (maxX < x)
        maxX = clampInt(RoundEx(x));
    if (maxY < y)
        maxY = clampInt(RoundEx(y));
    if (minX > x)
        minX = clampInt(RoundEx(x));
    if (minY > y)
        minY = clampInt(RoundEx(y));
}

// RoundEx without the library call, for the millions of points of a repaint: below 2^52 the
// fraction v - trunc(v) is exact.
[[gnu::always_inline]] inline int64_t roundHalfAway(double v) {
    // Written as a negation so that NaN, which fails every comparison, also goes to RoundEx
    // instead of reaching the integer cast below.
    if (!(std::fabs(v) < 4503599627370496.0))
        return RoundEx(v);
    const int64_t t = int64_t(v);
    // The cast cuts towards zero, so f has the sign of v: 2.5 gives t = 2, f = 0.5 and the result
    // 3; -2.5 gives t = -2, f = -0.5 and the result -3.
    const double f = v - double(t);
    // Comparisons as numbers, not branches: the fractions of a repaint's points are random.
    return t + int64_t(f >= 0.5) - int64_t(f <= -0.5);
}

[[gnu::always_inline]] inline int64_t saturate(int64_t v) {
    return std::clamp<int64_t>(v, -ScreenSaturation, ScreenSaturation);
}

bool onScreen(int sx, int sy) {
    return sx >= -ScreenLimit && sx <= ScreenLimit && sy >= -ScreenLimit && sy <= ScreenLimit;
}

struct TScreenPoint {
    int X = 0, Y = 0;
};

// WorldToScreen's body, inlined into the drawing helpers: a call per point cost a tenth of a
// large repaint.
[[gnu::always_inline]] inline void toScreen(int &SX, int &SY, const TViewInfo &View, double X, double Y) {
    // World Y grows upwards and screen Y downwards, hence the subtraction from OrgY. With Off 2,
    // Scale 1.5 and Org 100 on both axes, the world point (10, 10) gives dx = dy = 12 and lands on
    // (112, 88).
    double dx = (X - View.OffX) * View.Scale;
    double dy = (Y - View.OffY) * View.Scale;
    // NaN has no integer value to convert to; the point is put at the saturation limit, which
    // onScreen rejects.
    if (std::isnan(dx) || std::isnan(dy)) {
        SX = SY = int(ScreenSaturation);
        return;
    }
    // Both the scaled distance and the sum with the origin are limited, so the final cast to int
    // cannot overflow.
    SX = int(saturate(saturate(roundHalfAway(dx)) + View.OrgX));
    SY = int(saturate(View.OrgY - saturate(roundHalfAway(dy))));
}

[[gnu::always_inline]] inline TScreenPoint screen(const TViewInfo &view, double x, double y) {
    TScreenPoint p;
    toScreen(p.X, p.Y, view, x, y);
    return p;
}

// The arc of the circle about (cx, cy) from the screen point s to e.
void drawArc(TCanvas &canvas, const TViewInfo &view, double cx, double cy, double r, TScreenPoint s,
             TScreenPoint e) {
    // The corner with cy + r is the upper left one on the screen because Y is flipped.
    TScreenPoint b1 = screen(view, cx - r, cy + r);
    TScreenPoint b2 = screen(view, cx + r, cy - r);
    // A box too large for the drawing range drops the whole arc rather than drawing it distorted.
    if (ScreenBoxFits(b1.X, b1.Y, b2.X, b2.Y))
        canvas.Arc(b1.X, b1.Y, b2.X, b2.Y, s.X, s.Y, e.X, e.Y);
}

// The rectangle's edges in the order the crossing tests use.
std::array<std::array<double, 4>, 4> rectEdges(double x1, double y1, double x2, double y2) {
    return {{{x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1}}};
}

// Window selection answers Inside; crossing selection (X1 > X2) also takes an entity that
// crosses an edge, by a crossing code of 2 or more.
template <class Crossing>
bool selectedByRect(bool inside, double x1, double y1, double x2, double y2, Crossing crossing) {
    // The order of the X values carries the mode: x1 <= x2 is a window, and its answer is final.
    // The edges are tested only for a crossing selection whose rectangle does not already hold the
    // entity.
    if (inside || x1 <= x2)
        return inside;
    for (const auto &e : rectEdges(x1, y1, x2, y2))
        if (crossing(e[0], e[1], e[2], e[3]) >= 2)
            return true;
    return false;
}

// Geometry fields by index; indexes outside the list read 0 and write nothing.
double readIndexed(std::initializer_list<double> values, int index) {
    return index >= 0 && size_t(index) < values.size() ? values.begin()[index] : 0.0;
}

void writeIndexed(std::initializer_list<double *> fields, int index, double value) {
    if (index >= 0 && size_t(index) < fields.size())
        *fields.begin()[index] = value;
}

// One turn at most is added, so -90 becomes 270. An angle below -360 stays negative.
double positiveAngle(double angle) {
    return angle < 0.0 ? angle + 360.0 : angle;
}

// On a failed read the field keeps its former value and last becomes 0, which stops the callers'
// chains; a record cut off midway leaves its remaining fields as they were.
void readDouble(TByteReader &r, double &field, int &last) {
    double v = 0;
    last = int(r.ReadDouble(v));
    if (last)
        field = v;
}

void centreMark(TCanvas &canvas, const TViewInfo &view, double cx, double cy, TColor color) {
    // The mark takes the colour it is given, and the callers pass the entity's own, so it does not
    // turn red with a selected outline. The brush is left solid; the next SetPen clears it again.
    TScreenPoint c = screen(view, cx, cy);
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = color;
    canvas.FillRect(c.X - 1, c.Y - 1, c.X + 1, c.Y + 1);
}

// The extents [minX, maxX] x [minY, maxY] miss the box; NaN extents never do (their entity decides).
bool missesBox(double minX, double minY, double maxX, double maxY, double x1, double y1, double x2,
               double y2) {
    // The box must come with x1 <= x2 and y1 <= y2. Touching is not missing: an entity ending at
    // 10 and a box starting at 10 are kept.
    return maxX < x1 || minX > x2 || maxY < y1 || minY > y2;
}

} // namespace

// ---- View ----

bool ScreenBoxFits(int X1, int Y1, int X2, int Y2) {
    // The sums are taken in 64 bits so that two large coordinates cannot overflow. Corners at
    // 16000 and 16766 add up to 32766 and fit; one more is too much.
    return int64_t(X1) + X2 < SumLimit && int64_t(Y1) + Y2 < SumLimit;
}

void InitViewInfo(TViewInfo &View) {
    View = TViewInfo{};
}

void WorldToScreen(int &SX, int &SY, const TViewInfo &View, double X, double Y) {
    toScreen(SX, SY, View, X, Y);
}

void ScreenToWorld(double &X, double &Y, int SX, int SY, const TViewInfo &View) {
    // Undoes the mapping of WorldToScreen except for its rounding: with Off 2, Scale 1.5 and Org
    // 100, screen X 112 gives 12 / 1.5 + 2 = 10. Scale must not be zero.
    X = (SX - View.OrgX) / View.Scale + View.OffX;
    Y = (View.OrgY - SY) / View.Scale + View.OffY;
}

void ExtendBox(TViewInfo &View, double X, double Y) {
    growBox(View.MinX, View.MinY, View.MaxX, View.MaxY, X, Y);
}

// Describes where the ends of an arc lie about its centre as one decimal number, which arcExtremes
// uses as its case label. From (5, 0) to (0, 5) about the origin the code is 1110; the same ends
// swapped give 1101, the long way round.
int ArcBoxCode(double Sx, double Sy, double Ex, double Ey, double Cx, double Cy) {
    auto side = [](double s, double e, double c) {
        // An end less than WorkEps below the centre goes with the other end: it counts as above
        // when that one is above and as below when that one is below.
        bool sAbove = s > c || IsEqual(s, c, WorkEps);
        bool eAbove = e > c || IsEqual(e, c, WorkEps);
        if (sAbove && eAbove)
            return 1;
        if (s < c && e < c)
            return 2;
        return 0;
    };
    int q0 = side(Sx, Ex, Cx);
    int q1 = side(Sy, Ey, Cy);
    int q2 = (Sx > Ex || IsEqual(Sx, Ex, WorkEps)) ? 1 : 0;
    int q3 = (Sy > Ey || IsEqual(Sy, Ey, WorkEps)) ? 1 : 0;
    // Thousands tell the side in X and hundreds the side in Y (1 both at or above the centre, 2
    // both below, 0 split). Tens and units are 1 when the start is at or beyond the end in X and
    // in Y.
    return 1000 * q0 + 100 * q1 + 10 * q2 + q3;
}

namespace {

// Hands add the extreme points of the circle or ellipse (semi-axes A, B) that the
// counter-clockwise sweep from S to E passes; a corner such as (Cx + A, Cy - B) stands for both
// the right and the bottom extreme.
template <class Add>
void arcExtremes(double Sx, double Sy, double Ex, double Ey, double Cx, double Cy, double A, double B,
                 Add add) {
    // The corners assume axes parallel to X and Y, so a tilted ellipse cannot be passed here. Code
    // 0 means a start at the lower left and an end at the upper right: the sweep passes the bottom
    // and the right, which the corner (Cx + A, Cy - B) covers. Code 1110, the quarter from (5, 0)
    // to (0, 5), reaches the default because its ends already bound it.
    switch (ArcBoxCode(Sx, Sy, Ex, Ey, Cx, Cy)) {
    case 0:
        add(Cx + A, Cy - B);
        break;
    case 1:
        add(Cx - A, Cy - B);
        break;
    case 10:
        add(Cx + A, Cy + B);
        break;
    case 11:
        add(Cx - A, Cy + B);
        break;
    case 100:
    case 101:
        add(Cx + A, Cy - B);
        add(Cx - A, Cy - B);
        break;
    case 110:
    case 111:
        add(Cx, Cy + B);
        break;
    case 200:
    case 201:
        add(Cx, Cy - B);
        break;
    case 210:
    case 211:
        add(Cx + A, Cy + B);
        add(Cx - A, Cy + B);
        break;
    case 1000:
    case 1010:
        add(Cx + A, Cy);
        break;
    case 1001:
    case 1011:
        add(Cx - A, Cy - B);
        add(Cx - A, Cy + B);
        break;
    case 1101:
    case 1111:
    case 1211:
    case 2100:
    case 2210:
        add(Cx + A, Cy + B);
        add(Cx - A, Cy - B);
        break;
    case 2000:
    case 2010:
        add(Cx + A, Cy + B);
        add(Cx, Cy - B);
        break;
    case 2001:
    case 2011:
        add(Cx - A, Cy);
        break;
    default:
        break;
    }
}

} // namespace

void ExtendBoxArc(TViewInfo &View, double Sx, double Sy, double Ex, double Ey, double Cx, double Cy, double A,
                  double B) {
    // The ends go in first because arcExtremes supplies only the extremes between them, and for a
    // short arc none at all.
    ExtendBox(View, Sx, Sy);
    ExtendBox(View, Ex, Ey);
    arcExtremes(Sx, Sy, Ex, Ey, Cx, Cy, A, B, [&](double x, double y) { ExtendBox(View, x, y); });
}

void ExtendBoxCircle(TViewInfo &View, double CX, double CY, double R1, double R2) {
    // The larger radius is used in both directions, so the box holds an ellipse at whatever tilt.
    double m = std::max(R1, R2);
    ExtendBox(View, CX + m, CY + m);
    ExtendBox(View, CX - m, CY - m);
}

void DrawWorldLine(TCanvas &Canvas, const TViewInfo &View, double X1, double Y1, double X2, double Y2) {
    TScreenPoint s = screen(View, X1, Y1);
    // Lines are not clipped: when either end lies outside the drawing range nothing is drawn. If
    // only the second end does, the canvas position has already moved to the first.
    if (!onScreen(s.X, s.Y))
        return;
    Canvas.MoveTo(s.X, s.Y);
    TScreenPoint e = screen(View, X2, Y2);
    if (!onScreen(e.X, e.Y))
        return;
    Canvas.LineTo(e.X, e.Y);
}

void DrawWorldArc(TCanvas &Canvas, const TViewInfo &View, double CX, double CY, double R, double SX,
                  double SY, double EX, double EY) {
    drawArc(Canvas, View, CX, CY, R, screen(View, SX, SY), screen(View, EX, EY));
}

bool ArcBoxInRect(double Sx, double Sy, double Ex, double Ey, double Cx, double Cy, double A, double B,
                  double X1, double Y1, double X2, double Y2) {
    // Starts from the box of the two ends and widens it by the extremes the sweep passes. The arc
    // is inside when the lowest and the highest corner of that box both are.
    double minX = std::min(Sx, Ex), minY = std::min(Sy, Ey), maxX = std::max(Sx, Ex), maxY = std::max(Sy, Ey);
    arcExtremes(Sx, Sy, Ex, Ey, Cx, Cy, A, B, [&](double x, double y) {
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    });
    return PointInRect(minX, minY, X1, Y1, X2, Y2) && PointInRect(maxX, maxY, X1, Y1, X2, Y2);
}

bool TZoomStack::Pop(TViewInfo &View) {
    if (items_.empty())
        return false;
    View = items_.back();
    items_.pop_back();
    return true;
}

// ---- TGraphNode ----

void TGraphNode::SetAttributes(TColor AColor, int AWidth, uint8_t AStyle) {
    Color = AColor;
    LineWidth = AWidth;
    PenStyle = AStyle;
}

// The base class has no geometry: its tests answer false and its transforms do nothing until a
// derived class overrides them.
bool TGraphNode::InSpan(double, double) {
    return false;
}

void TGraphNode::SetPen(TCanvas &Canvas, bool Erase) const {
    // Selected values other than 0 and 1 leave colour, width and style as the canvas had them.
    if (Selected == 1) {
        Canvas.Pen.Color = clRed;
        Canvas.Pen.Style = psDot;
        Canvas.Pen.Width = 1;
    } else if (Selected == 0) {
        // The pen is written only where it differs from what the canvas already has, so a run of
        // entities with equal attributes leaves it alone.
        if (Canvas.Pen.Color != Color)
            Canvas.Pen.Color = Color;
        if (Canvas.Pen.Width != LineWidth)
            Canvas.Pen.Width = LineWidth;
        if (Canvas.Pen.Style != PenStyle)
            Canvas.Pen.Style = PenStyle;
    }
    Canvas.Brush.Style = bsClear;
    Canvas.Pen.Mode = pmCopy;
    // Comes last so that erasing overrides both the selected look and the entity's own pen.
    if (Erase) {
        Canvas.Pen.Mode = pmCopy;
        Canvas.Pen.Width = 4;
        Canvas.Pen.Style = psSolid;
        Canvas.Pen.Color = clBlack;
    }
}

void TGraphNode::Draw(TCanvas &, const TViewInfo &, bool) {}

// False means the entity cannot be ruled out, which is the right default for a class whose extents
// are unknown.
bool TGraphNode::OutsideBox(double, double, double, double) const {
    return false;
}

int TGraphNode::LoadFromStream(TByteReader &Stream) {
    int32_t color = 0, width = 0;
    uint8_t style = 0, layer = 0;
    // The tag is not read here: the list has already taken it to choose the class. Each value is
    // stored only once it has been read, and 0 is returned at the first failure.
    int last = int(Stream.ReadInt32(color));
    if (!last)
        return last;
    Color = TColor(color);
    if (!(last = int(Stream.ReadInt32(width))))
        return last;
    LineWidth = width;
    if (!(last = int(Stream.ReadByte(style))))
        return last;
    PenStyle = style;
    if (!(last = int(Stream.ReadByte(layer))))
        return last;
    Layer = layer;
    return last;
}

// Opens each record with 11 bytes: tag 1, colour 4, width 4, style 1 and layer 1. LoadFromStream
// reads the same order, starting after the tag.
void TGraphNode::saveCommon(TByteWriter &Stream) const {
    Stream.WriteByte(uint8_t(Tag));
    Stream.WriteInt32(int32_t(Color));
    Stream.WriteInt32(LineWidth);
    Stream.WriteByte(PenStyle);
    Stream.WriteByte(Layer);
}

void TGraphNode::SaveToStream(TByteWriter &Stream) {
    saveCommon(Stream);
}

bool TGraphNode::IsNear(double, double, double) {
    return false;
}

bool TGraphNode::IsOnNode(double, double) {
    return false;
}

bool TGraphNode::InRect(double, double, double, double) {
    return false;
}

void TGraphNode::Assign(const TGraphNode &Source) {
    // Tag and Selected are left alone: the target keeps its class letter and its selection state.
    Color = Source.Color;
    LineWidth = Source.LineWidth;
    PenStyle = Source.PenStyle;
    Layer = Source.Layer;
}

void TGraphNode::Rotate(double, double, double) {}
void TGraphNode::Move(double, double) {}
void TGraphNode::Mirror(double, double, double, double) {}

void TGraphNode::GetInfo(std::vector<std::string> &Strings, bool WithName) {
    // Each class adds its own name and passes false to its base, so the name appears once.
    if (WithName)
        Strings.push_back("Name = GraphNode");
    // The colour is printed as a signed number, so one with its top bit set comes out negative.
    Strings.push_back(Format("Color = %d", int64_t(int32_t(Color))));
    Strings.push_back(Format("LineWidth = %d", LineWidth));
    Strings.push_back(Format("Layer = %d", int(Layer)));
}

// ---- TLineNode ----

double TLineNode::GetCoord(int Index) const {
    return readIndexed({Sx, Sy, Ex, Ey}, Index);
}

void TLineNode::SetCoord(int Index, double Value) {
    writeIndexed({&Sx, &Sy, &Ex, &Ey}, Index, Value);
}

bool TLineNode::InSpan(double X, double Y) {
    // A line whose ends have nearly the same X is judged by Y, others by X. This checks one
    // coordinate only: on a line from (0, 0) to (10, 5) a point at X = 4 passes whatever its Y is.
    bool alongY = IsNearEqual(Ex, Sx, NodeTolerance);
    double v = alongY ? Y : X;
    double a = alongY ? Sy : Sx;
    double b = alongY ? Ey : Ex;
    // The tolerance tests at the ends let a point just past an end still count.
    return (v >= std::min(a, b) && v <= std::max(a, b)) || IsNearEqual(v, a, NodeTolerance) ||
           IsNearEqual(v, b, NodeTolerance);
}

void TLineNode::Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) {
    // Tested before SetPen, so an entity with a damaged coordinate leaves the canvas untouched.
    if (!allFinite(Sx, Sy, Ex, Ey))
        return;
    SetPen(Canvas, Erase);
    DrawWorldLine(Canvas, View, Sx, Sy, Ex, Ey);
}

bool TLineNode::OutsideBox(double X1, double Y1, double X2, double Y2) const {
    return missesBox(std::min(Sx, Ex), std::min(Sy, Ey), std::max(Sx, Ex), std::max(Sy, Ey), X1, Y1, X2, Y2);
}

// Kept apart from the virtual LoadFromStream so that an arc can read the line part of its record
// and go on with its own fields.
int TLineNode::loadLine(TByteReader &Stream) {
    int last = TGraphNode::LoadFromStream(Stream);
    for (double *f : {&Sx, &Sy, &Ex, &Ey})
        if (last)
            readDouble(Stream, *f, last);
    return last;
}

void TLineNode::saveLine(TByteWriter &Stream) const {
    // The common 11 bytes and four Doubles make a line record of 43 bytes.
    saveCommon(Stream);
    for (double v : {Sx, Sy, Ex, Ey})
        Stream.WriteDouble(v);
}

int TLineNode::LoadFromStream(TByteReader &Stream) {
    return loadLine(Stream);
}

void TLineNode::SaveToStream(TByteWriter &Stream) {
    saveLine(Stream);
}

bool TLineNode::IsNear(double X, double Y, double Tol) {
    return SegmentNearPoint(Sx, Sy, Ex, Ey, X, Y, Tol);
}

bool TLineNode::IsOnNode(double X, double Y) {
    // InSpan checks the position along the segment and the distance the position across it;
    // neither is enough alone.
    return InSpan(X, Y) && PointLineDistance(X, Y, Sx, Sy, Ex, Ey) <= NodeTolerance;
}

bool TLineNode::InRect(double X1, double Y1, double X2, double Y2) {
    bool inside = PointInRect(Sx, Sy, X1, Y1, X2, Y2) && PointInRect(Ex, Ey, X1, Y1, X2, Y2);
    // Only the crossing code matters here; the intersection point itself is thrown away.
    return selectedByRect(inside, X1, Y1, X2, Y2, [&](double ax, double ay, double bx, double by) {
        double x = 0, y = 0;
        return SegmentIntersect(Sx, Sy, Ex, Ey, ax, ay, bx, by, x, y);
    });
}

void TLineNode::Assign(const TGraphNode &Source) {
    TGraphNode::Assign(Source);
    // A source of another class passes on its attributes only. An arc is also a TLineNode, so its
    // ends are taken.
    if (auto *line = dynamic_cast<const TLineNode *>(&Source)) {
        Sx = line->Sx;
        Sy = line->Sy;
        Ex = line->Ex;
        Ey = line->Ey;
    }
}

void TLineNode::Rotate(double Angle, double CX, double CY) {
    Angle = positiveAngle(Angle);
    RotatePoint(Sx, Sy, CX, CY, Angle, Sx, Sy);
    RotatePoint(Ex, Ey, CX, CY, Angle, Ex, Ey);
}

void TLineNode::Move(double DX, double DY) {
    Sx += DX;
    Sy += DY;
    Ex += DX;
    Ey += DY;
}

void TLineNode::Mirror(double X1, double Y1, double X2, double Y2) {
    MirrorPoint(Sx, Sy, X1, Y1, X2, Y2, Sx, Sy);
    MirrorPoint(Ex, Ey, X1, Y1, X2, Y2, Ex, Ey);
}

void TLineNode::GetInfo(std::vector<std::string> &Strings, bool WithName) {
    if (WithName)
        Strings.push_back("Name = Line");
    TGraphNode::GetInfo(Strings, false);
    Strings.push_back(Format("Sx = %10.5f Sy = %10.5f", Sx, Sy));
    Strings.push_back(Format("Ex = %10.5f Ey = %10.5f", Ex, Ey));
}

// ---- TArcNode ----

double TArcNode::GetArcData(int Index) const {
    return readIndexed({Cx, Cy, R}, Index);
}

void TArcNode::SetArcData(int Index, double Value) {
    writeIndexed({&Cx, &Cy, &R}, Index, Value);
}

bool TArcNode::InSpan(double X, double Y) {
    // A quick rejection by the box of the whole circle; it says nothing about the arc's sweep.
    return std::fabs(X - Cx) <= R + CircleSpanMargin && std::fabs(Y - Cy) <= R + CircleSpanMargin;
}

void TArcNode::Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) {
    if (!allFinite(Sx, Sy, Ex, Ey, Cx, Cy, R))
        return;
    SetPen(Canvas, Erase);
    TScreenPoint s = screen(View, Sx, Sy);
    TScreenPoint e = screen(View, Ex, Ey);
    // An arc less than 3 pixels long between its ends is drawn as a plain line without a centre
    // mark. The ends must also differ by more than 0.01 in X and in Y, so a closed arc, whose ends
    // coincide, is not reduced to a dot.
    if (std::llabs(int64_t(s.X) - e.X) + std::llabs(int64_t(s.Y) - e.Y) < 3 && std::fabs(Sx - Ex) > 0.01 &&
        std::fabs(Sy - Ey) > 0.01) {
        Canvas.MoveTo(s.X, s.Y);
        Canvas.LineTo(e.X, e.Y);
        return;
    }
    drawArc(Canvas, View, Cx, Cy, R, s, e);
    centreMark(Canvas, View, Cx, Cy, Color);
}

bool TArcNode::OutsideBox(double X1, double Y1, double X2, double Y2) const {
    // The whole circle's box holds the arc and its centre mark; the ends count too, for the short
    // arc drawn as a line from end to end.
    const double r = std::fabs(R);
    return missesBox(std::min({Cx - r, Sx, Ex}), std::min({Cy - r, Sy, Ey}), std::max({Cx + r, Sx, Ex}),
                     std::max({Cy + r, Sy, Ey}), X1, Y1, X2, Y2);
}

int TArcNode::LoadFromStream(TByteReader &Stream) {
    // The centre and radius follow the line part, which makes an arc record of 67 bytes.
    int last = loadLine(Stream);
    for (double *f : {&Cx, &Cy, &R})
        if (last)
            readDouble(Stream, *f, last);
    return last;
}

void TArcNode::SaveToStream(TByteWriter &Stream) {
    saveLine(Stream);
    for (double v : {Cx, Cy, R})
        Stream.WriteDouble(v);
}

bool TArcNode::IsNear(double X, double Y, double Tol) {
    return ArcNearPoint(Cx, Cy, R, Sx, Sy, Ex, Ey, X, Y, Tol);
}

bool TArcNode::IsOnNode(double X, double Y) {
    // The cheap box test and the radius test come first; only a point on the full circle has its
    // angle compared with the sweep.
    if (!InSpan(X, Y) || std::fabs(Distance(Cx, Cy, X, Y) - R) > NodeTolerance)
        return false;
    return AngleInArc(LineAngle(X, Y, Cx, Cy), LineAngle(Sx, Sy, Cx, Cy), LineAngle(Ex, Ey, Cx, Cy));
}

bool TArcNode::InRect(double X1, double Y1, double X2, double Y2) {
    // The radius serves as both semi-axes, since the shared box test is written for ellipses.
    return selectedByRect(ArcBoxInRect(Sx, Sy, Ex, Ey, Cx, Cy, R, R, X1, Y1, X2, Y2), X1, Y1, X2, Y2,
                          [&](double x1, double y1, double x2, double y2) {
                              double ax = 0, ay = 0, bx = 0, by = 0;
                              return SegmentArcIntersect(x1, y1, x2, y2, Cx, Cy, R, Sx, Sy, Ex, Ey, ax, ay,
                                                         bx, by);
                          });
}

void TArcNode::Assign(const TGraphNode &Source) {
    TLineNode::Assign(Source);
    if (auto *arc = dynamic_cast<const TArcNode *>(&Source)) {
        Cx = arc->Cx;
        Cy = arc->Cy;
        R = arc->R;
    }
}

void TArcNode::Rotate(double Angle, double CX, double CY) {
    TLineNode::Rotate(Angle, CX, CY);
    // The base has turned the ends and made its own copy of the angle positive, so the centre
    // needs the same conversion here. The radius does not change.
    RotatePoint(Cx, Cy, CX, CY, positiveAngle(Angle), Cx, Cy);
}

void TArcNode::Move(double DX, double DY) {
    TLineNode::Move(DX, DY);
    Cx += DX;
    Cy += DY;
}

void TArcNode::Mirror(double X1, double Y1, double X2, double Y2) {
    // Mirrored in the Y axis, an arc about the origin from (5, 0) to (0, 5) has its ends at (-5,
    // 0) and (0, 5). After the swap it runs from (0, 5) to (-5, 0), again a quarter turn
    // counter-clockwise.
    TLineNode::Mirror(X1, Y1, X2, Y2);
    MirrorPoint(Cx, Cy, X1, Y1, X2, Y2, Cx, Cy);
    // A reflection turns the sweep round; swapping the ends keeps it counter-clockwise.
    std::swap(Sx, Ex);
    std::swap(Sy, Ey);
}

void TArcNode::GetInfo(std::vector<std::string> &Strings, bool WithName) {
    if (WithName)
        Strings.push_back("Name = Arc");
    TLineNode::GetInfo(Strings, false);
    Strings.push_back(Format("Cx = %10.5f Cy = %10.5f", Cx, Cy));
    Strings.push_back(Format("R  = %10.5f", R));
}

// ---- TPointNode ----

double TPointNode::GetCoord(int Index) const {
    return readIndexed({Cx, Cy}, Index);
}

void TPointNode::SetCoord(int Index, double Value) {
    writeIndexed({&Cx, &Cy}, Index, Value);
}

bool TPointNode::InSpan(double, double) {
    // A point offers no quick rejection of its own; IsOnNode compares the coordinates directly.
    return true;
}

void TPointNode::Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) {
    if (!allFinite(Cx, Cy))
        return;
    SetPen(Canvas, Erase);
    TScreenPoint c = screen(View, Cx, Cy);
    // The brush is set after SetPen because SetPen makes it clear, and the square is drawn with
    // the brush alone. That is also why the selected colour has to be chosen again here.
    Canvas.Brush.Color = IsSelected() ? clRed : Color;
    Canvas.Brush.Style = bsSolid;
    Canvas.FillRect(c.X - 2, c.Y - 2, c.X + 2, c.Y + 2);
}

bool TPointNode::OutsideBox(double X1, double Y1, double X2, double Y2) const {
    return missesBox(Cx, Cy, Cx, Cy, X1, Y1, X2, Y2);
}

// The first part of circle and ellipse records too, which is why it is not virtual.
int TPointNode::loadPoint(TByteReader &Stream) {
    int last = TGraphNode::LoadFromStream(Stream);
    for (double *f : {&Cx, &Cy})
        if (last)
            readDouble(Stream, *f, last);
    return last;
}

void TPointNode::savePoint(TByteWriter &Stream) const {
    saveCommon(Stream);
    Stream.WriteDouble(Cx);
    Stream.WriteDouble(Cy);
}

int TPointNode::LoadFromStream(TByteReader &Stream) {
    return loadPoint(Stream);
}

void TPointNode::SaveToStream(TByteWriter &Stream) {
    savePoint(Stream);
}

bool TPointNode::IsNear(double X, double Y, double Tol) {
    // Nearness is a square of half-side Tol about the given position, not a circle.
    return PointInRect(Cx, Cy, X - Tol, Y - Tol, X + Tol, Y + Tol);
}

bool TPointNode::IsOnNode(double X, double Y) {
    return SamePoint(X, Y, Cx, Cy, NodeTolerance);
}

bool TPointNode::InRect(double X1, double Y1, double X2, double Y2) {
    return PointInRect(Cx, Cy, X1, Y1, X2, Y2);
}

void TPointNode::Assign(const TGraphNode &Source) {
    TGraphNode::Assign(Source);
    if (auto *point = dynamic_cast<const TPointNode *>(&Source)) {
        Cx = point->Cx;
        Cy = point->Cy;
    }
}

void TPointNode::Rotate(double Angle, double CX, double CY) {
    RotatePoint(Cx, Cy, CX, CY, positiveAngle(Angle), Cx, Cy);
}

void TPointNode::Move(double DX, double DY) {
    Cx += DX;
    Cy += DY;
}

void TPointNode::Mirror(double X1, double Y1, double X2, double Y2) {
    MirrorPoint(Cx, Cy, X1, Y1, X2, Y2, Cx, Cy);
}

void TPointNode::GetInfo(std::vector<std::string> &Strings, bool WithName) {
    if (WithName)
        Strings.push_back("Name = Point");
    TGraphNode::GetInfo(Strings, false);
    Strings.push_back(Format("Cx = %10.5f Cy = %10.5f", Cx, Cy));
}

// ---- TCircleNode ----

bool TCircleNode::InSpan(double X, double Y) {
    return std::fabs(X - Cx) <= R + CircleSpanMargin && std::fabs(Y - Cy) <= R + CircleSpanMargin;
}

void TCircleNode::Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) {
    if (!allFinite(Cx, Cy, R))
        return;
    SetPen(Canvas, Erase);
    TScreenPoint b1 = screen(View, Cx - R, Cy - R);
    TScreenPoint b2 = screen(View, Cx + R, Cy + R);
    // Only the outline depends on the box fitting the drawing range; the centre mark is drawn
    // either way.
    if (ScreenBoxFits(b1.X, b1.Y, b2.X, b2.Y))
        Canvas.Ellipse(b1.X, b1.Y, b2.X, b2.Y);
    centreMark(Canvas, View, Cx, Cy, Color);
}

bool TCircleNode::OutsideBox(double X1, double Y1, double X2, double Y2) const {
    const double r = std::fabs(R);
    return missesBox(Cx - r, Cy - r, Cx + r, Cy + r, X1, Y1, X2, Y2);
}

int TCircleNode::loadCircle(TByteReader &Stream) {
    // A circle record is a point record with the radius behind it, 35 bytes, and an ellipse
    // continues from there.
    int last = loadPoint(Stream);
    if (last)
        readDouble(Stream, R, last);
    return last;
}

void TCircleNode::saveCircle(TByteWriter &Stream) const {
    savePoint(Stream);
    Stream.WriteDouble(R);
}

int TCircleNode::LoadFromStream(TByteReader &Stream) {
    return loadCircle(Stream);
}

void TCircleNode::SaveToStream(TByteWriter &Stream) {
    saveCircle(Stream);
}

bool TCircleNode::IsNear(double X, double Y, double Tol) {
    return CircleNearPoint(Cx, Cy, R, X, Y, Tol);
}

bool TCircleNode::IsOnNode(double X, double Y) {
    return InSpan(X, Y) && std::fabs(Distance(Cx, Cy, X, Y) - R) <= NodeTolerance;
}

bool TCircleNode::InRect(double X1, double Y1, double X2, double Y2) {
    // Two opposite corners of the circle's bounding square stand for the whole circle.
    bool inside = PointInRect(Cx + R, Cy + R, X1, Y1, X2, Y2) && PointInRect(Cx - R, Cy - R, X1, Y1, X2, Y2);
    if (inside || X1 <= X2)
        return inside;
    const double corners[4][2] = {{X2, Y1}, {X2, Y2}, {X1, Y2}, {X1, Y1}};
    for (const auto &c : corners)
        if (PointInCircle(c[0], c[1], Cx, Cy, R))
            return true;
    const double quadrants[4][2] = {{Cx + R, Cy}, {Cx, Cy - R}, {Cx - R, Cy}, {Cx, Cy + R}};
    for (const auto &q : quadrants)
        if (PointInRect(q[0], q[1], X1, Y1, X2, Y2))
            return true;
    return false;
}

void TCircleNode::Assign(const TGraphNode &Source) {
    TPointNode::Assign(Source);
    if (auto *circle = dynamic_cast<const TCircleNode *>(&Source))
        R = circle->R;
}

void TCircleNode::GetInfo(std::vector<std::string> &Strings, bool WithName) {
    if (WithName)
        Strings.push_back("Name = Circle");
    TPointNode::GetInfo(Strings, false);
    Strings.push_back(Format("R  = %10.5f", R));
}

// ---- TEllipseNode ----

double TEllipseNode::GetEllipseData(int Index) const {
    // The indexes follow the order in which these fields stand in the file record.
    return readIndexed({R1, Sa, Ea, Ra, Step}, Index);
}

void TEllipseNode::SetEllipseData(int Index, double Value) {
    writeIndexed({&R1, &Sa, &Ea, &Ra, &Step}, Index, Value);
}

bool TEllipseNode::drawable() const {
    // Equal Sa and Ea mean an empty sweep, so a full ellipse needs its ends a whole turn apart.
    // Step is left out because step() replaces an unusable one.
    return Sa != Ea && R != 0.0 && R1 != 0.0 && allFinite(Cx, Cy, R, R1, Sa, Ea, Ra);
}

double TEllipseNode::endParam() const {
    // Works in radians. Sa = 5 and Ea = 1 give 7.283, a sweep of 2.283 through zero; Sa = 0 and Ea
    // = 10 are cut to one turn, 6.283. A single turn is added, so the result reaches Sa only when
    // Ea is at most one turn below it.
    double e = Ea;
    if (e < Sa)
        e += TwoPi;
    if (e - Sa > TwoPi)
        e = Sa + TwoPi;
    return e;
}

double TEllipseNode::step() const {
    // A zero, negative or non-finite Step from a file would make the step count meaningless, so
    // the default takes its place.
    return (std::isfinite(Step) && Step > 0.0) ? Step : DefaultEllipseStep;
}

TDoublePoint TEllipseNode::at(double t) const {
    TDoublePoint p;
    // The parameter t is in radians and the tilt Ra in degrees. t is not the direction seen from
    // the centre: with R = 10, R1 = 5 and t = 45 degrees the untilted point is about (7.07, 3.54),
    // in the direction of 26.6 degrees.
    RotatePoint(Cx + R * std::cos(t), Cy + R1 * std::sin(t), Cx, Cy, Ra, p.X, p.Y);
    return p;
}

void TEllipseNode::PointAt(double &X, double &Y, double Angle) const {
    // Angle comes in degrees and is turned into the radians that at expects.
    TDoublePoint p = at(Pi * Angle / 180.0);
    X = p.X;
    Y = p.Y;
}

namespace {

// Walks the ellipse from the parameter s in n steps of h by turning the unit direction, so that
// no sine or cosine is taken per point; visit receives each point turned by ra.
template <class Visit>
void walkEllipse(double cx, double cy, double a, double b, double ra, double s, int n, double h,
                 Visit visit) {
    // The first point visited is the one at s + h, not the start. Rounding errors add up from step
    // to step, so callers take both ends from at() instead.
    double c = std::cos(s), sn = std::sin(s);
    double ch = std::cos(h), sh = std::sin(h);
    for (int i = 0; i < n; ++i) {
        // The new cosine waits in nc because the sine on the next line still needs the old one.
        double nc = c * ch - sn * sh;
        sn = sn * ch + c * sh;
        c = nc;
        double x = 0, y = 0;
        RotatePoint(cx + a * c, cy + b * sn, cx, cy, ra, x, y);
        visit(x, y);
    }
}

int stepCount(double sweep, double &h) {
    // The count stays a double until it is known to be small enough for an int. A full turn with h
    // = 0.1 gives 62 steps and the last walked point at 6.2; the caller's exact end closes the
    // remaining 0.083.
    double n = std::trunc(sweep / h);
    if (n > MaxEllipseSteps) {
        // h belongs to the caller and is enlarged here, so the walk must use the changed value. A
        // sweep that is not positive gives no steps.
        h = sweep / MaxEllipseSteps;
        n = MaxEllipseSteps;
    }
    return n > 0 ? int(n) : 0;
}

} // namespace

void TEllipseNode::ToPolyline(TDoubleList *List) const {
    // Returns before the list is cleared, so for an ellipse that cannot be drawn the list keeps
    // its former content.
    if (!List || !drawable())
        return;
    List->Clear();
    double e = endParam();
    double h = step();
    // The list ends up with n + 2 points: the start, the walked ones and the exact end.
    int n = stepCount(e - Sa, h);
    TDoublePoint s = at(Sa);
    List->Add(0, s.X, s.Y);
    walkEllipse(Cx, Cy, R, R1, Ra, Sa, n, h, [&](double x, double y) { List->Add(0, x, y); });
    TDoublePoint p = at(e);
    List->Add(0, p.X, p.Y);
}

void TEllipseNode::Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) {
    if (!drawable())
        return;
    SetPen(Canvas, Erase);
    double e = endParam();
    // The canvas can only draw ellipses with upright axes, so this path needs a tilt of about 0;
    // other tilts, 90 degrees included, are drawn as a chain of lines.
    if (IsEqual(Ra, 0.0, WorkEps)) {
        TScreenPoint b1 = screen(View, Cx - R, Cy - R1);
        TScreenPoint b2 = screen(View, Cx + R, Cy + R1);
        TScreenPoint s = screen(View, Cx + R * std::cos(Sa), Cy + R1 * std::sin(Sa));
        TScreenPoint f = screen(View, Cx + R * std::cos(e), Cy + R1 * std::sin(e));
        if (ScreenBoxFits(b1.X, b1.Y, b2.X, b2.Y))
            Canvas.Arc(b1.X, b1.Y, b2.X, b2.Y, s.X, s.Y, f.X, f.Y);
        return;
    }
    // The screen outline uses the fixed step and ignores the entity's own Step, which matters only
    // to ToPolyline.
    double h = DefaultEllipseStep;
    int n = stepCount(e - Sa, h);
    TDoublePoint s = at(Sa);
    TScreenPoint ss = screen(View, s.X, s.Y);
    Canvas.MoveTo(ss.X, ss.Y);
    walkEllipse(Cx, Cy, R, R1, Ra, Sa, n, h, [&](double x, double y) {
        TScreenPoint p = screen(View, x, y);
        Canvas.LineTo(p.X, p.Y);
    });
    TDoublePoint f = at(e);
    TScreenPoint fs = screen(View, f.X, f.Y);
    Canvas.LineTo(fs.X, fs.Y);
}

bool TEllipseNode::OutsideBox(double X1, double Y1, double X2, double Y2) const {
    // A square of the larger semi-axis holds the ellipse at whatever tilt, so nothing visible is
    // left out.
    const double m = std::max(std::fabs(R), std::fabs(R1));
    return missesBox(Cx - m, Cy - m, Cx + m, Cy + m, X1, Y1, X2, Y2);
}

bool TEllipseNode::InSpan(double X, double Y) {
    double m = std::max(R, R1);
    return std::fabs(X - Cx) <= m && std::fabs(Y - Cy) <= m;
}

int TEllipseNode::LoadFromStream(TByteReader &Stream) {
    int last = loadCircle(Stream);
    for (double *f : {&R1, &Sa, &Ea, &Ra, &Step})
        if (last)
            readDouble(Stream, *f, last);
    return last;
}

void TEllipseNode::SaveToStream(TByteWriter &Stream) {
    saveCircle(Stream);
    for (double v : {R1, Sa, Ea, Ra, Step})
        Stream.WriteDouble(v);
}

bool TEllipseNode::IsNear(double X, double Y, double Tol) {
    return EllipseNearPoint(Cx, Cy, R, R1, Sa, Ea, Ra, X, Y, Tol);
}

bool TEllipseNode::IsOnNode(double X, double Y) {
    if (!InSpan(X, Y) || !PointOnEllipse(X, Y, Cx, Cy, R, R1, Ra))
        return false;
    // The end points are worked out without the tilt, so Ra is taken off the point's direction to
    // compare all three in the same frame: at Ra = 90 a point seen at 100 degrees is tested as 10.
    double sx = Cx + R * std::cos(Sa), sy = Cy + R1 * std::sin(Sa);
    double ex = Cx + R * std::cos(Ea), ey = Cy + R1 * std::sin(Ea);
    return AngleInArc(LineAngle(X, Y, Cx, Cy) - Ra, LineAngle(sx, sy, Cx, Cy), LineAngle(ex, ey, Cx, Cy));
}

void TEllipseNode::extents(double &MinX, double &MinY, double &MaxX, double &MaxY) const {
    // Ea is used as it stands because a whole turn more does not move the point; only the walk
    // over the extremes below needs endParam.
    const TDoublePoint s = at(Sa), e = at(Ea);
    MinX = std::min(s.X, e.X);
    MinY = std::min(s.Y, e.Y);
    MaxX = std::max(s.X, e.X);
    MaxY = std::max(s.Y, e.Y);
    // X and Y are extreme where their derivatives vanish, at these parameters and half a turn on;
    // with the axes turned by Ra these are no quadrant points.
    const double c = std::cos(Ra * Pi / 180.0), si = std::sin(Ra * Pi / 180.0);
    const double end = endParam();
    // Without finite limits the search has no usable start or stop, so only the two ends count.
    if (!std::isfinite(Sa) || !std::isfinite(end))
        return;
    // The first parameter solves dX/dt = 0, where tan t = -R1 sin Ra / (R cos Ra); the second
    // solves dY/dt = 0, where tan t = R1 cos Ra / (R sin Ra).
    for (double t0 : {std::atan2(-R1 * si, R * c), std::atan2(R1 * c, R * si)}) {
        // Moves t0 by half turns to the first such parameter not below Sa: t0 = 0 and Sa = 1 give
        // ceil(0.318) = 1 and so 3.14.
        const double first = t0 + std::ceil((Sa - t0) / Pi) * Pi;
        // A sweep of at most a whole turn passes at most three of them.
        for (int n = 0; n < 3 && first + n * Pi <= end; ++n) {
            const TDoublePoint p = at(first + n * Pi);
            MinX = std::min(MinX, p.X);
            MinY = std::min(MinY, p.Y);
            MaxX = std::max(MaxX, p.X);
            MaxY = std::max(MaxY, p.Y);
        }
    }
}

bool TEllipseNode::InRect(double X1, double Y1, double X2, double Y2) {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    extents(minX, minY, maxX, maxY);
    // The extents are exact for a tilted partial ellipse, so a window may cut the unused part of
    // the full one.
    const bool inside = PointInRect(minX, minY, X1, Y1, X2, Y2) && PointInRect(maxX, maxY, X1, Y1, X2, Y2);
    return selectedByRect(inside, X1, Y1, X2, Y2, [&](double x1, double y1, double x2, double y2) {
        double ax = 0, ay = 0, bx = 0, by = 0;
        return SegmentEllipseIntersect(x1, y1, x2, y2, Cx, Cy, R, R1, Sa, Ea, Ra, ax, ay, bx, by);
    });
}

void TEllipseNode::Assign(const TGraphNode &Source) {
    TCircleNode::Assign(Source);
    if (auto *ellipse = dynamic_cast<const TEllipseNode *>(&Source)) {
        R1 = ellipse->R1;
        Sa = ellipse->Sa;
        Ea = ellipse->Ea;
        Ra = ellipse->Ra;
        Step = ellipse->Step;
    }
}

void TEllipseNode::Rotate(double Angle, double CX, double CY) {
    Angle = positiveAngle(Angle);
    // Sa and Ea are measured from the ellipse's own axes, so turning the centre and the tilt is
    // enough. Ra is not brought back below 360.
    TPointNode::Rotate(Angle, CX, CY);
    Ra += Angle;
}

void TEllipseNode::Mirror(double X1, double Y1, double X2, double Y2) {
    TPointNode::Mirror(X1, Y1, X2, Y2);
    // The mirror line's direction in degrees. A line has no sense of direction, so 180 to 360 is
    // folded onto 0 to 180.
    double a = LineAngleRad(X2 - X1, Y2 - Y1) * RadToDeg;
    if (a > 180.0)
        a -= 180.0;
    // Reflecting a direction in a line at angle a gives 2a minus it: a vertical mirror at 90 turns
    // a tilt of 30 into 150.
    Ra = 2.0 * a - Ra;
    // The reflection maps the parameter t to -t, so the arc from Sa to Ea becomes the arc from
    // -Ea to -Sa; a full ellipse stays as it is.
    double sweep = endParam() - Sa;
    if (Sa == Ea || !std::isfinite(sweep) || sweep >= TwoPi)
        return;
    // For Sa = 0 and Ea = 1 the new start is 6.283 - 1 = 5.283 and the new end 6.283. The sweep
    // keeps its length, so Ea may exceed a full turn.
    double s = std::fmod(TwoPi - (Sa + sweep), TwoPi);
    if (s < 0.0)
        s += TwoPi;
    // A tiny negative remainder plus a full turn can round to exactly a full turn, which is the
    // same place as 0.
    if (s >= TwoPi)
        s = 0.0;
    Sa = s;
    Ea = s + sweep;
}

void TEllipseNode::GetInfo(std::vector<std::string> &Strings, bool WithName) {
    if (WithName)
        Strings.push_back("Name = Ellipse");
    TCircleNode::GetInfo(Strings, false);
    Strings.push_back(Format("Sa = %10.5f Ea = %10.5f", Sa, Ea));
    Strings.push_back(Format("R1 = %10.5f Ra = %10.5f", R1, Ra));
}

// ---- TSplineNode ----

namespace {

// Consecutive fit points closer than this are taken as one.
constexpr double RepeatedPointEps = 1e-9;

// An empty list counts as finite, so callers have to check sizes as well.
bool finiteValues(const std::vector<double> &v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

int shortCount(size_t n) {
    // One value is reported as 0 and none as -1, so a loop running up to the count does nothing in
    // either case.
    return n >= 2 ? int(n) : n == 1 ? 0 : -1;
}

} // namespace

void TSplineNode::Clear() {
    // Tangents, box, KnotScale and Dirty stay as they are. The emptied control points are enough
    // to make ensureComputed build a new curve once two points are there.
    points_.clear();
    knots_.clear();
    ctrlX_.clear();
    ctrlY_.clear();
}

void TSplineNode::AddPoint(double X, double Y) {
    // Adding, setting or deleting a point does not touch Dirty, so a curve already computed is
    // kept until something marks it.
    points_.push_back({X, Y});
}

void TSplineNode::GetPoint(int Index, TDoublePoint &P) const {
    // An index outside the list hands back a default point instead of leaving P unchanged.
    P = (Index >= 0 && Index < Count()) ? points_[size_t(Index)] : TDoublePoint{};
}

void TSplineNode::SetPoint(int Index, double X, double Y) {
    if (Index >= 0 && Index < Count())
        points_[size_t(Index)] = {X, Y};
}

void TSplineNode::DeletePoint(int Index) {
    if (Index >= 0 && Index < Count())
        points_.erase(points_.begin() + Index);
}

void TSplineNode::ExtendBox(double X, double Y) {
    // The box covers the points handed to it here, which need not be the points of the spline.
    growBox(MinX, MinY, MaxX, MaxY, X, Y);
}

void TSplineNode::SetKnotCount(int N) {
    knots_.resize(size_t(std::max(N, 0)), 0.0);
}

int TSplineNode::KnotCount() {
    // Brings the curve up to date first. GetKnot and the control point getters are const and do
    // not, so the count should be asked for before the values.
    ensureComputed();
    return shortCount(knots_.size());
}

void TSplineNode::SetKnot(int Index, double Value) {
    if (Index >= 0 && size_t(Index) < knots_.size())
        knots_[size_t(Index)] = Value;
}

double TSplineNode::GetKnot(int Index) const {
    // Knots are kept divided by their last value and are multiplied back here, so the caller sees
    // the length along the chords. SetKnot stores its value as given.
    return (Index >= 0 && size_t(Index) < knots_.size()) ? knots_[size_t(Index)] * KnotScale : 0.0;
}

void TSplineNode::NormalizeKnots() {
    if (knots_.size() <= 1)
        return;
    // Knots 0, 0, 0, 0, 5, 11, 11, 11, 11 become 0 to 1 with 5 turned into 0.4545, and KnotScale
    // keeps the 11. A second call would find 1 as the last value and lose that length.
    KnotScale = knots_.back();
    // A total of about zero cannot be divided by; the knots stay unscaled and the spline is marked
    // as not computed.
    if (IsEqual(KnotScale, 0.0, WorkEps)) {
        Dirty = 1;
        return;
    }
    for (double &k : knots_)
        k /= KnotScale;
    Dirty = 0;
}

void TSplineNode::SetCtrlCount(int N) {
    // Both coordinate lists are resized together because a curve is evaluated only when their
    // sizes agree.
    ctrlX_.resize(size_t(std::max(N, 0)), 0.0);
    ctrlY_.resize(size_t(std::max(N, 0)), 0.0);
}

int TSplineNode::CtrlCount() {
    ensureComputed();
    return shortCount(ctrlX_.size());
}

void TSplineNode::SetCtrlX(int Index, double Value) {
    if (Index >= 0 && size_t(Index) < ctrlX_.size())
        ctrlX_[size_t(Index)] = Value;
}

void TSplineNode::SetCtrlY(int Index, double Value) {
    if (Index >= 0 && size_t(Index) < ctrlY_.size())
        ctrlY_[size_t(Index)] = Value;
}

double TSplineNode::GetCtrlX(int Index) const {
    return (Index >= 0 && size_t(Index) < ctrlX_.size()) ? ctrlX_[size_t(Index)] : 0.0;
}

double TSplineNode::GetCtrlY(int Index) const {
    return (Index >= 0 && size_t(Index) < ctrlY_.size()) ? ctrlY_[size_t(Index)] : 0.0;
}

std::vector<TDoublePoint> TSplineNode::distinctPoints() const {
    std::vector<TDoublePoint> q;
    q.reserve(points_.size());
    // Two equal neighbours would give a knot interval of length zero and so zero denominators in
    // the equations. Each point is compared with the last one kept. The negated test keeps a NaN
    // point, so that ComputeControlPoints sees it and refuses the curve.
    for (const TDoublePoint &p : points_)
        if (q.empty() || !(Distance(q.back().X, q.back().Y, p.X, p.Y) <= RepeatedPointEps))
            q.push_back(p);
    return q;
}

void TSplineNode::ComputeKnots() {
    std::vector<TDoublePoint> q = distinctPoints();
    // With fewer than two distinct points there is no curve, and knots set or loaded earlier are
    // left alone.
    if (q.size() < 2)
        return;
    size_t n = q.size() - 1;
    // A cubic through n + 1 points has n + 3 control points and so n + 7 knots, the first four
    // equal and the last four equal. Points (0, 0), (3, 4), (3, 10) have chords 5 and 6 and give
    // 0, 0, 0, 0, 5, 11, 11, 11, 11.
    knots_.assign(n + 7, 0.0);
    for (size_t k = 1; k <= n; ++k)
        knots_[3 + k] = knots_[2 + k] + Distance(q[k - 1].X, q[k - 1].Y, q[k].X, q[k].Y);
    for (size_t k = n + 4; k <= n + 6; ++k)
        knots_[k] = knots_[n + 3];
}

// Finds the control points of the cubic that passes through the distinct fit points with the given
// end tangents. The first two and last two follow directly; those between come from a tridiagonal
// system, solved once for X and once for Y. It must run before NormalizeKnots, because the
// tangents are scaled by knot intervals in chord length.
bool TSplineNode::ComputeControlPoints() {
    std::vector<TDoublePoint> q = distinctPoints();
    if (q.size() < 2)
        return false;
    int n = int(q.size()) - 1;
    // The rows need the chord-length knots of exactly these points.
    if (knots_.size() != size_t(n) + 7)
        return false;
    // Length of the knot interval starting at knot i; d(3) is the first chord and d(n + 2) the
    // last.
    auto d = [&](int i) { return knots_[size_t(i) + 1] - knots_[size_t(i)]; };
    std::vector<double> px(size_t(n) + 3, 0.0), py(size_t(n) + 3, 0.0);
    px[0] = q[0].X;
    py[0] = q[0].Y;
    // The start slope of the curve is three times the step to the second control point divided by
    // the first interval, hence d(3) / 3. A chord of 5 and a tangent of (1, 0) put it 1.667 to the
    // right of the first point.
    px[1] = q[0].X + d(3) / 3.0 * StartTangent.X;
    py[1] = q[0].Y + d(3) / 3.0 * StartTangent.Y;
    px[size_t(n) + 1] = q[size_t(n)].X - d(n + 2) / 3.0 * EndTangent.X;
    py[size_t(n) + 1] = q[size_t(n)].Y - d(n + 2) / 3.0 * EndTangent.Y;
    px[size_t(n) + 2] = q[size_t(n)].X;
    py[size_t(n) + 2] = q[size_t(n)].Y;
    // Two distinct points leave no rows to solve: the four control points above are stored all the
    // same, and the answer is then false.
    bool solved = false;
    if (n >= 2) {
        // Rows 2..n of a(i) P(i-1) + b(i) P(i) + c(i) P(i+1) = r(i), scaled by their common
        // denominator; every size of the system goes through the one tridiagonal solve.
        auto a = [&](int i) { return d(i + 2) * d(i + 2) / (d(i) + d(i + 1) + d(i + 2)); };
        auto c = [&](int i) { return d(i + 1) * d(i + 1) / (d(i + 1) + d(i + 2) + d(i + 3)); };
        auto b = [&](int i) {
            return (d(i) + d(i + 1)) * d(i + 2) / (d(i) + d(i + 1) + d(i + 2)) +
                   (d(i + 2) + d(i + 3)) * d(i + 1) / (d(i + 1) + d(i + 2) + d(i + 3));
        };
        int rows = n - 1;
        std::vector<std::array<double, 3>> m(static_cast<size_t>(rows));
        std::vector<double> rx(static_cast<size_t>(rows)), ry(static_cast<size_t>(rows));
        for (int k = 0; k < rows; ++k) {
            // Row k belongs to control point k + 2 and makes the curve pass through fit point k +
            // 1.
            int i = k + 2;
            // Diagonal, upper neighbour, and the lower neighbour of the next row; the last row has
            // no next one and gets 0.
            m[size_t(k)] = {b(i), c(i), i + 1 <= n ? a(i + 1) : 0.0};
            double w = d(i + 1) + d(i + 2);
            rx[size_t(k)] = q[size_t(i) - 1].X * w;
            ry[size_t(k)] = q[size_t(i) - 1].Y * w;
        }
        // Control points 1 and n + 1 are already known, so their terms move to the right side.
        // With three points there is one row, and it takes both corrections.
        rx[0] -= a(2) * px[1];
        ry[0] -= a(2) * py[1];
        rx[size_t(rows) - 1] -= c(n) * px[size_t(n) + 1];
        ry[size_t(rows) - 1] -= c(n) * py[size_t(n) + 1];
        // X and Y share the matrix; X is solved on a copy so that the Y solve starts from
        // unchanged coefficients.
        std::vector<std::array<double, 3>> mx = m;
        if (SolveTridiagonal(mx, rx, rows))
            for (int k = 0; k < rows; ++k)
                px[size_t(k) + 2] = rx[size_t(k)];
        solved = SolveTridiagonal(m, ry, rows);
        if (solved)
            for (int k = 0; k < rows; ++k)
                py[size_t(k) + 2] = ry[size_t(k)];
    }
    if (!finiteValues(px) || !finiteValues(py)) {
        // Unusable input (a NaN point or tangent): no curve rather than a curve through NaN.
        ctrlX_.clear();
        ctrlY_.clear();
        return false;
    }
    ctrlX_ = std::move(px);
    ctrlY_ = std::move(py);
    return solved;
}

void TSplineNode::recompute() {
    // The order is fixed: the control points need the raw chord lengths, and scaling comes last.
    ComputeKnots();
    ComputeControlPoints();
    NormalizeKnots();
}

void TSplineNode::ensureComputed() {
    // Even a curve not marked Dirty is built when there are points but fewer than four control
    // points, as after Clear and new points.
    if (!Dirty && !(Count() > 1 && ctrlX_.size() < 4))
        return;
    // A loaded spline has no fit points, so its knots and control points are kept as read. Dirty
    // is cleared all the same, since there is nothing to compute them from.
    if (distinctPoints().size() >= 2)
        recompute();
    Dirty = 0;
}

bool TSplineNode::evaluable() const {
    // The guard for all evaluation: a cubic needs four control points, equally many X and Y, and
    // four knots more than that.
    return ctrlX_.size() >= 4 && ctrlY_.size() == ctrlX_.size() && knots_.size() == ctrlX_.size() + 4 &&
           finiteValues(knots_) && finiteValues(ctrlX_) && finiteValues(ctrlY_);
}

// The Cox-de Boor recursion: the weight of control point i at t, built from two functions of one
// degree less. Degree 0 is 1 on its own knot interval and 0 elsewhere.
double TSplineNode::SplineBasis(int i, int k, double t) const {
    int size = int(knots_.size());
    if (i < 0 || k < 0 || i + k + 1 >= size)
        return 0.0;
    const double *u = knots_.data();
    if (k == 0) {
        // Intervals are open at the top so that an inner knot belongs to one of them only. With
        // knots 0, 0, 0, 0, 0.4545, 1, 1, 1, 1, t = 0.4545 counts for i = 4 and not for i = 3,
        // while t = 1 would belong to none without the exception below.
        if (u[i] <= t && t < u[i + 1])
            return 1.0;
        if (t != u[i + 1] || !(u[i] < u[i + 1]))
            return 0.0;
        // The last non-empty interval also holds its end.
        for (int j = size - 2; j > i; --j)
            if (u[j] < u[j + 1])
                return 0.0;
        return 1.0;
    }
    double left = 0.0, right = 0.0;
    double d1 = u[i + k] - u[i];
    // Repeated knots make the divisor zero; such a term counts as 0.
    if (d1 != 0.0)
        left = SplineBasis(i, k - 1, t) * (t - u[i]) / d1;
    double d2 = u[i + k + 1] - u[i + 1];
    if (d2 != 0.0)
        right = SplineBasis(i + 1, k - 1, t) * (u[i + k + 1] - t) / d2;
    return left + right;
}

double TSplineNode::evaluate(const std::vector<double> &ctrl, double t) const {
    // Only the four basis functions of the knot interval holding t can be non-zero.
    auto it = std::upper_bound(knots_.begin(), knots_.end(), t);
    // The last knot not above t. In the example with nine knots t = 0 gives 3, so control points 0
    // to 3 take part. The knots must be ascending for this search.
    int span = int(it - knots_.begin()) - 1;
    if (span < 0)
        return 0.0;
    // At the end of the range the search lands on the last knot; stepping back over the repeated
    // ones finds the last interval with a length, index 4 in that example.
    if (span >= int(knots_.size()) - 1) {
        span = int(knots_.size()) - 2;
        while (span >= 0 && !(knots_[size_t(span)] < knots_[size_t(span) + 1]))
            --span;
    }
    double sum = 0.0;
    for (int i = std::max(0, span - 3); i <= span && i < int(ctrl.size()); ++i)
        sum += ctrl[size_t(i)] * SplineBasis(i, 3, t);
    return sum;
}

double TSplineNode::XAt(double t) {
    // t runs over the stored, normalised knots, usually 0 to 1. Without a usable curve the answer
    // is 0.
    ensureComputed();
    return evaluable() ? evaluate(ctrlX_, t) : 0.0;
}

double TSplineNode::YAt(double t) {
    ensureComputed();
    return evaluable() ? evaluate(ctrlY_, t) : 0.0;
}

void TSplineNode::drawCurve(TCanvas &Canvas, const TViewInfo &View) {
    // Needs an evaluable spline, which the callers check. The curve starts and ends on its outer
    // control points, so these are used directly instead of being evaluated.
    FirstCtrl = {ctrlX_.front(), ctrlY_.front()};
    TScreenPoint p = screen(View, FirstCtrl.X, FirstCtrl.Y);
    Canvas.MoveTo(p.X, p.Y);
    // The number of segments grows with the fit points; a loaded spline has none and is drawn with
    // 100.
    int segments = Count() < 10 ? 100 : Count() < 20 ? 400 : 700;
    double t0 = knots_.front();
    double dt = (knots_.back() - t0) / segments;
    for (int j = 1; j < segments; ++j) {
        double t = t0 + j * dt;
        p = screen(View, evaluate(ctrlX_, t), evaluate(ctrlY_, t));
        Canvas.LineTo(p.X, p.Y);
    }
    LastCtrl = {ctrlX_.back(), ctrlY_.back()};
    p = screen(View, LastCtrl.X, LastCtrl.Y);
    Canvas.LineTo(p.X, p.Y);
}

void TSplineNode::Draw(TCanvas &Canvas, const TViewInfo &View, bool Erase) {
    SetPen(Canvas, Erase);
    ensureComputed();
    if (evaluable())
        drawCurve(Canvas, View);
}

void TSplineNode::DrawPreview(TCanvas &Canvas, const TViewInfo &View, int Mode) {
    TDoublePoint a, b;
    GetPoint(Count() - 2, a);
    GetPoint(Count() - 1, b);
    // While the last two points coincide there is no new piece to show. With no points at all both
    // are default points, so this also covers the empty spline.
    if (IsEqual(a.X, b.X, WorkEps) && IsEqual(a.Y, b.Y, WorkEps))
        return;
    TPen saved = Canvas.Pen;
    Canvas.Pen.Color = clLime;
    Canvas.Pen.Style = psSolid;
    Canvas.Pen.Width = 1;
    Canvas.Pen.Mode = Mode;
    // In copy mode the entity's own pen replaces the green one set above.
    if (Mode == pmCopy)
        SetPen(Canvas, false);
    // The preview computes the curve for the present points, but Dirty is put back so that it does
    // not count as the regular update.
    uint8_t dirty = Dirty;
    if (distinctPoints().size() >= 2)
        recompute();
    Dirty = dirty;
    if (evaluable())
        drawCurve(Canvas, View);
    Canvas.Pen = saved;
}

void TSplineNode::ToPolyline(TDoubleList *List) {
    if (!List)
        return;
    // Unlike the ellipse's version this empties the list before it knows whether there is a curve,
    // so no curve gives an empty list.
    List->Clear();
    ensureComputed();
    if (!evaluable())
        return;
    FirstCtrl = {ctrlX_.front(), ctrlY_.front()};
    LastCtrl = {ctrlX_.back(), ctrlY_.back()};
    List->Add(0, FirstCtrl.X, FirstCtrl.Y);
    double t0 = knots_.front();
    double dt = (knots_.back() - t0) / SplinePolylineSegments;
    for (int j = 1; j < SplinePolylineSegments; ++j) {
        double t = t0 + j * dt;
        List->Add(0, evaluate(ctrlX_, t), evaluate(ctrlY_, t));
    }
    List->Add(0, LastCtrl.X, LastCtrl.Y);
}

bool TSplineNode::InSpan(double X, double Y) {
    // Uses the stored box with no tolerance and does not work it out from the points.
    return MinX <= X && X <= MaxX && MinY <= Y && Y <= MaxY;
}

void TSplineNode::sample(int i, double &x, double &y) const {
    // The samples i/100 of the normalised knot range, wherever the range lies.
    double t0 = knots_.front();
    // i = 0 is the start, 50 the middle of the knot range and 100 its end. The caller must have
    // checked evaluable.
    double t = t0 + (knots_.back() - t0) * i / SplineHitSamples;
    x = evaluate(ctrlX_, t);
    y = evaluate(ctrlY_, t);
}

bool TSplineNode::IsNear(double X, double Y, double Tol) {
    ensureComputed();
    if (!evaluable())
        return false;
    // Nearness is judged at the sampled points, within a square of half-side Tol about the given
    // position.
    double x = 0, y = 0;
    for (int i = 1; i <= SplineHitSamples; ++i) {
        sample(i, x, y);
        if (PointInRect(x, y, X - Tol, Y - Tol, X + Tol, Y + Tol))
            return true;
    }
    return false;
}

bool TSplineNode::IsOnNode(double X, double Y) {
    // The stored box is tested first because it spares up to 100 curve evaluations.
    if (!InSpan(X, Y))
        return false;
    ensureComputed();
    if (!evaluable())
        return false;
    double x = 0, y = 0;
    for (int i = 1; i <= SplineHitSamples; ++i) {
        sample(i, x, y);
        if (SamePoint(x, y, X, Y, NodeTolerance))
            return true;
    }
    return false;
}

bool TSplineNode::InRect(double X1, double Y1, double X2, double Y2) {
    ensureComputed();
    if (!evaluable())
        return false;
    // One outside sample settles a window selection as false and one inside sample settles a
    // crossing selection as true. When the loop runs out, all samples were inside the window or
    // none was in the crossing rectangle, so the answer equals the mode.
    bool window = X1 <= X2;
    double x = 0, y = 0;
    // The start point too: a window holds the whole curve or it does not hold the spline.
    for (int i = 0; i <= SplineHitSamples; ++i) {
        sample(i, x, y);
        bool inside = PointInRect(x, y, X1, Y1, X2, Y2);
        if (window && !inside)
            return false;
        if (!window && inside)
            return true;
    }
    return window;
}

void TSplineNode::Assign(const TGraphNode &Source) {
    TGraphNode::Assign(Source);
    auto *spline = dynamic_cast<const TSplineNode *>(&Source);
    if (!spline || spline == this)
        return;
    // The computed curve is copied along with the points: a loaded spline has no fit points, and
    // its copy could not rebuild the curve.
    points_ = spline->points_;
    StartTangent = spline->StartTangent;
    EndTangent = spline->EndTangent;
    knots_ = spline->knots_;
    ctrlX_ = spline->ctrlX_;
    ctrlY_ = spline->ctrlY_;
    KnotScale = spline->KnotScale;
    MinX = spline->MinX;
    MinY = spline->MinY;
    MaxX = spline->MaxX;
    MaxY = spline->MaxY;
    Dirty = spline->Dirty;
    FirstCtrl = spline->FirstCtrl;
    LastCtrl = spline->LastCtrl;
}

void TSplineNode::reboxFromPoints() {
    if (points_.empty())
        return;
    // An inverted start, so that the first point sets the lower and the upper bounds.
    MinX = MinY = 999;
    MaxX = MaxY = -999;
    for (const TDoublePoint &p : points_)
        ExtendBox(p.X, p.Y);
}

void TSplineNode::transformGeometry(const std::function<void(double &, double &)> &pointFn) {
    // An inverted box means that none was ever set; it is left so instead of being invented from
    // the points.
    bool hadBox = MinX <= MaxX && MinY <= MaxY;
    for (TDoublePoint &p : points_)
        pointFn(p.X, p.Y);
    // The control points are mapped too, because for a spline without fit points they are the only
    // geometry there is.
    for (size_t i = 0; i < ctrlX_.size() && i < ctrlY_.size(); ++i)
        pointFn(ctrlX_[i], ctrlY_[i]);
    // Tangents are directions: the map's linear part turns them.
    double ox = 0, oy = 0;
    // The image of the origin is the map's shift. A move by (10, 0) takes the tangent (1, 0) to
    // (11, 0), and taking off (10, 0) leaves it unchanged.
    pointFn(ox, oy);
    for (TDoublePoint *t : {&StartTangent, &EndTangent}) {
        double x = t->X, y = t->Y;
        pointFn(x, y);
        *t = {x - ox, y - oy};
    }
    if (hadBox)
        reboxFromPoints();
    // Forces a new curve from the moved points; without fit points the next ensureComputed keeps
    // the mapped control points.
    Dirty = 1;
}

void TSplineNode::Rotate(double Angle, double CX, double CY) {
    Angle = positiveAngle(Angle);
    transformGeometry([&](double &x, double &y) { RotatePoint(x, y, CX, CY, Angle, x, y); });
}

void TSplineNode::Move(double DX, double DY) {
    transformGeometry([&](double &x, double &y) {
        x += DX;
        y += DY;
    });
}

void TSplineNode::Mirror(double X1, double Y1, double X2, double Y2) {
    transformGeometry([&](double &x, double &y) { MirrorPoint(x, y, X1, Y1, X2, Y2, x, y); });
}

void TSplineNode::GetInfo(std::vector<std::string> &Strings, bool WithName) {
    if (WithName)
        Strings.push_back("Name = Spline");
    TGraphNode::GetInfo(Strings, false);
    Strings.push_back(Format("Count = %d", Count()));
    // KnotCount computes the curve when needed, so it has to come before the GetKnot calls.
    int knots = KnotCount();
    Strings.push_back(Format("Knots = %d", knots));
    for (int i = 0; i < knots; ++i)
        Strings.push_back(Format("Data = %10.5f", GetKnot(i)));
    int ctrl = CtrlCount();
    Strings.push_back(Format("Ctrl = %d", ctrl));
    for (int i = 0; i < ctrl; ++i)
        Strings.push_back(Format("X = %10.5f Y = %10.5f", GetCtrlX(i), GetCtrlY(i)));
}

namespace {

void writeArray(TByteWriter &w, const std::vector<double> &v) {
    // The highest index is stored, not the count: nine knots write 8 and an empty array writes -1.
    w.WriteInt32(int32_t(v.size()) - 1);
    for (double x : v)
        w.WriteDouble(x);
}

// Reads H and up to H + 1 Doubles, never more than the data still holds; declared receives H + 1
// (0 for a bad count). False when the data ended inside the array or before it.
bool readArray(TByteReader &r, std::vector<double> &v, int &last, int64_t &declared) {
    int32_t h = 0;
    declared = 0;
    last = int(r.ReadInt32(h));
    if (!last)
        return false;
    v.clear();
    if (h < -1) {
        r.MarkDamaged();
        return true;
    }
    // Widened first, since adding 1 to the largest 32-bit value would overflow.
    declared = int64_t(h) + 1;
    size_t want = size_t(declared);
    // The size is limited by the bytes left, so a huge count in a damaged file does not make the
    // list allocate for it.
    size_t avail = r.Remaining() / 8;
    v.resize(std::min(want, avail), 0.0);
    for (double &x : v)
        last = int(r.ReadDouble(x));
    if (want > avail) {
        double dummy = 0;
        last = int(r.ReadDouble(dummy)); // reads nothing and marks the record as cut off
    }
    return last != 0;
}

} // namespace

int TSplineNode::LoadFromStream(TByteReader &Stream) {
    int last = TGraphNode::LoadFromStream(Stream);
    // The record holds knots and control points but no fit points or tangents, so the old points
    // must go or they would overwrite the loaded curve at the next computation.
    points_.clear();
    Dirty = 1;
    int64_t declared = 0;
    if (!last || !readArray(Stream, knots_, last, declared))
        return last;
    bool whole = readArray(Stream, ctrlX_, last, declared);
    // Y gets as many zeros as X has values, so a record that ends here still has lists of equal
    // length.
    ctrlY_.assign(ctrlX_.size(), 0.0);
    if (!whole)
        return last;
    std::vector<double> ys;
    readArray(Stream, ys, last, declared);
    // The exception is a record cut off before the Y count: nothing was declared or read, and the
    // zeros set above remain.
    if (declared != int64_t(ctrlX_.size()) && !(ys.empty() && Stream.Truncated() && declared == 0)) {
        // Unequal coordinate counts: kept as read, so that the list can refuse the record.
        Stream.MarkDamaged();
        ctrlY_ = std::move(ys);
        return last;
    }
    std::copy(ys.begin(), ys.begin() + std::min(ys.size(), ctrlY_.size()), ctrlY_.begin());
    return last;
}

void TSplineNode::SaveToStream(TByteWriter &Stream) {
    // The curve must be up to date because it alone is saved. Three distinct fit points give 9
    // knots and 5 control points, a record of 11 + 76 + 44 + 44 = 175 bytes. The knots go out
    // normalised and KnotScale is not stored.
    ensureComputed();
    saveCommon(Stream);
    writeArray(Stream, knots_);
    writeArray(Stream, ctrlX_);
    writeArray(Stream, ctrlY_);
}
