#include "geometry/FigureUnit.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <string_view>
#include <system_error>
#include <utility>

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
    if (SegmentIntersect(X1, Y1, X2, Y2, X3, Y3, X4, Y4, x, y) == 0)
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
    if (!LineCircleIntersect(X1, Y1, X2, Y2, X2, Y2, D, ax, ay, bx, by))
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

// ---- Crossings ----

namespace {

constexpr double TouchEps = 0.001;  // touching circles
constexpr double SampleStep = 0.01; // radians between the samples of an elliptical arc
constexpr double TwoPi = 2.0 * Pi;

// Finite and small enough that squares and fourth powers stay finite.
bool usable(std::initializer_list<double> values) {
    for (double v : values)
        if (!(std::fabs(v) <= MaxCoordinate))
            return false;
    return true;
}

// A segment parameter in [0, 1] or about one of its ends.
bool onSegmentParam(double t) {
    return (t >= 0.0 && t <= 1.0) || eq(t, 0.0) || eq(t, 1.0);
}

// Classifies the roots of a t^2 + b t + c = 0 along P1 + t (dx, dy); onArc tells whether a crossing
// lies on the curve's arc. The caller has excluded a = 0.
template <class OnArc>
int classifyCrossings(double x1, double y1, double dx, double dy, double a, double b, double c, OnArc onArc,
                      double &ax, double &ay, double &bx, double &by) {
    double disc = b * b - 4.0 * a * c;
    if (eq(disc, 0.0)) {
        double t = -b / (2.0 * a);
        ax = bx = x1 + t * dx;
        ay = by = y1 + t * dy;
        return onSegmentParam(t) && onArc(ax, ay) ? ccTouch : ccTouchOff;
    }
    if (disc < 0.0) {
        ax = ay = bx = by = 0.0;
        return ccNone;
    }
    double root = std::sqrt(disc);
    double t1 = (-b + root) / (2.0 * a);
    double t2 = (-b - root) / (2.0 * a);
    ax = x1 + t1 * dx;
    ay = y1 + t1 * dy;
    bx = x1 + t2 * dx;
    by = y1 + t2 * dy;
    bool aOn = onSegmentParam(t1) && onArc(ax, ay);
    bool bOn = onSegmentParam(t2) && onArc(bx, by);
    if (aOn && bOn)
        return ccTwo;
    if (aOn)
        return ccOnlyA;
    if (bOn)
        return ccOnlyB;
    return ccTwoOff;
}

// The crossings of a segment with the circle, limited to the arc by onArc.
template <class OnArc>
int segmentCircle(double x1, double y1, double x2, double y2, double cx, double cy, double r, OnArc onArc,
                  double &ax, double &ay, double &bx, double &by) {
    if (eq(r, 0.0))
        return ccNone;
    double dx = x2 - x1;
    double dy = y2 - y1;
    double a = dx * dx + dy * dy;
    if (eq(a, 0.0))
        return ccNone;
    double b = 2.0 * (dx * (x1 - cx) + dy * (y1 - cy));
    double c = (x1 - cx) * (x1 - cx) + (y1 - cy) * (y1 - cy) - r * r;
    return classifyCrossings(x1, y1, dx, dy, a, b, c, onArc, ax, ay, bx, by);
}

// The point of the ellipse's own frame (x, y) turned by rot about C.
TDoublePoint turned(double x, double y, double cx, double cy, double rot) {
    TDoublePoint p;
    RotatePoint(x, y, cx, cy, rot, p.X, p.Y);
    return p;
}

// The point at parametric angle t of the ellipse, turned.
TDoublePoint ellipsePoint(double cx, double cy, double a, double b, double rot, double t) {
    return turned(cx + a * std::cos(t), cy + b * std::sin(t), cx, cy, rot);
}

} // namespace

int SegmentIntersect(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                     double &X, double &Y) {
    X = 0.0;
    Y = 0.0;
    if (!usable({X1, Y1, X2, Y2, X3, Y3, X4, Y4}))
        return 0;
    double d = (Y2 - Y1) * (X3 - X4) - (Y3 - Y4) * (X2 - X1);
    if (eq(d, 0.0))
        return 0;
    double t = ((Y4 - Y3) * (X3 - X1) - (Y3 - Y1) * (X4 - X3)) / d;
    double u = ((Y2 - Y1) * (X3 - X1) - (Y3 - Y1) * (X2 - X1)) / d;
    X = X1 + t * (X2 - X1);
    Y = Y1 + t * (Y2 - Y1);
    if (!onSegmentParam(t) || !onSegmentParam(u))
        return 1;
    bool tInside = !eq(t, 0.0) && !eq(t, 1.0);
    bool uInside = !eq(u, 0.0) && !eq(u, 1.0);
    return tInside || uInside ? 2 : 3;
}

bool LineCircleIntersect(double X1, double Y1, double X2, double Y2, double CX, double CY, double R,
                         double &AX, double &AY, double &BX, double &BY) {
    if (!usable({X1, Y1, X2, Y2, CX, CY, R}) || eq(R, 0.0))
        return false;
    if (isVertical(X1, X2)) {
        double h2 = R * R - (X1 - CX) * (X1 - CX);
        if (!(h2 > 0.0))
            return false;
        double h = std::sqrt(h2);
        AX = X1;
        AY = CY + h;
        BX = X1;
        BY = CY - h;
        return true;
    }
    double k = (Y2 - Y1) / (X2 - X1);
    double m = Y2 - k * X2;
    double qa = k * k + 1.0;
    double qb = 2.0 * k * (m - CY) - 2.0 * CX;
    double qc = (m - CY) * (m - CY) + CX * CX - R * R;
    double disc = qb * qb - 4.0 * qa * qc;
    if (!(disc > 0.0))
        return false;
    double root = std::sqrt(disc);
    AX = (-qb + root) / (2.0 * qa);
    BX = (-qb - root) / (2.0 * qa);
    AY = k * AX + m;
    BY = k * BX + m;
    return true;
}

int SegmentCircleIntersect(double X1, double Y1, double X2, double Y2, double CX, double CY, double R,
                           double &AX, double &AY, double &BX, double &BY) {
    if (!usable({X1, Y1, X2, Y2, CX, CY, R}))
        return ccNone;
    return segmentCircle(
        X1, Y1, X2, Y2, CX, CY, R, [](double, double) { return true; }, AX, AY, BX, BY);
}

int SegmentArcIntersect(double X1, double Y1, double X2, double Y2, double CX, double CY, double R, double SX,
                        double SY, double EX, double EY, double &AX, double &AY, double &BX, double &BY) {
    if (!usable({X1, Y1, X2, Y2, CX, CY, R, SX, SY, EX, EY}))
        return ccNone;
    double start = LineAngle(SX, SY, CX, CY);
    double end = LineAngle(EX, EY, CX, CY);
    auto onArc = [&](double x, double y) { return AngleInArc(LineAngle(x, y, CX, CY), start, end); };
    return segmentCircle(X1, Y1, X2, Y2, CX, CY, R, onArc, AX, AY, BX, BY);
}

int SegmentEllipseIntersect(double X1, double Y1, double X2, double Y2, double CX, double CY, double A,
                            double B, double StartAngle, double EndAngle, double RotAngle, double &AX,
                            double &AY, double &BX, double &BY) {
    if (!usable({X1, Y1, X2, Y2, CX, CY, A, B, StartAngle, EndAngle, RotAngle}) || eq(A, 0.0) || eq(B, 0.0))
        return ccNone;
    double x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
    if (RotAngle != 0.0) {
        RotatePoint(X1, Y1, CX, CY, -RotAngle, x1, y1);
        RotatePoint(X2, Y2, CX, CY, -RotAngle, x2, y2);
    }
    double dx = x2 - x1;
    double dy = y2 - y1;
    if (eq(dx * dx + dy * dy, 0.0))
        return ccNone;
    double ex = x1 - CX;
    double ey = y1 - CY;
    double a2 = A * A;
    double b2 = B * B;
    double a = dx * dx * b2 + dy * dy * a2;
    double b = 2.0 * (dx * ex * b2 + dy * ey * a2);
    double c = ex * ex * b2 + ey * ey * a2 - a2 * b2;
    double start = LineAngle(CX + A * std::cos(StartAngle), CY + B * std::sin(StartAngle), CX, CY);
    double end = LineAngle(CX + A * std::cos(EndAngle), CY + B * std::sin(EndAngle), CX, CY);
    auto onArc = [&](double x, double y) { return AngleInArc(LineAngle(x, y, CX, CY), start, end); };
    int code = classifyCrossings(x1, y1, dx, dy, a, b, c, onArc, AX, AY, BX, BY);
    // A missing line keeps its zeros: they are no point of the ellipse to turn back.
    if (code != ccNone && RotAngle != 0.0) {
        RotatePoint(AX, AY, CX, CY, RotAngle, AX, AY);
        RotatePoint(BX, BY, CX, CY, RotAngle, BX, BY);
    }
    return code;
}

int CircleCircleIntersect(double C1X, double C1Y, double C2X, double C2Y, double R1, double R2, double &AX,
                          double &AY, double &BX, double &BY) {
    if (!usable({C1X, C1Y, C2X, C2Y, R1, R2}) || coincide(C1X, C1Y, C2X, C2Y))
        return 0;
    double d = Distance(C1X, C1Y, C2X, C2Y);
    if (eq(R1, 0.0)) {
        // A point circle: the formula below would divide by R1.
        if (!IsEqual(d, std::fabs(R2), TouchEps))
            return 0;
        AX = BX = C1X;
        AY = BY = C1Y;
        return 1;
    }
    double sum = std::fabs(R1 + R2);
    double diff = std::fabs(R1 - R2);
    bool touching = IsEqual(sum, d, TouchEps) || IsEqual(diff, d, TouchEps);
    if (!touching && (sum < d || d < diff || eq(d, 0.0)))
        return 0;
    double cosA = (d * d + R1 * R1 - R2 * R2) / (2.0 * d * R1);
    double ux = (C2X - C1X) / d;
    double uy = (C2Y - C1Y) / d;
    double h = R1 * cosA;
    double w = R1 * std::sqrt(std::fabs(1.0 - cosA * cosA));
    AX = C1X + h * ux + w * uy;
    AY = C1Y + h * uy - w * ux;
    BX = C1X + h * ux - w * uy;
    BY = C1Y + h * uy + w * ux;
    return touching ? 1 : 2;
}

void NearestPointOnCircle(double CX, double CY, double R, double PX, double PY, double &X, double &Y) {
    if (!usable({CX, CY, R, PX, PY}))
        return;
    double angle = coincide(PX, PY, CX, CY) ? 45.0 : LineAngle(PX, PY, CX, CY);
    TDoublePoint p = PolarPoint(angle, R, CX, CY);
    X = p.X;
    Y = p.Y;
}

bool NearestPointOnEllipse(double PX, double PY, double CX, double CY, double A, double B, double Sa,
                           double Ea, double RotAngle, double &X, double &Y, double &Angle) {
    if (!usable({PX, PY, CX, CY, A, B, Sa, Ea, RotAngle}))
        return false;
    auto take = [&](const TDoublePoint &p, double t) {
        X = p.X;
        Y = p.Y;
        Angle = LineAngleRad(std::cos(t), std::sin(t));
    };
    auto nearer = [&](const TDoublePoint &p1, double t1, const TDoublePoint &p2, double t2) {
        if (Distance(p2.X, p2.Y, PX, PY) < Distance(p1.X, p1.Y, PX, PY))
            take(p2, t2);
        else
            take(p1, t1);
    };
    TDoublePoint major1 = turned(CX + A, CY, CX, CY, RotAngle);
    TDoublePoint major2 = turned(CX - A, CY, CX, CY, RotAngle);
    if (IsDegenerateTriangle(major1.X, major1.Y, major2.X, major2.Y, PX, PY)) {
        nearer(major1, 0.0, major2, Pi);
        return true;
    }
    TDoublePoint minor1 = turned(CX, CY + B, CX, CY, RotAngle);
    TDoublePoint minor2 = turned(CX, CY - B, CX, CY, RotAngle);
    if (IsDegenerateTriangle(minor1.X, minor1.Y, minor2.X, minor2.Y, PX, PY)) {
        nearer(minor1, Pi / 2.0, minor2, 1.5 * Pi);
        return true;
    }
    double s = Sa;
    double e = Ea;
    if (eq(Sa, Ea)) {
        s = 0.0;
        e = TwoPi;
    } else if (Ea < Sa) {
        e = Ea + TwoPi;
    }
    e = std::fmin(e, s + TwoPi); // a longer sweep adds no points, only samples
    TDoublePoint best = ellipsePoint(CX, CY, A, B, RotAngle, s);
    double bestT = s;
    double bestDist = Distance(best.X, best.Y, PX, PY);
    auto consider = [&](double t) {
        TDoublePoint p = ellipsePoint(CX, CY, A, B, RotAngle, t);
        double dist = Distance(p.X, p.Y, PX, PY);
        if (dist < bestDist) {
            best = p;
            bestT = t;
            bestDist = dist;
        }
    };
    consider(e);
    int steps = int((e - s) / SampleStep);
    for (int k = 1; k <= steps; ++k)
        consider(s + SampleStep * k);
    take(best, bestT);
    return true;
}

void EllipsePointToward(double CX, double CY, double A, double B, double RotAngle, double Angle, double &X,
                        double &Y) {
    if (!usable({CX, CY, A, B, RotAngle, Angle}))
        return;
    TDoublePoint q = PolarPoint(Angle, A + B, CX, CY);
    double ax = CX, ay = CY, bx = CX, by = CY;
    SegmentEllipseIntersect(CX, CY, q.X, q.Y, CX, CY, A, B, 0.0, 0.0, 0.0, ax, ay, bx, by);
    bool takeA = InSegmentRange(ax, ay, CX, CY, q.X, q.Y, true);
    RotatePoint(takeA ? ax : bx, takeA ? ay : by, CX, CY, RotAngle, X, Y);
}

bool EllipseTangentPoints(double PX, double PY, double CX, double CY, double A, double B, double RotAngle,
                          double &T1X, double &T1Y, double &T2X, double &T2Y) {
    if (!usable({PX, PY, CX, CY, A, B, RotAngle}) || eq(A, 0.0) || eq(B, 0.0))
        return false;
    // Scaling the ellipse's own frame by 1/A and 1/B makes it the unit circle and keeps tangency;
    // there the touching points lie at acos(1/|p|) either side of p's direction.
    double x = PX, y = PY;
    RotatePoint(PX, PY, CX, CY, -RotAngle, x, y);
    double u = (x - CX) / A;
    double v = (y - CY) / B;
    double rho2 = u * u + v * v;
    if (!(rho2 > 1.0 + WorkEps)) // inside or on the ellipse
        return false;
    double phi = std::atan2(v, u);
    double beta = std::acos(1.0 / std::sqrt(rho2));
    TDoublePoint t1 = ellipsePoint(CX, CY, A, B, RotAngle, phi - beta);
    TDoublePoint t2 = ellipsePoint(CX, CY, A, B, RotAngle, phi + beta);
    if ((PX - CX) * (t1.Y - CY) - (PY - CY) * (t1.X - CX) > 0.0)
        std::swap(t1, t2);
    T1X = t1.X;
    T1Y = t1.Y;
    T2X = t2.X;
    T2Y = t2.Y;
    return true;
}

// ---- Hit tests ----

namespace {

struct PickBox {
    double x1, y1, x2, y2; // lower left and upper right
    std::array<TDoublePoint, 4> corners() const {
        return {MakeDoublePoint(x1, y1), MakeDoublePoint(x2, y1), MakeDoublePoint(x2, y2),
                MakeDoublePoint(x1, y2)};
    }
    bool contains(double x, double y) const { return PointInRect(x, y, x1, y1, x2, y2); }
};

PickBox pickBox(double px, double py, double tol) {
    tol = std::fabs(tol);
    return {px - tol, py - tol, px + tol, py + tol};
}

template <class Test> int countCorners(const PickBox &box, Test test) {
    int n = 0;
    for (const TDoublePoint &c : box.corners())
        n += test(c) ? 1 : 0;
    return n;
}

} // namespace

bool SegmentNearPoint(double X1, double Y1, double X2, double Y2, double PX, double PY, double Tol) {
    if (!usable({X1, Y1, X2, Y2, PX, PY, Tol}))
        return false;
    PickBox box = pickBox(PX, PY, Tol);
    int above =
        countCorners(box, [&](const TDoublePoint &c) { return PointAboveLine(X1, Y1, X2, Y2, c.X, c.Y); });
    if (above == 0 || above == 4)
        return false;
    if (box.contains(X1, Y1) || box.contains(X2, Y2))
        return true;
    return std::fmin(X1, X2) <= box.x2 && std::fmax(X1, X2) >= box.x1 && std::fmin(Y1, Y2) <= box.y2 &&
           std::fmax(Y1, Y2) >= box.y1;
}

bool CircleNearPoint(double CX, double CY, double R, double PX, double PY, double Tol) {
    if (!usable({CX, CY, R, PX, PY, Tol}))
        return false;
    PickBox box = pickBox(PX, PY, Tol);
    int inside = countCorners(box, [&](const TDoublePoint &c) { return PointInCircle(c.X, c.Y, CX, CY, R); });
    if (inside == 4)
        return false;
    if (inside > 0)
        return true;
    return box.contains(CX, CY) || box.contains(CX + R, CY) || box.contains(CX - R, CY) ||
           box.contains(CX, CY + R) || box.contains(CX, CY - R);
}

bool ArcNearPoint(double CX, double CY, double R, double SX, double SY, double EX, double EY, double PX,
                  double PY, double Tol) {
    if (!usable({SX, SY, EX, EY}) || !CircleNearPoint(CX, CY, R, PX, PY, Tol))
        return false;
    double start = LineAngle(SX, SY, CX, CY);
    double end = LineAngle(EX, EY, CX, CY);
    return countCorners(pickBox(PX, PY, Tol), [&](const TDoublePoint &c) {
               return AngleInArc(LineAngle(c.X, c.Y, CX, CY), start, end);
           }) > 0;
}

bool EllipseNearPoint(double CX, double CY, double A, double B, double Sa, double Ea, double RotAngle,
                      double PX, double PY, double Tol) {
    if (!usable({CX, CY, A, B, Sa, Ea, RotAngle, PX, PY, Tol}))
        return false;
    PickBox box = pickBox(PX, PY, Tol);
    TDoublePoint s = ellipsePoint(CX, CY, A, B, RotAngle, Sa);
    TDoublePoint e = ellipsePoint(CX, CY, A, B, RotAngle, Ea);
    if (box.contains(s.X, s.Y) || box.contains(e.X, e.Y))
        return true;
    int inside = countCorners(
        box, [&](const TDoublePoint &c) { return PointInEllipse(c.X, c.Y, CX, CY, A, B, RotAngle); });
    if (inside == 0 || inside == 4)
        return false;
    double start = LineAngle(s.X, s.Y, CX, CY);
    double end = LineAngle(e.X, e.Y, CX, CY);
    auto inSweep = [&](const TDoublePoint &p) { return AngleInArc(LineAngle(p.X, p.Y, CX, CY), start, end); };
    return inSweep(MakeDoublePoint(PX, PY)) || countCorners(box, inSweep) > 0;
}

// ---- Arcs, circles, rectangles and lines from typed points ----

namespace {

void circleBox(const TDoublePoint &c, double r, TDoublePoint &topLeft, TDoublePoint &bottomRight) {
    topLeft = MakeDoublePoint(c.X - r, c.Y + r);
    bottomRight = MakeDoublePoint(c.X + r, c.Y - r);
}

bool usablePoints(std::initializer_list<TDoublePoint> points) {
    for (const TDoublePoint &p : points)
        if (!usable({p.X, p.Y}))
            return false;
    return true;
}

} // namespace

bool CircleCenter3P(double X1, double Y1, double X2, double Y2, double X3, double Y3, TDoublePoint &Centre) {
    if (!usable({X1, Y1, X2, Y2, X3, Y3}))
        return false;
    if (isVertical(X1, X2) && !eq(Y1, Y2) && !eq(X3, X1)) {
        // The bisector of P1P2 is horizontal.
        double cy = (Y1 + Y2) / 2.0;
        Centre = MakeDoublePoint(
            (X1 * X1 - X3 * X3 + Y1 * Y1 - Y3 * Y3 - (Y1 + Y2) * (Y1 - Y3)) / (2.0 * (X1 - X3)), cy);
        return true;
    }
    double d = (Y1 - Y2) * (X3 - X1) - (Y1 - Y3) * (X2 - X1);
    if (std::fabs(d) < SignEps) {
        Centre = MakeDoublePoint(X3, Y3);
        return false;
    }
    // Both coordinates by Cramer's rule from the two bisector equations, whose determinant is 4 d.
    double s2 = X2 * X2 + Y2 * Y2 - X1 * X1 - Y1 * Y1;
    double s3 = X3 * X3 + Y3 * Y3 - X1 * X1 - Y1 * Y1;
    Centre = MakeDoublePoint((s2 * (Y3 - Y1) - s3 * (Y2 - Y1)) / (2.0 * d),
                             (s3 * (X2 - X1) - s2 * (X3 - X1)) / (2.0 * d));
    return true;
}

bool ArcThreePoints(const TDoublePoint &P1, const TDoublePoint &P2, const TDoublePoint &P3,
                    TDoublePoint &TopLeft, TDoublePoint &BottomRight, TDoublePoint &Centre, double &R) {
    TDoublePoint c;
    if (!usablePoints({P1, P2, P3}) || IsDegenerateTriangle(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y) ||
        !CircleCenter3P(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, c))
        return false;
    double r = Distance(c.X, c.Y, P1.X, P1.Y);
    Centre = c;
    R = r;
    circleBox(c, r, TopLeft, BottomRight);
    return true;
}

void OrderArcEnds(const TDoublePoint &P1, const TDoublePoint &P2, const TDoublePoint &P3, TDoublePoint &Start,
                  TDoublePoint &End) {
    if (!usablePoints({P1, P2, P3}))
        return;
    TDoublePoint p1 = P1, p3 = P3, c;
    bool forward = !CircleCenter3P(P1.X, P1.Y, P2.X, P2.Y, P3.X, P3.Y, c) ||
                   PointInArcVia(P2.X, P2.Y, c.X, c.Y, p1.X, p1.Y, p1.X, p1.Y, p3.X, p3.Y, true);
    Start = forward ? p1 : p3;
    End = forward ? p3 : p1;
}

bool ArcFromChordRadius(double X1, double Y1, double X2, double Y2, double R, double RX, double RY,
                        TDoublePoint &Centre, TDoublePoint &TopLeft, TDoublePoint &BottomRight) {
    if (!usable({X1, Y1, X2, Y2, R, RX, RY}))
        return false;
    TDoublePoint c1, c2; // stay at the origin when there is no centre
    bool found = false;
    if (isHorizontal(Y1, Y2)) {
        double cx = (X1 + X2) / 2.0;
        double h2 = R * R - (X1 - cx) * (X1 - cx);
        found = h2 > 0.0 || eq(h2, 0.0);
        if (found) {
            double h = std::sqrt(std::fmax(h2, 0.0));
            c1 = MakeDoublePoint(cx, Y1 + h);
            c2 = MakeDoublePoint(cx, Y1 - h);
        }
    } else {
        // The bisector y = k x + b crossed with the circle of radius R about P1.
        double k = (X2 - X1) / (Y1 - Y2);
        double b = (X1 * X1 - X2 * X2 + Y1 * Y1 - Y2 * Y2) / (2.0 * (Y1 - Y2));
        double x1 = 0.0, x2 = 0.0;
        found = SolveQuadratic(1.0 + k * k, 2.0 * k * (b - Y1) - 2.0 * X1,
                               X1 * X1 + (b - Y1) * (b - Y1) - R * R, x1, x2) > 0;
        if (found) {
            c1 = MakeDoublePoint(x1, k * x1 + b);
            c2 = MakeDoublePoint(x2, k * x2 + b);
        }
    }
    TDoublePoint o;
    bool wantAbove = !CircleCenter3P(X1, Y1, X2, Y2, RX, RY, o) || PointAboveLine(X1, Y1, X2, Y2, o.X, o.Y);
    Centre = PointAboveLine(X1, Y1, X2, Y2, c1.X, c1.Y) == wantAbove ? c1 : c2;
    circleBox(Centre, R, TopLeft, BottomRight);
    return found;
}

void ArcFromCentreAngles(const TDoublePoint &Centre, double R, double Angle1, double Angle2,
                         TDoublePoint &TopLeft, TDoublePoint &BottomRight, TDoublePoint &P1,
                         TDoublePoint &P2) {
    if (!usable({Centre.X, Centre.Y, R, Angle1, Angle2}))
        return;
    TDoublePoint c = Centre;
    circleBox(c, R, TopLeft, BottomRight);
    P1 = PolarPoint(Angle1, R, c.X, c.Y);
    P2 = PolarPoint(Angle2, R, c.X, c.Y);
}

void ArcFromChordAngle(const TDoublePoint &Start, const TDoublePoint &End, double Angle, TDoublePoint &Centre,
                       double &R, TDoublePoint &TopLeft, TDoublePoint &BottomRight) {
    if (!usable({Start.X, Start.Y, End.X, End.Y, Angle}))
        return;
    TDoublePoint c = ArcCentreByAngle(Angle, End.X, End.Y, Start.X, Start.Y);
    double r = Distance(c.X, c.Y, Start.X, Start.Y);
    Centre = c;
    R = r;
    circleBox(c, r, TopLeft, BottomRight);
}

void ArcFromStartRadiusAngles(const TDoublePoint &Start, double R, double StartAngle, double EndAngle,
                              TDoublePoint &Centre, TDoublePoint &End, TDoublePoint &TopLeft,
                              TDoublePoint &BottomRight) {
    if (!usable({Start.X, Start.Y, R, StartAngle, EndAngle}))
        return;
    TDoublePoint c = CentreFromPolar(StartAngle, R, Start.X, Start.Y);
    Centre = c;
    End = PolarPoint(EndAngle, R, c.X, c.Y);
    circleBox(c, R, TopLeft, BottomRight);
}

void CircleFromDiameter(const TDoublePoint &P1, const TDoublePoint &P2, double &R, TDoublePoint &Centre,
                        TDoublePoint &TopLeft, TDoublePoint &BottomRight) {
    if (!usablePoints({P1, P2}))
        return;
    double r = Distance(P1.X, P1.Y, P2.X, P2.Y) / 2.0;
    TDoublePoint c = MidPoint(P1.X, P1.Y, P2.X, P2.Y);
    R = r;
    Centre = c;
    circleBox(c, r, TopLeft, BottomRight);
}

TDoublePoint ArcCentreByAngle(double Angle, double X1, double Y1, double X2, double Y2) {
    if (!usable({Angle, X1, Y1, X2, Y2}))
        return TDoublePoint{};
    // On the chord's bisector at (chord / 2) cot(Angle / 2): left of the direction from P2 to P1 for
    // turns below 180 degrees, right of it above. The closed form in sines loses the centre near 180.
    TDoublePoint mid = MidPoint(X1, Y1, X2, Y2);
    double chord = Distance(X1, Y1, X2, Y2);
    double turn = std::fmod(Angle, 360.0);
    if (turn < 0.0)
        turn += 360.0;
    if (eq(chord, 0.0) || eq(turn, 0.0) || eq(turn, 360.0))
        return mid;
    double half = turn / 2.0 * DegToRad;
    double offset = chord / 2.0 * std::cos(half) / std::sin(half);
    double nx = -(Y1 - Y2) / chord;
    double ny = (X1 - X2) / chord;
    return MakeDoublePoint(mid.X + offset * nx, mid.Y + offset * ny);
}

TDoublePoint ArcMidPoint(double SX, double SY, double EX, double EY, double CX, double CY, double R) {
    if (!usable({SX, SY, EX, EY, CX, CY, R}))
        return TDoublePoint{};
    double a = LineAngle(SX, SY, CX, CY);
    double b = LineAngle(EX, EY, CX, CY);
    if (a > b)
        a -= 360.0;
    return PolarPoint((a + b) / 2.0, R, CX, CY);
}

void RectangleCorners(const TDoublePoint &Anchor, int Mode, double Angle, double W, double H,
                      TDoublePoint &P1, TDoublePoint &P2, TDoublePoint &P3, TDoublePoint &P4) {
    if (!usable({Anchor.X, Anchor.Y, Angle, W, H}))
        return;
    TDoublePoint a = Anchor;
    TDoublePoint p1 = P1, p2 = P2;
    if (Mode == 0) {
        p1 = MakeDoublePoint(a.X - W / 2.0, a.Y + H / 2.0);
        p2 = MakeDoublePoint(a.X + W / 2.0, a.Y - H / 2.0);
    } else if (Mode == 1) {
        p1 = MakeDoublePoint(a.X - W / 2.0, a.Y);
        p2 = MakeDoublePoint(a.X + W / 2.0, a.Y - H);
    } else if (!usablePoints({p1, p2})) {
        return;
    }
    std::array<TDoublePoint, 4> corners = {p1, p2, MakeDoublePoint(p2.X, p1.Y), MakeDoublePoint(p1.X, p2.Y)};
    if (!eq(Angle, 0.0))
        for (TDoublePoint &c : corners)
            RotatePoint(c.X, c.Y, a.X, a.Y, Angle, c.X, c.Y);
    P1 = corners[0];
    P2 = corners[1];
    P3 = corners[2];
    P4 = corners[3];
}

void FootOnAngledLine(double X1, double Y1, double X2, double Y2, double Delta, double PX, double PY,
                      double QX, double QY, double &X, double &Y) {
    if (!usable({X1, Y1, X2, Y2, Delta, PX, PY, QX, QY}))
        return;
    double theta = Delta;
    if (isVertical(X1, X2))
        theta = 90.0 + Delta;
    else if (!isHorizontal(Y1, Y2))
        theta = LineAngleRad(X2 - X1, Y2 - Y1) / DegToRad + Delta;
    double turn = std::fmod(theta, 360.0);
    if (turn < 0.0)
        turn += 360.0;
    if (eq(turn, 90.0) || eq(turn, 270.0)) {
        // A vertical line: its tangent is no number.
        X = PX;
        Y = QY;
        return;
    }
    double k = std::tan(theta * DegToRad);
    if (eq(k, 0.0)) {
        X = QX;
        Y = PY;
        return;
    }
    SlopeLineIntersection(PX, PY, k, QX, QY, -1.0 / k, X, Y);
}

void OrthoPoint(double MX, double MY, double BX, double BY, double L, bool Flag, TDoublePoint &Result) {
    if (!usable({MX, MY, BX, BY, L}))
        return;
    double dx = std::fabs(MX - BX);
    double dy = std::fabs(MY - BY);
    bool below = MY < BY;
    bool vertical = dy > dx || (dy == dx && below);
    if (!Flag)
        Result = vertical ? MakeDoublePoint(BX, MY) : MakeDoublePoint(MX, BY);
    else if (vertical)
        Result = MakeDoublePoint(BX, below ? BY - L : BY + L);
    else
        Result = MakeDoublePoint(MX < BX ? BX - L : BX + L, BY);
}
