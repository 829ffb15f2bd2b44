// TMainFrm: machine events from the workers, the message bar and the zero question.
#include "mainwindow/frame/MainFrm.h"

#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "machine/Hardware.h"
#include "machine/LogUnit.h"
#include "machine/MachineEvents.h"
#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/MsgManUnit.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/SystemDlg.h"
#include "platform/Paths.h"

#include <QGroupBox>
#include <QToolButton>

namespace {

// Turns the event codes posted by the machine's workers into changes on the window: buttons,
// labels, beeps, readouts and the message bar. An event is queued, then handled in two steps,
// first by its code and then by the kind of source it came from. After that MapEventToMessage gets
// the code, CurrentMsg and a TWindowMessageActions through which it reaches the pages. The system
// timer later passes CurrentMsg to ShowMessageNumber, which paints it, and actMsgResetExecute
// takes it down. The zero question opens inside the handling of an event, so events that arrive
// meanwhile stay queued.
constexpr uint32_t IndicatorGreen = 0x00FF00;
// The colour numbers are in the VCL order of blue, green, red, so red is the low byte.
constexpr uint32_t IndicatorRed = 0x0000FF;

// A page may leave a hook unset, and calling an empty std::function throws, so an unset one is
// skipped.
template <class F, class... A> void call(const F &hook, A &&...args) {
    if (hook)
        hook(std::forward<A>(args)...);
}

// The events' side effects, carried out on the window's pages.
class TWindowMessageActions : public TMessageActions {
public:
    explicit TWindowMessageActions(TMainFrm &frm) : frm_(frm) {}
    void SetRunButtons(int state) override { call(frm_.Hooks.SetRunButtons, state); }
    // Only choice 1 needs the file; the other values go to the page unchanged.
    void SetResumeChoice(int choice) override {
        // "Continue cutting" only with a resume file to continue from: a stop that could not
        // write one offers nothing.
        if (choice == 1 && !FileExists(GetExitCutFileName(GetCutFile(), 0)))
            choice = 0;
        call(frm_.Hooks.SetResumeChoice, choice);
    }
    void ResetMoveButtons(int kind) override { call(frm_.Hooks.ResetMoveButtons, kind); }
    bool IsMoveMessageMuted(int code) override { return frm_.IsMoveMessageMuted(code); }
    void Beep(uint32_t ms) override { MachineHardware()->Beep(ms); }
    // The pause button stays disabled for the whole dwell. TmpTimerTimer enables it again when the
    // dwell is over and resumes the cutting thread.
    void StartDwell(int seconds) override {
        frm_.Dwell.Start(seconds);
        call(frm_.Hooks.SetRunCutPauseEnabled, false);
    }
    void ShowTaperHeights() override { call(frm_.Hooks.ShowTaperHeights); }
    void ZeroQuestion() override { frm_.ZeroQuestion(); }
    void ClearDriverStatus() override { MachineDriver()->ClearStatus(); }

private:
    TMainFrm &frm_;
};

} // namespace

void TMainFrm::WMMachineEvent(int code, intptr_t value) {
    pendingEvents_.emplace_back(code, value);
    // The events of a cut stopped by a power loss wait until everything is saved.
    if (powerFailWaiting_)
        return;
    drainMachineEvents();
}

// Handles events in order of arrival until the queue is empty. A nested call returns at the tag,
// and the outer loop picks up what it queued.
void TMainFrm::drainMachineEvents() {
    // An event that arrives while one is handled (a question open inside it) waits for it.
    if (MsgIcoPanelTag == 1)
        return;
    MsgIcoPanelTag = 1;
    while (!pendingEvents_.empty()) {
        const auto [nextCode, nextValue] = pendingEvents_.front();
        // Taken off before it is handled, because the handler may queue more. The code and value
        // are copies, so they outlive the entry.
        pendingEvents_.pop_front();
        handleMachineEvent(nextCode, nextValue);
    }
    MsgIcoPanelTag = 0;
}

// The value means different things for different codes. Where it is a plain number, such as the
// line in evLineChanged, kind is set to 0 so that the second switch does not take that number for
// a source.
void TMainFrm::handleMachineEvent(int code, intptr_t value) {
    intptr_t kind = value;
    // Code step: progress codes carry a value, not a source kind.
    switch (code) {
    case evNone:
        // The same reset as a mouse press on the message bar.
        actMsgResetExecute();
        kind = 0;
        break;
    case evEparChanged:
        call(Hooks.ShowEparSet);
        if (RunCutThread)
            RunCutThread->ClearEHandshake();
        kind = 0;
        break;
    case evOffsetOff:
    case evOffsetLeft:
    case evOffsetRight:
        call(Hooks.ShowOffsetState, code, value);
        kind = 0;
        break;
    case evTaperOff:
    case evTaperLeft:
    case evTaperRight:
        call(Hooks.ShowTaperState, code, value);
        kind = 0;
        break;
    case evPumpLow:
    case evPumpHigh:
    case evPumpWth:
        call(Hooks.ShowPumpLevel, code);
        if (RunCutThread)
            RunCutThread->ClearEHandshake();
        kind = 0;
        break;
    case evCutTick:
        if (RunCutThread)
            call(Hooks.ShowCutSpeed, RunCutThread->TakeCutSpeed());
        kind = 0;
        break;
    case evLineChanged:
        call(Hooks.ShowProgramLine, value);
        kind = 0;
        break;
    case evWorkCoordChanged:
        PrgCoorGroupBox->setTitle(QStringLiteral("ProgCoor（G%1）").arg(qlonglong(value)));
        break;
    case evScriptStep:
    case evScriptPause:
        call(Hooks.ShowLaserTestProgress, code, value);
        kind = 0;
        break;
    case evSpeedOverride:
    case evSpeedRestored:
    case evAxisAMove:
        kind = 0;
        break;
    case evDrumReturn:
        call(Hooks.SetRunButtons, 3);
        kind = 0;
        break;
    case evReturnPointStored:
        if (RunCutThread)
            ShowBreakPointCoordinates(RunCutThread->GetReturnPoint());
        kind = 0;
        break;
    case evMeasureEnd:
        call(Hooks.SetMoveBusyState, 0);
        LaserTestInfoLabel->setText(QStringLiteral("Measure finished!"));
        UpdateCoordinateDisplays(CurrentPosition());
        kind = 0;
        break;
    default:
        break;
    }

    // Kind step.
    const TAxisCoor pos = CurrentPosition();
    switch (kind) {
    // These kinds share one ending: readouts, busy state, buttons, pendant and beep, then the stop
    // of their own page. During a cut all of it is skipped, but the message mapping at the end
    // still runs.
    case skMove:
    case skEdge:
    case skZero:
    case skMiddle:
    case skCenter:
    case skTaperCal:
        // A driver operation outside a cut has ended.
        if (IsCutRunning())
            break;
        UpdateCoordinateDisplays(pos);
        call(Hooks.SetMoveBusyState, 0);
        call(Hooks.SetPositionMoveButtons, 0);
        EnableHandPanel(true);
        MachineHardware()->Beep(400);
        switch (kind) {
        case skEdge: {
            call(Hooks.StopAlign);
            THandPanel &panel = *MachineHandPanel();
            // The pendant keeps its own align state, so it is cleared together with its lamp when
            // the alignment ends.
            if (panel.Align) {
                panel.Align = 0;
                panel.SetAlignLamp(false);
            }
            break;
        }
        case skMiddle:
            call(Hooks.StopMiddle);
            break;
        case skCenter:
            call(Hooks.StopCenter);
            break;
        case skZero:
            call(Hooks.StopZeroVerify);
            break;
        case skTaperCal:
            call(Hooks.StopTaperTest);
            break;
        // Only skMove gets here, since the outer cases admit no other kind without a case of its
        // own.
        default:
            MachineDriver()->Stop();
            break;
        }
        // Only a search that reached its end code adds a base point; other codes of the same kinds
        // add no line.
        if ((kind == skEdge && code == evAlignEnd) || (kind == skCenter && code == evCenterEnd))
            call(Hooks.AddBasePointLine, pos, int(kind));
        break;
    case skCut:
        if (RunCutThread) {
            call(Hooks.UpdateRunPathMarker);
            UpdateCoordinateDisplays(pos);
        }
        if (code == evMoveEnd) {
            // A move end of a thread that has stopped is the pause it stopped for.
            if (RunCutThread && RunCutThread->Suspended()) {
                call(Hooks.RaiseMoveToBreakButton);
                call(Hooks.SetRunButtons, 1);
                // From here the event counts as a pause, also for the message mapping. While the
                // thread still runs, the code stays evMoveEnd.
                code = evPause;
            }
        } else if (code < evCutEnd) {
            // This branch rests on the numeric order of the event codes: whatever lies below
            // evCutEnd, except evMoveEnd, puts the run buttons in state 1. A new code has to be
            // placed with that in mind.
            MachineHardware()->Beep(400);
            UpdateCoordinateDisplays(CurrentPosition());
            call(Hooks.SetRunButtons, 1);
            call(Hooks.RaiseMoveToBreakButton);
            call(Hooks.PostToVexaProgram, 1, code);
        } else if (code == evCutEnd || code == evCutStopped || code == evFileChanged) {
            // The thread's last post: its end.
            actRunCutFinishExecute();
        }
        break;
    case skPanel:
        UpdateCoordinateDisplays(pos);
        if (code != evPanelMoveEnd)
            MachineHardware()->Beep(400);
        break;
    default:
        break;
    }

    // Comes last, because both switches may have changed code and kind.
    TWindowMessageActions actions(*this);
    MapEventToMessage(code, int(kind), CurrentMsg, GetG04Time(), actions);
}

void TMainFrm::ShowMessageNumber(int number) {
    // The indicator blinks while a message stands.
    const bool green = WidgetColor(MsgIcoPanel) == VclColor(IndicatorGreen);
    // The present colour is the blink's only state: with a message standing, green turns red and
    // red turns green on successive calls, and number 0 gives green.
    SetWidgetColor(MsgIcoPanel, number != 0 && green ? IndicatorRed : IndicatorGreen);

    TMessageContext context;
    context.MoveDelta = FormatMoveDelta(CurrentPosition(), MoveStartPos);
    context.PauseReason = RunCutThread ? RunCutThread->PauseReason() : 0;
    context.DwellSeconds = Dwell.MessagePanelTag;
    context.BackDistance = Hooks.AlignBackDistCaption ? Hooks.AlignBackDistCaption() : std::string();
    context.InchMode = GetInchMode();
    context.GeneratorOn = MachineHardware()->IsGeneratorOn();
    const TMessageLook look = MessageLook(number, context);
    // Text, panel colour and lamp then stay as they were; only the indicator has changed.
    if (!look.Changes)
        return;
    MsgLabel->setText(QString::fromStdString(look.Text));
    if (look.SetPanelColor)
        SetWidgetColor(MessagePanel, look.PanelColor);
    if (look.Lamp != 0)
        MachineHardware()->SetLamp(look.Lamp);
}

void TMainFrm::actMsgResetExecute() {
    // A dwell is not cleared here. TmpTimerTimer ends it only while CurrentMsg is still 32, so
    // setting 0 at this point would leave the cutting thread without its resume.
    if (CurrentMsg == 32)
        Dwell.EndSoon();
    else
        CurrentMsg = 0;
    SetWidgetColor(MessagePanel, MessageBarNormal);
    MachineHardware()->SetLamp(MachineHardware()->IsGeneratorOn() ? 3 : 1);
    MsgLabel->clear();
    SetWidgetColor(MsgIcoPanel, IndicatorGreen);
    MessagePanel->repaint();
}

// Asks whether to set the zero point and, on answer 1, sets it for the axis in
// ZeroVerStartButtonTag: 0 to 5 stand for X, Y, U, V, Z and A, and 14 for X and Y together. The
// pendant is off while the question is open and comes back on after either answer.
void TMainFrm::ZeroQuestion() {
    EnableHandPanel(false);
    if (ShowSystemDlg(*SystemDlgFrm, "Zero correction over . Set zero point?", 0) == 1) {
        TWdmDriver &driver = *MachineDriver();
        // Read after the answer, so the position is not one from before the question.
        TAxisCoor pos = CurrentPosition();
        // Changes only the local pos; the driver gets it from SetPosition after the switch.
        const auto zeroXY = [&pos](int axis) {
            int32_t &value = axis == 0 ? pos.X : pos.Y;
            const int32_t old = value;
            value = ReadZeroCoor(axis);
            LogZero(axis, old, value);
        };
        switch (ZeroVerStartButtonTag) {
        case 0:
        case 1:
            zeroXY(ZeroVerStartButtonTag);
            break;
        case 2:
        case 3: {
            TAxisCoor uvZero{};
            // Both zeros are read first and one is replaced, so the other axis keeps its own when
            // the pair is written back.
            driver.GetUVZero(uvZero);
            if (ZeroVerStartButtonTag == 2)
                uvZero.U = pos.U;
            else
                uvZero.V = pos.V;
            driver.SetUVZero(uvZero);
            LogZero(ZeroVerStartButtonTag, uvZero.U, uvZero.V);
            break;
        }
        case 4: {
            TAxisCoor travel{};
            GetTravelFor(travel);
            const int32_t old = pos.Z;
            pos.Z = travel.Z;
            LogZero(4, old, pos.Z);
            break;
        }
        case 5: {
            // A is set through its own call with a zeroed coordinate, and pos stays untouched.
            TAxisCoor a{};
            driver.SetAPosition(a);
            break;
        }
        case 14:
            zeroXY(0);
            zeroXY(1);
            break;
        default:
            break;
        }
        driver.SetPosition(pos);
        UpdateCoordinateDisplays(pos);
    }
    EnableHandPanel(true);
}
