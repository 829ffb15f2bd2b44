/*
 * Runs a cut on its own thread: the element file's text lines are parsed one by one, codes switch
 * outputs or stop the cut, and motions become step codes given to the driver one at a time. stop()
 * switches the power off, posts its reason to the main window and parks the thread until StartCut
 * sets a request and resumes it. State tells both sides where the cut is, and LineIndex, prev_ and
 * the interpolator hold the place in the program. A resumed cut first replays the elements without
 * motion until the position from the resume file is met, then pauses there.
 */
#include "cutting/CutThread.h"

#include "cutting/CutList.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/Hardware.h"
#include "machine/LogUnit.h"
#include "machine/MachineObjects.h"
#include "machine/MachineState.h"
#include "machine/Panel.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace {

// These three share CurrentKind and next_ with the element kinds of CutList.h, so a new element
// kind must not take 14, 15 or 99.
constexpr uint8_t KindFetch = 15;
constexpr uint8_t KindStepping = 14;
constexpr uint8_t KindIdle = 99;
constexpr uint32_t TickPeriodMs = 3000;
// Broken readings in a row, one per loop turn, before pollWireBreak reports a break; one good
// reading starts the count again.
constexpr int WireBreakReads = 31;
constexpr uint32_t MinuteOverflowMs = 2147480000u;
constexpr uint32_t DrumTimeoutMs = 200000;
constexpr uint8_t GeneratorBits = 0x30;
constexpr uint16_t PortGenerator = 0x236;
constexpr uint8_t DrumWireSpeed = 4;
constexpr uint8_t MaxStepCode = 242; // a higher pending byte means the state could not be read
constexpr const char *ElementFile = "Temp\\Inter.txt";

// Saturates instead of wrapping: 2147483647 + 10, summed in 64 bits by the caller, gives
// 2147483647.
int32_t clamp32(int64_t value) {
    return int32_t(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Z is left as it is, since step codes and path moves are summed here for X, Y, U and V only.
void addTo(TAxisCoor &position, const TAxisCoor &delta) {
    position.X = clamp32(int64_t(position.X) + delta.X);
    position.Y = clamp32(int64_t(position.Y) + delta.Y);
    position.U = clamp32(int64_t(position.U) + delta.U);
    position.V = clamp32(int64_t(position.V) + delta.V);
}

bool within1(int32_t a, int32_t b) {
    return std::llabs(int64_t(a) - b) <= 1;
}

// A difference of ticks that came out negative wraps to just under 2^32: -5 ms reads as 4294967291
// and is shown as 0 instead of some 71582 minutes. Real spans from about 24.8 days on also give 0.
uint32_t elapsedOrZero(uint32_t ms) {
    return ms >= MinuteOverflowMs ? 0 : ms;
}

void writeCoor(TIniFile &ini, const char *section, const char *prefix, const TAxisCoor &c) {
    const char *axes[5] = {"X", "Y", "U", "V", "Z"};
    const int32_t values[5] = {c.X, c.Y, c.U, c.V, c.Z};
    for (int i = 0; i < 5; ++i)
        ini.WriteInteger(section, std::string(prefix) + axes[i], values[i]);
}

TAxisCoor readCoor(const TIniFile &ini, const char *section, const char *prefix) {
    auto key = [prefix](const char *axis) { return std::string(prefix) + axis; };
    return MakeAxisCoor(ini.ReadInteger(section, key("X"), 0), ini.ReadInteger(section, key("Y"), 0),
                        ini.ReadInteger(section, key("U"), 0), ini.ReadInteger(section, key("V"), 0),
                        ini.ReadInteger(section, key("Z"), 0));
}

// A key holding a decimal number: two reads with different defaults agree only then.
bool holdsNumber(const TIniFile &ini, const char *section, const std::string &key) {
    return ini.ReadInteger(section, key, 0) == ini.ReadInteger(section, key, 1);
}

// `axes` counts from X: 4 checks X, Y, U and V, 5 checks Z as well.
bool holdsAxes(const TIniFile &ini, const char *section, const char *prefix, int axes) {
    const char *names[5] = {"X", "Y", "U", "V", "Z"};
    for (int i = 0; i < axes; ++i)
        if (!holdsNumber(ini, section, std::string(prefix) + names[i]))
            return false;
    return true;
}

} // namespace

const char *const ResumeFileDamagedText =
    "The resume file is missing or damaged, can not continue to cut! Clear \"Continue cutting\" to cut the "
    "program afresh.";

// The resume file and its ".DAT" block are two files, each replaced whole; a stop killed between
// the two saves would leave a block of one stop beside the file of another. The resume file names
// the block it was saved with by its ContentStamp.
bool ResumeFileLeadsBack(const std::string &program) {
    // A program name that yields no file name can have no resume file, so the answer is false
    // before any path is built.
    if (SafeFileName(program).empty())
        return false;
    const std::string path = ResolvePath(GetExitCutFileName(program, 0));
    if (!FileExists(path))
        return false;
    const TIniFile ini(path);
    if (ini.Unreadable())
        return false;
    // These three decide below whether there is anything to seek, so they must be real numbers
    // first; a missing one would otherwise read as 0 and look like a cut that never began.
    for (const char *key : {"Lines", "Step", "HoleNum"})
        if (!holdsNumber(ini, "ExitData", key))
            return false;
    // A block of another save: the pair is mixed, and no resume is made from it.
    if (ini.ValueExists("ExitData", "Block")) {
        // The stamp is taken over the block file's bytes as they are on disk. A resume file
        // without a "Block" key passes this test, as SaveExitState writes the key only when the
        // driver saved a block.
        std::string block;
        if (!ReadFileBytes(ResolvePath(GetExitCutFileName(program, 1)), block) ||
            ContentStamp(block) != ini.ReadString("ExitData", "Block", ""))
            return false;
    }
    // Nothing cut yet: the cut starts afresh and needs no more.
    if (ini.ReadInteger("ExitData", "Lines", 0) == 0 && ini.ReadInteger("ExitData", "Step", 0) == 0 &&
        ini.ReadInteger("ExitData", "HoleNum", 0) == -1)
        return true;
    // The seek's target and every position a continue or a rewind moves to.
    return holdsAxes(ini, "ExitData", "Hole", 4) && holdsAxes(ini, "ExitData", "Iso", 4) &&
           holdsAxes(ini, "ExitCoor", "", 5) && holdsAxes(ini, "StartCoor", "", 5) &&
           holdsAxes(ini, "WireBreak", "Ref", 5) && holdsAxes(ini, "WireBreak", "Start", 5) &&
           holdsNumber(ini, "WireBreak", "Line");
}

TCutElement ParseCutElement(const std::string &text) {
    TCutElement e;
    int32_t *fields[7] = {&e.D0, &e.D1, &e.D2, &e.D3, &e.Kind, &e.Ratio, &e.Line};
    std::istringstream in(text);
    std::string token;
    for (int32_t *field : fields) {
        if (!(in >> token))
            break;
        int64_t value = 0;
        if (TryStrToInt(token, value) && value >= std::numeric_limits<int32_t>::min() &&
            value <= std::numeric_limits<int32_t>::max())
            *field = int32_t(value);
    }
    return e;
}

// The machine objects are created before their pointers are fetched, and reset() comes last
// because it reads a parameter through epar_.
TCutThread::TCutThread(TMachineEventTarget *mainWindow) {
    CreateMachineObjects();
    driver_ = MachineDriver();
    hardware_ = MachineHardware();
    panel_ = MachineHandPanel();
    epar_ = MachineEparPort();
    MainWindow = mainWindow;
    reset();
}

// The thread is waited for before the members go, since Execute uses them to its end. Only after
// that wait can executed_ be relied on.
TCutThread::~TCutThread() {
    Terminate();
    WaitFor();
    // Prepared but never run (the start was refused and no exit followed): the cut is not running.
    if (prepared_ && !executed_)
        SetCutRunning(false);
}

void TCutThread::post(int code, intptr_t value) {
    MainWindow.Post(code, value);
}

std::string TCutThread::exitFileName() const {
    const std::string program = GetCutFile();
    if (SafeFileName(program).empty())
        return {};
    return ResolvePath(GetExitCutFileName(program, 0));
}

// ---- Reset and readings --------------------------------------------------------------------

void TCutThread::reset() {
    // Called by the constructor and again for each prepared cut; Elements is left alone, so
    // ResumeExitState may load it first. The T states begin with wire, pump and T89 on (80, 86,
    // 89) and T82 and T84 off (83, 85).
    StepCount = 0;
    LineIndex = 0;
    WireState = 80;
    T84State = 85;
    PumpState = 86;
    T82State = 83;
    T89State = 89;
    MState = 284;
    CutInterp.Reset();
    TTaperPar par;
    GetTaperPar(par);
    TTaperGeometry geometry;
    GetTaperGeometry(geometry);
    CutInterp.TaperConst = par.GUR;
    CutInterp.TaperHeight = geometry.G4;
    CutInterp.TaperMode = GetTaperMode();
    ReturnInterp.Reset();
    ReturnMoveActive = false;
    PauseAfterReturn = true;
    StopPosition = ReturnStopCopy = StartRecord = PathPosition = TAxisCoor{};
    LastStepCode = 0;
    AbsMoveDelta[0] = 0;
    AbsMoveDelta[1] = 0;
    WorkCoordRecord.Set(0, 0, 0, 0, 54);
    SparkMs = RunStartTick = SparkTick = 0;
    CarriedSparkMinutes = CarriedRunMinutes = 0;
    PauseRequest = false;
    PendingStepCode = 0;
    CurrentKind = KindFetch;
    ReturnPointLine = 0;
    ReturnPointPosition = ReturnPointPath = TAxisCoor{};
    // -1 stands for no finished cavity and matches CavityCount - 1 while CavityCount is 0.
    SeekHoleNum = -1;
    BaseLine = SeekLines = StepMark = 0;
    HolePosition = SeekHolePosition = SeekPathPosition = TAxisCoor{};
    CavityCount = 0;
    Running = false;
    JumpState = 0;
    WireBreakStop = false;
    RewindRequest = false;
    CutLength = 0.0;
    PartialX = PartialY = 0;
    OverrideSpeed = uint16_t(epar_->GetParam(6));
    OverrideActive = false;
}

// Takes the steps counted since the last call and sets the count to 0, so a second caller would
// take steps away from the first. The percent is the dominant axis's share of the move: 710 steps
// at 71 percent count as 1000. A percent of 0 or less counts as 100, which keeps the division
// defined.
double TCutThread::TakeCutSpeed() {
    int percent = epar_->GetPercent();
    if (percent <= 0)
        percent = 100;
    const double speed = StepCount.exchange(0) * (100.0 / percent) / MicronsPerInch * 20.0;
    LastCutSpeed = speed;
    return speed;
}

// Counts from RunStartTick, time spent stopped included; the minutes carried over from the resume
// file are added unless only this run is asked for.
int TCutThread::GetRunMinutes(bool thisRunOnly) const {
    const int minutes = int(elapsedOrZero(GetTickCount() - RunStartTick.load()) / 60000);
    return minutes + (thisRunOnly ? 0 : CarriedRunMinutes);
}

// SparkMs holds the spans already closed by stop(); while the generator is on, the open span since
// SparkTick is added. With 120000 ms closed and 90000 ms open the answer is 3 whole minutes before
// the carried ones.
int TCutThread::GetSparkMinutes(bool thisRunOnly) const {
    uint32_t ms = SparkMs.load();
    if (hardware_->IsGeneratorOn())
        ms += GetTickCount() - SparkTick.load();
    return int(elapsedOrZero(ms) / 60000) + (thisRunOnly ? 0 : CarriedSparkMinutes);
}

// PartialX and PartialY are the signed steps of the current move, so its length so far is the
// straight distance: 300 and 400 add 500 to the moves already folded in.
double TCutThread::GetCutLength() const {
    const double x = PartialX.load(), y = PartialY.load();
    return CutLength.load() + std::sqrt(x * x + y * y);
}

void TCutThread::GetStartXY(int32_t &x, int32_t &y) const {
    x = WorkCoordRecord.X;
    y = WorkCoordRecord.Y;
}

void TCutThread::GetStartUV(int32_t &u, int32_t &v) const {
    u = WorkCoordRecord.U;
    v = WorkCoordRecord.V;
}

// The distance still to go for an absolute machine move, set by the ckMachineMove element just
// before it stops with evAbsMove.
void TCutThread::GetAbsMoveDelta(int32_t &x, int32_t &y) const {
    x = AbsMoveDelta[0];
    y = AbsMoveDelta[1];
}

TAxisCoor TCutThread::GetPathPosition() const {
    return MakeAxisCoor(PathPosition.X, PathPosition.Y, PathPosition.U, PathPosition.V, 0);
}

// Closes the current move's length and starts the next at 0. It has to run between moves: 300
// along X and then 400 along Y are 700 of cut, but left in one partial sum they would count as
// 500.
void TCutThread::foldPartial() {
    const double x = PartialX.exchange(0), y = PartialY.exchange(0);
    CutLength = CutLength.load() + std::sqrt(x * x + y * y);
}

// ---- Outputs -------------------------------------------------------------------------------

bool TCutThread::pumpHeld() const {
    // Between the two M03 of a rapid move, and until the start after the second, the flush setting
    // keeps the pump on through a stop. JumpState must therefore be cleared only after the pump
    // has been decided.
    return (JumpState == 1 || JumpState == 2) && GetG00Flush();
}

void TCutThread::setPump(bool on, bool lamp) {
    panel_->SetPump(on);
    if (lamp)
        panel_->SetPumpLamp(on);
}

void TCutThread::setWire(bool on) {
    panel_->SetWire(on);
    panel_->SetWireLamp(on);
}

// Generator power for the cut; `pumpPause` puts the pump and its settling time before the output.
void TCutThread::switchPower(bool on, bool pumpPause) {
    // The two branches mirror each other: switch 2 goes off before the generator output comes on,
    // and comes back only after the output is off.
    if (on) {
        epar_->SetCurrentSwitch2(false);
        epar_->SetFan(true);
        if (pumpPause) {
            setPump(true, false);
            Sleep(uint32_t(std::max(0, GetPumpTime())) * 1000);
        }
        epar_->SetGeneratorOutput(true);
        panel_->SetPowerLamp(true);
        panel_->PowerOn = 1;
    } else {
        epar_->SetFan(false);
        epar_->SetGeneratorOutput(false);
        panel_->SetPowerLamp(false);
        panel_->PowerOn = 0;
        epar_->SetCurrentSwitch2(true);
    }
}

// Lets the wire run on until the drum has reached the end given by `setting` and has just left it
// again, then stops the wire. Nothing happens when the wire is not running; with setting 2 or a
// broken wire it stops at once. The wait blocks the cutting thread.
void TCutThread::drumWait(int setting) {
    if (!epar_->IsWireRunning())
        return;
    if (hardware_->IsWireBroken() || setting == 2) {
        setWire(false);
        return;
    }
    post(evDrumReturn, skCut);
    // The drum returns at its own wire speed; the old one is remembered and sent again only if it
    // differed.
    const int oldSpeed = epar_->GetParam(0);
    const bool speedChanged = oldSpeed != DrumWireSpeed;
    if (speedChanged) {
        epar_->SetParam(0, DrumWireSpeed);
        epar_->OutputWireSpeed();
    }
    // One start time serves both loops, so arrival and departure together are bounded by
    // DrumTimeoutMs, about 200 s. The unsigned difference stays right when the tick count wraps.
    const uint32_t start = GetTickCount();
    auto timedOut = [start] { return GetTickCount() - start >= DrumTimeoutMs; };
    // A machine that is not ready or a broken wire ends the whole wait.
    auto aborted = [this] {
        if (Terminated() || !hardware_->IsReady())
            return true;
        if (hardware_->IsWireBroken()) {
            setWire(false);
            return true;
        }
        return false;
    };
    bool abort = false;
    for (;;) { // arrival at the setting's end
        if ((abort = aborted()))
            break;
        if (timedOut())
            break;
        // An input counts only when two readings 50 ms apart agree, so a single flicker does not
        // end the wait.
        const bool first = hardware_->DrumPositionInput() == setting;
        Sleep(50);
        if (first && hardware_->DrumPositionInput() == setting)
            break;
    }
    // Entered also when the arrival timed out; it then makes one more pair of readings before the
    // same time limit ends it.
    while (!abort) { // departure from it
        if ((abort = aborted()))
            break;
        const bool first = hardware_->DrumPositionInput() != setting;
        Sleep(50);
        if (first && hardware_->DrumPositionInput() != setting) {
            Sleep(200);
            break;
        }
        if (timedOut())
            break;
    }
    // The wire and its speed are put back also after an aborted wait.
    panel_->SetWire(false);
    panel_->Wire = 0;
    panel_->SetWireLamp(false);
    if (speedChanged) {
        epar_->SetParam(0, oldSpeed);
        epar_->OutputWireSpeed();
    }
}

// The last switch-off of a cut. The wire is the last drive to stop, because drumWait needs it
// running to bring the drum to its end. The fan goes off under the same condition under which
// runStart switched it on.
void TCutThread::cutEndOutputs() {
    driver_->Idle();
    SetCutPowerOn(false);
    epar_->SetFan(false);
    epar_->ClearCurrent();
    epar_->SetGeneratorOutput(false);
    epar_->SetHighVoltage(false);
    panel_->SetPowerLamp(false);
    Sleep(50);
    panel_->PowerOn = 0;
    panel_->Pump = 0;
    panel_->SetPump(false);
    Sleep(50);
    panel_->SetPumpLamp(false);
    Sleep(50);
    drumWait(GetWireRollPos());
    if (!IsFanModeZero())
        hardware_->SetFan(false);
}

// ---- Start ---------------------------------------------------------------------------------

void TCutThread::StartCut() {
    // Only a stopped (or not yet started) thread starts: a second click while the sequence runs
    // must not leave a start behind for the next stop.
    if (!Suspended())
        return;
    // Cleared here, not at the end of the start sequence: a pause the operator asks for while the
    // sequence runs is kept for the loop.
    PauseRequest = false;
    // The request goes in before Resume: park() takes a wake-up without a request as a stray one
    // and goes back to sleep unless the state lets it run.
    startRequested_ = true;
    Resume();
}

// Called from outside the cutting thread. The flag stays set until runLoop takes it and stops with
// evPause. It is not looked at during a seek, which leads to a stop of its own or to the end of
// the cut; StartCut clears what is left.
void TCutThread::RequestPause() {
    PauseRequest = true;
    // The card halts and the voltage output goes off now: the cutting thread may be waiting behind
    // an E-parameter output (the 3 s switch-over of its start or of a set sent from the Run page)
    // before its loop sees the request. The loop's stop then does the rest.
    driver_->SetMotionMode(0);
    epar_->SetHighVoltage(false);
}

// Waits in slices of at most StartSliceMs, so a pause or the end of the thread is noticed within
// one slice. False means interrupted, and the caller must leave out the switch-ons that follow.
bool TCutThread::startPause(uint32_t ms) {
    const uint32_t start = GetTickCount();
    for (;;) {
        if (PauseRequest.load() || Terminated())
            return false;
        const uint32_t passed = GetTickCount() - start;
        if (passed >= ms)
            return true;
        Sleep(std::min(ms - passed, StartSliceMs));
    }
}

// The switch-on sequence, run on the cutting thread by Execute, park and dwell. False means
// refused: State holds the reason, the thread is already marked suspended, and the caller has to
// park. A pause during the sequence still answers true, because only the running loop can turn the
// request into a proper stop.
bool TCutThread::runStart() {
    if (!IsFanModeZero())
        hardware_->SetFan(true);
    // Kept before State changes, as a start after evPause is treated differently below.
    const int previous = State.load();
    SetCutPowerOn(true);
    hardware_->SetWireWay(GetWireCutPos());

    // Only cut type 1 uses wire, pump and generator and needs a ready machine; the other types run
    // the motion without them and skip the readiness test.
    const bool cutAll = GetCutType() == 1;
    int notReady = 0;
    if (cutAll)
        notReady = hardware_->IsReady() ? driver_->GetMotorState() : evNoPower;
    if (notReady != 0) {
        State = notReady;
        Running = false;
        // Suspended before the post, so that the next start from the main thread is never lost.
        MarkSuspended();
        post(notReady, skCut);
        return false;
    }
    // After a pause at a code such as M00 or M03, the T, E and M284/M285 codes that follow are
    // taken now, so the outputs below already come on in their new state. CurrentKind stays
    // KindStepping from the start of a move until the next element is read; the move may be half
    // done then, and the codes behind it must not act yet.
    if (previous == evPause && CurrentKind != KindStepping)
        applyPendingCodes();
    epar_->OutputHeightFactor();
    epar_->OutputShortBackSpeed();
    hardware_->SetWireWay(GetWireCutPos());
    // After a stop PowerOn is 0 and the parameter set is simply sent. With the power still on, fan
    // and output go off before the parameters are restored.
    if (panel_->PowerOn == 0) {
        epar_->Apply();
    } else {
        epar_->SetFan(false);
        epar_->SetGeneratorOutput(false);
        panel_->PowerOn = 0;
        panel_->SetPowerLamp(false);
        epar_->RestoreParams();
    }
    // A pause asked meanwhile skips the rest of the switch-ons: the loop's first turn then stops
    // with 50 and switches everything off.
    if (startPause(GetReadyDelay())) {
        // With the pump state on (86) the pump follows the cut type; with it off (87) it runs only
        // when held for a rapid move.
        const bool pumpOn = PumpState == 86 ? cutAll : pumpHeld();
        setPump(pumpOn, true);
        if (!pumpOn || startPause(500)) {
            bool wireDone = true;
            if (WireState == 80 && cutAll) {
                setWire(true);
                // The pump time is waited only when the pump is not held over the rapid move; a
                // held pump was left on by stop() and needs no new settling.
                if (!pumpHeld())
                    wireDone = startPause(uint32_t(std::max(0, GetPumpTime())) * 1000);
            } else {
                setWire(false);
            }
            if (wireDone && !PauseRequest.load())
                switchPower(MState == 284 && cutAll, false);
        }
    }

    State = csCutting;
    // Spark time counts from here, so the waits of the start sequence are not part of it.
    SparkTick = GetTickCount();
    // The rapid move is over. This comes after the sequence because pumpHeld above still needed
    // the 2.
    if (JumpState == 2)
        JumpState = 0;
    driver_->EnterCutMode();
    driver_->SetMotionGate(true);
    WireBreakStop = false;
    Running = true;
    return true;
}

// ---- Stop ----------------------------------------------------------------------------------

bool TCutThread::mayRun() const {
    // The states in which a parked thread may go back to its loop: moving, seeking, or with an end
    // (evCutStopped) or a finished return move for the loop to handle. A stop reason such as
    // evPause is not among them and keeps it parked.
    const int state = State.load();
    return Terminated() || state == csCutting || state == csSeeking || state == evCutStopped ||
           state == csReturnDone;
}

// Switches off, publishes `reason` and parks; it returns only when the cut has been started again,
// released or terminated, so callers must read State anew. `savePosition` is false where
// StopPosition already holds the right place. `value` is posted for evAxisAMove only. With M285 in
// force, Now and DrumM00 both wait for the drum at the roll position; otherwise Now stops the wire
// at once and DrumM00 waits at the M00 position. NoDrum never waits.
void TCutThread::stop(int reason, bool savePosition, intptr_t value, TStopWire wire) {
    // The code the controller still holds is kept, so that a return move can send it again.
    if (!ReturnMoveActive)
        if (const TDriverCutState cut = driver_->GetCutState(); cut.Pending <= MaxStepCode)
            PendingStepCode = cut.Pending;
    driver_->Idle();
    epar_->SetFan(false);
    epar_->SetHighVoltage(false);
    epar_->SetGeneratorOutput(false);
    epar_->ClearCurrent();
    if (!pumpHeld())
        setPump(false, true);
    panel_->SetPowerLamp(false);
    panel_->PowerOn = 0;
    hardware_->SetWireWay(1);
    if (savePosition) {
        TAxisCoor position;
        // During a return move StopPosition is the target and must survive a second stop on the
        // way, so the place reached goes to ReturnStopCopy.
        if (driver_->GetPosition(position))
            (ReturnMoveActive ? ReturnStopCopy : StopPosition) = position;
    }
    if (wire != TStopWire::NoDrum) {
        if (MState == 285)
            drumWait(GetWireRollPos());
        else if (wire == TStopWire::Now)
            setWire(false);
        else
            drumWait(GetM00WireRollPos());
    } else {
        setWire(false);
    }
    WireBreakStop = reason == evWireBreak;
    // Closes the spark span; SparkTick is set anew after park, which keeps the time spent stopped
    // out of the sum.
    SparkMs += GetTickCount() - SparkTick.load();
    Running = false;
    SetCutPowerOn(false);
    State = reason;
    // Suspended before the post, so that a start from the main thread is never lost.
    MarkSuspended();
    post(reason, reason == evAxisAMove ? value : intptr_t(skCut));
    park();
    SparkTick = GetTickCount();
}

// Holds the thread until a start sequence succeeds, the state allows running, or the thread is
// terminated. Each request is taken once, so a refused start needs a new click.
void TCutThread::park() {
    for (;;) {
        WaitWhileSuspended();
        if (Terminated())
            return;
        if (startRequested_.exchange(false)) {
            if (runStart())
                return;
            continue; // refused: suspended again before its post
        }
        if (mayRun())
            return;
        // Woken without a start (a stray resume): stay stopped.
        MarkSuspended();
        // A start or state change that came between the test above and MarkSuspended would leave
        // the thread asleep for good; looking again after the mark and resuming closes that gap.
        if (mayRun() || startRequested_.load())
            Resume();
    }
}

// Suspends the thread and posts evDwell, but unlike stop() leaves the outputs and State as they
// are. The time handed on is limited to 0..255, so 300 becomes 255. With end-of-line pause 2 the
// G04 time belongs to that setting, and a dwell in the program does not overwrite it.
void TCutThread::dwell(int seconds) {
    if (GetCutType() != 1)
        return;
    if (GetCutEndPause() != 2)
        SetG04Time(std::clamp(seconds, 0, 255));
    MarkSuspended();
    post(evDwell, skCut);
    WaitWhileSuspended();
    // A start during the dwell runs its sequence before the cut goes on.
    if (!Terminated() && startRequested_.exchange(false) && !runStart())
        park();
}

// Not polled between the two M03 of a rapid move (JumpState 1) or for cut types other than 1. The
// count goes up by one per loop turn, so the 31st broken reading in a row answers evWireBreak.
int TCutThread::pollWireBreak() {
    if (GetCutType() != 1 || JumpState == 1)
        return 0;
    if (!hardware_->IsWireBroken()) {
        wireBreakCount_ = 0;
        return 0;
    }
    if (++wireBreakCount_ < WireBreakReads)
        return 0;
    wireBreakCount_ = 0;
    return evWireBreak;
}

// ---- Thread body ---------------------------------------------------------------------------

void TCutThread::Execute() {
    executed_ = true;
    next_ = KindFetch;
    CurrentKind = KindFetch;
    JumpState = 0;
    pairFlag_ = false;
    // Until the ckStart element gives the program's own start, moves would be measured from where
    // the machine stands.
    driver_->GetPosition(prev_);
    wireBreakCount_ = 0;
    lastTick_ = 0;
    lastLine_ = -1;
    singleBlock_ = 0;
    RewindRequest = false;
    CavityCount = 0;
    registerIndex_ = 0;
    // The first start's sequence; a refused start leaves the thread stopped until the next one.
    if (startRequested_.exchange(false) && !runStart()) {
        park();
        if (Terminated())
            State = evCutStopped;
    }
    // A thread let out with evCutStopped skips the loop, but finish() still runs and settles
    // outputs, flags and the last message.
    const int state = State.load();
    if (state == csCutting || state == csSeeking)
        runLoop();
    finish();
}

// One turn checks for the end, then, only while cutting, wire break, end-of-line pause, operator's
// pause and the periodic tick, and then makes one step or executes one element. After a stop the
// turn begins again, because State and the rewind request may have changed while the thread was
// parked.
void TCutThread::runLoop() {
    for (;;) {
        if (Terminated()) {
            State = evCutStopped;
            return;
        }
        if (State == csCutting) {
            registerIndex_ = hardware_->RefreshRegister(registerIndex_);
            if (pollWireBreak() == evWireBreak) {
                stop(evWireBreak, true, 0, TStopWire::Now);
                continue;
            }
            // Set by readElement at the first move of a new source line and taken here on the next
            // turn, so the cut stops (1) or dwells (2) before that line's first step.
            const int request = singleBlock_;
            singleBlock_ = 0;
            if (request == 1) {
                stop(evPause, true, 0, TStopWire::Now);
                continue;
            }
            if (request == 2 && GetG04Time() > 0)
                dwell(GetG04Time());
            if (PauseRequest.exchange(false)) {
                stop(evPause, true, 0, TStopWire::Now);
                continue;
            }
            const uint32_t now = GetTickCount();
            if (now - lastTick_ >= TickPeriodMs) {
                post(evCutTick, skCut);
                lastTick_ = now;
            }
        }
        // RewindTo has moved LineIndex. The rest of the interrupted move is dropped and prev_ goes
        // back to the path position stored there; otherwise the first move would be measured from
        // the place of the stop.
        if (RewindRequest.exchange(false)) {
            next_ = KindFetch;
            prev_ = ReturnPointPath;
        }
        const int state = State.load();
        // A return move goes before everything else: next_ still belongs to the interrupted cut
        // move and is taken up again afterwards.
        if (ReturnMoveActive) {
            oneStep();
        } else if (state == csCutting || state == csSeeking) {
            if (next_ == KindStepping) {
                oneStep();
            } else {
                if (!readElement())
                    return;
                continue;
            }
        } else if (state == evCutStopped) {
            next_ = KindIdle;
        } else if (state == csReturnDone) {
            // The return has ended at the stop position. KindStepping makes the next start go on
            // with the interrupted move, and keeps runStart from taking the codes behind it early.
            // The position is not read again, as StopPosition is the place just reached.
            next_ = KindStepping;
            CurrentKind = KindStepping;
            stop(evPause, false, 0, TStopWire::Now);
            continue;
        }
        const int after = State.load();
        if (after == evCutStopped || after == evCutEnd || after == evFileChanged)
            return;
        if (after == csSeeking)
            testStoredPoint();
    }
}

// Reads and executes the next element; false when the loop ends.
bool TCutThread::readElement() {
    const int state = State.load();
    // Running out of elements is the normal end while cutting; during a seek it means the stored
    // point was never met, so the program is not the one that was stopped.
    if (LineIndex >= int32_t(Elements.size())) {
        State = state == csSeeking ? evFileChanged : evCutEnd;
        return false;
    }
    const TCutElement e = ParseCutElement(Elements[LineIndex]);
    // From here LineIndex points past the element being executed. The saved line count, the seek
    // and the return points all rely on that.
    ++LineIndex;
    // While seeking, StepMark holds the step count to be found and must not be cleared.
    if (state == csCutting)
        StepMark = 0;
    // Clamped before it is narrowed: 266 would otherwise wrap to 10 and pass for a ckLine.
    CurrentKind = uint8_t(std::clamp(e.Kind, 0, 255));
    next_ = CurrentKind;
    if (e.Kind == ckLine || e.Kind == ckLineUV) {
        epar_->SetPercent(e.Ratio);
        // While an override is active its speed is sent again for each move, so a new percent does
        // not bring back the set's own speed.
        if (OverrideActive)
            epar_->OutputSpeed(OverrideSpeed);
        else
            epar_->OutputCurrentSpeed();
        // Not while seeking the stored point of a resume: the request would stay pending through
        // the seek and stop (or dwell) the resumed cut before its first step.
        if (state == csCutting && GetCutEndPause() != 0 && e.Line != lastLine_)
            singleBlock_ = GetCutEndPause();
    }
    // Elements that come from the same source line, such as the chords of an arc, post one
    // message. lastLine_ changes only after the single-block test above, which compares with the
    // old line.
    if (e.Line != lastLine_) {
        lastLine_ = e.Line;
        post(evLineChanged, e.Line);
    }
    execute(e);
    // Read again, because execute may have parked in a stop and come back in another state.
    const int after = State.load();
    if (after == evCutStopped || after == evCutEnd || after == evFileChanged)
        return false;
    if (after == csSeeking)
        testStoredPoint();
    return true;
}

void TCutThread::execute(const TCutElement &e) {
    const int state = State.load();
    switch (e.Kind) {
    case ckStart:
        // Motions carry absolute positions, so the start point gives prev_ for the first one. The
        // guide position of the interpolator comes from StartRecord, the machine's own start.
        prev_ = MakeAxisCoor(e.D0, e.D1, e.D2, e.D3, 0);
        CutInterp.SetUVPosition(StartRecord);
        PathPosition = prev_;
        break;
    case ckM:
        mCode(e.D0);
        break;
    case ckT:
        // Only the state is noted here; runStart and continueAfterM03 bring the outputs in line
        // with it.
        if (e.D0 == 80 || e.D0 == 81)
            WireState = uint8_t(e.D0);
        else if (e.D0 == 86 || e.D0 == 87)
            PumpState = uint8_t(e.D0);
        break;
    case ckEpar:
        // Skipped in a seek, since restoreStoredPoint loads the parameters that were in force at
        // the stop.
        if (state != csSeeking)
            eChange(e);
        break;
    case ckDwell:
        if (state == csCutting)
            dwell(e.D0);
        break;
    case ckLine:
        startMotion(MakeAxisCoor(e.D0, e.D1, 0, 0, 0));
        break;
    case ckLineUV:
        startMotion(MakeAxisCoor(e.D0, e.D1, e.D2, e.D3, 0));
        break;
    case ckReturn:
        storeReturnPoint();
        break;
    case ckWorkStart:
        WorkCoordRecord.Set(e.D0, e.D1, e.D2, e.D3, e.Ratio);
        post(evWorkCoordChanged, e.Ratio);
        break;
    case ckOffset:
        // G40, G41 and G42 become messages 81, 82 and 83; the taper codes G50, G51 and G52 below
        // become 84, 85 and 86.
        if (state != csSeeking && e.D0 >= 40 && e.D0 <= 42)
            post(e.D0 + 41, e.D1);
        break;
    case ckTaper:
        if (state != csSeeking && e.D0 >= 50 && e.D0 <= 52)
            post(e.D0 + 34, e.D1);
        break;
    case ckMachineMove: {
        TAxisCoor here;
        driver_->GetPosition(here);
        // The target becomes the stop position, with U, V and Z kept from the machine, and so the
        // stop must not read the position again. From X 1000 to an absolute 5000 the delta is
        // 4000.
        StopPosition = MakeAxisCoor(e.D0, e.D1, here.U, here.V, here.Z);
        AbsMoveDelta[0] = clamp32(int64_t(e.D0) - here.X);
        AbsMoveDelta[1] = clamp32(int64_t(e.D1) - here.Y);
        stop(evAbsMove, false, 0, TStopWire::DrumM00);
        break;
    }
    case ckAxisA:
        stop(evAxisAMove, true, e.D0, TStopWire::DrumM00);
        break;
    default: // G13-G15 and unknown kinds
        break;
    }
}

// Takes an absolute target and sets up the difference from prev_: from X 1000, Y 0 to X 1500, Y
// 200 is a move of 500, 200. A ckLine passes U and V as 0, so a move after an inclined one also
// brings the guides back.
void TCutThread::startMotion(const TAxisCoor &target) {
    const int state = State.load();
    if (state == csCutting || state == csSeeking) {
        const TAxisCoor delta =
            MakeAxisCoor(clamp32(int64_t(target.X) - prev_.X), clamp32(int64_t(target.Y) - prev_.Y),
                         clamp32(int64_t(target.U) - prev_.U), clamp32(int64_t(target.V) - prev_.V), 0);
        CutInterp.SetMove(delta, 1);
        // In a seek only the move in which the cut was stopped is stepped through. With 40 as
        // BaseLine and 12 lines stored, that is the move read when LineIndex becomes 52; the moves
        // before it are skipped whole.
        if (state == csCutting || LineIndex - BaseLine == SeekLines) {
            next_ = KindStepping;
        } else {
            // Skipped whole while seeking: the path and the guide position move without steps.
            next_ = KindFetch;
            addTo(PathPosition, delta);
            CutInterp.AddUV(delta.U, delta.V);
            LastStepCode = 0;
        }
        CurrentKind = next_;
        // A new move closes the length of the one before. Not in a seek, where the length came
        // from the resume file, nor during a rapid move, whose steps are not counted.
        if (state != csSeeking && !pairFlag_)
            foldPartial();
    }
    prev_ = target;
}

// Hands out at most one step code per call. A driver status other than 0, 39 or 47 stops the cut
// with that status as the reason, and while the last code is still pending the call does nothing
// and the loop comes round again.
void TCutThread::oneStep() {
    const TDriverCutState cut = driver_->GetCutState();
    if (cut.Status != 0 && cut.Status != 39 && cut.Status != 47) {
        stop(cut.Status, true, 0, TStopWire::Now);
        return;
    }
    if (cut.Pending != 0)
        return;
    const int state = State.load();
    uint8_t code = 0;
    bool handed = false;
    if (ReturnMoveActive) {
        // StepMark counts steps the controller has taken. A code held back in PendingStepCode has
        // been generated but not yet taken, so the mark stays where the stop left it.
        if (PendingStepCode == 0)
            StepMark = int32_t(CutInterp.StepsDone());
        code = ReturnInterp.NextStep();
    } else {
        // Nothing is pending here, so each step generated before this one has been taken. The mark
        // is set before NextStep adds another.
        if (state == csCutting)
            StepMark = int32_t(CutInterp.StepsDone());
        code = CutInterp.NextStep();
        handed = state == csCutting;
        // Steps reported by LastWasTaper do not move PathPosition, which follows the programmed
        // path.
        if (!CutInterp.LastWasTaper()) {
            TAxisCoor steps;
            DecodeStepCode(code, steps);
            addTo(PathPosition, steps);
            LastStepCode = code;
        }
    }
    // A code of 0 means the move has no steps left. During a seek the steps are generated but not
    // sent, so the machine stands still while the path position advances.
    if (code >= 1) {
        if (state == csCutting) {
            ++StepCount;
            driver_->PutStepCode(code);
        }
        // Rapid moves between two M03 and return moves are left out of the cut length.
        if (handed && !pairFlag_) {
            TAxisCoor steps;
            DecodeStepCode(code, steps);
            PartialX += steps.X;
            PartialY += steps.Y;
        }
        return;
    }
    if (ReturnMoveActive) {
        ReturnMoveActive = false;
        driver_->SetReturnMode(false);
        // The code taken back at the stop goes out now that return mode is off; without it the cut
        // would go on one step short.
        if (PendingStepCode != 0) {
            driver_->PutStepCode(PendingStepCode);
            PendingStepCode = 0;
        }
        ReturnStopCopy = StopPosition;
        State = PauseAfterReturn ? csReturnDone : csCutting;
    } else {
        next_ = KindFetch;
    }
}

// ---- M, E and pending codes ----------------------------------------------------------------

void TCutThread::mCode(int32_t code) {
    const bool seeking = State == csSeeking;
    switch (code) {
    case 284:
    case 285:
        MState = uint16_t(code);
        break;
    case CodeM03: {
        // Only the counting effects while seeking; the stored point brings the rest back.
        if (!seeking)
            driver_->SetShortData(TAxisCoor{});
        // M03 comes in pairs. The first saves the parameters and puts the jump speed in parameter
        // 6; the second restores them, stores a return point and counts the cavity.
        if (!pairFlag_) {
            pairFlag_ = true;
            if (!seeking) {
                epar_->SaveParams();
                epar_->SetParam(6, GetJumpSpeed());
            }
        } else {
            pairFlag_ = false;
            storeReturnPoint();
            if (!seeking)
                epar_->RestoreParams();
            ++CavityCount;
            // The end of the rapid move is the base for a resume: lines are counted from here, and
            // the seek compares the cavity's number and this position before it trusts the line
            // count.
            HolePosition = prev_;
            BaseLine = LineIndex;
        }
        if (seeking)
            break;
        // 1 while the rapid move is due or running, 2 once it has ended; runStart turns the 2 back
        // into 0.
        JumpState = JumpState == 1 ? 2 : 1;
        if (GetG00Ignore())
            continueAfterM03();
        else
            stop(evPause, true, 0, pairFlag_ ? TStopWire::DrumM00 : TStopWire::Now);
        break;
    }
    case 200:
    case 201:
        JumpState = 0;
        if ((code == 201 && GetM01Ignore()) || seeking)
            break;
        stop(evPause, true, 0, TStopWire::DrumM00);
        break;
    case 202:
        // An M02 met while seeking means that the stored point is not in this program.
        State = seeking ? evFileChanged : evCutEnd;
        break;
    default:
        break;
    }
}

// Goes on after an M03 without the operator. The codes that follow are read first, because wire,
// pump and power are switched by the states they leave; JumpState is cleared only after pumpHeld
// has been asked.
void TCutThread::continueAfterM03() {
    applyPendingCodes();
    setWire(WireState == 80);
    setPump(PumpState == 86 || pumpHeld(), true);
    JumpState = 0;
    switchPower(MState == 284 && GetCutType() == 1, true);
}

// The T-code state that a T number switches; null for other numbers.
uint8_t *TCutThread::tState(int32_t number) {
    // Both numbers of a pair lead to the same state, and the caller stores the number itself
    // there: 81 leads to WireState, which then holds 81.
    struct TPair {
        int32_t On, Off;
        uint8_t TCutThread::*State;
    };
    static constexpr TPair pairs[] = {{80, 81, &TCutThread::WireState},
                                      {82, 83, &TCutThread::T82State},
                                      {84, 85, &TCutThread::T84State},
                                      {86, 87, &TCutThread::PumpState},
                                      {89, 94, &TCutThread::T89State}};
    for (const TPair &pair : pairs)
        if (number == pair.On || number == pair.Off)
            return &(this->*pair.State);
    return nullptr;
}

// Looks ahead from LineIndex without moving it, up to the first element that is not M284, M285, a
// T or an E code. The loop reads the same elements again later, so what is done here must bear
// being done twice. E elements of mode 1 and 2 are passed over.
void TCutThread::applyPendingCodes() {
    for (int32_t i = LineIndex; i < int32_t(Elements.size()); ++i) {
        const TCutElement e = ParseCutElement(Elements[i]);
        if (e.Kind == ckM) {
            if (e.D0 != 284 && e.D0 != 285)
                return;
            MState = uint16_t(e.D0);
        } else if (e.Kind == ckT) {
            if (uint8_t *state = tState(e.D0))
                *state = uint8_t(e.D0);
        } else if (e.Kind == ckEpar) {
            if (e.D1 == 0) {
                epar_->SelectParams(e.D0);
                post(evEparChanged, skCut);
            }
        } else {
            return;
        }
    }
}

void TCutThread::eChange(const TCutElement &e) {
    switch (e.D1) {
    case 0: {
        // The main window clears the hand-shake once it has shown the last set; it gets 1 s.
        for (int i = 0; i < 10 && EHandshake; ++i)
            Sleep(100);
        EHandshake = true;
        OverrideActive = false;
        epar_->SelectParams(e.D0);
        post(evEparChanged, skCut);
        // Read before the output goes off below. Both bits must be set to count as on; the new set
        // is applied with the output off, which comes back only if it was on before.
        const bool generatorOn = (driver_->ReadShadowPort(PortGenerator) & GeneratorBits) == GeneratorBits;
        epar_->SetFan(false);
        epar_->SetGeneratorOutput(false);
        epar_->Apply();
        if (generatorOn) {
            epar_->SetFan(true);
            epar_->SetGeneratorOutput(true);
        }
        break;
    }
    case 1:
        if (GetArcCornerSwitch()) {
            // Limited to 16 bits before the cast. readElement then uses this speed for the moves
            // that follow until mode 2 or a new set ends the override.
            OverrideSpeed = uint16_t(std::clamp(e.D2, 0, 65535));
            epar_->OutputSpeed(OverrideSpeed);
            OverrideActive = true;
            post(evSpeedOverride, OverrideSpeed);
        }
        break;
    case 2:
        if (GetArcCornerSwitch()) {
            // The speed restored is the current set's parameter 6, not one remembered from before
            // the override.
            OverrideSpeed = uint16_t(epar_->GetParam(6));
            epar_->OutputSpeed(OverrideSpeed);
            OverrideActive = false;
            post(evSpeedRestored, OverrideSpeed);
        }
        break;
    default:
        break;
    }
}

// ---- End -----------------------------------------------------------------------------------

void TCutThread::finish() {
    // The common end of each run, whether the cut ended, was stopped or did not find its stored
    // point. Only evCutEnd deletes the resume files; after the other ends they are left for a
    // later resume.
    Elements.clear();
    SparkMs += GetTickCount() - SparkTick.load();
    cutEndOutputs();
    SaveStartCoor(StartRecord);
    WorkCoordRecord.Set(0, 0, 0, 0, 54);
    Running = false;
    const int state = State.load();
    // The files and flags are settled before the main window hears of the end.
    if (state == evCutEnd)
        DeleteExitCutFiles(GetCutFile());
    SetCutRunning(false);
    SetSoftLimitOn(true);
    post(state, skCut);
}

// ---- Return points, resume file and seek ---------------------------------------------------

void TCutThread::storeReturnPoint() {
    const bool seeking = State == csSeeking;
    // While seeking the machine stands at the stop: the stored position stays the file's.
    if (!seeking)
        driver_->GetPosition(ReturnPointPosition);
    // The point is moved on to the next motion, so a rewind begins with a move: at 20 with a T
    // code, an E code and then a line, it becomes 22. With no motion left it stays at LineIndex.
    ReturnPointLine = LineIndex;
    for (int32_t i = LineIndex; i < int32_t(Elements.size()); ++i) {
        const int32_t kind = ParseCutElement(Elements[i]).Kind;
        if (kind == ckLine || kind == ckLineUV) {
            ReturnPointLine = i;
            break;
        }
    }
    // Kept beside the machine position because the two differ in origin: a rewind moves the
    // machine to ReturnPointPosition and measures the next move from this path position.
    ReturnPointPath = MakeAxisCoor(prev_.X, prev_.Y, prev_.U, prev_.V, 0);
    if (!seeking)
        post(evReturnPointStored, skCut);
}

bool TCutThread::SaveExitState() {
    if (!ReturnMoveActive) {
        const TDriverCutState cut = driver_->GetCutState();
        // Nothing pending means that the last step was taken and counts. With a code pending the
        // mark stays one lower, so the saved count does not claim a step not made.
        if (cut.Pending == 0)
            StepMark = int32_t(CutInterp.StepsDone());
    }
    const std::string path = exitFileName();
    if (path.empty())
        return false;
    ForceDirectories(ExtractFilePath(path));
    TIniFile ini(path);
    // Our sections are written afresh, in their order, after whatever else the file holds.
    for (const char *section : {"ExitData", "ExitCoor", "StartCoor", "WireBreak", "Epar", "TFun", "MFun",
                                "ShortData", "IsoPath", "Jump"})
        ini.EraseSection(section);
    // Lines count from the last finished cavity. With LineIndex 52 and BaseLine 40 this writes 12,
    // and after two cavities HoleNum is 1.
    ini.WriteInteger("ExitData", "Lines", LineIndex - BaseLine);
    ini.WriteInteger("ExitData", "Step", StepMark);
    ini.WriteInteger("ExitData", "HoleNum", CavityCount == 0 ? -1 : CavityCount - 1);
    const char *axes[4] = {"X", "Y", "U", "V"};
    const int32_t hole[4] = {HolePosition.X, HolePosition.Y, HolePosition.U, HolePosition.V};
    const int32_t iso[4] = {PathPosition.X, PathPosition.Y, PathPosition.U, PathPosition.V};
    for (int i = 0; i < 4; ++i)
        ini.WriteInteger("ExitData", std::string("Hole") + axes[i], hole[i]);
    for (int i = 0; i < 4; ++i)
        ini.WriteInteger("ExitData", std::string("Iso") + axes[i], iso[i]);
    ini.WriteInteger("ExitData", "CutType", GetCutType());
    writeCoor(ini, "ExitCoor", "", StopPosition);
    writeCoor(ini, "StartCoor", "", StartRecord);
    writeCoor(ini, "WireBreak", "Ref", ReturnPointPosition);
    writeCoor(ini, "WireBreak", "Start", ReturnPointPath);
    ini.WriteInteger("WireBreak", "Line", ReturnPointLine);
    const char *epar[8] = {"Num", "Ws", "IM", "On", "PR", "GOn", "GR", "Sf"};
    const int eparIndex[8] = {7, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 8; ++i)
        ini.WriteInteger("Epar", epar[i], epar_->GetParam(eparIndex[i]));
    ini.WriteInteger("TFun", "T801", WireState);
    ini.WriteInteger("TFun", "T845", T84State);
    ini.WriteInteger("TFun", "T867", PumpState);
    ini.WriteInteger("TFun", "T823", T82State);
    ini.WriteInteger("TFun", "T894", T89State);
    ini.WriteInteger("MFun", "M845", MState);
    TAxisCoor shortData;
    driver_->GetShortData(shortData);
    ini.WriteInteger("ShortData", "Begin", shortData.X);
    ini.WriteInteger("ShortData", "Now", shortData.Y);
    ini.WriteInteger("ShortData", "End", shortData.U);
    bool blockSaved = true;
    // The block is saved before its stamp is taken, as the stamp is made from the file read back.
    // With the driver not open there is no block to miss, and that is not an error.
    if (driver_->SaveDriverBlock()) {
        std::string block;
        if (ReadFileBytes(ResolvePath(GetExitCutFileName(GetCutFile(), 1)), block))
            ini.WriteString("ExitData", "Block", ContentStamp(block));
    } else if (driver_->IsOpen()) {
        WriteLog("cut : Save driver block error " + GetExitCutFileName(GetCutFile(), 1));
        blockSaved = false;
    }
    ini.WriteBool("IsoPath", "CutForward", GetCutForward());
    ini.WriteFloat("IsoPath", "Scale", GetPathScale());
    ini.WriteFloat("IsoPath", "Rotate", GetPathAngle());
    ini.WriteInteger("IsoPath", "Mirror", GetMirrorMode());
    ini.WriteBool("IsoPath", "CutInCorner", GetCutInCorner());
    ini.WriteBool("IsoPath", "ArcIgnore", GetArcIgnore());
    // Written with the minutes carried in, so totals keep growing over several stops and resumes.
    ini.WriteInteger("ExitData", "RunTime", GetRunMinutes(false));
    ini.WriteInteger("ExitData", "CutTime", GetSparkMinutes(false));
    // The move under way is closed first; its length would otherwise be missing from the saved
    // total.
    foldPartial();
    ini.WriteFloat("ExitData", "CutLen", CutLength.load());
    ini.WriteInteger("Jump", "State", JumpState);
    if (!ini.UpdateFile()) {
        WriteLog("cut : Save exit state error " + path);
        return false;
    }
    return blockSaved;
}

bool TCutThread::ResumeExitState(bool newCut, const TAxisCoor &startPoint) {
    // Without its stored point a resume would cut the program again from wherever the wire stands.
    if (!newCut && !ResumeFileLeadsBack(GetCutFile())) {
        WriteLog("cut : Resume file missing or damaged " + GetExitCutFileName(GetCutFile(), 0));
        return false;
    }
    // Marked as running before anything is loaded. finish() takes the mark back, or the destructor
    // if the thread never ran.
    SetCutRunning(true);
    prepared_ = true;
    Elements.clear();
    LoadTextLines(ResolvePath(ElementFile), Elements);
    reset();
    driver_->SetShortData(TAxisCoor{});
    WorkCoordRecord.X = startPoint.X;
    WorkCoordRecord.Y = startPoint.Y;

    const std::string path = exitFileName();
    if (newCut) {
        driver_->GetPosition(StopPosition);
        StartRecord = ReturnPointPosition = StopPosition;
        if (!path.empty()) {
            ForceDirectories(ExtractFilePath(path));
            TIniFile ini(path);
            writeCoor(ini, "StartCoor", "", StartRecord);
            if (!ini.UpdateFile())
                WriteLog("cut : Save exit state error " + path);
        }
    } else if (!path.empty()) {
        const TIniFile ini(path);
        StopPosition = readCoor(ini, "ExitCoor", "");
        StartRecord = readCoor(ini, "StartCoor", "");
        SeekLines = ini.ReadInteger("ExitData", "Lines", 0);
        StepMark = ini.ReadInteger("ExitData", "Step", 0);
        SeekHoleNum = ini.ReadInteger("ExitData", "HoleNum", -1);
        const TAxisCoor hole = readCoor(ini, "ExitData", "Hole");
        SeekHolePosition = MakeAxisCoor(hole.X, hole.Y, hole.U, hole.V, 0);
        const TAxisCoor iso = readCoor(ini, "ExitData", "Iso");
        SeekPathPosition = MakeAxisCoor(iso.X, iso.Y, iso.U, iso.V, 0);
        // Limited to 0..65535 before the cast, so an odd value in the file cannot wrap into a
        // plausible one.
        CarriedRunMinutes = uint16_t(std::clamp(ini.ReadInteger("ExitData", "RunTime", 0), 0, 65535));
        CarriedSparkMinutes = uint16_t(std::clamp(ini.ReadInteger("ExitData", "CutTime", 0), 0, 65535));
        const double length = ini.ReadFloat("ExitData", "CutLen", 0.0);
        CutLength = std::isfinite(length) ? length : 0.0;
        ReturnPointPosition = readCoor(ini, "WireBreak", "Ref");
        ReturnPointPath = readCoor(ini, "WireBreak", "Start");
        ReturnPointLine = ini.ReadInteger("WireBreak", "Line", 0);
    }
    ReturnStopCopy = StopPosition;
    epar_->SetFan(false);
    driver_->SetReturnMode(false);
    driver_->PutStepCode(0);
    driver_->SetMotionGate(true);
    RunStartTick = SparkTick = GetTickCount();

    // A new cut, or one stopped before its first line, has nothing to seek and goes through the
    // normal start sequence.
    if (newCut || (SeekLines == 0 && StepMark == 0 && SeekHoleNum == -1)) {
        StartCut();
        return true;
    }
    // A seek needs no start request: park lets csSeeking through, and runStart is left out, so no
    // output comes on. State must be set before Resume for that reason.
    State = csSeeking;
    Running = true;
    Resume();
    return true;
}

void TCutThread::testStoredPoint() {
    // Cavity, hole position, line and step count must match exactly; the path may differ by 1 on
    // each axis. Without a finished cavity, HoleNum -1 meets a CavityCount of 0.
    const bool reached = CavityCount - 1 == SeekHoleNum && HolePosition.X == SeekHolePosition.X &&
                         HolePosition.Y == SeekHolePosition.Y && HolePosition.U == SeekHolePosition.U &&
                         HolePosition.V == SeekHolePosition.V && LineIndex - BaseLine == SeekLines &&
                         CutInterp.StepsDone() == StepMark && within1(PathPosition.X, SeekPathPosition.X) &&
                         within1(PathPosition.Y, SeekPathPosition.Y) &&
                         within1(PathPosition.U, SeekPathPosition.U) &&
                         within1(PathPosition.V, SeekPathPosition.V);
    if (reached)
        restoreStoredPoint();
}

void TCutThread::restoreStoredPoint() {
    const std::string path = exitFileName();
    const TIniFile ini(path);
    // Brings back what the replay left out: short data, driver block, parameters, T and M states.
    // The driver block is loaded before stop() asks the driver for its cut state.
    driver_->SetShortData(MakeAxisCoor(ini.ReadInteger("ShortData", "Begin", 0),
                                       ini.ReadInteger("ShortData", "Now", 0),
                                       ini.ReadInteger("ShortData", "End", 0), 0, 0));
    driver_->LoadDriverBlock();
    const char *epar[8] = {"Num", "Ws", "IM", "On", "PR", "GOn", "GR", "Sf"};
    const int eparIndex[8] = {7, 0, 1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 8; ++i)
        epar_->SetParam(eparIndex[i], ini.ReadInteger("Epar", epar[i], i == 0 ? NoENumber : 0));
    post(evEparChanged, skCut);
    auto byte = [&ini](const char *section, const char *key, int def) {
        return uint8_t(std::clamp(ini.ReadInteger(section, key, def), 0, 255));
    };
    WireState = byte("TFun", "T801", 80);
    T84State = byte("TFun", "T845", 85);
    PumpState = byte("TFun", "T867", 86);
    T82State = byte("TFun", "T823", 83);
    T89State = byte("TFun", "T894", 89);
    MState = uint16_t(std::clamp(ini.ReadInteger("MFun", "M845", 284), 0, 65535));
    JumpState = byte("Jump", "State", 0);
    // Position not saved: StopPosition came from the resume file, and the machine may stand
    // elsewhere by now. The cut then waits for the operator's start.
    stop(evPause, false, 0, TStopWire::NoDrum);
}

// Ends a cut from outside the thread. If saving fails the resume files are deleted, so no
// incomplete pair is left to continue from. State is set before Resume, because park lets the
// thread out for evCutStopped and the loop then ends.
void TCutThread::CutExit() {
    if (!SaveExitState()) {
        ExitSaved = false;
        DeleteExitCutFiles(GetCutFile());
    }
    State = evCutStopped;
    Running = false;
    Resume();
}

// Writes just the two records and leaves State and the outputs alone; the start position is saved
// here because finish() may not get to run.
void TCutThread::SaveOnPowerFail() {
    SaveExitState();
    SaveStartCoor(StartRecord);
}

// Moves from `from` back to StopPosition: with a stop at X 8000 and the machine at 7500 the move
// is 500. It has an interpolator of its own, so the interrupted cut move in CutInterp stays where
// it was. The flag is set before the start, as stop position and loop both depend on it.
void TCutThread::StartReturnMove(const TAxisCoor &from) {
    const TAxisCoor delta =
        MakeAxisCoor(clamp32(int64_t(StopPosition.X) - from.X), clamp32(int64_t(StopPosition.Y) - from.Y),
                     clamp32(int64_t(StopPosition.U) - from.U), clamp32(int64_t(StopPosition.V) - from.V), 0);
    ReturnMoveActive = true;
    driver_->SetReturnMode(true);
    driver_->PutStepCode(0);
    ReturnInterp.SetMove(delta, 1);
    StartCut();
}

// Ends the return mode as oneStep does on arrival, sending the held step code again, but without a
// change of State.
void TCutThread::CancelReturnMove() {
    if (!ReturnMoveActive)
        return;
    ReturnMoveActive = false;
    driver_->SetReturnMode(false);
    if (PendingStepCode != 0) {
        driver_->PutStepCode(PendingStepCode);
        PendingStepCode = 0;
    }
    ReturnStopCopy = StopPosition;
}

void TCutThread::RewindTo(bool toReturnPoint) {
    if (toReturnPoint) {
        StopPosition = ReturnPointPosition;
        // Limited to the element count; at the count itself the loop finds no element left and
        // ends the cut.
        LineIndex = std::clamp<int32_t>(ReturnPointLine, 0, int32_t(Elements.size()));
    } else {
        StopPosition = StartRecord;
        LineIndex = 0;
        ReturnPointPath = StartRecord;
    }
    StepMark = 0;
    // The loop does the rest on its next turn: it drops the interrupted move and takes prev_ from
    // ReturnPointPath. StopPosition is already the new target, so a return move now leads there.
    RewindRequest = true;
    driver_->SetShortData(TAxisCoor{});
}

// While a return move is active StopPosition is its target, so the place of the last stop is in
// ReturnStopCopy; SetStopZ chooses the same way.
void TCutThread::GetStopPosition(TAxisCoor &position) const {
    position = ReturnMoveActive ? ReturnStopCopy : StopPosition;
}

void TCutThread::SetStopZ(int32_t z) {
    (ReturnMoveActive ? ReturnStopCopy : StopPosition).Z = z;
}

void TCutThread::GetReturnPoint(TAxisCoor &position) const {
    position = ReturnPointPosition;
}
