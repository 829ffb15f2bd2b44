// TMainFrm: what the operator does to a cut after its start (pause, continue with the return to the
// stop position, stop), the end of the cutting thread with its records, and the moves to the cut's
// start and reference points.
#include "mainwindow/frame/MainFrm.h"

#include "cutting/CutFileInfo.h"
#include "cutting/CutThread.h"
#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "machine/Hardware.h"
#include "machine/LogUnit.h"
#include "machine/MachineEvents.h"
#include "machine/MachineObjects.h"
#include "machine/MachineState.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/SystemDlg.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QToolButton>

#include <cstdlib>

namespace {
constexpr int ReturnMoveSpeed = 14;
constexpr uint32_t AxisOnColor = 0x808000;
constexpr uint32_t AxisOffColor = 0x000080;
constexpr int DwellMessage = 32;
constexpr int MoveStoppedMessage = 3;

// The read-out's value in inches back in micrometres, less the machine position; 0 for an axis whose
// button is up.
void readoutDelta(const TMainFrm::TReadoutRow &row, const std::array<QToolButton *, 5> &buttons,
                  const TAxisCoor &position, TAxisCoor &delta) {
    const int32_t here[5] = {position.X, position.Y, position.U, position.V, position.Z};
    int32_t d[5] = {};
    for (size_t i = 0; i < 5; ++i) {
        if (!row[i] || !buttons[i] || !buttons[i]->isChecked())
            continue;
        const double inches = StrToFloatDef(row[i]->Caption(), 0.0);
        d[i] = int32_t(
            std::clamp<int64_t>(RoundEx(inches * MicronsPerInch) - int64_t(here[i]), INT32_MIN, INT32_MAX));
    }
    delta = MakeAxisCoor(d[0], d[1], d[2], d[3], d[4]);
}
} // namespace

// ---- Building ------------------------------------------------------------------------------------

void TMainFrm::buildRunCutControls() {
    // The axis buttons sit beside the start and reference read-outs of the info sheet.
    QWidget *info = RunCutInfoPageControl->Sheet("InfoTabSheet");
    auto *grid = qobject_cast<QGridLayout *>(info->layout());
    const char *const axes = "XYUVZ";
    const auto addButtons = [&](const char *pattern, std::array<QToolButton *, 5> &buttons,
                                const TReadoutRow &row) {
        auto *box = new QHBoxLayout;
        box->setSpacing(2);
        for (size_t i = 0; i < 5; ++i) {
            auto *b = MakeNamed<QToolButton>("", info);
            b->setObjectName(QString::asprintf(pattern, axes[i]));
            b->setText(QString(QChar::fromLatin1(axes[i])));
            b->setCheckable(true);
            b->setChecked(i < 4);
            b->setFixedSize(24, 22);
            SetTextColor(b, i < 4 ? AxisOnColor : AxisOffColor);
            connect(b, &QToolButton::clicked, this, [this, b] { actStartCutCoorButtonClickExecute(b); });
            buttons[i] = b;
            box->addWidget(b);
        }
        if (grid && row[0]) {
            int r = 0, c = 0, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(row[0]), &r, &c, &rs, &cs);
            grid->addLayout(box, r, 6);
        }
    };
    addButtons("StartCut%cCoorButton", StartCutCoorButtons, CutSmallStartCoor);
    addButtons("BreakPoint%cCoorButton", BreakPointCoorButtons, CutSmallBPCoor);

    // A pressed check button alone is hard to tell from a raised one on the touch screen.
    connect(RunCutCheckBox, &QToolButton::toggled, this,
            [this](bool down) { RunCutCheckBox->setText(down ? QStringLiteral("\u2714") : QString()); });
    connect(RunCutPauseButton, &QToolButton::clicked, this, [this] { actRunCutPauseExecute(); });
    connect(RunCutStopButton, &QToolButton::clicked, this, [this] { actRunCutExitExecute(); });
    connect(spdbtnShortPause, &QToolButton::clicked, this, [this] { spdbtnShortPauseClick(); });
    connect(MoveToStartCutCoorButton, &QToolButton::clicked, this,
            [this] { actMoveToStartCutCoorExecute(0); });
    connect(MoveToBreakCoorButton, &QToolButton::clicked, this, [this] { actMoveToStartCutCoorExecute(1); });
    connect(RunCutPumpButton, &QToolButton::clicked, this, [this] { actRunCutPumpSwitchExecute(); });

    Hooks.RunCutPause = [this] { actRunCutPauseExecute(); };
    Hooks.SetPositionMoveButtons = [this](int state) { SetPositionMoveButtons(state); };
    Hooks.AddCutRecord = [this] { AddCutRecord(); };
}

// ---- Pause and continue ---------------------------------------------------------------------------

void TMainFrm::actRunCutPauseExecute() {
    if (!RunCutThread)
        return;
    if (!RunCutThread->Suspended()) {
        // The thread stops at its next pass and posts the pause itself.
        RunCutThread->RequestStop();
        return;
    }
    if (CurrentMsg == DwellMessage)
        return;
    TWdmDriver *driver = MachineDriver();
    if (driver && driver->GetMode() == TWdmDriver::cmMove)
        driver->Stop();
    PostEvent(evPause, skCut);
}

void TMainFrm::ContinueCut() {
    actMsgResetExecute();
    SaveLastCutFile();
    TCutThread *cut = CutThread();
    if (!cut) {
        // Nothing to continue: the page goes back to its pause.
        SetRunButtons(RunCutThread ? 1 : 2);
        return;
    }
    if (RunCutCheckBoxTag == 3) {
        const bool down = RunCutCheckBox->isChecked();
        SetResumeChoice(0);
        if (down) {
            // The return cut to the short-circuit point starts the thread itself; nothing more here.
            cut->PauseAfterReturn = !spdbtnShortPause->isChecked();
            cut->StartReturnMove(CurrentPosition());
            return;
        }
        cut->CancelReturnMove();
    }
    TAxisCoor stop{};
    cut->GetStopPosition(stop);
    if (!ReturnToStopPosition(stop)) {
        SetResumeChoice(0);
        cut->StartCut();
    }
    SetResumeChoice(0);
}

bool TMainFrm::ReturnToStopPosition(const TAxisCoor &stop) {
    const TAxisCoor here = CurrentPosition();
    const auto diff = [](int32_t a, int32_t b) {
        return int32_t(std::clamp<int64_t>(int64_t(a) - b, INT32_MIN, INT32_MAX));
    };
    TAxisCoor d = MakeAxisCoor(diff(stop.X, here.X), diff(stop.Y, here.Y), diff(stop.U, here.U),
                               diff(stop.V, here.V), diff(stop.Z, here.Z));
    const bool plane = d.X != 0 || d.Y != 0 || d.U != 0 || d.V != 0;
    if (!plane && d.Z == 0)
        return false;
    if (plane) {
        // Z never goes back together with the other axes.
        d.Z = 0;
    } else {
        if (RunCutCheckBoxTag != 2) {
            // Only Z was moved: the operator is asked first.
            PostEvent(evZMoved, skCut);
            return true;
        }
        if (!RunCutCheckBox->isChecked()) {
            d.Z = 0;
            if (TCutThread *cut = CutThread())
                cut->SetStopZ(here.Z);
        }
        SetResumeChoice(0);
    }
    actMsgResetExecute();
    MoveStartPos = here;
    if (TWdmDriver *driver = MachineDriver()) {
        driver->SetSpeed(ReturnMoveSpeed);
        driver->StartMove(d, false, false);
    }
    return true;
}

void TMainFrm::spdbtnShortPauseClick() {
    spdbtnShortPause->setToolTip(spdbtnShortPause->isChecked()
                                     ? QStringLiteral("Cut to short circuit point, and do not pause")
                                     : QStringLiteral("Cut to short circuit point, and pause"));
}

void TMainFrm::ClearContinueChoice() {
    if (RunCutCheckBoxTag == 1)
        RunCutCheckBox->setChecked(false);
}

// ---- Stop and end ---------------------------------------------------------------------------------

void TMainFrm::actRunCutExitExecute() {
    if (ShowSystemDlg(*SystemDlgFrm, "Cancel cut,are you sure?", 0) != 1)
        return;
    // The thread may have ended while the question stood.
    if (RunCutThread)
        RunCutThread->CutExit();
}

void TMainFrm::actRunCutFinishExecute() {
    TCutThread *cut = CutThread();
    // Only a thread that has ended: a late end event never finishes the next cut.
    if (!cut || IsCutRunning() || cut->IsRunning())
        return;
    const int state = cut->GetState();
    if (state != evCutEnd && state != evCutStopped && state != evFileChanged)
        return;
    // This run's minutes only: a resumed cut carries the earlier runs' minutes, already counted.
    const int run = cut->GetRunMinutes(true), spark = cut->GetSparkMinutes(true);
    AddCutSparkMinutes(run, spark);
    // The marker follows the machine once a second: at the end it shows where the wire stands.
    moveRunPathMarker();
    SetSoftLimitOn(true);
    RunParaSet.OptionText[5] = "ON";
    RunCutCheckTravelPanel->setText(QStringLiteral("ON"));
    const double length = RunPath ? RunPath->GetCutLength() / 1000 : 0;
    AppendCutHistory(run, spark, length);
    LogCut(false, run, spark, length);
    AddCutRecord();
    // The thread has posted its end as its last act: joining it waits only for its return.
    const bool unsaved = state == evCutStopped && !cut->ExitStateSaved();
    RunCutThread.reset();
    if (unsaved)
        WarningBox("The resume file cannot be written: this cut cannot be resumed!");
}

void TMainFrm::AddCutRecord() {
    TCutThread *cut = CutThread();
    const int run = cut ? cut->GetRunMinutes(false) : 0, spark = cut ? cut->GetSparkMinutes(false) : 0;
    const double inches = RunPath ? RunPath->GetCutLength() / MicronsPerInch : 0;
    if (!::AddCutRecord(ResolvePath("Note\\CutInfo.dat"), GetCutFile(), run, spark, inches))
        WriteLog("cut : Save cut record error");
}

// ---- Moves to the start and reference points ------------------------------------------------------------

void TMainFrm::StartPointDelta(TAxisCoor &delta) const {
    readoutDelta(CutSmallStartCoor, StartCutCoorButtons, CurrentPosition(), delta);
}

void TMainFrm::BreakPointDelta(TAxisCoor &delta) const {
    readoutDelta(CutSmallBPCoor, BreakPointCoorButtons, CurrentPosition(), delta);
}

void TMainFrm::SetPositionMoveButtons(int state) {
    if (state < 0 || state > 2)
        return;
    const bool idle = state == 0;
    for (QWidget *w :
         std::initializer_list<QWidget *>{MoveButton, MoveButtonCaption, RunCutStartButton, ExitButton})
        w->setEnabled(idle);
    if (idle) {
        for (QToolButton *b : {MoveToStartCutCoorButton, MoveToBreakCoorButton}) {
            b->setChecked(false);
            b->setEnabled(true);
        }
        EnableHandPanel(true);
    } else {
        (state == 1 ? MoveToBreakCoorButton : MoveToStartCutCoorButton)->setEnabled(false);
    }
}

void TMainFrm::actMoveToStartCutCoorExecute(int tag) {
    QToolButton *button = tag == 0 ? MoveToStartCutCoorButton : MoveToBreakCoorButton;
    TWdmDriver *driver = MachineDriver();
    if ((tag != 0 && tag != 1) || !driver)
        return;
    if (!button->isChecked()) {
        // Pressed again during the move: the move stops where it is.
        driver->Stop();
        CurrentMsg = MoveStoppedMessage;
        if (tag == 0)
            SetPositionMoveButtons(0);
        return;
    }
    MoveStartPos = CurrentPosition();
    TAxisCoor d{};
    if (tag == 0) {
        StartPointDelta(d);
        SetPositionMoveButtons(1);
        // A stored cut is then started anew rather than continued.
        ClearContinueChoice();
    } else {
        BreakPointDelta(d);
        SetPositionMoveButtons(2);
        if (IsCutRunning())
            if (TCutThread *cut = CutThread())
                cut->RewindTo(true);
    }
    EnableHandPanel(false);
    driver->SetSpeed(ReturnMoveSpeed);
    driver->StartMove(d, false, false);
}

void TMainFrm::actStartCutCoorButtonClickExecute(QToolButton *button) {
    if (button)
        SetTextColor(button, button->isChecked() ? AxisOnColor : AxisOffColor);
}

void TMainFrm::actRunCutPumpSwitchExecute() {
    if (!IsCutRunning())
        return;
    if (THardware *hardware = MachineHardware())
        hardware->SwitchPump();
    RunCutPumpButton->setVisible(false);
}
