// TMainFrm: the program's one main window: the frame (title bar, main buttons, pages, message bar,
// sub-buttons), the page tree, the private state shared by the pages, start-up, close and the
// power-failure path. Each service keeps its members in its own MainFrmXxx.cpp; the logic they
// share with tests lives in units beside them.
// Threads: the main thread only, except PostEvent (any thread: it queues the event).
#pragma once

#include "machine/WdmDef.h"
#include "mainwindow/file/EditorUnit.h"
#include "mainwindow/file/FileExploreUnit.h"
#include "mainwindow/frame/ElideLabel.h"
#include "mainwindow/frame/SetupDialogHooks.h"
#include "mainwindow/frame/TimerUnit.h"
#include "mainwindow/run/RunParaUnit.h"
#include "mainwindow/run/SetEparUnit.h"
#include "mainwindow/setup/AddToolsUnit.h"
#include "mainwindow/setup/CloudUnit.h"
#include "mainwindow/setup/SocketDef.h"
#include "mainwindow/vexa/VexaPageUnit.h"
#include "platform/MachineEvent.h"
#include "platform/WorkQueue.h"

#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QWidget>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;
class QFileIconProvider;
class QTreeWidget;
class QTreeWidgetItem;
class TFileListView;
class QFrame;
class QGroupBox;
class QLineEdit;
class QMenu;
class QAction;
class QProgressBar;
class QSlider;
class QTimer;
class QToolButton;
class TIsoPath;
class TDrawOptPage;
class TVexa;
class TDrawBox;
class TQtDrawDialogs;
class TLabelEx;
class TSystemDlgFrm;
class TTraceParaPage;
class QButtonGroup;
class QComboBox;
class QListView;
class QListWidget;
class TProgramListModel;
class QListWidget;
class QPlainTextEdit;
class QSplitter;
class QTcpSocket;
class TCutThread;
class TRunPaintBox;
class TGraphPaintBox;
class QImage;
struct TButtonState;

// A page control whose tabs are hidden: its sheets in index order, switched by code, or none shown.
class TPageControl : public QStackedWidget {
public:
    TPageControl(const QString &name, QWidget *parent);
    QWidget *AddSheet(const QString &name);
    QWidget *Sheet(int index) const;
    QWidget *Sheet(const QString &name) const;
    // nullptr (or a sheet of another control) shows no sheet.
    void SetActivePage(QWidget *sheet);
    // The sheet shown, nullptr when none.
    QWidget *ActivePage() const;
    int SheetCount() const { return int(sheets_.size()); }

private:
    std::vector<QWidget *> sheets_;
    QWidget *none_;
};

// A label that acts on a click (caption labels of the buttons, the message bar).
class TClickLabel : public TElideLabel {
public:
    TClickLabel(const QString &name, const QString &text, QWidget *parent);
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

// The cutting thread as the main window drives it. The cut start fills RunCutThread with an object
// of this interface around the real thread.
class TRunCutControl {
public:
    virtual ~TRunCutControl() = default;
    // True while the thread has suspended itself (paused or stopped), and after it ended.
    virtual bool Suspended() const = 0;
    // The thread suspends itself at its next pass.
    virtual void RequestStop() = 0;
    // Writes the resume state of the interrupted cut.
    virtual void SaveOnPowerFail() = 0;
    // Outputs off, resume file written, the thread ends.
    virtual void CutExit() = 0;
    // Where the cut started, and the thread's start point pairs (read-outs of the cut).
    virtual TAxisCoor GetStartRecord() const = 0;
    virtual void GetStartXY(int32_t &x, int32_t &y) const = 0;
    virtual void GetStartUV(int32_t &u, int32_t &v) const = 0;
    // Lets the suspended thread go on (the end of a dwell).
    virtual void Resume() = 0;
    // Why it paused: 1 at a G00 to unthread the wire, 2 at its end to thread it again, else 0.
    virtual int PauseReason() const = 0;
    // The thread waits for this after it changed the E-parameters or the pump level.
    virtual void ClearEHandshake() = 0;
    // Inches per minute over the last period; starts the next one.
    virtual double TakeCutSpeed() = 0;
    virtual TAxisCoor GetReturnPoint() const = 0;
};

// Steps that belong to pages and services built on top of this frame. Each does nothing until its
// page fills it; the frame calls them in the order of start-up, close and power failure.
struct TPageHooks {
    std::function<void()> InitFileExplorer;
    std::function<void()> FreeFileExplorer;
    // Restores "Temp\Editor.TMP" into the program editor.
    std::function<void()> EditorInit;
    // The program editor's text: modified flag and the save of its lines (the flag is cleared).
    std::function<bool()> EditorIsModified;
    std::function<void(const std::string &path)> EditorSaveLines;
    // The drawing: recovery load at start-up, modified flag and save.
    std::function<void(const std::string &path)> VexaLoadRecovery;
    std::function<bool()> VexaIsModified;
    std::function<void(const std::string &path)> VexaSaveFile;
    std::function<void()> ReadAlignSettings;
    std::function<void()> WriteAlignSettings;
    // Loads the last run file again and offers to resume an interrupted cut.
    std::function<void()> ResumeLastRun;
    std::function<void()> ResetRunDisplays;
    std::function<void()> ShowEparSet;
    std::function<void()> LoadNotes;
    std::function<void()> SaveNotes;
    std::function<void()> InitTraceParaPage;
    std::function<void()> ShowVexaButton;
    std::function<void()> LoadDeltaZSettings;
    std::function<void()> ShowZLockState;
    std::function<void()> LoadMachineAddress;
    std::function<void()> ShowZDLButton;
    std::function<void()> NotifyVexaProgramClose;
    std::function<void()> SaveDeltaZ;
    // The cut record of a cut that a power failure interrupted.
    std::function<void()> AddCutRecord;
    std::function<void()> CloseClientSocket;
    std::function<void()> WriteStatusFile;
    // Main button 6.
    std::function<void()> EditorMdi;
    // Main button 7 pressed: the run file is compiled and drawn again.
    std::function<void()> RecompileRunFile;
    std::function<void()> VexaPointComboBoxChange;

    // ---- Run page ----
    // Run buttons: 0 cutting, 1 paused, 2 idle, 3 all locked; the offer under Start: 0-3.
    std::function<void(int state)> SetRunButtons;
    std::function<void(int choice)> SetResumeChoice;
    std::function<void(int state)> SetPositionMoveButtons;
    std::function<bool()> RunCutStartEnabled;
    std::function<bool()> RunCutPauseEnabled;
    std::function<void(bool enabled)> SetRunCutPauseEnabled;
    // The cut start and pause actions (also the pendant's Start and Pause keys, and F1).
    std::function<void()> RunCutStart;
    std::function<void()> RunCutPause;
    std::function<void(int code, intptr_t value)> ShowOffsetState;
    std::function<void(int code, intptr_t value)> ShowTaperState;
    std::function<void(int code)> ShowPumpLevel;
    std::function<void(double inchesPerMinute)> ShowCutSpeed;
    std::function<void(intptr_t line)> ShowProgramLine;
    std::function<void()> UpdateRunPathMarker;
    std::function<void()> ShowCutTimes;
    std::function<void()> RaiseMoveToBreakButton;
    // The corner-speed sign after the arc-corner option changed.
    std::function<void()> ShowArcCornerState;
    // ---- Move page ----
    std::function<void(int kind)> SetMoveBusyState;
    std::function<void(int kind)> ResetMoveButtons;
    std::function<void(int code, intptr_t value)> ShowLaserTestProgress;
    std::function<void()> ShowTaperHeights;
    std::function<void(const TAxisCoor &position, int kind)> AddBasePointLine;
    std::function<std::string()> AlignBackDistCaption;
    std::function<void(int axis, int direction)> StartAlignFromPage;
    std::function<void(int axis, int direction)> StartCenterFromPage;
    // The measuring operations' ends.
    std::function<void()> StopAlign;
    std::function<void()> StopMiddle;
    std::function<void()> StopCenter;
    std::function<void()> StopZeroVerify;
    std::function<void()> StopTaperTest;
    // The idle wire-break watch of the 50 ms timer.
    std::function<bool()> WatchIdleWireBreak;
    // ---- Services ----
    std::function<void()> UpdateMeters;
    std::function<void()> RemoteAutoReconnect;
    std::function<void(int kind, int code)> PostToVexaProgram;
    // The Graph page's simulated run: one step; false when it ended.
    std::function<bool()> GraphSimulationStep;
    // The on-screen machine panel, modal (threading mode).
    std::function<void(bool threading)> OpenVirtualPanel;
    // ---- Drawing page keys ----
    std::function<bool()> VexaPreviewOn;
    std::function<void(int action)> VexaKey;
    std::function<void()> VexaCommEditClear;
};

// Services of the Run page that other pages and dialogs provide. Each has a neutral default.
struct TRunPageHooks {
    // The open dialog of run files; false when cancelled.
    std::function<bool(std::string &fileName)> RunFileOpenDialog;
    // The program editor: a file loaded into it, or opened in it with a forced reload.
    std::function<void(const std::string &fileName)> EditorLoadFile;
    std::function<void(const std::string &fileName)> OpenInEditor;
    // The consumables: an alarm is due, and their dialog.
    std::function<bool()> ExpendableAlarmDue;
    std::function<void()> ShowExpendWin;
    // The cut statistics dialog.
    std::function<void()> ShowCutInfoWin;
};

class TMainFrm : public QWidget, public TMachineEventTarget {
public:
    explicit TMainFrm(QWidget *parent = nullptr);
    // FormDestroy.
    ~TMainFrm() override;
    TMainFrm(const TMainFrm &) = delete;
    TMainFrm &operator=(const TMainFrm &) = delete;

    // ---- Life of the window (MainFrmLife.cpp) ----
    // Start-up of the window and the machine; call once after construction (hooks set before).
    void FormCreate();
    // Shows the borderless window over the whole screen.
    void ShowMainWindow();
    // The frame takes that area of the screen and keeps its size.
    void FitToScreen(const QRect &area);
    // True when the window may close: asks the close question unless the power-failure path runs
    // or a stop signal asked for the close.
    bool FormCloseQuery();
    // SIGTERM and SIGHUP from the pipe of WatchStopSignals: the close the operator makes, without
    // its question. Open dialogs and questions end first as their own Close ends them.
    void ListenForStopSignals(int fd);
    void CloseOnStopSignal(int signal);
    void FormClose();
    void SaveOnShutdown(bool cutting);
    void FinalShutdown();
    // One step of the power watch (each tick of the system timer); on a power loss saves
    // everything, powers off and closes. A running cut is first asked to stop: the following ticks
    // look (bounded) whether it has, so the event loop goes on meanwhile.
    void HandlePowerFailure();
    // Stops a running cut and waits (bounded) for the thread to suspend itself.
    void WaitCutThreadStop();
    // Asks a running cut to stop; true when its thread has not suspended itself yet. A suspended
    // thread's busy driver is stopped instead.
    bool RequestCutThreadStop();
    void InitMainDisplays();
    // The recovery files of the editor and the drawing, each only when modified.
    void SaveRecoveryFiles();

    // ---- Page navigation (MainFrmPages.cpp) ----
    void SelectMainPage(int tag);
    void SelectMovePage(int tag);
    void ToggleMainButton(int tag);
    void ToggleMoveSubButton(int tag);
    void ResetAllPages();
    void ShowRotateControls(bool on);
    void actMainButtonClickExecute(int tag, bool fromCaption);
    void actMoveSubButtonClickExecute(int tag, bool fromCaption);
    void actRunSubButtonClickExecute(int tag);
    void actTrackBarChangeExecute(int tag);
    QToolButton *MainButton(int tag) const;
    QToolButton *MoveSubButton(int tag) const;

    // ---- Read-outs and work frames (MainFrmCoor.cpp) ----
    void UpdateCoordinateDisplays(const TAxisCoor &pos);
    void ShowHomeCoordinates(const TAxisCoor &pos);
    void ShowMoveCoordinates(const TAxisCoor &pos);
    void ShowRunCutCoordinates(const TAxisCoor &pos);
    void ShowRunLargeCoordinates(const TAxisCoor &pos);
    void ShowRunSmallCoordinates(const TAxisCoor &pos);
    void ShowStartPointCoordinates(const TAxisCoor &pos);
    void ShowBreakPointCoordinates(const TAxisCoor &pos);
    // `startXY`, `startUV`: the preview's start point pairs.
    void ShowSimulationCoordinates(const TAxisCoor &pos);
    void ResetMoveEntries(const TAxisCoor &pos);
    void RedrawCoordinateLabels();
    // The title bar's frame display (called by SelectUserCoor through the hooks).
    void ShowUserCoorFrame(int frame);
    void ShowRotateSwitch(bool on);
    void ToggleFrameRotation(int frame);
    void CoorRotateBtnClick();
    void actMainWinWorkCoorButtonClickExecute(int tag);
    void actWorkCoorIndexMenuClickExecute(int tag);
    void actRunCutCoorSwitchMenuItemClickExecute(int tag);
    void ShowControllerModel(const char *model);
    void ShowRecentFiles();

    // ---- Run page (MainFrmRun.cpp) ----
    // Loads a run program. The compile runs on the load worker while the event loop goes on: the
    // page shows "Loading..." and its load and start controls stay disabled until the result is
    // shown; `done` then gets it (true when the program compiled). A load asked meanwhile runs
    // after this one.
    void LoadRunFile(const std::string &fileName, std::function<void(bool ok)> done = {});
    // A load or recompile is on its way.
    bool IsRunFileLoading() const { return runLoading_; }
    // The worker that compiles them (tests hold it to look at the window meanwhile).
    TWorkQueue &RunLoadWorker() { return *runLoader_; }
    int DetectCutHeight(const std::string &fileName);
    void RecompileRunFile();
    void ResumeLastRun();
    void ToggleRunSubButton(int page);
    void ShowRunSubPage(int page);
    void actOpenRunFileExecute();
    // The open dialog of run files, in that folder, with the first of its filters selected.
    static std::unique_ptr<QFileDialog> MakeRunFileOpenDialog(QWidget *parent, const QString &folder);
    // The recent-file menu pops up at RecentMenuPosition (screen coordinates).
    void actRecentOpenFileExecute();
    QPoint RecentMenuPosition() const;
    void actRecentFileOpenExecute(int index);
    void actRunFileNameClickExecute();
    void ComboBoxCutHeightChange();
    // Start (or continue) the cut of the run file.
    void actRunCutStartExecute();
    void StartFastLineCut();
    void SetRunButtons(int state);
    void SetResumeChoice(int choice);

    // ---- Pause, continue, stop and end of a cut (MainFrmRunCut.cpp) ----
    void actRunCutPauseExecute();
    // The continue path of Start while a cut exists (paused).
    void ContinueCut();
    // Moves back to the stop position; false when the machine stands there.
    bool ReturnToStopPosition(const TAxisCoor &stop);
    // Stop: asks, then the cut ends and leaves its resume file.
    void actRunCutExitExecute();
    // The end of the cutting thread, whatever the reason: minutes, history, log and cut record;
    // then the thread is joined and forgotten.
    void actRunCutFinishExecute();
    // The cut record of the current cut in "Note\CutInfo.dat".
    void AddCutRecord();
    void ClearContinueChoice();
    // Distance from the machine to the start (reference) point read-out, over the axes whose
    // buttons are down.
    void StartPointDelta(TAxisCoor &delta) const;
    void BreakPointDelta(TAxisCoor &delta) const;
    // 0 no move, 1 moving to the start point, 2 moving to the reference point.
    void SetPositionMoveButtons(int state);
    void spdbtnShortPauseClick();
    // Tag 0: the cut start point, 1: the reference point.
    void actMoveToStartCutCoorExecute(int tag);
    void actStartCutCoorButtonClickExecute(QToolButton *button);
    void actRunCutPumpSwitchExecute();
    // The displays.
    void ShowCutSpeed(double speed);
    void ShowCutRunTime(bool useValue, int minutes);
    void ShowCutSparkTime(bool useValue, int minutes);
    void ShowCutTimes(bool useValue, int minutes);
    void ShowOffsetState(int code, int h);
    void ShowTaperState(int code, int a);
    void ShowPumpLevel(int code);
    void ShowProgramLength();
    void ShowTransformState();
    void ResetRunDisplays();
    void ShowArcCornerState();
    void ShowProgramLine(int line);
    void UpdateRunPathMarker();
    void ShowRunCoorType(int kind);
    void SelectRunInfoPage(int index);
    // Draws the run program afresh into the paint box's picture (the marker comes back with the
    // next UpdateRunPathMarker).
    void RunCutPaintBoxPaint();
    void actRunCutGraphZoomExecute(int tag);
    // The thread of the current cut, or nullptr.
    TCutThread *CutThread() const;
    void ShowClock();
    // The current machine position (the driver's neutral answer without a card).
    TAxisCoor CurrentPosition() const;

    // ---- Timers (MainFrmTimers.cpp) ----
    void SystemTimerTimer();
    void TmpTimerTimer();
    void EnableHandPanel(bool enabled);
    // The busy icon's image: 0-4 busy frames, 5 idle.
    void ShowAniIcoImage(int index);

    // Keys (the window sees every key first) and the pendant.
    void FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void FormKeyPress(int key);
    uint8_t PollHandPanel();
    void DispatchPanelKey(int code);
    void ApplyTestEparSettings();
    // Sets the zero and starts the power lamp's two blinks, which the system timer runs on.
    void SetWorkZeroAxis(int axis);
    // One step of the zero blink (lamp off and on twice, 500 ms each); nothing when none runs.
    void StepZeroBlink();
    bool ZeroBlinkRunning() const { return zeroBlinkPhase_ >= 0; }
    void ToggleModuleOutput1();
    void StepWireSpeed(bool up);

    // ---- Run parameters and run options (MainFrmRunPara.cpp) ----
    // Entry buttons: the button's state went down or up.
    void actRunTaperParaButtonClickExecute(int tag);
    // Enter in an entry edit (other keys do nothing): the entry is taken.
    void CommitRunParaEntry(int key, int tag);
    // An entry edit was left: an open entry is taken as with Enter.
    void RunHAEditExit(int tag);
    void actSetRunCutParaExecute(int tag);
    void actRunParaSaveExecute();
    void actTaperParaCancelExecute();
    void RunParaSetTabSheetShow();
    // The cut sheet is shown: a changed path option compiles the run file again.
    void RunCutTabSheetShow();
    void EnablePathOptionButtons(bool running);
    // The parameter sheet's widgets follow RunParaSet.
    void ShowRunParaSheet();

    // ---- Run-page E-parameters (MainFrmEpar.cpp) ----
    void actRunEparChangeExecute(int tag);
    // Apply: the values are checked, then the changed ones sent.
    void actRunCutSendEparExecute();
    void actRunCutUndoEparExecute();
    void RunENoEditExit();
    // The port's set, unmarked (start-up and the E-number event).
    void ShowPortEparSet();
    // After a compilation: the job's sets and the list of E numbers.
    void LoadJobEparNames();
    void ShowRunWireSpeed(int speed);
    void SetRunWireSpeed(int speed);
    // The on-screen machine panel, modal, only while the pendant is enabled.
    void OpenVirtualPanel(bool threading);
    void OpenVirtualPanelThreading();
    // The E-parameter edits follow RunEpar.
    void ShowEparEdits();

    // ---- Move page: the Align sheet and the busy state (MainFrmAlign.cpp) ----
    // The checked direction button as (axis, minus); both unchanged when none is checked.
    void GetAlignDirection(uint8_t &axis, uint8_t &minus) const;
    // A setting button went down (the entry opens) or up (it is taken).
    void AlignSettingEntry(int tag);
    // Enter in a setting edit takes its entry; other keys do nothing.
    void CommitAlignEntry(int key, int tag);
    void ReadAlignSettings();
    void WriteAlignSettings();
    void actStartAlignExecute();
    void actStopAlignExecute();
    void actAlignFigureExecute();

    // ---- Move page: program move, zero verification, fast zero, busy state (MainFrmMove.cpp) ----
    // A toggle button of the 15 entries (tags 0-4 absolute, 5-9 work, 10-14 distance) went down
    // (the entry opens) or up (it is taken and the other forms follow).
    void PrgMoveAxisEntry(int tag);
    void CommitMoveEntry(int key, int tag);
    // Closes open entries untaken: closing the window must not take (and say) a value on its way.
    void DropOpenMoveEntries();
    // The move of a mode (0 distance, 1 absolute, 2 UV zero); false with "Input data error!".
    bool BuildMoveVector(int mode, TAxisCoor &vector);
    void actStartPrgMoveExecute(int mode);
    void actStopPrgMoveExecute();
    // 0 idle, 1 program move, 2 align, 3 zero verification, 4 taper test, 6 laser test.
    void SetMoveBusyState(int kind);
    // The Move page's buttons only; kind 0 runs the four idle routines.
    void ResetMoveButtons(int kind);
    void SetPrgMoveButtonsBusy();
    void SetPrgMoveButtonsIdle();
    void SetAlignButtonsBusy();
    void SetAlignButtonsIdle();
    void SetZeroVerButtonsBusy();
    void SetZeroVerButtonsIdle();
    void SetLaserTestButtonsBusy();
    void SetLaserTestButtonsIdle();
    void GetMoveDelta(TAxisCoor &delta) const;
    bool IsMoveMessageMuted(int code) const;
    void actStartZeroVerExecute();
    void actStopZeroVerExecute();
    void FastZeroButtonClick(int tag);
    // The pendant's Start (only where the Run page's cut view would allow it) and Pause.
    void PanelStartCut();
    void PanelPauseCut();
    void actSystemCloseExecute();
    std::array<QToolButton *, 15> MoveEntryButtons{};
    QToolButton *StartMoveButton = nullptr, *UVClearButton = nullptr, *AbortMoveButton = nullptr;
    int StartMoveButtonTag = 0; // the mode of the last committed entry
    QGroupBox *ZeroRadioGroup = nullptr;
    QButtonGroup *ZeroRadioItems = nullptr;
    QToolButton *ZeroVerStartButton = nullptr, *ZeroVerAbortButton = nullptr;
    std::array<QToolButton *, 4> FastZeroButtons{}; // XZeroSpeedButton .. VZeroSpeedButton

    // ---- Move page: base points, laser and taper tests; off-rotate angle, Z lift
    // (MainFrmBasePoint.cpp) ----
    void AddBasePointLine(const TAxisCoor &pos, int kind);
    bool BasePointFigure(int mode, double &angle, TAxisCoor &point);
    void ShowBasePointCoorControls(bool show);
    void actBasePointFigureExecute();
    void BasePointFigureModeRGClick(int mode);
    void actBasePointSaveOrMoveExecute();
    void SetBasePointUserCoorButtonClick();
    void actLaserTestFileExecute();
    void actLaserTestStartExecute();
    void actLaserTestAbortExecute();
    void ShowLaserTestProgress(int code, intptr_t value);
    void GetTaperDirection(uint8_t &axis, uint8_t &minus) const;
    bool ClampTaperTestAngle();
    void actStartTestTaper();
    void actStopTestTaperExecute();
    void ShowTaperHeights();
    void OffAngleChangeButtonClick();
    void QuickMoveZ(bool chinesePrompt);
    // The keypad (caption, answer; true for OK; OK refused for a value `refusal` gives a message
    // for) and the laser file's choice (empty when cancelled).
    std::function<bool(const std::string &caption, std::string &text,
                       const std::function<std::string(const std::string &value)> &refusal)>
        NumPad;
    std::function<std::string()> ChooseLaserTestFile;
    QListWidget *BasePointCheckListBox = nullptr;
    QButtonGroup *BasePointFigureModeRG = nullptr;
    QComboBox *AnglePosModeCombobox = nullptr, *WireRComboBox = nullptr;
    QLabel *BasePointNumLabel = nullptr, *BasePointCoorLabel = nullptr, *BasePointCoorXLabel = nullptr,
           *BasePointCoorYLabel = nullptr, *LaserTestFileNameLabel = nullptr;
    QToolButton *BPFigureButton = nullptr, *SaveOrMoveButton = nullptr, *BasePointMoveStopButton = nullptr,
                *SetBasePointUserCoorButton = nullptr, *BasePointCoorXBtn = nullptr,
                *BasePointCoorYBtn = nullptr;
    QWidget *AnglePosBox = nullptr;
    QButtonGroup *LaserTestAxisRG = nullptr, *TaperDirectionGroup = nullptr;
    std::array<QLineEdit *, 3> TestTaperEdits{}; // height, HD, angle
    std::array<QLabel *, 5> TaperHeightLabels{}; // HA, HB, HC, HD, HP
    int32_t DelteZValueTag = 0;                  // the Z lift in micrometres
    QLabel *DelteZValue = nullptr;

    // ---- Operator tools and the remote-monitoring link (MainFrmTools.cpp) ----
    void LoadNotes();
    void SaveNotes();
    void LoadMachineAddress();
    void ShowVexaButton();
    void ShowZDLButton();
    void LoadDeltaZSettings();
    void SaveDeltaZ();
    void ShowZLockState();
    // Mode 1 looks for the Chinese window titles (nothing to look for on Linux).
    void OpenCalculator(int mode);
    // The notepad menu's items, tags 0-4.
    void NotepadCommand(int tag);
    void LaunchVexaProgram(int mode);
    // The running CAD program's process id, else 0.
    int64_t GetVexaProgramWindow() const;
    // Messages to another program's window cannot be posted here: both do nothing.
    void PostToVexaProgram(int kind, int code);
    void NotifyVexaProgramClose();
    void UpdateMeters();
    // 0 lifts Z by the lift distance, 1 lowers it back.
    void DeltaZMove(int direction);
    void MoveUpDelteZClick();
    void MoveDownDelteZClick();
    void DelteZValueClick();
    // The button has already toggled: up locks Z at its height, down unlocks it.
    void LockZSpeedButtonClick();
    void ZDLButtonClick();
    // The link: one read event is one request. A server that lets the answers pile up past
    // RemoteSendLimit loses the link.
    void HandleRemoteRequest();
    void RemoteAutoReconnect();
    void ResetRemoteTransfer();
    void ClientSocket1Connect();
    void ClientSocket1Disconnect();
    void ClientSocket1Error();
    void NetokImageClick();
    void NetViewBtnClick();
    bool RemoteLinkActive() const;
    // Closed, shown down, and the transfer forgotten.
    void closeRemoteLink();
    // A running cut shown on the Run page's cut view (the picture the server gets).
    bool RemoteRunViewShown() const;
    // The notepad's lines (none for an empty notepad).
    std::vector<std::string> NotepadLines() const;
    // The server and its port (tests use a local one).
    std::string RemoteAddress;
    uint16_t RemotePort = 1011;
    // The operator's click on NET is opening the link: a failure is said (the automatic
    // reconnection stays silent).
    bool RemoteLinkAsked = false;
    TRemoteTransfer RemoteTransfer;
    TRemoteReconnect RemoteReconnect;
    // The network dialog (active link, out address; true on Save) and the notepad's save dialog
    // (the chosen file, empty when cancelled); tests replace them.
    std::function<bool(bool active, std::string &address)> NetSetDialog;
    std::function<std::string()> NotepadSaveDialog;
    TToolProgram Calculator, VexaProgram;
    int64_t CalculatorButtonTag = 0, VxaButtonTag = 0;
    TDeltaZState DeltaZ;
    QTcpSocket *ClientSocket1 = nullptr;
    QToolButton *NetViewBtn = nullptr;
    QPlainTextEdit *NotepadMemo = nullptr;
    QMenu *NotepadePopupMenu = nullptr;
    QFrame *pnlDelteZ = nullptr;
    QToolButton *MoveUpDelteZ = nullptr, *MoveDownDelteZ = nullptr, *LockZSpeedButton = nullptr;
    QLabel *LockZPanel = nullptr, *LockZImage = nullptr, *UnlockZImage = nullptr;

    // ---- Set page, the readme and the status file (MainFrmSet.cpp) ----
    // Pitch and Machine ask for the service password first; a saved dialog's changes are then
    // loaded (pitch tables, machine settings, work frame).
    void actSetPitchDataExecute();
    void actSetMachOptExecute();
    void actSetUserCoorExecute();
    void actSetSysInfoExecute();
    // The key filter of EnoughCutEdit, LeftCutWidthEdit and the TestTaper edits (positive numbers);
    // the page that builds such an edit installs it with this.
    void EnoughCutEditKeyPress(QLineEdit *edit);
    void HelpButtonClick();
    // The status file with the window's texts (the 50 ms timer and the close call it).
    void WriteStatusFile();
    TStatusWindowTexts StatusWindowTexts() const;
    // The dialogs of the Set page, copied from SetupDialogs() when the window is made.
    TSetupDialogHooks SetHooks = SetupDialogs();
    TCloudStatus CloudStatus;
    QFrame *SetWinPanel = nullptr;
    QToolButton *PitchDataBtn = nullptr, *MachParaBtn = nullptr, *UserCoorBtn = nullptr, *SetDogBtn = nullptr,
                *TestInputBtn = nullptr, *TestOuputBtn = nullptr, *TestEparBtn = nullptr,
                *TestAxisBtn = nullptr, *DataBackupBtn = nullptr, *ConsumablesButton = nullptr,
                *SpeedButton28 = nullptr, *SpeedButton29 = nullptr, *CloudSpeedButton = nullptr,
                *ZDLButton = nullptr, *SpeedButton50 = nullptr;

    // ---- Machine events and the message bar (MainFrmEvents.cpp) ----
    // Any thread: the event is queued for the main thread.
    void PostEvent(int code, intptr_t value) override;
    // Handles the event; one that arrives while another is handled (a question open inside it)
    // waits and is handled right after it, in order.
    void WMMachineEvent(int code, intptr_t value);
    void ShowMessageNumber(int number);
    void actMsgResetExecute();
    // The zero question after a zero search (code 103).
    void ZeroQuestion();

    // ---- File page: its sub-pages and the program editor (MainFrmFile.cpp) ----
    // The File sub-buttons (tag 1 explorer, 2 editor, 3 graph) and their caption labels.
    void actFileSubButtonClick(int tag, bool fromCaption);
    // Shows the editor; loads the file when forced or when it is not the file in the editor.
    void OpenInEditor(const std::string &fileName, bool force);
    void actEditorMdi();
    void actEditorFileViso();
    void actEditorDrawGraph();
    void actEditorFileCut();
    void actEditorEparLib();
    void actEditorFind(bool replace);
    TFilePageHooks FileHooks;
    std::unique_ptr<TProgramEditor> Editor;
    QPlainTextEdit *RichEditor = nullptr;
    QSplitter *VisoErrSplitter = nullptr;
    QListWidget *VisoErrListBox = nullptr;
    QFrame *FileEditorStatusBar = nullptr;
    QMenu *RichEditorPopupMenu = nullptr;
    TEditorFindDialog *FindDialog1 = nullptr, *ReplaceDialog1 = nullptr;

    // ---- Drawing option sub-page (MainFrmDrawOpt.cpp) ----
    TDrawOptPage *DrawOptPage = nullptr; // on VexaDrawOptTabSheet, owned by it
    void buildDrawOptPage();

    // ---- Drawing page (MainFrmVexa.cpp) ----
    // Kind 1 draw, 2 drawing options, 3 trace parameters: the sheet of that sub-button while it is
    // down, none while it is up.
    void ShowVexaSubPage(int kind);
    void ToggleVexaSubButton(int kind);
    // The three sub-buttons and their caption labels.
    void actVexaSubButtonClickExecute(int kind, bool fromCaption);
    // The drawing-option sub-page takes the controller's options (VexaHooks.SyncDrawOptionPage).
    void SyncDrawOptionPage();
    // A drawing chosen in the file explorer: the page and its draw sheet are shown, then the
    // question about a modified drawing, then the file is opened.
    void OpenVexaDrawing(const std::string &fileName);
    // The drawing's repaint (image cleared, drawing redrawn, prompt and edit actions refreshed).
    void RepaintVexaDrawBox();
    void ResetVexaZoomButtons();
    void ResetVexaToolButtons();
    void ShowVexaPrompt();
    void UpdateVexaEditActions();
    // Kind 0 draw, 1 edit, 2 trace tool bar.
    void SelectVexaToolBar(int kind);
    void VexaWinTabSheetShow();
    void VexaDrawTabSheetShow();
    void VexaDrawTabSheetHide();
    void VexaCommEditChange();
    void VexaDrawBoxMouseDown(int button, bool shift, int x, int y);
    void VexaDrawBoxMouseMove(bool leftHeld, int x, int y);
    void VexaDrawBoxPaint();
    // The file commands; false when the command did not go through (cancelled or not written).
    bool actVexaNewFileExecute();
    bool actVexaOpenFileExecute();
    bool actVexaSaveFileExecute();
    bool actVexaSaveAsFileExecute();
    void actVexaToolBarMenuButtonExecute();
    void actVexaToolBarSelectExecute(int kind);
    void VexaTBLButtonClick();
    void VexaTBRButtonClick();
    void VexaPointComboBoxChange();
    void CaptureComboBoxChange();
    void CapturePointButtonClick();
    // The drawing keys of the window's key handling (TKeyAction values).
    void VexaKey(int action);
    // The controller (never null) and the drawing box it draws on. Its header clashes with the
    // cutting headers: the files of the drawing page include "cadcam/VexaUnit.h" themselves.
    struct TVexaDelete {
        void operator()(TVexa *vexa) const;
        void operator()(TQtDrawDialogs *dialogs) const;
    };
    std::unique_ptr<TVexa, TVexaDelete> Vexa;
    TDrawBox *VexaDrawBox = nullptr;
    // The screen dialogs installed on the controller at start.
    std::unique_ptr<TQtDrawDialogs, TVexaDelete> VexaDialogs;
    TVexaPageHooks VexaHooks;
    QWidget *VexaWinTabSheet = nullptr, *VexaButtonTabSheet = nullptr;
    // The three sub-pages of VexaWinPageControl; the trace-parameter and option pages fill the
    // last two.
    QWidget *VexaDrawTabSheet = nullptr, *VexaParaTabSheet = nullptr, *VexaDrawOptTabSheet = nullptr;
    QFrame *VexaMsgPanel = nullptr, *VexaDrawPanel = nullptr, *VexaToolPanel = nullptr;
    QLabel *VexaMsgLabel = nullptr, *VexaCoorPanel = nullptr;
    QToolButton *CapturePointButton = nullptr;
    QComboBox *VexaPointComboBox = nullptr, *CaptureComboBox = nullptr;
    QLineEdit *VexaCommEdit = nullptr;
    QToolButton *VexaTBLButton = nullptr, *VexaTBRButton = nullptr;
    // Tool buttons (the ones the page's routines press, release, show or hide).
    QToolButton *BtnVexaZoomIn = nullptr, *BtnVexaZoomout = nullptr, *BtnVexaShowWin = nullptr;
    QToolButton *BtnVexaDrawCenterLine = nullptr, *BtnVexaDrawLine = nullptr, *BtnVexaDrawArc = nullptr,
                *BtnVexaDrawCircle = nullptr, *BtnVexaDrawRect = nullptr, *BtnVexaDrawPolygon = nullptr;
    QToolButton *BtnVexaCurveDel = nullptr, *BtnVexaCurveClip = nullptr, *BtnVexaCurveCorner = nullptr,
                *BtnVexaCurveBreak = nullptr, *BtnVexaCurveStretch = nullptr, *BtnVexaCurveRotate = nullptr,
                *BtnVexaCurveMove = nullptr, *BtnVexaCurveMirror = nullptr, *BtnVexaCurveArray = nullptr;
    QToolButton *BtnVexaMakeTrace = nullptr, *BtnVexaUDTrace = nullptr, *BtnVexaMakeCode = nullptr,
                *BtnVexaSPoint = nullptr;
    QToolButton *BtnVexaToolBarMode = nullptr;
    int BtnVexaToolBarModeTag = 0;
    QMenu *VexaToolBarPopupMenu = nullptr;
    std::array<QAction *, 3> VexaToolBarMenuItems{}; // "Draw", "Edit", "Trace"
    QAction *actVexaUndo = nullptr, *actVexaRedo = nullptr, *actVexaCopy = nullptr, *actVexaPaste = nullptr;

    // ---- Trace-parameter page (MainFrmTracePara.cpp) ----
    // The page on VexaParaTabSheet: its Apply starts the trace command, and the drawing page reads
    // its cut-in mode through VexaHooks.
    TTraceParaPage *TracePara = nullptr;

    // ---- File explorer (MainFrmExplorer.cpp) ----
    // Start-up and shut-down of the explorer (through Hooks).
    void InitFileExplorer();
    void FreeFileExplorer();
    // Opens folder + name by its extension: programs in the editor, drawings on the drawing page,
    // images in the desktop's viewer; other files not at all. `verb` is the shell's ("Open").
    void OpenFileByType(const std::string &verb, const std::string &name, const std::string &folder);
    // Shows a folder (a real path) or the drive list ("Drives"); a path that is no folder, or the
    // one shown, changes nothing. The process's current folder is never changed.
    void SetExplorerFolder(const std::string &path);
    // Fills the list again from what it shows.
    void FillFileList();
    // The tree: rebuilt with the drives; a folder selected and opened down to it.
    void BuildFileTree();
    void SelectTreeFolder(const std::string &path);
    // The disk check of a drive (removable or CD-ROM): false, with its message, when no disk is in.
    bool DiskCheck(const std::string &driveId, const std::string &root);
    void FileTreeViewExpanding(QTreeWidgetItem *node);
    void FileTreeViewMouseDown(QTreeWidgetItem *node);
    void FileListViewDblClick(int row);
    void FileListViewColumnClick(int column);
    // The in-place edit of a caption ended with the typed text.
    void FileListViewEdited(int row, const std::string &text);
    void FileExpOprPopupMenuPopup(const QPoint &globalPos);
    void actBtnFileCutExecute();
    void actBtnFileCopyExecute();
    void actBtnFilePasteExecute();
    void actBtnFileDelExecute();
    void actBtnFileRenameExecute();
    void actBtnAddFolderExecute();
    void actBtnFileRefreshExecute();
    void actBtnFileViewExecute();
    void actFExpViewMenuSelected(int tag);
    // The boxes, questions and the image viewer of the explorer; the trash folder (empty: the
    // desktop's trash).
    TExplorerDialogs ExplorerDialogs;
    std::string ExplorerTrashFolder;
    // The explorer's state: what the list shows, the tree's path, the mask, sorting and clipboard.
    std::string ExplorerFolder = ExplorerDrives;
    std::string ExplorerTreePath = ExplorerDrives;
    std::string ExplorerMask = ExplorerFileMask;
    int ExplorerSortColumn = 0;
    bool ExplorerSortReversed = false;
    std::vector<std::string> ExplorerClipboard;
    bool ExplorerClipMove = false;
    std::string ExplorerRenameName;
    // The list's items, row by row.
    std::vector<TExplorerItem> ExplorerItems;
    QFrame *FileExploreToolBar = nullptr;
    QTreeWidget *FileTreeView = nullptr;
    TFileListView *FileListView = nullptr;
    QMenu *FileExpOprPopupMenu = nullptr, *FileExploreViewPopMenu = nullptr;
    QAction *actBtnFileCut = nullptr, *actBtnFileCopy = nullptr, *actBtnFilePaste = nullptr,
            *actBtnFileDel = nullptr, *actBtnFileRename = nullptr, *actBtnAddFolder = nullptr,
            *actBtnFileRefresh = nullptr, *actBtnConnect = nullptr, *actBtnDisConnect = nullptr,
            *actBtnFileView = nullptr;
    std::array<QAction *, 4> FileExploreViewItems{};

    // ---- Services the tests and later pages replace ----
    TPageHooks Hooks;
    // The computer's power-off; the last step of the power-failure path.
    std::function<bool()> PowerOffComputerCall;
    // A warning box with an OK button.
    std::function<void(const std::string &text)> WarningBox;

    // ---- Private state of the window ----
    uint8_t CurrentMsg = 0;
    std::array<int32_t, 2> GraphMouseDown{};
    std::array<int32_t, 2> GraphMouseLast{};
    uint8_t GraphRubberSkip = 0;
    TAxisCoor BasePointData{};
    uint8_t FileClipMode = 0;
    uint8_t TmpTimerBusy = 0;
    std::unique_ptr<TRunCutControl> RunCutThread;
    std::unique_ptr<TIsoPath> RunPath;
    std::unique_ptr<TIsoPath> PreviewPath;
    TAxisCoor MoveStartPos{};
    std::vector<std::string> EparNames;
    std::string EditorFileName = "noname";
    uint8_t EditorOverwrite = 0;
    std::string AppFolder;

    // ---- Tags of components, as typed members ----
    uint8_t MainFrmTag = 0;     // SystemTimer's handler runs
    uint8_t MsgIcoPanelTag = 0; // the machine-event handler runs
    // SystemTimer's tick counters (AniIco, MsgIcoImage, SystemTimer, RunCutPaintBox, TimePanel and
    // SpeedButton2 tags, and the busy icon's image).
    TSystemTimerSchedule Schedule;
    // The dwell countdown (MessagePanel and TmpTimer tags).
    TDwellCountdown Dwell;
    uint32_t ShowALabelTag = 0; // status-file tick counter
    uint8_t ShortSignLabelTag = 0;
    int MainWinWorkCoorPanelTag = 1; // current work frame
    int ZeroVerStartButtonTag = 0;
    int IsoDispListBoxTag = 0;
    uint8_t VexaDrawTabSheetTag = 0;
    int CoorTypeSwitchButtonTag = 4;
    int LargeCoorTypeLabelTag = 1;

    // ---- Components ----
    QFrame *TitlePanel = nullptr;
    QLabel *MainWinLabel = nullptr;
    QToolButton *CoorRotateBtn = nullptr;
    QLabel *ShowAngleLabel = nullptr;
    QToolButton *CalculatorButton = nullptr;
    QToolButton *HelpButton = nullptr;
    QToolButton *VxaButton = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QFrame *NetShape = nullptr;
    TClickLabel *NetokImage = nullptr;
    QLabel *ComputerLabel = nullptr;

    QFrame *MainButtonPanel = nullptr;
    QToolButton *FileButton = nullptr, *MoveButton = nullptr, *SetButton = nullptr, *TestButton = nullptr,
                *VexaButton = nullptr, *MdiButton = nullptr, *RunButton = nullptr;
    TClickLabel *FileButtonCaption = nullptr, *MoveButtonCaption = nullptr, *SetButtonCaption = nullptr,
                *VexaButtonCaption = nullptr, *MdiButtonCaption = nullptr, *RunButtonCaption = nullptr;
    QToolButton *ExitButton = nullptr;
    QToolButton *AniIco = nullptr;

    TPageControl *MainWinPageControl = nullptr;
    TPageControl *MoveWinPageControl = nullptr;
    TPageControl *FileWinPageControl = nullptr;
    TPageControl *RunWinPageControl = nullptr;
    TPageControl *RunCoorPageControl = nullptr;
    TPageControl *RunCutInfoPageControl = nullptr;
    TPageControl *VexaWinPageControl = nullptr;
    TPageControl *VexaToolPageControl = nullptr;
    TPageControl *VexaOptPageControl = nullptr;
    TPageControl *SubButtonPageControl = nullptr;

    QFrame *MessagePanel = nullptr;
    TClickLabel *MsgLabel = nullptr;
    QFrame *MsgIcoPanel = nullptr;
    TClickLabel *MsgIcoImage = nullptr;
    QFrame *SignInfoPanel = nullptr;
    QFrame *ShortSignShape = nullptr;
    QLabel *ShortSignLabel = nullptr;

    QFrame *Panel38 = nullptr;
    QLabel *TimePanel = nullptr;
    QProgressBar *AGauge = nullptr, *VGauge = nullptr;
    QLabel *ShowALabel = nullptr, *ShowVLabel = nullptr;

    // Sub-buttons.
    QToolButton *PrgMoveButton = nullptr, *AlignButton = nullptr, *ZeroVerButton = nullptr,
                *BasePointFigureButton = nullptr, *LaserTestButton = nullptr, *TaperTestButton = nullptr;
    QToolButton *RunParaSetButton = nullptr, *RunCoorButton = nullptr, *RunCutButton = nullptr;
    QToolButton *FileExploreButton = nullptr, *FileEditButton = nullptr, *FileGraphButton = nullptr;
    QToolButton *VexaDrawButton = nullptr, *VexaTraceParaButton = nullptr, *VexaOptButton = nullptr;

    // Home page.
    QLabel *ControllerLabel = nullptr;
    QLabel *MachTypeLabel = nullptr;
    QFrame *MainWinWorkCoorPanel = nullptr;
    QToolButton *MainWinWorkCoorButton = nullptr;
    std::array<TLabelEx *, 5> MainWinCoorLabels{}; // MainWinXCoorLabel .. MainWinZCoorLabel
    std::array<TLabelEx *, 5> MainWinUserCoors{};  // MainWinXUserCoor .. MainWinZUserCoor

    // Read-outs of the other pages.
    using TReadoutRow = std::array<TLabelEx *, 5>;
    TReadoutRow MoveCoorLabels{}, MoveWCoorLabels{};
    QToolButton *MoveWinWorkCoorButton = nullptr;
    QLabel *MoveEndCoorLabel = nullptr;
    std::array<QLabel *, 5> MoveACPanels{}, MoveADPanels{}, MoveWCPanels{};
    std::array<QLineEdit *, 5> MoveACEdits{}, MoveADEdits{}, MoveWCEdits{};
    QFrame *RunTitlePanel = nullptr;
    QLabel *RunFileNameLabel = nullptr;
    // The run file's last-write time when it was loaded: the cut start compares it with the file's.
    std::string RunFileNameHint;
    QToolButton *RecentOpenFileButton = nullptr;
    TReadoutRow RunCutCoorLabels{};
    QToolButton *CoorTypeSwitchButton = nullptr;
    TReadoutRow RunLargeCoorLabels{};
    QLabel *LargeCoorTypeLabel = nullptr;
    TReadoutRow CutSmallAbsCoor{}, CutSmallPartCoor{}, CutSmallProgCoor{}, CutSmallUserCoor{},
        CutSmallStartCoor{}, CutSmallBPCoor{};
    QToolButton *CutSmallWorkCoorButton = nullptr;
    TReadoutRow SimRunCoorLabels{};
    TReadoutRow PrgCoorLabels{}; // the program's coordinates in PrgCoorGroupBox

    // Run page.
    TRunPageHooks RunHooks;
    QToolButton *RunCutFileNameButton = nullptr, *FastCutLineBtn = nullptr;
    QComboBox *ComboBoxCutHeight = nullptr;
    QFrame *CutInCornerShape = nullptr;
    QLabel *CutinCornerLabel = nullptr, *LabelCorner = nullptr, *CorSFLabel = nullptr;
    TRunPaintBox *RunCutPaintBox = nullptr;
    QToolButton *RunCutGaphZoominButton = nullptr, *RunCutGaphZoomoutButton = nullptr,
                *RunCutGaphViewAllButton = nullptr;
    QLabel *RunCutSpeedLabel = nullptr, *LCutLengthLabel = nullptr, *CutLengthLabel = nullptr,
           *CutOffsetLabel = nullptr, *CutTaperLabel = nullptr, *CutPumpLabel = nullptr,
           *CutRunTimeLabel = nullptr, *CutNeedTimeLabel = nullptr, *CutStateLabel = nullptr,
           *TraceStateLabel = nullptr, *OffRotateAngleLabel = nullptr;
    QToolButton *OffAngleChangeButton = nullptr;
    QListView *IsoDispListBox = nullptr;
    TProgramListModel *IsoDispLines = nullptr;        // the program's lines, held once
    std::array<QToolButton *, 5> RunCutInfoButtons{}; // EPAR, INFO, CODE, NOTE, C-INFO
    QFrame *CheckBoxPanel = nullptr;
    QLabel *RunCutOptLabel = nullptr;
    QToolButton *RunCutCheckBox = nullptr, *spdbtnShortPause = nullptr;
    int RunCutCheckBoxTag = 0; // the resume choice 0-3
    QToolButton *RunCutStartButton = nullptr, *RunCutPauseButton = nullptr, *RunCutStopButton = nullptr;
    QToolButton *MoveToStartCutCoorButton = nullptr, *MoveToBreakCoorButton = nullptr;
    // The axes (X, Y, U, V, Z) that the moves to the start and the reference point take.
    std::array<QToolButton *, 5> StartCutCoorButtons{}, BreakPointCoorButtons{};
    QToolButton *RunCutPumpButton = nullptr;
    QLabel *RunCutCheckTravelPanel = nullptr;
    std::array<QLabel *, 4> LCoorTypeLabel{}; // LCoorTypeLabel1..4 at 0..3
    QToolButton *LargeCoorRetButton = nullptr;
    std::array<QToolButton *, 4> RunCoorTypeButtons{};

    // Menus.
    QMenu *WorkCoorIndexPopupMenu = nullptr;
    std::array<QAction *, 5> WorkCoorMenuItems{};
    QMenu *RunCutCoorSwitchPopupMenu = nullptr;
    std::array<QAction *, 8> RunCutCoorSwitchMenuItems{};
    QMenu *RecentOpenFilePopupMenu = nullptr;
    std::array<QAction *, 5> RecentFiles{};

    // Move page: the speed track bars.
    QSlider *PrgMoveSpeedTrackBar = nullptr;
    QLabel *MoveSpeedLabel = nullptr;
    QSlider *LaserTestSpeedTrackBar = nullptr;
    QLabel *LaserTestMoveSpeedLabel = nullptr;

    // Move page: the Align sheet; setting entries by tag (1-4).
    QButtonGroup *AlignDirectionGroup = nullptr; // AlignX1RadioButton .. AlignY2RadioButton as 0-3
    QGroupBox *FuncRadioGroup = nullptr;
    QButtonGroup *FuncRadioItems = nullptr; // its item index as the id
    std::array<QToolButton *, 5> AlignSettingButtons{};
    std::array<QLabel *, 5> AlignSettingPanels{};
    std::array<QLineEdit *, 5> AlignSettingEdits{};
    QToolButton *AlignStartButton = nullptr, *AlignAbortButton = nullptr, *AlignFigureButton = nullptr;

    QLabel *LaserTestInfoLabel = nullptr;
    QGroupBox *PrgCoorGroupBox = nullptr;

    QTimer *SystemTimer = nullptr;
    QTimer *TmpTimer = nullptr;
    TSystemDlgFrm *SystemDlgFrm = nullptr;

    // Run page: the parameter sheet, by entry tag and by option tag.
    QGroupBox *RunOptionGroupBox = nullptr, *TraceOptionBox = nullptr, *TaperParaGroupBox = nullptr;
    std::array<QToolButton *, RunParaTagCount> RunParaButtons{};
    std::array<QLabel *, RunParaTagCount> RunParaPanels{};
    std::array<QLineEdit *, RunParaTagCount> RunParaEdits{};
    std::array<QToolButton *, RunOptionTagCount> RunOptionButtons{};
    std::array<QLabel *, RunOptionTagCount> RunOptionPanels{};
    QLabel *G04Label = nullptr;
    QToolButton *TaperParaSaveButton = nullptr, *TaperParaCancelButton = nullptr;
    // The sheet's state, with the path mark of TraceOptionBox's tag.
    TRunParaSet RunParaSet;

    // Run page: the E-parameter sheet. Edits by port index (RunEWspEdit .. RunESpdEdit), then
    // RunENoEdit; step buttons by tag.
    std::array<QLineEdit *, reEditCount> RunEparEdits{};
    std::array<QToolButton *, 16> RunEparStepButtons{};
    QToolButton *RunCutSendEparButton = nullptr, *RunCutUndoEparButton = nullptr;
    std::unique_ptr<TRunEparPort> RunEparPort;
    // The editor's state; its E-number tag indexes EparNames.
    TRunEparEditor RunEpar{EparNames};

    // ---- File page: the Graph sub-page, preview and simulated run (MainFrmGraph.cpp) ----
    // Compiles the program into a fresh compiler object; a program that does not compile leaves
    // the previous drawing (false).
    bool LoadPreviewFile(const std::string &fileName);
    // Makes the file the run program and shows the Run page's cut view once it is loaded.
    void RunProgramFile(const std::string &fileName);
    void ShowSimulationStep(int type, const TAxisCoor &position, const TEparRecord &epar, int line);
    void ShowErrorList();
    void HideErrorList();
    void SetSimulationControls(bool on);
    void actGraphFileOpen();
    void actGraphZoomin();
    void actGraphZoomout();
    void actGraphShowWin();
    void actGraphViewAll();
    void actGraphSimRun();
    void actGraphSimRunStart();
    void actGraphSimRunStepFor();
    void actGraphSimRunStepBack();
    void actGraphSimRunSpeedInc();
    void actGraphSimRunSpeedDec();
    void actGraphFileEdit();
    void actGraphFileCut();
    // Draws the preview afresh into the paint box's picture.
    void GraphPaintBoxPaint();
    void GraphPaintBoxMouseDown(int x, int y);
    void GraphPaintBoxMouseMove(int x, int y);
    // A click in a program list: its selection goes back to the line it must show.
    void IsoDispListBoxClick(QListView *list);
    // One tick of the automatic stepping (the 50 ms timer); false when it is not running.
    bool GraphSimulationTick();
    // The paint box's picture with the marker above it.
    QImage GraphPaintBoxImage() const;
    TGraphPaintBox *GraphPaintBox = nullptr;
    QToolButton *BtnGraphOpen = nullptr, *BtnGraphZoomin = nullptr, *BtnGraphZoomout = nullptr,
                *BtnGraphShowWin = nullptr, *BtnGraphViewAll = nullptr, *BtnGraphSimRun = nullptr,
                *BtnGraphSimRunStart = nullptr, *BtnGraphSimRunStepFor = nullptr,
                *BtnGraphSimRunStepBack = nullptr, *BtnGraphSimRunSpeedDec = nullptr,
                *BtnGraphSimRunSpeedInc = nullptr, *BtnGraphFileCut = nullptr;
    TClickLabel *GraphFileNamePanel = nullptr;
    QLabel *GraphSimRunSpeedLabel = nullptr;
    QFrame *SimRunInfoPanel = nullptr;
    QListView *SimRunIsoListBox = nullptr;
    TProgramListModel *SimRunIsoLines = nullptr;
    QLabel *SimRunMessPanel = nullptr;
    QGroupBox *SimRunCoorBox = nullptr;
    // SimRunENoLabel, SimRunEWspLabel .. SimRunESpdLabel.
    std::array<QLabel *, 8> SimRunEparLabels{};
    QLabel *SimRunOffLabel = nullptr, *SimRunTaperLabel = nullptr, *SimRunPumpLabel = nullptr;
    int GraphSimRunSpeedLabelTag = 0; // the simulation speed 0-3
    int BtnGraphShowWinTag = 0;       // 1: the window zoom waits for its clicks
    int GraphPaintBoxTag = 0;         // 1: its first corner was clicked
    int SimRunIsoListBoxTag = 0;
    QWidget *GraphRubberBand = nullptr;

    // ---- Work area (MainFrmGraph.cpp; the dialog in SetWorkArea) ----
    void actSetWorkAreaExecute();
    QToolButton *SetWorkAreaBtn = nullptr, *SetWorkAreaSCButton = nullptr;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int zeroBlinkPhase_ = -1; // 0-3 while the zero blink runs
    uint32_t zeroBlinkStart_ = 0;

    void buildFrame();
    void buildTitlePanel();
    void buildMainButtons();
    void buildPages();
    void buildHomePage();
    void buildReadoutPages();
    void buildFrameMenus();
    void buildRunParaPages();
    void buildEparSheet();
    void buildRunPage();
    void buildRunCutControls();
    void fillRunHooks();
    void buildAlignPage();
    void buildFilePage();
    void buildVexaPage();
    void buildTraceParaPage();
    void buildExplorerPage();
    void showExplorerItems();
    bool isDriveRoot(const std::string &folder) const;
    std::vector<std::string> selectedExplorerNames() const;
    std::shared_ptr<QFileIconProvider> iconProvider_; // shared: its type stays incomplete here
    bool explorerBusy_ = false;
    void buildGraphPage();
    void fillAlignHooks();
    void buildMovePage();
    void buildBasePointPages();
    void buildToolControls();
    void applyButtonStates(const std::vector<TButtonState> &states);
    void buildSetPage();
    void buildMessagePanel();
    void buildBottomPanel();
    void fillMainWindowHooks();
    void detachFromMachine();
    // The drawing page: a command from a tool button (button pressed unless nullptr), the code
    // file of the code command (true when the click ends there), the question before a drawing is
    // left (false: stay), and the controller's start on the draw box.
    void startVexaCommand(QToolButton *button, void (TVexa::*command)());
    bool saveVexaCode();
    bool leaveVexaDrawing();
    void StartVexa();
    bool vexaViewSized_ = false;

    void handleMachineEvent(int code, intptr_t value);
    void showShortSign();

    std::deque<std::pair<int, intptr_t>> pendingEvents_;
    const QEvent *lastKeyEvent_ = nullptr;
    QPointer<QWidget> lastKeyWidget_;
    bool created_ = false;
    bool closed_ = false;
    bool finalShutdownDone_ = false;

    // A stop signal came: the close waits (bounded) for open dialogs to end.
    bool stopSignalled_ = false;
    int stopDialogPolls_ = 0;
    bool closingOnStop_ = false;
    std::vector<QWidget *> stopClosing_; // dialogs whose close is under way
    void closeAfterDialogs();
    void closeOnStop(QWidget *top);

    // The power-failure path waits for the cutting thread from this tick on.
    bool powerFailWaiting_ = false;
    uint32_t powerFailSince_ = 0;
    void finishPowerFailure(bool cutting);
    void drainMachineEvents();

    // Program loading: one compile at a time on the worker; what was asked meanwhile runs after it.
    struct TRunLoad;
    void startRunCompile(std::shared_ptr<TRunLoad> load);
    void finishRunLoad(const std::shared_ptr<TRunLoad> &load);
    void fillIsoList(const std::shared_ptr<TRunLoad> &load);
    void endRunLoad(const std::shared_ptr<TRunLoad> &load);
    void showRunLoading(bool on);
    void showRunFileName(const QString &fileName);
    // The marker to the machine's position on the program (while a cut thread exists).
    void moveRunPathMarker();
    std::unique_ptr<TWorkQueue> runLoader_ = std::make_unique<TWorkQueue>();
    bool runLoading_ = false;
    std::deque<std::shared_ptr<TRunLoad>> queuedRunLoads_;
    // The link's socket is no child widget: it goes while the window is still whole, so its last
    // signals reach a living window.
    struct TSocketDeleter {
        void operator()(QTcpSocket *socket) const;
    };
    std::unique_ptr<QTcpSocket, TSocketDeleter> clientSocket_;
    QWidget *RunCutStartGate = nullptr;
    QWidget *RunCutZoomGate = nullptr;
    QLabel *RunLoadingLabel = nullptr;
};
