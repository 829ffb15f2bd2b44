// The message manager: machine events become message numbers of the message bar (with the side
// effects that belong to each event), and a number becomes the bar's text, colour and signal lamp.
// Main thread only.
#pragma once

#include "machine/WdmDef.h"

#include <cstdint>
#include <string>

// What the events do on the pages; the main window carries it out.
class TMessageActions {
public:
    virtual ~TMessageActions() = default;
    // Run buttons: 1 paused, 2 idle.
    virtual void SetRunButtons(int state) = 0;
    // The offer under the Start button: 0 none, 1 continue, 2 Z moved back, 3 cut to the short.
    virtual void SetResumeChoice(int choice) = 0;
    // The Move page's buttons to their idle state.
    virtual void ResetMoveButtons(int kind) = 0;
    virtual void Beep(uint32_t milliseconds) = 0;
    // A G04 dwell of the seconds begins: the countdown starts and the pause button is locked.
    virtual void StartDwell(int seconds) = 0;
    virtual void ShowTaperHeights() = 0;
    // "Zero correction over . Set zero point?" and its answer.
    virtual void ZeroQuestion() = 0;
    // The driver is ready for its next status.
    virtual void ClearDriverStatus() = 0;
    // The Move page may mute messages of its own operations; it never does.
    virtual bool IsMoveMessageMuted(int /*code*/) { return false; }
};

// The message number of a machine event (code, source kind); unlisted codes give 0 except that the
// dwell message 32 stays. `g04Seconds` is the dwell a code 60 starts.
void MapEventToMessage(int code, int kind, uint8_t &currentMsg, int g04Seconds, TMessageActions &actions);

// "△X=%.5f in,..." of the distance from the move's start, for the move and axis messages.
std::string FormatMoveDelta(const TAxisCoor &position, const TAxisCoor &moveStart);

// What the bar needs to write a message.
struct TMessageContext {
    std::string MoveDelta;
    int PauseReason = 0;      // the cutting thread's: 1 unthread at a G00, 2 thread after it
    int DwellSeconds = 0;     // seconds left of a G04 dwell
    std::string BackDistance; // the Align page's back distance as shown
    bool InchMode = true;
    bool GeneratorOn = false;
};

// How a message number paints the bar. Numbers above 40, 28 and 33 change nothing.
struct TMessageLook {
    bool Changes = false;
    std::string Text;
    bool SetPanelColor = false;
    uint32_t PanelColor = 0; // colour value, blue in the high byte
    int Lamp = 0;            // 1 standby, 2 fault, 3 generator on; 0 unchanged
};
constexpr uint32_t MessageBarNormal = 0xB0FFFF;
constexpr uint32_t MessageBarFault = 0x0000FF;
TMessageLook MessageLook(int number, const TMessageContext &context);
