/*
 * Plays the motion card in software: it takes control codes with byte records, keeps positions,
 * ports, switches and contacts, and answers with status words. DeviceIoControl first brings the
 * card up to the present time, checks the record sizes, then lets handle arm a move or hold a step
 * code. An armed move starts once its record, the motion mode and the open gate are all there,
 * whichever call comes last. Motions run to their end at once in Immediate mode, or by elapsed
 * ticks in Clocked mode, and each end stores a status and raises the caller's event. All state
 * sits behind mutex_, which is not recursive: the public calls lock it, and the helpers that touch
 * state expect it held.
 */
#include "machine/SimulatedCard.h"

#include "machine/LogUnit.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

// What each control code carries: bytes in (one or two accepted sizes) and bytes out.
struct TCodeShape {
    uint32_t code;
    size_t in;
    // Equal to `in` where one size is accepted; IOCTL_AXIS_MODES takes a full axis record or a
    // single 4-byte value.
    size_t inAlt;
    size_t out;
};

constexpr size_t C = AxisCoorBytes;
// A code has to stand here to be accepted at all: DeviceIoControl refuses one without a row even
// if handle has a case for it. The sizes also guard the buffers, since handle reads and writes
// them without checking lengths again.
constexpr TCodeShape codeShapes[] = {
    {IOCTL_SET_EVENT_HANDLE, 4, 4, 0},
    {IOCTL_PUT_STEP_CODE, 4, 4, 0},
    {IOCTL_READ_STATUS, 0, 0, 4},
    {IOCTL_GET_POSITION, 0, 0, C},
    {IOCTL_SEND_MOVE, C, C, 0},
    {IOCTL_WRITE_PORT, PortWriteBytes, PortWriteBytes, 0},
    {IOCTL_READ_PORT, 4, 4, 4},
    {IOCTL_SET_UV_ZERO, C, C, 0},
    {IOCTL_SET_SHORT_DATA, C, C, 0},
    {IOCTL_GET_SHORT_DATA, 0, 0, C},
    {IOCTL_LOAD_DRIVER_BLOCK, DriverBlockBytes, DriverBlockBytes, 0},
    {IOCTL_SAVE_DRIVER_BLOCK, 0, 0, DriverBlockBytes},
    {IOCTL_SET_RETURN_MODE, 4, 4, 0},
    {IOCTL_MOTOR_INT_OFFSET, C, C, 0},
    {IOCTL_MOTOR_MOVE_DIR, C, C, 0},
    {IOCTL_MOTOR_CLOCK_DIR, C, C, 0},
    {IOCTL_MOTOR_PULSE_UM, C, C, 0},
    {IOCTL_PITCH_STATE, C, C, 0},
    {IOCTL_PITCH_X, PitchTableBytes, PitchTableBytes, 0},
    {IOCTL_PITCH_Y, PitchTableBytes, PitchTableBytes, 0},
    {IOCTL_PITCH_U, PitchTableBytes, PitchTableBytes, 0},
    {IOCTL_PITCH_V, PitchTableBytes, PitchTableBytes, 0},
    {IOCTL_MOTOR_SETUP_DONE, 0, 0, 0},
    {IOCTL_SET_TOUCH_LATCH, 4, 4, 0},
    {IOCTL_SET_TOUCH_STOP, 4, 4, 0},
    {IOCTL_SET_ZERO_LATCH, C, C, 0},
    {IOCTL_SET_OVERLOADS, C, C, 0},
    {IOCTL_SET_ZERO_AXIS, C, C, 0},
    {IOCTL_SET_POSITION, C, C, 0},
    {IOCTL_IS_READY, 0, 0, 4},
    {IOCTL_SET_MOTION_MODE, 4, 4, 0},
    {IOCTL_GET_MOTOR_STATE, 0, 0, 4},
    {IOCTL_SET_LIMIT_CHECK, 4, 4, 0},
    {IOCTL_SET_MOTION_GATE, 4, 4, 0},
    {IOCTL_GET_CUT_STATE, 0, 0, DriverCutStateBytes},
    {IOCTL_CLEAR_STATUS, 0, 0, 0},
    {IOCTL_IS_TOUCHING, 0, 0, 4},
    {IOCTL_SOFT_LIMIT_FORWARD, C, C, 0},
    {IOCTL_SOFT_LIMIT_BACK, C, C, 0},
    {IOCTL_SOFT_LIMIT_MODE, 4, 4, 0},
    {IOCTL_TEST_SOFT_LIMITS, C, C, 4},
    {IOCTL_GET_UV_ZERO, 0, 0, C},
    {IOCTL_SET_FEED_DIVISOR, 4, 4, 0},
    {IOCTL_AXIS_MODES, C, 4, 0},
    {IOCTL_AXIS_EXCHANGE, 4, 4, 0},
    {IOCTL_SEND_ROTATED_MOVE, C, C, 0},
    {IOCTL_MACHINE_FLAG, 4, 4, 0},
    {IOCTL_PITCH_VER_Y_X, PitchTableBytes, PitchTableBytes, 0},
    {IOCTL_PITCH_VER_STATE, C, C, 0},
    {IOCTL_PITCH_VER_X, PitchTableBytes, PitchTableBytes, 0},
    {IOCTL_PITCH_VER_Y, PitchTableBytes, PitchTableBytes, 0},
    {IOCTL_PITCH_VER_Z, PitchTableBytes, PitchTableBytes, 0},
    {IOCTL_SET_A_POSITION, 4, 4, 0},
    {IOCTL_GET_A_POSITION, 0, 0, 4},
    {IOCTL_MOTOR_A, C, C, 0},
    {IOCTL_PITCH_A, PitchTableBytes, PitchTableBytes, 0},
    {IOCTL_SEND_Z_MOVE, 4, 4, 0},
    {IOCTL_COMMIT_MOTOR_SETUP, 4, 4, 0},
};

// Null means the card does not know the code, and the call is then refused.
const TCodeShape *findShape(uint32_t code) {
    for (const TCodeShape &shape : codeShapes)
        if (shape.code == code)
            return &shape;
    return nullptr;
}

constexpr uint16_t PortVersion = 0x123;
constexpr uint16_t PortUVProtect = 0x220;
constexpr uint16_t PortHardware = 0x228;
constexpr uint16_t PortWire = 0x229;
constexpr uint16_t PortAxisA = 0x22C;
constexpr uint8_t BitUVProtect = 0x40;
// Inputs and outputs are separate arrays, so the same bit of PortWire has two meanings: 0x04 read
// from the input says that power is present, while 0x04 written to the output stops the wire.
constexpr uint8_t BitPower = 0x04;
constexpr uint8_t BitWireWhole = 0x10;
constexpr uint8_t BitDrum = 0x20;
constexpr uint8_t BitWireDrive = 0x04; // output: clear = the wire runs
constexpr uint8_t BitAZeroStart = 0x40;
constexpr uint8_t BitANotAtZero = 0x10;
// The low four bits hold the speed level inverted, see speedLevel.
constexpr uint16_t PortSpeed = 0x236;

using TAxes = std::array<int32_t, TSimulatedCard::AxisCount>;

// The record has no A axis, so A becomes 0: a move built from it leaves A where it stands.
TAxes fromCoor(const TAxisCoor &c) {
    return {c.X, c.Y, c.U, c.V, c.Z, 0};
}

TAxisCoor readCoor(const uint8_t *in) {
    return AxisCoorFromBytes(in);
}

void writeCoor(const TAxisCoor &c, uint8_t *out) {
    AxisCoorToBytes(c, out);
}

// The driver inverts Z in its move records: its Z minus switch lies on the card's plus side.
int32_t limitMinusStatus(int axis) {
    return axis == AxisZ ? dsLimitPlusZ : dsLimitMinusBase + axis;
}
// Because of that inversion, Z pressed at its plus end reports dsLimitMinusZ, while X, Y, U and V
// report their own side as base plus axis number.
int32_t limitPlusStatus(int axis) {
    return axis == AxisZ ? dsLimitMinusZ : dsLimitPlusBase + axis;
}

TAxisCoor toCoor(const std::array<int32_t, 5> &v) {
    return MakeAxisCoor(v[0], v[1], v[2], v[3], v[4]);
}

// The power failure from outside: the handler only sets this flag, the card's poll takes it.
std::atomic<bool> powerSignal{false};
// A signal handler may touch an atomic only if it is lock-free; with a hidden lock, a signal
// arriving while the poll holds that lock would hang the process.
static_assert(std::atomic<bool>::is_always_lock_free);

// Logging or locking mutex_ is not allowed inside a signal handler, so the work is left to
// pollLocked.
extern "C" void onPowerSignal(int) {
    powerSignal.store(true);
}

// A held step code is looked at again after this long at most, so the reader sees a stop soon.
constexpr uint32_t MaxCutStateWaitMs = 10;

} // namespace

// Shortens a value from a settings file for the log. The cut is moved back off UTF-8 continuation
// bytes so that no character is split: with a two-byte character at bytes 39 and 40, byte 40 is a
// continuation, so 39 bytes are kept and "..." follows.
std::string LogValueText(const std::string &text) {
    constexpr size_t Shown = 40;
    if (text.size() <= Shown)
        return text;
    size_t end = Shown;
    while (end > 0 && (uint8_t(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "...";
}

namespace {

// An integer of `[Device]`, held to its range with a log line when it lies outside; a value that
// is no integer gives the default, also with a log line.
int deviceSetting(const TIniFile &ini, const char *key, int def, int low, int high) {
    int value = def;
    // A missing key and an empty value both read as empty text here and give the default without a
    // log line.
    const std::string text = ini.ReadString("Device", key, "");
    if (!text.empty() && !ini.TryReadInteger("Device", key, value)) {
        // Set again because the failed read had `value` as its target.
        value = def;
        WriteLog(Format("sim : [Device] %s=%s cannot be read, %d used", key, LogValueText(text),
                        std::clamp(def, low, high)));
    }
    // The default is held to the range too. With a range of 0 to 1, a value of 5 gives 1 and -3
    // gives 0.
    const int held = std::clamp(value, low, high);
    if (held != value)
        WriteLog(Format("sim : [Device] %s=%d out of range, %d used", key, value, held));
    return held;
}

} // namespace

// The state block has its full size from the start and a load replaces it with a record of the
// same size, so saving it fills the caller's buffer exactly, even before any load.
TSimulatedCard::TSimulatedCard() : stateBlock_(DriverBlockBytes, 0) {
    // A healthy, powered machine: power present, wire whole, a current card.
    inputs_[PortVersion] = 6;
    inputs_[PortWire] = BitPower | BitWireWhole;
    inputs_[PortHardware] = 0x01;
    // The drum counts elapsed time from here; without a first tick the first poll would take the
    // whole tick count as running time.
    drumTick_ = GetTickCount();
}

TSimulatedCard::~TSimulatedCard() {
    {
        // The flag is set under the lock so that the poller cannot miss it between testing it and
        // going to sleep. The lock is released before the join, because the poller needs it to
        // leave its wait.
        std::lock_guard<std::mutex> lock(mutex_);
        pollerStop_ = true;
    }
    pollerWake_.notify_all();
    if (poller_.joinable())
        poller_.join();
}

bool TSimulatedCard::DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                                     size_t &returned) {
    returned = 0;
    if (code == IOCTL_GET_CUT_STATE) {
        // A paced card answers once the held step code is due, as a cut's feed would take it.
        uint32_t waitMs = 0;
        {
            // The wait is worked out under the lock but slept without it, so that a stop, a gate
            // change or the poller can get in meanwhile. Everything is looked at afresh after the
            // sleep.
            std::lock_guard<std::mutex> lock(mutex_);
            pollLocked();
            waitMs = pacedWaitMs();
        }
        if (waitMs > 0)
            Sleep(waitMs);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Time is settled before the code is looked at, so a status or position read shows what the
    // motion has reached by now, and a new setting does not apply to time already past.
    pollLocked();
    // Counted before any check, so CallCount includes refused and failed calls, while LastInput
    // keeps records that passed the checks.
    ++calls_[code];
    const TCodeShape *shape = findShape(code);
    if (!shape || (inSize != shape->in && inSize != shape->inAlt) || outSize != shape->out)
        return false;
    if ((inSize > 0 && !in) || (outSize > 0 && !out))
        return false;
    auto failing = failing_.find(code);
    // A count above zero runs down and then removes itself: FailCode(code, 2) fails two calls and
    // the third works. A count of zero is not run down and fails the code until ClearFailures.
    if (failing != failing_.end()) {
        if (failing->second > 0 && --failing->second == 0)
            failing_.erase(failing);
        return false;
    }
    const auto *inBytes = static_cast<const uint8_t *>(in);
    // Kept even for codes that handle merely accepts, which lets LastInput show what was sent for
    // them.
    lastInput_[code].assign(inBytes, inBytes + inSize);
    return handle(code, inBytes, inSize, static_cast<uint8_t *>(out), outSize, returned);
}

bool TSimulatedCard::handle(uint32_t code, const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize,
                            size_t &returned) {
    auto answer = [&](int32_t value) {
        PutInt32(out, value);
        returned = 4;
        return true;
    };
    auto answerCoor = [&](const TAxisCoor &c) {
        writeCoor(c, out);
        returned = AxisCoorBytes;
        return true;
    };
    switch (code) {
    case IOCTL_SET_EVENT_HANDLE:
        eventHandle_ = static_cast<uint32_t>(GetInt32(in));
        return true;
    case IOCTL_PUT_STEP_CODE: {
        const int32_t step = GetInt32(in);
        if (step < 0 || step > 242)
            return false;
        // Code 0 drops the held step without moving anything and works even while one is held; it
        // is how a caller abandons a step.
        if (step == 0) {
            pendingStep_ = 0;
            return true;
        }
        // One step is held at a time; the caller must wait for the pending byte to clear.
        if (pendingStep_ != 0)
            return false;
        // The step is stored first and tried at once. If mode, gate, cut status or pace do not
        // allow it yet, it stays held and shows as the pending byte in the cut state.
        pendingStep_ = static_cast<uint8_t>(step);
        lastStepTick_ = GetTickCount();
        if (pace_ > 0)
            tryPacedStep();
        else
            tryExecuteStep(false);
        return true;
    }
    case IOCTL_READ_STATUS:
        return answer(status_);
    case IOCTL_GET_POSITION:
        return answerCoor(MakeAxisCoor(pos_[0], pos_[1], pos_[2], pos_[3], pos_[4]));
    case IOCTL_SEND_MOVE:
        // A second record sent before the start replaces the first; moves are not queued. The
        // plain, rotated and Z moves each have their own slot, so arming one leaves the others
        // alone.
        armed_ = fromCoor(readCoor(in));
        hasArmed_ = true;
        tryStartMotion();
        return true;
    case IOCTL_SEND_ROTATED_MOVE:
        armedRotated_ = fromCoor(readCoor(in));
        hasArmedRotated_ = true;
        tryStartMotion();
        return true;
    case IOCTL_SEND_Z_MOVE:
        armedZ_ = GetInt32(in);
        hasArmedZ_ = true;
        tryStartMotion();
        return true;
    case IOCTL_WRITE_PORT: {
        const int32_t port = GetInt32(in);
        if (port < 0 || port >= int32_t(outputs_.size()))
            return false;
        const uint8_t data = in[4];
        // Only the change of the start bit from 0 to 1 begins the search for A's zero; writing it
        // again while set does not restart the delay. The old output has to be read before it is
        // overwritten below.
        const bool aStarts = port == PortAxisA && (data & BitAZeroStart) && !(outputs_[port] & BitAZeroStart);
        outputs_[port] = data;
        if (port == PortWire)
            wireRunning_ = (data & BitWireDrive) == 0;
        if (port == PortAxisA) {
            if (aStarts) {
                aZeroRunning_ = true;
                aZeroStart_ = GetTickCount();
            } else if (!(data & BitAZeroStart)) {
                aZeroRunning_ = false; // called off before the axis got there
            }
            // Looked at straight away, so that with a delay of 0 the axis is at zero before the
            // write returns.
            updateAZero();
        }
        return true;
    }
    case IOCTL_READ_PORT: {
        const int32_t port = GetInt32(in);
        if (port < 0 || port >= int32_t(inputs_.size()))
            return false;
        uint8_t value = inputs_[port];
        // While the search runs, the not-at-zero bit is laid over the input without changing the
        // stored port value.
        if (port == PortAxisA && aZeroRunning_)
            value |= BitANotAtZero;
        return answer(value);
    }
    case IOCTL_SET_UV_ZERO:
        uvZero_ = readCoor(in);
        return true;
    case IOCTL_GET_UV_ZERO:
        return answerCoor(uvZero_);
    case IOCTL_SET_SHORT_DATA:
        shortData_ = readCoor(in);
        return true;
    case IOCTL_GET_SHORT_DATA:
        return answerCoor(shortData_);
    case IOCTL_LOAD_DRIVER_BLOCK:
        stateBlock_.assign(in, in + inSize);
        return true;
    case IOCTL_SAVE_DRIVER_BLOCK:
        std::copy(stateBlock_.begin(), stateBlock_.end(), out);
        returned = outSize;
        return true;
    case IOCTL_SET_TOUCH_STOP:
        touchStop_ = GetInt32(in) != 0;
        return true;
    case IOCTL_SET_ZERO_AXIS: {
        const TAxisCoor c = readCoor(in);
        zeroAxis_ = {c.X, c.Y, c.U, c.V, c.Z};
        return true;
    }
    case IOCTL_SET_ZERO_LATCH: {
        const TAxisCoor c = readCoor(in);
        zeroLatch_ = {c.X, c.Y, c.U, c.V, c.Z};
        return true;
    }
    case IOCTL_SET_POSITION: {
        const TAxisCoor c = readCoor(in);
        // The record carries no A, so A keeps its position. IOCTL_SET_A_POSITION sets it by
        // itself.
        pos_ = {c.X, c.Y, c.U, c.V, c.Z, pos_[AxisA]};
        // The axes may have been put on a switch or into the work, so those states are worked out
        // again for the new place.
        positionChanged();
        return true;
    }
    case IOCTL_IS_READY:
        return answer(powered() ? 0 : dsNoPower);
    case IOCTL_SET_MOTION_MODE:
        setMotionMode(GetInt32(in));
        return true;
    case IOCTL_GET_MOTOR_STATE:
        return answer(motorState_);
    case IOCTL_SET_LIMIT_CHECK:
        limitCheck_ = GetInt32(in) != 0;
        return true;
    case IOCTL_SET_MOTION_GATE:
        gate_ = GetInt32(in) != 0;
        // The gate may be the last thing an armed move or a held step code was waiting for. With
        // the gate closed both calls return without effect.
        tryStartMotion();
        tryExecuteStep(false);
        return true;
    case IOCTL_GET_CUT_STATE: {
        const TDriverCutState state{cutStatus_, pendingStep_};
        CutStateToBytes(state, out);
        returned = DriverCutStateBytes;
        return true;
    }
    case IOCTL_CLEAR_STATUS:
        // This does not itself run a step code held back by a cut status: the next mode or gate
        // call does, or the clock in Clocked mode.
        status_ = 0;
        cutStatus_ = 0;
        return true;
    case IOCTL_IS_TOUCHING:
        return answer(touching(pos_) ? dsTouch : 0);
    case IOCTL_SOFT_LIMIT_FORWARD:
        forward_ = readCoor(in);
        // Either of the two limit records switches the limits on; the other keeps the value it has
        // until its own call.
        limitsSet_ = true;
        return true;
    case IOCTL_SOFT_LIMIT_BACK:
        back_ = readCoor(in);
        limitsSet_ = true;
        return true;
    case IOCTL_SOFT_LIMIT_MODE:
        limitMode_ = GetInt32(in);
        return true;
    case IOCTL_TEST_SOFT_LIMITS: {
        // The record is an extent: lowest X, lowest Y, highest X, highest Y.
        const TAxisCoor c = readCoor(in);
        auto within = [](int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; };
        // Both ends belong to the work area, and without limits every extent fits. With X limits
        // of 0 and 5000, an extent from 0 to 5000 passes and one to 5001 does not. The limit check
        // switch plays no part here.
        const bool inside =
            !limitsSet_ || (within(c.X, back_.X, forward_.X) && within(c.U, back_.X, forward_.X) &&
                            within(c.Y, back_.Y, forward_.Y) && within(c.V, back_.Y, forward_.Y));
        return answer(inside ? 0 : dsBeyondWorkArea);
    }
    case IOCTL_SET_A_POSITION:
        pos_[AxisA] = GetInt32(in);
        return true;
    case IOCTL_GET_A_POSITION:
        return answer(pos_[AxisA]);
    case IOCTL_SET_FEED_DIVISOR:
        // Held to a range that keeps the step interval positive: it is computed from the divisor
        // plus one.
        feedDivisor_ = std::clamp<int32_t>(GetInt32(in), 0, 1000000);
        return true;
    default:
        // Settings the card only keeps (motor records, pitch tables, latches, modes, flags).
        return true;
    }
}

// ---- Motions -------------------------------------------------------------------------------

bool TSimulatedCard::powered() const {
    return (inputs_[PortWire] & BitPower) != 0;
}

// Contacts beyond the list take the surface as it is, with offset 0.
int32_t TSimulatedCard::contactOffset(size_t index) const {
    return index < contactOffsets_.size() ? contactOffsets_[index] : 0;
}

// Whether the wire stands in any piece of work with every surface moved `offset` deeper. Positions
// are turned into doubles before subtracting, since the difference of two 32-bit positions and its
// square can exceed 32 bits.
bool TSimulatedCard::touchingWith(const TAxes &pos, int32_t offset) const {
    // A bore is touched from within, at its radius or beyond: radius 5000 with offset 10 touches
    // from 5010 on. A block's hole uses the same test, so a wire inside the hole is free.
    const auto outsideCircle = [&](const WorkFeature &f) {
        const double dx = double(pos[AxisX]) - f.centreX, dy = double(pos[AxisY]) - f.centreY;
        const double r = double(f.radius) + offset;
        return dx * dx + dy * dy >= r * r;
    };
    for (const WorkFeature &f : work_) {
        if (f.kind == WorkFeature::Bore) {
            if (outsideCircle(f))
                return true;
            continue;
        }
        if (f.kind == WorkFeature::Block) {
            // The offset moves every surface deeper into the work: the block shrinks, the hole grows.
            const double x = pos[AxisX], y = pos[AxisY];
            const bool inBlock = x >= double(f.x1) + offset && x <= double(f.x2) - offset &&
                                 y >= double(f.y1) + offset && y <= double(f.y2) - offset;
            // A radius of 0 means a block without a hole.
            if (inBlock && (f.radius <= 0 || outsideCircle(f)))
                return true;
            continue;
        }
        // The wire's point over the work nearest to the edge: the tilt moves it by U (V) times the
        // height over the guide distance, at the bottom or the top of the work.
        double wire = pos[f.axis];
        if (guides_ > 0 && (f.axis == AxisX || f.axis == AxisY)) {
            const double tilt = pos[f.axis == AxisX ? AxisU : AxisV];
            // With U at 1000, the work bottom at 20, its height 60 and the guides 100 apart, the
            // wire is shifted by 200 at the bottom and 800 at the top. An edge with work on the
            // plus side is met by the larger shift, one on the minus side by the smaller.
            const double low = tilt * workBottom_ / guides_,
                         high = tilt * (workBottom_ + workHeight_) / guides_;
            wire += f.direction >= 0 ? std::max(low, high) : std::min(low, high);
        }
        if (f.direction >= 0 ? wire >= double(f.position) + offset : wire <= double(f.position) - offset)
            return true;
    }
    return false;
}

bool TSimulatedCard::touching(const TAxes &pos) const {
    // Until the wire is clear of the next contact's surface too, the last one holds.
    return touchingWith(pos, contactOffset(clearing_ ? contactIndex_ - 1 : contactIndex_));
}

// Follows contacts as they begin and end, and gives each its own offset. Take an edge at 1000
// towards plus with offsets 10 and 0. The first contact begins at 1010 and ends at 1009. There the
// second surface, at 1000, would already be touched, so clearing_ keeps the first offset in force
// until the wire is back at 999. The second contact then begins at 1000. clearing_ is set just
// after the index is raised, so the index minus one used in touching stays valid.
void TSimulatedCard::updateContact() {
    if (clearing_ && !touchingWith(pos_, contactOffset(contactIndex_)))
        clearing_ = false;
    const bool now = touching(pos_);
    if (inContact_ && !now) {
        // The wire left the work: the next contact takes the next offset.
        inContact_ = false;
        ++contactIndex_;
        clearing_ = touchingWith(pos_, contactOffset(contactIndex_));
    } else if (!inContact_ && now) {
        inContact_ = true;
        ++contacts_;
    }
}

// The switches have play: with the minus switch at -1000 and a release of 200, it is pressed at
// -1000, stays pressed up to -800 and opens at -799. Between the two points neither branch applies
// and the old state holds, so the result depends on the path and not just on the position. The
// sums use 64 bits because a limit near the end of the range would overflow.
void TSimulatedCard::updateSwitches() {
    for (int axis = 0; axis <= AxisZ; ++axis) {
        if (!hasLimits_[axis])
            continue;
        const int64_t p = pos_[axis];
        if (p <= limitMinus_[axis])
            pressedMinus_[axis] = true;
        else if (p > int64_t(limitMinus_[axis]) + limitRelease_[axis])
            pressedMinus_[axis] = false;
        if (p >= limitPlus_[axis])
            pressedPlus_[axis] = true;
        else if (p < int64_t(limitPlus_[axis]) - limitRelease_[axis])
            pressedPlus_[axis] = false;
    }
}

// Both states depend on where the axes were before, so a motion that is followed step by step
// calls this after each step.
void TSimulatedCard::positionChanged() {
    updateSwitches();
    updateContact();
}

// Unsigned subtraction gives the right elapsed time even when the tick counter wraps round.
void TSimulatedCard::updateAZero() {
    if (aZeroRunning_ && GetTickCount() - aZeroStart_ >= aZeroDelay_) {
        aZeroRunning_ = false;
        pos_[AxisA] = 0;
    }
}

// Low bits 0 give level 15, the fastest; 0x0F gives level 0.
int TSimulatedCard::speedLevel() const {
    return 15 - (outputs_[PortSpeed] & 0x0F);
}

// An axis offends only if it is outside and further out than `pos`. With an upper limit of 5000
// and an axis at 6000, a move to 5900 is allowed and one to 6001 is not, so a machine standing
// outside can be driven back.
bool TSimulatedCard::leavesSoftLimits(const TAxes &next, const TAxes &pos) const {
    if (!limitsSet_ || !limitCheck_)
        return false;
    const TAxes low = fromCoor(back_), high = fromCoor(forward_);
    for (int axis = 0; axis <= AxisZ; ++axis)
        if ((next[axis] < low[axis] && next[axis] < pos[axis]) ||
            (next[axis] > high[axis] && next[axis] > pos[axis]))
            return true;
    return false;
}

void TSimulatedCard::setMotionMode(int32_t mode) {
    // status_ was cleared when the motion started, so a stop ends it with status 0, and the
    // caller's event is still raised.
    if (motion_.active && mode == 0)
        endMotion(status_); // stopped: the position stays where the motion was
    // A pending step code stays held over a stop (the cut continues with it); code 0 clears it.
    if (mode == 2 && motionMode_ != 2)
        stepsExecuted_ = 0; // scripted cut statuses count from the cut's first step
    // A new mode other than 0 does not disturb a running motion; a move armed for the new mode
    // waits until that motion has ended and another call tries to start it.
    motionMode_ = mode;
    tryStartMotion();
    tryExecuteStep(false);
}

// Starts the move armed for the current mode. Modes 0 and 2 start none, and a record armed for
// another mode stays armed. The armed mark is cleared before the start because in Immediate mode
// the whole motion is over when startMotion returns; one record gives one motion.
void TSimulatedCard::tryStartMotion() {
    if (motion_.active || !gate_)
        return;
    switch (motionMode_) {
    case 1:
    case 3: // a search move runs like a plain one; the limit check decides where it may go
        if (hasArmed_) {
            hasArmed_ = false;
            startMotion(armed_);
        }
        break;
    case 4:
        if (hasArmedRotated_) {
            hasArmedRotated_ = false;
            startMotion(armedRotated_);
        }
        break;
    case 5:
        if (hasArmedZ_) {
            hasArmedZ_ = false;
            TAxes delta{};
            delta[AxisZ] = armedZ_;
            startMotion(delta);
        }
        break;
    default:
        break;
    }
}

void TSimulatedCard::startMotion(const TAxes &delta) {
    status_ = 0;
    motion_ = Motion{};
    motion_.active = true;
    motion_.start = pos_;
    motion_.delta = delta;
    motion_.lastTick = GetTickCount();
    // One step moves the longest axis by one unit and the others in proportion: X 300 and Y -100
    // give 300 steps, with Y moving one unit every third step. The largest negative distance is
    // one more than an int holds, hence the 64 bits and the cap.
    int64_t longest = 0;
    for (int32_t d : delta)
        longest = std::max<int64_t>(longest, std::llabs(d));
    motion_.steps = int(std::min<int64_t>(longest, std::numeric_limits<int>::max()));
    // The UV protection holds back Z moves as well as U and V.
    const bool tilts = delta[AxisU] != 0 || delta[AxisV] != 0 || delta[AxisZ] != 0;
    // Reasons to refuse a motion, the first that applies deciding the status. Each still goes
    // through endMotion, so a caller waiting for the event is released.
    if (!powered())
        return endMotion(dsNoPower);
    if (tilts && (inputs_[PortUVProtect] & BitUVProtect))
        return endMotion(dsUVProtect);
    // A script due at step 0 or earlier ends the motion before it has moved.
    if (scripted_ && scriptedStep_ <= 0) {
        scripted_ = false;
        return endMotion(scriptedStatus_);
    }
    // Besides answering an empty move, this keeps positionAt from dividing by zero steps.
    if (motion_.steps == 0)
        return endMotion(dsMoveEnd);
    if (const int32_t pressed = pressedSwitchAhead(delta))
        return endMotion(pressed);
    // In Clocked mode nothing moves yet. The poller is asleep while no motion is active, so a
    // paced card has to wake it; without a pace, driver calls or Poll carry the motion on.
    if (runMode_ == TRunMode::Immediate)
        advanceMotion(motion_.steps);
    else if (pace_ > 0)
        pollerWake_.notify_all();
}

// A pressed switch blocks the direction towards it and lets the axis move away. If several apply,
// the lowest axis is reported.
int32_t TSimulatedCard::pressedSwitchAhead(const TAxes &delta) const {
    for (int axis = 0; axis <= AxisZ; ++axis) {
        if (delta[axis] < 0 && pressedMinus_[axis])
            return limitMinusStatus(axis);
        if (delta[axis] > 0 && pressedPlus_[axis])
            return limitPlusStatus(axis);
    }
    return 0;
}

// What stops the motion after a step from `previous` to `pos`: a switch in the direction of travel
// first, then a touch, then a zero mark. The switch states have to be brought up to date by
// positionChanged beforehand.
int32_t TSimulatedCard::stopStatusAt(const TAxes &pos, const TAxes &previous) const {
    for (int axis = 0; axis <= AxisZ; ++axis) {
        if (pos[axis] < previous[axis] && pressedMinus_[axis])
            return limitMinusStatus(axis);
        if (pos[axis] > previous[axis] && pressedPlus_[axis])
            return limitPlusStatus(axis);
    }
    if (touchStop_ && touching(pos))
        return dsTouch;
    for (int axis = 0; axis <= AxisZ; ++axis) {
        if (!hasZeroMark_[axis] || zeroAxis_[axis] != 1 || zeroLatch_[axis] != 0 ||
            pos[axis] == previous[axis])
            continue;
        const int32_t zero = zeroSignal_[axis];
        // A mark counts when it is reached or passed from one side. With the mark at 500, the step
        // from 499 to 500 reports it, while 500 to 501 does not, so an axis that starts on its
        // mark can leave it.
        if ((previous[axis] < zero && pos[axis] >= zero) || (previous[axis] > zero && pos[axis] <= zero))
            return dsZeroSignalBase + axis;
    }
    return 0;
}

TSimulatedCard::TAxes TSimulatedCard::positionAt(int step) const {
    TAxes at;
    // Worked out from the start each time, so rounding does not add up and the last step lands
    // exactly on start plus delta. The product of two 32-bit values fits into 64 bits.
    for (int axis = 0; axis < AxisCount; ++axis) {
        // The registers hold 32 bits: a motion runs up against their ends, never past them.
        const int64_t p = int64_t(motion_.start[axis]) + int64_t(motion_.delta[axis]) * step / motion_.steps;
        at[axis] = int32_t(
            std::clamp<int64_t>(p, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    }
    return at;
}

// True when nothing but the soft limits can stop the motion on its way, which lets advanceMotion
// jump to the target instead of taking up to two thousand million single steps.
bool TSimulatedCard::quietMotion() const {
    // Contacts, switches and watched marks are followed step by step.
    if (scripted_ || !work_.empty())
        return false;
    for (int axis = 0; axis <= AxisZ; ++axis) {
        if (motion_.delta[axis] == 0)
            continue;
        if (hasLimits_[axis] || (hasZeroMark_[axis] && zeroAxis_[axis] == 1 && zeroLatch_[axis] == 0))
            return false;
    }
    return true;
}

void TSimulatedCard::advanceQuietMotion(int steps) {
    const int target = int(std::min<int64_t>(int64_t(motion_.done) + std::max(steps, 0), motion_.steps));
    int reach = target;
    const bool blocked = target > motion_.done && leavesSoftLimits(positionAt(target), motion_.start);
    if (blocked) {
        // The straight path leaves the work area once: find the last step inside.
        int inside = motion_.done, outside = target;
        while (outside - inside > 1) {
            const int middle = inside + (outside - inside) / 2;
            (leavesSoftLimits(positionAt(middle), motion_.start) ? outside : inside) = middle;
        }
        reach = inside;
    }
    motion_.done = reach;
    pos_ = positionAt(reach);
    positionChanged();
    if (blocked)
        endMotion(dsBeyondWorkArea);
    else if (motion_.done >= motion_.steps)
        endMotion(dsMoveEnd);
}

void TSimulatedCard::advanceMotion(int steps) {
    if (motion_.active && quietMotion())
        return advanceQuietMotion(steps);
    // Takes up to `steps` single steps and returns early when the motion ends. Each step is tested
    // against the soft limits before it is taken, and against the script, switches, touch and zero
    // marks after it.
    while (motion_.active && steps-- > 0 && motion_.done < motion_.steps) {
        const TAxes previous = pos_;
        const TAxes next = positionAt(motion_.done + 1);
        // The soft limits hold the motion at the last point inside the work area.
        if (leavesSoftLimits(next, pos_))
            return endMotion(dsBeyondWorkArea);
        ++motion_.done;
        pos_ = next;
        positionChanged();
        // The script comes before the real stop conditions, so its status wins when both fall on
        // the same step. A script set beyond the motion's last step stays in force for a later
        // motion or cut.
        if (scripted_ && motion_.done >= scriptedStep_) {
            scripted_ = false;
            return endMotion(scriptedStatus_);
        }
        if (const int32_t stop = stopStatusAt(pos_, previous))
            return endMotion(stop);
    }
    if (motion_.active && motion_.done >= motion_.steps)
        endMotion(dsMoveEnd);
}

// The status is stored before the event is raised, so that a thread woken by it reads the final
// one.
void TSimulatedCard::endMotion(int32_t status) {
    motion_.active = false;
    status_ = status;
    signalMotionEnd();
}

void TSimulatedCard::signalMotionEnd() {
    // Handle 0 means that no event has been registered.
    if (eventHandle_ != 0)
        SetEventByHandle(eventHandle_);
}

// ---- Cut steps -----------------------------------------------------------------------------

void TSimulatedCard::tryExecuteStep(bool clockDue) {
    // A step runs in cut mode with the gate open and no cut status standing. Otherwise it stays
    // held, and the cut continues with it later.
    if (pendingStep_ == 0 || motionMode_ != 2 || !gate_ || cutStatus_ != 0)
        return;
    // In Clocked mode, mode and gate calls may not run a step ahead of its time; they pass false
    // and leave it to the poll.
    if (runMode_ == TRunMode::Clocked && !clockDue)
        return;
    if (!powered()) {
        // The step is not lost with the power: it remains pending behind the status until the
        // status is cleared.
        cutStatus_ = dsNoPower;
        return;
    }
    executeStep(pendingStep_);
    pendingStep_ = 0;
}

void TSimulatedCard::executeStep(uint8_t code) {
    TAxisCoor steps;
    DecodeStepCode(code, steps);
    // The registers hold 32 bits: a step at their end stays there.
    const int32_t delta[4] = {steps.X, steps.Y, steps.U, steps.V};
    for (int axis = AxisX; axis <= AxisV; ++axis)
        pos_[axis] = int32_t(std::clamp<int64_t>(int64_t(pos_[axis]) + delta[axis],
                                                 std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max()));
    executedSteps_.push_back(code);
    ++stepsExecuted_;
    // The step itself is still carried out; the scripted status then holds back the ones after it.
    if (scripted_ && stepsExecuted_ >= scriptedStep_) {
        scripted_ = false;
        cutStatus_ = scriptedStatus_;
    }
}

// ---- Clock ---------------------------------------------------------------------------------

void TSimulatedCard::pollLocked() {
    updateAZero();
    updateDrum();
    // The flag belongs to the whole process and taking it clears it, so one signal cuts the power
    // of one watching card. A card that does not watch leaves it untouched.
    if (watchPowerSignal_ && powerSignal.exchange(false)) {
        inputs_[PortWire] &= uint8_t(~BitPower);
        WriteLog("sim : Power lost (SIGUSR1)");
    }
    if (runMode_ != TRunMode::Clocked)
        return;
    const uint32_t now = GetTickCount();
    if (motion_.active) {
        const uint32_t elapsed = now - motion_.lastTick;
        motion_.lastTick = now;
        // The speed is counted in sixteenths of a step so that slow levels lose nothing to
        // rounding. At speed 5 and level 3, one millisecond gives 1 * 5 * 4 = 20 sixteenths: one
        // step now and 4 carried to the next poll. Level 15, or a speed that does not follow the
        // level, gives the full 16 sixteenths.
        const int64_t sixteenths =
            int64_t(elapsed) * moveSpeed_ * (speedFollowsLevel_ ? speedLevel() + 1 : 16) + motion_.carry;
        motion_.carry = uint32_t(sixteenths % 16);
        advanceMotion(int(std::min<int64_t>(sixteenths / 16, motion_.steps)));
    }
    if (pace_ > 0)
        tryPacedStep();
    else if (pendingStep_ != 0 && now - lastStepTick_ >= 1)
        tryExecuteStep(true);
}

void TSimulatedCard::updateDrum() {
    const uint32_t now = GetTickCount();
    const uint32_t elapsed = now - drumTick_;
    // Moved on even while the wire stands still, so that standing time is not counted as running
    // time later.
    drumTick_ = now;
    if (!wireRunning_ || drumMs_ == 0)
        return;
    // The drum reverses at each end of its traverse, and its input changes there.
    drumRun_ += elapsed;
    const uint64_t ends = drumRun_ / drumMs_;
    drumRun_ %= drumMs_;
    // Several ends may have passed since the last poll, and an even number leaves the input as it
    // was. With a traverse of 1000 ms, 3200 ms of running make three ends: the bit changes once
    // and 200 ms are kept.
    if (ends % 2 == 1)
        inputs_[PortWire] ^= BitDrum;
}

int64_t TSimulatedCard::stepIntervalUs() const {
    // A divisor of 9 gives 10000 microseconds per step at pace 1 and 1000 at pace 10. The lower
    // bound of 1 avoids a division by zero on an unpaced card.
    return (int64_t(feedDivisor_) + 1) * 1000 / std::max(pace_, 1);
}

void TSimulatedCard::creditStepTime() {
    const uint32_t now = GetTickCount();
    // A feed that waited for its next step code does not bank the time: at most one step ahead.
    stepCreditUs_ = std::min(stepCreditUs_ + int64_t(now - stepCreditTick_) * 1000, stepIntervalUs() + 1000);
    stepCreditTick_ = now;
}

void TSimulatedCard::tryPacedStep() {
    creditStepTime();
    if (pendingStep_ == 0 || stepCreditUs_ < stepIntervalUs())
        return;
    tryExecuteStep(true);
    // Time is charged only for a step that was carried out; one still held by mode, gate or status
    // keeps its credit.
    if (pendingStep_ == 0)
        stepCreditUs_ -= stepIntervalUs();
}

uint32_t TSimulatedCard::pacedWaitMs() const {
    // The same conditions as in tryExecuteStep: a step that could not run however long one waits
    // must not delay the answer.
    if (pace_ <= 0 || pendingStep_ == 0 || motionMode_ != 2 || !gate_ || cutStatus_ != 0 || !powered())
        return 0;
    const int64_t missing = stepIntervalUs() - stepCreditUs_;
    // Rounded up, because waking a moment early would find the step still not due: 1200
    // microseconds missing wait 2 ms.
    return missing <= 0 ? 0 : uint32_t(std::min<int64_t>((missing + 999) / 1000, MaxCutStateWaitMs));
}

// Keeps a motion going on a paced card while no driver call comes in. Without a motion it sleeps;
// the loop tests its conditions again after each wake-up, so a spurious one does no harm. Step
// codes alone do not wake it: the calls that send them and read the cut state pace those.
void TSimulatedCard::pollerLoop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!pollerStop_) {
        if (!motion_.active || runMode_ != TRunMode::Clocked) {
            pollerWake_.wait(lock);
            continue;
        }
        // Real time between looks; the clock (GetTickCount) says how far the motion has come.
        pollerWake_.wait_for(lock, std::chrono::milliseconds(1));
        if (!pollerStop_)
            pollLocked();
    }
}

void TSimulatedCard::Poll() {
    std::lock_guard<std::mutex> lock(mutex_);
    pollLocked();
}

bool TSimulatedCard::IsMoving() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return motion_.active;
}

void TSimulatedCard::SetRunMode(TRunMode mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    runMode_ = mode;
}

void TSimulatedCard::SetMoveSpeed(int umPerMs) {
    std::lock_guard<std::mutex> lock(mutex_);
    moveSpeed_ = std::max(1, umPerMs);
}

void TSimulatedCard::SetSpeedFollowsLevel(bool on) {
    std::lock_guard<std::mutex> lock(mutex_);
    speedFollowsLevel_ = on;
}

// Pace 0 returns to Immediate mode and leaves the poller asleep for later use. Any other pace sets
// Clocked mode and the machine's own speed times the pace, replacing an earlier SetMoveSpeed or
// SetSpeedFollowsLevel.
void TSimulatedCard::SetPace(int scale) {
    std::lock_guard<std::mutex> lock(mutex_);
    pace_ = std::clamp(scale, 0, MaxPace);
    runMode_ = pace_ > 0 ? TRunMode::Clocked : TRunMode::Immediate;
    if (pace_ == 0)
        return;
    moveSpeed_ = MachineMoveSpeed * pace_;
    speedFollowsLevel_ = true;
    // The feed starts without credit, so the first step waits a full interval.
    stepCreditUs_ = 0;
    stepCreditTick_ = GetTickCount();
    // One thread serves the card's whole life. It starts while this call holds the lock and
    // therefore first looks at the state when the settings are complete.
    if (!poller_.joinable())
        poller_ = std::thread([this] { pollerLoop(); });
    pollerWake_.notify_all();
}

int TSimulatedCard::Pace() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pace_;
}

// A traverse of 0 keeps the drum input from changing.
void TSimulatedCard::SetDrumTraverse(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    drumMs_ = ms;
    drumRun_ = 0;
}

void TSimulatedCard::WatchPowerSignal() {
    std::lock_guard<std::mutex> lock(mutex_);
    static std::once_flag installed;
    // The handler is installed once per process, however many cards watch. SA_RESTART lets system
    // calls interrupted by the signal carry on where that is possible, instead of failing
    // elsewhere in the program.
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_handler = onPowerSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &action, nullptr);
    });
    // A signal from before the watch began is dropped and does not cut the power of a fresh card.
    powerSignal.store(false);
    watchPowerSignal_ = true;
}

// Sets up the card from the settings file and the machine's travel. It takes no lock itself,
// because each setter it calls locks mutex_ and a second lock by the same thread would hang.
void TSimulatedCard::ApplySettings(const TIniFile &ini, const TAxisCoor &travelBack,
                                   const TAxisCoor &travelFor) {
    SetPace(deviceSetting(ini, "SimulatedPace", 0, 0, MaxPace));
    SetDrumTraverse(uint32_t(deviceSetting(ini, "SimulatedDrumMs", int(DefaultDrumTraverseMs), 0, 600000)));
    // Positions within what the 32-bit registers can reach with room for every motion.
    constexpr int Reach = 1000000000;
    const int x1 = deviceSetting(ini, "WorkX1", 0, -Reach, Reach),
              y1 = deviceSetting(ini, "WorkY1", 0, -Reach, Reach);
    const int x2 = deviceSetting(ini, "WorkX2", 0, -Reach, Reach),
              y2 = deviceSetting(ini, "WorkY2", 0, -Reach, Reach);
    // Without these keys all corners are 0 and no block is added, so the wire moves freely.
    if (x2 > x1 && y2 > y1)
        AddWorkBlock(x1, y1, x2, y2, deviceSetting(ini, "HoleX", 0, -Reach, Reach),
                     deviceSetting(ini, "HoleY", 0, -Reach, Reach),
                     deviceSetting(ini, "HoleRadius", 0, 0, Reach));
    if (deviceSetting(ini, "SimulatedSwitches", 0, 0, 1) == 1) {
        // Switches only where the travel is a range: an empty one would hold the axis for good.
        if (travelFor.X > travelBack.X)
            SetLimitSwitches(AxisX, travelBack.X, travelFor.X);
        if (travelFor.Y > travelBack.Y)
            SetLimitSwitches(AxisY, travelBack.Y, travelFor.Y);
    }
    // The zero marks of X and Y, held inside the travel. By default each stands where the zero
    // correction puts the axis ([Zero] XZeroCoor, YZeroCoor), so a found zero keeps the machine
    // coordinates; such a value on or beyond the travel's ends gives a mark just inside the back end,
    // where the search from the minus switch reaches it.
    const auto zeroMark = [&](int axis, const char *key, const char *coorKey, int32_t back, int32_t forward) {
        const bool range = forward > back;
        // The mark stands ZeroMarkInside in front of the back end, or at the forward end if the
        // travel is shorter than that. The sum uses 64 bits so that it cannot overflow before it
        // is held.
        const int32_t inside =
            range ? int32_t(std::min<int64_t>(int64_t(back) + ZeroMarkInside, forward)) : back;
        const int32_t coor = ini.ReadInteger("Zero", coorKey, 0);
        // With a travel of -50000 to 50000, a zero correction of 1200 puts the mark at 1200, and
        // one of -50000 lies on the end and gives the inside position. The mark's own key in
        // [Device] goes before either.
        const int32_t def = range && coor > back && coor < forward ? coor : inside;
        SetZeroSignal(axis, deviceSetting(ini, key, def, range ? back : -Reach, range ? forward : Reach));
    };
    zeroMark(AxisX, "ZeroMarkX", "XZeroCoor", travelBack.X, travelFor.X);
    zeroMark(AxisY, "ZeroMarkY", "YZeroCoor", travelBack.Y, travelFor.Y);
    WatchPowerSignal();
}

// ---- Scripting -----------------------------------------------------------------------------

void TSimulatedCard::ScriptStatus(int32_t status, int step) {
    std::lock_guard<std::mutex> lock(mutex_);
    // In a cut, step 0 takes effect at once and holds back the step codes that follow.
    if (motionMode_ == 2 && step <= 0) {
        cutStatus_ = status;
        return;
    }
    scripted_ = true;
    scriptedStatus_ = status;
    scriptedStep_ = step + (motionMode_ == 2 ? stepsExecuted_ : 0);
}

void TSimulatedCard::SetWireBroken(bool broken) {
    std::lock_guard<std::mutex> lock(mutex_);
    inputs_[PortWire] = broken ? (inputs_[PortWire] & ~BitWireWhole) : (inputs_[PortWire] | BitWireWhole);
}

// Clears the input bit that powered() reads, so new motions and step codes are refused with
// dsNoPower.
void TSimulatedCard::SetPowerLost(bool lost) {
    std::lock_guard<std::mutex> lock(mutex_);
    inputs_[PortWire] = lost ? (inputs_[PortWire] & ~BitPower) : (inputs_[PortWire] | BitPower);
}

void TSimulatedCard::FailCode(uint32_t code, int count) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Zero or a negative count makes the code fail until ClearFailures.
    failing_[code] = std::max(0, count);
}

void TSimulatedCard::ClearFailures() {
    std::lock_guard<std::mutex> lock(mutex_);
    failing_.clear();
}

// Replaces all work, blocks and bores included, and begins the contact series again. An axis
// outside X to Z leaves the card without work.
void TSimulatedCard::SetWorkEdge(int axis, int32_t position, int direction) {
    std::lock_guard<std::mutex> lock(mutex_);
    work_.clear();
    contactIndex_ = 0;
    inContact_ = clearing_ = false;
    contacts_ = 0;
    if (axis >= 0 && axis <= AxisZ)
        work_.push_back(WorkFeature{WorkFeature::Edge, axis, position, direction >= 0 ? 1 : -1});
    // If the wire already stands in the new work, this counts as a contact straight away.
    updateContact();
}

// Adds to the work and leaves the contact count and the current offset as they are.
void TSimulatedCard::AddWorkEdge(int axis, int32_t position, int direction) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (axis < 0 || axis > AxisZ)
        return;
    work_.push_back(WorkFeature{WorkFeature::Edge, axis, position, direction >= 0 ? 1 : -1});
    updateContact();
}

void TSimulatedCard::AddWorkBore(int32_t centreX, int32_t centreY, int32_t radius) {
    std::lock_guard<std::mutex> lock(mutex_);
    WorkFeature bore;
    bore.kind = WorkFeature::Bore;
    bore.centreX = centreX;
    bore.centreY = centreY;
    bore.radius = std::max<int32_t>(0, radius);
    work_.push_back(bore);
    updateContact();
}

void TSimulatedCard::AddWorkBlock(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t holeX,
                                  int32_t holeY, int32_t holeRadius) {
    std::lock_guard<std::mutex> lock(mutex_);
    WorkFeature block;
    block.kind = WorkFeature::Block;
    // The corners may come in any order; the contact test needs the lower one first.
    block.x1 = std::min(x1, x2);
    block.x2 = std::max(x1, x2);
    block.y1 = std::min(y1, y2);
    block.y2 = std::max(y1, y2);
    block.centreX = holeX;
    block.centreY = holeY;
    block.radius = std::max<int32_t>(0, holeRadius);
    work_.push_back(block);
    updateContact();
}

void TSimulatedCard::SetGuideGeometry(double workBottom, double workHeight, double guides) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The three values belong together, so one that is not finite resets them all. Guides of 0
    // then switch the tilt off and U and V no longer move the contact. Only ratios are used, so
    // any unit serves if all three share it.
    const bool valid = std::isfinite(workBottom) && std::isfinite(workHeight) && std::isfinite(guides);
    workBottom_ = valid ? workBottom : 0;
    workHeight_ = valid ? workHeight : 0;
    guides_ = valid ? guides : 0;
    updateContact();
}

void TSimulatedCard::ClearWorkEdge() {
    std::lock_guard<std::mutex> lock(mutex_);
    work_.clear();
    // The contact count and the place in the offset list stay; SetWorkEdge and SetContactOffsets
    // are what reset them.
    inContact_ = clearing_ = false;
}

void TSimulatedCard::SetContactOffsets(const std::vector<int32_t> &offsets) {
    std::lock_guard<std::mutex> lock(mutex_);
    contactOffsets_ = offsets;
    // The new list starts with its first offset, and contacts are counted from zero again.
    contactIndex_ = 0;
    contacts_ = 0;
    inContact_ = clearing_ = false;
    updateContact();
}

void TSimulatedCard::SetLimitSwitches(int axis, int32_t minus, int32_t plus) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (axis < 0 || axis > AxisZ)
        return;
    hasLimits_[axis] = true;
    limitMinus_[axis] = minus;
    limitPlus_[axis] = plus;
    // An axis that already stands on a switch shows it as pressed without having to move.
    updateSwitches();
}

void TSimulatedCard::SetLimitRelease(int axis, int32_t distance) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (axis >= 0 && axis <= AxisZ)
        limitRelease_[axis] = std::max<int32_t>(0, distance);
}

void TSimulatedCard::SetZeroSignal(int axis, int32_t position) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (axis < 0 || axis > AxisZ)
        return;
    hasZeroMark_[axis] = true;
    zeroSignal_[axis] = position;
}

// With 0, A reaches its zero within the port write that starts the search.
void TSimulatedCard::SetAZeroDelay(uint32_t ms) {
    std::lock_guard<std::mutex> lock(mutex_);
    aZeroDelay_ = ms;
}

void TSimulatedCard::SetUVProtectOpen(bool open) {
    std::lock_guard<std::mutex> lock(mutex_);
    inputs_[PortUVProtect] =
        open ? (inputs_[PortUVProtect] | BitUVProtect) : (inputs_[PortUVProtect] & ~BitUVProtect);
}

void TSimulatedCard::SetMotorState(int32_t state) {
    std::lock_guard<std::mutex> lock(mutex_);
    motorState_ = state;
}

void TSimulatedCard::SetInputPort(uint16_t port, uint8_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (port < inputs_.size())
        inputs_[port] = value;
}

// ---- Inspection ----------------------------------------------------------------------------

int32_t TSimulatedCard::Position(int axis) const {
    // An axis number outside the card's range reads as 0.
    std::lock_guard<std::mutex> lock(mutex_);
    return axis >= 0 && axis < AxisCount ? pos_[axis] : 0;
}

TAxisCoor TSimulatedCard::Position() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return MakeAxisCoor(pos_[0], pos_[1], pos_[2], pos_[3], pos_[4]);
}

// Puts an axis in place without a motion or an event. A running motion works from its own start,
// so its next step overwrites the value.
void TSimulatedCard::SetPositionDirect(int axis, int32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (axis >= 0 && axis < AxisCount)
        pos_[axis] = value;
    positionChanged();
}

uint8_t TSimulatedCard::OutputPort(uint16_t port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return port < outputs_.size() ? outputs_[port] : 0;
}

uint8_t TSimulatedCard::InputPort(uint16_t port) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return port < inputs_.size() ? inputs_[port] : 0;
}

bool TSimulatedCard::LimitCheck() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return limitCheck_;
}

bool TSimulatedCard::TouchStop() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return touchStop_;
}

TAxisCoor TSimulatedCard::ZeroAxis() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return toCoor(zeroAxis_);
}

TAxisCoor TSimulatedCard::ZeroLatch() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return toCoor(zeroLatch_);
}

int TSimulatedCard::ContactCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return contacts_;
}

int32_t TSimulatedCard::Status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

int32_t TSimulatedCard::MotionMode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return motionMode_;
}

bool TSimulatedCard::MotionGate() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return gate_;
}

uint32_t TSimulatedCard::EventHandle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return eventHandle_;
}

std::vector<uint8_t> TSimulatedCard::StateBlock() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return stateBlock_;
}

// The last record that was accepted by size and not made to fail; empty for a code without one.
std::vector<uint8_t> TSimulatedCard::LastInput(uint32_t code) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = lastInput_.find(code);
    return it == lastInput_.end() ? std::vector<uint8_t>{} : it->second;
}

int TSimulatedCard::CallCount(uint32_t code) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = calls_.find(code);
    return it == calls_.end() ? 0 : it->second;
}

// The codes of all cuts in order. Entering cut mode restarts the step count used by scripts but
// not this list.
std::vector<uint8_t> TSimulatedCard::ExecutedSteps() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return executedSteps_;
}
