/*
 * Computes what a move sheet has to show and send: one committed entry gives the dependent values
 * of the other panels, and a full set of entries gives one vector of five axis increments. The
 * rotation comes in as a callback, so the arithmetic keeps no state and touches no window or
 * machine. Differences are taken in 64 bits and saturated before they are stored. The button
 * functions are separate from this: MoveBusyButtons builds its lists mostly from those of
 * MoveOperationButtons, and the caller applies them.
 */
#include "mainwindow/move/MovePageUnit.h"

#include <algorithm>
#include <limits>

namespace {

// Saturates instead of wrapping. Callers widen one operand to 64 bits first, so 2147483647 + 1
// arrives intact and is stored as 2147483647, not as a large negative target.
int32_t clamped(int64_t v) {
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Maps the panel index to a member in the order X, Y, U, V, Z. There is no range check, so axis
// must be 0 to 4.
int32_t &axisRef(TAxisCoor &c, int axis) {
    int32_t *const fields[5] = {&c.X, &c.Y, &c.U, &c.V, &c.Z};
    return *fields[axis];
}

// The pair's increments (a's and its partner's) through the rotation, in X, Y (or U, V) order.
void rotatePair(const TPairRotation &rotate, uint8_t mode, int axis, int32_t d, int32_t partner, int32_t &ra,
                int32_t &rp) {
    // The callback takes X (or U) first, whichever axis was edited. For an edit of Y with d = 10
    // and partner = 3 it gets (3, 10), and the outputs are swapped back so that ra again belongs
    // to Y.
    const bool first = axis % 2 == 0;
    int32_t o1 = 0, o2 = 0;
    rotate(mode, first ? d : partner, first ? partner : d, o1, o2);
    ra = first ? o1 : o2;
    rp = first ? o2 : o1;
}

} // namespace

TMoveEntryCoupling CoupleMoveEntry(const TMoveEntryInput &in, const TPairRotation &rotate) {
    TMoveEntryCoupling out;
    if (in.Tag < 0 || in.Tag >= MoveEntryCount)
        return out;
    const TMoveGroup group = MoveGroupOf(in.Tag);
    const int a = MoveAxisOf(in.Tag);
    const int32_t pa = GetAxisValue(a, in.Machine), wa = GetAxisValue(a, in.Work);
    const auto sum = [](int64_t x, int64_t y) { return clamped(x + y); };
    // Z has no partner and is not rotated, so it must leave before the pair code, where 4 ^ 1
    // would index past the arrays. Example: absolute 1500 at machine 1000 and work 200 gives d =
    // 500, work 700 and distance 500.
    if (a == AxisZ) {
        const int32_t d = group == TMoveGroup::Absolute ? clamped(int64_t(in.Value) - pa)
                          : group == TMoveGroup::Work   ? clamped(int64_t(in.Value) - wa)
                                                        : in.Value;
        out.Delta = d;
        if (group != TMoveGroup::Absolute)
            out.Absolute[a] = sum(pa, d);
        if (group != TMoveGroup::Work)
            out.Work[a] = sum(wa, d);
        if (group != TMoveGroup::Distance)
            out.Distance[a] = d;
        return out;
    }
    const int p = a ^ 1; // X<->Y, U<->V
    const int32_t pp = GetAxisValue(p, in.Machine), wp = GetAxisValue(p, in.Work);
    int32_t d = 0, partner = 0, ra = 0, rp = 0;
    switch (group) {
    case TMoveGroup::Absolute:
        d = clamped(int64_t(in.Value) - pa);
        // The partner's increment comes from its own panel entry, not from zero, because the
        // rotation mixes both axes and each result depends on both increments.
        partner = clamped(int64_t(in.Absolute[size_t(p)]) - pp);
        rotatePair(rotate, 1, a, d, partner, ra, rp);
        // Both work values are rewritten, since under a rotation a change of one machine axis can
        // move both axes of the frame.
        out.Work[a] = sum(wa, ra);
        out.Work[p] = sum(wp, rp);
        out.Distance[a] = d;
        break;
    case TMoveGroup::Work:
        d = clamped(int64_t(in.Value) - wa);
        partner = clamped(int64_t(in.WorkPanel[size_t(p)]) - wp);
        rotatePair(rotate, 0, a, d, partner, ra, rp);
        out.Absolute[a] = sum(pa, ra);
        out.Absolute[p] = sum(pp, rp);
        out.Distance[a] = d;
        break;
    case TMoveGroup::Distance:
        d = in.Value;
        partner = in.Distance[size_t(p)];
        rotatePair(rotate, 0, a, d, partner, ra, rp);
        out.Absolute[a] = sum(pa, ra);
        out.Absolute[p] = sum(pp, rp);
        // The distance is already in the frame, so it adds to the work position without the
        // rotation, while the machine targets above need it. The partner's distance did not
        // change, so its work value is left unset.
        out.Work[a] = sum(wa, d);
        break;
    }
    out.Delta = d;
    return out;
}

bool MoveVectorOf(int mode, const std::array<int32_t, 5> &distance, const std::array<int32_t, 5> &absolute,
                  const TAxisCoor &machine, const TPairRotation &rotate, TAxisCoor &vector) {
    // Cleared first, so axes a mode does not write stay 0 and an unknown mode leaves a zero vector
    // along with the false result.
    vector = {};
    switch (mode) {
    case mmDistance:
        rotate(0, distance[0], distance[1], vector.X, vector.Y);
        rotate(0, distance[2], distance[3], vector.U, vector.V);
        vector.Z = distance[4];
        return true;
    case mmAbsolute:
        for (int i = 0; i < 5; ++i)
            axisRef(vector, i) = clamped(int64_t(absolute[size_t(i)]) - GetAxisValue(i, machine));
        return true;
    case mmUVZero:
        // Widened before the negation because the lowest 32-bit value has no positive counterpart.
        // X, Y and Z stay 0, so U = 250 gives a move of -250 in U alone.
        vector.U = clamped(-int64_t(machine.U));
        vector.V = clamped(-int64_t(machine.V));
        return true;
    default:
        return false;
    }
}

TButtonStates MoveOperationButtons(TMoveOperation op, bool busy) {
    switch (op) {
    case TMoveOperation::PrgMove:
        return {{"StartMoveButton", !busy}, {"AbortMoveButton", busy}, {"UVClearButton", !busy}};
    case TMoveOperation::Align:
        return {{"AlignAbortButton", busy}, {"AlignStartButton", !busy}};
    case TMoveOperation::ZeroVer:
        return {{"ZeroVerAbortButton", busy}, {"ZeroVerStartButton", !busy}};
    case TMoveOperation::LaserTest:
        return {
            {"LaserTestStartButton", !busy}, {"LaserTestAbortButton", busy}, {"LaserTestEditButton", !busy}};
    }
    return {};
}

TButtonStates MoveBusyButtons(int kind) {
    // Takes the operation's own busy list, then appends the start buttons of the others as
    // disabled. The names are string literals, so the stored pointers stay valid after the call.
    const auto busyWith = [](TMoveOperation op, std::initializer_list<const char *> off) {
        TButtonStates states = MoveOperationButtons(op, true);
        for (const char *name : off)
            states.push_back({name, false});
        return states;
    };
    switch (kind) {
    case 0: {
        TButtonStates states;
        for (TMoveOperation op : {TMoveOperation::PrgMove, TMoveOperation::ZeroVer, TMoveOperation::Align,
                                  TMoveOperation::LaserTest})
            for (const TButtonState &s : MoveOperationButtons(op, false))
                states.push_back(s);
        return states;
    }
    case 1:
        // UVClearButton is missing here because the busy list of PrgMove already disables it; the
        // other kinds have to name it.
        return busyWith(TMoveOperation::PrgMove,
                        {"AlignStartButton", "ZeroVerStartButton", "LaserTestStartButton"});
    case 2:
        return busyWith(TMoveOperation::Align,
                        {"UVClearButton", "StartMoveButton", "ZeroVerStartButton", "LaserTestStartButton"});
    case 3:
        return busyWith(TMoveOperation::ZeroVer,
                        {"AlignStartButton", "StartMoveButton", "UVClearButton", "LaserTestStartButton"});
    case 4:
        // Written out in full because TMoveOperation has no value for this kind.
        return {{"TestTaperAbortButton", true}, {"TestTaperStartButton", false}, {"StartMoveButton", false},
                {"AlignStartButton", false},    {"ZeroVerStartButton", false},   {"UVClearButton", false},
                {"LaserTestStartButton", false}};
    case 6:
        return busyWith(TMoveOperation::LaserTest,
                        {"AlignStartButton", "ZeroVerStartButton", "StartMoveButton", "UVClearButton"});
    default:
        return {};
    }
}
