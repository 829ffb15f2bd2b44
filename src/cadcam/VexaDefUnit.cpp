/*
 * Draws marks at world points, computes the corners of a regular polygon and compares two click
 * points, keeping no state of its own. The pick and snap marks share markSquare, which converts
 * the point, tests its range and sets the pen before it draws. In an XOR pen mode a second call
 * with the same arguments takes a mark away again.
 */
#include "cadcam/VexaDefUnit.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "geometry/FigureUnit.h"

namespace {

constexpr int CrossHalf = 30;
constexpr int TraceMarkRadius = 3;
// More sides than any screen can show; a larger count from a damaged setting draws nothing.
constexpr int MaxPolygonSides = 10000;

// Screen points of the marks stay inside the 16-bit device range.
bool inDeviceRange(int sx, int sy) {
    // Widened first, because the absolute value of the lowest int does not fit in an int.
    return std::abs(int64_t(sx)) < 32768 && std::abs(int64_t(sy)) < 32768;
}

void markPen(TCanvas &canvas, int penMode, TColor color) {
    canvas.Pen.Width = 1;
    canvas.Pen.Mode = penMode;
    canvas.Pen.Color = color;
    canvas.Pen.Style = psSolid;
    // The clear brush keeps the drawing visible inside the mark.
    canvas.Brush.Style = bsClear;
}

// The square of the aperture about the screen point, or False when the point is out of range.
bool markSquare(TCanvas &canvas, const TViewInfo &view, int penMode, TColor color, double aperture, double x,
                double y, int &sx, int &sy) {
    WorldToScreen(sx, sy, view, x, y);
    if (!inDeviceRange(sx, sy))
        return false;
    markPen(canvas, penMode, color);
    const int r = int(RoundEx(aperture));
    canvas.Rectangle(sx - r, sy - r, sx + r, sy + r);
    return true;
}

} // namespace

void DrawPickMark(TCanvas &Canvas, const TViewInfo &View, int PenMode, uint8_t &Shown, double Aperture,
                  double X, double Y) {
    if (Shown == 0) {
        Shown = 1;
        return;
    }
    int sx = 0, sy = 0;
    // A point out of range drops the cross along with the square.
    if (!markSquare(Canvas, View, PenMode, clWhite, Aperture, X, Y, sx, sy))
        return;
    Canvas.MoveTo(sx, sy - CrossHalf);
    Canvas.LineTo(sx, sy + CrossHalf);
    Canvas.MoveTo(sx - CrossHalf, sy);
    Canvas.LineTo(sx + CrossHalf, sy);
}

void DrawSnapMark(TCanvas &Canvas, const TViewInfo &View, int PenMode, double Aperture, double X, double Y) {
    int sx = 0, sy = 0;
    markSquare(Canvas, View, PenMode, clYellow, Aperture, X, Y, sx, sy);
}

void DrawTracePointMark(TCanvas &Canvas, const TViewInfo &View, double X, double Y) {
    int sx = 0, sy = 0;
    WorldToScreen(sx, sy, View, X, Y);
    if (!ScreenBoxFits(sx, sy, sx, sy))
        return;
    // Copy mode: drawing this mark a second time does not remove it.
    markPen(Canvas, pmCopy, clYellow);
    Canvas.Ellipse(sx - TraceMarkRadius, sy - TraceMarkRadius, sx + TraceMarkRadius, sy + TraceMarkRadius);
}

std::vector<TDoublePoint> PolygonVertices(const TDoublePoint &P0, const TDoublePoint &P1, int Sides,
                                          int Position, bool SideInput, bool Circumscribed, double Angle) {
    std::vector<TDoublePoint> vertices;
    if (Sides < 3 || Sides > MaxPolygonSides)
        return vertices;
    // Half the angle that one side spans at the centre: 45 degrees for a square.
    const double half = std::numbers::pi / Sides;
    TDoublePoint centre, first;
    if (Position == 0) {
        centre = P0;
        // P1 gives only the distance here; the direction comes from Angle. For a square about (0,
        // 0) with d = 10, the first corner before turning is (-7.07, -7.07) when d reaches the
        // corners and (-10, -10) when d reaches the sides.
        const double d = Distance(P0.X, P0.Y, P1.X, P1.Y);
        if (!Circumscribed || SideInput)
            first = {P0.X - std::sin(half) * d, P0.Y - std::cos(half) * d};
        else
            first = {P0.X - std::tan(half) * d, P0.Y - d};
        RotatePoint(first.X, first.Y, centre.X, centre.Y, Angle, first.X, first.Y);
    } else {
        // The side runs from P0 along the angle, turned round when P1 lies behind P0.
        double a = std::fmod(Angle, 360.0);
        if (a < 0)
            a += 360.0;
        const double rad = a * std::numbers::pi / 180.0;
        // The side is as long as the projection of P1 onto the angle's direction. With 4 sides,
        // angle 0, P0 (0, 0) and P1 (10, 3), along is 10, s is 5 and the centre (5, 5). P1 at
        // (-10, 3) gives the same size turned by 180 degrees.
        const double along = (P1.X - P0.X) * std::cos(rad) + (P1.Y - P0.Y) * std::sin(rad);
        if (along < 0)
            a += 180.0;
        const double s = std::fabs(along) / 2;
        first = P0;
        centre = {P0.X + s, P0.Y + s / std::tan(half)};
        RotatePoint(centre.X, centre.Y, P0.X, P0.Y, a, centre.X, centre.Y);
    }
    vertices.push_back(first);
    for (int i = 1; i < Sides; ++i) {
        TDoublePoint next;
        RotatePoint(vertices.back().X, vertices.back().Y, centre.X, centre.Y, 360.0 / Sides, next.X, next.Y);
        vertices.push_back(next);
    }
    // Each corner is turned from the one before, so rounding adds up; repeating the stored first
    // corner closes the outline exactly.
    vertices.push_back(first);
    return vertices;
}

bool SameClickPoint(const TDoublePoint &A, const TDoublePoint &B) {
    return IsEqual(A.X, B.X, 0.0001) && IsEqual(A.Y, B.Y, 0.0001);
}
