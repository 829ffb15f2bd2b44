/*
 * Works out where a path lies once it has been moved sideways, and how two neighbouring elements
 * join there. OffsetCorner picks the routine for the line and arc pairing. That routine moves the
 * programmed corner by each element's offset, giving A and B, then looks for the crossing of the
 * two offset elements. A crossing becomes the common end of both; otherwise the corner is
 * classified as met, a straight join or a join arc. The rest measures sweeps, divides arcs into
 * chords, crosses elements without offset and finds taper corner centres. Nothing is kept between
 * calls, and angles are in radians.
 */
#include "cutting/Offset.h"

#include <cmath>
#include <numbers>

namespace Offset {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2.0 * std::numbers::pi;
// Lines whose directions differ by less than 0.1 degree are parallel.
constexpr double ParallelTolerance = 0.0017453;
// Direction components below this count as zero in the circle intersections.
constexpr double DirectionZero = 0.001;
// Offset points this close in both coordinates are one corner point.
constexpr double CornerPointEps = 0.001;

TPoint sub(const TPoint &A, const TPoint &B) {
    return {A.X - B.X, A.Y - B.Y};
}
TPoint add(const TPoint &A, const TPoint &B) {
    return {A.X + B.X, A.Y + B.Y};
}
TPoint scaled(const TPoint &A, double K) {
    return {A.X * K, A.Y * K};
}
double dist(const TPoint &A, const TPoint &B) {
    return PointDistance(A.X - B.X, A.Y - B.Y);
}
// The comparison is strict and false for NaN, so a NaN component is not taken for an axis
// direction and goes on to the later finite checks.
bool isZero(double V) {
    return SameValueEps(DefaultEps, V, 0.0);
}

// Into [0, 2*pi).
double normalised(double A) {
    if (!std::isfinite(A))
        return 0.0;
    A = std::fmod(A, TwoPi);
    if (A < 0.0)
        A += TwoPi;
    // Adding a full turn to a tiny negative angle can round to exactly 2*pi, which would break the
    // half-open range.
    if (A >= TwoPi)
        A = 0.0;
    return A;
}

// Side 0 means no offset whatever Length holds, so the length should be read through here and not
// from the element directly.
double offsetLength(const TOffsetElement &E) {
    return E.Side == 0 ? 0.0 : E.Length;
}
bool isArcKind(int Kind) {
    return Kind == 2 || Kind == 3;
}

// Travel direction of an arc at Point, as long as its radius.
TPoint arcTangentVector(int Direction, const TPoint &Centre, const TPoint &Point) {
    // Direction 2 is clockwise and 3 counterclockwise: at radius vector (1, 0) the results are (0,
    // -1) and (0, 1).
    TPoint R = sub(Point, Centre);
    if (Direction == 2)
        return {R.Y, -R.X};
    return {-R.Y, R.X};
}

// Picks the root nearer to Ref (or the farther one), ties (0.5) by the distance to Ref - Tie.
TPoint chooseRoot(const TPoint &R1, const TPoint &R2, const TPoint &Ref, const TPoint &Tie, bool Nearer) {
    double dA = dist(R1, Ref);
    double dB = dist(R2, Ref);
    // A tie ignores Nearer and takes the root lying behind Ref against Tie. With roots (10, 0) and
    // (-10, 0), Ref (0, 0) and Tie (5, 0), Q is (-5, 0), so (-10, 0) wins by 5 to 15.
    if (std::fabs(dA - dB) < 0.5) {
        TPoint Q = sub(Ref, Tie);
        return dist(R1, Q) <= dist(R2, Q) ? R1 : R2;
    }
    if (Nearer)
        return dA < dB ? R1 : R2;
    return dA > dB ? R1 : R2;
}

// The offset elements do not meet: a straight join up to a right angle, a join arc beyond.
void classifyOpenCorner(double FirstAngle, double SecondAngle, TCornerResult &Result) {
    // A and B must already hold the two offset points, because the join arc's direction is read
    // from the vector between them.
    if (AngleBetween(FirstAngle, SecondAngle) <= Pi / 2.0) {
        Result.JoinClass = JoinLine;
        return;
    }
    Result.JoinClass = JoinArc;
    TPoint AB = sub(Result.B, Result.A);
    // The bearing of B from A relative to the travel direction: below half a turn B lies to the
    // left, so the join arc runs counterclockwise. Heading along 0 with B straight up from A gives
    // pi/2 and direction 3.
    double Ahead = normalised(VectorAngle(AB.X, AB.Y) - FirstAngle);
    Result.JoinDirection = Ahead < Pi ? 3 : 2;
}

bool meetsAtOnce(TCornerResult &Result) {
    // At a smooth junction with equal offsets the two points already coincide. Taking them here
    // spares the crossing of a line and circle that barely touch, where rounding could shift the
    // root or lose it.
    if (std::fabs(Result.A.X - Result.B.X) < CornerPointEps &&
        std::fabs(Result.A.Y - Result.B.Y) < CornerPointEps) {
        Result.B = Result.A;
        Result.JoinClass = JoinMeet;
        return true;
    }
    return false;
}

bool bothUncompensated(const TOffsetElement &Current, const TOffsetElement &Next, const TPoint &Corner,
                       TCornerResult &Result) {
    // With neither element offset, the programmed corner is returned exactly, without passing
    // through any crossing arithmetic.
    if (isZero(offsetLength(Current)) && isZero(offsetLength(Next))) {
        Result.A = Corner;
        Result.B = Corner;
        Result.JoinClass = JoinMeet;
        return true;
    }
    return false;
}

// Whether the crossing of two offset lines, `Shift` from the programmed corner, is a corner of the
// two elements. Only lines nearly in line with different offsets move both ends the same way along
// them, and their crossing may run off anywhere: it is refused beyond the next element's end or
// before the current element's start.
bool cornerWithinElements(const TPoint &CurrentDir, const TPoint &NextDir, const TPoint &Shift) {
    // The directions must be the elements' full vectors, end minus start, since their lengths
    // serve as limits here. A zero or NaN length gives no limit, so the crossing is accepted.
    const double currentLength = PointDistance(CurrentDir.X, CurrentDir.Y);
    const double nextLength = PointDistance(NextDir.X, NextDir.Y);
    if (!(currentLength > 0.0) || !(nextLength > 0.0))
        return true;
    const double alongCurrent = (Shift.X * CurrentDir.X + Shift.Y * CurrentDir.Y) / currentLength;
    const double alongNext = (Shift.X * NextDir.X + Shift.Y * NextDir.Y) / nextLength;
    // Take directions (1000, 0) and (1000, 10), offset 100 and 150 to the left. The crossing lies
    // about 5000 back along both, farther than the current element's 1000, and is refused. At a
    // corner with equal offsets the two distances have opposite signs, so neither test applies.
    if (alongCurrent > 0.0 && alongNext > nextLength)
        return false;
    if (alongNext < 0.0 && alongCurrent < -currentLength)
        return false;
    return true;
}

// A junction of a line and an arc is tangent when the line is normal to the radius there.
bool junctionTangent(const TPoint &LineDir, const TPoint &Radius) {
    constexpr double AxisEps = 0.1;
    bool lineVertical = std::fabs(LineDir.X) < AxisEps;
    bool lineHorizontal = std::fabs(LineDir.Y) < AxisEps;
    bool radiusVertical = std::fabs(Radius.X) < AxisEps;
    bool radiusHorizontal = std::fabs(Radius.Y) < AxisEps;
    // A component near zero would make a slope useless or divide by zero, so axis-parallel vectors
    // are settled by pairing: one must be vertical and the other horizontal.
    if (lineVertical || lineHorizontal || radiusVertical || radiusHorizontal)
        return (lineVertical && radiusHorizontal) || (lineHorizontal && radiusVertical);
    // Perpendicular slopes multiply to -1: line (3, 4) and radius (-4, 3) give 4/3 times -3/4.
    double Product = (LineDir.Y / LineDir.X) * (Radius.Y / Radius.X);
    return std::fabs(Product + 1.0) < AxisEps;
}

} // namespace

bool SameValueEps(double Tolerance, double A, double B) {
    return std::fabs(A - B) < Tolerance;
}

// Directions within the tolerance of an axis snap to the exact axis angle, so rounding noise does
// not tilt them. X is tested first, so a zero vector yields 3*pi/2 and not an error.
double VectorAngle(double X, double Y) {
    if (isZero(X))
        return Y > 0.0 ? Pi / 2.0 : 3.0 * Pi / 2.0;
    if (isZero(Y))
        return X > 0.0 ? 0.0 : Pi;
    return normalised(std::atan2(Y, X));
}

// The direction of an undirected line, in [0, pi): (1, 1) and (-1, -1) both give pi/4. Angles
// close to 0 and close to pi therefore describe nearly the same line, which a caller comparing two
// results has to allow for.
double LineDirection(double X, double Y) {
    if (isZero(Y))
        return 0.0;
    if (isZero(X))
        return Pi / 2.0;
    double A = std::atan2(Y, X);
    if (A < 0.0)
        A += Pi;
    if (A >= Pi)
        A = 0.0;
    return std::isfinite(A) ? A : 0.0;
}

// The smaller angle between two directions, from 0 to pi, so that 350 and 10 degrees are 20 apart
// and not 340. A non-finite difference counts as 0.
double AngleBetween(double A, double B) {
    double D = std::fabs(A - B);
    if (!std::isfinite(D))
        return 0.0;
    D = std::fmod(D, TwoPi);
    return D > Pi ? TwoPi - D : D;
}

double TangentAngle(int Direction, double RX, double RY) {
    double A = VectorAngle(RX, RY) + (Direction == 2 ? -Pi / 2.0 : Pi / 2.0);
    // A tiny negative remainder would otherwise be normalised to nearly a full turn.
    if (std::fabs(A) < 1e-6)
        A = 0.0;
    return normalised(A);
}

double PointDistance(double X, double Y) {
    return std::sqrt(X * X + Y * Y);
}

double ManhattanDistance(const TPoint &P1, const TPoint &P2) {
    return std::fabs(P1.X - P2.X) + std::fabs(P1.Y - P2.Y);
}

// Side 1 is left of travel and side 2 right, so a clockwise arc offset to the right, or a
// counterclockwise one to the left, moves towards its centre. The result keeps its sign: radius
// 100 with offset 120 inward gives -20, and callers use that sign to tell that the offset has
// passed the centre.
double OffsetRadius(int Direction, uint8_t Side, double D, double R) {
    double Magnitude = std::fabs(R);
    if (Side == 0)
        return Magnitude;
    if ((Direction == 2 && Side == 2) || (Direction == 3 && Side == 1))
        return Magnitude - D;
    return Magnitude + D;
}

// Moves P at right angles to the travel direction, left for side 1 and right for side 2. With side
// 1, D 100 and direction (300, 400), the origin moves to (-80, 60). An unknown side or a direction
// without length returns P unchanged.
TPoint OffsetLinePoint(uint8_t Side, double D, double DX, double DY, const TPoint &P) {
    if (Side != 1 && Side != 2)
        return P;
    bool vertical = isZero(DX);
    bool horizontal = isZero(DY);
    if (vertical && horizontal)
        return P;
    double Sign = Side == 1 ? 1.0 : -1.0;
    // Axis-parallel lines move only the other coordinate, so no rounding creeps into this one.
    if (vertical)
        return {P.X - Sign * D * (DY > 0.0 ? 1.0 : -1.0), P.Y};
    if (horizontal)
        return {P.X, P.Y + Sign * D * (DX > 0.0 ? 1.0 : -1.0)};
    double Length = PointDistance(DX, DY);
    return {P.X - Sign * D * DY / Length, P.Y + Sign * D * DX / Length};
}

// Moves P along its ray from the centre to the offset radius: clockwise on side 2 with D 10, (30,
// 40) about the origin goes from radius 50 to 40 and lands on (24, 32). A negative offset radius
// puts the point on the opposite side of the centre.
TPoint OffsetArcPoint(int Direction, uint8_t Side, double D, const TPoint &Centre, const TPoint &P) {
    TPoint Ray = sub(P, Centre);
    double Radius = PointDistance(Ray.X, Ray.Y);
    if (isZero(Radius) || !std::isfinite(Radius))
        return P;
    double R = OffsetRadius(Direction, Side, D, Radius);
    // Points straight above, below or beside the centre keep their other coordinate exactly, as
    // axis-parallel lines do.
    if (isZero(Ray.X))
        return {P.X, Centre.Y + (Ray.Y > 0.0 ? R : -R)};
    if (isZero(Ray.Y))
        return {Centre.X + (Ray.X > 0.0 ? R : -R), P.Y};
    return add(Centre, scaled(Ray, R / Radius));
}

bool LineLineCross(const TPoint &P1, const TPoint &D1, const TPoint &P2, const TPoint &D2, TPoint &Cross) {
    double Diff = std::fabs(LineDirection(D1.X, D1.Y) - LineDirection(D2.X, D2.Y));
    // The second test catches lines on either side of the wrap, such as directions of 0.01 and
    // 179.98 degrees, which are almost parallel although their difference is near pi.
    if (Diff < ParallelTolerance || std::fabs(Diff - Pi) < ParallelTolerance)
        return false;
    double Det = D1.X * D2.Y - D1.Y * D2.X;
    // The determinant grows with both vector lengths, so very short vectors can be refused even at
    // a clear angle. The negated comparison also rejects NaN.
    if (!(std::fabs(Det) >= 0.5))
        return false;
    TPoint W = sub(P2, P1);
    // T counts in lengths of D1 and is not limited to 0..1, so the lines are crossed as endless
    // ones. From (0, 0) along (10, 0), against (5, -5) along (0, 10), T is 50 / 100 and the
    // crossing (5, 0). Cross is written only on success.
    double T = (W.X * D2.Y - W.Y * D2.X) / Det;
    TPoint Result = add(P1, scaled(D1, T));
    if (!std::isfinite(Result.X) || !std::isfinite(Result.Y))
        return false;
    Cross = Result;
    return true;
}

bool LineCircleCross(double SignedRadius, const TPoint &Dir, const TPoint &P, const TPoint &Centre,
                     const TPoint &Ref, TCrossRoots &Roots) {
    return LineCircleCross(SignedRadius, Dir, P, Centre, Ref, Dir, Roots);
}

bool LineCircleCross(double SignedRadius, const TPoint &Dir, const TPoint &P, const TPoint &Centre,
                     const TPoint &Ref, const TPoint &TieVector, TCrossRoots &Roots) {
    // The size of SignedRadius is the circle's radius; its sign only selects the root. A positive
    // value takes the root nearer to Ref, while zero or less takes the farther one, because an
    // offset past the centre lies on its far side.
    double R = std::fabs(SignedRadius);
    bool noX = std::fabs(Dir.X) < DirectionZero;
    bool noY = std::fabs(Dir.Y) < DirectionZero;
    if ((noX && noY) || !std::isfinite(R))
        return false;
    TPoint R1, R2;
    if (noX) {
        // Vertical: the roots come straight from the circle equation.
        double DX = P.X - Centre.X;
        double Radicand = R * R - DX * DX;
        if (Radicand < 0.0)
            return false;
        double S = std::sqrt(Radicand);
        R1 = {P.X, Centre.Y + S};
        R2 = {P.X, Centre.Y - S};
    } else {
        // Along the unit direction the discriminant is the squared half chord, so "a hair" means
        // the same whatever the element's length or slope.
        TPoint V = {Dir.X, noY ? 0.0 : Dir.Y};
        V = scaled(V, 1.0 / PointDistance(V.X, V.Y));
        TPoint W = sub(P, Centre);
        // B is how far P lies beyond the foot of the perpendicular from the centre, and Perp is
        // that perpendicular's length. For P (-10, 3), direction (1, 0) and radius 5 about the
        // origin, B is -10, Perp 3 and the half chord 4, giving roots (4, 3) and (-4, 3).
        double B = V.X * W.X + V.Y * W.Y;
        double Perp = std::fabs(W.X * V.Y - W.Y * V.X);
        // The factored form loses less precision than subtracting two large squares when the line
        // nearly touches the circle.
        double HalfChord2 = (R - Perp) * (R + Perp);
        if (HalfChord2 < -0.001)
            return false;
        // A line that misses by a hair still gives two close roots.
        double S = std::sqrt(std::fabs(HalfChord2));
        R1 = add(P, scaled(V, -B + S));
        R2 = add(P, scaled(V, -B - S));
    }
    if (!std::isfinite(R1.X) || !std::isfinite(R1.Y) || !std::isfinite(R2.X) || !std::isfinite(R2.Y))
        return false;
    Roots.Root1 = R1;
    Roots.Root2 = R2;
    Roots.Chosen = chooseRoot(R1, R2, Ref, TieVector, SignedRadius > 0.0);
    return true;
}

bool CircleCircleCross(const TPoint &Centre1, double Radius1, const TPoint &Centre2, double Radius2,
                       const TPoint &Ref, const TPoint &TieVector, TCrossRoots &Roots) {
    // The signs of the radii are dropped, and the root nearer to Ref is taken even for an offset
    // radius that has passed the centre.
    double R1 = std::fabs(Radius1);
    double R2 = std::fabs(Radius2);
    TPoint C = sub(Centre2, Centre1);
    double D = PointDistance(C.X, C.Y);
    if (!std::isfinite(D) || !std::isfinite(R1) || !std::isfinite(R2))
        return false;
    if (D > R1 + R2 || D < std::fabs(R1 - R2))
        return false;
    // Equal circles on the same centre pass the distance test above, and the division by D below
    // would then fail.
    if (std::fabs(C.X) <= DirectionZero && std::fabs(C.Y) < DirectionZero)
        return false; // concentric
    // A is the distance from the first centre to the common chord and H half that chord. Two radii
    // of 5 with centres 6 apart along X give A = 3 and H = 4, so the circles cross at (3, 4) and
    // (3, -4).
    double A = (R1 * R1 - R2 * R2 + D * D) / (2.0 * D);
    double H2 = R1 * R1 - A * A;
    if (H2 < -0.001)
        return false;
    double H = std::sqrt(std::fabs(H2));
    TPoint Foot = add(Centre1, scaled(C, A / D));
    TPoint Normal = {-C.Y / D, C.X / D};
    Roots.Root1 = add(Foot, scaled(Normal, H));
    Roots.Root2 = sub(Foot, scaled(Normal, H));
    Roots.Chosen = chooseRoot(Roots.Root1, Roots.Root2, Ref, TieVector, true);
    return true;
}

// Dir has to keep the line's real length, because the line corner measures its crossing against
// it.
TOffsetElement LineElement(uint8_t Side, double Length, const TPoint &Dir) {
    TOffsetElement E;
    E.Kind = 1;
    E.Dir = Dir;
    E.Side = Side;
    E.Length = Length;
    return E;
}

// The direction code doubles as the element kind. No radius is stored: the corner routines take it
// from the distance between the centre and the programmed corner.
TOffsetElement ArcElement(int Direction, uint8_t Side, double Length, const TPoint &Centre) {
    TOffsetElement E;
    E.Kind = Direction;
    E.Centre = Centre;
    E.Side = Side;
    E.Length = Length;
    return E;
}

TCornerResult OffsetCornerLineLine(const TOffsetElement &Current, const TOffsetElement &Next,
                                   const TPoint &Corner) {
    TCornerResult Result;
    if (bothUncompensated(Current, Next, Corner, Result))
        return Result;
    // For directions (1000, 0) and (0, 1000) at the origin with 100 on side 2, A is (0, -100) and
    // B is (100, 0). The offset lines cross at (100, -100), which becomes the end of both
    // elements.
    Result.A = OffsetLinePoint(Current.Side, offsetLength(Current), Current.Dir.X, Current.Dir.Y, Corner);
    Result.B = OffsetLinePoint(Next.Side, offsetLength(Next), Next.Dir.X, Next.Dir.Y, Corner);
    TPoint Cross;
    if (LineLineCross(Result.A, Current.Dir, Result.B, Next.Dir, Cross)) {
        if (!cornerWithinElements(Current.Dir, Next.Dir, sub(Cross, Corner))) {
            // Nearly in line with different offsets: the crossing runs off past the next element's
            // end (or before the current one's start). Not a corner: straight on from the offset
            // point.
            Result.B = Result.A;
            Result.JoinClass = JoinMeet;
            return Result;
        }
        Result.A = Cross;
        Result.B = Cross;
        Result.JoinClass = JoinMeet;
        return Result;
    }
    // In line, the same way, one of them without offset (an entry or exit): a join would put the
    // wire on the programmed corner itself. Straight on from the offset point instead.
    const bool sameWay = Current.Dir.X * Next.Dir.X + Current.Dir.Y * Next.Dir.Y > 0.0;
    if (sameWay && isZero(offsetLength(Current)) != isZero(offsetLength(Next))) {
        Result.B = Result.A;
        Result.JoinClass = JoinMeet;
        return Result;
    }
    // Only lines without a crossing get here. Equal offsets the same way coincide and count as
    // met, while a reversal at offset 100 leaves the points 200 apart and needs a joining line.
    Result.JoinClass = ManhattanDistance(Result.A, Result.B) < 2.0 ? JoinMeet : JoinLine;
    return Result;
}

TCornerResult OffsetCornerLineArc(const TOffsetElement &Current, const TOffsetElement &Next,
                                  const TPoint &Corner) {
    TCornerResult Result;
    if (bothUncompensated(Current, Next, Corner, Result))
        return Result;
    Result.A = OffsetLinePoint(Current.Side, offsetLength(Current), Current.Dir.X, Current.Dir.Y, Corner);
    Result.B = OffsetArcPoint(Next.Kind, Next.Side, offsetLength(Next), Next.Centre, Corner);
    if (meetsAtOnce(Result))
        return Result;
    TPoint Ray = sub(Corner, Next.Centre);
    // The signed radius is passed on as it is, so that a line meeting an arc whose offset passed
    // its centre takes the farther root.
    double R = OffsetRadius(Next.Kind, Next.Side, offsetLength(Next), PointDistance(Ray.X, Ray.Y));
    TCrossRoots Roots;
    if (LineCircleCross(R, Current.Dir, Result.A, Next.Centre, Corner, Roots)) {
        Result.A = Roots.Chosen;
        Result.B = Roots.Chosen;
        Result.JoinClass = JoinMeet;
        return Result;
    }
    // The angles are those of the programmed elements at the corner. A and B still hold the
    // separate offset points, which become the ends of the join.
    classifyOpenCorner(VectorAngle(Current.Dir.X, Current.Dir.Y), TangentAngle(Next.Kind, Ray.X, Ray.Y),
                       Result);
    return Result;
}

TCornerResult OffsetCornerArcLine(const TOffsetElement &Current, const TOffsetElement &Next,
                                  const TPoint &Corner) {
    TCornerResult Result;
    if (bothUncompensated(Current, Next, Corner, Result))
        return Result;
    Result.A = OffsetArcPoint(Current.Kind, Current.Side, offsetLength(Current), Current.Centre, Corner);
    Result.B = OffsetLinePoint(Next.Side, offsetLength(Next), Next.Dir.X, Next.Dir.Y, Corner);
    if (meetsAtOnce(Result))
        return Result;
    TPoint Ray = sub(Corner, Current.Centre);
    double R = OffsetRadius(Current.Kind, Current.Side, offsetLength(Current), PointDistance(Ray.X, Ray.Y));
    TCrossRoots Roots;
    // The line leaves the corner: a tie goes back along the arc, not back along the line, which
    // would be the arc's extension past its end.
    if (LineCircleCross(R, Next.Dir, Result.B, Current.Centre, Corner,
                        arcTangentVector(Current.Kind, Current.Centre, Corner), Roots)) {
        Result.A = Roots.Chosen;
        Result.B = Roots.Chosen;
        Result.JoinClass = JoinMeet;
        return Result;
    }
    classifyOpenCorner(TangentAngle(Current.Kind, Ray.X, Ray.Y), VectorAngle(Next.Dir.X, Next.Dir.Y), Result);
    return Result;
}

TCornerResult OffsetCornerArcArc(const TOffsetElement &Current, const TOffsetElement &Next,
                                 const TPoint &Corner) {
    TCornerResult Result;
    if (bothUncompensated(Current, Next, Corner, Result))
        return Result;
    Result.A = OffsetArcPoint(Current.Kind, Current.Side, offsetLength(Current), Current.Centre, Corner);
    Result.B = OffsetArcPoint(Next.Kind, Next.Side, offsetLength(Next), Next.Centre, Corner);
    if (meetsAtOnce(Result))
        return Result;
    TPoint Ray1 = sub(Corner, Current.Centre);
    TPoint Ray2 = sub(Corner, Next.Centre);
    double R1 =
        OffsetRadius(Current.Kind, Current.Side, offsetLength(Current), PointDistance(Ray1.X, Ray1.Y));
    double R2 = OffsetRadius(Next.Kind, Next.Side, offsetLength(Next), PointDistance(Ray2.X, Ray2.Y));
    TCrossRoots Roots;
    // Equally near crossings are settled by the current arc's travel direction, favouring the one
    // behind the corner, on the stretch the arc has just covered.
    if (CircleCircleCross(Current.Centre, R1, Next.Centre, R2, Corner,
                          arcTangentVector(Current.Kind, Current.Centre, Corner), Roots)) {
        Result.A = Roots.Chosen;
        Result.B = Roots.Chosen;
        Result.JoinClass = JoinMeet;
        return Result;
    }
    classifyOpenCorner(TangentAngle(Current.Kind, Ray1.X, Ray1.Y), TangentAngle(Next.Kind, Ray2.X, Ray2.Y),
                       Result);
    return Result;
}

// Any kind other than 2 or 3 is treated as a line.
TCornerResult OffsetCorner(const TOffsetElement &Current, const TOffsetElement &Next, const TPoint &Corner) {
    bool currentArc = isArcKind(Current.Kind);
    bool nextArc = isArcKind(Next.Kind);
    if (currentArc && nextArc)
        return OffsetCornerArcArc(Current, Next, Corner);
    if (currentArc)
        return OffsetCornerArcLine(Current, Next, Corner);
    if (nextArc)
        return OffsetCornerLineArc(Current, Next, Corner);
    return OffsetCornerLineLine(Current, Next, Corner);
}

// The result lies above 0 and up to a full turn; coinciding ends mean a full circle, not an empty
// arc. From 90 degrees to 0 the sweep is 90 degrees clockwise but 270 counterclockwise.
double ArcSweep(int Direction, const TPoint &Centre, const TPoint &Start, const TPoint &End) {
    if (isZero(Start.X - End.X) && isZero(Start.Y - End.Y))
        return TwoPi;
    double A0 = VectorAngle(Start.X - Centre.X, Start.Y - Centre.Y);
    double A1 = VectorAngle(End.X - Centre.X, End.Y - Centre.Y);
    double Sweep = Direction == 2 ? A0 - A1 : A1 - A0;
    if (Sweep <= 0.0)
        Sweep += TwoPi;
    return Sweep;
}

double OffsetArcSweep(int Direction, const TPoint &Centre, const TPoint &Start, const TPoint &End,
                      const TPoint &OffsetStart, const TPoint &OffsetEnd) {
    // The turn from one radius vector to another in the arc's direction, within (-pi, pi].
    auto turn = [&](const TPoint &From, const TPoint &To) {
        const double A0 = std::atan2(From.Y - Centre.Y, From.X - Centre.X);
        const double A1 = std::atan2(To.Y - Centre.Y, To.X - Centre.X);
        // The remainder picks the short way round, which holds as long as an offset end lies less
        // than half a turn from its programmed end.
        double D = std::remainder(Direction == 2 ? A0 - A1 : A1 - A0, TwoPi);
        return std::isfinite(D) ? D : 0.0;
    };
    // A start moved forward shortens the arc and an end moved forward lengthens it. A programmed
    // 350 degrees whose start moves back 10 and whose end moves on 5 gives 365, where the end
    // points alone would show 5.
    return ArcSweep(Direction, Centre, Start, End) - turn(Start, OffsetStart) + turn(End, OffsetEnd);
}

int ChordCount(double Radius, int Direction, const TPoint &Centre, const TPoint &Start, const TPoint &End) {
    double R = std::fabs(Radius);
    if (!(R >= DefaultEps) || !std::isfinite(R))
        return 1;
    // This angle keeps each chord within about half a unit of the arc, since the gap is roughly R
    // * Step * Step / 8. A quarter turn at radius 10000 has a step of 0.02 and gets 79 chords.
    double Step = 2.0 * std::sqrt(1.0 / R);
    double Count = ArcSweep(Direction, Centre, Start, End) / Step + 1.0;
    // The limit is applied before the conversion, as a count too large for int must not be cast; a
    // NaN ends here too.
    if (!(Count < MaxChordCount))
        return MaxChordCount;
    int N = static_cast<int>(Count);
    return N < 1 ? 1 : N;
}

// S is a length along the arc from StartAngle, not an angle: radius 100, S 157.08 and direction 3
// from angle 0 reach a quarter turn, straight above the centre.
TPoint PointOnArc(int Direction, const TPoint &Centre, double Radius, double S, double StartAngle) {
    if (isZero(Radius))
        return Centre;
    double Angle = StartAngle + (Direction == 2 ? -S / Radius : S / Radius);
    return {Centre.X + Radius * std::cos(Angle), Centre.Y + Radius * std::sin(Angle)};
}

TPoint PointOnLine(int K, int N, const TPoint &Start, const TPoint &End) {
    if (N <= 0)
        return Start;
    return add(Start, scaled(sub(End, Start), static_cast<double>(K) / N));
}

bool RawCrossLineLine(const TRawElement &First, const TRawElement &Second, TPoint &Cross) {
    return LineLineCross(First.Start, sub(First.End, First.Start), Second.Start,
                         sub(Second.End, Second.Start), Cross);
}

bool RawCrossLineArc(const TRawElement &First, const TRawElement &Second, TPoint &Cross) {
    // The radius comes from the arc's start, so an end point slightly off the circle has no
    // influence. Being positive, it selects the crossing nearest to the first element's end.
    double R = dist(Second.Start, Second.Centre);
    TCrossRoots Roots;
    if (isZero(R) ||
        !LineCircleCross(R, sub(First.End, First.Start), First.Start, Second.Centre, First.End, Roots))
        return false;
    Cross = Roots.Chosen;
    return true;
}

bool RawCrossArcLine(const TRawElement &First, const TRawElement &Second, TPoint &Cross) {
    double R = dist(First.Start, First.Centre);
    TCrossRoots Roots;
    // The line belongs to the second element, so a tie is settled by the arc's direction at its
    // end and not by the line's.
    if (isZero(R) || !LineCircleCross(R, sub(Second.End, Second.Start), Second.Start, First.Centre, First.End,
                                      arcTangentVector(First.Kind, First.Centre, First.End), Roots))
        return false;
    Cross = Roots.Chosen;
    return true;
}

bool RawCrossArcArc(const TRawElement &First, const TRawElement &Second, TPoint &Cross) {
    TCrossRoots Roots;
    if (!CircleCircleCross(First.Centre, dist(First.Start, First.Centre), Second.Centre,
                           dist(Second.Start, Second.Centre), First.End,
                           arcTangentVector(First.Kind, First.Centre, First.End), Roots))
        return false;
    Cross = Roots.Chosen;
    return true;
}

// Crosses the elements as given, with no offset, treating lines as endless and arcs as full
// circles. The crossing may therefore lie outside either element, and Cross keeps its value when
// the result is false.
bool RawCross(const TRawElement &First, const TRawElement &Second, TPoint &Cross) {
    bool firstArc = isArcKind(First.Kind);
    bool secondArc = isArcKind(Second.Kind);
    if (firstArc && secondArc)
        return RawCrossArcArc(First, Second, Cross);
    if (firstArc)
        return RawCrossArcLine(First, Second, Cross);
    if (secondArc)
        return RawCrossLineArc(First, Second, Cross);
    return RawCrossLineLine(First, Second, Cross);
}

bool TaperRoundCorner(uint8_t TaperSide, double TaperOffset, double B, const TPoint &Line1Start,
                      const TPoint &Line1End, int ArcDirection, const TPoint &ArcCentre,
                      const TPoint &Line2Start, const TPoint &Line2End, TPoint &Centre) {
    if (TaperSide != 1 && TaperSide != 2)
        return false;
    TPoint Dir1 = sub(Line1End, Line1Start);
    TPoint Dir2 = sub(Line2End, Line2Start);
    // Both ends of the arc must be alike, tangent or not; an arc tangent at one end alone is
    // refused.
    if (junctionTangent(Dir1, sub(Line1End, ArcCentre)) != junctionTangent(Dir2, sub(Line2Start, ArcCentre)))
        return false;
    // A B of at least 1 in size sets the corner radius; anything smaller falls back to the
    // programmed arc's radius.
    double Radius = std::fabs(B) >= 1.0 ? std::fabs(B) : dist(Line1End, ArcCentre);
    // The corner centre lies on the inner side of the arc.
    bool inward = (ArcDirection == 2 && TaperSide == 1) || (ArcDirection == 3 && TaperSide == 2);
    double Shift = inward ? TaperOffset - Radius : TaperOffset + Radius;
    TPoint Q1 = OffsetLinePoint(TaperSide, Shift, Dir1.X, Dir1.Y, Line1End);
    TPoint Q2 = OffsetLinePoint(TaperSide, Shift, Dir2.X, Dir2.Y, Line2Start);
    // The centre lies at the shifted distance from both lines, hence on their crossing. Parallel
    // lines, as around a half circle, have none and give false.
    return LineLineCross(Q1, Dir1, Q2, Dir2, Centre);
}

} // namespace Offset
