// The machine events that worker threads post to the main window: event codes (the first value of
// PostMachineEvent) and source kinds (the second value for most codes). The numbers are fixed; the
// main window, the driver, the pendant and the cutting thread all use this one table.
#pragma once

#include <cstdint>

// The private window message the events stood for on the original platform (WM_USER + 10).
constexpr int WM_MACHINE_EVENT = 0x400 + 10;

// Source kinds.
enum : int {
    skMove = 1,      // driver moves and jogs outside a cut, the axis test, the idle wire watch
    skCut = 2,       // the cutting thread; driver moves while a cut runs; pause and Z-moved notices
    skPanel = 3,     // hand pendant and on-screen panel
    skEdge = 4,      // edge find
    skZero = 5,      // zero search of X, Y, U, V, Z
    skMiddle = 6,    // centring on one axis
    skCenter = 7,    // centring on both axes
    skScript = 8,    // move script
    skTaperCal = 10, // wire (taper) calibration
    skZMove = 13,    // Z-axis move and the A-axis zero search
};

// Event codes. Codes 1-24, 36, 38, 40, 41, 48 and 100 are also the card's driver statuses.
enum : int {
    evNone = 0, // clears the message bar
    evMotorErrorX = 1,
    evMotorErrorY = 2,
    evMotorErrorU = 3,
    evMotorErrorV = 4,
    evMotorErrorZ = 5,
    evLimitMinusX = 6,
    evLimitMinusY = 7,
    evLimitMinusU = 8,
    evLimitMinusV = 9,
    evLimitPlusZ = 10,
    evLimitPlusX = 11,
    evLimitPlusY = 12,
    evLimitPlusU = 13,
    evLimitPlusV = 14,
    evLimitMinusZ = 15,
    evOverloadX = 16,
    evOverloadY = 17,
    evOverloadU = 18,
    evOverloadV = 19,
    evMotorErrorA = 20,
    evOverloadX2 = 21,
    evOverloadY2 = 22,
    evOverloadU2 = 23,
    evOverloadV2 = 24,
    evTouch = 36,     // contact (edge find) or short circuit (cut)
    evWireBreak = 37, // wire broken or drum middle limit
    evNoPower = 38,   // machine power missing
    evMoveEnd = 40,   // move finished
    evBeyondWorkArea = 41,
    evUVProtect = 48, // UV protection open
    evPause = 50,
    evZMoved = 52,
    evAbsMove = 53, // stopped at a G98 absolute move
    evCutEnd = 59,
    evDwell = 60, // G04 dwell started
    evCutStopped = 63,
    evFileChanged = 65, // resume failed: the element file ended before the stored point
    evEparChanged = 79,
    evOffsetOff = 81, // value: offset length in micrometres
    evOffsetLeft = 82,
    evOffsetRight = 83,
    evTaperOff = 84, // value: taper angle in 0.001 degree
    evTaperLeft = 85,
    evTaperRight = 86,
    evPumpLow = 87, // pump level display; nothing posts them
    evPumpHigh = 88,
    evPumpWth = 89,
    evCutTick = 90,          // every 3000 ms of a cut
    evLineChanged = 91,      // value: source line
    evWorkCoordChanged = 92, // value: 54..61
    evScriptStep = 93,       // value: move in micrometres
    evScriptPause = 94,      // value: milliseconds
    evSpeedOverride = 95,    // value: speed
    evSpeedRestored = 96,    // value: speed
    evDrumReturn = 98,
    evReturnPointStored = 99,
    evStatusError = 100, // the status could not be read
    evAlignEnd = 101,
    evZeroNotFound = 102,
    evZeroDone = 103,
    evMiddleEnd = 104,
    evCenterEnd = 105,
    evTaperCalEnd = 107,
    evPanelMoveEnd = 108,
    evMeasureEnd = 109,
    evAxisAMove = 111,   // value: A value
    evPendantLost = 112, // the pendant's line hung up, failed or fell silent during a jog: it was stopped
};

// True for the codes whose second value is a number rather than a source kind.
constexpr bool IsValueEvent(int code) {
    return (code >= evOffsetOff && code <= evTaperRight) ||
           (code >= evLineChanged && code <= evSpeedRestored) || code == evAxisAMove;
}
