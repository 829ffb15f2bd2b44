// TCutThread: runs one cut on the machine. It reads the element file "Temp\inter.txt", turns each
// motion into step codes sent one per controller poll, switches wire, pump and generator for the
// program's T and M codes, changes E-parameter sets, pauses where the program or the operator asks,
// and reports to the main window with machine events (kind skCut). It also keeps the resume file of
// the program ("ExitCut\<name>.CUT" with its ".DAT" block) and replays an interrupted cut without
// motion up to the point where it stopped.
//
// Threads: the owner (the main thread) creates the object, calls ResumeExitState and keeps the
// object until the end event (59, 63 or 65) has arrived, then destroys it, which joins the thread.
// The start, stop, resume-file and return routines run on the main thread while the cutting thread
// is suspended (after a stop event, or before the first start); the start's sequence itself runs in
// the cutting thread, so the main thread never waits for its pauses. RequestPause, PauseRequest,
// EHandshake and PauseAfterReturn may be written, and the speed, length, minutes and state getters
// called, from any thread at any time. The machine objects must outlive the thread.
#pragma once

#include "machine/Interpolation.h"
#include "machine/MachineEvents.h"
#include "machine/WdmDef.h"
#include "platform/MachineEvent.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class TWdmDriver;
class THardware;
class THandPanel;
class TEparPort;
class TIniFile;

// States of the thread beside the stop reasons (event codes) it may hold.
enum : int {
    csCutting = 61,
    csSeeking = 62,
    csReturnDone = 64,
};

// One line of the element file: D0..D3, kind, ratio, source line.
struct TCutElement {
    int32_t D0 = 0, D1 = 0, D2 = 0, D3 = 0;
    int32_t Kind = 0;
    int32_t Ratio = 100;
    int32_t Line = 0;
};
// Tokens separated by blanks; a missing or unreadable token (or one beyond 32 bits) gives its
// default, 0 or 100 for the ratio.
TCutElement ParseCutElement(const std::string &text);

// Whether the resume file of `program` leads back to the point where its cut stopped: a readable
// file whose counters and positions of the stored point are numbers, or that says nothing was cut
// yet. A missing, empty or damaged file does not: resuming from it would cut the program again
// from wherever the wire stands.
bool ResumeFileLeadsBack(const std::string &program);
// What the operator is told when a resume is refused for that.
extern const char *const ResumeFileDamagedText;

class TCutThread : public TThread {
public:
    // Slices of the start sequence's waits, so that a pause ends them.
    static constexpr uint32_t StartSliceMs = 50;

    // Created suspended, state 59, with the machine objects of the process.
    explicit TCutThread(TMachineEventTarget *mainWindow);
    ~TCutThread() override;

    // ---- Start, stop and resume (main thread, thread suspended) ----------------------------------
    // Loads the element file, resets every field, and starts a new cut at the current machine
    // position, or resumes the stored one: it seeks without motion to the stored point and stops
    // there with 50 (or starts afresh when nothing had been cut). A resume whose file does not lead
    // back to the stored point (ResumeFileLeadsBack) is refused: false, a log line, nothing done.
    bool ResumeExitState(bool newCut, const TAxisCoor &startPoint);
    // Starts or continues cutting from the current state: the thread runs the start sequence
    // (outputs, the E set with its switch-over, the ready delay, pump and wire times), then cuts.
    // A machine that is not ready posts the reason (38 or the motor state) and leaves the thread
    // stopped. A pause asked during the sequence skips the rest of its switch-ons and stops with 50.
    void StartCut();
    // The operator's pause (also the first half of a stop): PauseRequest, and at once motion mode 0
    // and the voltage output off (ending a switch-over in progress), whatever the thread waits for.
    void RequestPause();
    // Writes the resume file and its ".DAT" block; false (and a log line) when either could not
    // be written.
    bool SaveExitState();
    // The operator's stop: the state is saved and the thread ends with 63. When the resume files
    // cannot be written, those of an earlier stop go too (a resume would start from the wrong
    // place) and ExitStateSaved answers false: the window says the cut cannot be resumed.
    void CutExit();
    bool ExitStateSaved() const { return ExitSaved.load(); }
    // The state saved for the next start after a power failure.
    void SaveOnPowerFail();
    // Brings the wire straight back from `from` to the stop position, then continues the cut or
    // pauses (PauseAfterReturn).
    void StartReturnMove(const TAxisCoor &from);
    void CancelReturnMove();
    // Continues from the last return point, or from the program start.
    void RewindTo(bool toReturnPoint);
    void GetStopPosition(TAxisCoor &position) const;
    void SetStopZ(int32_t z);
    void GetReturnPoint(TAxisCoor &position) const;
    // Where the cut started: set by ResumeExitState and the rewinds, never while the thread runs.
    TAxisCoor GetStartRecord() const { return StartRecord; }
    // The cavity-change phase: 1 after the first M03 of a pair, 2 after the second, else 0.
    int GetJumpState() const { return JumpState.load(); }

    // ---- Readings (any thread) -----------------------------------------------------------------
    // Inches per minute since the last call (called every 3000 ms); a percentage of 0 counts as 100.
    double TakeCutSpeed();
    // The value the last TakeCutSpeed answered, without starting a new interval.
    double GetCutSpeed() const { return LastCutSpeed.load(); }
    int GetRunMinutes(bool thisRunOnly) const;
    int GetSparkMinutes(bool thisRunOnly) const;
    // Micrometres cut in X/Y.
    double GetCutLength() const;
    void GetStartXY(int32_t &x, int32_t &y) const;
    void GetStartUV(int32_t &u, int32_t &v) const;
    void GetAbsMoveDelta(int32_t &x, int32_t &y) const;
    int GetState() const { return State.load(); }
    bool IsRunning() const { return Running.load(); }
    bool IsWireBreakStop() const { return WireBreakStop.load(); }
    bool IsReturnMoveActive() const { return ReturnMoveActive.load(); }
    // Program path position reached (X, Y, U, V; Z 0); while the thread is suspended.
    TAxisCoor GetPathPosition() const;

    // ---- Written by the main window ------------------------------------------------------------
    std::atomic<bool> PauseRequest{false};
    std::atomic<bool> EHandshake{false};
    std::atomic<bool> PauseAfterReturn{true};

    TMachineEventSlot MainWindow;

protected:
    void Execute() override;

private:
    // How a stop leaves the wire: off at once, after the drum wait of the M00 setting, or off at once
    // whatever the M state says.
    enum class TStopWire { Now, DrumM00, NoDrum };
    // Read by the main window while the thread runs, so each value is atomic.
    struct TWorkCoord {
        std::atomic<int32_t> X{0}, Y{0}, U{0}, V{0};
        std::atomic<int32_t> System{54};
        void Set(int32_t x, int32_t y, int32_t u, int32_t v, int32_t system) {
            X = x, Y = y, U = u, V = v, System = system;
        }
    };

    void reset();
    void post(int code, intptr_t value);
    // The start sequence in the cutting thread; false (state and event set, thread marked
    // suspended) when the machine is not ready.
    bool runStart();
    // Sleeps `ms` in slices; false as soon as a pause is asked or the thread ends.
    bool startPause(uint32_t ms);
    // Waits suspended (marked by the caller before its post) until the main thread starts the cut
    // again, exits it or ends the thread; a start runs its sequence here.
    void park();
    void runLoop();
    void finish();
    bool readElement();
    void execute(const TCutElement &e);
    void startMotion(const TAxisCoor &target);
    void oneStep();
    void foldPartial();
    void mCode(int32_t code);
    void eChange(const TCutElement &e);
    void dwell(int seconds);
    int pollWireBreak();
    void applyPendingCodes();
    uint8_t *tState(int32_t number);
    void continueAfterM03();
    void switchPower(bool on, bool pumpPause);
    bool pumpHeld() const;
    void setPump(bool on, bool lamp);
    void setWire(bool on);
    void stop(int reason, bool savePosition, intptr_t value, TStopWire wire);
    bool mayRun() const;
    void drumWait(int setting);
    void cutEndOutputs();
    void storeReturnPoint();
    void testStoredPoint();
    void restoreStoredPoint();
    std::string exitFileName() const;

    // Machine objects.
    TWdmDriver *driver_ = nullptr;
    THardware *hardware_ = nullptr;
    THandPanel *panel_ = nullptr;
    TEparPort *epar_ = nullptr;

    std::atomic<int> State{59};
    int32_t LineIndex = 0;
    uint16_t CavityCount = 0;
    std::atomic<int32_t> StepCount{0};
    std::atomic<double> LastCutSpeed{0.0};
    std::vector<std::string> Elements;
    uint8_t WireState = 80, T84State = 85, PumpState = 86, T82State = 83, T89State = 89;
    uint16_t MState = 284;
    TInterpolation CutInterp, ReturnInterp;
    std::atomic<bool> ReturnMoveActive{false};
    TAxisCoor StartRecord, StopPosition, ReturnStopCopy;
    TWorkCoord WorkCoordRecord;
    TAxisCoor PathPosition; // Z unused
    uint8_t LastStepCode = 0;
    std::atomic<int32_t> AbsMoveDelta[2] = {0, 0};
    std::atomic<uint32_t> SparkMs{0}, RunStartTick{0}, SparkTick{0};
    uint16_t CarriedSparkMinutes = 0, CarriedRunMinutes = 0;
    uint8_t PendingStepCode = 0;
    uint8_t CurrentKind = 15;
    std::atomic<uint8_t> JumpState{0};
    std::atomic<bool> Running{false};
    std::atomic<bool> ExitSaved{true}; // the resume files of the operator's stop were written
    std::atomic<bool> WireBreakStop{false};
    std::atomic<bool> RewindRequest{false};
    int32_t ReturnPointLine = 0;
    TAxisCoor ReturnPointPosition, ReturnPointPath;
    std::atomic<double> CutLength{0.0};
    std::atomic<int32_t> PartialX{0}, PartialY{0};
    // Seek.
    int32_t SeekHoleNum = -1, BaseLine = 0, SeekLines = 0, StepMark = 0;
    TAxisCoor HolePosition, SeekHolePosition, SeekPathPosition;
    uint16_t OverrideSpeed = 0;
    bool OverrideActive = false;

    // State of the element loop, kept across stops.
    uint8_t next_ = 15;
    bool pairFlag_ = false; // between the two M03 of a cavity change
    TAxisCoor prev_;
    int wireBreakCount_ = 0;
    uint32_t lastTick_ = 0;
    int32_t lastLine_ = -1;
    int singleBlock_ = 0;
    int registerIndex_ = 0;
    std::atomic<bool> prepared_{false};
    std::atomic<bool> executed_{false};
    std::atomic<bool> startRequested_{false};
};
