/*
 * Decision logic for two periodic timers and the main window's keyboard, touching no widget and no
 * hardware. The schedule's Tick turns the driver's busy state and its saved counters into a bit
 * mask, and the dwell's Tick turns its own counters into an end signal, so both measure time only
 * by how regularly they are called. WindowSystemKey puts a raw key into the form KeyDownAction
 * works on, which then picks an action from the key, the modifiers and the page state.
 */
#include "mainwindow/frame/TimerUnit.h"

#include <Qt>

namespace {
// Counts a tag up to `last`; true (and back to 0) on the tick that finds it there.
bool every(int &tag, int last) {
    // The period is last + 1 calls: with last = 3 the counter goes 1, 2, 3 and the fourth call
    // returns true.
    if (tag >= last) {
        tag = 0;
        return true;
    }
    ++tag;
    return false;
}
} // namespace

uint32_t TSystemTimerSchedule::Tick(bool driverBusy) {
    uint32_t actions = 0;
    if (driverBusy) {
        actions |= taMotionReadouts;
        if (every(AniIcoTag, 3)) {
            AniIcoImage = AniIcoImage >= 4 ? 0 : AniIcoImage + 1;
            actions |= taPendantChanged;
        }
    } else {
        // Frame 5 stands for idle, so another frame here marks the first idle tick after a shown
        // motion: displays now, the full pendant position on the next idle tick.
        if (AniIcoImage != 5) {
            actions |= taUpdateDisplays;
            SpeedButton2Tag = 1;
        } else if (SpeedButton2Tag == 1) {
            actions |= taPendantFull;
            SpeedButton2Tag = 0;
        }
        AniIcoImage = 5;
    }
    if (every(MsgIcoImageTag, 3))
        actions |= taShowMessage;
    if (every(SystemTimerTag, 5))
        actions |= taMetersAndRun;
    if (every(RunCutPaintBoxTag, 9))
        actions |= taRunMarker;
    if (every(TimePanelTag, 200))
        actions |= taClock;
    return actions;
}

bool TDwellCountdown::Tick(bool wireRunning) {
    // The count runs from 0 to 20 and the 21st tick takes a second off, so Start(2) ends on tick
    // 42.
    if (TmpTimerTag >= 20) {
        --MessagePanelTag;
        TmpTimerTag = 0;
    } else {
        ++TmpTimerTag;
    }
    if (MessagePanelTag <= 0 || !wireRunning) {
        TmpTimerTag = 0;
        return true;
    }
    return false;
}

TKeyAction KeyDownAction(int key, bool ctrl, bool alt, const TKeyContext &c) {
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        return c.OnDrawingSheet ? TKeyAction::VexaEnter : TKeyAction::None;
    case Qt::Key_Escape:
        return c.VexaPageOnDrawing ? TKeyAction::VexaEscape : TKeyAction::None;
    case Qt::Key_Shift:
        return c.OnDrawingSheet && c.VexaPreviewOn ? TKeyAction::VexaTangent1 : TKeyAction::None;
    case Qt::Key_Control:
        return c.OnDrawingSheet && c.VexaPreviewOn ? TKeyAction::VexaTangent2 : TKeyAction::None;
    case Qt::Key_Delete:
        return c.OnDrawingSheet ? TKeyAction::VexaDelete : TKeyAction::None;
    case Qt::Key_F5:
        return c.OnDrawingSheet ? TKeyAction::VexaRepaint : TKeyAction::None;
    case Qt::Key_F1:
        return c.OnRunCutSheet && c.CutRunning && c.PauseButtonEnabled ? TKeyAction::PauseCut
                                                                       : TKeyAction::None;
    case Qt::Key_Z:
    case Qt::Key_F11:
        return ctrl && !alt && c.OnDrawingSheet ? TKeyAction::VexaUndo : TKeyAction::None;
    case Qt::Key_Y:
    case Qt::Key_F10:
        return ctrl && !alt && c.OnDrawingSheet ? TKeyAction::VexaRedo : TKeyAction::None;
    case Qt::Key_F6:
    case Qt::Key_F7:
    case Qt::Key_F8:
        return alt && ctrl && !c.CutRunning ? TKeyAction::StopMotionAndMaybeClose : TKeyAction::None;
    default:
        return TKeyAction::None;
    }
}

TKeyStroke WindowSystemKey(int key, uint32_t nativeKey, bool ctrl, bool alt) {
    constexpr uint32_t SwitchVT1 = 0x1008FE01, SwitchVT12 = 0x1008FE0C; // XF86Switch_VT_1, _12
    // 0x1008FE03 becomes F3 with Ctrl and Alt set; a key Qt has already recognised keeps its own
    // code.
    if (nativeKey >= SwitchVT1 && nativeKey <= SwitchVT12 && (key == 0 || key == Qt::Key_unknown))
        return {int(Qt::Key_F1) + int(nativeKey - SwitchVT1), true, true};
    return {key, ctrl, alt};
}
