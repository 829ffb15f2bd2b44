// The schedules of the main window's timers and the keyboard's shortcut table, as logic that needs
// no window: a tick answers what the window has to do; the window does it.
#pragma once

#include <cstdint>

// What one tick of the 100 ms timer asks for (bits).
enum : uint32_t {
    taMotionReadouts = 1, // the home and Move read-outs (every tick of a motion)
    taPendantChanged = 2, // the changed axes to the pendant, the busy icon one step on (every 4th)
    taUpdateDisplays = 4, // a motion has just ended: every display
    taPendantFull = 8,    // the whole position to the pendant, once after a motion
    taShowMessage = 16,   // the message bar (every 4th tick)
    taMetersAndRun = 32,  // meters, the SHORT sign and the Run read-outs (every 6th)
    taRunMarker = 64,     // the Run page's position marker (every 10th)
    taClock = 128,        // clock and cut times (every 201st)
};

// The tick counters of the 100 ms timer's schedule; each is the tag of the component that carried it.
struct TSystemTimerSchedule {
    int AniIcoTag = 0;
    int MsgIcoImageTag = 0;
    int SystemTimerTag = 0;
    int RunCutPaintBoxTag = 0;
    int TimePanelTag = 0;
    uint8_t SpeedButton2Tag = 0; // the full position is still owed to the pendant
    int AniIcoImage = 5;         // 5 idle, 0-4 busy frames

    uint32_t Tick(bool driverBusy);
};

// The G04 dwell countdown of the 50 ms timer: one second lasts 21 ticks.
struct TDwellCountdown {
    int MessagePanelTag = 0; // seconds left
    int TmpTimerTag = 0;     // ticks of the running second

    void Start(int seconds) {
        MessagePanelTag = seconds;
        TmpTimerTag = 0;
    }
    // Any key or the reset of the message bar: the next tick ends the dwell.
    void EndSoon() { MessagePanelTag = 0; }
    // One tick while the dwell message is shown; true when the dwell has ended (the cut goes on).
    bool Tick(bool wireRunning);
};

// Keys of the main window (key preview: the window sees them first).
enum class TKeyAction {
    None,
    VexaEnter,    // the drawing's typed input
    VexaEscape,   // the drawing's command cancelled (or its zoom left)
    VexaTangent1, // Shift
    VexaTangent2, // Ctrl
    VexaDelete,
    VexaRepaint, // F5
    VexaUndo,
    VexaRedo,
    PauseCut,                // F1
    StopMotionAndMaybeClose, // Alt+Ctrl+F6, F7, F8
};

struct TKeyContext {
    bool OnDrawingSheet = false;    // the drawing page shows its drawing sheet
    bool VexaPageOnDrawing = false; // the drawing page control shows the drawing sheet
    bool VexaPreviewOn = false;
    bool OnRunCutSheet = false; // the Run page shows its cut sheet
    bool CutRunning = false;
    bool PauseButtonEnabled = false;
};

// Key codes: Qt's, so the window passes its events straight through.
TKeyAction KeyDownAction(int key, bool ctrl, bool alt, const TKeyContext &context);

// A key as the window takes it. On X11 Alt+Ctrl+F1..F12 arrive as the keys that switch virtual
// terminals (keysyms XF86Switch_VT_1..12, no Qt key) when the server does not switch itself: they
// are taken as those Alt+Ctrl+F keys. Every other key stays as it came.
struct TKeyStroke {
    int Key = 0;
    bool Ctrl = false, Alt = false;
};
TKeyStroke WindowSystemKey(int key, uint32_t nativeKey, bool ctrl, bool alt);
