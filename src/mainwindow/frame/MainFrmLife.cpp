// TMainFrm: start-up, close, final shut-down and the power-failure path.
#include "mainwindow/frame/MainFrm.h"

#include "cutting/AlignUnit.h"
#include "cutting/CutThread.h"

#include "cutting/IsoPath.h"
#include "drawing/VexaGlobals.h"
#include "machine/AutoControllerUnit.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "machine/Hardware.h"
#include "machine/LogUnit.h"
#include "machine/MachineObjects.h"
#include "machine/MachineState.h"
#include "machine/MainHooks.h"
#include "machine/Panel.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/HintStyle.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/SystemDlg.h"
#include "platform/Clock.h"
#include "platform/FreeMemory.h"
#include "platform/Paths.h"
#include "platform/StopSignals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <csignal>
#include <cstdio>

namespace {
// The longest wait for the cutting thread to suspend itself before its state is saved anyway.
constexpr uint32_t CutStopWaitMs = 5000;
constexpr uint32_t CutStopPollMs = 200;
// Longer than the longest switch-off (the E-parameter port's 3 s switch-over).
constexpr uint32_t SetupWaitMs = 10000;
constexpr uint32_t HintColor = 0xC8FDFC;
// A stop signal waits this long for open dialogs to end before the window closes anyway (a dialog
// that refuses its Close, such as a backup under way, must not keep the saves from running): well
// inside the 3 s the close may take, so that the saves run in time.
constexpr int StopDialogPollMs = 50;
constexpr int StopDialogPolls = 40;

template <class F> void call(const F &hook) {
    if (hook)
        hook();
}
} // namespace

void TMainFrm::fillMainWindowHooks() {
    TMainWindowHooks hooks;
    hooks.EnableHandPanel = [this](bool enabled) { EnableHandPanel(enabled); };
    hooks.ShowUserCoor = [this](int frame) { ShowUserCoorFrame(frame); };
    hooks.ShowControllerModel = [this](const char *model) { ShowControllerModel(model); };
    hooks.SetMoveBusyState = [this](int kind) {
        if (Hooks.SetMoveBusyState)
            Hooks.SetMoveBusyState(kind);
    };
    hooks.GetAlignDirection = [this](uint8_t &axis, uint8_t &minus) { GetAlignDirection(axis, minus); };
    hooks.ShowCutRunTime = [this](bool useValue, int minutes) { ShowCutRunTime(useValue, minutes); };
    hooks.ShowCutSparkTime = [this](bool useValue, int minutes) { ShowCutSparkTime(useValue, minutes); };
    hooks.ShowWarningMessage = [this](int, const char *text) {
        if (WarningBox)
            WarningBox(text);
    };
    SetMainWindowHooks(hooks);
}

void TMainFrm::detachFromMachine() {
    // Workers may post until their target is cleared; the slot waits for a post in progress.
    if (TWdmDriver *driver = MachineDriver())
        driver->MainWindow = nullptr;
    if (THandPanel *panel = MachineHandPanel())
        panel->Window = nullptr;
    if (TAutoController *module = MachineAutoController())
        module->Window = nullptr;
    if (TCutThread *cut = CutThread())
        cut->MainWindow = nullptr;
}

void TMainFrm::FormCreate() {
    if (created_)
        return;
    created_ = true;
    // A stop signal that closed an earlier window is not this one's.
    SetStopClosing(false);
    // A large program's memory goes back to the system when a smaller one replaces it.
    KeepLargeBlocksApart();
    EparNames.clear();
    MakeAxisCoor(0, 0, 0, 0, 0, MoveStartPos);
    AppFolder = GetAppPath();
    // The drawing side's folder before any page reads its files (the trace page at the first
    // displays); the folder of an earlier start must not answer for this one.
    VexaAppPath = AppFolder;
    call(Hooks.InitFileExplorer);
    RunPath = std::make_unique<TIsoPath>();
    PreviewPath = std::make_unique<TIsoPath>();

    fillMainWindowHooks();
    LoadGlobalSettings(AppFolder);
    SetInchMode(true);
    StartMachine(AppFolder, this);
    MachineEparPort()->ListNumbers(EparNames);
    ShowClock();
    InitMainDisplays();
    call(Hooks.EditorInit);

    CurrentMsg = 0;
    TmpTimerBusy = 0;
    SystemTimer->start();

    // The drawing controller on its box; a drawing saved at the last shut-down comes back once.
    StartVexa();
    const std::string vexaRecovery = ResolvePath("Temp\\Vexa.TMP");
    if (Hooks.VexaLoadRecovery && FileExists(vexaRecovery)) {
        Hooks.VexaLoadRecovery(vexaRecovery);
        std::remove(vexaRecovery.c_str());
    }

    GraphRubberSkip = 0;
    std::string model;
    GetMachineModelName(model);
    MachTypeLabel->setText(QString::fromStdString(model));
    InstallHints(THintTimes{}, HintColor);

    call(Hooks.ShowEparSet);
    RedrawCoordinateLabels();
    call(Hooks.ReadAlignSettings);
    TmpTimer->start();
    if (RunButton->isEnabled() && !GetCutFile().empty())
        call(Hooks.ResumeLastRun);
    RunPath->SetPictureCache(true);
}

void TMainFrm::ShowMainWindow() {
    if (QScreen *screen = QGuiApplication::primaryScreen())
        FitToScreen(screen->geometry());
    show();
}

void TMainFrm::FitToScreen(const QRect &area) {
    // Fixed: no text the window shows may make it wider or taller than the screen.
    setGeometry(area);
    setFixedSize(area.size());
}

void TMainFrm::InitMainDisplays() {
    const TAxisCoor pos = CurrentPosition();
    UpdateCoordinateDisplays(pos);
    ShowStartPointCoordinates(pos);
    ShowBreakPointCoordinates(pos);
    ResetAllPages();
    ShowRecentFiles();
    call(Hooks.ResetRunDisplays);
    call(Hooks.LoadNotes);
    call(Hooks.InitTraceParaPage);
    call(Hooks.ShowVexaButton);
    call(Hooks.LoadDeltaZSettings);
    call(Hooks.ShowZLockState);
    call(Hooks.LoadMachineAddress);
    call(Hooks.ShowZDLButton);
}

bool TMainFrm::FormCloseQuery() {
    if (SystemDlgFrm->Tag == 1)
        return true;
    SaveCoorBackup();
    // A shutdown does not wait for an answer.
    if (!stopSignalled_ && ShowSystemDlg(*SystemDlgFrm, "The system will be closed, confirmed?", 0) == 2)
        return false;
    // A running or paused cut is stopped first, so that it leaves its resume file.
    if (IsCutRunning() && RunCutThread) {
        WaitCutThreadStop();
        RunCutThread->CutExit();
    }
    SaveOnShutdown(false);
    return true;
}

void TMainFrm::ListenForStopSignals(int fd) {
    if (fd < 0)
        return;
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, fd] {
        if (const int signal = TakeStopSignal(fd))
            CloseOnStopSignal(signal);
    });
}

void TMainFrm::CloseOnStopSignal(int signal) {
    // The power-failure path closes the window itself once its saves are done.
    if (stopSignalled_ || closed_ || SystemDlgFrm->Tag == 1)
        return;
    stopSignalled_ = true;
    // From here nothing asks the operator or waits for an answer.
    SetStopClosing(true);
    WriteLog(std::string("system : ") + (signal == SIGHUP ? "SIGHUP" : "SIGTERM") + ", closing");
    // A timer, not a wait here: it also runs inside the loop of a box shown on the way out (by a
    // dialog as it closes, or by the close itself), and ends that box too.
    auto *poll = new QTimer(this);
    poll->setInterval(StopDialogPollMs);
    connect(poll, &QTimer::timeout, this, [this] { closeAfterDialogs(); });
    poll->start();
    closeAfterDialogs();
}

void TMainFrm::closeAfterDialogs() {
    if (closed_ || SystemDlgFrm->Tag == 1)
        return;
    // The window closes from the main loop, once the loops of the dialogs have returned to it: the
    // code that opened a dialog runs on after it with the window still there.
    QWidget *popup = QApplication::activePopupWidget();
    QWidget *top = popup ? popup : QApplication::activeModalWidget();
    // A signal during the start-up closes its messages; the window closes once it is up.
    if (!isVisible() && !top)
        return;
    if (top) {
        closeOnStop(top);
        if (stopDialogPolls_++ < StopDialogPolls)
            return;
    }
    if (closingOnStop_)
        return;
    closingOnStop_ = true;
    close();
    closingOnStop_ = false;
}

void TMainFrm::closeOnStop(QWidget *top) {
    // Its close is on its way further up the stack (a box it showed is the one to end).
    if (std::find(stopClosing_.begin(), stopClosing_.end(), top) != stopClosing_.end())
        return;
    stopClosing_.push_back(top);
    const QPointer<QWidget> alive(top);
    top->close();
    // A message box without an escape button refuses its close event.
    if (auto *dialog = qobject_cast<QDialog *>(alive.data()); dialog && dialog->isVisible())
        dialog->reject();
    stopClosing_.erase(std::find(stopClosing_.begin(), stopClosing_.end(), top));
}

void TMainFrm::FormClose() {
    if (closed_)
        return;
    closed_ = true;
    DropOpenMoveEntries();
    SystemTimer->stop();
    TmpTimer->stop();
    call(Hooks.CloseClientSocket);
    call(Hooks.WriteStatusFile);
}

TMainFrm::~TMainFrm() {
    // A compile on its way ends first; its result, posted to the window, goes with it.
    runLoader_.reset();
    DropOpenMoveEntries();
    // FormDestroy.
    if (created_) {
        SystemTimer->stop();
        TmpTimer->stop();
        FinalShutdown();
        call(Hooks.FreeFileExplorer);
        detachFromMachine();
        ClearMainWindowHooks();
    }
    // Touch sensing's switch-off still on its way ends before the machine objects can go.
    AlignUnit::WaitSetupOperations(SetupWaitMs);
    AlignUnit::ClearAlignPageHooks();
    RunCutThread.reset();
    // The drawing page's sheets answer their hide events while the window can still take them.
    delete VexaWinPageControl;
    VexaWinPageControl = nullptr;
    SetStopClosing(false);
}

void TMainFrm::SaveOnShutdown(bool cutting) {
    // Again now that a cut has stopped: the axes moved on until it did, and a backup that differs
    // from the saved position would be taken over it at the next start, with a false warning.
    SaveCoorBackup();
    SaveRecoveryFiles();
    SaveGlobalSettings(cutting);
    call(Hooks.SaveNotes);
}

void TMainFrm::SaveRecoveryFiles() {
    const auto save = [](const std::function<bool()> &modified,
                         const std::function<void(const std::string &)> &saveTo, const char *name) {
        if (!modified || !saveTo || !modified())
            return;
        const std::string path = ResolvePath(name);
        ForceDirectories(ExtractFilePath(path));
        saveTo(path);
    };
    save(Hooks.EditorIsModified, Hooks.EditorSaveLines, "Temp\\Editor.TMP");
    save(Hooks.VexaIsModified, Hooks.VexaSaveFile, "Temp\\Vexa.TMP");
}

void TMainFrm::FinalShutdown() {
    if (finalShutdownDone_)
        return;
    finalShutdownDone_ = true;
    MachineEparPort()->SetGeneratorOutput(false);
    MachineHardware()->SetSystemReady(false);
    SaveRecoveryFiles();
    call(Hooks.WriteAlignSettings);
    SaveCloseState();
    call(Hooks.NotifyVexaProgramClose);
    call(Hooks.SaveDeltaZ);
}

void TMainFrm::HandlePowerFailure() {
    if (powerFailWaiting_) {
        if (RunCutThread && !RunCutThread->Suspended() && GetTickCount() - powerFailSince_ < CutStopWaitMs)
            return;
        // Stopped, or a thread that never reaches its next pass must not keep the saves from running.
        powerFailWaiting_ = false;
        finishPowerFailure(true);
        return;
    }
    if (SystemDlgFrm->Tag == 1 || CheckPowerFail() != 1)
        return;
    SystemDlgFrm->Tag = 1;
    SaveCoorBackup();
    if (!IsCutRunning()) {
        finishPowerFailure(false);
        return;
    }
    if (RequestCutThreadStop()) {
        powerFailWaiting_ = true;
        powerFailSince_ = GetTickCount();
        return;
    }
    finishPowerFailure(true);
}

void TMainFrm::finishPowerFailure(bool cutting) {
    if (cutting) {
        if (RunCutThread)
            RunCutThread->SaveOnPowerFail();
        call(Hooks.AddCutRecord);
    }
    SaveOnShutdown(cutting);
    // Every save, the close state included, is on disk before the power goes.
    FinalShutdown();
    MachineHardware()->SwitchPowerOff();
    if (PowerOffComputerCall)
        PowerOffComputerCall();
    close();
    // Events held back while the cutting thread stopped come after the saves.
    drainMachineEvents();
}

bool TMainFrm::RequestCutThreadStop() {
    if (!RunCutThread)
        return false;
    if (!RunCutThread->Suspended()) {
        RunCutThread->RequestStop();
        return !RunCutThread->Suspended();
    }
    if (MachineDriver()->IsBusy())
        MachineDriver()->Stop();
    return false;
}

void TMainFrm::WaitCutThreadStop() {
    if (!RequestCutThreadStop())
        return;
    // Bounded: a thread that never reaches its next pass must not keep the saves from running.
    for (uint32_t waited = 0; !RunCutThread->Suspended() && waited < CutStopWaitMs; waited += CutStopPollMs)
        Sleep(CutStopPollMs);
}
