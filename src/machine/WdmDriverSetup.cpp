// TWdmDriver's set-up and service commands: edge finding, centring on one or both axes, the zero
// search, move scripts, the taper calibration and the axis test. They run in the driver thread (see
// WdmDriver.h for who may call what).
#include "machine/WdmDriver.h"

#include "machine/GlobalSettings.h"
#include "machine/Interpolation.h"
#include "machine/LogUnit.h"
#include "machine/MachineState.h"
#include "machine/MoveList.h"
#include "machine/SettingRanges.h"
#include "machine/UserCoor.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Also the distance for the runs onto the limit switches, so the move is meant to be ended by a
// contact or a switch and not by its own length. Callers multiply it by a sign of 1 or -1, which
// stays well inside 32 bits.
constexpr int32_t ApproachDistance = 2000000; // far enough to cross any table
constexpr int32_t StepRunLength = 100000;     // length of the stepping generator's move in a rotated frame
constexpr uint16_t PortAxisA = 0x22C;
constexpr uint8_t BitAZeroStart = 0x40;
constexpr uint8_t BitANotAtZero = 0x10;
constexpr uint8_t MaxTolerance = 255;

// Saturates instead of wrapping. The case that matters is a negation: -int64_t(-2147483648) is
// 2147483648, which does not fit and is held at 2147483647.
int32_t clamp32(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// The status of a motion that ran onto the axis' minus switch (Z: 15) or plus switch (Z: 10).
int32_t minusLimitStatus(int axis) {
    return axis == AxisZ ? dsLimitMinusZ : dsLimitMinusBase + axis;
}
int32_t plusLimitStatus(int axis) {
    return axis == AxisZ ? dsLimitPlusZ : dsLimitPlusBase + axis;
}

// A count outside 1 to 10 falls back to 1 and is not moved to the nearest bound: 11 gives 1, not
// 10. The starters apply it when storing and AlignAxis again when reading.
uint8_t repeatCount(int repeat) {
    return repeat >= 1 && repeat <= 10 ? uint8_t(repeat) : 1;
}

const TAxisCoor AllZero{};
const TAxisCoor AllOne = MakeAxisCoor(1, 1, 1, 1, 1);

} // namespace

// Builds a move of one axis from a logical distance, where negative means towards the minus
// switch. Z is inverted for the card, so AxisMoveRecord(AxisZ, -10) gives Z = 10. An unknown axis
// gives a record with no field set. Values that are already in the card's terms belong in
// AxisFlagRecord, or Z would run the wrong way.
TAxisCoor AxisMoveRecord(int axis, int32_t distance) {
    TAxisCoor record;
    switch (axis) {
    case AxisX:
    case 5: // the A axis travels in the X field
        record.X = distance;
        break;
    case AxisY:
        record.Y = distance;
        break;
    case AxisU:
        record.U = distance;
        break;
    case AxisV:
        record.V = distance;
        break;
    case AxisZ:
        record.Z = clamp32(-int64_t(distance));
        break;
    default:
        break;
    }
    return record;
}

// Unlike AxisMoveRecord this leaves the sign of Z alone. It serves for per-axis switches, as in
// SetZeroAxis, and for distances already counted the card's way, as in the move script and the
// return move of the axis test. It has no case for axis 5.
TAxisCoor AxisFlagRecord(int axis, int32_t flag) {
    TAxisCoor record;
    switch (axis) {
    case AxisX:
        record.X = flag;
        break;
    case AxisY:
        record.Y = flag;
        break;
    case AxisU:
        record.U = flag;
        break;
    case AxisV:
        record.V = flag;
        break;
    case AxisZ:
        record.Z = flag;
        break;
    default:
        break;
    }
    return record;
}

// The spread of three contacts: 1003, 1000 and 1005 give 5. It is answered in 64 bits because the
// distance between two extreme 32-bit values does not fit in 32.
int64_t MaxDifference3(int32_t a, int32_t b, int32_t c) {
    return int64_t(std::max({a, b, c})) - std::min({a, b, c});
}

// ---- Starters ------------------------------------------------------------------------------

bool TWdmDriver::startCommand(uint8_t mode, const char *starter, std::function<void()> store) {
    // The command's parameters are stored first and CommandMode last, so the mode is not announced
    // before the values it needs are in place. The answer is that of handOver.
    return handOver(starter, [this, mode, store = std::move(store)] {
        store();
        StopState = 0; // here, so that a stop before the thread takes the command is kept
        CommandMode = mode;
    });
}

bool TWdmDriver::StartAlign(uint8_t axis, uint8_t direction, int tolerance, int repeat,
                            int32_t backDistance) {
    // Only X and Y can be edge-found: framePosition reads X for AxisX and Y for everything else.
    if (axis > AxisY) {
        WriteLog(Format("wdm : StartAlign refused, axis %d", axis));
        return false;
    }
    return startCommand(cmAlign, "StartAlign", [=, this] {
        ParamAxis = axis;
        ParamDirection = direction;
        // Held, not cut to its low byte: 300 um must not become 44.
        Tolerance = uint8_t(std::clamp(tolerance, 0, int(MaxTolerance)));
        RepeatCount = repeatCount(repeat);
        // ParamValue goes in as the back distance and comes out as the spread of the contacts,
        // once AlignAxis has a pass within tolerance.
        ParamValue = backDistance;
    });
}

// Shared by StartMiddle and StartCentre, which differ only in the command mode and the name in the
// log. Tolerance is not set here, so the edge finds use the value that is already stored.
bool TWdmDriver::startCentring(uint8_t mode, const char *starter, uint8_t axis, uint8_t direction, int repeat,
                               int32_t distance, int32_t backDistance) {
    if (axis > AxisY) {
        WriteLog(Format("wdm : %s refused, axis %d", starter, axis));
        return false;
    }
    return startCommand(mode, starter, [=, this] {
        ParamAxis = axis;
        ParamDirection = direction;
        RepeatCount = repeatCount(repeat);
        ParamDistance = distance;
        ParamValue = backDistance;
    });
}

bool TWdmDriver::StartMiddle(uint8_t axis, uint8_t direction, int repeat, int32_t distance,
                             int32_t backDistance) {
    return startCentring(cmMiddle, "StartMiddle", axis, direction, repeat, distance, backDistance);
}

bool TWdmDriver::StartCentre(uint8_t axis, uint8_t direction, int repeat, int32_t distance,
                             int32_t backDistance) {
    return startCentring(cmCentre, "StartCentre", axis, direction, repeat, distance, backDistance);
}

bool TWdmDriver::StartZeroSearch(uint8_t axisCode) {
    // Codes 0 to 5 name a single axis, 5 being the A axis; 14 asks for X and Y together.
    if (axisCode > 5 && axisCode != 14) {
        WriteLog(Format("wdm : StartZeroSearch refused, axis %d", axisCode));
        return false;
    }
    return startCommand(cmZeroSearch, "StartZeroSearch", [=, this] {
        ParamAxis = axisCode;
        ParamDirection = 1;
        ParamValue = 0;
        SetLimitCheck(false); // the axes may run onto their switches
    });
}

// The counterpart of SetLimitCheck(false) in StartZeroSearch. DoZeroSearch calls it whatever the
// outcome; without it the limit check would stay off for later moves.
void TWdmDriver::EndZeroSearch() {
    SetZeroAxis(AllZero);
    SetLimitCheck(true);
}

// DoZeroSearch calls EndZeroSearch as well when it winds up; the second call only sets the same
// values again.
void TWdmDriver::StopZeroSearch() {
    Stop();
    EndZeroSearch();
}

// ---- Helpers -------------------------------------------------------------------------------

bool TWdmDriver::runMotion(const TAxisCoor &move, int32_t mode) {
    // True means only that no stop was requested. How the motion ended (travel done, contact,
    // limit switch, zero signal) is in Status, which the caller has to compare with what it
    // expects.
    sendMotion(move, mode);
    return WaitMotion() != StopRequested;
}

// Sleeps in slices of at most ReadyDelaySliceMs, so a stop is noticed after the current slice and
// not after the whole pause. Answers false when stopped; with 0 ms it just reports whether a stop
// is pending.
bool TWdmDriver::pauseFor(uint32_t ms) {
    while (ms > 0 && StopState.load() != StopRequested) {
        const uint32_t slice = std::min(ms, ReadyDelaySliceMs);
        Sleep(slice);
        ms -= slice;
    }
    return StopState.load() != StopRequested;
}

bool TWdmDriver::frameRotated() {
    return GetUserRotateOn(GetCurrentUserCoor());
}

// The distance is laid on one machine axis and then turned into the work frame, so in a rotated
// frame both X and Y may be non-zero. Callers pass the same rotated flag on to the motion, since
// such a move needs both axes together.
TAxisCoor TWdmDriver::frameAxisMove(uint8_t axis, int64_t distance, bool rotated) {
    TAxisCoor move = AxisMoveRecord(axis, clamp32(distance));
    if (rotated)
        RotateByUserCoor(0, move.X, move.Y, move.X, move.Y);
    return move;
}

// The position along the work frame's axis: the machine's axis unless the frame is rotated.
int32_t TWdmDriver::framePosition(uint8_t axis, bool rotated) {
    // Mode 1 of RotateByUserCoor undoes the mode 0 used in frameAxisMove. Distances and positions
    // therefore refer to the same frame axis, and a difference of two positions can be handed back
    // as a move.
    TAxisCoor position;
    GetPosition(position);
    if (rotated)
        RotateByUserCoor(1, position.X, position.Y, position.X, position.Y);
    return axis == AxisX ? position.X : position.Y;
}

// Single micrometre steps (towards +sign on the frame's axis) until IsTouching answers `touching`.
// In a rotated frame the steps come from a step generator along the rotated axis; when it runs out
// the stepping ends as if the wire had got there.
bool TWdmDriver::stepUntilTouch(uint8_t axis, int sign, bool touching, bool rotated) {
    if (!rotated) {
        const TAxisCoor step = AxisMoveRecord(axis, sign);
        // The contact is asked for before each step, so nothing moves if the wanted state already
        // holds. Here there is no limit on the number of steps; the loop ends by the contact or by
        // a move that fails.
        while (IsTouching() != touching)
            if (!MoveAndWait(step, skEdge, false))
                return false;
        return true;
    }
    TInterpolation steps;
    // The generator splits a line of 100000 along the frame's axis into single steps, so the wire
    // follows the rotated direction instead of a machine axis.
    steps.SetMove(frameAxisMove(axis, int64_t(sign) * StepRunLength, true), 1);
    while (IsTouching() != touching) {
        const uint8_t code = steps.LinearStep();
        if (code == 0)
            return true;
        TAxisCoor step;
        DecodeStepCode(code, step);
        if (!MoveAndWait(step, skEdge, true))
            return false;
    }
    return true;
}

// ---- Edge find -----------------------------------------------------------------------------

bool TWdmDriver::AlignAxis(uint8_t axis, uint8_t direction, int32_t backDistance) {
    // s is the sign of travel towards the edge: direction 0 searches in plus, anything else in
    // minus. On success the wire stands backDistance away from the mean contact, Status is
    // evAlignEnd and nothing has been posted, so the caller decides what to report.
    const int s = direction == 0 ? 1 : -1;
    const bool rotated = frameRotated();
    SetSpeed(12);
    // A wire already in contact cannot show where the edge begins, so the search ends before any
    // move.
    if (IsTouching()) {
        Status = dsTouch;
        queueResult(evTouch, skEdge);
        return false;
    }

    // Fast approach: the card stops at the first contact.
    SetTouchStop(true);
    // Mode 4 goes with a rotated frame, where X and Y travel together; mode 1 is the plain
    // single-axis move.
    if (!runMotion(frameAxisMove(axis, int64_t(s) * ApproachDistance, rotated), rotated ? 4 : 1))
        return false;
    // The approach ended without a contact, for instance on a limit switch or at the end of its
    // travel. That status is the result.
    if (Status.load() != dsTouch) {
        queueResult(Status.load(), skEdge);
        return false;
    }

    // Passes of three slow contacts, each after backing off.
    const TAxisCoor backOff = frameAxisMove(axis, -int64_t(s) * backDistance, rotated);
    int32_t contacts[3] = {};
    const int passes = repeatCount(RepeatCount.load());
    // Each pass overwrites the contacts of the one before, and the first pass within tolerance
    // ends the loop. If none is, the mean below is taken from the last pass.
    for (int pass = 0; pass < passes; ++pass) {
        int count = 0;
        // Odd phases leave the edge and back off, even phases creep onto it and record the
        // position, which gives three contacts in six phases.
        for (int phase = 1; phase <= 6; ++phase) {
            SetSpeed(6);
            if (phase % 2 == 1) {
                // The wire is still on the edge here, so the stop on contact that was set for the
                // approach has to be off before it moves away.
                SetTouchStop(false);
                // First single steps until the contact opens, then the full back distance from
                // there. Each contact thus starts from a similar gap, wherever the previous one
                // ended.
                bool done = stepUntilTouch(axis, -s, false, rotated);
                if (done) {
                    SetSpeed(5);
                    done = MoveAndWait(backOff, skEdge, rotated);
                }
                if (!done) {
                    queueResult(evTouch, skEdge);
                    return false;
                }
                // Sounds through the pause below, after the odd phases only. The failure returns
                // above come before it is switched on, so they cannot leave it sounding.
                SetBuzzer(true);
            } else {
                if (!stepUntilTouch(axis, s, true, rotated)) {
                    queueResult(evTouch, skEdge);
                    return false;
                }
                contacts[count++] = framePosition(axis, rotated);
            }
            pauseFor(300);
            SetBuzzer(false);
        }
        const int64_t spread = MaxDifference3(contacts[0], contacts[1], contacts[2]);
        // A tolerance of 0 asks for three identical contacts.
        if (spread <= Tolerance.load()) {
            ParamValue = int32_t(spread);
            break;
        }
    }

    // To the mean contact and the back distance away from the edge.
    SetTouchStop(false);
    SetTouchLatch(0);
    const int64_t mean = (int64_t(contacts[0]) + contacts[1] + contacts[2]) / 3;
    // The wire stands at the last contact, so the move is counted from contacts[2]. With contacts
    // 1000, 1003 and 1005, s = 1 and a back distance of 200, the mean is 1002 and the increment
    // 1002 - 1005 - 200 = -203, which ends at 802.
    const int64_t increment = mean - contacts[2] - int64_t(s) * backDistance;
    SetSpeed(5);
    if (!MoveAndWait(frameAxisMove(axis, increment, rotated), skEdge, rotated)) {
        // A status was posted by the move; a stop is reported with the status it left.
        if (StopState.load() == StopRequested)
            queueResult(Status.load(), skEdge);
        return false;
    }
    Status = evAlignEnd;
    return true;
}

void TWdmDriver::DoAlign() {
    // Posts only the success; AlignAxis deals with its own failures.
    if (AlignAxis(ParamAxis.load(), ParamDirection.load(), ParamValue.load()))
        queueResult(Status.load(), skEdge);
}

// ---- Centring ------------------------------------------------------------------------------

bool TWdmDriver::FindMiddle(uint8_t axis, uint8_t direction, int32_t distance, int32_t backDistance,
                            int kind) {
    // Finds the edge in the given direction, then the opposite one, and goes halfway between the
    // two rest positions. Both rest positions are backed off by the same distance, so it cancels
    // out: edges at 5000 and -5000 with 200 back give 4800 and -4800, middle 0, and a last move of
    // 4800. Success is left in Status and not posted, because DoCentre needs two such runs for one
    // result.
    const bool rotated = frameRotated();
    if (!AlignAxis(axis, direction, backDistance))
        return false;
    const int32_t first = framePosition(axis, rotated);
    // A head start towards the opposite edge, against the first search direction. With 0 or a
    // negative distance it is skipped and AlignAxis covers the whole way.
    if (distance > 0) {
        SetSpeed(12);
        const int64_t away = direction == 0 ? -int64_t(distance) : int64_t(distance);
        if (!MoveAndWait(frameAxisMove(axis, away, rotated), kind, rotated))
            return false;
    }
    pauseFor(1000);
    if (!AlignAxis(axis, direction == 0 ? 1 : 0, backDistance))
        return false;
    const int32_t second = framePosition(axis, rotated);
    const int64_t middle = (int64_t(first) + second) / 2; // truncated toward zero
    SetSpeed(12);
    // Along the frame's axis, like the edge finds: in a rotated frame the machine's axis would miss.
    if (!MoveAndWait(frameAxisMove(axis, middle - second, rotated), kind, rotated))
        return false;
    Status = evMiddleEnd;
    return true;
}

void TWdmDriver::DoMiddle() {
    // The arguments are read before the call, so the spread that the first edge find writes into
    // ParamValue does not change the back distance of the second.
    if (FindMiddle(ParamAxis.load(), ParamDirection.load(), ParamDistance.load(), ParamValue.load(),
                   skMiddle))
        queueResult(Status.load(), skMiddle);
}

void TWdmDriver::DoCentre() {
    // Taken once: the edge finds leave their spread in ParamValue.
    const uint8_t axis = ParamAxis.load(), direction = ParamDirection.load();
    const int32_t distance = ParamDistance.load(), backDistance = ParamValue.load();
    if (!FindMiddle(axis, direction, distance, backDistance, skCenter))
        return;
    pauseFor(1000);
    // The second axis starts from the middle of the first and reuses its direction and distances.
    // evCenterEnd is posted only when both have succeeded.
    if (!FindMiddle(axis == AxisX ? AxisY : AxisX, direction, distance, backDistance, skCenter))
        return;
    Status = evCenterEnd;
    queueResult(evCenterEnd, skCenter);
}

// ---- Zero search ---------------------------------------------------------------------------

struct TWdmDriver::TZeroSettings {
    // Distances are in the logical sense of AxisMoveRecord: positive leads away from the minus
    // switch. DoZeroSearch hands each of these starting values to ReadSettingValue and keeps the
    // answer.
    int SeachSpeed = 10;
    int32_t SearchDist = 5000;
    int32_t XZeroCoor = 0;
    int32_t YZeroCoor = 25000;
    int32_t BackDisk = 200;
    int32_t ZBackDist = 500;
    int32_t UVBackDist = 500;
};

namespace {

constexpr int SearchEnded = -1; // posted or stopped: the whole command ends

} // namespace

// Picks the search by axis code: X and Y look for a zero signal, Z uses its minus switch, and U
// and V do one or the other depending on the machine type. Every branch falls through to
// EndZeroSearch, which turns the limit check on again; an early return added here would skip that.
void TWdmDriver::DoZeroSearch() {
    // Read at every search: the machine-parameter dialog may have changed them.
    const TIniFile ini(ResolvePath("JQVidu.ini"));
    TZeroSettings zs;
    zs.SeachSpeed = ReadSettingValue(ini, "Zero", "SeachSpeed", zs.SeachSpeed);
    zs.SearchDist = ReadSettingValue(ini, "Zero", "SearchDist", zs.SearchDist);
    zs.XZeroCoor = ReadSettingValue(ini, "Zero", "XZeroCoor", zs.XZeroCoor);
    zs.YZeroCoor = ReadSettingValue(ini, "Zero", "YZeroCoor", zs.YZeroCoor);
    zs.BackDisk = ReadSettingValue(ini, "Zero", "BackDisk", zs.BackDisk);
    zs.ZBackDist = ReadSettingValue(ini, "Zero", "ZBackDist", zs.ZBackDist);
    zs.UVBackDist = ReadSettingValue(ini, "Zero", "UVBackDist", zs.UVBackDist);

    const int code = ParamAxis.load();
    const int32_t motor = GetMotorState();
    // A non-zero motor state is posted as the result itself and no axis is moved.
    if (motor != 0) {
        queueResult(motor, skZero);
    } else if (code == AxisX || code == AxisY || ((code == AxisU || code == AxisV) && GetMachineType() < 5)) {
        const int result = zeroSignalSearch(code, zs);
        if (result != SearchEnded)
            queueResult(result, skZero);
    } else if (code == AxisU || code == AxisV || code == AxisZ) {
        limitSwitchSearch(code, zs);
    } else if (code == 5) {
        axisAZeroSearch();
    } else if (code == 14) {
        // Y and X are each searched twice in turn. Only the result of the last search is posted; a
        // fine search that missed the mark in an earlier round does not break the sequence,
        // SearchEnded does.
        static constexpr int order[] = {AxisY, AxisX, AxisY, AxisX};
        int result = SearchEnded;
        for (int axis : order)
            if ((result = zeroSignalSearch(axis, zs)) == SearchEnded)
                break;
        if (result != SearchEnded)
            queueResult(result, skZero);
    }
    EndZeroSearch();
}

// Runs to the minus switch, then forward to the zero mark, back off and creeps onto the mark again.
// Answers the result of the fine search (102 not found, 103 found, or its status), not yet posted,
// or SearchEnded.
int TWdmDriver::zeroSignalSearch(int axis, const TZeroSettings &zs) {
    const TAxisCoor toMinus = AxisMoveRecord(axis, -ApproachDistance);
    if (!CheckUVProtect(toMinus)) {
        queueResult(dsUVProtect, statusKind());
        return SearchEnded;
    }
    // A move that stops where the axis' zero signal appears; false when stopped.
    auto watchedMove = [&](int64_t distance, int speed) {
        // The zero watch is armed for this axis alone. It stays armed after the move, which is why
        // the back-off further down clears it first.
        SetZeroLatch(AllZero);
        SetZeroAxis(AxisFlagRecord(axis, 1));
        SetSpeed(speed);
        const bool ran = runMotion(AxisMoveRecord(axis, clamp32(distance)), 1);
        SetZeroLatch(AllOne);
        return ran;
    };

    SetSpeed(13);
    if (!runMotion(toMinus, 3))
        return SearchEnded;
    // Only the axis' own minus switch is a valid starting point, because the search distance is
    // counted from there.
    if (Status.load() != minusLimitStatus(axis)) {
        queueResult(Status.load(), skZero);
        return SearchEnded;
    }

    Status = 0;
    pauseFor(500);
    // The search distance is extended by the expected place of the mark. With the starting
    // settings Y may travel 5000 + 25000 = 30000, X 5000 + 0 = 5000, and U and V just 5000.
    const int64_t search = int64_t(zs.SearchDist) + (axis == AxisX   ? zs.XZeroCoor
                                                     : axis == AxisY ? zs.YZeroCoor
                                                                     : 0);
    if (!watchedMove(search, zs.SeachSpeed))
        return SearchEnded;
    // The whole distance was travelled without a signal. This is posted here and ends the command,
    // unlike a miss in the fine search, which is returned to the caller.
    if (Status.load() == dsMoveEnd) {
        Status = 0;
        pauseFor(100);
        queueResult(evZeroNotFound, skZero);
        return SearchEnded;
    }
    if (Status.load() != dsZeroSignalBase + axis) {
        queueResult(Status.load(), skZero);
        return SearchEnded;
    }

    Status = 0;
    pauseFor(1000);
    // With the watch still armed, the back-off could be ended by the very mark it is leaving.
    SetZeroAxis(AllZero);
    SetSpeed(5);
    if (!runMotion(AxisMoveRecord(axis, -zs.BackDisk), 1))
        return SearchEnded;
    // Reaching the minus switch is accepted as well: with a mark 150 from the switch and a
    // back-off of 200, the switch comes first.
    if (Status.load() != dsMoveEnd && Status.load() != minusLimitStatus(axis)) {
        queueResult(Status.load(), skZero);
        return SearchEnded;
    }

    Status = 0;
    pauseFor(500);
    // Twice the back-off, so that the mark lies about midway: 200 back, then up to 400 forward at
    // the lowest speed used here.
    if (!watchedMove(2 * int64_t(zs.BackDisk), 1)) {
        Status = 0;
        return SearchEnded;
    }
    pauseFor(100);
    const int32_t status = Status.load();
    Status = 0;
    if (status == dsMoveEnd)
        return evZeroNotFound;
    if (status == dsZeroSignalBase + axis)
        return evZeroDone;
    return status;
}

// Runs onto the minus switch, backs off, and twice more onto it at lower speeds; a switch still
// pressed 10 um before the point it let go of is not found (102).
void TWdmDriver::limitSwitchSearch(int axis, const TZeroSettings &zs) {
    const int32_t limit = minusLimitStatus(axis);
    const int32_t back = axis == AxisZ ? zs.ZBackDist : zs.UVBackDist;
    // False when the command ends here; unexpected statuses are posted.
    auto expect = [&](int32_t status) {
        // Answers whether the last motion ended as planned. Used after runMotion, which has
        // already dealt with a stop.
        if (Status.load() == status)
            return true;
        queueResult(Status.load(), skZero);
        return false;
    };
    // A positive distance leads away from the minus switch on every axis, since AxisMoveRecord
    // takes care of the inverted Z.
    auto backOff = [&](int32_t distance) {
        SetZeroLatch(AllZero);
        SetSpeed(5);
        const bool ran = runMotion(AxisMoveRecord(axis, distance), 1);
        SetZeroLatch(AllOne);
        return ran && expect(dsMoveEnd);
    };

    SetSpeed(13);
    if (!runMotion(AxisMoveRecord(axis, -ApproachDistance), 3) || !expect(limit))
        return;
    Status = 0;
    pauseFor(1000);
    if (!backOff(1000))
        return;
    pauseFor(500);
    // The first pass runs onto the switch at speed 3, backs off 1000 and tests that the switch has
    // let go. The second runs at speed 2 and backs off by the configured distance, which is where
    // the axis is left.
    for (int pass = 0; pass < 2; ++pass) {
        SetSpeed(pass == 0 ? 3 : 2);
        if (!runMotion(AxisMoveRecord(axis, -ApproachDistance), 3) || !expect(limit))
            return;
        pauseFor(500);
        if (!backOff(pass == 0 ? 1000 : back))
            return;
        if (pass == 0) {
            SetSpeed(2);
            if (!runMotion(AxisMoveRecord(axis, -10), 3))
                return;
            // After backing off 1000, ten more towards the switch must still be free travel.
            // Meeting the limit here means the switch has not released, so its position cannot be
            // relied on.
            if (Status.load() == limit) {
                queueResult(evZeroNotFound, skZero);
                return;
            }
            if (!expect(dsMoveEnd))
                return;
        } else {
            queueResult(evZeroDone, skZero);
        }
        pauseFor(500);
    }
    Status = 0;
}

// The A axis finds its zero by itself once started; its input tells when it got there.
void TWdmDriver::axisAZeroSearch() {
    ModifyPortBits(PortAxisA, 0, BitAZeroStart);
    // Gives the axis two seconds before the input is first read, so its state at the moment of
    // starting is not taken for an arrival.
    pauseFor(2000);
    int result;
    for (;;) {
        // A cleared bit means the zero has been reached. It is tested before the stop, so an
        // arrival counts even if a stop came in at the same time. There is no time limit: the loop
        // ends by one or the other.
        if ((ReadPort(PortAxisA) & BitANotAtZero) == 0) {
            result = evZeroDone;
            break;
        }
        if (StopState.load() == StopRequested) {
            result = evCutStopped;
            break;
        }
        pauseFor(100);
    }
    // Takes back the start signal with the two masks swapped; both ways out of the loop pass
    // through here.
    ModifyPortBits(PortAxisA, BitAZeroStart, 0);
    queueResult(result, skZMove);
    Status = 0;
}

// ---- Move script ---------------------------------------------------------------------------

bool TWdmDriver::StartMoveScript(const std::string &fileName, uint8_t axis) {
    return startCommand(cmMoveScript, "StartMoveScript", [=, this] {
        scriptFile_ = fileName;
        ParamAxis = axis;
    });
}

void TWdmDriver::DoMoveScript() {
    std::string fileName;
    {
        // The file name is a string and cannot be read in one piece like the numeric parameters,
        // so it is copied under the lock. The lock is released before the file is read and the
        // moves run.
        std::lock_guard<std::mutex> lock(commandMutex_);
        fileName = scriptFile_;
    }
    const TMoveList list(fileName);
    const uint8_t axis = ParamAxis.load();
    bool failed = false;
    for (int index = 0; index < list.Count() && !failed; ++index) {
        TMoveItem item;
        list.GetItem(index, item);
        // Pauses are filtered by axis too, so an item for another axis does not even cost time.
        if (item.Axis != axis)
            continue;
        if (item.Kind == TMoveList::KindMove) {
            // Shown while the step runs, not after the script.
            MainWindow.Post(evScriptStep, item.Value);
            const TAxisCoor move = AxisFlagRecord(item.Axis, item.Value); // Z as written
            TAxisCoor position;
            GetPosition(position);
            if (move.X != 0 || move.Y != 0 || move.U != 0 || move.V != 0)
                BeginSpeedRamp();
            StartCoorWatch(item.Axis, 100, position);
            // A failed move ends the script without evMeasureEnd; a list with no items for this
            // axis posts it straight away.
            failed = !MoveAndWait(move, skScript, false);
            StopCoorWatch();
        } else {
            MainWindow.Post(evScriptPause, item.Value);
            // Values below 1 are read as 100 ms, which also keeps a negative one from turning into
            // a huge unsigned pause.
            pauseFor(item.Value < 1 ? 100 : uint32_t(item.Value));
            EndSpeedRamp();
            if (StopState.load() != 0)
                break;
        }
    }
    StopCoorWatch();
    if (!failed)
        queueResult(evMeasureEnd, skScript);
}

// ---- Taper calibration ---------------------------------------------------------------------

void TaperTestRecord(int axis, int direction, bool onXY, TAxisCoor &record, double t) {
    // Rounds t and signs it by table and direction: for direction 0 the XY side gets the negative
    // value and the UV side the positive one, otherwise the reverse. So t = 1234.6 on X with
    // direction 0 gives X = -1235, and on the UV side U = 1235.
    record = TAxisCoor{};
    const double held = std::clamp(std::nearbyint(t), double(std::numeric_limits<int32_t>::min()),
                                   double(std::numeric_limits<int32_t>::max()));
    // An infinite t has been held at the 32-bit bound by the clamp, but a NaN passes through it
    // and must not be converted to an integer; it becomes 0.
    const int32_t value = std::isfinite(held) ? int32_t(held) : 0;
    const int32_t minus = clamp32(-int64_t(value));
    if (onXY) {
        const int32_t v = direction == 0 ? minus : value;
        (axis == AxisX ? record.X : record.Y) = v;
    } else {
        const int32_t v = direction == 0 ? value : minus;
        (axis == AxisX ? record.U : record.V) = v;
    }
}

bool TWdmDriver::StartTaperTest(uint8_t axis, uint8_t direction, int32_t backDistance, double heightMm,
                                double lengthMm, double angleDeg) {
    if (axis > AxisY) {
        WriteLog(Format("wdm : StartTaperTest refused, axis %d", axis));
        return false;
    }
    return startCommand(cmTaperTest, "StartTaperTest", [=, this] {
        ParamAxis = axis;
        ParamDirection = direction;
        ParamValue = backDistance;
        // Held to 10 to 270 mm. The finite test comes first because clamping a NaN would leave it
        // a NaN.
        ParamHeight = std::isfinite(heightMm) ? std::clamp(heightMm, 10.0, 270.0) : 10.0;
        ParamLength = lengthMm;
        ParamAngle = angleDeg;
    });
}

bool TWdmDriver::taperTilt(int axis, int direction, bool onXY, double t) {
    TAxisCoor record;
    TaperTestRecord(axis, direction, onXY, record, t);
    SetSpeed(14);
    return MoveAndWait(record, skEdge, false);
}

void TWdmDriver::taperTestFailed() {
    WriteLog("wdm : Taper test failed");
    queueResult(evStatusError, skTaperCal);
}

// Touches the same edge with the wire upright, tilted one way and tilted the other, and works out
// HA and HP from the shifts. The first pass uses a fixed tilt; the second repeats it with the tilt
// that the wanted angle needs, using HP from the first. The work is done on a local copy that is
// stored only at the end, so a failure leaves the stored taper parameters as they were.
void TWdmDriver::DoTaperTest() {
    const uint8_t axis = ParamAxis.load(), direction = ParamDirection.load();
    const uint8_t other = direction == 0 ? 1 : 0;
    const int32_t back = ParamValue.load();
    const double height = ParamHeight.load();
    const double tanAngle = std::tan(ParamAngle.load() * M_PI / 180.0);
    TTaperPar par;
    GetTaperPar(par);
    par.HB = height * 1000.0;
    par.HC = 0;
    par.HD = ParamLength.load() * 1000.0;
    // Without a tilt in the second pass there is nothing to measure.
    if (!std::isfinite(tanAngle) || tanAngle == 0) {
        taperTestFailed();
        return;
    }
    const bool rotated = frameRotated();
    double tilt = 10000;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            // For an angle of 3 degrees and HP + HD = 100000 this is about 5241. A tilt that
            // rounds to 0 would move nothing, and one beyond 32 bits would be cut short, so both
            // end the calibration.
            tilt = std::fabs(tanAngle * (par.HP + par.HD));
            if (!std::isfinite(tilt) || std::nearbyint(tilt) == 0 ||
                tilt > double(std::numeric_limits<int32_t>::max())) {
                taperTestFailed();
                return;
            }
        }
        auto touch = [&](int32_t &contact, uint32_t before) {
            if (before > 0)
                pauseFor(before);
            if (!AlignAxis(axis, direction, back))
                return false;
            pauseFor(100);
            contact = framePosition(axis, rotated);
            return true;
        };
        int32_t c1 = 0, c2 = 0, c3 = 0;
        // With direction 0 and a tilt T, U or V stands at +T for the second contact and -T for the
        // third, and is back at 0 after the pass. Before each tilt the XY side draws back by T,
        // away from the edge. The order matters: leaving out one of these moves would carry a tilt
        // into the next contact or pass.
        if (!touch(c1, 0) || !taperTilt(axis, direction, true, tilt) ||
            !taperTilt(axis, direction, false, tilt))
            return;
        if (!touch(c2, 500) || !taperTilt(axis, other, false, tilt) ||
            !taperTilt(axis, direction, true, tilt) || !taperTilt(axis, other, false, tilt))
            return;
        if (!touch(c3, 500) || !taperTilt(axis, direction, true, tilt) ||
            !taperTilt(axis, direction, false, tilt))
            return;
        const double d1 = (double(c1) - c3) / 1000.0, d2 = (double(c2) - c1) / 1000.0;
        // d2 - d1 is the divisor of both formulas below. Under 0.001 mm the two tilts gave no
        // usable difference.
        if (std::fabs(d2 - d1) < 0.001) {
            taperTestFailed();
            return;
        }
        par.HA = std::fabs(height * d1 / (d2 - d1)) * 1000.0;
        // Worked in mm and stored in um. With height 100, tilt 10000, d1 = 4 and d2 = 6, HA is 100
        // * 4 / 2 = 200 mm, stored as 200000; HP is 100 * 10 / 2 = 500 mm, so 500000 less HD.
        par.HP = std::fabs(height * (tilt / 1000.0) / (d2 - d1)) * 1000.0 - par.HD;
        if (!std::isfinite(par.HA) || !std::isfinite(par.HP)) {
            taperTestFailed();
            return;
        }
        if (pass == 0)
            pauseFor(500);
    }
    SetTaperPar(par);
    Status = evTaperCalEnd;
    queueResult(evTaperCalEnd, skTaperCal);
}

// ---- Axis test -----------------------------------------------------------------------------

bool TWdmDriver::StartAxisTest(int32_t axisMask) {
    return startCommand(cmAxisTest, "StartAxisTest", [=, this] { ParamValue = axisMask; });
}

void TWdmDriver::DoAxisTest() {
    const int32_t mask = ParamValue.load();
    if (mask <= 0)
        return;
    // The mask is read by its decimal digits, from ten thousands down to units: X, Y, U, V, Z. So
    // 10100 selects X and U. Any positive mask selects at least one axis, so the endless loop
    // below has something to move.
    const bool selected[5] = {mask / 10000 >= 1, mask % 10000 / 1000 >= 1, mask % 1000 / 100 >= 1,
                              mask % 100 / 10 >= 1, mask % 10 > 0};
    TAxisCoor start;
    GetPosition(start);
    // The test runs onto the switches on purpose. Both ways out from here on turn the check back
    // on.
    SetLimitCheck(false);
    const TAxisCoor probe =
        MakeAxisCoor(0, 0, selected[AxisU] ? ApproachDistance : 0, selected[AxisV] ? ApproachDistance : 0, 0);
    if (!CheckUVProtect(probe)) {
        SetLimitCheck(true);
        queueResult(dsUVProtect, statusKind());
        return;
    }
    // False when the test ends here; unexpected statuses are posted.
    auto run = [&](const TAxisCoor &move, std::initializer_list<int32_t> expected) {
        if (!runMotion(move, 1))
            return false;
        for (int32_t status : expected)
            if (Status.load() == status)
                return true;
        queueResult(Status.load(), skMove);
        return false;
    };
    bool going = true;
    // Repeats over the selected axes until a stop or an unexpected status; there is no result for
    // a normal end.
    while (going) {
        for (int axis = AxisX; axis <= AxisZ && going; ++axis) {
            if (!selected[axis])
                continue;
            const int32_t minus = minusLimitStatus(axis), plus = plusLimitStatus(axis);
            SetSpeed(15);
            // The chain breaks off at the first part that fails, so a stop during a pause prevents
            // the next run.
            going = run(AxisMoveRecord(axis, -ApproachDistance), {minus}) && pauseFor(1000) &&
                    run(AxisMoveRecord(axis, ApproachDistance), {plus}) && pauseFor(1000);
            if (going) {
                TAxisCoor now;
                GetPosition(now);
                // The way back in the card's own terms: no inversion of Z.
                const int64_t back = int64_t(GetAxisValue(axis, start)) - GetAxisValue(axis, now);
                // Meeting either switch on the way back is not an error here, and the test goes on
                // with the next axis.
                going = run(AxisFlagRecord(axis, clamp32(back)), {dsMoveEnd, minus, plus});
            }
        }
        going = going && pauseFor(1000);
    }
    SetLimitCheck(true);
}
