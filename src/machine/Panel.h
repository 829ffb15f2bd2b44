// The jog panels: the hand pendant on the driver's serial port and the state machine behind the
// on-screen panel. They jog the machine, switch wire, pump, tension and generator power, and leave
// an event code for the main window's dispatcher; jog ends and alarms during a jog are posted as
// machine events with the panel's source kind. Without a driver every operation does nothing.
//
// Threads: the main thread (its timers and buttons) runs the panels. The cutting thread may call the
// wire, pump and lamp routines of the pendant at the same time; the switch states they touch are
// atomic.
#pragma once

#include "machine/WdmDef.h"

#include <atomic>
#include <cstdint>

class TWdmDriver;
class TMachineEventTarget;

// Result codes of Poll and ProcessKey, and the event codes the pendant leaves for the main window.
enum : uint8_t {
    pcNothing = 224,
    pcJogging = 1,
    pcWireOff = 2,
    pcWireOn = 3,
    pcSpeedLevel = 4,
    pcUVMode = 6,
    pcPumpOn = 7,
    pcPumpOff = 8,
    pcTensionOn = 9,
    pcTensionOff = 10,
    // From here on the dispatcher acts on the codes.
    pcWireSpeedUp = 11,
    pcWireSpeedDown = 12,
    pcAlignStart = 13, // edge find in the jog direction
    pcAlignStop = 14,
    pcPowerOn = 15,
    pcPowerOff = 16,
    // Work zeros of the current frame: first zero key (17), second zero key (28), in UV mode for U, V.
    pcZeroFirst = 17,
    pcZeroSecond = 18,
    pcZeroFirstUV = 19,
    pcZeroSecondUV = 20,
    pcPreWireOn = 21,
    pcPreWireOff = 22,
    pcRunPageKey = 23,
    pcPauseCut = 24,
    pcCentreStart = 25,
    pcCentreStop = 26,
    pcToggleOutput1 = 27,
    pcBasePoint = 28,
};

class THardPanel {
public:
    // JogKey values.
    enum : uint8_t {
        jkX = 0,
        jkY = 1,
        jkU = 2,
        jkV = 3,
        jkZ = 4,
        jkZMove = 5, // Z by the driver's Z move
        jkXPlusYPlus = 6,
        jkXPlusYMinus = 7,
        jkXMinusYPlus = 8,
        jkXMinusYMinus = 9,
        jkNone = 10,
    };
    static constexpr int32_t JogDistance = 2000000; // micrometres: a jog runs until it is stopped
    // Output bits of port 0x229, active low.
    static constexpr uint16_t PortPump = 0x229;
    static constexpr uint8_t BitPump = 0x20;
    static constexpr uint8_t BitTension = 0x80;

    THardPanel();
    virtual ~THardPanel();
    THardPanel(const THardPanel &) = delete;
    THardPanel &operator=(const THardPanel &) = delete;

    void SetDriver(TWdmDriver *driver) { Driver = driver; }
    // Switches off, no jog key, direction plus, speed level 1.
    void ResetJog();
    void SetWire(bool on);
    // Outputs only; the callers keep the flags.
    void SetPump(bool on);
    void SetWireTension(bool on);

    // Starts a silent jog of JogKey in Direction at the speed of SpeedLevel.
    void StartJog();
    // False (and the jog must stop) when the machine is not ready or the jog ran into an alarm; each
    // such state is posted once until a good check during a jog re-arms the report.
    bool CheckMotion();
    void StopJog();
    // With the jog ramp on, a fast X/Y jog slows down one speed step per call to 9 before it stops.
    // True when the jog was stopped.
    bool SlowDownJog();
    // Brings the end of a jog in a rotated frame back onto the jog's line through its start.
    void FinishRotatedJog(uint8_t kind);
    // The pending event code (pcNothing when none); it is cleared.
    uint8_t TakeEvent();
    void ClearLastJog() { LastJogKey = jkNone; }

    TWdmDriver *Driver = nullptr;
    TMachineEventTarget *Window = nullptr;
    uint8_t JogKey = jkNone;
    uint8_t LastJogKey = jkNone;
    uint8_t SpeedLevel = 1; // 1..4
    uint8_t Direction = 0;  // 0 plus, other minus
    uint8_t Speed = 0;      // driver speed level of the jog
    std::atomic<uint8_t> Pump{0};
    std::atomic<uint8_t> Tension{0};
    std::atomic<uint8_t> Wire{0};
    uint8_t Align = 0;  // edge-finding mode
    uint8_t UVMode = 0; // the X/Y keys move U/V
    uint8_t Jogging = 0;
    uint8_t Moving = 0;
    uint8_t AlarmReportable = 1;
    std::atomic<uint8_t> Enabled{1};
    uint8_t PendingEvent = pcNothing;
    uint8_t RotatedJogKind = 0; // 10 X or 20 Y jog, plus 1 (X dominant) or 2 (Y dominant)
    TAxisCoor JogStart;
    uint8_t StopKeySeen = 0;

protected:
    void post(int code);
};

class THandPanel : public THardPanel {
public:
    // Key bytes of the pendant.
    static constexpr uint8_t KeyReleased = 40;
    static constexpr uint8_t NoKey = 99;

    THandPanel();
    ~THandPanel() override;

    // ResetJog and every pendant flag cleared.
    void Reset();

    // Lamp letters: upper case on, lower case off.
    void ShowSpeedLamp();
    void SetPumpLamp(bool on);
    void SetWireLamp(bool on);
    void SetPowerLamp(bool on);
    void SetPreWireLamp(bool on);
    void SetFunctionLamp(bool on);
    void SetUVLamp(bool on);
    void SetAlignLamp(bool on);
    // Wire speed 1..4 as two letters; other levels send nothing.
    void SetWireSpeedLamps(int level);

    // One step of the 50 ms timer: a result code; the event is fetched with TakeEvent.
    uint8_t Poll();
    uint8_t ProcessKey();
    // While the pendant is disabled: only the pause and stop keys.
    uint8_t ProcessStopKey();
    // True when the next pendant byte is the wire-threading key.
    bool PreWireKeyPressed();
    void ClearAlignPending() { AlignPending = 0; }
    // The position in inches: every axis with all, else the axes that changed since they were last
    // sent. Nothing is sent when nothing changed.
    void SendPosition(const TAxisCoor &position, bool all);

    // While a key is held the pendant's line must stay alive: a jog ends as if released when the
    // line hangs up, a read fails, or no byte came for this long.
    uint32_t JogSilenceLimitMs = 1000;

    uint8_t FunctionMode = 0;
    std::atomic<uint8_t> PowerOn{0}; // generator power
    std::atomic<uint8_t> PreWire{0}; // wire threading
    uint8_t AlignPending = 0;        // an edge find was requested
    TAxisCoor LastSent;

private:
    enum class TJogInput { Held, Released, Lost, Silent };
    // Every byte waiting: the release key, nothing new, or a line that is gone or silent too long.
    TJogInput readJogInput();
    void writeLetter(char letter);
    void startKeyJog();
    // X/Y keys: centring or edge find in align mode, else a jog. Answers the result code.
    uint8_t axisKey();

    uint32_t lastJogByte_ = 0; // tick of the last byte seen during the jog (or of its key)
    bool positionRefused_ = false;
};

class TVirtualPanel : public THardPanel {
public:
    TVirtualPanel() = default;

    // One change per call: wire, pump, tension, then the jog button.
    uint8_t Poll();

    uint8_t JogButton = 0; // an on-screen jog button is held
    uint8_t AppliedWire = 0;
    uint8_t AppliedPump = 0;
    uint8_t AppliedTension = 0;
};
