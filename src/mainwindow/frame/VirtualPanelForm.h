// TVirtualPanelFrm: the on-screen machine panel, a borderless modal form that jogs the axes, switches
// wire, pump, tension and the E-parameter test, sets jog and wire speed, runs the wire pre-threading
// sequence and picks the work frame, while it keeps the hand pendant in step both ways.
// Threads: the main thread only. The pre-threading pulses and its stop pause block the main thread
// for their length (through the program's Sleep); the timer's guard keeps ticks from overlapping.
#pragma once

#include "machine/Panel.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QTimer;
class QToolButton;
class TLabelEx;
class TMainFrm;

// What a tick of the pre-threading mode does with the threading input, apart from the outputs.
class TPreWireInput {
public:
    enum class TAction { None, Start, Stop, TopSpeed };
    // A press longer than this many ticks while the feed runs raises the feed instead of toggling.
    static constexpr int LongPressTicks = 15;

    // A tick with the input confirmed set; `broken` is the wire-broken input meanwhile.
    TAction Pressed(bool broken);
    // A tick with the input clear: a press that was waiting starts or stops the feed.
    TAction Released();
    // The action's output has been carried out.
    void SetRunning(bool running) { Running = running; }
    void Reset();

    uint8_t Request = 0;       // a press was seen and waits for its release
    uint8_t Running = 0;       // the feed runs
    uint8_t BrokenAtPress = 0; // the wire-broken input as sampled during the last press
    int32_t PressTicks = 0;
};

// The wire-speed cells lit for a speed 1..4 (4 per step); -1 for other values (cells unchanged).
int LitWireSpeedCells(int speed);

class TVirtualPanelFrm : public QDialog {
public:
    // `main` may be null: the panel then works on the machine objects alone.
    explicit TVirtualPanelFrm(TMainFrm *main, QWidget *parent = nullptr);
    ~TVirtualPanelFrm() override;
    TVirtualPanelFrm(const TVirtualPanelFrm &) = delete;
    TVirtualPanelFrm &operator=(const TVirtualPanelFrm &) = delete;

    // Everything of the opening but the modal run: frame caption, read-outs, pendant state, and
    // with `startPreWire` the pre-threading mode.
    void Prepare(bool startPreWire);

    // ---- Handlers ----
    void VirtualPanelTimerTimer();
    // Jog buttons: axis 0-4 = X, Y, U, V, Z; minus for the buttons ending in 1.
    void JogButtonDown(int axis, bool minus);
    void JogButtonUp();
    void spdbtnUVClick();
    void spdbtnPumpLowClick();
    void spdbtnWireMoveClick();
    void spdWireTensionClick();
    void spdPreWireClick();
    void spdbtnEparClick();
    void spdbtnMfrAddClick();
    void spdbtnMfrDecClick();
    void spdWsAddClick();
    void spdWsDecClick();
    void spdbtnPanelOffClick();
    void MainWinWorkCoorButtonClick();
    void actWorkCoorMenuSelectedExecute(int tag);
    void CoorRotateBtnClick();

    // ---- Routines ----
    void ShowPanelCoordinates(const TAxisCoor &pos);
    void ShowPanelFrame(int frame);
    void ShowRotateButtonState(bool on);
    void TogglePanelFrameRotation(int frame);
    void ShowJogSpeedLevel(int level);
    void ApplyJogSpeedLevel(int level);
    void ShowWireSpeed(int ws);
    // 0: only the pre-threading and E-parameter buttons stay enabled; 1: all enabled.
    void SetPreWireLayout(int mode);
    void CopyPendantState();
    void SyncPanelButtons();
    void SyncWireButton();
    void SyncJogLevel();
    void SyncPumpButton();
    void SyncUVButtons();
    void PollPanels();
    void ReleaseOutputsWhenNotReady();
    // The feed on with its start pulses, and off with its pause before the tension goes.
    void StartPreWireFeed();
    void StopPreWireFeed();

    TVirtualPanel *PanelObject() const { return panelObject_.get(); }
    TPreWireInput PreWire;

    // ---- Tags, as typed members ----
    uint8_t spdPreWireTag = 0; // pre-threading mode
    int spdbtnMfrAddTag = 1;   // jog speed level 1..4
    int spdWsAddTag = 1;       // wire speed 1..4
    uint8_t Label1Tag = 0;     // read-outs still owed after a motion
    uint8_t VirtualPanelTimerTag = 0;

    // ---- Components ----
    QFrame *Panel7 = nullptr;
    QLabel *Image1 = nullptr, *ShowAngleLabel = nullptr;
    QToolButton *CoorRotateBtn = nullptr;
    QFrame *Panel57 = nullptr, *MainWinWorkCoorPanel = nullptr;
    QToolButton *MainWinWorkCoorButton = nullptr;
    std::array<TLabelEx *, 5> AbsLabels{};  // lblVPanelXCoor .. lblVPanelZCoor
    std::array<TLabelEx *, 5> UserLabels{}; // lblVPanelUserXCoor .. lblVPanelUserZCoor
    // spdbtnMoveX1, X2, Y1, Y2, U1, U2, V1, V2, Z1, Z2.
    std::array<QToolButton *, 10> JogButtons{};
    QToolButton *spdbtnUV = nullptr, *spdbtnPumpLow = nullptr, *spdbtnWireMove = nullptr,
                *spdPreWire = nullptr, *spdWireTension = nullptr, *spdbtnEpar = nullptr;
    QToolButton *spdbtnMfrDec = nullptr, *spdbtnMfrAdd = nullptr;
    std::array<QFrame *, 4> shpMfr{};
    QToolButton *spdWsDec = nullptr, *spdWsAdd = nullptr;
    QLabel *WsPanel = nullptr, *Label1 = nullptr;
    std::array<QFrame *, 16> shpWs{};
    QToolButton *spdbtnPanelOff = nullptr;
    QLabel *PreWireHint = nullptr;
    QTimer *VirtualPanelTimer = nullptr;
    QMenu *WorkCoorIndexPopupMenu = nullptr;
    std::array<QAction *, 5> WorkCoorMenuItems{};

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildForm();
    int currentFrame() const;
    TAxisCoor currentPosition() const;
    // Puts a toggle up or down without its click handler.
    static void setDown(QToolButton *button, bool down);
    // The panel object's switch flags go to the outputs at once (the poll does not while the machine
    // is not ready).
    void applyOutputsNow();
    void warn(const std::string &text);
    void stopJog();

    TMainFrm *main_;
    std::unique_ptr<TVirtualPanel> panelObject_;
};

// Creates, prepares and runs the panel modally over the main window, then frees it.
void ShowVirtualPanel(TMainFrm *main, bool startPreWire);
// The main window's title-bar button and its panel hook open this panel.
void InstallVirtualPanel(TMainFrm &main);
