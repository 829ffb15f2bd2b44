#include "geometry/FigureUnit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string_view>
#include <system_error>

namespace {

constexpr double WorkEps = 0.0001;    // the working tolerance
constexpr double SignEps = 0.00001;   // zero band of SignOf, LineEquation
constexpr double LooseEps = 0.01;     // IsPointNearLine, coarse test of SameValueDigits
constexpr double DigitStep = 0.001;   // one step at the compared decimals of SameValueDigits
constexpr int MaxDigits = 40;         // decimals beyond any double's precision
constexpr int SignificantDigits = 15; // decimal digits a double's text carries
constexpr double Pi = std::numbers::pi;
constexpr double DegToRad = Pi / 180.0;

bool eq(double a, double b) {
    return IsEqual(a, b, WorkEps);
}

bool isVertical(double x1, double x2) {
    return eq(x1, x2);
}
bool isHorizontal(double y1, double y2) {
    return eq(y1, y2);
}

bool coincide(double x1, double y1, double x2, double y2) {
    return eq(x1, x2) && eq(y1, y2);
}

// The crossing of the two lines P1P2 and P3P4; False when they are parallel.
bool lineCrossing(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                  double &x, double &y) {
    double d = (y2 - y1) * (x3 - x4) - (y3 - y4) * (x2 - x1);
    if (eq(d, 0.0))
        return false;
    double t = ((y4 - y3) * (x3 - x1) - (y3 - y1) * (x4 - x3)) / d;
    x = x1 + t * (x2 - x1);
    y = y1 + t * (y2 - y1);
    return true;
}

// The two crossings of the line P1P2 with a circle, A the one with the larger x (the upper one on a
// vertical line); a touching or missing line, or a radius of about 0, gives False.
bool lineCircleCrossings(double x1, double y1, double x2, double y2, double cx, double cy, double r,
                         double &ax, double &ay, double &bx, double &by) {
    if (eq(r, 0.0))
        return false;
    if (isVertical(x1, x2)) {
        double h2 = r * r - (x1 - cx) * (x1 - cx);
        if (!(h2 > 0.0))
            return false;
        double h = std::sqrt(h2);
        ax = x1;
        ay = cy + h;
        bx = x1;
        by = cy - h;
        return true;
    }
    double k = (y2 - y1) / (x2 - x1);
    double m = y2 - k * x2;
    double qa = k * k + 1.0;
    double qb = 2.0 * k * (m - cy) - 2.0 * cx;
    double qc = (m - cy) * (m - cy) + cx * cx - r * r;
    double disc = qb * qb - 4.0 * qa * qc;
    if (!(disc > 0.0))
        return false;
    double root = std::sqrt(disc);
    ax = (-qb + root) / (2.0 * qa);
    bx = (-qb - root) / (2.0 * qa);
    ay = k * ax + m;
    by = k * bx + m;
    return true;
}

// The unit normal (-dy, dx) / length of the line P1P2; the caller has excluded a degenerate line.
void unitNormal(double x1, double y1, double x2, double y2, double &nx, double &ny) {
    double len = Distance(x1, y1, x2, y2);
    nx = -(y2 - y1) / len;
    ny = (x2 - x1) / len;
}

} // namespace

// ---- Compares and rounding ----

bool IsEqual(double A, double B, double Eps) {
    return std::fabs(A - B) < Eps;
}

bool IsNearEqual(double A, double B, double Eps) {
    return std::fabs(A - B) <= Eps;
}

bool SamePoint(double X1, double Y1, double X2, double Y2, double Eps) {
    return IsNearEqual(X1, X2, Eps) && IsNearEqual(Y1, Y2, Eps);
}

bool SameValueDigits(double A, double B, int Digits) {
    Digits = std::clamp(Digits, 0, MaxDigits);
    double diff = std::fabs(A - B);
    if (!(diff < LooseEps))
        return false;
    if (diff < WorkEps)
        return true;
    auto withinStep = [](double a, double b) {
        double d = std::fabs(a - b);
        return d < DigitStep || IsEqual(d, DigitStep, WorkEps);
    };
    if (withinStep(RoundToDigits(Digits, A), RoundToDigits(Digits, B)))
        return true;
    return withinStep(RoundToDigits(Digits, RoundToDigits(Digits + 1, A)),
                      RoundToDigits(Digits, RoundToDigits(Digits + 1, B)));
}

int SignOf(double X) {
    if (X > 0.0)
        return 1;
    if (std::isnan(X) || std::fabs(X) < SignEps)
        return 0;
    return -1;
}

double RoundToDigits(int Digits, double X) {
    if (!std::isfinite(X))
        return X;
    Digits = std::clamp(Digits, 0, MaxDigits);
    // Like a decimal format pattern: the value's 15 significant decimal digits are rounded half away
    // from zero at the last kept decimal, so 1.0005 gives 1.001 although its binary value lies below.
    char text[64];
    auto written = std::to_chars(text, text + sizeof text, std::fabs(X), std::chars_format::scientific,
                                 SignificantDigits - 1);
    if (written.ec != std::errc())
        return X;
    std::string_view sci(text, size_t(written.ptr - text)); // "d.dddddddddddddde+XX"
    size_t ePos = sci.find('e');
    int exponent = 0;
    if (ePos == std::string_view::npos ||
        std::from_chars(sci.data() + ePos + 1 + (sci[ePos + 1] == '+'), sci.data() + sci.size(), exponent)
                .ec != std::errc())
        return X;
    // At most one digit more than the significant ones (a carry in front) plus sign and exponent.
    char number[SignificantDigits + 16];
    char *digits = number + 2; // room for the sign and the carry digit
    int count = 0;
    for (char c : sci.substr(0, ePos))
        if (c != '.')
            digits[count++] = c;
    int keep = exponent + 1 + Digits; // digits at or above 10^-Digits
    if (keep < 0)
        return 0.0;
    if (keep < count) {
        bool up = digits[keep] >= '5';
        count = keep;
        if (up) {
            int i = count - 1;
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else { // 9.995 -> 10.00: one digit more in front
                *--digits = '1';
                ++count;
                ++exponent;
            }
        }
        if (count == 0)
            return 0.0;
    }
    // The kept digits as an integer times a power of ten.
    char *first = digits;
    if (X < 0.0)
        *--first = '-';
    char *last = digits + count;
    *last++ = 'e';
    last = std::to_chars(last, number + sizeof number, exponent + 1 - count).ptr;
    double value = X;
    if (std::from_chars(first, last, value).ec != std::errc())
        return X;
    return value;
}

void SwapDouble(double &A, double &B) {
    double t = A;
    A = B;
    B = t;
}

// ---- Angles and arcs ----

double LineAngleRad(double DX, double DY) {
    double angle = std::atan2(DY, DX);
    // atan2 is negative also for DY = -0.0 with DX < 0; every negative result is wrapped.
    if (angle < 0.0)
        angle += 2.0 * Pi;
    if (angle >= 2.0 * Pi) // a tiny negative angle rounds up to a full turn
        angle = 0.0;
    return angle;
}

double LineAngle(double X, double Y, double CX, double CY) {
    double angle = LineAngleRad(X - CX, Y - CY) / DegToRad;
    return angle >= 360.0 ? 0.0 : angle;
}

bool AngleInArc(double Angle, double StartAngle, double EndAngle) {
    if (eq(StartAngle, EndAngle) || eq(std::fabs(StartAngle - EndAngle), 360.0))
        return true;
    if (Angle < 0.0)
        Angle += 360.0;
    if (StartAngle < 0.0)
        StartAngle += 360.0;
    if (EndAngle < 0.0)
        EndAngle += 360.0;
    if (StartAngle > EndAngle) {
        if (Angle > StartAngle || eq(Angle, StartAngle))
            Angle -= 360.0;
        StartAngle -= 360.0;
    }
    return (Angle > StartAngle || eq(Angle, StartAngle)) && (Angle < EndAngle || eq(Angle, EndAngle));
}

bool AngleBetweenExcluding(double Angle, double A1, double A2, double Ref) {
    if (AngleInArc(A1, Ref, A2))
        return AngleInArc(Angle, A1, A2);
    return AngleInArc(Angle, A2, A1);
}

bool PointInArcVia(double PX, double PY, double CX, double CY, double MX, double MY, double Q1X, double Q1Y,
                   double Q2X, double Q2Y, bool WhenSame) {
    if (coincide(Q1X, Q1Y, Q2X, Q2Y))
        return WhenSame;
    return AngleBetweenExcluding(LineAngle(PX, PY, CX, CY), LineAngle(Q1X, Q1Y, CX, CY),
                                 LineAngle(Q2X, Q2Y, CX, CY), LineAngle(MX, MY, CX, CY));
}

TDoublePoint PolarPoint(double Angle, double R, double CX, double CY) {
    double a = Angle * DegToRad;
    return MakeDoublePoint(CX + R * std::cos(a), CY + R * std::sin(a));
}

TDoublePoint CentreFromPolar(double Angle, double R, double X, double Y) {
    double a = Angle * DegToRad;
    return MakeDoublePoint(X - R * std::cos(a), Y - R * std::sin(a));
}

double VertexAngle(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
    double angle = LineAngle(X2, Y2, X3, Y3) - LineAngle(X1, Y1, X3, Y3);
    if (angle < 0.0)
        angle += 360.0;
    if (coincide(X3, Y3, X1, Y1) || coincide(X3, Y3, X2, Y2))
        angle += 180.0;
    return angle;
}

double SignedVertexAngle(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
    double a = Distance(X1, Y1, X2, Y2);
    double b = Distance(X1, Y1, X3, Y3);
    if (a < WorkEps || b < WorkEps)
        return 0.0;
    double c = Distance(X2, Y2, X3, Y3);
    double cosine = (a * a + b * b - c * c) / (2.0 * a * b);
    // Legs in one line give a cosine of +-1 plus rounding noise: that is still 0 or 180 degrees.
    constexpr double noise = 1e-9;
    if (!(std::fabs(cosine) <= 1.0 + noise))
        return 0.0;
    cosine = std::fmax(-1.0, std::fmin(1.0, cosine));
    double angle = std::acos(cosine) / DegToRad;
    double cross = (X1 - X3) * (Y2 - Y3) - (Y1 - Y3) * (X2 - X3);
    return cross > 0.0 ? angle : -angle;
}

double AngleBetweenLines(const TDoublePoint &Pick1, const TDoublePoint &Pick2, double X1, double Y1,
                         double X2, double Y2, double X3, double Y3, double X4, double Y4) {
    double x = 0.0, y = 0.0;
    if (!lineCrossing(X1, Y1, X2, Y2, X3, Y3, X4, Y4, x, y))
        return 0.0;
    double f1x = 0.0, f1y = 0.0, f2x = 0.0, f2y = 0.0;
    PerpendicularFoot(X1, Y1, X2, Y2, Pick1.X, Pick1.Y, f1x, f1y);
    PerpendicularFoot(X3, Y3, X4, Y4, Pick2.X, Pick2.Y, f2x, f2y);
    return SignedVertexAngle(x, y, f1x, f1y, f2x, f2y);
}

// ---- Points ----

TDoublePoint MakeDoublePoint(double X, double Y) {
    TDoublePoint p;
    p.X = X;
    p.Y = Y;
    return p;
}

double Distance(double X1, double Y1, double X2, double Y2) {
    return std::hypot(X2 - X1, Y2 - Y1);
}

TDoublePoint MidPoint(double X1, double Y1, double X2, double Y2) {
    return MakeDoublePoint((X1 + X2) / 2.0, (Y1 + Y2) / 2.0);
}

void RotatePoint(double X, double Y, double CX, double CY, double Angle, double &NX, double &NY) {
    if (eq(Angle, 0.0)) {
        NX = X;
        NY = Y;
        return;
    }
    double c = std::cos(Angle * DegToRad);
    double s = std::sin(Angle * DegToRad);
    NX = c * X - s * Y + (1.0 - c) * CX + s * CY;
    NY = s * X + c * Y - s * CX + (1.0 - c) * CY;
}

void MirrorPoint(double X, double Y, double X1, double Y1, double X2, double Y2, double &NX, double &NY) {
    if (isHorizontal(Y1, Y2)) {
        NX = X;
        NY = 2.0 * Y1 - Y;
        return;
    }
    double phi = 2.0 * LineAngleRad(X2 - X1, Y2 - Y1);
    double x0 = X1 - Y1 * (X2 - X1) / (Y2 - Y1); // where the line crosses Y = 0
    double c = std::cos(phi);
    double s = std::sin(phi);
    NX = x0 + c * (X - x0) + s * Y;
    NY = s * (X - x0) - c * Y;
}

bool PointInRect(double PX, double PY, double X1, double Y1, double X2, double Y2) {
    return PX >= std::fmin(X1, X2) && PX <= std::fmax(X1, X2) && PY >= std::fmin(Y1, Y2) &&
           PY <= std::fmax(Y1, Y2);
}

bool PointInCircle(double PX, double PY, double CX, double CY, double R) {
    return Distance(PX, PY, CX, CY) < R;
}

bool PointInEllipse(double PX, double PY, double CX, double CY, double A, double B, double RotAngle) {
    if (A == 0.0 || B == 0.0)
        return false;
    double x = 0.0, y = 0.0;
    RotatePoint(PX, PY, CX, CY, -RotAngle, x, y);
    double dx = (x - CX) / A;
    double dy = (y - CY) / B;
    return dx * dx + dy * dy < 1.0;
}

bool PointOnEllipse(double PX, double PY, double CX, double CY, double A, double B, double RotAngle) {
    if (B == 0.0) {
        double dx = PX - CX;
        double dy = PY - CY;
        return std::fabs(dx * dx + dy * dy - A * A) < WorkEps;
    }
    if (A == 0.0)
        return false;
    double x = PX, y = PY;
    if (RotAngle != 0.0)
        RotatePoint(PX, PY, CX, CY, -RotAngle, x, y);
    double dx = (x - CX) / A;
    double dy = (y - CY) / B;
    return IsNearEqual(dx * dx + dy * dy, 1.0, WorkEps);
}

bool IsDegenerateTriangle(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
    if (coincide(X1, Y1, X2, Y2) || coincide(X1, Y1, X3, Y3) || coincide(X2, Y2, X3, Y3))
        return true;
    return IsCollinear(X1, Y1, X2, Y2, X3, Y3) || IsCollinear(X2, Y2, X1, Y1, X3, Y3) ||
           IsCollinear(X3, Y3, X1, Y1, X2, Y2);
}

// ---- Lines ----

double LineSlope(double X1, double Y1, double X2, double Y2) {
    if (isVertical(X1, X2))
        return UndefinedSlope;
    return (Y2 - Y1) / (X2 - X1);
}

double PerpendicularSlope(double X1, double Y1, double X2, double Y2) {
    if (isHorizontal(Y1, Y2))
        return UndefinedSlope;
    return -(X2 - X1) / (Y2 - Y1);
}

bool PointAboveLine(double X1, double Y1, double X2, double Y2, double PX, double PY) {
    if (isVertical(X1, X2))
        return PX > X1;
    return PY > Y1 + (Y2 - Y1) / (X2 - X1) * (PX - X1);
}

namespace {

// The on-line test shared by IsOnLine and IsPointNearLine, with the tolerance of every compare.
bool onLine(double x1, double y1, double x2, double y2, double px, double py, double eps) {
    if ((IsEqual(px, x1, eps) && IsEqual(py, y1, eps)) || (IsEqual(px, x2, eps) && IsEqual(py, y2, eps)))
        return true;
    if (IsEqual(x1, x2, eps))
        return IsEqual(px, x1, eps);
    if (IsEqual(y1, y2, eps))
        return IsEqual(py, y1, eps);
    if (IsEqual(px, x1, eps))
        return false;
    return IsEqual((py - y1) / (px - x1), (y2 - y1) / (x2 - x1), eps);
}

} // namespace

bool IsOnLine(double X1, double Y1, double X2, double Y2, double PX, double PY) {
    return onLine(X1, Y1, X2, Y2, PX, PY, WorkEps);
}

bool IsCollinear(double PX, double PY, double X1, double Y1, double X2, double Y2) {
    if (isVertical(X1, X2))
        return eq(PX, X1);
    if (isHorizontal(Y1, Y2))
        return eq(PY, Y1);
    if (coincide(PX, PY, X1, Y1) || coincide(PX, PY, X2, Y2))
        return true;
    if (eq(PX, X1))
        return false;
    return eq((PY - Y1) / (PX - X1), (Y2 - Y1) / (X2 - X1));
}

bool IsPointNearLine(double X1, double Y1, double X2, double Y2, double PX, double PY) {
    return onLine(X1, Y1, X2, Y2, PX, PY, LooseEps);
}

bool SameLine(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4) {
    return IsCollinear(X1, Y1, X3, Y3, X4, Y4) && IsCollinear(X2, Y2, X3, Y3, X4, Y4);
}

bool InSegmentRange(double PX, double PY, double X1, double Y1, double X2, double Y2, bool WithEnds) {
    bool alongX = std::fabs(X1 - X2) >= std::fabs(Y1 - Y2);
    double p = alongX ? PX : PY;
    double a = alongX ? X1 : Y1;
    double b = alongX ? X2 : Y2;
    if (!WithEnds && (eq(p, a) || eq(p, b)))
        return false;
    return p >= std::fmin(a, b) && p <= std::fmax(a, b);
}

bool PointOnSegment(double PX, double PY, double X1, double Y1, double X2, double Y2, bool WithEnds) {
    if (!IsCollinear(PX, PY, X1, Y1, X2, Y2))
        return false;
    if (!eq(Distance(PX, PY, X1, Y1) + Distance(PX, PY, X2, Y2), Distance(X1, Y1, X2, Y2)))
        return false;
    if (!WithEnds && (coincide(PX, PY, X1, Y1) || coincide(PX, PY, X2, Y2)))
        return false;
    return true;
}

bool PointOnArc(double PX, double PY, double CX, double CY, double R, double SX, double SY, double EX,
                double EY, bool WithEnds) {
    if (!PointOnEllipse(PX, PY, CX, CY, R, 0.0, 0.0))
        return false;
    double angle = LineAngle(PX, PY, CX, CY);
    double start = LineAngle(SX, SY, CX, CY);
    double end = LineAngle(EX, EY, CX, CY);
    if (!AngleInArc(angle, start, end))
        return false;
    if (!WithEnds && (eq(angle, start) || eq(angle, end)))
        return false;
    return true;
}

double PointLineDistance(double PX, double PY, double X1, double Y1, double X2, double Y2) {
    double dx = X2 - X1;
    double dy = Y2 - Y1;
    if (std::fabs(dx) < WorkEps && std::fabs(dy) < WorkEps)
        return Distance(PX, PY, X1, Y1);
    return std::fabs(dx * (PY - Y1) - dy * (PX - X1)) / std::hypot(dx, dy);
}

bool DistanceToSlopeLine(double PX, double PY, double X0, double Y0, double K, double &Dist) {
    double lineY = Y0;
    if (eq(K, 0.0)) {
        Dist = std::fabs(Y0 - PY);
    } else {
        lineY = Y0 + K * (PX - X0);
        Dist = std::fabs(PY - lineY) / std::sqrt(1.0 + K * K);
    }
    return PY > lineY || eq(PY, lineY);
}

void PerpendicularFoot(double X1, double Y1, double X2, double Y2, double PX, double PY, double &X,
                       double &Y) {
    PerpendicularFootOnParallel(X1, Y1, X2, Y2, X1, Y1, PX, PY, X, Y);
}

void PerpendicularFootOnParallel(double X1, double Y1, double X2, double Y2, double QX, double QY, double PX,
                                 double PY, double &X, double &Y) {
    if (isVertical(X1, X2)) {
        X = QX;
        Y = PY;
    } else if (isHorizontal(Y1, Y2)) {
        X = PX;
        Y = QY;
    } else {
        SlopeLineIntersection(QX, QY, LineSlope(X1, Y1, X2, Y2), PX, PY, PerpendicularSlope(X1, Y1, X2, Y2),
                              X, Y);
    }
}

void PerpendicularFootOnNormal(double X1, double Y1, double X2, double Y2, double QX, double QY, double PX,
                               double PY, double &X, double &Y) {
    if (isVertical(X1, X2)) {
        X = PX;
        Y = QY;
    } else if (isHorizontal(Y1, Y2)) {
        X = QX;
        Y = PY;
    } else {
        SlopeLineIntersection(QX, QY, PerpendicularSlope(X1, Y1, X2, Y2), PX, PY, LineSlope(X1, Y1, X2, Y2),
                              X, Y);
    }
}

int SlopeLineIntersection(double X1, double Y1, double K1, double X2, double Y2, double K2, double &X,
                          double &Y) {
    if (eq(K1, K2)) {
        X = 0.0;
        Y = 0.0;
        return -1;
    }
    X = (K1 * X1 - K2 * X2 + Y2 - Y1) / (K1 - K2);
    Y = Y1 + K1 * (X - X1);
    return 1;
}

void ParallelLineThroughPoint(double X1, double Y1, double X2, double Y2, double PX, double PY, double &NX1,
                              double &NY1, double &NX2, double &NY2) {
    PerpendicularFootOnParallel(X1, Y1, X2, Y2, PX, PY, X1, Y1, NX1, NY1);
    PerpendicularFootOnParallel(X1, Y1, X2, Y2, PX, PY, X2, Y2, NX2, NY2);
}

TDoublePoint ParallelogramCorner(double X1, double Y1, double X2, double Y2, double PX, double PY) {
    double len = Distance(X1, Y1, X2, Y2);
    if (isVertical(X1, X2))
        return MakeDoublePoint(PX, Y1 <= Y2 ? PY + len : PY - len);
    if (isHorizontal(Y1, Y2))
        return MakeDoublePoint(X1 <= X2 ? PX + len : PX - len, PY);
    // The vector sum is the crossing of the two parallels, and stays defined when P lies on P1P2.
    return MakeDoublePoint(PX + (X2 - X1), PY + (Y2 - Y1));
}

void NormalOffsetPoints(double X1, double Y1, double X2, double Y2, double PX, double PY, double D,
                        double &AX, double &AY, double &BX, double &BY) {
    if (isVertical(X1, X2)) {
        AX = PX - D;
        AY = PY;
        BX = PX + D;
        BY = PY;
    } else if (isHorizontal(Y1, Y2)) {
        AX = PX;
        AY = PY - D;
        BX = PX;
        BY = PY + D;
    } else {
        double nx = 0.0, ny = 0.0;
        unitNormal(X1, Y1, X2, Y2, nx, ny);
        AX = PX + D * nx;
        AY = PY + D * ny;
        BX = PX - D * nx;
        BY = PY - D * ny;
        if (BX > AX) {
            SwapDouble(AX, BX);
            SwapDouble(AY, BY);
        }
    }
}

void NormalOffsetPointsOnLine(double X1, double Y1, double X2, double Y2, double PX, double PY, double D,
                              double &AX, double &AY, double &BX, double &BY) {
    if (isVertical(X1, X2)) {
        AX = X1 + D;
        AY = PY;
        BX = X1 - D;
        BY = PY;
    } else if (isHorizontal(Y1, Y2)) {
        AX = PX;
        AY = Y1 + D;
        BX = PX;
        BY = Y2 - D;
    } else if (eq(D, 0.0)) {
        AX = BX = PX;
        AY = BY = PY;
    } else {
        // Crossings of the normal through P with the circle of radius |D| about P; A has the larger X.
        double k = PerpendicularSlope(X1, Y1, X2, Y2);
        double len = std::hypot(1.0, k);
        double r = std::fabs(D);
        AX = PX + r / len;
        AY = PY + r * k / len;
        BX = PX - r / len;
        BY = PY - r * k / len;
    }
}

TDoublePoint PointAlongDirectionToward(double X1, double Y1, double X2, double Y2, double QX, double QY,
                                       double D, double RX, double RY) {
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    NormalOffsetPoints(X1, Y1, X2, Y2, QX, QY, D, ax, ay, bx, by);
    if (PointAboveLine(X1, Y1, X2, Y2, ax, ay) == PointAboveLine(X1, Y1, X2, Y2, RX, RY))
        return MakeDoublePoint(ax, ay);
    return MakeDoublePoint(bx, by);
}

TDoublePoint PointAlongLine(double X1, double Y1, double X2, double Y2, double D) {
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    if (!lineCircleCrossings(X1, Y1, X2, Y2, X2, Y2, D, ax, ay, bx, by))
        return MakeDoublePoint(X2, Y2);
    bool aTowardP1 =
        InSegmentRange(ax, ay, X1, Y1, X2, Y2, true) || InSegmentRange(X1, Y1, ax, ay, X2, Y2, true);
    if (aTowardP1 == (D >= 0.0))
        return MakeDoublePoint(ax, ay);
    return MakeDoublePoint(bx, by);
}

void LineEquation(double X1, double Y1, double X2, double Y2, double &A, double &B, double &C) {
    auto near = [](double a, double b) { return IsEqual(a, b, SignEps); };
    double det = X1 * Y2 - X2 * Y1;
    if (!near(det, 0.0)) {
        A = (Y1 - Y2) / det;
        C = 1.0;
        if (!near(Y1, 0.0)) {
            B = -(A * X1 + 1.0) / Y1;
        } else if (!near(Y2, 0.0)) {
            B = -(A * X2 + 1.0) / Y2;
        } else {
            B = 1.0;
            C = 0.0;
        }
        return;
    }
    C = 0.0;
    if (near(X1, 0.0) && near(X2, 0.0)) {
        A = 1.0;
        B = 0.0;
    } else if (near(X1, 0.0) && near(Y1, 0.0)) {
        A = Y2;
        B = -X2;
    } else if (near(Y1, 0.0) && near(Y2, 0.0)) {
        A = 0.0;
        B = 1.0;
    } else {
        A = -Y1;
        B = X1;
    }
}

// ---- Solvers ----

int SolveQuadratic(double A, double B, double C, double &X1, double &X2) {
    if (eq(A, 0.0) && eq(B, 0.0))
        return 0;
    double d = B * B - 4.0 * A * C;
    if (eq(A, 0.0)) {
        X1 = X2 = -C / B;
        return 1;
    }
    if (eq(d, 0.0)) {
        X1 = X2 = -B / (2.0 * A);
        return 1;
    }
    if (d > 0.0) {
        double root = std::sqrt(d);
        X1 = (-B + root) / (2.0 * A);
        X2 = (-B - root) / (2.0 * A);
        return 2;
    }
    return 0;
}

bool SolveTridiagonal(std::span<std::array<double, 3>> Rows, std::span<double> Rhs, int N) {
    if (N < 1 || Rows.size() < size_t(N) || Rhs.size() < size_t(N))
        return false;
    auto d = [&](int i) -> double & { return Rows[size_t(i)][0]; };
    auto u = [&](int i) -> double & { return Rows[size_t(i)][1]; };
    auto l = [&](int i) -> double & { return Rows[size_t(i)][2]; };
    auto r = [&](int i) -> double & { return Rhs[size_t(i)]; };
    for (int i = 0; i + 1 < N; ++i) {
        if (eq(d(i), 0.0))
            return false;
        u(i) /= d(i);
        r(i) /= d(i);
        d(i + 1) -= l(i) * u(i);
        r(i + 1) -= l(i) * r(i);
    }
    if (std::fabs(d(N - 1)) + 1.0 == 1.0)
        return false;
    r(N - 1) /= d(N - 1);
    for (int i = N - 2; i >= 0; --i)
        r(i) -= u(i) * r(i + 1);
    return true;
}
