// TWdmDriver: the one object through which the program reaches the controller card. Its device side:
// opening the card, the wrappers around the device-control call with their log lines, the typed
// operations of each control code, the byte ports with their shadow copy, and the pendant's serial
// port. Without a card every operation gives its neutral answer. Its thread side: a worker thread
// that runs one machine command at a time (moves, Z moves and the set-up commands: edge find,
// centring, zero search) and posts each result to the main window as a machine event
// (MachineEvents.h).
//
// Threads, device side: the main, driver and cutting threads call it at once. Each device call is
// atomic; the port shadow and every read-modify-write of an output register are done under one lock
// (ModifyPortBits), so writers of the same register on different threads do not lose bits.
// Open runs once at start-up before the other threads use the driver.
// Threads, thread side: see the section "Thread side" below for which thread may call what.
#pragma once

#include "machine/CommUnit.h"
#include "machine/DeviceLink.h"
#include "machine/Global.h"
#include "machine/MachineEvents.h"
#include "machine/WdmDef.h"
#include "platform/Event.h"
#include "platform/MachineEvent.h"
#include "platform/Thread.h"
#include "platform/WorkQueue.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;

// A zero record with the distance in the axis' field: 0-3 X..V, 4 Z with the sign inverted (the
// card's Z runs the other way), 5 A in the X field; other axes give the zero record.
TAxisCoor AxisMoveRecord(int axis, int32_t distance);
// A zero record with the flag in field 0-4.
TAxisCoor AxisFlagRecord(int axis, int32_t flag);
// The largest difference between any two of the three values.
int64_t MaxDifference3(int32_t a, int32_t b, int32_t c);
// A tilting move of the taper calibration: round(t) on X (axis 0) or Y (1), -t for direction 0 and
// +t for 1, on the table; on U or V +t for direction 0 and -t for 1. Values beyond 32 bits are held.
void TaperTestRecord(int axis, int direction, bool onXY, TAxisCoor &record, double t);

class TWdmDriver : public TGlobalMachineLink, public TThread {
public:
    // The kernel device of the card on the original platform; kept for the log and the service page.
    static constexpr const char *DeviceName = "\\\\.\\Trv3Ch365Device0";

    TWdmDriver();
    ~TWdmDriver() override;
    TWdmDriver(const TWdmDriver &) = delete;
    TWdmDriver &operator=(const TWdmDriver &) = delete;

    // ---- Opening -------------------------------------------------------------------------------
    // Opens the card named by "JQVidu.ini" of the folder (`[Device] Simulated=1`: the simulated card
    // with the machine of its `[Device]` settings and the travel of the loaded settings;
    // otherwise there is none) and the pendant port `[System] ComPort` at 9600 baud.
    // True when a device is open, also when it was open before.
    bool Open(const std::string &appFolder);
    // Opens with a given device (the simulated card of a test, or another replacement).
    bool Open(const std::string &appFolder, std::unique_ptr<TDeviceLink> device);
    bool IsOpen() const { return device_ != nullptr; }
    // The open device; null without a card.
    TDeviceLink *Device() const { return device_.get(); }

    // ---- Wrappers: false at once without a device; a failed call logs its line --------------------
    bool GetInteger(uint32_t code, int32_t &value);
    bool SetInteger(uint32_t code, int32_t value);
    bool GetCoorData(uint32_t code, TAxisCoor &coor); // coor changed only on success
    bool SetCoorData(uint32_t code, const TAxisCoor &coor);
    bool SetCommand(uint32_t code);
    bool SetHandle(uint32_t code, uint32_t handle);
    bool GetWdmPort(uint16_t address, uint8_t &value);
    bool SetWdmPort(uint16_t address, uint8_t data);
    // Raw blocks (state block, pitch tables): no log line of their own.
    bool SendBytes(uint32_t code, const uint8_t *data, size_t size);
    bool ReceiveBytes(uint32_t code, uint8_t *data, size_t size);

    // ---- Typed operations ----------------------------------------------------------------------
    // Gives the card the handle of MotionEvent; false without a device.
    bool SendEventHandle();
    bool PutStepCode(uint8_t code);
    // Status of the last motion into Status.
    bool ReadStatus();
    // False with (1100000, 400000, 10000, 10000, 0) when the position cannot be read.
    bool GetPosition(TAxisCoor &coor);
    bool SetPosition(const TAxisCoor &coor);
    // A zeroed record whose X field holds the A position when it could be read.
    bool GetAPosition(TAxisCoor &coor);
    bool SetAPosition(const TAxisCoor &coor); // the X field
    bool SendMove(const TAxisCoor &move);
    bool SendRotatedMove(const TAxisCoor &move);
    bool SendZMove(int32_t distance);
    // Modes 0, 1, 3 and 5 close the motion gate first; 2 and 4 leave it.
    bool SetMotionMode(int32_t mode);
    bool SetMotionGate(bool open);
    bool GetUVZero(TAxisCoor &coor); // zeros when it cannot be read
    bool SetUVZero(const TAxisCoor &coor);
    bool GetShortData(TAxisCoor &coor); // zeros when it cannot be read
    bool SetShortData(const TAxisCoor &coor);
    void SetSoftLimits(const TAxisCoor &forward, const TAxisCoor &back, uint8_t mode) override;
    // 0 = inside, also without a device.
    int TestSoftLimits(const TAxisCoor &extent) override;
    bool SetReturnMode(bool on);
    bool SetTouchLatch(int32_t value);
    bool SetTouchStop(bool on);
    bool SetZeroLatch(const TAxisCoor &latch);
    bool SetOverloads(const TAxisCoor &overloads);
    bool SetZeroAxis(const TAxisCoor &axes);
    // 38 with a log line when it cannot be read.
    int32_t GetMotorState();
    bool IsTouching();
    bool IsReady();
    // Status 100 and pending byte 255 when it cannot be read.
    TDriverCutState GetCutState();
    bool SetLimitCheck(bool on);
    bool ClearStatus();
    bool SetFeedDivisor(int32_t divisor);
    bool CommitMotorSetup();
    // The card's state block to and from the ".DAT" companion of the current cut file.
    bool SaveDriverBlock();
    bool LoadDriverBlock();
    // Port 0x239 := the divisor of index 1..14 (80 for any other), then port 0x23B := 100.
    void SetZSpeed(int index);
    static uint8_t ZSpeedDivisor(int index);

    // ---- Byte ports and their shadow ---------------------------------------------------------
    // The device's byte; on failure 250 for the version byte 0x123 and 0 for the rest.
    int ReadPort(uint16_t address) override;
    // Writes the byte; the shadow follows only when the write succeeded and keepShadow is 1.
    bool WritePort(uint16_t address, uint8_t data, int keepShadow);
    // One read-modify-write of an output register under the port lock: clears `clearMask`, sets
    // `setMask`, writes the byte and keeps it in the shadow.
    bool ModifyPortBits(uint16_t address, uint8_t clearMask, uint8_t setMask);
    uint8_t ReadShadowPort(uint16_t address);
    // Shadow of 0x220-0x23F and 0x330-0x33F; other addresses give 0 / store nothing, with a log line.
    uint8_t GetShadowByte(uint16_t address);
    void SetShadowByte(uint16_t address, uint8_t data);
    void ClearPortShadow();
    void InitPorts();

    void SetWireRun(bool on);
    void SetBuzzer(bool on);
    void WriteSpeedLevel(int level);
    // True when the move has no U, V or Z part or the UV protection is closed.
    bool CheckUVProtect(const TAxisCoor &move);

    // ---- Pendant pass-through ------------------------------------------------------------------
    // The writes go in order to the pendant's writer thread, with the 10 ms after each letter and
    // any pause between them, so that their caller (the main thread) never waits for the line.
    uint8_t PanelReadByte(); // 99 when nothing is waiting; it does not wait
    // False when the port is closed, else the letter is queued.
    bool PanelWriteByte(uint8_t value);
    // A pause of the pendant's line between two writes.
    void PanelPause(uint32_t ms);
    // Queues the text; false when the port is closed or the last text written was refused.
    bool PanelWriteText(std::string_view text);
    // Waits (real time, bounded) until the queued writes are out; true when they are.
    bool WaitPanelWrites(uint32_t timeoutMs);
    void PanelPurge();
    void PanelAlignLamp(bool on);
    TComPort &PendantPort() { return *pendantPort_; }

    // ---- Settings upload (main thread: start-up, setup dialogs, shut-down) ----------------------
    // The start-up upload: the motion-end event's handle, then (only when the card took it) the soft
    // limits, positions, motor settings and port values of "JQVidu.ini" of the folder, the pitch
    // tables, and touch latch and stop off. The jog speed is reset in any case. True when the card
    // took the event handle.
    bool UploadSettings(const std::string &appFolder);
    // `[Lock]` forward and back limits and the limit mode.
    void LoadSoftLimits(TIniFile &ini);
    // `[AbsCoor]` X..Z and A, and the U/V zero of `[Zero]`.
    void LoadCoordinates(TIniFile &ini);
    // Axis exchange, axis modes, the motor records of X..Z and A, overloads, Z speed and machine
    // flag, then the motor setup is committed.
    void LoadMotorSettings(TIniFile &ini);
    void LoadMotorSettings(const std::string &iniFileName) override;
    // "Pitch.ini" of the folder: the two state records and the nine 1600-byte tables.
    void LoadPitchTables(const std::string &appPath) override;
    // Writes `[AbsCoor]` X..Z and A and `[Zero]` U and V from the card. A value that cannot be read
    // is left as it stands in the file rather than replaced by a stand-in.
    void SaveCoordinates(TIniFile &ini) override;

    // ---- Device-side state ---------------------------------------------------------------------
    std::atomic<int32_t> Status{0};            // last driver status
    std::atomic<uint8_t> RegisterWriteBusy{0}; // set while the E-parameter port rewrites registers
    TEvent MotionEvent;                        // manual reset; the card sets it at a motion end

    // ---- Thread side ---------------------------------------------------------------------------
    // A starter stores a command and resumes the driver thread; the thread checks that the machine
    // may move, arms the motion, waits for its end (MotionEvent, set by the card or by a stop),
    // marks itself idle and suspended, and then posts the result to MainWindow.
    //
    // Who may call what:
    //  - StartMove, StartZMove: any thread but the driver's own (main thread, pendant, dialogs), while
    //    the driver is idle (IsBusy false) or after Stop. They never wait: the checks and the ready
    //    delay run in the driver thread, and a command started after a Stop while the stopped one
    //    still holds the thread is kept as the next command, which the thread takes when the
    //    stopped one ends (a further Stop drops it). A starter that finds a command running that
    //    was not stopped, or a next command already kept, is refused (false, log line, no event).
    //  - Stop, StopAlign, IsBusy, GetMode, HasAlarm, WaitUntilIdle: any thread.
    //  - EnterCutMode, Idle: the cutting thread or the main thread (cut start, stop and end).
    //  - SetSpeed, StepSpeedRamp (100 ms system timer), BeginSpeedRamp, EndSpeedRamp, RestartMotion:
    //    any thread; the ramp is kept consistent under its own lock.
    //  - StartAlign, StartMiddle, StartCentre, StartZeroSearch, StartMoveScript, StartTaperTest,
    //    StartAxisTest: as StartMove.
    //  - StopZeroSearch, EndZeroSearch, GetAlignError: any thread.
    //  - WaitMotion, MoveAndWait, AlignAxis, FindMiddle: the driver thread, inside a command.
    //  - SetReadyDelaySource and MainWindow: the main thread at start-up.
    // The owner keeps the driver for the whole run; its destructor stops a waiting command and joins
    // the thread. MainWindow must outlive the driver or be cleared first; clearing it waits for a
    // post in progress.

    // CommandMode values.
    enum : uint8_t {
        cmIdle = 0,
        cmMove = 1,       // StartMove: posts the final status (skMove, or skCut while a cut runs)
        cmCut = 2,        // EnterCutMode: the cutting thread drives the card; the thread stays suspended
        cmSilentMove = 3, // StartMove / StartZMove silent: waits, posts nothing but refusals
        cmAlign = 4,      // edge find
        cmZeroSearch = 5,
        cmMiddle = 6,
        cmCentre = 7,
        cmMoveScript = 8,
        cmTaperTest = 10,
        cmAxisTest = 11,
        cmZMove = 13, // StartZMove: posts the final status with skZMove
    };
    static constexpr uint8_t StopRequested = 2; // StopState after a stop request
    // The ready delay is slept in slices so that a stop ends it.
    static constexpr uint32_t ReadyDelaySliceMs = 50;

    // A relative move of any axes (micrometres). Not silent: the thread posts the final status.
    // Rotated: a move in a rotated work frame (SendRotatedMove, motion mode 4) unless it moves Z only.
    // In the driver thread: the ready delay, then refusals posted as events: not ready 38, motor
    // error 1-5, UV protection 48, empty move 40 (reported as finished). True when handed over.
    bool StartMove(const TAxisCoor &move, bool silent, bool rotated);
    // A relative Z move. Refusals: not ready 38 (kind by PostStatus), A-axis motor error (20,
    // skMove), distance 0 (40, skZMove). True when handed over.
    bool StartZMove(int32_t distance, bool silent);

    // Opens the motion gate and waits for the motion end or a stop; answers StopState. Stopped:
    // CommandMode 0. Otherwise Status is read (100 when it cannot be).
    uint8_t WaitMotion();
    // Sends the move (rotated: mode 4, else 1) and waits. True on a normal end (40); a stop answers
    // false with no event; any other status is posted with `kind` when the command ends.
    bool MoveAndWait(const TAxisCoor &move, int kind, bool rotated);
    // Posts (code, skCut while a cut runs, else skMove) to MainWindow.
    void PostStatus(int code);

    // StopState 2, motion mode 0, the jog ramp ended, and a waiting thread woken.
    void Stop();
    // StopState 2, motion mode 0, touch stop and latch off, Status 0, a waiting thread woken.
    void StopAlign();
    // The cut start: CommandMode 2, StopState 0, status cleared, motion mode 2.
    void EnterCutMode();
    // Every cut stop and end: CommandMode 0, motion mode 0.
    void Idle();
    bool IsBusy() const { return CommandMode.load() != cmIdle || NextPending.load(); }
    uint8_t GetMode() const { return CommandMode.load(); }
    // Status is neither 0 nor 40.
    bool HasAlarm() const;
    // Waits (real time, bounded) until no command is handed over or running; true when idle.
    bool WaitUntilIdle(uint32_t timeoutMs);

    // ---- Speed -----------------------------------------------------------------------------
    // Level 0..15 (others are held at the nearest end): written and kept as TargetLevel.
    void SetSpeed(int level);
    // Jog ramp (with [System] MoveSpeedUp): a move starts at min(TargetLevel, 10) and each
    // StepSpeedRamp raises it by one until TargetLevel. Without the ramp it starts at TargetLevel.
    void BeginSpeedRamp();
    void StepSpeedRamp();
    // Writes TargetLevel back when the ramp left another level; the ramp is off.
    void EndSpeedRamp();
    // Restarts a stalled move: the speed register rewritten, motion mode 0 then 1, gate open.
    void RestartMotion();

    // ---- Set-up commands: edge find, centring, zero search --------------------------------------
    // Edge find on X (0) or Y (1), approaching in the plus (direction 0) or minus (any other)
    // direction; the tolerance is held at 0..255 um, a repeat outside 1..10 becomes 1. The end is
    // posted with skEdge. Another axis is refused (false, log line).
    bool StartAlign(uint8_t axis, uint8_t direction, int tolerance, int repeat, int32_t backDistance);
    // Centring between two edges of one axis (skMiddle) or of both, the given axis first (skCenter):
    // edge find, a move of `distance` away from the edge, the opposite edge, then the middle. The
    // edge finds use the tolerance of the last StartAlign.
    bool StartMiddle(uint8_t axis, uint8_t direction, int repeat, int32_t distance, int32_t backDistance);
    bool StartCentre(uint8_t axis, uint8_t direction, int repeat, int32_t distance, int32_t backDistance);
    // Zero search of axis code 0-5 or 14 (X and Y); other codes are refused. The limit check is off
    // until the search ends, whatever its end.
    bool StartZeroSearch(uint8_t axisCode);
    // No zero signal watched, limit check on.
    void EndZeroSearch();
    void StopZeroSearch();
    // After a successful edge find the spread of its accepted contacts, else the back distance.
    int32_t GetAlignError() const { return ParamValue.load(); }

    // ---- Service commands: move script, taper calibration, axis test -----------------------------
    // Steps `axis` through the moves and pauses of the script file (93 and 94 as each starts, 109 at
    // the end unless a move failed); each move runs with the jog ramp and the stall watch.
    bool StartMoveScript(const std::string &fileName, uint8_t axis);
    // Measures the guide geometry by edge finds with the wire straight and tilted both ways and
    // stores HA and HP in the active taper set (107, skTaperCal). The height is held at 10..270 mm.
    // When the geometry cannot be worked out nothing is stored and (100, skTaperCal) is posted.
    bool StartTaperTest(uint8_t axis, uint8_t direction, int32_t backDistance, double heightMm,
                        double lengthMm, double angleDeg);
    // Runs the axes of the mask (digits 10000 X, 1000 Y, 100 U, 10 V, 1 Z) from switch to switch
    // until stopped; the limit check is off meanwhile.
    bool StartAxisTest(int32_t axisMask);
    void DoMoveScript();
    void DoTaperTest();
    void DoAxisTest();
    std::atomic<double> ParamHeight{10}; // taper calibration, millimetres
    std::atomic<double> ParamLength{0};
    std::atomic<double> ParamAngle{0}; // degrees

    // Inside a command. AlignAxis answers true on success with Status 101; its failures are posted.
    bool AlignAxis(uint8_t axis, uint8_t direction, int32_t backDistance);
    // Status 104 on success; the moves between the edge finds post their failures with `kind`.
    bool FindMiddle(uint8_t axis, uint8_t direction, int32_t distance, int32_t backDistance, int kind);
    void DoAlign();
    void DoMiddle();
    void DoCentre();
    void DoZeroSearch();

    // Parameters of the set-up commands, stored by the starters.
    std::atomic<uint8_t> ParamAxis{0};
    std::atomic<uint8_t> ParamDirection{0}; // 0 plus, 1 minus
    std::atomic<int32_t> ParamValue{0};     // back distance; after an edge find the accepted spread
    std::atomic<int32_t> ParamDistance{0};  // move-away distance of middle and centre
    std::atomic<uint8_t> RepeatCount{1};    // passes of an edge find, 1..10
    std::atomic<uint8_t> Tolerance{0};      // accepted spread of three contacts, micrometres

    // Milliseconds that StartMove waits before it moves (the settle time after the machine became
    // ready). Without a source there is no delay.
    void SetReadyDelaySource(std::function<uint32_t()> source);

    // ---- Thread-side state -----------------------------------------------------------------
    TMachineEventSlot MainWindow;        // receiver of the machine events
    std::atomic<uint8_t> StopState{0};   // 0 none, 2 stop requested
    std::atomic<uint8_t> TargetLevel{0}; // last level of SetSpeed
    std::atomic<uint8_t> RampLevel{0};   // level written while the ramp runs
    std::atomic<bool> RampOn{false};
    std::atomic<bool> Waiting{false}; // the thread is blocked in WaitMotion
    std::atomic<bool> Moving{false};  // a move started by a starter is under way
    std::atomic<uint8_t> CommandMode{cmIdle};
    std::atomic<bool> NextPending{false}; // a starter's command waits for a stopped one to end

protected:
    void Execute() override;

private:
    struct TMoveRequest {
        bool ZOnly = false;
        TAxisCoor Move;
        int32_t Distance = 0;
        bool Rotated = false;
    };
    enum class TArmResult { Armed, Refused, Stopped };

    // Thread side.
    // Runs `take` (which stores the command) and resumes the thread when it is idle, or keeps it
    // for the thread after a stopped command; false when refused.
    bool handOver(const char *starter, std::function<void()> take);
    void dropNextCommand(); // under commandMutex_
    void runCommand(uint8_t mode, const TMoveRequest *request);
    void runMove(uint8_t mode, const TMoveRequest &request);
    TArmResult armMove(const TMoveRequest &request);
    TArmResult armZMove(const TMoveRequest &request);
    void sendMove(const TAxisCoor &move, bool rotated);
    // Mode 4 sends a rotated move; 1 and 3 a plain one.
    void sendMotion(const TAxisCoor &move, int32_t mode);
    // Sends the move in the given motion mode (4: rotated) and waits; false when stopped.
    bool runMotion(const TAxisCoor &move, int32_t mode);
    // Sleeps through the clock in short slices; false when a stop came meanwhile.
    bool pauseFor(uint32_t ms);
    bool startCommand(uint8_t mode, const char *starter, std::function<void()> store);
    bool startCentring(uint8_t mode, const char *starter, uint8_t axis, uint8_t direction, int repeat,
                       int32_t distance, int32_t backDistance);

    // Set-up command helpers.
    static bool frameRotated();
    static TAxisCoor frameAxisMove(uint8_t axis, int64_t distance, bool rotated);
    int32_t framePosition(uint8_t axis, bool rotated);
    bool stepUntilTouch(uint8_t axis, int sign, bool touching, bool rotated);
    struct TZeroSettings;
    int zeroSignalSearch(int axis, const TZeroSettings &settings);
    void limitSwitchSearch(int axis, const TZeroSettings &settings);
    void axisAZeroSearch();
    bool taperTilt(int axis, int direction, bool onXY, double t);
    void taperTestFailed();
    std::string scriptFile_; // guarded by commandMutex_
    // Resets MotionEvent before a motion is armed, for WaitMotion to keep.
    void armMotionEnd();
    bool sleepReadyDelay();
    int statusKind() const;
    // Results of the running command, posted in order once the thread is idle.
    void queueResult(int code, int kind);

    std::mutex commandMutex_;
    std::condition_variable idleChanged_;
    bool commandPending_ = false;       // handed over, not yet taken by the thread
    bool commandRunning_ = false;       // taken by the thread, not yet finished
    std::function<void()> nextCommand_; // kept by a starter after a stop, see handOver
    bool hasMoveRequest_ = false;
    TMoveRequest moveRequest_;
    std::atomic<uint8_t> runningMode_{cmIdle};
    std::atomic<bool> motionArmed_{false}; // MotionEvent was reset before the armed motion
    std::vector<TMachineEvent> results_;   // driver thread only
    std::mutex rampMutex_;
    std::mutex readyDelayMutex_;
    std::function<uint32_t()> readyDelay_;

    bool ioControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize);
    // Port helpers for callers that hold portMutex_.
    bool writePortLocked(uint16_t address, uint8_t data, int keepShadow);
    uint8_t *shadowSlot(uint16_t address);

    std::unique_ptr<TDeviceLink> device_;
    std::unique_ptr<TComPort> pendantPort_;
    std::atomic<bool> pendantTakesText_{true};
    TWorkQueue pendantWriter_; // after the port: it goes first
    std::mutex portMutex_;
    std::array<uint8_t, 32> PortShadow{};     // ports 0x220-0x23F
    std::array<uint8_t, 16> PortShadowHigh{}; // ports 0x330-0x33F
};
