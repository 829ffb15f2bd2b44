/*
 * Turns a programmed contour, read block by block, into the offset path and writes that path as
 * new items to the sink. Run() feeds blocks to dispatch(), which copies, drops or absorbs the
 * codes and hands motions to motion(). That method looks ahead to the following motion, because
 * the corner between two blocks decides where the first one ends and whether a join block follows
 * it. The programmed and offset ends of the last motion are kept in previous_, so blocks must be
 * handled in program order and previous_ updated only after a block is emitted. Corner clearing,
 * cut-in points and dropped arcs carry their own state from one motion to the next.
 */
#include "cutting/IsoTrace.h"

#include "cutting/IsoAnalyser.h"

#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

using Offset::TPoint;

namespace {

constexpr double Pi = std::numbers::pi;

TPoint endOf(const TCodeItem &b) {
    return {b.X, b.Y};
}
TPoint upperEndOf(const TCodeItem &b) {
    return {b.U, b.V};
}
TPoint centreOf(const TCodeItem &b) {
    return {b.I, b.J};
}
TPoint upperCentreOf(const TCodeItem &b) {
    return {b.UI, b.UJ};
}
TPoint sub(const TPoint &a, const TPoint &b) {
    return {a.X - b.X, a.Y - b.Y};
}
TPoint midpoint(const TPoint &a, const TPoint &b) {
    return {(a.X + b.X) / 2.0, (a.Y + b.Y) / 2.0};
}
double distance(const TPoint &a, const TPoint &b) {
    return Offset::PointDistance(a.X - b.X, a.Y - b.Y);
}
bool isArc(uint16_t kind) {
    return kind == 2 || kind == 3;
}
bool hasUpper(const TCodeItem &b) {
    return HasUpperShapeKind(b.UpperKind);
}
// A side of 0 means no offset even if a length is still stored, since dispatch() stores the length
// of a kind 40 block too. Take lengths through here, not from the field.
double offsetLength(const OffsetState &s) {
    return s.OffsetSide == 0 ? 0.0 : s.OffsetLength;
}
void setEnd(TCodeItem &b, const TPoint &p) {
    b.X = p.X;
    b.Y = p.Y;
}
void setUpperEnd(TCodeItem &b, const TPoint &p) {
    b.U = p.X;
    b.V = p.Y;
}
int32_t lineBefore(int32_t line) {
    return line > 0 ? uint16_t(line - 1) : 0;
}

// One shape of a corner for the kernel: an arc (kind 2, 3) by its centre, anything else as a line
// by its direction from start to end.
Offset::TOffsetElement elementOf(uint16_t kind, const TPoint &start, const TPoint &end, const TPoint &centre,
                                 uint8_t side, double length) {
    if (isArc(kind))
        return Offset::ArcElement(kind, side, length, centre);
    return Offset::LineElement(side, length, sub(end, start));
}

// The kernel's corner with open corners within the meeting tolerance counted as met.
Offset::TCornerResult cornerOf(const Offset::TOffsetElement &current, const Offset::TOffsetElement &next,
                               const TPoint &corner) {
    Offset::TCornerResult r = Offset::OffsetCorner(current, next, corner);
    if (r.JoinClass != Offset::JoinMeet && Offset::ManhattanDistance(r.A, r.B) <= JoinMeetTolerance) {
        r.JoinClass = Offset::JoinMeet;
        // Both points collapse onto A, so a gap that was ignored cannot reappear as a tiny join
        // further on.
        r.B = r.A;
    }
    return r;
}

// The point on the ray from the centre through p at the given radius (p itself without a ray).
TPoint rayPoint(const TPoint &centre, const TPoint &p, double radius) {
    const TPoint ray = sub(p, centre);
    const double length = Offset::PointDistance(ray.X, ray.Y);
    // A point lying on the centre gives no direction and would cause a division by zero below.
    if (Offset::SameValueEps(Offset::DefaultEps, length, 0.0) || !std::isfinite(length))
        return p;
    // Rays along an axis keep the unchanged coordinate of p exactly instead of passing it through
    // the division.
    if (Offset::SameValueEps(Offset::DefaultEps, ray.X, 0.0))
        return {p.X, centre.Y + (ray.Y > 0.0 ? radius : -radius)};
    if (Offset::SameValueEps(Offset::DefaultEps, ray.Y, 0.0))
        return {centre.X + (ray.X > 0.0 ? radius : -radius), p.Y};
    // With centre (0, 0), p (3, 4) and radius 10 the ray length is 5, so the result is (6, 8).
    return {centre.X + ray.X * radius / length, centre.Y + ray.Y * radius / length};
}

// Direction of travel (radians) of a block at a point of it: a line's direction, an arc's tangent.
double travelAngle(uint16_t kind, const TPoint &start, const TPoint &end, const TPoint &centre,
                   const TPoint &at) {
    // The tangent turns along an arc, so the result depends on the point asked for; for a line
    // that point is ignored.
    if (isArc(kind))
        return Offset::TangentAngle(kind, at.X - centre.X, at.Y - centre.Y);
    return Offset::VectorAngle(end.X - start.X, end.Y - start.Y);
}

// An arc without upper shape offset towards its centre by less than its radius.
bool innerArc(const TCodeItem &arc, const OffsetState &state) {
    if (!isArc(arc.Kind) || hasUpper(arc) || state.OffsetSide == 0)
        return false;
    const double radius = distance(endOf(arc), centreOf(arc));
    const double offsetRadius = Offset::OffsetRadius(arc.Kind, state.OffsetSide, offsetLength(state), radius);
    // A programmed radius of 10 with 3 taken off towards the centre gives 7 and qualifies. Zero or
    // less is excluded because IsArcInterfering() covers that case.
    return offsetRadius > 0.0 && offsetRadius < radius;
}

// The true sweep of an offset arc without upper shape from where the path stands to its offset
// end (Offset::OffsetArcSweep); NoSweep for anything else. An arc offset through its centre is
// left to the interference option. An arc with no sweep left becomes a straight move to its end.
double arcSweep(TCodeItem &offsetBlock, const TPoint &programmedEnd, const TTracePoints &previous,
                const OffsetState &state) {
    if (!isArc(offsetBlock.Kind) || hasUpper(offsetBlock) || state.OffsetSide == 0)
        return TOffsetTrace::NoSweep;
    const TPoint centre = centreOf(offsetBlock);
    // The radius comes from the programmed start, because the end held in offsetBlock has already
    // been moved to the offset path.
    const double radius = distance(previous.Lower, centre);
    if (!(Offset::OffsetRadius(offsetBlock.Kind, state.OffsetSide, offsetLength(state), radius) > 0.0))
        return TOffsetTrace::NoSweep;
    const double sweep = Offset::OffsetArcSweep(offsetBlock.Kind, centre, previous.Lower, programmedEnd,
                                                previous.OffsetLower, endOf(offsetBlock));
    // Also a sweep too small to tell its ends apart (they would read as a full circle).
    if (sweep <= 0.0 ||
        sweep + Pi < Offset::ArcSweep(offsetBlock.Kind, centre, previous.OffsetLower, endOf(offsetBlock))) {
        // A true sweep of 0.001 whose end points read as 6.282 gives 3.143 < 6.282 and lands here.
        // The caller's block is changed in place, so it is later emitted as a line.
        offsetBlock.Kind = 1;
        return TOffsetTrace::NoSweep;
    }
    return sweep;
}

// A shape of a block being cut into chords: the point k/N of the way along it.
struct TChordShape {
    bool Arc = false;
    int Direction = 1;
    TPoint Centre, Start, End;
    // These stay zero for a line. Sweep and StartAngle are in radians, and the radius is measured
    // at the end point.
    double Radius = 0, Sweep = 0, StartAngle = 0;

    TChordShape(uint16_t kind, const TPoint &start, const TPoint &end, const TPoint &centre)
        : Arc(isArc(kind)), Direction(kind), Centre(centre), Start(start), End(end) {
        if (Arc) {
            Radius = distance(end, centre);
            Sweep = Offset::ArcSweep(kind, centre, start, end);
            StartAngle = Offset::VectorAngle(start.X - centre.X, start.Y - centre.Y);
        }
    }
    // A line asks for no chords of its own, so the other guide's shape decides the number;
    // emitChords() raises the result to at least 1.
    int Count() const { return Arc ? Offset::ChordCount(Radius, Direction, Centre, Start, End) : 0; }
    TPoint At(int k, int n) const {
        if (!Arc)
            return Offset::PointOnLine(k, n, Start, End);
        // The position is passed as a length along the arc: radius 10, sweep 3.1416 and k = 1 of 4
        // give 7.854.
        return Offset::PointOnArc(Direction, Centre, Radius, Sweep * Radius * k / n, StartAngle);
    }
};

} // namespace

// Computes the offset end of block from its corner with nextBlock. Returns true when the two
// offset elements do not meet and joinBlock must be emitted to bridge them. offsetBlock is filled
// in either case, but joinBlock is only partly filled on false and must then be ignored.
bool CornerJoin(const OffsetState &current, const OffsetState &next, const TCodeItem &block,
                const TCodeItem &nextBlock, const TTracePoints &previous, TCodeItem &offsetBlock,
                TCodeItem &joinBlock) {
    const double h = offsetLength(current);
    const double nextH = offsetLength(next);
    const TPoint end = endOf(block);
    const Offset::TCornerResult lower = cornerOf(
        elementOf(block.Kind, previous.Lower, end, centreOf(block), current.OffsetSide, h),
        elementOf(nextBlock.Kind, end, endOf(nextBlock), centreOf(nextBlock), next.OffsetSide, nextH), end);
    // A gap up to JoinLineMaximum is bridged by a straight line even where the kernel proposes an
    // arc.
    const bool arcJoin =
        lower.JoinClass == Offset::JoinArc && Offset::ManhattanDistance(lower.A, lower.B) > JoinLineMaximum;

    offsetBlock = block;
    setEnd(offsetBlock, lower.A);
    joinBlock = block;
    // The centre fields start at the join's own starting point; only the arc cases below replace
    // them.
    joinBlock.I = lower.A.X;
    joinBlock.J = lower.A.Y;
    joinBlock.UI = lower.A.X;
    joinBlock.UJ = lower.A.Y;

    if (!hasUpper(block)) {
        setUpperEnd(offsetBlock, lower.A);
        if (lower.JoinClass == Offset::JoinMeet)
            return false;
        joinBlock.Kind = arcJoin ? uint16_t(lower.JoinDirection) : uint16_t(1);
        joinBlock.UpperKind = CodeEmpty;
        setEnd(joinBlock, lower.B);
        setUpperEnd(joinBlock, lower.B);
        if (arcJoin) {
            // The join arc is a half circle over the gap: A (0, 0) and B (10, 0) give centre (5,
            // 0) and radius 5.
            const TPoint centre = midpoint(lower.A, lower.B);
            joinBlock.I = joinBlock.UI = centre.X;
            joinBlock.J = joinBlock.UJ = centre.Y;
        }
        return true;
    }

    // The upper guide's path is joined in its own plane with the same sides and lengths.
    Offset::TCornerResult upper;
    const TPoint upperEnd = upperEndOf(block);
    if (hasUpper(nextBlock)) {
        upper = cornerOf(
            elementOf(block.UpperKind, previous.Upper, upperEnd, upperCentreOf(block), current.OffsetSide, h),
            elementOf(nextBlock.UpperKind, upperEnd, upperEndOf(nextBlock), upperCentreOf(nextBlock),
                      next.OffsetSide, nextH),
            upperEnd);
    } else {
        upper.A = upperEnd;
        // With no upper shape in the next block there is no upper corner to solve, so an upper
        // line end takes the lower end's shift. If the lower end goes from (100, 0) to (100, 5),
        // an upper end at (90, 0) goes to (90, 5). An upper arc keeps its programmed end.
        if (block.UpperKind == 1) {
            upper.A.X += lower.A.X - end.X;
            upper.A.Y += lower.A.Y - end.Y;
        }
        upper.B = upper.A;
        upper.JoinClass = Offset::JoinMeet;
    }
    // The upper end is set before the early return, because a corner met in both planes still
    // needs it.
    setUpperEnd(offsetBlock, upper.A);
    if (lower.JoinClass == Offset::JoinMeet && upper.JoinClass == Offset::JoinMeet)
        return false;

    // One join block serves both guides, so it is needed as soon as either plane has a gap. The
    // lower arc is kept only if the upper guide stands still; otherwise both guides move straight.
    joinBlock.UpperKind = 1;
    if (arcJoin && upper.JoinClass == Offset::JoinMeet) {
        const TPoint centre = midpoint(lower.A, lower.B);
        joinBlock.Kind = uint16_t(lower.JoinDirection);
        setEnd(joinBlock, lower.B);
        joinBlock.I = joinBlock.UI = centre.X;
        joinBlock.J = joinBlock.UJ = centre.Y;
    } else {
        // A plane that has met stays at its A while the other guide crosses its gap.
        joinBlock.Kind = 1;
        setEnd(joinBlock, lower.JoinClass == Offset::JoinMeet ? lower.A : lower.B);
    }
    setUpperEnd(joinBlock, upper.JoinClass == Offset::JoinMeet ? upper.A : upper.B);
    return true;
}

// Tells whether the offset reaches or passes the arc's centre, leaving no radius to cut: radius 5
// with 8 taken off inwards is such a case. Arcs with an upper shape are never reported.
bool IsArcInterfering(const TCodeItem &block, const OffsetState &state) {
    if (hasUpper(block) || !isArc(block.Kind))
        return false;
    const double radius = distance(endOf(block), centreOf(block));
    return Offset::OffsetRadius(block.Kind, state.OffsetSide, offsetLength(state), radius) <= 0.0;
}

// Closes the hole left by dropping an arc. The programmed elements before and after it are
// crossed, and the end of block moves to the crossing. If they do not cross, block is unchanged
// and the caller must keep the arc.
bool ResolveArcInterference(TCodeItem &block, const TPoint &start, const TCodeItem &arc,
                            const TCodeItem &after) {
    const Offset::TRawElement first{block.Kind, start, endOf(block), centreOf(block)};
    const Offset::TRawElement second{after.Kind, endOf(arc), endOf(after), centreOf(after)};
    TPoint cross;
    if (!Offset::RawCross(first, second, cross))
        return false;
    setEnd(block, cross);
    if (!hasUpper(block))
        setUpperEnd(block, cross);
    return true;
}

// Replaces a rapid move by a straight line set between two fixed groups of M and T codes. The
// order of the AddItem calls is the order in the output, and each item carries the line number of
// the move.
void WrapRapidMove(const TCodeItem &block, TCodeSink &output) {
    auto code = [&](uint16_t kind, uint16_t value) {
        TCodeItem item;
        item.Kind = kind;
        item.UpperKind = value;
        item.Line = block.Line;
        output.AddItem(item);
    };
    code(CodeM, 285);
    code(CodeT, 81);
    code(CodeT, 87);
    code(CodeM, 203);
    // The line is built afresh rather than copied, so both guides end at the lower point and
    // nothing of an upper shape remains.
    TCodeItem line;
    line.Kind = 1;
    line.UpperKind = CodeEmpty;
    line.X = line.U = block.X;
    line.Y = line.V = block.Y;
    line.Line = block.Line;
    output.AddItem(line);
    code(CodeT, 80);
    code(CodeT, 86);
    code(CodeM, 284);
    code(CodeM, 203);
}

bool ClearCorner(const TCodeItem &block, const TPoint &start, const TCodeItem &nextBlock,
                 const TPoint &corner, int code, int maxAngle, TCodeSink &output) {
    // Rapid moves are not cut: their corners need no clearing.
    if (block.Kind < 1 || block.Kind > 3 || nextBlock.Kind < 1 || nextBlock.Kind > 3)
        return false;
    const TPoint end = endOf(block);
    const double in = travelAngle(block.Kind, start, end, centreOf(block), corner);
    const double out = travelAngle(nextBlock.Kind, end, endOf(nextBlock), centreOf(nextBlock), corner);
    // The opening is the angle left between the elements: going straight on gives 180 degrees, a
    // quarter turn gives 90, and a full reversal gives 0.
    const double opening = (Pi - Offset::AngleBetween(in, out)) * 180.0 / Pi;
    if (opening < ClearMinimumAngle || opening > double(maxAngle))
        return false;
    const double length = GetClearnLen(code, opening);
    if (!(length > 0.0))
        return false;
    // Outer bisector: away from both elements, the way the wire overshoots the corner.
    const TPoint bisector{std::cos(in) - std::cos(out), std::sin(in) - std::sin(out)};
    const double size = Offset::PointDistance(bisector.X, bisector.Y);
    // Equal directions cancel out and leave no bisector to scale, which would divide by zero
    // below.
    if (!(size > 1e-9))
        return false;
    // Travelling along +X and then +Y gives the bisector (1, -1); a length of 100 ends about
    // (70.7, -70.7) from the corner.
    const TPoint far{corner.X + length * bisector.X / size, corner.Y + length * bisector.Y / size};
    TCodeItem item;
    item.Kind = CodeClearLine;
    item.UpperKind = CodeEmpty;
    item.Line = block.Line;
    item.I = item.UI = corner.X;
    item.J = item.UJ = corner.Y;
    setEnd(item, far);
    setUpperEnd(item, far);
    output.AddItem(item);
    item.I = item.UI = far.X;
    item.J = item.UJ = far.Y;
    setEnd(item, corner);
    setUpperEnd(item, corner);
    output.AddItem(item);
    return true;
}

// Finds where the offset end and offset start of a closed contour meet, treating the last element
// as running into the first at the junction. Only a corner the kernel itself reports as met
// counts, without the tolerance used for ordinary corners. On false, point is not written.
bool CutInCornerPoint(const TCodeItem &last, const TPoint &lastStart, const TCodeItem &first,
                      const TPoint &junction, uint8_t side, double offset, TPoint &point) {
    const Offset::TCornerResult r = Offset::OffsetCorner(
        elementOf(last.Kind, lastStart, endOf(last), centreOf(last), side, offset),
        elementOf(first.Kind, junction, endOf(first), centreOf(first), side, offset), junction);
    if (r.JoinClass != Offset::JoinMeet)
        return false;
    point = r.A;
    return true;
}

// Searches after index from for the last motion before the next kind 40, tracking ends so that its
// start is known as well. The result is false when no motion precedes that code or the list ends
// without one; last may have been overwritten even then.
bool FindContourEnd(const TCodeList &list, int from, const TPoint &fromEnd, TCodeItem &last,
                    TPoint &lastStart) {
    TPoint end = fromEnd;
    bool found = false;
    for (int i = std::max(from, -1) + 1; i < list.Count(); ++i) {
        const TCodeItem item = list.GetItem(i);
        if (item.Kind == 40)
            return found;
        if (IsMotionKind(item.Kind)) {
            last = item;
            lastStart = end;
            end = endOf(item);
            found = true;
        }
    }
    return false;
}

// ---- The pass ------------------------------------------------------------------------------------

TOffsetTrace::TOffsetTrace(TCodeList &input, TCodeList &output, bool hasUpperShape, bool hasTaper)
    : TOffsetTrace(input, static_cast<TCodeSink &>(output), hasUpperShape, hasTaper) {
    // Only the list form empties its target; the sink form appends to whatever is already there.
    output.Clear();
}

TOffsetTrace::TOffsetTrace(TCodeList &input, TCodeSink &output, bool hasUpperShape, bool hasTaper)
    : input_(input), output_(output), hasUpperShape_(hasUpperShape), hasTaper_(hasTaper) {
    // Required by the call but not used further: ClearCorner() gets its length from GetClearnLen()
    // for each corner.
    int clearLength = 0;
    GetClearPar(clearAngle_, clearLength);
    sizeOffset_ = GetSizeOffset();
    // 0 is off and 1 is on; motion() sets 2 for the time between deciding to drop an arc and
    // reaching it.
    interference_ = GetArcIgnore() ? 1 : 0;
    epars_.LoadTextFile(IsCutRunning() ? "Temp\\FEParam.txt" : "Temp\\Eparam.txt");
    // A program without E definitions starts from the set every failed look-up answers.
    if (epars_.Count() > 0)
        epars_.GetRecord(0, currentEpar_);
    else
        epars_.FindNumber(0, currentEpar_); // an empty list finds nothing
    clearCode_ = currentEpar_.W_Sp;
}

// A fault message ends the loop after the block that raised it, and items already written stay in
// the output.
void TOffsetTrace::Run() {
    TCodeItem block;
    for (bool more = input_.First(block); more && fault_.Message.empty(); more = input_.Next(block))
        dispatch(block);
}

void TOffsetTrace::dispatch(const TCodeItem &block) {
    if (IsPassThroughKind(block.Kind)) {
        output_.AddItem(block);
        return;
    }
    switch (block.Kind) {
    case 0:
    case 1:
    case 2:
    case 3:
        motion(block);
        break;
    case CodeEpar:
        output_.AddItem(block);
        // Only mode 0 selects another set by number. Other modes, such as the 1 and 2 written by
        // addEpar(), are passed on without changing the current set.
        if (Round(block.X) == 0) {
            epars_.FindNumber(block.UpperKind, currentEpar_);
            if (GetOneKeyClear())
                clearCode_ = currentEpar_.W_Sp;
        }
        break;
    case CodeStart:
        output_.AddItem(block);
        // No offset is in force at the start point, so the programmed and offset positions of both
        // guides coincide there.
        previous_.Lower = previous_.Upper = previous_.OffsetLower = previous_.OffsetUpper = endOf(block);
        break;
    case 30:
        // With one-key clearing clearActive_ is left alone, because motion() works it out again
        // for each motion.
        clearCode_ = 0;
        if (!GetOneKeyClear())
            clearActive_ = false;
        break;
    case 31:
        if (!GetOneKeyClear())
            clearCode_ = 999;
        if (!hasUpperShape_)
            clearActive_ = true;
        break;
    case 36:
    case 37:
        if (!hasUpperShape_)
            output_.AddItem(block);
        break;
    case 40:
    case 41:
    case 42: {
        // Kinds 40, 41 and 42 become sides 0, 1 and 2. The code itself goes out as a marker with
        // its original kind in UpperKind.
        current_.OffsetSide = uint8_t(block.Kind - 40);
        current_.OffsetLength = block.X;
        TCodeItem marker;
        marker.Kind = CodeOffsetMarker;
        marker.UpperKind = block.Kind;
        marker.X = block.X;
        marker.Line = block.Line;
        output_.AddItem(marker);
        // State 3 records that no cut-in point was found for this contour; the end of its offset
        // lets the next contour try again.
        if (block.Kind == 40 && cutIn_.State == 3)
            cutIn_.State = 0;
        break;
    }
    case 50:
    case 51:
    case 52:
        if (hasTaper_)
            output_.AddItem(block);
        break;
    default:
        break; // G32-G35 and anything unknown do not survive
    }
}

// Takes its own copy of the block, since dropping a following arc moves the block's end. The order
// matters: settle which motion really comes next, then handle cut-in points, then compute the
// corner, emit, and finally advance previous_.
void TOffsetTrace::motion(TCodeItem block) {
    // The motion before already ended at the crossing beyond this arc. Leaving previous_ untouched
    // lets the next block start from there.
    if (skipArc_) {
        skipArc_ = false;
        return;
    }
    if (interference_ == 2) {
        interference_ = 1;
        if (IsArcInterfering(block, current_))
            return;
    }

    // Starts from the offset now in force, so current_ stays valid for this block while next
    // describes the one after it.
    OffsetState next = current_;
    TCodeItem nextBlock;
    const bool hasNext = input_.LookAhead(nextBlock, next, false);

    // One-key clearing applies only between two offset motions, which leaves out the corners of
    // lead-in and lead-out.
    if (GetOneKeyClear())
        clearActive_ = current_.OffsetSide != 0 && next.OffsetSide != 0;

    if (hasNext && interference_ == 1 && IsArcInterfering(nextBlock, next)) {
        OffsetState afterState = next;
        TCodeItem after;
        if (input_.LookAhead(after, afterState, true) &&
            ResolveArcInterference(block, previous_.Lower, nextBlock, after)) {
            // The arc goes; this block's corner is with the motion after it.
            interference_ = 2;
            nextBlock = after;
            next = afterState;
        }
    }

    // An arc on whose inner side the offset neighbours cross before it begins (a short corner arc
    // that is not tangent to them) has nothing left to cut: it goes as an interfering arc goes,
    // whether that option is on or not.
    if (hasNext && interference_ != 2 && innerArc(nextBlock, next)) {
        OffsetState afterState = next;
        TCodeItem after;
        if (input_.LookAhead(after, afterState, true) &&
            vanishingArc(block, nextBlock, after, next, afterState) &&
            ResolveArcInterference(block, previous_.Lower, nextBlock, after)) {
            // From here on the corner is solved against the motion beyond the arc, and the next
            // call to motion() drops the arc itself.
            skipArc_ = true;
            nextBlock = after;
            next = afterState;
        }
    }

    if (hasNext && sizeOffset_ != 0 &&
        !Offset::SameValueEps(Offset::DefaultEps, next.OffsetLength, current_.OffsetLength))
        next.OffsetLength += sizeOffset_;

    // This is the exit block announced by cutInCorner() one motion earlier: it travels to the
    // cut-in point first and then on to its own end.
    if (cutIn_.State == 2) {
        EmitCutInMove(block, cutIn_.Point);
        cutIn_.State = 0;
    }

    // Without a following motion there is no corner to solve, so the end is offset on its own.
    if (!hasNext) {
        EmitLastBlock(block, current_);
        return;
    }

    // Must come before the corner is computed, because it can move both the path's current
    // position and the end of nextBlock.
    if (GetCutInCorner())
        cutInCorner(block, nextBlock, next);

    TCodeItem offsetBlock, joinBlock;
    const bool joined = CornerJoin(current_, next, block, nextBlock, previous_, offsetBlock, joinBlock);
    // Needs the offset end from CornerJoin(), and may still turn the arc into a line before it is
    // emitted.
    const double sweep = arcSweep(offsetBlock, endOf(block), previous_, current_);
    EmitJoinedBlocks(offsetBlock, joined ? &joinBlock : nullptr, sweep);
    // A corner with a join block is not cleared. The angles come from the programmed blocks, while
    // the clearing moves start at the offset corner.
    if (!joined && clearActive_)
        ClearCorner(block, previous_.Lower, nextBlock, endOf(offsetBlock), clearCode_, clearAngle_, output_);

    // Only now may the state advance, since emitting reads the old offset ends as the start of
    // this block.
    previous_.Lower = endOf(block);
    previous_.Upper = hasUpper(block) ? upperEndOf(block) : endOf(block);
    // The next offset block starts where the path stands: after the join when there is one.
    const TCodeItem &reached = joined ? joinBlock : offsetBlock;
    previous_.OffsetLower = endOf(reached);
    previous_.OffsetUpper = hasUpper(reached) ? upperEndOf(reached) : endOf(reached);
}

// Leads into and out of a closed contour through one shared point. State 0 waits for the motion
// before the offset begins, 1 means the entry was made, 2 asks the next motion to leave through
// the point, and 3 means none was found.
void TOffsetTrace::cutInCorner(const TCodeItem &block, TCodeItem &nextBlock, const OffsetState &next) {
    const TPoint end = endOf(block);
    if (cutIn_.State == 0 && current_.OffsetSide == 0 && !hasUpper(block) && next.OffsetSide != 0) {
        TCodeItem last;
        TPoint lastStart;
        if (!FindContourEnd(input_, input_.Cursor(), end, last, lastStart))
            return;
        const TPoint lastEnd = endOf(last);
        // The contour's last end must practically return to the junction: a gap of 0.5 by 0.5 sums
        // to 1.0 and passes, 1 by 1 sums to 2 and does not.
        const bool closed = (std::fabs(lastEnd.X - end.X) < 0.01 && std::fabs(lastEnd.Y - end.Y) < 0.01) ||
                            Offset::ManhattanDistance(lastEnd, end) <= 1.5;
        if (!closed)
            return;
        if (Offset::SameValueEps(Offset::DefaultEps, cutIn_.Offset, 0.0))
            cutIn_.Offset = offsetLength(next) + CutInExtraOffset;
        TPoint point;
        if (!CutInCornerPoint(last, lastStart, nextBlock, end, next.OffsetSide, cutIn_.Offset, point)) {
            // Stops the search from being repeated until a kind 40 resets the state.
            cutIn_.State = 3;
            return;
        }
        cutIn_.Junction = end;
        cutIn_.Point = point;
        // Puts an extra move ahead of the lead-in; the block itself is then emitted from the
        // cut-in point to its offset corner.
        EmitCutInMove(block, point);
        cutIn_.State = 1;
    } else if (cutIn_.State == 1 && current_.OffsetSide != 0 && next.OffsetSide == 0 &&
               Offset::SameValueEps(Offset::DefaultEps, end.X, cutIn_.Junction.X) &&
               Offset::SameValueEps(Offset::DefaultEps, end.Y, cutIn_.Junction.Y)) {
        // The exit leaves through the same corner: first to the cut-in point, then on.
        setEnd(nextBlock, cutIn_.Point);
        if (!hasUpper(nextBlock))
            setUpperEnd(nextBlock, cutIn_.Point);
        // The new end of nextBlock serves only to solve this corner. The next motion is read again
        // with its programmed end, and state 2 makes it pass through the point.
        cutIn_.State = 2;
    }
}

// Emits an additional move to the given point and makes that point the current position of both
// guides, so the following block starts there.
void TOffsetTrace::EmitCutInMove(const TCodeItem &block, const TPoint &point) {
    TCodeItem move = block;
    // An arc's centre does not fit the new end: the move is straight.
    if (isArc(move.Kind))
        move.Kind = 1;
    if (hasUpper(move))
        move.UpperKind = 1;
    setEnd(move, point);
    setUpperEnd(move, point);
    EmitOffsetBlock(move, previous_.OffsetLower, previous_.OffsetUpper);
    // Must follow the emission, which uses the old offset ends as its start.
    previous_.Lower = previous_.Upper = previous_.OffsetLower = previous_.OffsetUpper = point;
}

// Ends the path without a corner: an arc's end slides along the ray from its centre to the offset
// radius, and a line's end is shifted according to its direction.
void TOffsetTrace::EmitLastBlock(const TCodeItem &block, const OffsetState &state) {
    const double h = offsetLength(state);
    const TPoint end = endOf(block);
    TPoint moved;
    if (isArc(block.Kind)) {
        const double radius = distance(previous_.Lower, centreOf(block));
        moved = rayPoint(centreOf(block), end, Offset::OffsetRadius(block.Kind, state.OffsetSide, h, radius));
    } else {
        const TPoint dir = sub(end, previous_.Lower);
        moved = Offset::OffsetLinePoint(state.OffsetSide, h, dir.X, dir.Y, end);
    }
    TCodeItem item = block;
    setEnd(item, moved);
    if (!hasUpper(block)) {
        setUpperEnd(item, moved);
    } else if (!isArc(block.Kind)) {
        // The upper end takes the same shift as the lower one, which preserves the distance
        // between the two guides.
        item.U += moved.X - end.X;
        item.V += moved.Y - end.Y;
    }
    if (item.Kind == 0) {
        WrapRapidMove(item, output_);
        return;
    }
    // Has to precede the checks on Kind, as an arc with nothing left to sweep comes back as a
    // line.
    const double sweep = arcSweep(item, end, previous_, state);
    // A small arc's speed override must not carry over into the program's last line.
    if (item.Kind == 1 && arcSpeed_) {
        addEpar(item.Line, 2, 0.0);
        arcSpeed_ = false;
    }
    if (isArc(item.Kind))
        addArc(item, previous_.OffsetLower, sweep);
    else
        output_.AddItem(item);
}

// The join starts where the offset block ended, not at the position in previous_, which has not
// advanced yet.
void TOffsetTrace::EmitJoinedBlocks(const TCodeItem &offsetBlock, const TCodeItem *joinBlock, double sweep) {
    EmitOffsetBlock(offsetBlock, previous_.OffsetLower, previous_.OffsetUpper, sweep);
    if (joinBlock)
        EmitOffsetBlock(*joinBlock, endOf(offsetBlock),
                        hasUpper(offsetBlock) ? upperEndOf(offsetBlock) : endOf(offsetBlock));
}

// Writes a parameter item with the mode in X and the value in Y, numbered one line before the
// motion it applies to.
void TOffsetTrace::addEpar(int32_t line, int mode, double value) {
    TCodeItem e;
    e.Kind = CodeEpar;
    e.UpperKind = 0;
    e.X = mode;
    e.Y = value;
    e.Line = lineBefore(line);
    output_.AddItem(e);
}

void TOffsetTrace::addArc(const TCodeItem &arc, const TPoint &start, double sweep) {
    const TPoint centre = centreOf(arc);
    if (sweep > Offset::ArcSweep(arc.Kind, centre, start, endOf(arc)) + Pi) {
        // Round more than a turn, or its end points would tell a sliver: halfway first.
        const double radius = distance(start, centre);
        const TPoint middle = Offset::PointOnArc(arc.Kind, centre, radius, radius * sweep / 2.0,
                                                 std::atan2(start.Y - centre.Y, start.X - centre.X));
        TCodeItem half = arc;
        setEnd(half, middle);
        setUpperEnd(half, middle);
        output_.AddItem(half);
    }
    output_.AddItem(arc);
}

// Works through the corners before and after the arc without emitting anything or changing the
// pass. The arc is reported as gone when its offset end no longer lies beyond its offset start in
// the direction of travel.
bool TOffsetTrace::vanishingArc(const TCodeItem &block, const TCodeItem &arc, const TCodeItem &after,
                                const OffsetState &arcState, const OffsetState &afterState) const {
    TCodeItem offset, join;
    const bool joined = CornerJoin(current_, arcState, block, arc, previous_, offset, join);
    TTracePoints atArc;
    atArc.Lower = atArc.Upper = endOf(block);
    // Uses the same rule as motion(): the arc starts after the join if there is one.
    atArc.OffsetLower = atArc.OffsetUpper = endOf(joined ? join : offset);
    TCodeItem arcOffset, arcJoin;
    CornerJoin(arcState, afterState, arc, after, atArc, arcOffset, arcJoin);
    return Offset::OffsetArcSweep(arc.Kind, centreOf(arc), atArc.Lower, endOf(arc), atArc.OffsetLower,
                                  endOf(arcOffset)) <= 0.0;
}

// Chooses the output form for a block that is already offset: wrapped rapid, chords, plain line or
// arc. The start points are passed in because a block stores only its end, while arcs and chords
// need both.
void TOffsetTrace::EmitOffsetBlock(const TCodeItem &block, const TPoint &lowerStart, const TPoint &upperStart,
                                   double sweep) {
    const bool upper = hasUpper(block);
    if (block.Kind == 0) {
        WrapRapidMove(block, output_);
    } else if ((block.Kind == 1 && isArc(block.UpperKind)) || (isArc(block.Kind) && upper)) {
        // Two guides with different or curved shapes are cut into short lines that both follow in
        // step.
        emitChords(block, lowerStart, upperStart);
    } else if (block.Kind == 1) {
        // An arc before this line may have set a speed override; mode 2 cancels it once and the
        // flag prevents repeats.
        if (arcSpeed_) {
            addEpar(block.Line, 2, 0.0);
            arcSpeed_ = false;
        }
        output_.AddItem(block);
    } else if (isArc(block.Kind)) {
        // Dividing by 1000 turns a coordinate radius of 5000 into 5 mm, the unit expected by the
        // look-up.
        const double radiusMm = distance(lowerStart, centreOf(block)) / 1000.0;
        const int32_t value = GetCornerValue(currentEpar_.W_Sp, radiusMm);
        if (value > 0) {
            addEpar(block.Line, 1, value);
            arcSpeed_ = true;
        }
        addArc(block, lowerStart, sweep);
    } else {
        output_.AddItem(block);
    }
}

void TOffsetTrace::emitChords(const TCodeItem &block, const TPoint &lowerStart, const TPoint &upperStart) {
    const TChordShape lower(block.Kind, lowerStart, endOf(block), centreOf(block));
    const TChordShape upper(block.UpperKind, upperStart, upperEndOf(block), upperCentreOf(block));
    // Both guides share one number of chords so they arrive together: 12 for the lower arc and 0
    // for an upper line give 12 steps for each.
    const int n = std::max({1, lower.Count(), upper.Count()});
    // Checked before the first chord is added, so a block that is too large leaves no partial
    // output. The sum is taken in 64 bits so that it cannot overflow.
    if (int64_t(output_.Count()) + n > int64_t(itemLimit_)) {
        fault_ = {block.Line, SProgramTooLarge};
        return;
    }
    TCodeItem chord = block;
    chord.Kind = 1;
    chord.UpperKind = 1;
    for (int k = 1; k < n; ++k) {
        setEnd(chord, lower.At(k, n));
        setUpperEnd(chord, upper.At(k, n));
        output_.AddItem(chord);
    }
    // The last chord takes the block's stored ends rather than computed points, so rounding cannot
    // open a gap to the next block. With n = 1 it is the only chord.
    setEnd(chord, endOf(block));
    setUpperEnd(chord, upperEndOf(block));
    output_.AddItem(chord);
}
