// Plane geometry of the drawing module, the code generators and the ISO compiler: tolerant
// compares, angles, point and line routines, small solvers.
// Every routine is a pure function (no state, no allocation, no exceptions) and may be called from
// any thread. Angles are degrees counter-clockwise from +X unless the name says Rad; arcs run
// counter-clockwise from start to end. Tolerances are absolute. A line is the infinite line
// through two points, a segment the part between them. Degenerate input gets a neutral answer
// (False, 0, the slope sentinel -9999.0, or a copy of the input point) instead of a division by 0.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "geometry/DoubleList.h"
#include "platform/SysUtils.h" // RoundEx: halves away from zero, saturating, NaN gives 0

// Answer of the slope routines for an undefined slope.
constexpr double UndefinedSlope = -9999.0;

// ---- Compares and rounding ----

// |A - B| < Eps (strict): the working compare, called with 0.0001 almost everywhere.
bool IsEqual(double A, double B, double Eps);
// |A - B| <= Eps.
bool IsNearEqual(double A, double B, double Eps);
// IsNearEqual on X and on Y.
bool SamePoint(double X1, double Y1, double X2, double Y2, double Eps);
// Equal at Digits decimals (0..40), allowing one step of 0.001 between the rounded values.
bool SameValueDigits(double A, double B, int Digits);
// 1 for X > 0; 0 for -0.00001 < X <= 0 (and for NaN); -1 otherwise.
int SignOf(double X);
// X written with Digits decimals and read back (Digits below 0 count as 0); NaN and infinities
// come back unchanged.
double RoundToDigits(int Digits, double X);
void SwapDouble(double &A, double &B);

// ---- Angles and arcs ----

// Direction of (DX, DY) in radians, [0, 2*pi).
double LineAngleRad(double DX, double DY);
// Direction of (X - CX, Y - CY) in degrees, [0, 360); 0 for the centre itself.
double LineAngle(double X, double Y, double CX, double CY);
// Angle on the counter-clockwise sweep from StartAngle to EndAngle, ends within 0.0001.
// Equal ends (or 360 apart) mean the full circle.
bool AngleInArc(double Angle, double StartAngle, double EndAngle);
// Angle on the one of the two sweeps between A1 and A2 that does not contain Ref.
bool AngleBetweenExcluding(double Angle, double A1, double A2, double Ref);
// P on the arc about C between Q1 and Q2 that does not contain M; WhenSame when Q1 = Q2.
// With M = Q1 this is the counter-clockwise arc from Q1 to Q2.
bool PointInArcVia(double PX, double PY, double CX, double CY, double MX, double MY, double Q1X, double Q1Y,
                   double Q2X, double Q2Y, bool WhenSame);
// (CX + R cos Angle, CY + R sin Angle).
TDoublePoint PolarPoint(double Angle, double R, double CX, double CY);
// The centre from which (X, Y) lies at Angle and distance R.
TDoublePoint CentreFromPolar(double Angle, double R, double X, double Y);
// Counter-clockwise angle at P3 from the direction of P1 to that of P2, [0, 360); 180 more (not
// reduced) when P3 coincides with P1 or P2.
double VertexAngle(double X1, double Y1, double X2, double Y2, double X3, double Y3);
// Angle at P1 between the legs to P2 and P3, [-180, 180], positive when P1, P2, P3 turn
// counter-clockwise; 0 when a leg is shorter than 0.0001.
double SignedVertexAngle(double X1, double Y1, double X2, double Y2, double X3, double Y3);
// Angle between the picked sides of two crossing lines (P1P2 picked near Pick1, P3P4 near Pick2);
// 0 for parallel lines.
double AngleBetweenLines(const TDoublePoint &Pick1, const TDoublePoint &Pick2, double X1, double Y1,
                         double X2, double Y2, double X3, double Y3, double X4, double Y4);

// ---- Points ----

TDoublePoint MakeDoublePoint(double X, double Y);
double Distance(double X1, double Y1, double X2, double Y2);
TDoublePoint MidPoint(double X1, double Y1, double X2, double Y2);
// (X, Y) turned counter-clockwise by Angle about (CX, CY); copied when Angle is about 0.
void RotatePoint(double X, double Y, double CX, double CY, double Angle, double &NX, double &NY);
// Reflection of (X, Y) in the line through P1 and P2.
void MirrorPoint(double X, double Y, double X1, double Y1, double X2, double Y2, double &NX, double &NY);
// Inside the closed box of two corners in any order.
bool PointInRect(double PX, double PY, double X1, double Y1, double X2, double Y2);
// Strictly inside.
bool PointInCircle(double PX, double PY, double CX, double CY, double R);
// Strictly inside the ellipse of semi-axes A (own X) and B (own Y) turned by RotAngle; False when
// A or B is 0.
bool PointInEllipse(double PX, double PY, double CX, double CY, double A, double B, double RotAngle);
// On the ellipse within 0.0001; B = 0 means the circle of radius A (squares compared).
bool PointOnEllipse(double PX, double PY, double CX, double CY, double A, double B, double RotAngle);
// Two points coincide or the three are collinear: no circle passes through them.
bool IsDegenerateTriangle(double X1, double Y1, double X2, double Y2, double X3, double Y3);

// ---- Lines ----

// UndefinedSlope for a vertical line.
double LineSlope(double X1, double Y1, double X2, double Y2);
// Slope of the normal; UndefinedSlope for a horizontal line.
double PerpendicularSlope(double X1, double Y1, double X2, double Y2);
// P strictly above the line (strictly right of a vertical line).
bool PointAboveLine(double X1, double Y1, double X2, double Y2, double PX, double PY);
bool IsOnLine(double X1, double Y1, double X2, double Y2, double PX, double PY);
bool IsCollinear(double PX, double PY, double X1, double Y1, double X2, double Y2);
// IsOnLine with every difference compared below 0.01.
bool IsPointNearLine(double X1, double Y1, double X2, double Y2, double PX, double PY);
// Both points of the first line lie on the second.
bool SameLine(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4);
// P within the segment's extent along its dominant axis; collinearity is not tested.
bool InSegmentRange(double PX, double PY, double X1, double Y1, double X2, double Y2, bool WithEnds);
bool PointOnSegment(double PX, double PY, double X1, double Y1, double X2, double Y2, bool WithEnds);
// P on the counter-clockwise arc about C of radius R from S to E.
bool PointOnArc(double PX, double PY, double CX, double CY, double R, double SX, double SY, double EX,
                double EY, bool WithEnds);
// Distance to the line; to P1 when P1 and P2 coincide.
double PointLineDistance(double PX, double PY, double X1, double Y1, double X2, double Y2);
// Dist = distance from P to the line through (X0, Y0) with slope K; True when P is on or above it.
bool DistanceToSlopeLine(double PX, double PY, double X0, double Y0, double K, double &Dist);
// Foot of the perpendicular from P on the line.
void PerpendicularFoot(double X1, double Y1, double X2, double Y2, double PX, double PY, double &X,
                       double &Y);
// Foot of the perpendicular from P on the parallel to the line through Q.
void PerpendicularFootOnParallel(double X1, double Y1, double X2, double Y2, double QX, double QY, double PX,
                                 double PY, double &X, double &Y);
// Crossing of the line's normal through Q with the parallel through P.
void PerpendicularFootOnNormal(double X1, double Y1, double X2, double Y2, double QX, double QY, double PX,
                               double PY, double &X, double &Y);
// Crossing of two lines given by a point and a slope: 1, or -1 with X = Y = 0 when the slopes agree.
int SlopeLineIntersection(double X1, double Y1, double K1, double X2, double Y2, double K2, double &X,
                          double &Y);
// Parallel through P whose ends are the projections of P1 and P2.
void ParallelLineThroughPoint(double X1, double Y1, double X2, double Y2, double PX, double PY, double &NX1,
                              double &NY1, double &NX2, double &NY2);
// P + (P2 - P1): the fourth corner of the parallelogram P1, P2, corner, P.
TDoublePoint ParallelogramCorner(double X1, double Y1, double X2, double Y2, double PX, double PY);
// The two points at distance D from P along the line's normal.
void NormalOffsetPoints(double X1, double Y1, double X2, double Y2, double PX, double PY, double D,
                        double &AX, double &AY, double &BX, double &BY);
// The same for a point P on the line.
void NormalOffsetPointsOnLine(double X1, double Y1, double X2, double Y2, double PX, double PY, double D,
                              double &AX, double &AY, double &BX, double &BY);
// The point at distance D from Q along the line's normal, on R's side of the line.
TDoublePoint PointAlongDirectionToward(double X1, double Y1, double X2, double Y2, double QX, double QY,
                                       double D, double RX, double RY);
// The point on the line at distance |D| from P2: towards P1 for D >= 0, beyond P2 for D < 0.
TDoublePoint PointAlongLine(double X1, double Y1, double X2, double Y2, double D);
// A x + B y + C = 0 through P1 and P2 (C is 1 or 0), the form the polygon test needs.
void LineEquation(double X1, double Y1, double X2, double Y2, double &A, double &B, double &C);

// ---- Solvers ----

// Real roots of A x^2 + B x + C: 0 (X1, X2 untouched), 1 (X1 = X2) or 2 (X1 with +sqrt).
int SolveQuadratic(double A, double B, double C, double &X1, double &X2);
// Solves a tridiagonal system in place. Rows[i] = {diagonal d[i], upper u[i] (coefficient of
// x[i+1] in row i), lower l[i] (coefficient of x[i] in row i+1)}; Rhs receives the solution.
// False on a zero pivot, for N < 1 or when Rows or Rhs hold fewer than N entries.
bool SolveTridiagonal(std::span<std::array<double, 3>> Rows, std::span<double> Rhs, int N);

// ---- Crossings ----
// The routines below give their neutral answer (0, False, or the outputs left as they were) for
// non-finite input and for coordinates beyond MaxCoordinate, whose powers would overflow.

constexpr double MaxCoordinate = 1e15;

// Codes of the segment-with-curve crossings.
enum : int {
    ccNone = 0,      // no crossing, or a degenerate input
    ccTouch = 1,     // the line touches the curve on the segment (and arc)
    ccTouchOff = -1, // the line touches the curve off the segment or arc
    ccTwo = 2,       // both crossings on the segment (and arc)
    ccTwoOff = -2,   // neither crossing on the segment and arc
    ccOnlyA = 12,    // only A on the segment and arc
    ccOnlyB = 21,    // only B on the segment and arc
};

// Codes of SegmentIntersect: 0 parallel (X = Y = 0); 1 the lines cross off a segment; 2 on both
// segments and strictly inside at least one; 3 at an end of both. X, Y get the lines' crossing.
int SegmentIntersect(double X1, double Y1, double X2, double Y2, double X3, double Y3, double X4, double Y4,
                     double &X, double &Y);
// The two crossings of the infinite line with the circle, A the one with the larger x (the upper
// one on a vertical line); False when R is about 0 or the line touches or misses.
bool LineCircleIntersect(double X1, double Y1, double X2, double Y2, double CX, double CY, double R,
                         double &AX, double &AY, double &BX, double &BY);
// Crossings of the segment's line with the circle; A has the larger segment parameter. A code from
// above; R about 0 or a segment of about zero length gives 0 with the outputs untouched, a missing
// line 0 with all four outputs 0.
int SegmentCircleIntersect(double X1, double Y1, double X2, double Y2, double CX, double CY, double R,
                           double &AX, double &AY, double &BX, double &BY);
// The same with the counter-clockwise arc about C from S to E.
int SegmentArcIntersect(double X1, double Y1, double X2, double Y2, double CX, double CY, double R, double SX,
                        double SY, double EX, double EY, double &AX, double &AY, double &BX, double &BY);
// The same with the elliptical arc of semi-axes A (own X) and B (own Y) turned by RotAngle about
// C, between the parametric angles StartAngle and EndAngle (radians). A or B about 0 counts as a
// zero radius.
int SegmentEllipseIntersect(double X1, double Y1, double X2, double Y2, double CX, double CY, double A,
                            double B, double StartAngle, double EndAngle, double RotAngle, double &AX,
                            double &AY, double &BX, double &BY);
// Crossings of two circles: 0 none or concentric, 1 touching within 0.001 (A about B), 2 two. A lies
// to the right of the direction from C1 to C2, B to the left. A first radius of about 0 gives 1
// with A = B = C1 when C1 lies on the second circle within 0.001.
int CircleCircleIntersect(double C1X, double C1Y, double C2X, double C2Y, double R1, double R2, double &AX,
                          double &AY, double &BX, double &BY);
// The point of the circle in the direction of P; the point at 45 degrees when P is the centre.
void NearestPointOnCircle(double CX, double CY, double R, double PX, double PY, double &X, double &Y);
// The point of the elliptical arc (parametric angles Sa to Ea, radians) nearest to P, found on the
// axes or by sampling every 0.01 radians, and its parametric angle in [0, 2*pi). False only for
// unusable input.
bool NearestPointOnEllipse(double PX, double PY, double CX, double CY, double A, double B, double Sa,
                           double Ea, double RotAngle, double &X, double &Y, double &Angle);
// Where the ray from C at Angle (degrees, in the ellipse's own frame) leaves the ellipse, turned by
// RotAngle about C.
void EllipsePointToward(double CX, double CY, double A, double B, double RotAngle, double Angle, double &X,
                        double &Y);
// The points where the tangents from P touch the ellipse: T1 right of the direction from C to P,
// T2 left of it. False for P inside or on the ellipse.
bool EllipseTangentPoints(double PX, double PY, double CX, double CY, double A, double B, double RotAngle,
                          double &T1X, double &T1Y, double &T2X, double &T2Y);

// ---- Hit tests ----
// The pick box is the square (PX +- Tol, PY +- Tol); the tests use side and box tests only.

bool SegmentNearPoint(double X1, double Y1, double X2, double Y2, double PX, double PY, double Tol);
bool CircleNearPoint(double CX, double CY, double R, double PX, double PY, double Tol);
bool ArcNearPoint(double CX, double CY, double R, double SX, double SY, double EX, double EY, double PX,
                  double PY, double Tol);
bool EllipseNearPoint(double CX, double CY, double A, double B, double Sa, double Ea, double RotAngle,
                      double PX, double PY, double Tol);

// ---- Arcs, circles, rectangles and lines from typed points ----
// A box is TopLeft = (CX - R, CY + R), BottomRight = (CX + R, CY - R) (Y grows upward).

// The centre of the circle through three points; False with Centre = P3 when they are collinear
// or two coincide.
bool CircleCenter3P(double X1, double Y1, double X2, double Y2, double X3, double Y3, TDoublePoint &Centre);
// The circle through three points and its box; False (outputs untouched) for a degenerate triangle.
bool ArcThreePoints(const TDoublePoint &P1, const TDoublePoint &P2, const TDoublePoint &P3,
                    TDoublePoint &TopLeft, TDoublePoint &BottomRight, TDoublePoint &Centre, double &R);
// Start = P1, End = P3 when the counter-clockwise arc from P1 to P3 passes P2 (and for collinear
// points), otherwise Start = P3, End = P1.
void OrderArcEnds(const TDoublePoint &P1, const TDoublePoint &P2, const TDoublePoint &P3, TDoublePoint &Start,
                  TDoublePoint &End);
// The centre of radius R through both chord ends on the side of the reference point R(X, Y) (above the
// chord when that point is collinear with it); False when R is below half the chord.
bool ArcFromChordRadius(double X1, double Y1, double X2, double Y2, double R, double RX, double RY,
                        TDoublePoint &Centre, TDoublePoint &TopLeft, TDoublePoint &BottomRight);
void ArcFromCentreAngles(const TDoublePoint &Centre, double R, double Angle1, double Angle2,
                         TDoublePoint &TopLeft, TDoublePoint &BottomRight, TDoublePoint &P1,
                         TDoublePoint &P2);
// The counter-clockwise arc from Start to End with the included Angle (degrees).
void ArcFromChordAngle(const TDoublePoint &Start, const TDoublePoint &End, double Angle, TDoublePoint &Centre,
                       double &R, TDoublePoint &TopLeft, TDoublePoint &BottomRight);
void ArcFromStartRadiusAngles(const TDoublePoint &Start, double R, double StartAngle, double EndAngle,
                              TDoublePoint &Centre, TDoublePoint &End, TDoublePoint &TopLeft,
                              TDoublePoint &BottomRight);
void CircleFromDiameter(const TDoublePoint &P1, const TDoublePoint &P2, double &R, TDoublePoint &Centre,
                        TDoublePoint &TopLeft, TDoublePoint &BottomRight);
// The centre about which (X2, Y2) turned counter-clockwise by Angle gives (X1, Y1); the chord's
// middle for a multiple of 360 degrees or coincident points.
TDoublePoint ArcCentreByAngle(double Angle, double X1, double Y1, double X2, double Y2);
// The point at the middle angle of the counter-clockwise arc about C from S to E.
TDoublePoint ArcMidPoint(double SX, double SY, double EX, double EY, double CX, double CY, double R);
// Mode 0: W x H centred on Anchor; 1: Anchor is the middle of the top edge; other modes take P1 and
// P2 as given. P3 = (P2.X, P1.Y), P4 = (P1.X, P2.Y); all four turned by Angle about Anchor.
void RectangleCorners(const TDoublePoint &Anchor, int Mode, double Angle, double W, double H,
                      TDoublePoint &P1, TDoublePoint &P2, TDoublePoint &P3, TDoublePoint &P4);
// The foot of Q on the line through P whose direction is the reference line's turned by Delta.
void FootOnAngledLine(double X1, double Y1, double X2, double Y2, double Delta, double PX, double PY,
                      double QX, double QY, double &X, double &Y);
// The end of an orthogonal line from the base B toward the mouse M: on the horizontal or vertical
// through B, whichever M is nearer; at M's x or y, or with Flag at distance L on M's side.
void OrthoPoint(double MX, double MY, double BX, double BY, double L, bool Flag, TDoublePoint &Result);

// ---- Tangent circles, common tangents, fillets, polygon test ----
// Lines are infinite lines through two points (L1X, L1Y)-(L2X, L2Y); circles and arcs enter as centre
// and radius. Every solver answers False (outputs unspecified unless said otherwise) when there is
// no solution; none divides by zero. Where a selector picks a root of a quadratic A t^2 + B t + C,
// False takes (-B - sqrt D) / 2A and True (-B + sqrt D) / 2A unless said otherwise; D within 0.0001
// of 0 counts as 0.

// The circle through P1 and P2 touching the line. Selector False takes the smaller centre X (the
// larger X for a vertical chord, the larger Y for a horizontal chord, when the line is not
// horizontal); True the other. A point on the line is the touching point (no choice).
bool CircleThrough2PTangentLine(double X1, double Y1, double X2, double Y2, double L1X, double L1Y,
                                double L2X, double L2Y, bool Selector, double &CX, double &CY, double &R);
// The circle of radius R through P touching the line, on Q's side of the normal from P to the line.
bool CircleRadiusThroughPTangentLine(double PX, double PY, double QX, double QY, double L1X, double L1Y,
                                     double L2X, double L2Y, double R, double &CX, double &CY);
// The circle through P1 and P2 touching the circle (C0, R0); the quadratic is in the centre's X on
// the chord's bisector (in its Y for a horizontal chord).
bool CircleThrough2PTangentCircle(double X1, double Y1, double X2, double Y2, double C0X, double C0Y,
                                  double R0, bool Selector, double &CX, double &CY, double &R);
// The circle of radius R through P touching the circle (C0, R0), on Q's side of the line P-C0. P
// outside: Selector False touches from inside (centre distance |R0 - R|), True from outside.
bool CircleRadiusThroughPTangentCircle(double PX, double PY, double QX, double QY, double C0X, double C0Y,
                                       double R0, double R, bool Selector, double &CX, double &CY);
// The circle through P touching both circles: SenseSelector False touches both the same way, True
// opposite ways; RootSelector picks the root of the quadratic in the centre's X along the line of
// possible centres (in Y when that line is vertical). Concentric circles: the circle in the ring
// (False) or across the centre (True), RootSelector False taking the crossing right of C1 -> P.
bool CircleThroughPTangent2Circles(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2,
                                   double PX, double PY, bool RootSelector, bool SenseSelector, double &CX,
                                   double &CY, double &R);
// The centre of the circle of radius R touching both circles nearest to the guide point G, which it
// replaces. A circle is touched from outside when G lies at Ri + TestR from its centre (within
// 0.001), else from inside.
bool CircleRadiusTangent2Circles(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2,
                                 double R, double TestR, double &GX, double &GY);
// The circle through P touching the circle and the line. SideSelector picks the side of the line,
// RootSelector False the root of larger |r|, True the smaller.
bool CircleThroughPTangentCircleLine(double C0X, double C0Y, double R0, double L1X, double L1Y, double L2X,
                                     double L2Y, double PX, double PY, bool RootSelector, bool SideSelector,
                                     double &CX, double &CY, double &R);
// The circle through P touching both lines.
bool CircleThroughPTangent2Lines(double L1X1, double L1Y1, double L1X2, double L1Y2, double L2X1, double L2Y1,
                                 double L2X2, double L2Y2, double PX, double PY, bool Selector, double &CX,
                                 double &CY, double &R);
// The centre of the circle of radius R touching both lines, on the bisector the guide point G lies
// on; it replaces G.
bool CircleRadiusTangent2Lines(double L1X1, double L1Y1, double L1X2, double L1Y2, double L2X1, double L2Y1,
                               double L2X2, double L2Y2, double R, double &GX, double &GY);
// The circle touching the line at the foot of C0 and touching the circle: the smaller one when Q is
// nearer to the foot than the circle's centre, else the larger.
bool CircleBetweenLineCircle(double L1X, double L1Y, double L2X, double L2Y, double C0X, double C0Y,
                             double R0, double QX, double QY, double &CX, double &CY, double &R);
// A circle centred on the line C1C2 touching both circles, chosen by P, W and Selector.
bool CircleBetween2Circles(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2, double PX,
                           double PY, double W, bool Selector, double &CX, double &CY, double &R);
// The circle touching three circles; X, Y, R carry the hint circle in and the result out. A circle
// whose centre lies inside the hint is enclosed by the result.
bool CircleTangent3Circles(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2, double C3X,
                           double C3Y, double R3, double &X, double &Y, double &R);
// The circle touching two circles and the line: Modes 0 and 1 touch both circles the same way (the
// smaller and the larger |r|), Modes 2 and 3 opposite ways (the positive and the other root).
bool CircleTangent2CirclesLine(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2,
                               double L1X, double L1Y, double L2X, double L2Y, int Mode, double &CX,
                               double &CY, double &R);
// The circle touching two lines and a circle; X, Y, R carry the hint circle in and the result out.
// Between parallel lines Modes 0 and 1 touch the circle from outside, 2 and 3 the other way.
bool CircleTangentCircle2Lines(double L1X1, double L1Y1, double L1X2, double L1Y2, double L2X1, double L2Y1,
                               double L2X2, double L2Y2, double C0X, double C0Y, double R0, int Mode,
                               double &X, double &Y, double &R);
// The circle touching three lines; X, Y carry a hint point in and the centre out. The incircle when
// the hint lies inside it, else the excircle whose centre is nearest to the hint.
bool CircleTangent3Lines(double L1X1, double L1Y1, double L1X2, double L1Y2, double L2X1, double L2Y1,
                         double L2X2, double L2Y2, double L3X1, double L3Y1, double L3X2, double L3Y2,
                         double &X, double &Y, double &R);
// The common tangents of two circles, each line i as its touching points Touch1[i] on circle 1 and
// Touch2[i] on circle 2: 4 (apart: two external, then two internal), 3 (touching from outside: two
// external, then the tangent at the touching point), 2 (crossing), 1 (touching from inside), 0.
int CircleCommonTangents(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2,
                         std::array<TDoublePoint, 4> &Touch1, std::array<TDoublePoint, 4> &Touch2);
// The centre of the rounding arc of radius R between the line and the circle; the picks P1, P2 choose
// the offsets and the crossing (the one nearer to P1).
bool FilletLineCircle(double L1X, double L1Y, double L2X, double L2Y, double C0X, double C0Y, double R0,
                      double R, double P1X, double P1Y, double P2X, double P2Y, double &CX, double &CY);
// The centre of the rounding arc of radius R between two circles, A picked on the first and B on the
// second; the crossing nearer to A.
bool FilletCircleCircle(double C1X, double C1Y, double R1, double C2X, double C2Y, double R2, double R,
                        double AX, double AY, double BX, double BY, double &CX, double &CY);
// (X, Y) inside the polygon of the listed vertices (closed by repeating the first; no closing edge is
// added), or on one of its edges within 0.00001.
bool PointInPolygon(const TDoubleList &Poly, double X, double Y);
bool PointInPolygon(std::span<const TDoublePoint> Poly, double X, double Y);
