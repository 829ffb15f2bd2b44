// Plane geometry of the ISO compiler: vector and tangent angles, points offset sideways from lines
// and arcs, line and circle intersections with their root rule, the corner of two offset elements
// and the chord rule for cutting arcs.
// Pure functions, callable from any thread. Coordinates are doubles in micrometres, angles radians.
// An offset side is 0 none, 1 left, 2 right of the direction of travel; an arc direction is its G
// code, 2 clockwise and 3 counter-clockwise (any other value counts as counter-clockwise).
// Degenerate input (zero vectors, zero radii, NaN) gets a neutral answer: False, the point
// unchanged, or the value stated below; nothing here divides by zero or raises.
#pragma once

#include <cstdint>

namespace Offset {

struct TPoint {
    double X = 0.0;
    double Y = 0.0;
    bool operator==(const TPoint &) const = default;
};

// Tolerance of the equality tests of the compiler (lengths and angles).
constexpr double DefaultEps = 0.0001;

// |A - B| < Tolerance.
bool SameValueEps(double Tolerance, double A, double B);

// ---- Angles and lengths ----

// Angle of (X, Y) in [0, 2*pi). X = 0 gives pi/2 for Y > 0, else 3*pi/2 (the zero vector too);
// Y = 0 gives 0 for X > 0, else pi.
double VectorAngle(double X, double Y);
// Direction of the line along (X, Y) in [0, pi): 0 for the zero vector or Y = 0, pi/2 for X = 0.
double LineDirection(double X, double Y);
// |A - B| folded into [0, pi].
double AngleBetween(double A, double B);
// Direction of travel of an arc at the point whose radius vector (point - centre) is (RX, RY):
// the radius angle minus pi/2 for a clockwise arc, plus pi/2 otherwise, in [0, 2*pi).
double TangentAngle(int Direction, double RX, double RY);
// sqrt(X^2 + Y^2).
double PointDistance(double X, double Y);
// |dx| + |dy|.
double ManhattanDistance(const TPoint &P1, const TPoint &P2);

// ---- Offset points ----

// Radius of the offset arc: |R| - D where the offset side is towards the centre (clockwise arc
// offset right, counter-clockwise arc offset left), |R| + D on the other side, |R| for side 0.
// Below 0 the offset arc is interfering (the wire does not fit).
double OffsetRadius(int Direction, uint8_t Side, double D, double R);
// P moved by D along the left normal of the line direction (DX, DY) for side 1, the right normal
// for side 2; unchanged for side 0 and for a zero direction.
TPoint OffsetLinePoint(uint8_t Side, double D, double DX, double DY, const TPoint &P);
// The point on the ray from Centre through P at the offset radius of the arc; P itself when it
// lies on the centre (no ray).
TPoint OffsetArcPoint(int Direction, uint8_t Side, double D, const TPoint &Centre, const TPoint &P);

// ---- Intersections ----

// Intersection of the line through P1 along D1 with the line through P2 along D2. False for
// parallel or opposite lines (directions within 0.1 degree) and for a determinant below 0.5.
bool LineLineCross(const TPoint &P1, const TPoint &D1, const TPoint &P2, const TPoint &D2, TPoint &Cross);

// Both roots of a line or circle intersection and the one chosen by the root rule.
struct TCrossRoots {
    TPoint Root1;
    TPoint Root2;
    TPoint Chosen;
};

// Intersection of the line through P along Dir with the circle of |SignedRadius| about Centre.
// The chosen root is the one nearer to Ref for a positive radius, the farther one for a zero or
// negative radius; when both lie within 0.5 of the same distance, the one nearer to
// Ref - TieVector. TieVector should point along the element that arrives at Ref, so that a tie
// keeps the root on the part already travelled; without it the line's own direction is used,
// which is right only when the line is that arriving element.
// A line that misses the circle by a hair still meets it in two close roots.
bool LineCircleCross(double SignedRadius, const TPoint &Dir, const TPoint &P, const TPoint &Centre,
                     const TPoint &Ref, const TPoint &TieVector, TCrossRoots &Roots);
bool LineCircleCross(double SignedRadius, const TPoint &Dir, const TPoint &P, const TPoint &Centre,
                     const TPoint &Ref, TCrossRoots &Roots);
// Intersection of two circles (radii by magnitude); the chosen root is the one nearer to Ref, and
// on a tie (0.5) the one nearer to Ref - TieVector. False for concentric circles and for circles
// that are too far apart or nested.
bool CircleCircleCross(const TPoint &Centre1, double Radius1, const TPoint &Centre2, double Radius2,
                       const TPoint &Ref, const TPoint &TieVector, TCrossRoots &Roots);

// ---- Corners of offset elements ----

// One element at a corner, in the form the corner routines need.
struct TOffsetElement {
    int Kind = 1;        // 0 or 1 line, 2 clockwise arc, 3 counter-clockwise arc
    TPoint Dir;          // line: direction of travel (end - start)
    TPoint Centre;       // arc: its centre
    uint8_t Side = 0;    // offset side
    double Length = 0.0; // offset length; not used for side 0
};

TOffsetElement LineElement(uint8_t Side, double Length, const TPoint &Dir);
TOffsetElement ArcElement(int Direction, uint8_t Side, double Length, const TPoint &Centre);

// Join classes: the offset elements meet; a straight join; a join arc (sharper than 90 degrees).
constexpr int JoinMeet = 0, JoinLine = 1, JoinArc = 2;

struct TCornerResult {
    TPoint A; // end of the current offset element
    TPoint B; // start of the next offset element (A when they meet)
    int JoinClass = JoinMeet;
    int JoinDirection = 0; // for class 2: 2 clockwise, 3 counter-clockwise
};

// The corner of the current element (ending at Corner) and the next one (starting there). Where
// the offset elements cross twice equally far from Corner (a turn straight back), the crossing on
// the current element before Corner wins: the other one would extend both elements past the
// corner into the part.
// Two lines whose offset lines cross beyond the next line's end or before the current line's
// start (nearly in line, different offsets), and two lines in line the same way of which one has
// no offset, are no corner: A is the current line's offset point and the next line goes straight
// on from it (class 0).
TCornerResult OffsetCornerLineLine(const TOffsetElement &Current, const TOffsetElement &Next,
                                   const TPoint &Corner);
TCornerResult OffsetCornerLineArc(const TOffsetElement &Current, const TOffsetElement &Next,
                                  const TPoint &Corner);
TCornerResult OffsetCornerArcLine(const TOffsetElement &Current, const TOffsetElement &Next,
                                  const TPoint &Corner);
// The tie-break vector of the two circles is the first arc's tangent at the corner, as long as
// its radius.
TCornerResult OffsetCornerArcArc(const TOffsetElement &Current, const TOffsetElement &Next,
                                 const TPoint &Corner);
// Chooses the variant by the two kinds.
TCornerResult OffsetCorner(const TOffsetElement &Current, const TOffsetElement &Next, const TPoint &Corner);

// ---- Arcs as chords ----

// Angle from Start to End in the arc's direction, in (0, 2*pi]; 2*pi when Start equals End.
double ArcSweep(int Direction, const TPoint &Centre, const TPoint &Start, const TPoint &End);
// The sweep of an offset arc in the arc's direction: the programmed sweep (Start to End) with the
// angles that the offset removes at OffsetStart and adds at OffsetEnd, each taken from the
// programmed point towards the offset point within half a turn. Unlike the sweep between the
// offset points, it may exceed 2*pi (the offset ends cross) or drop to 0 and below (the offset arc
// vanishes between its neighbours).
double OffsetArcSweep(int Direction, const TPoint &Centre, const TPoint &Start, const TPoint &End,
                      const TPoint &OffsetStart, const TPoint &OffsetEnd);
// Number of chords that keep the chord height near 0.5 micrometre: Int(sweep / (2 sqrt(1 / R)) + 1),
// at least 1 (also for a zero radius) and at most MaxChordCount.
constexpr int MaxChordCount = 1000000;
int ChordCount(double Radius, int Direction, const TPoint &Centre, const TPoint &Start, const TPoint &End);
// The point at arc length S from StartAngle (clockwise for direction 2); Centre for radius 0.
TPoint PointOnArc(int Direction, const TPoint &Centre, double Radius, double S, double StartAngle);
// Start + K * (End - Start) / N; Start when N is not positive.
TPoint PointOnLine(int K, int N, const TPoint &Start, const TPoint &End);

// ---- Raw intersections of uncompensated elements ----

// An element as programmed: kind 0 or 1 line, 2 or 3 arc; an arc's radius is |Start - Centre|.
struct TRawElement {
    int Kind = 1;
    TPoint Start;
    TPoint End;
    TPoint Centre;
};

// The intersection of two elements used to cut out an interfering arc between them. Lines and
// arcs are taken as whole lines and circles; where there are two roots, the one nearer to the
// first element's end wins, on a tie the one on the first element before its end.
bool RawCrossLineLine(const TRawElement &First, const TRawElement &Second, TPoint &Cross);
bool RawCrossLineArc(const TRawElement &First, const TRawElement &Second, TPoint &Cross);
bool RawCrossArcLine(const TRawElement &First, const TRawElement &Second, TPoint &Cross);
bool RawCrossArcArc(const TRawElement &First, const TRawElement &Second, TPoint &Cross);
// Chooses the variant by the two kinds.
bool RawCross(const TRawElement &First, const TRawElement &Second, TPoint &Cross);

// ---- Tapered round corner ----

// Centre of the upper corner arc of a line (Line1Start to Line1End), an arc (from Line1End to
// Line2Start about ArcCentre) and a line (Line2Start to Line2End) cut with a taper of offset
// TaperOffset on TaperSide. The corner radius is B when |B| >= 1.0, else the arc's radius. False
// when one junction is tangent and the other is not, for taper side 0, or when the offset lines
// do not cross.
bool TaperRoundCorner(uint8_t TaperSide, double TaperOffset, double B, const TPoint &Line1Start,
                      const TPoint &Line1End, int ArcDirection, const TPoint &ArcCentre,
                      const TPoint &Line2Start, const TPoint &Line2End, TPoint &Centre);

} // namespace Offset
