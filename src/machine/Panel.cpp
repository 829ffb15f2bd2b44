/*
 * Turns pendant key bytes and the switches of an on-screen panel into jog moves, output switching
 * and events. Each Poll first asks CheckMotion whether motion is allowed, then handles the input
 * and answers with a panel code. A jog starts as one long move over JogDistance, and StopJog ends
 * it when the key is let go. Jogging, Moving and JogKey carry that state from one poll to the
 * next. Requests that others must carry out wait in PendingEvent until TakeEvent fetches them.
 */
#include "machine/Panel.h"

#include "machine/Global.h"
#include "machine/LogUnit.h"
#include "machine/MachineEvents.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/MachineEvent.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Pendant key bytes.
enum : uint8_t {
    keyPump = 3,
    keyPreWire = 4,
    keySpeedDown = 8,
    keySpeedOne = 9,
    keyFunction = 10,
    keyWire = 11,
    keyZMinus = 12,
    keyZPlus = 13,
    keyYMinus = 14,
    keyYPlus = 15,
    keyBasePoint = 16,
    keyZeroFirst = 17,
    keyAlign = 18,
    keyXPlus = 19,
    keyUVMode = 20,
    keyXMinus = 21,
    keyPower = 22,
    keySpeedUp = 27,
    keyZeroSecond = 28,
    keyWireSpeedDown = 31,
    keyWireSpeedUp = 32,
    keyOutput1 = 34,
    keyRunPage = 37,
    keyPause = 7, // while the pendant is disabled
};

double inches(int32_t micrometres) {
    return micrometres / MicronsPerInch;
}

} // namespace

// ---- THardPanel -----------------------------------------------------------------------------

THardPanel::THardPanel() {
    ResetJog();
}

// The driver is only forgotten, not deleted: the panel does not own it.
THardPanel::~THardPanel() {
    Driver = nullptr;
}

void THardPanel::post(int code) {
    PostMachineEvent(Window, code, skPanel);
}

// Resets the remembered states alone: no output is switched, and Jogging and Moving stay as they
// are, so a running move is not ended here.
void THardPanel::ResetJog() {
    Pump = 0;
    Tension = 0;
    Wire = 0;
    Align = 0;
    UVMode = 0;
    JogKey = jkNone;
    Direction = 0;
    SpeedLevel = 1;
    Speed = uint8_t(GetMoveSpeed(1));
}

void THardPanel::SetWire(bool on) {
    if (!Driver)
        return;
    Driver->SetWireRun(on);
    Wire = on ? 1 : 0;
}

// The bit goes into the first mask to switch on and into the second to switch off. The tension bit
// on the same port is in neither mask. Unlike SetWire, this leaves the remembered state to the
// caller.
void THardPanel::SetPump(bool on) {
    if (Driver)
        Driver->ModifyPortBits(PortPump, on ? BitPump : 0, on ? 0 : BitPump);
}

void THardPanel::SetWireTension(bool on) {
    if (Driver)
        Driver->ModifyPortBits(PortPump, on ? BitTension : 0, on ? 0 : BitTension);
}

// Starts a move over the full JogDistance for the key in JogKey; the operator's release ends it,
// not the distance. Does nothing without a driver or a key.
void THardPanel::StartJog() {
    if (!Driver || JogKey == jkNone)
        return;
    const int32_t d = Direction == 0 ? 1 : -1;
    const int32_t D = JogDistance;
    Jogging = 1;
    StopKeySeen = 0;
    Speed = uint8_t(GetMoveSpeed(SpeedLevel));
    // The start point must be read before the move begins, because FinishRotatedJog later compares
    // the end point with it.
    Driver->GetPosition(JogStart);

    TAxisCoor move;
    // The tens digit names the key's axis, 1 for X and 2 for Y; a rotated frame adds the units
    // digit below.
    uint8_t kind = 0;
    switch (JogKey) {
    case jkX:
        move.X = d * D;
        kind = 10;
        break;
    case jkY:
        move.Y = d * D;
        kind = 20;
        break;
    case jkU:
        move.U = d * D;
        break;
    case jkV:
        move.V = d * D;
        break;
    case jkZ:
    case jkZMove:
        move.Z = d * D;
        break;
    case jkXPlusYPlus: // diagonals ignore the direction
        move.X = D, move.Y = D;
        break;
    case jkXPlusYMinus:
        move.X = D, move.Y = -D;
        break;
    case jkXMinusYPlus:
        move.X = -D, move.Y = D;
        break;
    case jkXMinusYMinus:
        move.X = -D, move.Y = -D;
        break;
    default:
        Jogging = 0;
        return;
    }

    Moving = 1;
    if (!GetUserRotateOn(GetCurrentUserCoor())) {
        if (JogKey == jkZMove)
            Driver->StartZMove(move.Z, true);
        else
            Driver->StartMove(move, true, false);
        RotatedJogKind = 0;
    } else {
        // The keys move along the work frame's axes: work to machine.
        RotateByUserCoor(0, move.X, move.Y, move.X, move.Y);
        // The units digit tells which machine axis carries more of the travel. With the frame
        // turned by 30 degrees an X jog travels 0.87 D in X and 0.5 D in Y, which gives 11; at 60
        // degrees it gives 12. Equal shares give 0, meaning no correction, and so do U, V and Z
        // jogs, whose X and Y are both zero.
        if (std::abs(move.X) > std::abs(move.Y))
            kind += 1;
        else if (std::abs(move.X) < std::abs(move.Y))
            kind += 2;
        else
            kind = 0;
        RotatedJogKind = kind;
        RotateByUserCoor(0, move.U, move.V, move.U, move.V);
        if (JogKey == jkZMove)
            Driver->StartZMove(move.Z, true);
        else
            Driver->StartMove(move, true, true);
    }
    LastJogKey = JogKey;
    Driver->SetMotionGate(true);
}

// False means that the caller must not go on with its input. AlarmReportable is a latch: a fault
// is posted once, and the next report is possible after a check that finds the controller ready
// and a move running without an alarm.
bool THardPanel::CheckMotion() {
    if (!Driver)
        return false;
    if (!Driver->IsReady()) {
        if (Window && AlarmReportable) {
            post(evNoPower);
            AlarmReportable = 0;
        }
        return false;
    }
    // At rest the alarm is not looked at and the latch is not set again.
    if (!Moving)
        return true;
    // The status is posted before it is cleared, so that the event carries the alarm's code.
    if (Driver->HasAlarm()) {
        if (Window && AlarmReportable) {
            post(Driver->Status.load());
            AlarmReportable = 0;
        }
        Driver->ClearStatus();
        return false;
    }
    AlarmReportable = 1;
    return true;
}

// May be called on any poll: the stop and the end event happen once per move because Moving guards
// them. Moving is already 0 when the correction starts, so the StopJog calls of later polls leave
// that short move running.
void THardPanel::StopJog() {
    if (Moving) {
        if (Driver)
            Driver->Stop();
        Jogging = 0;
        Moving = 0;
        post(evPanelMoveEnd);
        if (RotatedJogKind)
            FinishRotatedJog(RotatedJogKind);
    }
    RotatedJogKind = 0;
}

// Brings a rotated jog back onto the work frame's axis by moving the machine axis with the smaller
// share: Y for 11 and 21, X for 12 and 22. Diagonal jogs arrive as 1 or 2 and get no move.
void THardPanel::FinishRotatedJog(uint8_t kind) {
    if (!Driver)
        return;
    TAxisCoor end;
    Driver->GetPosition(end);
    const int c = RotatedJogCorrection(kind, end, JogStart);
    if (c == 0)
        return;
    TAxisCoor move;
    if (kind == 11 || kind == 21)
        move.Y = c;
    else if (kind == 12 || kind == 22)
        move.X = c;
    else
        return;
    Driver->StartMove(move, true, false);
}

// Lowers the speed by one per call and answers true once the jog is stopped. From Speed 12 three
// calls go to 11, 10 and 9, and the fourth stops. Level 1, the U, V and Z keys, or a switched-off
// GetMoveSpeedUp stop at once.
bool THardPanel::SlowDownJog() {
    const bool fastXY = JogKey != jkU && JogKey != jkV && JogKey != jkZ;
    if (Driver && GetMoveSpeedUp() && fastXY && SpeedLevel > 1 && Speed >= 10) {
        --Speed;
        Driver->SetSpeed(Speed);
        return false;
    }
    StopJog();
    return true;
}

// There is one slot: an event not fetched before the next one is overwritten.
uint8_t THardPanel::TakeEvent() {
    const uint8_t event = PendingEvent;
    PendingEvent = pcNothing;
    return event;
}

// ---- THandPanel -----------------------------------------------------------------------------

THandPanel::THandPanel() {
    Reset();
}

THandPanel::~THandPanel() = default;

// Lamps are not written, and Enabled and a waiting event are kept.
void THandPanel::Reset() {
    ResetJog();
    FunctionMode = 0;
    PowerOn = 0;
    PreWire = 0;
    AlignPending = 0;
}

// A lamp command is a single letter; for the on/off lamps the capital switches on and the small
// letter off.
void THandPanel::writeLetter(char letter) {
    if (Driver)
        Driver->PanelWriteByte(uint8_t(letter));
}

// The range check also guards the table index.
void THandPanel::ShowSpeedLamp() {
    static constexpr char letters[] = {'L', 'N', 'O', 'P'};
    if (SpeedLevel >= 1 && SpeedLevel <= 4)
        writeLetter(letters[SpeedLevel - 1]);
}

void THandPanel::SetPumpLamp(bool on) {
    writeLetter(on ? 'F' : 'f');
}

void THandPanel::SetWireLamp(bool on) {
    writeLetter(on ? 'G' : 'g');
}

void THandPanel::SetPowerLamp(bool on) {
    writeLetter(on ? 'E' : 'e');
}

void THandPanel::SetPreWireLamp(bool on) {
    writeLetter(on ? 'D' : 'd');
}

void THandPanel::SetFunctionLamp(bool on) {
    writeLetter(on ? 'J' : 'j');
}

void THandPanel::SetUVLamp(bool on) {
    writeLetter(on ? 'M' : 'm');
}

void THandPanel::SetAlignLamp(bool on) {
    if (Driver)
        Driver->PanelAlignLamp(on);
}

void THandPanel::SetWireSpeedLamps(int level) {
    if (!Driver || level < 1 || level > 4)
        return;
    // Level 3 gives bits 2, sent as 'H' then 'i'; level 1 sends 'h' then 'i'.
    const int bits = level - 1; // high letter: bit 1, low letter: bit 0
    writeLetter(bits & 2 ? 'H' : 'h');
    Driver->PanelPause(50);
    writeLetter(bits & 1 ? 'I' : 'i');
}

uint8_t THandPanel::Poll() {
    if (!Driver)
        return pcNothing;
    // A disabled pendant still has its stop keys, but they are read only during a cut or with
    // function and align mode both on.
    if (!Enabled) {
        if (IsCutRunning() || (FunctionMode && Align))
            return ProcessStopKey();
        return pcNothing;
    }
    if (!CheckMotion()) {
        // Purged so that keys pressed while motion is refused do not take effect later.
        Driver->PanelPurge();
        StopJog();
        return pcNothing;
    }
    return ProcessKey();
}

// The silence clock restarts with the jog; with an old time stamp the first poll could take the
// key for silent and stop the move.
void THandPanel::startKeyJog() {
    Driver->SetSpeed(GetMoveSpeed(SpeedLevel));
    StartJog();
    lastJogByte_ = GetTickCount();
}

// A held key shows itself by bytes that keep arriving, whatever their value. KeyReleased anywhere
// in a block ends the jog, a negative count means the line is lost, and no byte for
// JogSilenceLimitMs counts as silence.
THandPanel::TJogInput THandPanel::readJogInput() {
    // Bounded per poll, so that a flooding line cannot hold the main thread.
    constexpr int MaxBytesPerPoll = 4096;
    uint8_t buffer[256];
    bool any = false;
    for (int total = 0; total < MaxBytesPerPoll;) {
        const int n = Driver->PendantPort().ReadWaiting(buffer, int(sizeof buffer));
        if (n < 0)
            return TJogInput::Lost;
        if (n == 0)
            break;
        any = true;
        total += n;
        if (std::find(buffer, buffer + n, KeyReleased) != buffer + n)
            return TJogInput::Released;
    }
    const uint32_t now = GetTickCount();
    if (any)
        lastJogByte_ = now;
    else if (now - lastJogByte_ >= JogSilenceLimitMs)
        return TJogInput::Silent;
    return TJogInput::Held;
}

// In align mode an axis key requests a centring or align run instead of a jog. AlignPending lets
// one press raise one request; further presses are ignored until the align key clears it. In UV
// mode without the function key nothing is requested.
uint8_t THandPanel::axisKey() {
    if (Align) {
        if (FunctionMode) {
            PendingEvent = pcCentreStart;
        } else if (!UVMode && !AlignPending) {
            PendingEvent = pcAlignStart;
            AlignPending = 1;
        }
        return pcNothing;
    }
    startKeyJog();
    return pcJogging;
}

// While a jog runs, the line is watched for the release alone and no other key is acted on.
// Otherwise one key byte is handled per poll.
uint8_t THandPanel::ProcessKey() {
    if (!Driver)
        return pcNothing;
    if (Jogging) {
        // Once the release is seen, later polls skip the line and just continue the slow-down.
        if (!StopKeySeen) {
            const TJogInput input = readJogInput();
            if (input == TJogInput::Held)
                return pcJogging;
            // Leftover repeats of the jog key would otherwise be read as a new press after the
            // stop.
            Driver->PanelPurge();
            if (input != TJogInput::Released) {
                // No ramp: nobody holds the key any more.
                StopJog();
                // StopJog clears this only while Moving is set.
                Jogging = 0;
                post(evPendantLost);
                WriteLog(input == TJogInput::Lost ? "panel : Pendant line lost, jog stopped"
                                                  : "panel : Pendant silent, jog stopped");
                return pcNothing;
            }
            StopKeySeen = 1;
        }
        return SlowDownJog() ? pcNothing : pcJogging;
    }

    const uint8_t key = Driver->PanelReadByte();
    switch (key) {
    case keyPump: {
        const bool on = !Pump;
        Pump = on;
        SetPumpLamp(on);
        SetPump(on);
        PendingEvent = on ? pcPumpOn : pcPumpOff;
        return PendingEvent;
    }
    case keyPreWire: {
        const bool on = !PreWire;
        PreWire = on;
        SetPreWireLamp(on);
        PendingEvent = on ? pcPreWireOn : pcPreWireOff;
        return pcNothing;
    }
    case keySpeedDown:
        // Level 4 goes to 3, and the others go to 2.
        SpeedLevel = SpeedLevel == 4 ? 3 : 2;
        ShowSpeedLamp();
        PendingEvent = pcSpeedLevel;
        return pcNothing;
    case keySpeedOne:
        SpeedLevel = 1;
        ShowSpeedLamp();
        PendingEvent = pcSpeedLevel;
        return pcNothing;
    case keySpeedUp:
        if (SpeedLevel >= 4)
            return pcNothing;
        SpeedLevel = SpeedLevel == 2 ? 3 : 4;
        ShowSpeedLamp();
        PendingEvent = pcSpeedLevel;
        return pcNothing;
    case keyFunction:
        FunctionMode = !FunctionMode;
        SetFunctionLamp(FunctionMode);
        return pcNothing;
    case keyWire: {
        const bool on = !Wire;
        // SetWire records the new state itself, so Wire is not set here.
        SetWire(on);
        SetWireLamp(on);
        PendingEvent = on ? pcWireOn : pcWireOff;
        return PendingEvent;
    }
    case keyZMinus:
    case keyZPlus:
        JogKey = jkZ;
        // Z jogs only in function mode, and align mode does not affect it.
        if (!FunctionMode)
            return pcNothing;
        Direction = key == keyZMinus ? 1 : 0;
        startKeyJog();
        return pcJogging;
    case keyYMinus:
    case keyYPlus:
        Direction = key == keyYMinus ? 1 : 0;
        JogKey = UVMode ? jkV : jkY;
        return axisKey();
    case keyXPlus:
    case keyXMinus:
        Direction = key == keyXMinus ? 1 : 0;
        JogKey = UVMode ? jkU : jkX;
        return axisKey();
    case keyBasePoint:
        if (!IsCutRunning())
            PendingEvent = pcBasePoint;
        return pcNothing;
    case keyZeroFirst:
    case keyZeroSecond:
        // Zeroing needs the function key first, and the mode ends with it, so each zeroing has to
        // be armed anew.
        if (FunctionMode) {
            if (key == keyZeroFirst)
                PendingEvent = UVMode ? pcZeroFirstUV : pcZeroFirst;
            else
                PendingEvent = UVMode ? pcZeroSecondUV : pcZeroSecond;
            FunctionMode = 0;
            SetFunctionLamp(false); // the lamp follows the mode
        }
        return pcNothing;
    case keyAlign:
        Align = !Align;
        // A stop is requested only if an align start was requested before.
        if (!Align && AlignPending) {
            AlignPending = 0;
            PendingEvent = pcAlignStop;
        }
        SetAlignLamp(Align);
        return pcNothing;
    case keyUVMode:
        UVMode = !UVMode;
        SetUVLamp(UVMode);
        PendingEvent = pcUVMode;
        return pcNothing;
    case keyPower:
        // Switching off works at any time, switching on only while the wire runs. Beyond the lamp,
        // the switching is left to whoever takes the event.
        if (PowerOn) {
            PowerOn = 0;
            SetPowerLamp(false);
            PendingEvent = pcPowerOff;
        } else if (Wire) {
            PowerOn = 1;
            SetPowerLamp(true);
            PendingEvent = pcPowerOn;
        }
        return pcNothing;
    case keyWireSpeedDown:
        PendingEvent = pcWireSpeedDown;
        return pcNothing;
    case keyWireSpeedUp:
        PendingEvent = pcWireSpeedUp;
        return pcNothing;
    case keyOutput1:
        PendingEvent = pcToggleOutput1;
        return pcNothing;
    case keyRunPage:
        PendingEvent = pcRunPageKey;
        return pcNothing;
    default:
        return pcNothing;
    }
}

uint8_t THandPanel::ProcessStopKey() {
    if (!Driver)
        return pcNothing;
    const uint8_t key = Driver->PanelReadByte();
    const bool cut = IsCutRunning();
    // Tested first, so during a cut the pause key pauses the cut even when function and align mode
    // are both on.
    if (key == keyPause && cut) {
        PendingEvent = pcPauseCut;
        return pcPauseCut;
    }
    if ((key == keyPause && FunctionMode && Align) || (key == keyAlign && !cut)) {
        PendingEvent = pcCentreStop;
        return pcCentreStop;
    }
    return pcNothing;
}

// Consumes a byte: a different key read here does not reach Poll.
bool THandPanel::PreWireKeyPressed() {
    return Driver && Driver->PanelReadByte() == keyPreWire;
}

// Sends the position in inches, each number padded to nine characters, with "*" closing the text.
// With only X changed, to 25400 micrometres, the short form is "X  1.00000*"; with no change
// nothing is sent.
void THandPanel::SendPosition(const TAxisCoor &position, bool all) {
    if (!Driver)
        return;
    std::string text;
    if (all) {
        text = Format("X%9.5fY%9.5fU%9.5fV%9.5fZ%9.5f", inches(position.X), inches(position.Y),
                      inches(position.U), inches(position.V), inches(position.Z));
    } else {
        struct Axis {
            const char *format;
            int32_t now;
            // A reference, so that storing the sent value in the loop updates LastSent itself.
            int32_t &sent;
        } axes[] = {{"X%9.5f", position.X, LastSent.X},
                    {"Y%9.5f", position.Y, LastSent.Y},
                    {"U%9.5f", position.U, LastSent.U},
                    {"V%9.5f", position.V, LastSent.V},
                    {"Z%9.5f", position.Z, LastSent.Z}};
        for (Axis &a : axes) {
            if (a.now != a.sent) {
                text += Format(a.format, inches(a.now));
                a.sent = a.now;
            }
        }
    }
    if (text.empty())
        return;
    // A pendant that stopped reading is logged once, not on every 100 ms tick.
    const bool sent = Driver->PanelWriteText(text + "*");
    if (!sent && !positionRefused_)
        WriteLog("panel : Pendant does not take the position");
    positionRefused_ = !sent;
}

// ---- TVirtualPanel --------------------------------------------------------------------------

uint8_t TVirtualPanel::Poll() {
    // Also covers a missing driver, which the jog branch below uses unchecked.
    if (!CheckMotion()) {
        StopJog();
        return pcNothing;
    }
    if (Wire != AppliedWire) {
        const bool on = Wire;
        SetWire(on);
        AppliedWire = on;
        return on ? pcWireOn : pcWireOff;
    }
    if (Pump != AppliedPump) {
        const bool on = Pump;
        SetPump(on);
        AppliedPump = on;
        return on ? pcPumpOn : pcPumpOff;
    }
    if (Tension != AppliedTension) {
        const bool on = Tension;
        SetWireTension(on);
        AppliedTension = on;
        return on ? pcTensionOn : pcTensionOff;
    }
    if (JogButton) {
        // The button stays set while held, so Jogging keeps the move from being started again.
        if (!Jogging) {
            Driver->SetSpeed(GetMoveSpeed(SpeedLevel));
            StartJog();
        }
        return pcJogging;
    }
    // Reached on idle polls too, where it has no move to end. A released button stops at once,
    // without the pendant's slow-down.
    StopJog();
    return pcNothing;
}
