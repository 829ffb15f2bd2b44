#include "cutting/TaperPass.h"

#include "cutting/IsoAnalyser.h"
#include "cutting/IsoTrace.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using Offset::TPoint;

namespace {

constexpr double Pi = std::numbers::pi;
// Upper ends closer than this (x plus y) need no join.
constexpr double JoinlessDistance = 2.0;
// A G37 join of a sharp turn wider than this becomes an upper arc.
constexpr double ArcJoinDistance = 200.0;
// A G37 offset line that passes its corner circle by less than this still touches it.
constexpr double CircleTouchTolerance = 8.5;

TPoint sub(const TPoint &a, const TPoint &b) {
    return {a.X - b.X, a.Y - b.Y};
}
TPoint endOf(const TCodeItem &b) {
    return {b.X, b.Y};
}
TPoint centreOf(const TCodeItem &b) {
    return {b.I, b.J};
}
bool isArc(uint16_t kind) {
    return kind == 2 || kind == 3;
}
double distance(const TPoint &a, const TPoint &b) {
    return Offset::PointDistance(a.X - b.X, a.Y - b.Y);
}

// The element of a block at a corner, offset by the state's taper.
Offset::TOffsetElement elementOf(const TCodeItem &b, const TPoint &start, const OffsetState &s) {
    if (isArc(b.Kind))
        return Offset::ArcElement(b.Kind, s.OffsetSide, s.OffsetLength, centreOf(b));
    return Offset::LineElement(s.OffsetSide, s.OffsetLength, sub(endOf(b), start));
}

// Direction of travel of an element at the corner.
double travelAngle(const TCodeItem &b, const TPoint &start, const TPoint &corner) {
    if (isArc(b.Kind))
        return Offset::TangentAngle(b.Kind, corner.X - b.I, corner.Y - b.J);
    const TPoint d = sub(endOf(b), start);
    return Offset::VectorAngle(d.X, d.Y);
}

// Upper ends that do not meet: a straight join up to a right angle, else a turn whose direction
// follows from where B lies seen from A.
void classifyOpen(double firstAngle, double secondAngle, Offset::TCornerResult &r) {
    if (Offset::AngleBetween(firstAngle, secondAngle) <= Pi / 2.0) {
        r.JoinClass = Offset::JoinLine;
        return;
    }
    r.JoinClass = Offset::JoinArc;
    const TPoint ab = sub(r.B, r.A);
    double ahead = std::fmod(Offset::VectorAngle(ab.X, ab.Y) - firstAngle + 4.0 * Pi, 2.0 * Pi);
    r.JoinDirection = ahead < Pi ? 3 : 2;
}

// Where a line meets the G37 corner circle, with the tolerance of a line that passes it closely.
// `arriving` points along the element that arrives at `ref`, for a tie between the two crossings.
bool meetCircle(const TPoint &dir, const TPoint &p, const TTaperCircle &circle, const TPoint &ref,
                const TPoint &arriving, TPoint &at) {
    Offset::TCrossRoots roots;
    if (Offset::LineCircleCross(circle.Radius, dir, p, circle.Centre, ref, arriving, roots)) {
        at = roots.Chosen;
        return true;
    }
    const double length2 = dir.X * dir.X + dir.Y * dir.Y;
    if (!(length2 > 0.0))
        return false;
    const TPoint w = sub(circle.Centre, p);
    const double t = (w.X * dir.X + w.Y * dir.Y) / length2;
    const TPoint foot = {p.X + dir.X * t, p.Y + dir.Y * t};
    if (std::fabs(distance(foot, circle.Centre) - circle.Radius) < CircleTouchTolerance) {
        at = foot;
        return true;
    }
    return false;
}

// The point of the circle on the ray from its centre through P.
TPoint circlePoint(const TTaperCircle &circle, const TPoint &p) {
    const double d = distance(p, circle.Centre);
    if (!(d > 0.0))
        return p;
    return {circle.Centre.X + (p.X - circle.Centre.X) * circle.Radius / d,
            circle.Centre.Y + (p.Y - circle.Centre.Y) * circle.Radius / d};
}

bool meetsAtOnce(Offset::TCornerResult &r) {
    if (std::fabs(r.A.X - r.B.X) < 0.001 && std::fabs(r.A.Y - r.B.Y) < 0.001) {
        r.B = r.A;
        r.JoinClass = Offset::JoinMeet;
        return true;
    }
    return false;
}

// Writes the offset block and the join of a corner; true when there is a join.
bool finishCorner(const TCodeItem &current, Offset::TCornerResult r, bool arcJoin, TCodeItem &offset,
                  TCodeItem &join) {
    if (r.JoinClass != Offset::JoinMeet && Offset::ManhattanDistance(r.A, r.B) <= JoinlessDistance)
        r.JoinClass = Offset::JoinMeet;
    offset.UpperKind = current.Kind;
    offset.U = r.A.X;
    offset.V = r.A.Y;
    if (r.JoinClass == Offset::JoinMeet)
        return false;
    // The wire turns about the lower corner.
    join = current;
    join.Kind = 1;
    join.UpperKind = 1;
    join.I = join.X;
    join.J = join.Y;
    join.U = r.B.X;
    join.V = r.B.Y;
    join.UI = r.B.X;
    join.UJ = r.B.Y;
    if (arcJoin && r.JoinClass == Offset::JoinArc && Offset::ManhattanDistance(r.A, r.B) > ArcJoinDistance) {
        join.UpperKind = uint16_t(r.JoinDirection);
        join.UI = (r.A.X + r.B.X) / 2.0;
        join.UJ = (r.A.Y + r.B.Y) / 2.0;
    }
    return true;
}

// One shape of a block for its chords.
struct TChordShape {
    uint16_t Kind = 1;
    TPoint Start, End, Centre;
    double Radius = 0, StartAngle = 0, Sweep = 0;
    int Count = 1;

    TChordShape(uint16_t kind, const TPoint &start, const TPoint &end, const TPoint &centre)
        : Kind(kind), Start(start), End(end), Centre(centre) {
        if (!isArc(Kind))
            return;
        Radius = distance(Start, Centre);
        StartAngle = std::atan2(Start.Y - Centre.Y, Start.X - Centre.X);
        Sweep = Offset::ArcSweep(Kind, Centre, Start, End);
        Count = Offset::ChordCount(distance(End, Centre), Kind, Centre, Start, End);
    }
    TPoint At(int k, int n) const {
        if (!isArc(Kind))
            return Offset::PointOnLine(k, n, Start, End);
        return Offset::PointOnArc(Kind, Centre, Radius, Sweep * k / n * Radius, StartAngle);
    }
};

// Writes a block whose lower or upper shape is an arc as chords (kind 1, upper kind 1), the last
// ending exactly at its ends; other blocks as they are. False, writing nothing, when the chords
// would take the list past maxItems blocks.
bool emitBlock(TCodeSink &out, const TCodeItem &b, const TPoint &lowerStart, const TPoint &upperStart,
               int maxItems) {
    const bool upperShape = b.UpperKind <= 3;
    if (!upperShape || (!isArc(b.Kind) && !isArc(b.UpperKind))) {
        out.AddItem(b);
        return true;
    }
    const TChordShape lower(b.Kind, lowerStart, endOf(b), centreOf(b));
    const TChordShape upper(isArc(b.UpperKind) ? b.UpperKind : 1, upperStart, {b.U, b.V}, {b.UI, b.UJ});
    const int n = std::max(isArc(lower.Kind) ? lower.Count : 1, isArc(upper.Kind) ? upper.Count : 1);
    if (int64_t(out.Count()) + n > int64_t(maxItems))
        return false;
    TCodeItem chord = b;
    chord.Kind = 1;
    chord.UpperKind = 1;
    for (int k = 1; k < n; ++k) {
        const TPoint l = lower.At(k, n), u = upper.At(k, n);
        chord.X = chord.I = l.X;
        chord.Y = chord.J = l.Y;
        chord.U = chord.UI = u.X;
        chord.V = chord.UJ = u.Y;
        out.AddItem(chord);
    }
    chord.X = chord.I = b.X;
    chord.Y = chord.J = b.Y;
    chord.U = chord.UI = b.U;
    chord.V = chord.UJ = b.V;
    out.AddItem(chord);
    return true;
}

// An arc whose taper offset leaves no radius: the upper arc would turn inside out. The offset
// pass's test, with upper kind 0 also counted as an upper shape.
bool interferes(const TCodeItem &arc, const OffsetState &s) {
    return arc.UpperKind != 0 && IsArcInterfering(arc, s);
}

class TTaperRun {
public:
    TTaperRun(TCodeList &input, TCodeSink &output, double height, bool arcIgnore, int maxItems)
        : in_(input), out_(output), height_(height), interference_(arcIgnore ? 1 : 0), maxItems_(maxItems) {}

    void Run();
    const TCompileFault &Fault() const { return fault_; }

private:
    void motion(TCodeItem block);
    void emitLast(TCodeItem block, const OffsetState &s);
    bool pivotBefore(const TCodeItem &block, const OffsetState &cs, const TCodeItem &arc,
                     const OffsetState &afterState, const TCodeItem &after);
    void emitPivot(const TCodeItem &arc);

    TCodeList &in_;
    TCodeSink &out_;
    double height_;
    int interference_; // 0 off, 1 on, 2 skipping an interfering arc
    OffsetState current_;
    TTaperPoints previous_;
    bool g37_ = false;
    double g37Value_ = 0.0;
    bool circlePending_ = false; // the arc of a G37 round corner comes next
    bool pivotPending_ = false;  // the next motion is an arc whose upper path shrank to a point
    TTaperCircle circle_;
    int maxItems_;
    TCompileFault fault_;

    void emit(const TCodeItem &b, const TPoint &lowerStart, const TPoint &upperStart) {
        if (fault_.Message.empty() && !emitBlock(out_, b, lowerStart, upperStart, maxItems_))
            fault_ = {b.Line, SProgramTooLarge};
    }
};

void TTaperRun::Run() {
    TCodeItem block;
    for (bool more = in_.First(block); more && fault_.Message.empty(); more = in_.Next(block)) {
        if (IsPassThroughKind(block.Kind)) {
            out_.AddItem(block);
            continue;
        }
        switch (block.Kind) {
        case 1:
        case 2:
        case 3:
            motion(block);
            break;
        case CodeEpar:
        case CodeOffsetMarker:
            out_.AddItem(block);
            break;
        case CodeStart:
            out_.AddItem(block);
            previous_.Lower = previous_.Upper = previous_.OffsetLower = previous_.OffsetUpper = endOf(block);
            break;
        case 36:
            g37_ = false;
            break;
        case 37:
            g37_ = true;
            g37Value_ = block.X;
            break;
        case 50:
        case 51:
        case 52:
            current_.TaperSide = uint8_t(block.Kind - 50);
            current_.TaperAngle = block.X;
            block.UpperKind = block.Kind;
            block.Kind = CodeTaperMarker;
            out_.AddItem(block);
            break;
        case CodeClearLine:
            // The excursion keeps the wire's tilt.
            block.U = previous_.OffsetUpper.X + (block.X - previous_.OffsetLower.X);
            block.V = previous_.OffsetUpper.Y + (block.Y - previous_.OffsetLower.Y);
            block.UpperKind = CodeClearLine;
            out_.AddItem(block);
            break;
        default:
            break;
        }
    }
}

void TTaperRun::emitLast(TCodeItem block, const OffsetState &s) {
    const TPoint end = endOf(block);
    TPoint upper;
    if (isArc(block.Kind)) {
        upper = Offset::OffsetArcPoint(block.Kind, s.OffsetSide, s.OffsetLength, centreOf(block), end);
    } else {
        const TPoint d = sub(end, previous_.Lower);
        upper = Offset::OffsetLinePoint(s.OffsetSide, s.OffsetLength, d.X, d.Y, end);
    }
    block.UpperKind = block.Kind;
    block.U = upper.X;
    block.V = upper.Y;
    block.UI = block.I;
    block.UJ = block.J;
    out_.AddItem(block);
}

// The block before an arc that has room on the lower path but none on the upper one: the lower
// path keeps the arc, and the upper path runs to the corner of its neighbours' upper offsets, where
// the wire pivots while the arc is cut. The corner is found as if the block ran on to where it
// meets the motion after the arc. False when they do not meet: the block is then taken as usual.
bool TTaperRun::pivotBefore(const TCodeItem &block, const OffsetState &cs, const TCodeItem &arc,
                            const OffsetState &afterState, const TCodeItem &after) {
    TCodeItem reaching = block;
    if (!ResolveArcInterference(reaching, previous_.Lower, arc, after))
        return false;
    TCodeItem corner, join;
    const bool hasJoin = TaperCornerJoin(cs, afterState, reaching, after, previous_, corner, join);
    TCodeItem offset = block;
    offset.UpperKind = block.Kind;
    offset.U = corner.U;
    offset.V = corner.V;
    offset.UI = block.I;
    offset.UJ = block.J;
    emit(offset, previous_.OffsetLower, previous_.OffsetUpper);
    TPoint pivot = {corner.U, corner.V};
    if (hasJoin) {
        // The upper ends do not meet: the wire turns about the start of the arc first.
        join.X = join.I = block.X;
        join.Y = join.J = block.Y;
        emit(join, endOf(block), pivot);
        pivot = {join.U, join.V};
    }
    previous_.Lower = previous_.OffsetLower = endOf(block);
    previous_.Upper = {block.U, block.V};
    previous_.OffsetUpper = pivot;
    circlePending_ = false;
    pivotPending_ = true;
    return true;
}

// The arc itself: its chords on the lower path, the upper path standing at the pivot.
void TTaperRun::emitPivot(const TCodeItem &arc) {
    TCodeItem b = arc;
    b.UpperKind = 1;
    b.U = b.UI = previous_.OffsetUpper.X;
    b.V = b.UJ = previous_.OffsetUpper.Y;
    emit(b, previous_.OffsetLower, previous_.OffsetUpper);
    previous_.Lower = previous_.OffsetLower = endOf(arc);
    previous_.Upper = {arc.U, arc.V};
}

void TTaperRun::motion(TCodeItem block) {
    if (pivotPending_) {
        pivotPending_ = false;
        emitPivot(block);
        return;
    }
    OffsetState cs = current_;
    TaperOffsetState(cs, height_);
    if (interference_ == 2) {
        interference_ = 1;
        if (interferes(block, cs))
            return;
    }
    OffsetState next = current_;
    TCodeItem nextBlock;
    const bool hasNext = in_.LookAhead(nextBlock, next, false);
    if (block.Kind == 1 && next.G37Flag) {
        g37_ = true;
        g37Value_ = next.G37Value;
    }
    OffsetState ns = next;
    TaperOffsetState(ns, height_);

    if (hasNext && !g37_ && interference_ == 1 && interferes(nextBlock, ns)) {
        OffsetState afterState = next;
        TCodeItem after;
        const bool hasAfter = in_.LookAhead(after, afterState, true);
        OffsetState as = afterState;
        TaperOffsetState(as, height_);
        // Only an arc with no room on the lower path either is left out.
        if (hasAfter && !IsArcInterfering(nextBlock, OffsetState{}) &&
            pivotBefore(block, cs, nextBlock, as, after))
            return;
        if (hasAfter && ResolveArcInterference(block, previous_.Lower, nextBlock, after)) {
            // The arc is left out: this block ends where it meets the motion after the arc, and
            // the corner is taken with that motion. Its upper end goes there too: the taper
            // offset gives the upper shape afterwards.
            block.U = block.X;
            block.V = block.Y;
            interference_ = 2;
            nextBlock = after;
            ns = as;
        }
    }

    if (!hasNext) {
        circlePending_ = false;
        emitLast(block, cs);
        return;
    }

    TCodeItem offset = block, join;
    bool hasJoin = false;
    if (circlePending_ && isArc(block.Kind) && !isArc(nextBlock.Kind)) {
        hasJoin = TaperCornerJoinG37(cs, ns, block, nextBlock, previous_, circle_, offset, join);
        circlePending_ = false;
    } else {
        circlePending_ = false;
        bool round = false;
        if (block.Kind == 1 && g37_ && isArc(nextBlock.Kind)) {
            OffsetState afterState = next;
            TCodeItem after;
            TPoint centre;
            if (in_.LookAhead(after, afterState, true) && after.Kind == 1 &&
                Offset::TaperRoundCorner(cs.OffsetSide, cs.OffsetLength, g37Value_, previous_.Lower,
                                         endOf(block), nextBlock.Kind, centreOf(nextBlock), endOf(nextBlock),
                                         endOf(after), centre)) {
                // The corner radius follows the same rule as the centre, so the circle fits it.
                const double arcRadius = distance(endOf(block), centreOf(nextBlock));
                circle_ = {centre, std::fabs(g37Value_) >= 1.0 ? std::fabs(g37Value_) : arcRadius};
                round = true;
            }
        }
        if (round) {
            hasJoin = TaperCornerJoinG37(cs, ns, block, nextBlock, previous_, circle_, offset, join);
            circlePending_ = true;
        } else {
            hasJoin = TaperCornerJoin(cs, ns, block, nextBlock, previous_, offset, join);
        }
    }

    emit(offset, previous_.OffsetLower, previous_.OffsetUpper);
    const TPoint reachedUpper = {offset.U, offset.V};
    if (hasJoin)
        emit(join, endOf(block), reachedUpper);
    previous_.Lower = endOf(block);
    previous_.Upper = {block.U, block.V};
    previous_.OffsetLower = endOf(block);
    // The next block starts where the written path stands: after the join, at B'.
    previous_.OffsetUpper = hasJoin ? TPoint{join.U, join.V} : reachedUpper;
}

} // namespace

void TaperOffsetState(OffsetState &state, double taperHeight) {
    state.OffsetSide = state.TaperSide;
    double d = 0.0;
    if (state.TaperSide != 0) {
        d = std::tan(Pi * state.TaperAngle / 180000.0) * taperHeight;
        if (!std::isfinite(d))
            d = 0.0;
    }
    state.OffsetLength = d;
}

bool TaperCornerJoin(const OffsetState &currentState, const OffsetState &nextState, const TCodeItem &current,
                     const TCodeItem &next, const TTaperPoints &previous, TCodeItem &offset,
                     TCodeItem &join) {
    const TPoint corner = endOf(current);
    const Offset::TCornerResult r = Offset::OffsetCorner(elementOf(current, previous.Lower, currentState),
                                                         elementOf(next, corner, nextState), corner);
    offset = current;
    // An offset arc is concentric.
    offset.UI = current.I;
    offset.UJ = current.J;
    return finishCorner(current, r, false, offset, join);
}

bool TaperCornerJoinG37(const OffsetState &currentState, const OffsetState &nextState,
                        const TCodeItem &current, const TCodeItem &next, const TTaperPoints &previous,
                        const TTaperCircle &circle, TCodeItem &offset, TCodeItem &join) {
    const TPoint corner = endOf(current);
    offset = current;
    offset.UI = current.I;
    offset.UJ = current.J;
    Offset::TCornerResult r;
    if (!isArc(current.Kind)) {
        // The line before the arc meets the corner circle.
        const TPoint dir = sub(corner, previous.Lower);
        r.A =
            Offset::OffsetLinePoint(currentState.OffsetSide, currentState.OffsetLength, dir.X, dir.Y, corner);
        r.B = circlePoint(circle, corner);
        TPoint at;
        if (!meetsAtOnce(r)) {
            if (meetCircle(dir, r.A, circle, corner, dir, at))
                r.A = r.B = at;
            else
                classifyOpen(travelAngle(current, previous.Lower, corner), travelAngle(next, corner, corner),
                             r);
        }
    } else {
        // The arc itself: its upper shape follows the circle up to the line after it.
        offset.UI = circle.Centre.X;
        offset.UJ = circle.Centre.Y;
        const TPoint dir = sub(endOf(next), corner);
        r.A = circlePoint(circle, corner);
        r.B = Offset::OffsetLinePoint(nextState.OffsetSide, nextState.OffsetLength, dir.X, dir.Y, corner);
        // The circle arrives at the corner: a tie (a turn straight back) keeps the crossing on the
        // part of the circle already travelled.
        const TPoint radial = sub(r.A, circle.Centre);
        const TPoint arriving = current.Kind == 2 ? TPoint{radial.Y, -radial.X} : TPoint{-radial.Y, radial.X};
        TPoint at;
        if (!meetsAtOnce(r)) {
            if (meetCircle(dir, r.B, circle, corner, arriving, at))
                r.A = r.B = at;
            else
                classifyOpen(travelAngle(current, previous.Lower, corner), travelAngle(next, corner, corner),
                             r);
        }
    }
    return finishCorner(current, r, true, offset, join);
}

bool TaperPass(TCodeList &input, TCodeList &output, double taperHeight, bool arcIgnore, int maxItems,
               TCompileFault *fault) {
    output.Clear();
    return TaperPass(input, static_cast<TCodeSink &>(output), taperHeight, arcIgnore, maxItems, fault);
}

bool TaperPass(TCodeList &input, TCodeSink &output, double taperHeight, bool arcIgnore, int maxItems,
               TCompileFault *fault) {
    TTaperRun run(input, output, taperHeight, arcIgnore, maxItems);
    run.Run();
    if (fault)
        *fault = run.Fault();
    return run.Fault().Message.empty();
}
