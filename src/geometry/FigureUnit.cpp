/*
 * Computes plane geometry in double coordinates: tolerance compares, angles, crossings, hit tests,
 * and arcs, circles, tangents and fillets built from typed points. Small compare and angle helpers
 * carry the rest. Crossings of a line with a curve reduce to a quadratic in the line's parameter;
 * several tangent-circle solvers turn their conditions into linear equations in the centre and a
 * signed radius and then solve one quadratic for that radius. Angles are in degrees,
 * counter-clockwise, except where radians are used, as for the sweep angles of ellipses. Results
 * come back through reference parameters, and no state is kept between calls.
 */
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

// The tolerance is absolute, so its meaning depends on what is compared: a length for coordinates,
// degrees for angles, and further down also a bound on slopes, squared lengths, determinants and
// discriminants. Changing WorkEps therefore moves many unrelated decisions at once.
bool eq(double a, double b) {
    return IsEqual(a, b, WorkEps);
}

// Looks at the X difference alone, so two coinciding points count as vertical too. Line code tests
// this first, which keeps a near-zero X2 - X1 out of its divisions.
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
    // The normal points to the left of the direction from P1 to P2: for (0, 0)-(3, 4) the length
    // is 5 and the normal (-0.8, 0.6).
    double len = Distance(x1, y1, x2, y2);
    nx = -(y2 - y1) / len;
    ny = (x2 - x1) / len;
}

} // namespace

// ---- Compares and rounding ----

bool IsEqual(double A, double B, double Eps) {
    // Strict, so a difference of exactly Eps is unequal, while IsNearEqual accepts it. A NaN
    // operand makes both answer False.
    return std::fabs(A - B) < Eps;
}

bool IsNearEqual(double A, double B, double Eps) {
    return std::fabs(A - B) <= Eps;
}

bool SamePoint(double X1, double Y1, double X2, double Y2, double Eps) {
    // The axes are compared separately, so the accepted region is a square: with Eps 1, (0, 0) and
    // (1, 1) match although they are 1.41 apart.
    return IsNearEqual(X1, X2, Eps) && IsNearEqual(Y1, Y2, Eps);
}

bool SameValueDigits(double A, double B, int Digits) {
    Digits = std::clamp(Digits, 0, MaxDigits);
    double diff = std::fabs(A - B);
    // Written as a negated less-than so that a NaN difference leaves here as well.
    if (!(diff < LooseEps))
        return false;
    if (diff < WorkEps)
        return true;
    // The rounded values may lie one step of 0.001 apart, whatever Digits is; the extra IsEqual
    // admits a step that binary arithmetic made slightly larger. With three digits, 1.0004 and
    // 1.0014 round to 1.000 and 1.001 and match.
    auto withinStep = [](double a, double b) {
        double d = std::fabs(a - b);
        return d < DigitStep || IsEqual(d, DigitStep, WorkEps);
    };
    if (withinStep(RoundToDigits(Digits, A), RoundToDigits(Digits, B)))
        return true;
    // A second chance with rounding in two stages: at three digits, 1.00046 goes to 1.0005 and
    // then to 1.001, where direct rounding gives 1.000.
    return withinStep(RoundToDigits(Digits, RoundToDigits(Digits + 1, A)),
                      RoundToDigits(Digits, RoundToDigits(Digits + 1, B)));
}

int SignOf(double X) {
    if (X > 0.0)
        return 1;
    // NaN is answered with 0; without the test it would fall through to -1.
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
    // Scientific form gives one digit before the point and 14 after it, a layout that is simple to
    // take apart. The sign is dropped here and put back at the end. For 1.0005 the text is
    // 1.00050000000000e+00.
    auto written = std::to_chars(text, text + sizeof text, std::fabs(X), std::chars_format::scientific,
                                 SignificantDigits - 1);
    if (written.ec != std::errc())
        return X;
    std::string_view sci(text, size_t(written.ptr - text)); // "d.dddddddddddddde+XX"
    size_t ePos = sci.find('e');
    int exponent = 0;
    // from_chars reads a minus sign but refuses a plus, so a '+' after the e is stepped over.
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
    // The number of leading digits that survive. For 1.0005 at three decimals the exponent is 0
    // and keep is 4, so the fifth digit, a 5, decides. A negative keep means the value is below a
    // tenth of the last kept decimal and gives zero. A keep of 0 goes on, because 0.006 at two
    // decimals still rounds up to 0.01.
    int keep = exponent + 1 + Digits; // digits at or above 10^-Digits
    if (keep < 0)
        return 0.0;
    if (keep < count) {
        bool up = digits[keep] >= '5';
        count = keep;
        if (up) {
            // Carries the one upwards: trailing nines turn to zeros until a smaller digit takes
            // it, so 1000|5 becomes 1001.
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
    // The exponent is lowered by the digits that now stand before the point: 1001 with exponent 0
    // is written as 1001e-3 and read back as 1.001. Reading decimal text gives the double nearest
    // to the rounded decimal, which scaling by a power of ten could miss.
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

// Direction from C to (X, Y) in [0, 360). The conversion to degrees can round a value just under a
// full turn up to 360, which is folded to 0 so that equal directions compare equal. A point on C
// itself gives 0.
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
    // A sweep that passes 0 is made continuous by moving the part before 0 down a turn. For 350 to
    // 10 the start becomes -10 and an Angle of 355 becomes -5, inside -10..10, while an Angle of 5
    // stays as it is. Angle has to be compared with StartAngle before StartAngle itself is
    // shifted.
    if (StartAngle > EndAngle) {
        if (Angle > StartAngle || eq(Angle, StartAngle))
            Angle -= 360.0;
        StartAngle -= 360.0;
    }
    return (Angle > StartAngle || eq(Angle, StartAngle)) && (Angle < EndAngle || eq(Angle, EndAngle));
}

bool AngleBetweenExcluding(double Angle, double A1, double A2, double Ref) {
    // If A1 is met on the way counter-clockwise from Ref to A2, the sweep from A1 on to A2 does
    // not pass Ref; otherwise the sweep from A2 to A1 is the one that avoids it. For A1 10 and A2
    // 100, a Ref of 200 selects 10 to 100 and a Ref of 50 selects 100 round to 10.
    if (AngleInArc(A1, Ref, A2))
        return AngleInArc(Angle, A1, A2);
    return AngleInArc(Angle, A2, A1);
}

bool PointInArcVia(double PX, double PY, double CX, double CY, double MX, double MY, double Q1X, double Q1Y,
                   double Q2X, double Q2Y, bool WhenSame) {
    // Coinciding ends cannot tell an empty sweep from a full one, and AngleInArc would take them
    // as the full circle, so the caller decides with WhenSame.
    if (coincide(Q1X, Q1Y, Q2X, Q2Y))
        return WhenSame;
    return AngleBetweenExcluding(LineAngle(PX, PY, CX, CY), LineAngle(Q1X, Q1Y, CX, CY),
                                 LineAngle(Q2X, Q2Y, CX, CY), LineAngle(MX, MY, CX, CY));
}

TDoublePoint PolarPoint(double Angle, double R, double CX, double CY) {
    double a = Angle * DegToRad;
    return MakeDoublePoint(CX + R * std::cos(a), CY + R * std::sin(a));
}

// The inverse of PolarPoint: the centre from which (X, Y) is seen at Angle and distance R. Angle
// 90, R 5 and the point (0, 5) give (0, 0).
TDoublePoint CentreFromPolar(double Angle, double R, double X, double Y) {
    double a = Angle * DegToRad;
    return MakeDoublePoint(X - R * std::cos(a), Y - R * std::sin(a));
}

double VertexAngle(double X1, double Y1, double X2, double Y2, double X3, double Y3) {
    // The counter-clockwise turn at P3 from the ray towards P1 to the ray towards P2. With P3 at
    // the origin, P1 (1, 0) and P2 (0, 1) give 90, and the same points exchanged give 270.
    double angle = LineAngle(X2, Y2, X3, Y3) - LineAngle(X1, Y1, X3, Y3);
    if (angle < 0.0)
        angle += 360.0;
    if (coincide(X3, Y3, X1, Y1) || coincide(X3, Y3, X2, Y2))
        angle += 180.0;
    return angle;
}

// The vertex is P1 here, not P3 as in VertexAngle. The law of cosines gives the size, 0 to 180,
// and a cross product the sign: positive when the turn from P2 to P3 about P1 is
// counter-clockwise. P1 (0, 0), P2 (1, 0) and P3 (0, 1) give +90. An arm shorter than 0.0001 gives
// 0.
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

// The picks choose which of the angles at the crossing is measured: each is dropped onto its own
// line, and the angle runs from the first foot to the second. The result is 0 when the lines do
// not cross and also when a foot falls on the crossing, since that arm then has no length.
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

// X and Y arrive by value, so NX and NY may be the very variables passed as X and Y; callers below
// rotate points in place this way. Angles smaller than 0.0001 degrees copy the point unchanged.
// (2, 0) turned about (1, 0) by 90 gives (1, 1).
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
    // Reflection in a line at angle theta is the matrix for 2 theta, applied relative to the point
    // where the line meets Y = 0. A horizontal line has no such point, hence its own branch above.
    // For the line (0, 0)-(1, 1) phi is 90 degrees and (2, 0) goes to (0, 2).
    double phi = 2.0 * LineAngleRad(X2 - X1, Y2 - Y1);
    double x0 = X1 - Y1 * (X2 - X1) / (Y2 - Y1); // where the line crosses Y = 0
    double c = std::cos(phi);
    double s = std::sin(phi);
    NX = x0 + c * (X - x0) + s * Y;
    NY = s * (X - x0) - c * Y;
}

// The corners may come in either order. A point on the border counts as inside, unlike in
// PointInCircle and PointInEllipse.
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
    // Turning the point by -RotAngle instead of turning the ellipse puts both in the ellipse's own
    // frame; dividing by the half axes then makes the ellipse the unit circle.
    RotatePoint(PX, PY, CX, CY, -RotAngle, x, y);
    double dx = (x - CX) / A;
    double dy = (y - CY) / B;
    return dx * dx + dy * dy < 1.0;
}

bool PointOnEllipse(double PX, double PY, double CX, double CY, double A, double B, double RotAngle) {
    // A B of exactly 0 marks a circle of radius A, the form in which the arc and tangent code
    // calls this. Squared lengths are compared there, so the allowed distance from the circle is
    // about 0.0001 / (2 A): 0.000005 for A = 10.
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
    // IsCollinear compares slopes, so its answer can depend on which point is tested against which
    // pair. The three pairings are tried in turn and one match is enough.
    return IsCollinear(X1, Y1, X2, Y2, X3, Y3) || IsCollinear(X2, Y2, X1, Y1, X3, Y3) ||
           IsCollinear(X3, Y3, X1, Y1, X2, Y2);
}

// ---- Lines ----

double LineSlope(double X1, double Y1, double X2, double Y2) {
    // UndefinedSlope stands in for a missing slope and is not meant for arithmetic; the functions
    // below branch off vertical and horizontal lines before they use a slope.
    if (isVertical(X1, X2))
        return UndefinedSlope;
    return (Y2 - Y1) / (X2 - X1);
}

double PerpendicularSlope(double X1, double Y1, double X2, double Y2) {
    if (isHorizontal(Y1, Y2))
        return UndefinedSlope;
    return -(X2 - X1) / (Y2 - Y1);
}

// Above means a greater Y than the line has at PX and, for a vertical line, to the right of it.
// Apart from rounding the answer does not depend on the order of P1 and P2, so comparing two calls
// tells whether two points lie on the same side. A point on the line is not above it.
bool PointAboveLine(double X1, double Y1, double X2, double Y2, double PX, double PY) {
    if (isVertical(X1, X2))
        return PX > X1;
    return PY > Y1 + (Y2 - Y1) / (X2 - X1) * (PX - X1);
}

namespace {

// The on-line test shared by IsOnLine and IsPointNearLine, with the tolerance of every compare.
bool onLine(double x1, double y1, double x2, double y2, double px, double py, double eps) {
    // The order of the tests matters: coincidence, vertical and horizontal are settled first, and
    // a P level in X with P1 is refused before the slopes are formed, because the division would
    // be by about zero. After that the slopes from P1 are compared: (2, 1) against (0, 0)-(4, 2)
    // gives 0.5 on both sides.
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

// The point comes first here, whereas IsOnLine takes it last. Slopes are compared, not distances,
// so the sideways deviation that still passes grows with the distance from P1.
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

// Compares along one axis only, so it presumes that P lies on the segment's line; a point beside
// the line can pass. The axis with the longer extent is used because the other may have no extent
// at all, as on a vertical segment. Without the ends, points within 0.0001 of an end value are
// refused.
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
    // On the segment the distances to the two ends add up to its length; beyond an end the sum is
    // larger by twice the overshoot.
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
    // S and E count only through their directions from C, so they need not lie exactly on the
    // circle. The arc runs counter-clockwise from S to E, and equal directions make it the full
    // circle.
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
    // The cross product is the area of the parallelogram on the line and P; divided by the base it
    // gives the height. For (0, 0)-(4, 0) and P (1, 3) that is 12 / 4 = 3. A line without length
    // has no base, hence the point distance above.
    return std::fabs(dx * (PY - Y1) - dy * (PX - X1)) / std::hypot(dx, dy);
}

bool DistanceToSlopeLine(double PX, double PY, double X0, double Y0, double K, double &Dist) {
    double lineY = Y0;
    if (eq(K, 0.0)) {
        Dist = std::fabs(Y0 - PY);
    } else {
        // Dist is the vertical gap reduced by the slant of the line, and the return value tells
        // whether P is on or above the line. For y = x and P (0, 2) the gap is 2, Dist is 1.414
        // and the answer True.
        lineY = Y0 + K * (PX - X0);
        Dist = std::fabs(PY - lineY) / std::sqrt(1.0 + K * K);
    }
    return PY > lineY || eq(PY, lineY);
}

void PerpendicularFoot(double X1, double Y1, double X2, double Y2, double PX, double PY, double &X,
                       double &Y) {
    // The line itself is its own parallel through P1, so the general foot function serves here.
    PerpendicularFootOnParallel(X1, Y1, X2, Y2, X1, Y1, PX, PY, X, Y);
}

void PerpendicularFootOnParallel(double X1, double Y1, double X2, double Y2, double QX, double QY, double PX,
                                 double PY, double &X, double &Y) {
    // The carrying line runs through Q parallel to P1P2. Axis-parallel directions are answered
    // directly, since one of the two slopes needed below does not exist for them.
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
    // The carrying line runs through Q at right angles to P1P2, so the slopes change places
    // against PerpendicularFootOnParallel; for a vertical P1P2 it is the level Y = QY.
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
    // Slopes closer than 0.0001 count as parallel; X and Y are then zeros that mean nothing, and
    // the code is -1. The foot functions can ignore the code, because a slope and its negative
    // reciprocal differ by at least 2.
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
    // The new ends are the feet of P1 and P2 on the parallel through P, so the new segment faces
    // the old one and has its length.
    PerpendicularFootOnParallel(X1, Y1, X2, Y2, PX, PY, X1, Y1, NX1, NY1);
    PerpendicularFootOnParallel(X1, Y1, X2, Y2, PX, PY, X2, Y2, NX2, NY2);
}

TDoublePoint ParallelogramCorner(double X1, double Y1, double X2, double Y2, double PX, double PY) {
    double len = Distance(X1, Y1, X2, Y2);
    // A nearly vertical or horizontal line is treated as exactly so: the corner keeps PX or PY
    // unchanged instead of taking over a tiny slant, and the whole length goes along the other
    // axis.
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
        // On a slanting line A becomes the point with the larger X, whatever the direction of P1P2
        // or the sign of D. For (0, 0)-(3, 4), P at the origin and D 5, the normal first gives A
        // (-4, 3) and B (4, -3), which then change places.
        if (BX > AX) {
            SwapDouble(AX, BX);
            SwapDouble(AY, BY);
        }
    }
}

void NormalOffsetPointsOnLine(double X1, double Y1, double X2, double Y2, double PX, double PY, double D,
                              double &AX, double &AY, double &BX, double &BY) {
    // On vertical and horizontal lines the offset counts from the line's own coordinate and A is
    // on the +D side, the reverse of NormalOffsetPoints; P supplies the position along the line.
    // Two calls with the same line and D put A on the same side both times, which
    // CircleCommonTangents needs to pair its touching points.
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
    // Of the two points at distance D from Q along the normal, the one on the same side of P1P2 as
    // R is taken. A reference point on the line counts as not above it.
    if (PointAboveLine(X1, Y1, X2, Y2, ax, ay) == PointAboveLine(X1, Y1, X2, Y2, RX, RY))
        return MakeDoublePoint(ax, ay);
    return MakeDoublePoint(bx, by);
}

TDoublePoint PointAlongLine(double X1, double Y1, double X2, double Y2, double D) {
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    // The candidates are where the line meets the circle of radius D about P2. A positive D goes
    // from P2 towards P1 and a negative one beyond P2: for (0, 0)-(10, 0), 3 gives (7, 0) and -3
    // gives (13, 0). A zero D has no crossings and returns P2.
    if (!LineCircleIntersect(X1, Y1, X2, Y2, X2, Y2, D, ax, ay, bx, by))
        return MakeDoublePoint(X2, Y2);
    // A lies towards P1 when it is between the two ends or when P1 is between it and P2. The
    // second test covers a D longer than the segment: 12 on a line of length 10 reaches (-2, 0).
    bool aTowardP1 =
        InSegmentRange(ax, ay, X1, Y1, X2, Y2, true) || InSegmentRange(X1, Y1, ax, ay, X2, Y2, true);
    if (aTowardP1 == (D >= 0.0))
        return MakeDoublePoint(ax, ay);
    return MakeDoublePoint(bx, by);
}

void LineEquation(double X1, double Y1, double X2, double Y2, double &A, double &B, double &C) {
    auto near = [](double a, double b) { return IsEqual(a, b, SignEps); };
    // The determinant is zero when the line passes through the origin; otherwise the equation A x
    // + B y + C = 0 can be scaled to C = 1. The line (0, 4)-(2, 0) has determinant -8 and gives A
    // -0.5, B -0.25, C 1.
    double det = X1 * Y2 - X2 * Y1;
    if (!near(det, 0.0)) {
        A = (Y1 - Y2) / det;
        C = 1.0;
        // B follows from putting one end into the equation. The end whose Y is away from zero is
        // used, because that Y is the divisor.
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
    // Through the origin C is 0, and one end away from the origin fixes the direction: P2 when P1
    // is the origin itself, otherwise P1. The axes get plain coefficients of 0 and 1.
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
    // The cases are tested in this order because the later ones divide by A. X1 takes the +sqrt
    // root, which is the larger one only for a positive A: 1, -3, 2 gives 2 and 1, but -1, 3, -2
    // gives 1 and 2. When there is no root, X1 and X2 keep the caller's values.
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
    // A row holds its diagonal element, the element to the right of it, and the element below it,
    // which belongs to the next row's equation. Elimination runs down and substitution back up, so
    // Rows is used up and Rhs ends as the solution. Diagonals 2, 2 with side elements 1 and right
    // sides 3, 3 give 1, 1.
    auto d = [&](int i) -> double & { return Rows[size_t(i)][0]; };
    auto u = [&](int i) -> double & { return Rows[size_t(i)][1]; };
    auto l = [&](int i) -> double & { return Rows[size_t(i)][2]; };
    auto r = [&](int i) -> double & { return Rhs[size_t(i)]; };
    for (int i = 0; i + 1 < N; ++i) {
        // Rows are not exchanged, so a pivot near zero ends the run with False; the earlier rows
        // have been changed by then.
        if (eq(d(i), 0.0))
            return false;
        u(i) /= d(i);
        r(i) /= d(i);
        d(i + 1) -= l(i) * u(i);
        r(i + 1) -= l(i) * r(i);
    }
    // Asks whether the last pivot disappears beside 1.0 in double precision, a much smaller limit
    // than the 0.0001 for the pivots before it.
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
    // The compare is negated so that NaN is refused along with infinity and values beyond
    // MaxCoordinate.
    for (double v : values)
        if (!(std::fabs(v) <= MaxCoordinate))
            return false;
    return true;
}

// A segment parameter in [0, 1] or about one of its ends.
bool onSegmentParam(double t) {
    // The tolerance is counted in the parameter and so grows with the segment: on one 1000 long, a
    // crossing up to 0.1 beyond an end still counts.
    return (t >= 0.0 && t <= 1.0) || eq(t, 0.0) || eq(t, 1.0);
}

// Classifies the roots of a t^2 + b t + c = 0 along P1 + t (dx, dy); onArc tells whether a crossing
// lies on the curve's arc. The caller has excluded a = 0.
template <class OnArc>
int classifyCrossings(double x1, double y1, double dx, double dy, double a, double b, double c, OnArc onArc,
                      double &ax, double &ay, double &bx, double &by) {
    // The points are those of the unlimited line and the whole curve; the segment and the arc
    // affect only the code. The codes for crossings that lie off therefore still come with usable
    // coordinates. A belongs to the +sqrt root, which for the positive a of the callers here lies
    // farther along the direction P1 to P2.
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
    // A circle or segment without size returns before the outputs are touched, whereas a line that
    // misses the circle sets them to zero in classifyCrossings.
    if (eq(r, 0.0))
        return ccNone;
    double dx = x2 - x1;
    double dy = y2 - y1;
    double a = dx * dx + dy * dy;
    if (eq(a, 0.0))
        return ccNone;
    // Comes from putting P1 + t (dx, dy) into the circle's equation. For (-10, 0)-(10, 0) and
    // radius 5 about the origin a is 400, b -400 and c 75, so t is 0.75 and 0.25 and the points
    // are (5, 0) and (-5, 0).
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
    // t is in radians and rot in degrees. When the half axes differ, t is not the direction in
    // which the point is seen from the centre, except on the axes.
    return turned(cx + a * std::cos(t), cy + b * std::sin(t), cx, cy, rot);
}

} // namespace

int SegmentIntersect(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                     double &X, double &Y) {
    // Cleared first, so a result of 0 leaves (0, 0), which is then no crossing.
    X = 0.0;
    Y = 0.0;
    if (!usable({X1, Y1, X2, Y2, X3, Y3, X4, Y4}))
        return 0;
    double d = (Y2 - Y1) * (X3 - X4) - (Y3 - Y4) * (X2 - X1);
    if (eq(d, 0.0))
        return 0;
    // Solves P1 + t (P2 - P1) = P3 + u (P4 - P3) by Cramer's rule; d is the cross product of the
    // two directions and goes to zero as they become parallel.
    double t = ((Y4 - Y3) * (X3 - X1) - (Y3 - Y1) * (X4 - X3)) / d;
    double u = ((Y2 - Y1) * (X3 - X1) - (Y3 - Y1) * (X2 - X1)) / d;
    X = X1 + t * (X2 - X1);
    Y = Y1 + t * (Y2 - Y1);
    // X and Y hold the crossing of the unlimited lines for the codes 1 to 3, so callers that want
    // a plain line crossing test for 0 alone. 1 means that it lies off a segment, 2 that it is
    // inside at least one of them, 3 that it is an end of both.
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
        // A touching line counts as a miss, here and in the slanting case, because the square must
        // be strictly positive. A miss leaves the outputs alone. A is the upper point on a
        // vertical line and the one with the larger X otherwise.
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
    // The ends become directions once, and a crossing then needs a single angle test. Equal
    // directions make AngleInArc accept the whole circle.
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
    // The segment is turned back rather than the ellipse turned, so the half axes lie along X and
    // Y and the equation has no mixed term. The crossings are turned forward again at the end.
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
    // The ellipse equation multiplied through by A^2 B^2, which puts it in the quadratic form that
    // classifyCrossings shares with circles.
    double a = dx * dx * b2 + dy * dy * a2;
    double b = 2.0 * (dx * ex * b2 + dy * ey * a2);
    double c = ex * ex * b2 + ey * ey * a2 - a2 * b2;
    // StartAngle and EndAngle are parametric, while AngleInArc compares directions, so each is
    // converted through its point. With half axes 10 and 5 the parameter of 45 degrees is the
    // point (7.07, 3.54), seen at 26.6 degrees.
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
    // Touching has its own wider tolerance and overrides the distance tests below, so circles that
    // miss each other by less than 0.001 still give a point, with the code 1.
    bool touching = IsEqual(sum, d, TouchEps) || IsEqual(diff, d, TouchEps);
    if (!touching && (sum < d || d < diff || eq(d, 0.0)))
        return 0;
    // The law of cosines gives h, the distance from C1 along the centre line, and w, the distance
    // to either side. Radii 3 and 4 at distance 5 give cosine 0.6, h 1.8 and w 2.4, so with C2 on
    // the positive X axis A is (1.8, -2.4) and B (1.8, 2.4). The absolute value under the root
    // covers touching circles whose cosine comes out slightly over 1.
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
    // Seen from the centre no point of the circle is nearer than another, so the one at 45 degrees
    // is taken.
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
        // Cosine and sine bring the parameter back into one turn from 0, even when the search ran
        // past 2 pi.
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
    // A point on the line through the two major ends is answered with one of those ends and no
    // sampling. On equal distances the first end stays, because the second has to be strictly
    // nearer.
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
    // Equal ends mean the whole ellipse. An end below its start is raised by a turn, so that the
    // samples run forward through 0.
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
    // The arc is walked in steps of 0.01 radian, 628 for a full turn, and the nearest sample wins,
    // so the parameter is exact to about half a step. The end is tried separately because the last
    // whole step can fall short of it.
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
    // A ray from the centre of length A + B reaches beyond the ellipse. Angle counts from the
    // ellipse's own A axis, since RotAngle is applied to the finished point.
    TDoublePoint q = PolarPoint(Angle, A + B, CX, CY);
    // Preset to the centre: with a half axis of zero the crossing function returns without
    // writing, and the centre is then the answer.
    double ax = CX, ay = CY, bx = CX, by = CY;
    SegmentEllipseIntersect(CX, CY, q.X, q.Y, CX, CY, A, B, 0.0, 0.0, 0.0, ax, ay, bx, by);
    // The line leaves the ellipse on both sides of the centre; the crossing wanted is the one
    // between the centre and the far end of the ray.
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
    // The cross product fixes the order: T1 lies clockwise from the direction C to P and T2
    // counter-clockwise. For the unit circle about the origin and P (2, 0) beta is 60 degrees, so
    // T1 is (0.5, -0.866) and T2 (0.5, 0.866).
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
    // A negative tolerance counts by its size, which keeps the first corner the lower left one.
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
    // With the four corners on one side, the line cannot pass through the box. Otherwise the
    // unlimited line does, and the tests below ask whether the segment reaches that far.
    if (above == 0 || above == 4)
        return false;
    if (box.contains(X1, Y1) || box.contains(X2, Y2))
        return true;
    // Once the line is known to cross the box, overlapping extents in X and in Y are enough to
    // prove that the segment meets it.
    return std::fmin(X1, X2) <= box.x2 && std::fmax(X1, X2) >= box.x1 && std::fmin(Y1, Y2) <= box.y2 &&
           std::fmax(Y1, Y2) >= box.y1;
}

bool CircleNearPoint(double CX, double CY, double R, double PX, double PY, double Tol) {
    if (!usable({CX, CY, R, PX, PY, Tol}))
        return false;
    PickBox box = pickBox(PX, PY, Tol);
    int inside = countCorners(box, [&](const TDoublePoint &c) { return PointInCircle(c.X, c.Y, CX, CY, R); });
    // Four corners inside put the whole box within the disc, away from its edge. Some inside and
    // some outside mean that the edge passes between them.
    if (inside == 4)
        return false;
    if (inside > 0)
        return true;
    // With no corner inside, the circle can still bulge in through one side of the box or lie in
    // it entirely. Its centre and its four extreme points catch those cases.
    return box.contains(CX, CY) || box.contains(CX + R, CY) || box.contains(CX - R, CY) ||
           box.contains(CX, CY + R) || box.contains(CX, CY - R);
}

bool ArcNearPoint(double CX, double CY, double R, double SX, double SY, double EX, double EY, double PX,
                  double PY, double Tol) {
    if (!usable({SX, SY, EX, EY}) || !CircleNearPoint(CX, CY, R, PX, PY, Tol))
        return false;
    double start = LineAngle(SX, SY, CX, CY);
    double end = LineAngle(EX, EY, CX, CY);
    // The circle already passes near the point, so one corner in the direction of the sweep is
    // enough. Near an end of the arc this lets the box reach slightly past it.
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
    // The ends are tested before the corners are counted, so a box around an end is a hit even
    // when no corner lies inside the ellipse.
    if (box.contains(s.X, s.Y) || box.contains(e.X, e.Y))
        return true;
    int inside = countCorners(
        box, [&](const TDoublePoint &c) { return PointInEllipse(c.X, c.Y, CX, CY, A, B, RotAngle); });
    if (inside == 0 || inside == 4)
        return false;
    double start = LineAngle(s.X, s.Y, CX, CY);
    double end = LineAngle(e.X, e.Y, CX, CY);
    auto inSweep = [&](const TDoublePoint &p) { return AngleInArc(LineAngle(p.X, p.Y, CX, CY), start, end); };
    // The point's own direction is tested besides the corners', since a short sweep can pass
    // through the box between the directions of the corners.
    return inSweep(MakeDoublePoint(PX, PY)) || countCorners(box, inSweep) > 0;
}

// ---- Arcs, circles, rectangles and lines from typed points ----

namespace {

void circleBox(const TDoublePoint &c, double r, TDoublePoint &topLeft, TDoublePoint &bottomRight) {
    // World Y grows upwards in this box, so the top left corner has the larger Y.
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
    // d is the cross product of P2 - P1 and P3 - P1, twice the triangle's area. Points in one line
    // have no circle; Centre is nevertheless set, to P3, so callers have to go by the return
    // value.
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
    // Results are worked out in locals and written at the end, so a refused call changes none of
    // them and Centre may be the same variable as one of the points.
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
    // Arcs are kept counter-clockwise, so the ends are exchanged when P2 does not lie on the
    // counter-clockwise sweep from P1 to P3. (1, 0) over (0, 1) to (-1, 0) keeps its order; over
    // (0, -1) the start becomes (-1, 0). Points in one line keep their order too.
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
        // Half the chord and the distance h from chord to centre form a right triangle with R. The
        // chord (0, 0)-(6, 0) with R 5 gives h 4 and the centres (3, 4) and (3, -4). A radius of
        // half the chord gives h 0, which rounding may turn slightly negative, hence fmax.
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
    // (RX, RY) chooses between the two centres: the one wanted is on the same side of the chord as
    // the centre of the circle through both ends and that point. If the three lie in one line, the
    // centre above is taken, or the right one for a vertical chord.
    bool wantAbove = !CircleCenter3P(X1, Y1, X2, Y2, RX, RY, o) || PointAboveLine(X1, Y1, X2, Y2, o.X, o.Y);
    Centre = PointAboveLine(X1, Y1, X2, Y2, c1.X, c1.Y) == wantAbove ? c1 : c2;
    // The outputs are written even when no centre exists, and are then built about the origin, so
    // the return value has to be checked first.
    circleBox(Centre, R, TopLeft, BottomRight);
    return found;
}

void ArcFromCentreAngles(const TDoublePoint &Centre, double R, double Angle1, double Angle2,
                         TDoublePoint &TopLeft, TDoublePoint &BottomRight, TDoublePoint &P1,
                         TDoublePoint &P2) {
    if (!usable({Centre.X, Centre.Y, R, Angle1, Angle2}))
        return;
    // A copy, because one of the output points may be the same variable as Centre, and the later
    // lines still need its old value.
    TDoublePoint c = Centre;
    circleBox(c, R, TopLeft, BottomRight);
    P1 = PolarPoint(Angle1, R, c.X, c.Y);
    P2 = PolarPoint(Angle2, R, c.X, c.Y);
}

void ArcFromChordAngle(const TDoublePoint &Start, const TDoublePoint &End, double Angle, TDoublePoint &Centre,
                       double &R, TDoublePoint &TopLeft, TDoublePoint &BottomRight) {
    if (!usable({Start.X, Start.Y, End.X, End.Y, Angle}))
        return;
    // The ends go in reversed: ArcCentreByAngle puts the centre to the left of the direction from
    // its second point to its first. The arc then turns counter-clockwise by Angle from Start to
    // End: (1, 0), (0, 1) and 90 give the centre (0, 0).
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
    // Start stands at StartAngle on the circle, which fixes the centre; the end follows from that
    // same centre.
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
    // Turns of 0 and 360 would divide by a sine of about zero, and a chord without length has no
    // direction, so the chord's middle is returned instead. Negative turns have been raised first:
    // -90 is handled as 270.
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
    // The start is moved below the end so that the mean lies on the counter-clockwise sweep: from
    // 350 to 20 degrees it becomes -10 and the middle is at 5, not at 185.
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
    // The anchor is the rectangle's centre in Mode 0 and the middle of its top side in Mode 1.
    // With other values P1 and P2 are read as opposite corners, and the anchor serves only as the
    // centre of rotation.
    if (Mode == 0) {
        p1 = MakeDoublePoint(a.X - W / 2.0, a.Y + H / 2.0);
        p2 = MakeDoublePoint(a.X + W / 2.0, a.Y - H / 2.0);
    } else if (Mode == 1) {
        p1 = MakeDoublePoint(a.X - W / 2.0, a.Y);
        p2 = MakeDoublePoint(a.X + W / 2.0, a.Y - H);
    } else if (!usablePoints({p1, p2})) {
        return;
    }
    // P1 and P2 are opposite corners, and P3 and P4 fill in the other two. Mode 0 about the origin
    // with W 4 and H 2 gives (-2, 1), (2, -1), (2, 1) and (-2, -1).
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
    // The carrying line passes through P, turned by Delta degrees from the direction of P1P2, and
    // the result is the foot of Q on it. For a horizontal P1P2, Delta 45, P (0, 0) and Q (2, 0)
    // the slope is 1 and the foot (1, 1).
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
    // The larger of the two differences chooses the axis. On a tie the vertical wins only when M
    // is below B, so M on B itself gives horizontal.
    bool vertical = dy > dx || (dy == dx && below);
    if (!Flag)
        Result = vertical ? MakeDoublePoint(BX, MY) : MakeDoublePoint(MX, BY);
    else if (vertical)
        Result = MakeDoublePoint(BX, below ? BY - L : BY + L);
    else
        Result = MakeDoublePoint(MX < BX ? BX - L : BX + L, BY);
}

// ---- Tangent circles, common tangents, fillets, polygon test ----

namespace {

constexpr double EdgeEps = 0.000001;  // an edge's x coefficient below it: a horizontal edge
constexpr double ParallelEps = 1e-12; // 1 - cos^2 of a chord parallel to the line (no second root)

struct V2 {
    double x = 0.0;
    double y = 0.0;
};
V2 operator+(V2 a, V2 b) {
    return {a.x + b.x, a.y + b.y};
}
V2 operator-(V2 a, V2 b) {
    return {a.x - b.x, a.y - b.y};
}
V2 operator*(double k, V2 a) {
    return {k * a.x, k * a.y};
}
double dot(V2 a, V2 b) {
    return a.x * b.x + a.y * b.y;
}
double len(V2 a) {
    return std::hypot(a.x, a.y);
}
V2 unit(V2 a) {
    // Divides by the length without a test, so callers must have ruled out coinciding points.
    return (1.0 / len(a)) * a;
}
bool same(V2 a, V2 b) {
    return coincide(a.x, a.y, b.x, b.y);
}
bool insideCircle(V2 p, V2 c, double r) {
    return PointInCircle(p.x, p.y, c.x, c.y, r);
}

void output(V2 p, double &x, double &y) {
    x = p.x;
    y = p.y;
}

// The line through P1 and P2 as n.C + c = signed distance of C; sign turns the normal round.
struct SignedLine {
    V2 n;
    double c = 0.0;
    bool ok = false;
};

SignedLine signedLine(double x1, double y1, double x2, double y2, double sign) {
    // With sign 1 the normal points to the right of the direction P1 to P2, so distances are
    // positive there: for (0, 0)-(1, 0) the point (0, -3) has distance 3. A line without length
    // comes back with ok False.
    double a = y2 - y1;
    double b = x1 - x2;
    double norm = std::hypot(a, b);
    if (eq(norm, 0.0))
        return {};
    return {{sign * a / norm, sign * b / norm}, sign * (x2 * y1 - x1 * y2) / norm, true};
}

// The roots of a t^2 + b t + c with the tangent-circle conventions: a = 0 (exactly) fails, a
// discriminant within 0.0001 of 0 is 0. plus takes +sqrt.
bool tangentRoots(double a, double b, double c, double &plus, double &minus) {
    if (a == 0.0)
        return false;
    double d = b * b - 4.0 * a * c;
    if (eq(d, 0.0))
        d = 0.0;
    if (!(d >= 0.0))
        return false;
    double root = std::sqrt(d);
    plus = (-b + root) / (2.0 * a);
    minus = (-b - root) / (2.0 * a);
    // A very small a can push a root beyond the range of a double, and such a pair is refused.
    return std::isfinite(plus) && std::isfinite(minus);
}

// C = c0 + r c1 from the equations a1.C = b1 + r s1 and a2.C = b2 + r s2; False when they are
// about dependent.
bool linearInR(V2 a1, double b1, double s1, V2 a2, double b2, double s2, V2 &c0, V2 &c1) {
    double det = a1.x * a2.y - a1.y * a2.x;
    if (eq(det, 0.0))
        return false;
    // Cramer's rule applied twice: once to the constant parts, giving the centre for r = 0, and
    // once to the factors of r, giving how far the centre moves per unit of radius.
    c0 = {(b1 * a2.y - a1.y * b2) / det, (a1.x * b2 - b1 * a2.x) / det};
    c1 = {(s1 * a2.y - a1.y * s2) / det, (a1.x * s2 - s1 * a2.x) / det};
    return true;
}

// Coefficients of |c0 + r c1 - q|^2 = (r + k)^2 as a r^2 + b r + c = 0.
void distanceQuadratic(V2 c0, V2 c1, V2 q, double k, double &a, double &b, double &c) {
    V2 e = c0 - q;
    // The r^2 on the right side is what subtracts the 1. When the centre moves exactly one unit
    // per unit of radius, the leading coefficient vanishes and the equation is linear.
    a = dot(c1, c1) - 1.0;
    b = 2.0 * (dot(c1, e) - k);
    c = dot(e, e) - k * k;
}

double smallerAbs(double r1, double r2) { // ties give r2
    return std::fabs(r1) < std::fabs(r2) ? r1 : r2;
}
double largerAbs(double r1, double r2) { // ties give r1
    return std::fabs(r1) >= std::fabs(r2) ? r1 : r2;
}

// The root a Mode of the three-entity solvers takes, r1 with +sqrt and r2 with -sqrt.
bool rootByMode(int mode, double r1, double r2, double &r) {
    // Modes 2 and 3 go by the sign of the first root: 2 keeps it when it is positive, 3 when it is
    // not, and each takes the second otherwise. The roots 3 and -1 give -1, 3, 3 and -1 for the
    // Modes 0 to 3.
    switch (mode) {
    case 0:
        r = smallerAbs(r1, r2);
        return true;
    case 1:
        r = largerAbs(r1, r2);
        return true;
    case 2:
        r = r1 > 0.0 ? r1 : r2;
        return true;
    case 3:
        r = r1 <= 0.0 ? r1 : r2;
        return true;
    default:
        return false;
    }
}

// Writes a centre c and the radius that takes the circle through p; False for a centre out of range.
bool circleThrough(V2 c, V2 p, double &x, double &y, double &radius) {
    if (!usable({c.x, c.y}))
        return false;
    output(c, x, y);
    radius = len(c - p);
    return true;
}

// Three outcomes instead of a bool, because the solvers that loop over a second sign go on only
// after NoRoot. Dependent, which also covers a centre out of range, ends their search as a found
// circle does.
enum class RStep { Dependent, NoRoot, Found };

// The circle whose centre C = k0 + r k1 follows from a1.C = b1 + r s1 and a2.C = b2 + r s2 and whose
// signed radius r makes |C - q| = r + k. strict takes the roots with the tangent conventions, else
// with SolveQuadratic; pick chooses between the +sqrt and the -sqrt root.
template <class Pick>
RStep circleInR(V2 a1, double b1, double s1, V2 a2, double b2, double s2, V2 q, double k, bool strict,
                Pick pick, V2 &centre, double &r) {
    V2 k0, k1;
    if (!linearInR(a1, b1, s1, a2, b2, s2, k0, k1))
        return RStep::Dependent;
    double a = 0.0, b = 0.0, c = 0.0, r1 = 0.0, r2 = 0.0;
    distanceQuadratic(k0, k1, q, k, a, b, c);
    if (strict && a == 0.0 && b != 0.0) {
        // Symmetric picks (equal radii level with each other) leave one linear root, not no circle.
        r1 = r2 = -c / b;
    } else if (strict ? !tangentRoots(a, b, c, r1, r2) : SolveQuadratic(a, b, c, r1, r2) == 0)
        return RStep::NoRoot;
    r = pick(r1, r2);
    centre = k0 + r * k1;
    return usable({centre.x, centre.y}) ? RStep::Found : RStep::Dependent;
}

// Writes a found circle; False for the other steps.
bool foundCircle(RStep step, V2 centre, double r, double &x, double &y, double &radius) {
    if (step != RStep::Found)
        return false;
    output(centre, x, y);
    // r carries a sign from the chosen normals and contact, so only its size is a radius.
    radius = std::fabs(r);
    return true;
}

// The middle parallel of two parallel lines as a point and slope (vertical: x = middle), and half
// their distance.
struct MiddleLine {
    bool vertical = false;
    double x = 0.0; // vertical: the middle's x
    double m = 0.0; // otherwise y = m x + q
    double q = 0.0;
    double half = 0.0; // half the distance between the lines
};

MiddleLine middleLine(double x1, double y1, double x2, double y2, double x3, double y3) {
    MiddleLine mid;
    if (isVertical(x1, x2)) {
        mid.vertical = true;
        mid.x = (x1 + x3) / 2.0;
        mid.half = std::fabs(x1 - x3) / 2.0;
        return mid;
    }
    // The first line's slope serves for both, so the lines have to be parallel. The difference of
    // the intercepts is the vertical gap, and the hypot turns it into the distance: y = 0 and y =
    // 10 give q 5 and half 5.
    mid.m = (y2 - y1) / (x2 - x1);
    double q1 = y1 - mid.m * x1;
    double q2 = y3 - mid.m * x3;
    mid.q = (q1 + q2) / 2.0;
    mid.half = std::fabs(q1 - q2) / (2.0 * std::hypot(1.0, mid.m));
    return mid;
}

// The two points of the circle of radius dist about q on the middle line, the first with the larger
// x (the larger y on a vertical middle line); False when they miss it.
bool onMiddleLine(const MiddleLine &mid, V2 q, double dist, V2 &first, V2 &second) {
    if (mid.vertical) {
        double off = std::fabs(q.x - mid.x);
        // A circle up to 0.0001 short of the line still counts as touching it; fmax then keeps the
        // root's argument from going negative.
        if (off > dist + WorkEps)
            return false;
        double h = std::sqrt(std::fmax(dist * dist - off * off, 0.0));
        first = {mid.x, q.y + h};
        second = {mid.x, q.y - h};
        return true;
    }
    double plus = 0.0, minus = 0.0;
    if (!tangentRoots(1.0 + mid.m * mid.m, 2.0 * (mid.m * (mid.q - q.y) - q.x),
                      q.x * q.x + (mid.q - q.y) * (mid.q - q.y) - dist * dist, plus, minus))
        return false;
    first = {plus, mid.m * plus + mid.q};
    second = {minus, mid.m * minus + mid.q};
    return true;
}

bool lineUsable(double x1, double y1, double x2, double y2) {
    return !coincide(x1, y1, x2, y2);
}

} // namespace

bool CircleThrough2PTangentLine(double X1, double Y1, double X2, double Y2, double L1X, double L1Y,
                                double L2X, double L2Y, bool Selector, double &CX, double &CY, double &R) {
    if (!usable({X1, Y1, X2, Y2, L1X, L1Y, L2X, L2Y}) || coincide(X1, Y1, X2, Y2) ||
        !lineUsable(L1X, L1Y, L2X, L2Y))
        return false;
    bool on1 = IsOnLine(L1X, L1Y, L2X, L2Y, X1, Y1);
    bool on2 = IsOnLine(L1X, L1Y, L2X, L2Y, X2, Y2);
    // A circle that touches a line stays on one side of it and meets it once. Two points on the
    // line, or one on each side, therefore have no solution.
    if (on1 && on2)
        return false;
    if (!on1 && !on2 &&
        PointAboveLine(L1X, L1Y, L2X, L2Y, X1, Y1) != PointAboveLine(L1X, L1Y, L2X, L2Y, X2, Y2))
        return false;
    SignedLine line = signedLine(L1X, L1Y, L2X, L2Y, 1.0);
    V2 p1{X1, Y1}, p2{X2, Y2}, c;
    if (on1 || on2) {
        // Touching at the point on the line: the centre is on its normal, as far from it as from the other.
        V2 t = on2 ? p2 : p1;
        V2 o = on2 ? p1 : p2;
        // side is the signed distance of the other point from the line, so the centre goes to that
        // point's side. Touching y = 0 at the origin and passing through (3, 3) gives the centre
        // (0, 3) and radius 3.
        double side = dot(line.n, o - t);
        if (eq(side, 0.0))
            return false;
        c = t + (dot(o - t, o - t) / (2.0 * side)) * line.n;
    } else if (isHorizontal(L1Y, L2Y) && isHorizontal(Y1, Y2)) {
        double cx = (X1 + X2) / 2.0;
        // With the chord parallel to a horizontal line one circle remains, and its centre height
        // follows directly. For the points (-3, 1) and (3, 1) above y = 0 the centre is (0, 5) and
        // the radius 5.
        c = {cx, (L1Y * L1Y - Y1 * Y1 - (cx - X1) * (cx - X1)) / (2.0 * L1Y - 2.0 * Y1)};
    } else {
        // Centres m + t v on the chord's bisector at equal distance from P1 and from the line.
        V2 m = 0.5 * (p1 + p2);
        V2 v = unit({-(Y2 - Y1), X2 - X1});
        // e is the distance of the chord's middle from the line and f the change of that distance
        // per step of t. Setting (e + f t)^2 equal to h2 + t^2, the squared distance from P1,
        // gives the quadratic.
        double e = line.c + dot(line.n, m);
        double f = dot(line.n, v);
        double h2 = dot(m - p1, m - p1);
        double qa = 1.0 - f * f, qb = -2.0 * e * f, qc = h2 - e * e;
        V2 ca, cb;
        // A chord parallel to the line makes f plus or minus 1, so the square term drops out and
        // one centre is left.
        if (std::fabs(qa) < ParallelEps) {
            if (qb == 0.0)
                return false;
            ca = cb = m + (-qc / qb) * v;
        } else {
            double plus = 0.0, minus = 0.0;
            if (!tangentRoots(qa, qb, qc, plus, minus))
                return false;
            ca = m + plus * v;
            cb = m + minus * v;
        }
        // Selector names a centre by position, not by the sign of the root. The centres are
        // ordered by X, or by Y when a horizontal chord puts both on one vertical bisector.
        // Selector True means the higher one, and this is reversed for vertical and horizontal
        // chords unless the line is horizontal.
        bool lineHorizontal = isHorizontal(L1Y, L2Y);
        bool byY = !lineHorizontal && isHorizontal(Y1, Y2);
        bool falseTakesLarger = !lineHorizontal && (isVertical(X1, X2) || isHorizontal(Y1, Y2));
        bool aFirst = byY ? ca.y <= cb.y : ca.x <= cb.x;
        V2 lo = aFirst ? ca : cb;
        V2 hi = aFirst ? cb : ca;
        c = Selector != falseTakesLarger ? hi : lo;
    }
    return circleThrough(c, {X1, Y1}, CX, CY, R);
}

bool CircleRadiusThroughPTangentLine(double PX, double PY, double QX, double QY, double L1X, double L1Y,
                                     double L2X, double L2Y, double R, double &CX, double &CY) {
    if (!usable({PX, PY, QX, QY, L1X, L1Y, L2X, L2Y, R}) || !lineUsable(L1X, L1Y, L2X, L2Y))
        return false;
    double d = PointLineDistance(PX, PY, L1X, L1Y, L2X, L2Y);
    V2 p{PX, PY}, f;
    PerpendicularFoot(L1X, L1Y, L2X, L2Y, PX, PY, f.x, f.y);
    if (eq(d, 0.0))
        return false;
    // At exactly two radii from the line P is opposite the touching point, which leaves one
    // circle, centred halfway. A larger distance leaves none.
    if (eq(2.0 * R, d)) {
        output(0.5 * (p + f), CX, CY);
        return true;
    }
    if (d > 2.0 * R)
        return false;
    // On the parallel at R on P's side, at R from P.
    V2 base = f + (R / d) * (p - f);
    V2 u = unit({L2X - L1X, L2Y - L1Y});
    // The step along the parallel completes a right triangle with hypotenuse R. For the line y =
    // 0, P (0, 2) and R 5 the base is (0, 5), s is 4 and the centres are (4, 5) and (-4, 5).
    double s = std::sqrt(std::fmax(R * R - (d - R) * (d - R), 0.0));
    V2 c1 = base + s * u;
    V2 c2 = base - s * u;
    // The two centres mirror each other in the normal through P, and Q names the side. For a P
    // straight above a horizontal line, that means left or right.
    bool qSide = PointAboveLine(PX, PY, f.x, f.y, QX, QY);
    output(PointAboveLine(PX, PY, f.x, f.y, c1.x, c1.y) == qSide ? c1 : c2, CX, CY);
    return true;
}

bool CircleThrough2PTangentCircle(double X1, double Y1, double X2, double Y2, double C0X, double C0Y,
                                  double R0, bool Selector, double &CX, double &CY, double &R) {
    if (!usable({X1, Y1, X2, Y2, C0X, C0Y, R0}) || coincide(X1, Y1, X2, Y2))
        return false;
    // A circle that touches the given one does not cross it, so its points cannot lie partly
    // inside and partly outside.
    if (PointInCircle(X1, Y1, C0X, C0Y, R0) != PointInCircle(X2, Y2, C0X, C0Y, R0))
        return false;
    // With the centre C on the bisector and L = |C - C0|^2 - |C - P1|^2 - R0^2 linear in the unknown,
    // touching either way means L^2 = 4 R0^2 |C - P1|^2; the quadratic below is that divided by 4.
    double r02 = R0 * R0;
    double base = C0X * C0X + C0Y * C0Y - X1 * X1 - Y1 * Y1 - r02;
    double qa = 0.0, qb = 0.0, qc = 0.0;
    double k = 0.0, b = 0.0, m = 0.0;
    bool horizontal = isHorizontal(Y1, Y2);
    if (!horizontal) {
        k = (X2 - X1) / (Y1 - Y2);
        b = (X1 * X1 - X2 * X2 + Y1 * Y1 - Y2 * Y2) / (2.0 * (Y1 - Y2));
        // Half of L is a1 t + beta / 2, where t is the centre's X on the bisector y = k x + b. A
        // horizontal chord has a vertical bisector without a slope, so the other branch takes the
        // centre's Y as the unknown.
        double a1 = (X1 - C0X) + k * (Y1 - C0Y);
        double beta = 2.0 * b * (Y1 - C0Y) + base;
        qa = a1 * a1 - (k * k + 1.0) * r02;
        qb = a1 * beta - 2.0 * r02 * (k * (b - Y1) - X1);
        qc = beta * beta / 4.0 - r02 * (X1 * X1 + (b - Y1) * (b - Y1));
    } else {
        m = (X1 + X2) / 2.0;
        double a1 = Y1 - C0Y;
        double beta = 2.0 * m * (X1 - C0X) + base;
        qa = a1 * a1 - r02;
        qb = a1 * beta + 2.0 * r02 * Y1;
        qc = beta * beta / 4.0 - r02 * (Y1 * Y1 + (m - X1) * (m - X1));
    }
    double plus = 0.0, minus = 0.0;
    if (!tangentRoots(qa, qb, qc, plus, minus))
        return false;
    double t = Selector ? plus : minus;
    V2 c = horizontal ? V2{m, t} : V2{t, k * t + b};
    return circleThrough(c, {X1, Y1}, CX, CY, R);
}

bool CircleRadiusThroughPTangentCircle(double PX, double PY, double QX, double QY, double C0X, double C0Y,
                                       double R0, double R, bool Selector, double &CX, double &CY) {
    if (!usable({PX, PY, QX, QY, C0X, C0Y, R0, R}) || coincide(PX, PY, QX, QY) || eq(R, 0.0) ||
        PointOnEllipse(PX, PY, C0X, C0Y, R0, 0.0, 0.0))
        return false;
    double dist = 0.0;
    // dist is how far the new centre has to be from C0: the sum of the radii for contact from
    // outside, their difference when one circle holds the other. From a P inside the circle only
    // R0 - R is possible, which needs an R below R0.
    if (!PointInCircle(PX, PY, C0X, C0Y, R0)) {
        dist = Selector ? R0 + R : std::fabs(R0 - R);
    } else {
        if (R0 < R || eq(R0, R))
            return false;
        dist = R0 - R;
        // P level with the centre: the diameter must stay below P's distance to the far side of the
        // circle, strictly, and P on the centre gives no circle. Outside the circle the same bound
        // would refuse valid circles (those touching from inside are at least that large).
        if (eq(PY, C0Y)) {
            const double bound = (R0 + std::fabs(C0X - PX)) / 2.0;
            if (eq(PX, C0X) || !(R < bound) || eq(R, bound))
                return false;
        }
    }
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    if (CircleCircleIntersect(PX, PY, C0X, C0Y, R, dist, ax, ay, bx, by) == 0)
        return false;
    // The two possible centres mirror each other in the line from P to C0, and Q picks the side.
    bool qSide = PointAboveLine(PX, PY, C0X, C0Y, QX, QY);
    bool takeA = PointAboveLine(PX, PY, C0X, C0Y, ax, ay) == qSide;
    CX = takeA ? ax : bx;
    CY = takeA ? ay : by;
    return true;
}

bool CircleThroughPTangent2Circles(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2,
                                   double PX, double PY, bool RootSelector, bool SenseSelector, double &CX,
                                   double &CY, double &R) {
    if (!usable({C1X, C1Y, R1, C2X, C2Y, R2, PX, PY}))
        return false;
    V2 c1{C1X, C1Y}, c2{C2X, C2Y}, p{PX, PY};
    if (same(c1, c2)) {
        bool in1 = insideCircle(p, c1, R1);
        bool in2 = insideCircle(p, c1, R2);
        if (in1 == in2 || R1 == R2)
            return false;
        // In the ring between concentric circles the radius and the centre's distance are the same
        // two half sums, exchanged. For radii 2 and 6, SenseSelector gives radius 4 at distance 2,
        // a circle around the inner one; otherwise it is radius 2 at distance 4, between them.
        double r = SenseSelector ? (R1 + R2) / 2.0 : std::fabs(R1 - R2) / 2.0;
        double dist = SenseSelector ? std::fabs(R1 - R2) / 2.0 : (R1 + R2) / 2.0;
        double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
        if (CircleCircleIntersect(C1X, C1Y, PX, PY, dist, r, ax, ay, bx, by) == 0)
            return false;
        CX = RootSelector ? bx : ax;
        CY = RootSelector ? by : ay;
        R = r;
        return true;
    }
    // |C - Ci|^2 - |C - P|^2 = 2 si Ri R + Ri^2 for both circles; without R this is the line
    // 2 w.C = kk of possible centres.
    double s2 = SenseSelector ? -1.0 : 1.0;
    double k1 = R1 * R1 - dot(c1, c1) + dot(p, p);
    double k2 = R2 * R2 - dot(c2, c2) + dot(p, p);
    V2 w = (s2 * R2) * (p - c1) - R1 * (p - c2);
    double kk = s2 * R2 * k1 - R1 * k2;
    if (eq(w.x, 0.0) && eq(w.y, 0.0))
        return false;
    // R from the larger circle's equation, squared, along the line C = q0 + t q1.
    bool first = std::fabs(R1) >= std::fabs(R2);
    V2 ci = first ? c1 : c2;
    double ri = first ? R1 : R2;
    double ki = first ? k1 : k2;
    if (eq(ri, 0.0))
        return false;
    V2 q0, q1;
    // The line of centres is written as a point plus t times a direction: along Y when it is
    // vertical, otherwise along X.
    if (eq(w.y, 0.0)) {
        q0 = {kk / (2.0 * w.x), 0.0};
        q1 = {0.0, 1.0};
    } else {
        q0 = {0.0, kk / (2.0 * w.y)};
        q1 = {1.0, -w.x / w.y};
    }
    double alpha = 2.0 * dot(q1, p - ci);
    double beta = 2.0 * dot(q0, p - ci) - ki;
    double f = 1.0 / (4.0 * ri * ri);
    double qa = dot(q1, q1) - alpha * alpha * f;
    double qb = 2.0 * dot(q1, q0 - p) - 2.0 * alpha * beta * f;
    double qc = dot(q0 - p, q0 - p) - beta * beta * f;
    double t = 0.0;
    if (eq(qa, 0.0)) {
        if (eq(qb, 0.0))
            return false;
        t = -qc / qb;
    } else {
        double plus = 0.0, minus = 0.0;
        if (!tangentRoots(qa, qb, qc, plus, minus))
            return false;
        t = RootSelector ? plus : minus;
    }
    // Squaring lost the sign of R, so the radius is measured from the centre to P instead of taken
    // from the equation.
    return circleThrough(q0 + t * q1, p, CX, CY, R);
}

bool CircleRadiusTangent2Circles(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2,
                                 double R, double TestR, double &GX, double &GY) {
    if (!usable({C1X, C1Y, R1, C2X, C2Y, R2, R, TestR, GX, GY}) || coincide(C1X, C1Y, C2X, C2Y))
        return false;
    // The G passed in is the centre of a circle of radius TestR, and shows how each given circle
    // is touched. With ri 5 and TestR 2, a distance of 7 means contact from outside, so an R of 3
    // needs distance 8; any other distance is read as contact from inside, and R 3 needs 2.
    auto offset = [&](double cx, double cy, double ri) {
        bool outside = IsEqual(Distance(GX, GY, cx, cy), ri + TestR, TouchEps);
        return outside ? ri + R : std::fabs(ri - R);
    };
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    if (CircleCircleIntersect(C1X, C1Y, C2X, C2Y, offset(C1X, C1Y, R1), offset(C2X, C2Y, R2), ax, ay, bx,
                              by) == 0)
        return false;
    // Of the two possible centres the one nearer to the old G is kept, the second on a tie. G is
    // overwritten only here, after both offsets have read it.
    bool takeA = Distance(ax, ay, GX, GY) < Distance(bx, by, GX, GY);
    GX = takeA ? ax : bx;
    GY = takeA ? ay : by;
    return true;
}

bool CircleThroughPTangentCircleLine(double C0X, double C0Y, double R0, double L1X, double L1Y, double L2X,
                                     double L2Y, double PX, double PY, bool RootSelector, bool SideSelector,
                                     double &CX, double &CY, double &R) {
    if (!usable({C0X, C0Y, R0, L1X, L1Y, L2X, L2Y, PX, PY}))
        return false;
    SignedLine line = signedLine(L1X, L1Y, L2X, L2Y, SideSelector ? -1.0 : 1.0);
    if (!line.ok)
        return false;
    V2 c0{C0X, C0Y}, p{PX, PY};
    // n.C = r - c on the line; |C - C0|^2 - |C - P|^2 = (r + sense R0)^2 - r^2; then |C - P| = |r|.
    auto pick = [&](double r1, double r2) { return RootSelector ? smallerAbs(r1, r2) : largerAbs(r1, r2); };
    // Contact from outside is tried first. Contact from inside follows only when the first
    // equation has no real root, so RootSelector chooses within one kind of contact.
    for (double sense : {1.0, -1.0}) {
        V2 centre;
        double r = 0.0;
        RStep step = circleInR(line.n, -line.c, 1.0, 2.0 * (p - c0), R0 * R0 - dot(c0, c0) + dot(p, p),
                               2.0 * sense * R0, p, 0.0, false, pick, centre, r);
        if (step != RStep::NoRoot)
            return foundCircle(step, centre, r, CX, CY, R);
    }
    return false;
}

bool CircleThroughPTangent2Lines(double L1X1, double L1Y1, double L1X2, double L1Y2, double L2X1, double L2Y1,
                                 double L2X2, double L2Y2, double PX, double PY, bool Selector, double &CX,
                                 double &CY, double &R) {
    if (!usable({L1X1, L1Y1, L1X2, L1Y2, L2X1, L2Y1, L2X2, L2Y2, PX, PY}) ||
        !lineUsable(L1X1, L1Y1, L1X2, L1Y2) || !lineUsable(L2X1, L2Y1, L2X2, L2Y2))
        return false;
    V2 p{PX, PY};
    double vx = 0.0, vy = 0.0;
    if (SegmentIntersect(L1X1, L1Y1, L1X2, L1Y2, L2X1, L2Y1, L2X2, L2Y2, vx, vy) == 0) {
        // Between parallel lines: on the middle parallel at half their distance from P.
        MiddleLine mid = middleLine(L1X1, L1Y1, L1X2, L1Y2, L2X1, L2Y1);
        V2 first, second;
        if (eq(mid.half, 0.0) || !onMiddleLine(mid, p, mid.half, first, second))
            return false;
        output(Selector ? first : second, CX, CY);
        R = mid.half;
        return true;
    }
    SignedLine n1 = signedLine(L1X1, L1Y1, L1X2, L1Y2, 1.0);
    auto pick = [&](double r1, double r2) { return Selector ? r1 : r2; };
    // Turning the second normal round goes over to the other bisector of the two lines. Turning
    // both would merely change the sign of r, so two attempts cover the possibilities.
    for (double s2 : {1.0, -1.0}) {
        SignedLine n2 = signedLine(L2X1, L2Y1, L2X2, L2Y2, s2);
        V2 centre;
        double r = 0.0;
        RStep step = circleInR(n1.n, -n1.c, 1.0, n2.n, -n2.c, 1.0, p, 0.0, false, pick, centre, r);
        if (step != RStep::NoRoot)
            return foundCircle(step, centre, r, CX, CY, R);
    }
    return false;
}

bool CircleRadiusTangent2Lines(double L1X1, double L1Y1, double L1X2, double L1Y2, double L2X1, double L2Y1,
                               double L2X2, double L2Y2, double R, double &GX, double &GY) {
    if (!usable({L1X1, L1Y1, L1X2, L1Y2, L2X1, L2Y1, L2X2, L2Y2, R, GX, GY}))
        return false;
    V2 v;
    if (SegmentIntersect(L1X1, L1Y1, L1X2, L1Y2, L2X1, L2Y1, L2X2, L2Y2, v.x, v.y) == 0)
        return false;
    // Each line is represented by an end away from the crossing; the other end steps in when the
    // first one is the crossing itself.
    V2 f1 = same({L1X1, L1Y1}, v) ? V2{L1X2, L1Y2} : V2{L1X1, L1Y1};
    V2 f2 = same({L2X1, L2Y1}, v) ? V2{L2X2, L2Y2} : V2{L2X1, L2Y1};
    double theta = SignedVertexAngle(v.x, v.y, f1.x, f1.y, f2.x, f2.y);
    if (eq(theta, 0.0) || same(f1, v) || same(f2, v))
        return false;
    double half = std::fabs(theta) / 2.0 * DegToRad;
    // The bisector between the two far ends, whichever way round they turn.
    V2 bisector = unit(unit(f1 - v) + unit(f2 - v));
    // On the bisector the distance to either line is the distance from the crossing times the sine
    // of the half angle. For the two axes and R 2 the half angle is 45 degrees, the step 2.83 and
    // the centre (2, 2).
    V2 candidate = v + (R / std::sin(half)) * bisector;
    V2 g{GX, GY};
    if (IsDegenerateTriangle(g.x, g.y, v.x, v.y, candidate.x, candidate.y)) {
        // G arrives as a guess. If it lies on this bisector but beyond the crossing, the centre is
        // mirrored there: for the axes and a guess of (-1, -1) the result is (-2, -2).
        if (InSegmentRange(v.x, v.y, candidate.x, candidate.y, g.x, g.y, false))
            candidate = v - (candidate - v);
    } else {
        // The other bisector is at right angles to the first, which turns the sine into a cosine.
        // The direction is taken from G itself, so the guess has to lie on that bisector.
        candidate = v + (R / std::cos(half)) * unit(g - v);
    }
    output(candidate, GX, GY);
    return true;
}

bool CircleBetweenLineCircle(double L1X, double L1Y, double L2X, double L2Y, double C0X, double C0Y,
                             double R0, double QX, double QY, double &CX, double &CY, double &R) {
    if (!usable({L1X, L1Y, L2X, L2Y, C0X, C0Y, R0, QX, QY}) || !lineUsable(L1X, L1Y, L2X, L2Y))
        return false;
    V2 f, c0{C0X, C0Y};
    PerpendicularFoot(L1X, L1Y, L2X, L2Y, C0X, C0Y, f.x, f.y);
    double d = len(f - c0);
    // A centre on the line gives lambda = -1: no circle touches the line there and the circle.
    if (eq(R0, d) || eq(d, 0.0))
        return false;
    // The centre lies on the normal from C0 to the line. With d 10 and R0 4, a Q farther from the
    // foot than C0 gives radius 7, a circle that holds the given one; a nearer Q gives radius 3,
    // in the gap between circle and line.
    bool small = d < Distance(f.x, f.y, QX, QY);
    double r = small ? (d + R0) / 2.0 : (d - R0) / 2.0;
    if (eq(r, 0.0))
        return false;
    // lambda is the centre's distance from C0 over its distance from the line, 3/7 and 7/3 for the
    // radii 7 and 3 with d 10 and R0 4. It becomes the weight of the foot below.
    double lambda = small ? (r - R0) / r : (r + R0) / r;
    if (eq(lambda + 1.0, 0.0))
        return false;
    output((1.0 / (lambda + 1.0)) * (lambda * f + c0), CX, CY);
    R = std::fabs(r);
    return true;
}

bool CircleBetween2Circles(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2, double PX,
                           double PY, double W, bool Selector, double &CX, double &CY, double &R) {
    if (!usable({C1X, C1Y, R1, C2X, C2Y, R2, PX, PY, W}) || coincide(C1X, C1Y, C2X, C2Y))
        return false;
    double d = Distance(C1X, C1Y, C2X, C2Y);
    if (d == R1 + R2 || d == std::fabs(R1 - R2))
        return false;
    double dP = Distance(PX, PY, C1X, C1Y);
    bool pIn1 = PointInCircle(PX, PY, C1X, C1Y, R1);
    double r = 0.0, num = 0.0, den = 0.0;
    // The centre divides C1C2 in the ratio lambda = num / den.
    if (d > R1 + R2) {
        if (!Selector && d < dP) {
            r = (d + R1 + R2) / 2.0;
            num = std::fabs(r - R1);
            den = std::fabs(r - R2);
        } else if (!Selector) {
            r = (d + R1 - R2) / 2.0;
            num = std::fabs(r - R1);
            den = r + R2;
        } else if (d < dP) {
            r = (d - R1 + R2) / 2.0;
            num = R1 + r;
            den = std::fabs(r - R2);
        } else {
            r = (d - R1 - R2) / 2.0;
            num = R1 + r;
            den = R2 + r;
        }
    } else if (d < std::fabs(R1 - R2)) {
        if (pIn1) {
            bool near = std::fabs(R1 - d) <= 2.0 * W;
            r = near ? std::fabs(R1 + R2 - d) / 2.0 : std::fabs(R1 - d - R2) / 2.0;
            num = -std::fabs(R1 - r);
            den = near ? std::fabs(R2 - r) : R2 + r;
        } else {
            bool nearC2 = Distance(PX, PY, C2X, C2Y) <= dP;
            if (!Selector) {
                r = nearC2 ? std::fabs(R2 + d + R1) / 2.0 : std::fabs(R2 + R1 - d) / 2.0;
                num = -std::fabs(r - R1);
                den = std::fabs(r - R2);
            } else if (nearC2) {
                r = std::fabs(R2 + d - R1) / 2.0;
                num = -(r + R1);
                den = std::fabs(r - d + R1);
            } else {
                r = std::fabs(R2 - d - R1) / 2.0;
                num = -(r + R1);
                den = d + r + R1;
            }
        }
    } else if (!pIn1) {
        if (!Selector && d < dP) {
            r = (d + R1 + R2) / 2.0;
            num = std::fabs(R1 - r);
            den = std::fabs(R2 - r);
        } else if (!Selector) {
            r = std::fabs(d + R1 - R2) / 2.0;
            num = -std::fabs(R1 - r);
            den = R2 + r;
        } else if (d < dP) {
            r = std::fabs(d + R2 - R1) / 2.0;
            num = -(R1 + r);
            den = std::fabs(R2 - r);
        } else {
            r = (R1 + R2 - d) / 2.0;
            num = std::fabs(R1 - r);
            den = std::fabs(R2 - r);
        }
    } else if (PointInCircle(PX, PY, C2X, C2Y, R2)) {
        // P lies in the overlap, and the circle fills its width: two circles of radius 5 at
        // distance 6 overlap by 4, so r is 2 and the centre is 3 from both.
        r = std::fabs(R1 + R2 - d) / 2.0;
        num = std::fabs(R1 - r);
        den = std::fabs(R2 - r);
    } else {
        r = std::fabs(d + R1 - R2) / 2.0;
        num = -std::fabs(R1 - r);
        den = R2 + r;
    }
    if (eq(den, 0.0))
        return false;
    double lambda = num / den;
    // The centre is (C1 + lambda C2) / (1 + lambda): between the two centres for a positive ratio,
    // outside them for a negative one. A ratio of -1 would put it at infinity.
    if (eq(lambda + 1.0, 0.0))
        return false;
    V2 c1{C1X, C1Y}, c2{C2X, C2Y};
    output((1.0 / (lambda + 1.0)) * (lambda * c2 + c1), CX, CY);
    R = r;
    return true;
}

bool CircleTangent3Circles(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2, double C3X,
                           double C3Y, double R3, double &X, double &Y, double &R) {
    if (!usable({C1X, C1Y, R1, C2X, C2Y, R2, C3X, C3Y, R3, X, Y, R}))
        return false;
    const V2 c[3] = {{C1X, C1Y}, {C2X, C2Y}, {C3X, C3Y}};
    const double radius[3] = {R1, R2, R3};
    double s[3];
    int inside = 0;
    for (int i = 0; i < 3; ++i) {
        // X, Y and R come in as a guess, and are replaced on success. A given centre inside the
        // guessed circle sets the sign for enclosing contact; one outside it sets the sign for
        // contact from outside.
        bool in = insideCircle(c[i], {X, Y}, R);
        inside += in ? 1 : 0;
        s[i] = in ? -1.0 : 1.0; // a centre inside the hint: the circle is enclosed
    }
    // |C - Ci|^2 - |C - C1|^2 = (r + si Ri)^2 - (r + s1 R1)^2 for circles 2 and 3.
    auto row = [&](int i, V2 &a, double &b, double &sr) {
        a = 2.0 * (c[0] - c[i]);
        b = radius[i] * radius[i] - radius[0] * radius[0] - dot(c[i], c[i]) + dot(c[0], c[0]);
        sr = 2.0 * (s[i] * radius[i] - s[0] * radius[0]);
    };
    V2 a2, a3, centre;
    double b2 = 0.0, b3 = 0.0, sr2 = 0.0, sr3 = 0.0, r = 0.0;
    row(1, a2, b2, sr2);
    row(2, a3, b3, sr3);
    // With at most one centre inside the guess the root of smaller size is taken, otherwise the
    // larger. The signs stay as the guess set them; no second combination is tried.
    auto pick = [&](double r1, double r2) { return inside <= 1 ? smallerAbs(r1, r2) : largerAbs(r1, r2); };
    RStep step = circleInR(a2, b2, sr2, a3, b3, sr3, c[0], s[0] * radius[0], false, pick, centre, r);
    return foundCircle(step, centre, r, X, Y, R);
}

bool CircleTangent2CirclesLine(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2,
                               double L1X, double L1Y, double L2X, double L2Y, int Mode, double &CX,
                               double &CY, double &R) {
    if (!usable({C1X, C1Y, R1, C2X, C2Y, R2, L1X, L1Y, L2X, L2Y}) || Mode < 0 || Mode > 3)
        return false;
    SignedLine line = signedLine(L1X, L1Y, L2X, L2Y, -1.0);
    if (!line.ok)
        return false;
    V2 c1{C1X, C1Y}, c2{C2X, C2Y};
    // Modes 0 and 1 touch both circles in the same way; 2 and 3 turn the sign of R2, so the second
    // is touched in the opposite way to the first.
    double s2 = Mode >= 2 ? -1.0 : 1.0;
    // |C - C1|^2 - |C - C2|^2 = (r + R1)^2 - (r + s2 R2)^2, and n.C + c = r.
    auto pick = [&](double r1, double r2) {
        double r = 0.0;
        // Mode was checked to be 0 to 3 above, so rootByMode sets r and its answer can be ignored.
        rootByMode(Mode, r1, r2, r);
        return r;
    };
    V2 centre;
    double r = 0.0;
    RStep step = circleInR(2.0 * (c2 - c1), R1 * R1 - R2 * R2 - dot(c1, c1) + dot(c2, c2),
                           2.0 * (R1 - s2 * R2), line.n, -line.c, 1.0, c1, R1, true, pick, centre, r);
    return foundCircle(step, centre, r, CX, CY, R);
}

bool CircleTangentCircle2Lines(double L1X1, double L1Y1, double L1X2, double L1Y2, double L2X1, double L2Y1,
                               double L2X2, double L2Y2, double C0X, double C0Y, double R0, int Mode,
                               double &X, double &Y, double &R) {
    if (!usable({L1X1, L1Y1, L1X2, L1Y2, L2X1, L2Y1, L2X2, L2Y2, C0X, C0Y, R0, X, Y, R}) || Mode < 0 ||
        Mode > 3 || !lineUsable(L1X1, L1Y1, L1X2, L1Y2) || !lineUsable(L2X1, L2Y1, L2X2, L2Y2) ||
        SameLine(L1X1, L1Y1, L1X2, L1Y2, L2X1, L2Y1, L2X2, L2Y2))
        return false;
    V2 c0{C0X, C0Y};
    double vx = 0.0, vy = 0.0;
    if (SegmentIntersect(L1X1, L1Y1, L1X2, L1Y2, L2X1, L2Y1, L2X2, L2Y2, vx, vy) == 0) {
        // Between parallel lines; Modes 0 and 1 touch C0 from outside, 2 and 3 the other way.
        MiddleLine mid = middleLine(L1X1, L1Y1, L1X2, L1Y2, L2X1, L2Y1);
        double dist = Mode < 2 ? R0 + mid.half : std::fabs(R0 - mid.half);
        V2 first, second;
        if (!onMiddleLine(mid, c0, dist, first, second))
            return false;
        // On the middle parallel an even Mode takes the centre with the larger X, or the larger Y
        // when the lines are vertical.
        output(Mode % 2 == 0 ? first : second, X, Y);
        R = mid.half;
        return true;
    }
    // Here X, Y and R are read as a guess: whether that circle holds C0 sets the sign of both
    // normals for the first attempt. The second attempt turns the second normal round and so
    // changes to the other bisector.
    double s = PointInCircle(C0X, C0Y, X, Y, R) ? -1.0 : 1.0;
    auto pick = [&](double r1, double r2) {
        double r = 0.0;
        rootByMode(Mode, r1, r2, r);
        return r;
    };
    for (double s2 : {s, -s}) {
        SignedLine n1 = signedLine(L1X1, L1Y1, L1X2, L1Y2, s);
        SignedLine n2 = signedLine(L2X1, L2Y1, L2X2, L2Y2, s2);
        V2 centre;
        double r = 0.0;
        RStep step = circleInR(n1.n, -n1.c, 1.0, n2.n, -n2.c, 1.0, c0, R0, true, pick, centre, r);
        if (step != RStep::NoRoot)
            return foundCircle(step, centre, r, X, Y, R);
    }
    return false;
}

bool CircleTangent3Lines(double L1X1, double L1Y1, double L1X2, double L1Y2, double L2X1, double L2Y1,
                         double L2X2, double L2Y2, double L3X1, double L3Y1, double L3X2, double L3Y2,
                         double &X, double &Y, double &R) {
    if (!usable({L1X1, L1Y1, L1X2, L1Y2, L2X1, L2Y1, L2X2, L2Y2, L3X1, L3Y1, L3X2, L3Y2, X, Y}))
        return false;
    struct Line {
        V2 p, q;
    };
    const Line lines[3] = {
        {{L1X1, L1Y1}, {L1X2, L1Y2}}, {{L2X1, L2Y1}, {L2X2, L2Y2}}, {{L3X1, L3Y1}, {L3X2, L3Y2}}};
    for (const Line &l : lines)
        if (same(l.p, l.q))
            return false;
    // vertex[i]: the crossing of the two lines other than line i.
    V2 vertex[3];
    bool crosses[3];
    int parallel = -1; // the line that crosses a parallel pair
    for (int i = 0; i < 3; ++i) {
        const Line &a = lines[(i + 1) % 3];
        const Line &b = lines[(i + 2) % 3];
        // Two sides on the same line leave no triangle and no strip to fit a circle in.
        if (SameLine(a.p.x, a.p.y, a.q.x, a.q.y, b.p.x, b.p.y, b.q.x, b.q.y))
            return false;
        crosses[i] = SegmentIntersect(a.p.x, a.p.y, a.q.x, a.q.y, b.p.x, b.p.y, b.q.x, b.q.y, vertex[i].x,
                                      vertex[i].y) != 0;
        if (!crosses[i])
            parallel = i;
    }
    if (!crosses[0] && !crosses[1] && !crosses[2])
        return false;
    V2 hint{X, Y};
    if (parallel >= 0) {
        // Between the parallel pair, on its middle parallel, as far from the third line as from them.
        const Line &a = lines[(parallel + 1) % 3];
        const Line &b = lines[(parallel + 2) % 3];
        const Line &t = lines[parallel];
        V2 foot;
        PerpendicularFoot(b.p.x, b.p.y, b.q.x, b.q.y, a.p.x, a.p.y, foot.x, foot.y);
        // The width of the strip is the distance from a point of one parallel to its foot on the
        // other, and the circle between them has half of it as radius.
        double r = len(a.p - foot) / 2.0;
        V2 m = 0.5 * (a.p + foot);
        V2 u = unit(a.q - a.p);
        V2 m0;
        if (SegmentIntersect(m.x, m.y, m.x + u.x, m.y + u.y, t.p.x, t.p.y, t.q.x, t.q.y, m0.x, m0.y) == 0)
            return false;
        V2 w = unit(t.q - t.p);
        double sine = std::fabs(u.x * w.y - u.y * w.x);
        // Moving r / sine along the middle parallel changes the distance from the third line by
        // exactly r. The lines y = 0, y = 2 and x = 0 give r 1, m0 (0, 1) and the centres (1, 1)
        // and (-1, 1); the guess picks the side.
        V2 c1 = m0 + (r / sine) * u;
        V2 c2 = m0 - (r / sine) * u;
        bool hintSide = PointAboveLine(t.p.x, t.p.y, t.q.x, t.q.y, hint.x, hint.y);
        output(PointAboveLine(t.p.x, t.p.y, t.q.x, t.q.y, c1.x, c1.y) == hintSide ? c1 : c2, X, Y);
        R = r;
        return true;
    }
    // side[i] lies opposite vertex[i].
    double side[3];
    for (int i = 0; i < 3; ++i)
        side[i] = len(vertex[(i + 1) % 3] - vertex[(i + 2) % 3]);
    V2 e1 = vertex[1] - vertex[0], e2 = vertex[2] - vertex[0];
    double area = std::fabs(e1.x * e2.y - e1.y * e2.x) / 2.0;
    double perimeter = side[0] + side[1] + side[2];
    if (eq(area, 0.0) || eq(perimeter, 0.0))
        return false; // three lines through one point
    // The incentre is the mean of the vertices weighted by the opposite sides, and the radius is
    // twice the area over the perimeter. For sides 3, 4 and 5 that is 12 / 12 = 1.
    V2 in = (1.0 / perimeter) * (side[0] * vertex[0] + side[1] * vertex[1] + side[2] * vertex[2]);
    double inR = 2.0 * area / perimeter;
    // The incircle is taken only when the guess lies inside it. A guess elsewhere, even within the
    // triangle, goes on to the excircle with the nearest centre.
    if (insideCircle(hint, in, inR)) {
        output(in, X, Y);
        R = inR;
        return true;
    }
    // The excircle opposite vertex i has its centre at (-a_i V_i + a_j V_j + a_k V_k) / (2 (s - a_i)).
    double s = perimeter / 2.0;
    int best = -1;
    V2 bestCentre;
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3, k = (i + 2) % 3;
        V2 centre =
            (1.0 / (2.0 * (s - side[i]))) * (side[j] * vertex[j] + side[k] * vertex[k] - side[i] * vertex[i]);
        if (best < 0 || len(centre - hint) < len(bestCentre - hint)) {
            best = i;
            bestCentre = centre;
        }
    }
    output(bestCentre, X, Y);
    // For sides 3, 4 and 5 the half perimeter is 6 and the area 6, so the excircle beyond the side
    // of length 5 has radius 6 / (6 - 5) = 6.
    R = area / (s - side[best]);
    return true;
}

namespace {

// The tangents through S to circle 1, each as its feet on circle 1 and circle 2, appended from n on.
int tangentsThrough(V2 s, V2 c1, double r1, V2 c2, std::array<TDoublePoint, 4> &touch1,
                    std::array<TDoublePoint, 4> &touch2, int n) {
    auto add = [&](V2 dir) {
        // The second point only gives the tangent a direction; the factor of 100 keeps the pair
        // well apart for the vertical and horizontal tests in PerpendicularFoot.
        V2 e = s + 100.0 * dir;
        PerpendicularFoot(s.x, s.y, e.x, e.y, c1.x, c1.y, touch1[size_t(n)].X, touch1[size_t(n)].Y);
        PerpendicularFoot(s.x, s.y, e.x, e.y, c2.x, c2.y, touch2[size_t(n)].X, touch2[size_t(n)].Y);
        ++n;
    };
    // A line of slope m through S touches circle 1 where (m dx - dy)^2 = r1^2 (1 + m^2).
    double dx = c1.x - s.x, dy = c1.y - s.y;
    double qa = dx * dx - r1 * r1, qb = -2.0 * dx * dy, qc = dy * dy - r1 * r1;
    // A vanishing square term means that one tangent is vertical and has no slope. It is added
    // directly, and the linear rest of the equation gives the other one.
    if (eq(qa, 0.0)) {
        add({0.0, 1.0});
        if (!eq(qb, 0.0))
            add({1.0, -qc / qb});
        return n;
    }
    double m1 = 0.0, m2 = 0.0;
    int roots = SolveQuadratic(qa, qb, qc, m1, m2);
    if (roots > 0)
        add({1.0, m1});
    if (roots > 1)
        add({1.0, m2});
    return n;
}

} // namespace

int CircleCommonTangents(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2,
                         std::array<TDoublePoint, 4> &Touch1, std::array<TDoublePoint, 4> &Touch2) {
    // A point circle or a negative radius has no tangents of its own.
    if (!usable({C1X, C1Y, R1, C2X, C2Y, R2}) || !(R1 > 0.0) || !(R2 > 0.0) || eq(R1, 0.0) || eq(R2, 0.0))
        return 0;
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    int code = CircleCircleIntersect(C1X, C1Y, C2X, C2Y, R1, R2, ax, ay, bx, by);
    V2 c1{C1X, C1Y}, c2{C2X, C2Y};
    double d = len(c2 - c1);
    // The position of the circles sets the number of tangents: four when apart, three when
    // touching from outside, two when crossing, one when touching from inside, none when one lies
    // within the other. CircleCircleIntersect answers 0 both for apart and for nested, so the
    // distance tells them apart.
    bool apart = code == 0 && R1 + R2 < d;
    bool touchOutside = code == 1 && IsEqual(R1 + R2, d, TouchEps);
    if (code == 0 && !apart)
        return 0;
    // Safe to normalise only after the return above, because concentric circles leave there.
    V2 u = unit(c2 - c1);
    if (code == 1 && !touchOutside) {
        // Touching from inside: the one tangent at the touching point on the larger circle.
        V2 t = R1 >= R2 ? c1 + R1 * u : c2 - R2 * u;
        V2 e = t + V2{-u.y, u.x};
        PerpendicularFoot(t.x, t.y, e.x, e.y, C1X, C1Y, Touch1[0].X, Touch1[0].Y);
        PerpendicularFoot(t.x, t.y, e.x, e.y, C2X, C2Y, Touch2[0].X, Touch2[0].Y);
        return 1;
    }
    int n = 0;
    if (eq(R1, R2)) {
        // The external tangents are the parallels to C1C2 at R1.
        NormalOffsetPointsOnLine(C1X, C1Y, C2X, C2Y, C1X, C1Y, R1, Touch1[0].X, Touch1[0].Y, Touch1[1].X,
                                 Touch1[1].Y);
        NormalOffsetPointsOnLine(C1X, C1Y, C2X, C2Y, C2X, C2Y, R1, Touch2[0].X, Touch2[0].Y, Touch2[1].X,
                                 Touch2[1].Y);
        n = 2;
    } else {
        // The external tangents meet where the distances to the centres are in the ratio of the
        // radii. For radius 1 at X = 0 and radius 3 at X = 10 that is X = -5, with distances 5 and
        // 15. Equal radii have no such point, hence the branch above.
        n = tangentsThrough((1.0 / (R2 - R1)) * (R2 * c1 - R1 * c2), c1, R1, c2, Touch1, Touch2, 0);
    }
    if (apart) {
        // The inner tangents cross between the circles, again in the ratio of the radii: for
        // radius 1 at X = 0 and radius 3 at X = 10 at X = 2.5. They are appended after the
        // external ones.
        n = tangentsThrough((1.0 / (R1 + R2)) * (R2 * c1 + R1 * c2), c1, R1, c2, Touch1, Touch2, n);
    } else if (touchOutside) {
        V2 t = c1 + R1 * u;
        V2 e = t + V2{-u.y, u.x};
        PerpendicularFoot(t.x, t.y, e.x, e.y, C1X, C1Y, Touch1[size_t(n)].X, Touch1[size_t(n)].Y);
        PerpendicularFoot(t.x, t.y, e.x, e.y, C2X, C2Y, Touch2[size_t(n)].X, Touch2[size_t(n)].Y);
        ++n;
    }
    return n;
}

bool FilletLineCircle(double L1X, double L1Y, double L2X, double L2Y, double C0X, double C0Y, double R0,
                      double R, double P1X, double P1Y, double P2X, double P2Y, double &CX, double &CY) {
    if (!usable({L1X, L1Y, L2X, L2Y, C0X, C0Y, R0, R, P1X, P1Y, P2X, P2Y}) || !lineUsable(L1X, L1Y, L2X, L2Y))
        return false;
    V2 a1, b1, a2, b2;
    // The fillet's centre is R from the line, so both parallels at that distance are prepared. The
    // two calls use the same line and R, so a1 goes with a2 and b1 with b2.
    NormalOffsetPoints(L1X, L1Y, L2X, L2Y, L1X, L1Y, R, a1.x, a1.y, b1.x, b1.y);
    NormalOffsetPoints(L1X, L1Y, L2X, L2Y, L2X, L2Y, R, a2.x, a2.y, b2.x, b2.y);
    // With both picks outside the circle the centre has to be R0 + R from C0; a pick inside makes
    // it R0 - R.
    bool outside = !PointInCircle(P1X, P1Y, C0X, C0Y, R0) && !PointInCircle(P2X, P2Y, C0X, C0Y, R0);
    double offset = outside ? R0 + R : R0 - R;
    // The pick that lies on the circle shows on which side of the line the fillet goes. P1 is
    // tried first, and P2 is used when P1 is not on the circle.
    bool p1OnCircle = PointOnEllipse(P1X, P1Y, C0X, C0Y, R0, 0.0, 0.0);
    bool pickAbove = p1OnCircle ? PointAboveLine(L1X, L1Y, L2X, L2Y, P1X, P1Y)
                                : PointAboveLine(L1X, L1Y, L2X, L2Y, P2X, P2Y);
    bool takeA = PointAboveLine(L1X, L1Y, L2X, L2Y, a1.x, a1.y) == pickAbove;
    V2 s = takeA ? a1 : b1;
    V2 e = takeA ? a2 : b2;
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    // Only a complete miss fails. A crossing beyond the ends of the shifted segment is accepted,
    // since the line may have to be extended to meet its fillet.
    if (SegmentCircleIntersect(s.x, s.y, e.x, e.y, C0X, C0Y, offset, ax, ay, bx, by) == ccNone)
        return false;
    bool nearA = Distance(ax, ay, P1X, P1Y) <= Distance(bx, by, P1X, P1Y);
    CX = nearA ? ax : bx;
    CY = nearA ? ay : by;
    return true;
}

bool FilletCircleCircle(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2, double R,
                        double AX, double AY, double BX, double BY, double &CX, double &CY) {
    if (!usable({C1X, C1Y, R1, C2X, C2Y, R2, R, AX, AY, BX, BY}) ||
        (coincide(C1X, C1Y, C2X, C2Y) && eq(R1, R2)))
        return false;
    double d = Distance(C1X, C1Y, C2X, C2Y);
    bool apart = eq(d, R1 + R2) || d > R1 + R2; // or touching from outside
    bool nested = !apart && (eq(d, std::fabs(R1 - R2)) || d < std::fabs(R1 - R2));
    // Contact from outside is the starting point. When one circle lies within the other the fillet
    // sits in the larger one, so that distance becomes the difference of the radii.
    double d1 = R1 + R, d2 = R2 + R;
    if (nested) {
        if (R1 <= R2)
            d2 = std::fabs(R2 - R);
        else
            d1 = std::fabs(R1 - R);
    } else if (!apart) {
        // For crossing circles the picks decide: B inside the first circle, or A inside the
        // second, puts the fillet inside that circle.
        if (PointInCircle(BX, BY, C1X, C1Y, R1))
            d1 = std::fabs(R1 - R);
        if (PointInCircle(AX, AY, C2X, C2Y, R2))
            d2 = std::fabs(R2 - R);
    }
    double ax = 0.0, ay = 0.0, bx = 0.0, by = 0.0;
    if (CircleCircleIntersect(C1X, C1Y, C2X, C2Y, d1, d2, ax, ay, bx, by) == 0)
        return false;
    // The two centres lie on either side of the line joining C1 and C2; the one nearer to A is
    // taken, the first on a tie.
    bool nearA = Distance(ax, ay, AX, AY) <= Distance(bx, by, AX, AY);
    CX = nearA ? ax : bx;
    CY = nearA ? ay : by;
    return true;
}

namespace {

// The crossing count over the edges between consecutive vertices; at(i) gives vertex i.
template <class At> bool pointInPolygon(int count, At at, double x, double y) {
    if (count < 2 || !usable({x, y}))
        return false;
    // Sums, over the edges left of the point, the change of side as the edge passes the level y: 2
    // upwards, -2 downwards, 0 when it stays on one side. In the square (0, 0), (4, 0), (4, 4),
    // (0, 4), (0, 0) the point (1, 2) has one such edge and the sum -2, inside; (5, 2) has two
    // that cancel, outside.
    int sum = 0;
    // The last vertex is not joined to the first, so a closed figure has to repeat its first
    // vertex at the end.
    for (int i = 0; i + 1 < count; ++i) {
        TDoublePoint p = at(i), q = at(i + 1);
        if (!usable({p.X, p.Y, q.X, q.Y}))
            return false;
        double a = 0.0, b = 0.0, c = 0.0;
        LineEquation(p.X, p.Y, q.X, q.Y, a, b, c);
        if (std::fabs(a) < EdgeEps)
            continue;
        // The X at which the edge's line meets the level of the point; only what lies to the left
        // of x is counted.
        double xc = -(b * y + c) / a;
        // On the edge itself, not on its line beyond the ends.
        bool inExtent = y >= std::fmin(p.Y, q.Y) - SignEps && y <= std::fmax(p.Y, q.Y) + SignEps;
        if (inExtent && std::fabs(xc - x) < SignEps)
            return true;
        if (xc < x)
            sum += SignOf(q.Y - y) - SignOf(p.Y - y);
    }
    return sum != 0;
}

} // namespace

bool PointInPolygon(const TDoubleList &Poly, double X, double Y) {
    return pointInPolygon(
        Poly.Count(),
        [&](int i) {
            TDoubleItem item;
            Poly.Get(i, item);
            return MakeDoublePoint(item.X, item.Y);
        },
        X, Y);
}

bool PointInPolygon(std::span<const TDoublePoint> Poly, double X, double Y) {
    // Limits the size before it is narrowed to int, so that a huge span cannot turn into a
    // negative count.
    int count = int(std::min(Poly.size(), size_t(1) << 30));
    return pointInPolygon(
        count, [&](int i) { return Poly[size_t(i)]; }, X, Y);
}
