// TSimulatedCard: a software model of the controller card behind the device-control call, used when
// `[Device] Simulated=1` and by the tests. It keeps the positions of X, Y, U, V, Z and A, runs the
// armed relative moves under the motion mode and the motion gate, signals the motion-end event,
// reports the driver statuses, executes step codes during a cut, and has byte ports with separate
// input and output latches. Its inputs start as a healthy, powered machine; tests script faults.
// The machine model that the set-up commands exercise (work edges and bores for touch, limit
// switches, zero marks, the A-axis zero input, speed-dependent motion) is off until a test sets it.
// The card opened from "JQVidu.ini" takes its machine from the `[Device]` settings (ApplySettings).
// Every member may be called from any thread; one lock guards the model.
#pragma once

#include "machine/DeviceLink.h"
#include "machine/WdmDef.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TIniFile;

// A settings value as a log line shows it: its first 40 bytes (whole characters) and "..." when longer.
std::string LogValueText(const std::string &text);

class TSimulatedCard : public TDeviceLink {
public:
    // How motions advance: at once when they are released, or with the clock (GetTickCount).
    enum class TRunMode { Immediate, Clocked };
    static constexpr int AxisA = 5;
    static constexpr int AxisCount = 6;

    TSimulatedCard();
    ~TSimulatedCard() override;
    TSimulatedCard(const TSimulatedCard &) = delete;
    TSimulatedCard &operator=(const TSimulatedCard &) = delete;

    bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                         size_t &returned) override;

    // ---- Running motions ----
    void SetRunMode(TRunMode mode);
    // Micrometres per millisecond of the longest axis in clocked mode (at least 1).
    void SetMoveSpeed(int umPerMs);
    // With this on, a clocked motion runs at (speed level + 1) / 16 of that rate, the level being
    // the one of the speed register (port 0x236).
    void SetSpeedFollowsLevel(bool on);
    // Advances a clocked motion to the current tick count; every device call does this first.
    void Poll();
    bool IsMoving() const;

    // ---- A machine to try the program on ----
    // Runs at a machine's pace times `scale` (held to 0..MaxPace); 0 is the immediate mode. Paced,
    // the card is clocked, a motion runs at MachineMoveSpeed scaled by its speed level, and a cut
    // takes one step code every (feed divisor + 1) ms, the divisor being the one the generator's
    // speed level set. A thread of the card carries motions on between device calls, as the card's
    // own clock does; a read of the cut state waits (on the clock) until a held step code is due.
    void SetPace(int scale);
    int Pace() const;
    static constexpr int MachineMoveSpeed = 32; // um/ms at speed level 15 (1920 mm/min)
    static constexpr int MaxPace = 1000;
    // The wire drum's traverse: while the wire runs (bit 2 of output port 0x229 clear) the drum's
    // end-position input (bit 5 of input port 0x229) changes every `ms`; 0 holds it.
    void SetDrumTraverse(uint32_t ms);
    static constexpr uint32_t DefaultDrumTraverseMs = 3000;
    // A zero mark without its key and without a usable [Zero] coordinate stands this far inside
    // the travel's back end (within the search's default 5000 um from the minus switch).
    static constexpr int32_t ZeroMarkInside = 2500;
    // A block of work X1..X2, Y1..Y2 with a round hole (radius 0: none): the wire touches it inside
    // the block and outside the hole. Added to the other work features.
    void AddWorkBlock(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t holeX, int32_t holeY,
                      int32_t holeRadius);
    // From now on the power is lost at the next device call after the process received SIGUSR1
    // (the handler only sets a flag). A signal that came before is forgotten.
    void WatchPowerSignal();
    // The card opened from "JQVidu.ini": pace, drum, work block and hole, limit switches at the
    // travel's ends on X and Y, zero marks of X and Y, all from `[Device]`; the power signal is
    // watched. Values out of range are held to it with a log line; a value that is no integer
    // gives the key's default, also with a log line.
    void ApplySettings(const TIniFile &ini, const TAxisCoor &travelBack, const TAxisCoor &travelFor);

    // ---- Scripted faults and surroundings ----
    // The next motion (or the cut) stops with `status` after `step` unit steps; one shot.
    void ScriptStatus(int32_t status, int step);
    void SetWireBroken(bool broken);
    void SetPowerLost(bool lost);
    // Calls with this code fail until cleared (or for `count` calls when count > 0).
    void FailCode(uint32_t code, int count = 0);
    void ClearFailures();
    // The work's edge on an axis: the wire touches it while the axis position is at or beyond
    // `position` in the given direction (+1: the work lies at or above, -1: at or below). Replaces
    // every work feature.
    void SetWorkEdge(int axis, int32_t position, int direction);
    // One more edge, or a bore: the work lies outside the circle, so the wire touches it at or
    // beyond `radius` from the centre.
    void AddWorkEdge(int axis, int32_t position, int direction);
    void AddWorkBore(int32_t centreX, int32_t centreY, int32_t radius);
    void ClearWorkEdge();
    // Guide geometry (micrometres): the wire runs from the lower guide at X, Y to the upper guide
    // `guides` above it, displaced by U, V; the work spans the heights `workBottom` .. `workBottom` +
    // `workHeight` above the lower guide. An edge on X (Y) is touched by the wire's point nearest to
    // it over that span. Without guides (0) the wire is straight at X, Y.
    void SetGuideGeometry(double workBottom, double workHeight, double guides);
    // Offsets of successive contacts (the first one is that of the next contact): each moves the
    // surface that many micrometres deeper into the work, so the contact comes later. A contact
    // ends when the wire leaves the work; contacts beyond the list have no offset.
    void SetContactOffsets(const std::vector<int32_t> &offsets);
    // Limit switches: an axis reaching `minus` or `plus` stops there with the limit status (axis
    // + 6 on the minus side, + 11 on the plus side). The driver inverts Z in its records, so the Z
    // switch on the plus side of the card's Z reports 15 and the one on the minus side 10.
    void SetLimitSwitches(int axis, int32_t minus, int32_t plus);
    // A pressed switch stays pressed until the axis is back past it by this distance (default 0);
    // a motion towards a pressed switch stops at once.
    void SetLimitRelease(int axis, int32_t distance);
    // The zero mark of an axis: while the axis is watched (SetZeroAxis) and its field of the zero
    // latch is 0, a motion that reaches the mark stops there with status axis + 31.
    void SetZeroSignal(int axis, int32_t position);
    // Input bit 4 of port 0x22C goes clear (and the A axis is at zero) this long after output bit
    // 6 of 0x22C is set; 0 (the default) at once.
    void SetAZeroDelay(uint32_t ms);
    void SetUVProtectOpen(bool open);
    void SetMotorState(int32_t state);
    void SetInputPort(uint16_t port, uint8_t value);
    void SetVersionByte(uint8_t version) { SetInputPort(0x123, version); }

    // ---- What the card holds ----
    int32_t Position(int axis) const;
    TAxisCoor Position() const;
    void SetPositionDirect(int axis, int32_t value);
    uint8_t OutputPort(uint16_t port) const;
    uint8_t InputPort(uint16_t port) const;
    bool LimitCheck() const;
    bool TouchStop() const;
    TAxisCoor ZeroAxis() const;
    TAxisCoor ZeroLatch() const;
    // Contacts begun since the work or the offsets were set.
    int ContactCount() const;
    int32_t Status() const;
    int32_t MotionMode() const;
    bool MotionGate() const;
    uint32_t EventHandle() const;
    std::vector<uint8_t> StateBlock() const;
    // The bytes last sent with a code (empty when never sent) and how many calls it received.
    std::vector<uint8_t> LastInput(uint32_t code) const;
    int CallCount(uint32_t code) const;
    // Step codes executed during cuts, in order.
    std::vector<uint8_t> ExecutedSteps() const;

private:
    struct Motion {
        bool active = false;
        std::array<int32_t, AxisCount> start{};
        std::array<int32_t, AxisCount> delta{};
        int steps = 0; // unit steps of the longest axis
        int done = 0;  // steps done so far
        uint32_t lastTick = 0;
        uint32_t carry = 0; // sixteenths of a step not yet run
    };
    struct WorkFeature {
        enum TKind { Edge, Bore, Block } kind = Edge;
        int axis = 0;
        int32_t position = 0;
        int direction = 1; // edge: +1 the work lies at or above the position, -1 at or below
        int32_t centreX = 0, centreY = 0, radius = 0; // bore, or the hole of a block
        int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;       // block
    };

    bool handle(uint32_t code, const uint8_t *in, size_t inSize, uint8_t *out, size_t outSize,
                size_t &returned);
    void setMotionMode(int32_t mode);
    void tryStartMotion();
    void startMotion(const std::array<int32_t, AxisCount> &delta);
    using TAxes = std::array<int32_t, AxisCount>;
    void advanceMotion(int steps);
    // A motion that only the soft limits can stop runs in one go.
    bool quietMotion() const;
    void advanceQuietMotion(int steps);
    TAxes positionAt(int step) const;
    void endMotion(int32_t status);
    void tryExecuteStep(bool clockDue);
    void executeStep(uint8_t code);
    int32_t stopStatusAt(const std::array<int32_t, AxisCount> &pos,
                         const std::array<int32_t, AxisCount> &previous) const;
    int32_t pressedSwitchAhead(const std::array<int32_t, AxisCount> &delta) const;
    bool touching(const std::array<int32_t, AxisCount> &pos) const;
    bool touchingWith(const std::array<int32_t, AxisCount> &pos, int32_t offset) const;
    int32_t contactOffset(size_t index) const;
    void positionChanged();
    void updateSwitches();
    void updateContact();
    void updateAZero();
    int speedLevel() const;
    bool powered() const;
    bool leavesSoftLimits(const std::array<int32_t, AxisCount> &next,
                          const std::array<int32_t, AxisCount> &pos) const;
    void signalMotionEnd();
    void pollLocked();
    void updateDrum();
    // Paced cuts: the credit of clock time for the next step code, and how long a held one waits.
    int64_t stepIntervalUs() const;
    void creditStepTime();
    void tryPacedStep();
    uint32_t pacedWaitMs() const;
    void pollerLoop();

    mutable std::mutex mutex_;
    TRunMode runMode_ = TRunMode::Immediate;
    int moveSpeed_ = 100;
    std::array<int32_t, AxisCount> pos_{};
    std::array<int32_t, AxisCount> armed_{};
    bool hasArmed_ = false;
    std::array<int32_t, AxisCount> armedRotated_{};
    bool hasArmedRotated_ = false;
    int32_t armedZ_ = 0;
    bool hasArmedZ_ = false;
    Motion motion_;
    int32_t motionMode_ = 0;
    bool gate_ = false;
    int32_t status_ = 0;
    uint32_t eventHandle_ = 0;
    // Cut.
    uint8_t pendingStep_ = 0;
    int32_t cutStatus_ = 0;
    int stepsExecuted_ = 0;
    uint32_t lastStepTick_ = 0;
    std::vector<uint8_t> executedSteps_;
    // Settings the card keeps.
    TAxisCoor uvZero_{};
    TAxisCoor shortData_{};
    TAxisCoor forward_{}, back_{};
    bool limitsSet_ = false;
    int32_t limitMode_ = 0;
    bool limitCheck_ = true;
    bool touchStop_ = false;
    std::array<int32_t, 5> zeroAxis_{};
    std::array<int32_t, 5> zeroLatch_{};
    int32_t motorState_ = 0;
    std::vector<uint8_t> stateBlock_;
    // Surroundings.
    std::vector<WorkFeature> work_;
    std::vector<int32_t> contactOffsets_;
    size_t contactIndex_ = 0;
    bool inContact_ = false;
    bool clearing_ = false; // left a contact, still within the next one's surface
    int contacts_ = 0;
    std::array<bool, AxisCount> hasLimits_{};
    std::array<int32_t, AxisCount> limitMinus_{}, limitPlus_{}, limitRelease_{};
    std::array<bool, AxisCount> pressedMinus_{}, pressedPlus_{};
    std::array<bool, AxisCount> hasZeroMark_{};
    std::array<int32_t, AxisCount> zeroSignal_{};
    uint32_t aZeroDelay_ = 0;
    bool aZeroRunning_ = false;
    uint32_t aZeroStart_ = 0;
    bool speedFollowsLevel_ = false;
    // A machine to try the program on.
    int pace_ = 0;
    int32_t feedDivisor_ = 0;
    int64_t stepCreditUs_ = 0;
    uint32_t stepCreditTick_ = 0;
    uint32_t drumMs_ = DefaultDrumTraverseMs;
    uint64_t drumRun_ = 0; // ms the wire has run since the drum's last end
    uint32_t drumTick_ = 0;
    bool wireRunning_ = false;
    bool watchPowerSignal_ = false;
    std::thread poller_;
    std::condition_variable pollerWake_;
    bool pollerStop_ = false;
    double workBottom_ = 0, workHeight_ = 0, guides_ = 0;
    bool scripted_ = false;
    int32_t scriptedStatus_ = 0;
    int scriptedStep_ = 0;
    std::map<uint32_t, int> failing_; // code -> remaining failures (0 = until cleared)
    // Ports.
    std::array<uint8_t, 0x400> inputs_{};
    std::array<uint8_t, 0x400> outputs_{};
    // Bookkeeping for tests.
    std::map<uint32_t, std::vector<uint8_t>> lastInput_;
    std::map<uint32_t, int> calls_;
};
