// TMainFrm: the 100 ms and 50 ms timers, the keyboard and the hand pendant's keys.
#include "mainwindow/frame/MainFrm.h"

#include "machine/AutoControllerUnit.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/Hardware.h"
#include "machine/MachineObjects.h"
#include "machine/MachineState.h"
#include "machine/MainHooks.h"
#include "machine/Panel.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/TestEparValues.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/StallWatch.h"

#include <QKeyEvent>
#include <QToolButton>

namespace {
// Drives the window from two timers, the keyboard and the hand pendant. The system timer reads the
// position once per tick, refreshes the readouts that Schedule reports as due, and then looks
// after power failure and the speed ramp. The faster timer polls the pendant, counts a dwell down
// and writes the status file. Key presses come in through the event filter and go to FormKeyDown,
// pendant keys to DispatchPanelKey. CurrentMsg ties these together: while it holds the dwell
// number, a key asks the dwell to end and the faster timer resumes the cut.
constexpr uint32_t ShortIdleColor = 0xFFFFFF;
constexpr uint32_t ShortCuttingColor = 0x808080;
// actMsgResetExecute tests for the same number as a literal 32, so the two must change together.
constexpr uint8_t DwellMessage = 32;

template <class F, class... A> void call(const F &hook, A &&...args) {
    if (hook)
        hook(std::forward<A>(args)...);
}
// An unset hook answers false.
template <class F> bool ask(const F &hook) {
    return hook && hook();
}
} // namespace

// ---- SystemTimer (100 ms) -------------------------------------------------------------------------

void TMainFrm::SystemTimerTimer() {
    TStallMark mark("SystemTimer");
    // The tick count and the blink come before the guard, so they go on even while an earlier tick
    // is still at work.
    IncCutTicks();
    StepZeroBlink();
    if (MainFrmTag == 1)
        return;
    MainFrmTag = 1;
    const TAxisCoor pos = CurrentPosition();
    // The result is a set of bits, so one tick can carry out several of the actions below.
    const uint32_t actions = Schedule.Tick(MachineDriver()->IsBusy());
    THandPanel *panel = MachineHandPanel();
    if (actions & taMotionReadouts) {
        ShowHomeCoordinates(pos);
        ShowMoveCoordinates(pos);
    }
    if (actions & taPendantChanged) {
        ShowAniIcoImage(Schedule.AniIcoImage);
        panel->SendPosition(pos, false);
    }
    if (actions & taUpdateDisplays)
        UpdateCoordinateDisplays(pos);
    if (actions & taPendantFull)
        panel->SendPosition(pos, true);
    // Comes after the pendant's branch, so image 5 wins whenever no motion readouts are due.
    if (!(actions & taMotionReadouts))
        ShowAniIcoImage(5);
    if (actions & taShowMessage)
        ShowMessageNumber(CurrentMsg);
    if (actions & taMetersAndRun) {
        call(Hooks.UpdateMeters);
        showShortSign();
        ShowRunCutCoordinates(pos);
        ShowRunLargeCoordinates(pos);
        ShowRunSmallCoordinates(pos);
    }
    if (actions & taRunMarker)
        call(Hooks.UpdateRunPathMarker);
    if (actions & taClock) {
        ShowClock();
        call(Hooks.ShowCutTimes);
    }
    // Must run on every tick: while a cut is being stopped it only checks and returns, so the wait
    // of up to 5000 ms is spread over about 50 ticks and the window stays alive.
    HandlePowerFailure();
    MachineDriver()->StepSpeedRamp();
    call(Hooks.RemoteAutoReconnect);
    CheckCoorWatch(pos);
    // Every path past the guard has to get here; a return in between would end the work of all
    // later ticks.
    MainFrmTag = 0;
}

// The tag is 1 while the cutting colours are shown, so they are set once per cut and not on each
// call. A suspended thread counts as idle.
void TMainFrm::showShortSign() {
    if (!IsCutRunning() || !RunCutThread || RunCutThread->Suspended()) {
        ShortSignLabel->setEnabled(true);
        ShortSignLabelTag = 0;
        SetWidgetColor(ShortSignShape, ShortIdleColor);
        SetWidgetColor(SignInfoPanel, ShortIdleColor);
    } else if (ShortSignLabelTag == 0) {
        ShortSignLabel->setEnabled(false);
        ShortSignLabelTag = 1;
        SetWidgetColor(ShortSignShape, ShortCuttingColor);
        SignInfoPanel->setPalette(palette());
    }
}

// ---- TmpTimer (50 ms) ------------------------------------------------------------------------------

void TMainFrm::TmpTimerTimer() {
    TStallMark mark("TmpTimer");
    if (TmpTimerBusy == 1)
        return;
    TmpTimerBusy = 1;
    PollHandPanel();
    call(Hooks.GraphSimulationStep);
    // The dwell advances only while its own message stands. Once it is over, the number is cleared
    // and the pause button enabled before the thread goes on, which undoes StartDwell.
    if (CurrentMsg == DwellMessage && Dwell.Tick(MachineEparPort()->IsWireRunning())) {
        CurrentMsg = 0;
        call(Hooks.SetRunCutPauseEnabled, true);
        if (RunCutThread)
            RunCutThread->Resume();
    }
    // Counts ticks of 50 ms, so a period of 20 writes the file about once a second.
    ++ShowALabelTag;
    // A period of 0 writes the status file on every tick.
    if (ShowALabelTag >= GetCloudTime()) {
        call(Hooks.WriteStatusFile);
        ShowALabelTag = 0;
    }
    call(Hooks.WatchIdleWireBreak);
    TmpTimerBusy = 0;
}

// ---- Keyboard ----------------------------------------------------------------------------------------

bool TMainFrm::eventFilter(QObject *watched, QEvent *event) {
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    if (event->type() == QEvent::MouseButtonPress && widget == MessagePanel) {
        actMsgResetExecute();
        // True ends the event here, so the bar itself does not see the press.
        return true;
    }
    // Keys typed in another window, such as a dialog, are left alone.
    if (event->type() != QEvent::KeyPress || widget->window() != this)
        return false;
    // A key that a child ignored goes on to its parents: the window sees it once.
    const bool propagated = event == lastKeyEvent_ && lastKeyWidget_ && lastKeyWidget_ != widget &&
                            widget->isAncestorOf(lastKeyWidget_);
    // Remembered for the next call: the same event arriving at a parent of this widget is the same
    // key press on its way up. The widget is updated at every step, so each parent is compared
    // with the child just left.
    lastKeyEvent_ = event;
    lastKeyWidget_ = widget;
    if (propagated)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    const TKeyStroke stroke =
        WindowSystemKey(key->key(), key->nativeVirtualKey(), key->modifiers().testFlag(Qt::ControlModifier),
                        key->modifiers().testFlag(Qt::AltModifier));
    // FormKeyDown gets the Ctrl and Alt state that WindowSystemKey worked out, with the other
    // modifiers as Qt reported them.
    Qt::KeyboardModifiers modifiers = key->modifiers();
    modifiers.setFlag(Qt::ControlModifier, stroke.Ctrl);
    modifiers.setFlag(Qt::AltModifier, stroke.Alt);
    FormKeyDown(stroke.Key, modifiers);
    // Keys without text, such as the arrows, produce no character step.
    if (!key->text().isEmpty())
        FormKeyPress(key->text().at(0).unicode());
    // False lets the widget with the focus receive the key as well.
    return false;
}

void TMainFrm::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    TStallMark mark("FormKeyDown");
    // Any key ends a dwell.
    if (CurrentMsg == DwellMessage)
        Dwell.EndSoon();
    TKeyContext context;
    const bool onVexa = MainWinPageControl->ActivePage() == MainWinPageControl->Sheet("VexaWinTabSheet");
    context.OnDrawingSheet = onVexa && VexaDrawTabSheetTag == 1;
    context.VexaPageOnDrawing = onVexa && VexaWinPageControl->ActivePage() == VexaWinPageControl->Sheet(0);
    context.VexaPreviewOn = ask(Hooks.VexaPreviewOn);
    context.OnRunCutSheet = MainWinPageControl->ActivePage() == MainWinPageControl->Sheet("RunWinTabSheet") &&
                            RunWinPageControl->ActivePage() == RunWinPageControl->Sheet("RunCutTabSheet");
    context.CutRunning = IsCutRunning();
    context.PauseButtonEnabled = ask(Hooks.RunCutPauseEnabled);
    const TKeyAction action = KeyDownAction(key, modifiers.testFlag(Qt::ControlModifier),
                                            modifiers.testFlag(Qt::AltModifier), context);
    switch (action) {
    case TKeyAction::None:
        return;
    case TKeyAction::PauseCut:
        call(Hooks.RunCutPause);
        return;
    case TKeyAction::StopMotionAndMaybeClose:
        // The motion is stopped on any page. The window closes only if, in addition, no cut runs,
        // the main sheet is shown and its panel tag is 5.
        if (MachineDriver()->IsBusy())
            MachineDriver()->Stop();
        if (!IsCutRunning() &&
            MainWinPageControl->ActivePage() == MainWinPageControl->Sheet("MainWinTabSheet") &&
            MainWinWorkCoorPanelTag == 5)
            close();
        return;
    // The remaining actions go to the drawing page as numbers, so a new TKeyAction ends up there
    // unless it gets a case of its own.
    default:
        call(Hooks.VexaKey, int(action));
        return;
    }
}

void TMainFrm::FormKeyPress(int key) {
    if (CurrentMsg == DwellMessage)
        Dwell.EndSoon();
    const bool onVexa = MainWinPageControl->ActivePage() == MainWinPageControl->Sheet("VexaWinTabSheet");
    if (key == '\r' && onVexa && VexaDrawTabSheetTag == 1)
        call(Hooks.VexaCommEditClear);
}

// ---- Hand pendant ------------------------------------------------------------------------------------

uint8_t TMainFrm::PollHandPanel() {
    THandPanel *panel = MachineHandPanel();
    if (!panel)
        return pcNothing;
    TStallMark mark("PollHandPanel");
    const uint8_t result = panel->Poll();
    // Taken after the poll, so that a key found by it is acted on in the same tick.
    DispatchPanelKey(panel->TakeEvent());
    return result;
}

void TMainFrm::EnableHandPanel(bool enabled) {
    THandPanel *panel = MachineHandPanel();
    if (!panel)
        return;
    panel->Enabled = enabled ? 1 : 0;
    // Done only on enabling, so that the pendant starts afresh without its last jog.
    if (enabled) {
        if (TWdmDriver *driver = MachineDriver())
            driver->PanelPurge();
        panel->ClearLastJog();
    }
}

void TMainFrm::DispatchPanelKey(int code) {
    TStallMark mark("DispatchPanelKey");
    THandPanel &panel = *MachineHandPanel();
    TEparPort &epar = *MachineEparPort();
    switch (code) {
    case pcWireSpeedUp:
    case pcWireSpeedDown:
        StepWireSpeed(code == pcWireSpeedUp);
        break;
    case pcAlignStart:
        call(Hooks.StartAlignFromPage, int(panel.JogKey), int(panel.Direction));
        break;
    case pcAlignStop:
        call(Hooks.StopAlign);
        break;
    case pcPowerOn:
        // The present parameters are saved before the test values replace them, because pcPowerOff
        // brings them back. In the other order the test values would be saved.
        epar.SaveParams();
        ApplyTestEparSettings();
        epar.PostOutput([](TEparPort &port) {
            port.SetFan(true);
            port.SetGeneratorOutput(true);
        });
        break;
    case pcPowerOff:
        epar.PostOutput([](TEparPort &port) {
            port.SetFan(false);
            port.SetGeneratorOutput(false);
            // Restored last, after the generator output has been switched off in the same posted
            // function.
            port.RestoreParams();
        });
        break;
    case pcZeroFirst:
    case pcZeroSecond:
    case pcZeroFirstUV:
    case pcZeroSecondUV:
        // Relies on the four codes being consecutive in the order X, Y, U, V: the difference is
        // the axis number, 0 to 3.
        SetWorkZeroAxis(code - pcZeroFirst);
        break;
    case pcPreWireOn:
        OpenVirtualPanelThreading();
        break;
    case pcRunPageKey:
        PanelStartCut();
        break;
    case pcPauseCut:
        PanelPauseCut();
        break;
    case pcCentreStart:
        call(Hooks.StartCenterFromPage, int(panel.JogKey), int(panel.Direction));
        break;
    case pcCentreStop:
        call(Hooks.StopCenter);
        break;
    case pcToggleOutput1:
        ToggleModuleOutput1();
        break;
    case pcBasePoint:
        call(Hooks.AddBasePointLine, CurrentPosition(), 0);
        MachineHardware()->Beep(400);
        break;
    default:
        break;
    }
}

void TMainFrm::ApplyTestEparSettings() {
    const TIniFile ini(ResolvePath("JQVidu.ini"));
    TEparPort &epar = *MachineEparPort();
    const std::array<int, 7> values = ReadTestEparSettings(ini).AsArray();
    // The place in the array is the parameter number. All seven are set first, and one posted
    // Apply follows.
    for (size_t i = 0; i < values.size(); ++i)
        epar.SetParam(static_cast<int>(i), values[i]);
    epar.PostOutput([](TEparPort &port) { port.Apply(); });
}

// Makes the current position the origin of the current user frame on one axis. With axis 0 and X
// at 12000, origin X becomes 12000 and the other axes keep their origins. An axis outside 0 to 3
// changes nothing.
void TMainFrm::SetWorkZeroAxis(int axis) {
    if (axis < 0 || axis > 3)
        return;
    const TAxisCoor pos = CurrentPosition();
    const int frame = GetCurrentUserCoor();
    TAxisCoor origin{};
    GetUserCoorOrigin(frame, origin);
    // Both arrays list the axes in the same order, so one index picks the matching pair.
    int32_t *const originAxes[4] = {&origin.X, &origin.Y, &origin.U, &origin.V};
    const int32_t posAxes[4] = {pos.X, pos.Y, pos.U, pos.V};
    *originAxes[axis] = posAxes[axis];
    SetUserCoorOrigin(origin, frame);
    // The blink runs on in the system timer: the keys and the Stop must not wait 2 s for it.
    MachineHandPanel()->SetPowerLamp(false);
    // Phase 0 stands for the lamp just switched off; StepZeroBlink goes on from here.
    zeroBlinkPhase_ = 0;
    zeroBlinkStart_ = GetTickCount();
    UpdateCoordinateDisplays(pos);
}

// Blinks the power lamp by elapsed time: off at the start, on at 500 ms, off at 1000 and on at
// 1500. At 2000 ms the lamp returns to the real power state and the phase becomes -1, which means
// no blink is running.
void TMainFrm::StepZeroBlink() {
    if (zeroBlinkPhase_ < 0)
        return;
    constexpr uint32_t BlinkMs = 500;
    THandPanel &panel = *MachineHandPanel();
    // The unsigned difference stays right when the tick counter wraps round to 0.
    const uint32_t due = (GetTickCount() - zeroBlinkStart_) / BlinkMs;
    // Catches up after a late tick: if the first one comes at 1100 ms, due is 2 and phases 1 and 2
    // run at once, leaving the lamp off.
    while (zeroBlinkPhase_ >= 0 && uint32_t(zeroBlinkPhase_) < due) {
        ++zeroBlinkPhase_;
        if (zeroBlinkPhase_ >= 4) {
            panel.SetPowerLamp(panel.PowerOn.load() != 0);
            zeroBlinkPhase_ = -1;
        } else {
            panel.SetPowerLamp(zeroBlinkPhase_ % 2 == 1);
        }
    }
}

void TMainFrm::ToggleModuleOutput1() {
    TAutoController &module = *MachineAutoController();
    // Any value other than 0 counts as on and is switched off.
    module.SetOutput1(module.Output1 == 0);
}
