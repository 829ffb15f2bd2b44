/*
 * Runs a modal on-screen machine panel: jog pad, output switches, speed levels, work frames and
 * wire threading. Button handlers mostly record a wish in panelObject_ and mirror it to the hand
 * pendant, while a 50 ms timer polls the pendant and then panelObject_, and copies pendant changes
 * back to the buttons. While threading is on, the same timer leaves that polling out and lets the
 * wire error input start, speed up and stop the feed through PreWire. Prepare has to run before
 * the timer starts, because it fills panelObject_ and the buttons from the current machine state.
 * The generator parameters are saved when the form is built and restored when it is destroyed.
 */
#include "mainwindow/frame/VirtualPanelForm.h"

#include "cadcam/InputBox.h"
#include "cutting/AlignUnit.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/Hardware.h"
#include "machine/MachineObjects.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/CoorUnit.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/MainFrm.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/SetupDialogHooks.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"

#include <QActionGroup>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr uint32_t LitColor = 0x80FF80;
constexpr uint32_t WhiteColor = 0xFFFFFF;
constexpr uint32_t RotateOnColor = 0x0000FF;
constexpr uint32_t RotateOffColor = 0xC0C0C0;
constexpr uint32_t PanelColor = 0xE0C8A0;
constexpr uint32_t TopColor = 0x804000;
constexpr char Axes[5] = {'X', 'Y', 'U', 'V', 'Z'};

// The start pulses of the feed: on, then off, in milliseconds.
constexpr uint32_t FeedPulses[4][2] = {{60, 50}, {80, 50}, {100, 50}, {120, 50}};
// Time between switching the wire off and releasing the tension in StopPreWireFeed.
constexpr uint32_t FeedStopPauseMs = 1000;
// Gap between the two readings of the wire error input that must agree before a press counts.
constexpr uint32_t InputSettleMs = 20;

const char *const NoWireText = "No Wire,or drum middle limit presssed!";

QFont boldFont(int points) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(points);
    font.setBold(true);
    return font;
}

} // namespace

// ---- Threading input ------------------------------------------------------------------------

TPreWireInput::TAction TPreWireInput::Pressed(bool broken) {
    // Called on each tick the input is held, so the value kept is the one from the last held tick
    // before the release.
    BrokenAtPress = broken ? 1 : 0;
    ++PressTicks;
    // While the feed is stopped, a press of whatever length leaves a request, and the release then
    // starts the feed. While it runs, only a short press leaves one; a long press clears it, so
    // letting go after top speed does not stop the wire.
    if (PressTicks <= LongPressTicks || !Running) {
        Request = 1;
        return TAction::None;
    }
    Request = 0;
    return TAction::TopSpeed;
}

// Called on each tick the input is free, not just on the release itself. Request makes the answer
// come once: after a press of three ticks the first free tick gives Start and the next ones None.
// Running is not changed here; StartPreWireFeed and StopPreWireFeed do that when they carry out
// the action.
TPreWireInput::TAction TPreWireInput::Released() {
    PressTicks = 0;
    if (!Request)
        return TAction::None;
    Request = 0;
    return Running ? TAction::Stop : TAction::Start;
}

void TPreWireInput::Reset() {
    Request = 0;
    Running = 0;
    BrokenAtPress = 0;
    PressTicks = 0;
}

// Four cells for each speed step: 1 lights 4, 3 lights 12 and 4 lights all 16. A speed outside 1
// to 4 gives -1, which tells ShowWireSpeed to leave the cells as they are.
int LitWireSpeedCells(int speed) {
    return speed >= 1 && speed <= 4 ? speed * 4 : -1;
}

// ---- Form -------------------------------------------------------------------------------------

TVirtualPanelFrm::TVirtualPanelFrm(TMainFrm *main, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), main_(main),
      panelObject_(std::make_unique<TVirtualPanel>()) {
    setObjectName(QStringLiteral("VirtualPanelFrm"));
    buildForm();
    // FormCreate.
    panelObject_->SetDriver(MachineDriver());
    // Threading starts from rest on each opening; spdPreWireTag 0 also sends the timer down its
    // normal polling branch.
    PreWire.Reset();
    spdPreWireTag = 0;
    // This saved set is what the destructor, the E-Test release and the Close button go back to,
    // so it has to be taken before the panel changes a parameter.
    if (TEparPort *epar = MachineEparPort())
        epar->SaveParams();
}

// The jog is stopped while panelObject_ still exists, and only then is the object released. The
// posted restore captures nothing from the form, so it does not depend on the form being alive
// when it runs.
TVirtualPanelFrm::~TVirtualPanelFrm() {
    VirtualPanelTimer->stop();
    stopJog();
    panelObject_.reset();
    if (TEparPort *epar = MachineEparPort())
        epar->PostOutput([](TEparPort &port) {
            port.RestoreParams();
            port.OutputWireSpeed();
        });
}

void TVirtualPanelFrm::buildForm() {
    setFixedSize(917, 675);
    SetWidgetColor(this, PanelColor);
    // Shared maker for the form's push buttons and switches. A toggle button flips its own checked
    // state on a click before its handler runs, which is why the handlers read isChecked() as the
    // new state.
    auto button = [this](const char *name, const QString &text, int x, int y, int w, int h, bool toggle) {
        auto *b = MakeNamed<QToolButton>(name, this);
        b->setText(text);
        b->setGeometry(x, y, w, h);
        b->setFont(boldFont(12));
        b->setCheckable(toggle);
        // A switch that is on must be seen from across the machine.
        if (toggle)
            b->setStyleSheet(QStringLiteral(
                "QToolButton:checked { background-color: #80FF80; border: 2px inset #406040; }"));
        // Strong focus lets a click as well as the Tab key give focus. The jog buttons need it,
        // since the event filter jogs on the space bar and stops on loss of focus.
        b->setFocusPolicy(Qt::StrongFocus);
        return b;
    };

    // Top bar.
    Panel7 = MakeNamed<QFrame>("Panel7", this);
    Panel7->setGeometry(0, 0, 917, 48);
    SetWidgetColor(Panel7, TopColor);
    Image1 = MakeNamed<QLabel>("Image1", Panel7, QStringLiteral("QMTEDM  Machine Panel"));
    Image1->setGeometry(12, 6, 420, 36);
    Image1->setFont(boldFont(16));
    SetTextColor(Image1, WhiteColor);
    ShowAngleLabel = MakeNamed<QLabel>("ShowAngleLabel", Panel7, QStringLiteral("000.000"));
    ShowAngleLabel->setGeometry(700, 8, 120, 32);
    ShowAngleLabel->setFont(boldFont(13));
    ShowAngleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetTextColor(ShowAngleLabel, WhiteColor);
    // Hidden until ShowPanelFrame finds an angle to show for the frame.
    ShowAngleLabel->setVisible(false);
    CoorRotateBtn = MakeNamed<QToolButton>("CoorRotateBtn", Panel7);
    CoorRotateBtn->setText(QStringLiteral("R1"));
    CoorRotateBtn->setToolTip(QString::fromUtf8("坐标轴旋转开关"));
    CoorRotateBtn->setCheckable(true);
    CoorRotateBtn->setGeometry(840, 6, 64, 36);
    CoorRotateBtn->setFont(boldFont(13));

    // Read-outs: machine on the left, work frame on the right.
    auto readouts = [](QFrame *box, const char *pattern, std::array<TLabelEx *, 5> &labels) {
        const QFont font = boldFont(20);
        // Rows are 40 pixels apart from y = 48, so the fifth ends at 48 + 160 + 36 = 244, inside
        // the 256 pixel box.
        for (int i = 0; i < 5; ++i) {
            auto *axis = new QLabel(QString(QLatin1Char(Axes[i])), box);
            axis->setFont(font);
            axis->setGeometry(16, 48 + i * 40, 30, 36);
            // The pattern's %c takes the axis letter, so the first machine read-out is named
            // lblVPanelXCoor.
            auto *label = new TLabelEx(QString::asprintf(pattern, Axes[i]), box);
            label->setFont(font);
            label->SetIntegral(3);
            label->SetDecimal(5);
            label->setGeometry(60, 48 + i * 40, 360, 36);
            label->SetCaption(FormatCoor(0));
            labels[size_t(i)] = label;
        }
    };
    Panel57 = MakeNamed<QFrame>("Panel57", this);
    Panel57->setGeometry(8, 56, 446, 256);
    Panel57->setFrameShape(QFrame::Panel);
    Panel57->setFrameShadow(QFrame::Sunken);
    auto *absTitle = MakeNamed<QLabel>("AbsCoorLabel", Panel57, QStringLiteral("Abs Coor"));
    absTitle->setGeometry(12, 8, 220, 34);
    absTitle->setFont(boldFont(14));
    readouts(Panel57, "lblVPanel%cCoor", AbsLabels);
    MainWinWorkCoorPanel = MakeNamed<QFrame>("MainWinWorkCoorPanel", this);
    MainWinWorkCoorPanel->setGeometry(463, 56, 446, 256);
    MainWinWorkCoorPanel->setFrameShape(QFrame::Panel);
    MainWinWorkCoorPanel->setFrameShadow(QFrame::Sunken);
    MainWinWorkCoorButton = MakeNamed<QToolButton>("MainWinWorkCoorButton", MainWinWorkCoorPanel);
    MainWinWorkCoorButton->setText(QStringLiteral("  Work Coor 1"));
    MainWinWorkCoorButton->setGeometry(8, 6, 220, 36);
    MainWinWorkCoorButton->setFont(boldFont(14));
    readouts(MainWinWorkCoorPanel, "lblVPanelUser%cCoor", UserLabels);
    for (TLabelEx *label : UserLabels)
        SetTextColor(label, 0x0000C0);

    // Jog pad: X/Y (or U/V) as a cross, Z in its own column, UV in the middle.
    const struct {
        // The order of this table is a rule, not a layout choice: the event filter takes index / 2
        // as the axis and an even index as the minus direction. U and V share the positions of X
        // and Y, and SyncUVButtons shows one set at a time.
        const char *name, *text;
        int x, y;
    } jogs[10] = {{"spdbtnMoveX1", "X-", 20, 420},  {"spdbtnMoveX2", "X+", 260, 420},
                  {"spdbtnMoveY1", "Y-", 140, 530}, {"spdbtnMoveY2", "Y+", 140, 310},
                  {"spdbtnMoveU1", "U-", 20, 420},  {"spdbtnMoveU2", "U+", 260, 420},
                  {"spdbtnMoveV1", "V-", 140, 530}, {"spdbtnMoveV2", "V+", 140, 310},
                  {"spdbtnMoveZ1", "Z-", 400, 530}, {"spdbtnMoveZ2", "Z+", 400, 310}};
    for (int i = 0; i < 10; ++i) {
        QToolButton *b = button(jogs[i].name, QString::fromLatin1(jogs[i].text), jogs[i].x, jogs[i].y + 18,
                                104, 94, false);
        b->setFont(boldFont(20));
        // Jog buttons have no click handler, because a jog lasts as long as the button is held;
        // the filter sees press and release separately.
        b->installEventFilter(this);
        JogButtons[size_t(i)] = b;
    }
    spdbtnUV = button("spdbtnUV", QStringLiteral("UV"), 150, 446, 84, 74, true);

    // Switches.
    const int sx = 530;
    spdbtnPumpLow = button("spdbtnPumpLow", QStringLiteral("Pump"), sx, 326, 120, 56, true);
    spdbtnWireMove = button("spdbtnWireMove", QStringLiteral("Wire"), sx + 128, 326, 120, 56, true);
    spdbtnWireMove->setToolTip(QStringLiteral("Wire"));
    spdWireTension = button("spdWireTension", QStringLiteral("Tension"), sx + 256, 326, 120, 56, true);
    spdWireTension->setToolTip(QStringLiteral("Tension"));
    spdPreWire = button("spdPreWire", QStringLiteral("Pre-Wire"), sx, 390, 120, 56, true);
    spdPreWire->setToolTip(QStringLiteral("Prepare wire"));
    spdbtnEpar = button("spdbtnEpar", QStringLiteral("E-Test"), sx + 128, 390, 120, 56, true);

    // Jog speed level.
    auto *speedLabel = MakeNamed<QLabel>("SpeedLevelLabel", this, QStringLiteral("Speed"));
    speedLabel->setGeometry(sx, 462, 90, 40);
    speedLabel->setFont(boldFont(13));
    spdbtnMfrDec = button("spdbtnMfrDec", QStringLiteral("-"), sx + 92, 460, 56, 44, false);
    // Mark i lights when the level is above i, so the marks fill from the left.
    for (int i = 0; i < 4; ++i) {
        auto *mark = MakeNamed<QFrame>(QString::asprintf("shpMfr%d", i + 1).toLatin1().constData(), this);
        mark->setGeometry(sx + 156 + i * 32, 468, 26, 28);
        mark->setFrameShape(QFrame::Box);
        shpMfr[size_t(i)] = mark;
    }
    spdbtnMfrAdd = button("spdbtnMfrAdd", QStringLiteral("+"), sx + 288, 460, 56, 44, false);

    // Wire speed with its 16 cells.
    Label1 = MakeNamed<QLabel>("Label1", this, QStringLiteral("WS"));
    Label1->setGeometry(sx, 520, 50, 40);
    Label1->setFont(boldFont(13));
    spdWsDec = button("spdWsDec", QStringLiteral("-"), sx + 92, 518, 56, 44, false);
    WsPanel = MakeNamed<QLabel>("WsPanel", this, QStringLiteral("1"));
    WsPanel->setGeometry(sx + 50, 522, 36, 36);
    WsPanel->setFont(boldFont(14));
    WsPanel->setAlignment(Qt::AlignCenter);
    WsPanel->setFrameShape(QFrame::Panel);
    SetWidgetColor(WsPanel, WhiteColor);
    // Sixteen cells at 8 pixel steps take up 127 pixels, from x = 686 to 813, which leaves room
    // before the plus button at 818.
    for (int i = 0; i < 16; ++i) {
        auto *cell = MakeNamed<QFrame>(QString::asprintf("shpWs%d", i).toLatin1().constData(), this);
        cell->setGeometry(sx + 156 + i * 8, 524, 7, 32);
        cell->setFrameShape(QFrame::Box);
        SetWidgetColor(cell, WhiteColor);
        shpWs[size_t(i)] = cell;
    }
    spdWsAdd = button("spdWsAdd", QStringLiteral("+"), sx + 288, 518, 56, 44, false);

    spdbtnPanelOff = button("spdbtnPanelOff", QStringLiteral("Close"), sx + 256, 584, 120, 60, false);
    PreWireHint = MakeNamed<QLabel>("PreWireHint", this);
    PreWireHint->setGeometry(sx, 580, 250, 68);
    PreWireHint->setWordWrap(true);
    PreWireHint->setFont(boldFont(11));
    SetTextColor(PreWireHint, 0x0000FF);

    // Work-frame menu.
    WorkCoorIndexPopupMenu = MakeWorkFrameMenu(this, QStringLiteral("  Work Coor %1"), WorkCoorMenuItems,
                                               [this](int tag) { actWorkCoorMenuSelectedExecute(tag); });

    // Only created here; ShowVirtualPanel starts it once Prepare has run.
    VirtualPanelTimer = new QTimer(this);
    VirtualPanelTimer->setObjectName(QStringLiteral("VirtualPanelTimer"));
    VirtualPanelTimer->setInterval(50);
    connect(VirtualPanelTimer, &QTimer::timeout, this, [this] { VirtualPanelTimerTimer(); });

    // The handlers hang on clicked, which setChecked does not emit. Code that changes a switch
    // itself therefore has to call the handler as well, as Prepare and ReleaseOutputsWhenNotReady
    // do.
    const struct {
        QToolButton *b;
        void (TVirtualPanelFrm::*handler)();
    } clicks[] = {{spdbtnUV, &TVirtualPanelFrm::spdbtnUVClick},
                  {spdbtnPumpLow, &TVirtualPanelFrm::spdbtnPumpLowClick},
                  {spdbtnWireMove, &TVirtualPanelFrm::spdbtnWireMoveClick},
                  {spdWireTension, &TVirtualPanelFrm::spdWireTensionClick},
                  {spdPreWire, &TVirtualPanelFrm::spdPreWireClick},
                  {spdbtnEpar, &TVirtualPanelFrm::spdbtnEparClick},
                  {spdbtnMfrAdd, &TVirtualPanelFrm::spdbtnMfrAddClick},
                  {spdbtnMfrDec, &TVirtualPanelFrm::spdbtnMfrDecClick},
                  {spdWsAdd, &TVirtualPanelFrm::spdWsAddClick},
                  {spdWsDec, &TVirtualPanelFrm::spdWsDecClick},
                  {spdbtnPanelOff, &TVirtualPanelFrm::spdbtnPanelOffClick},
                  {MainWinWorkCoorButton, &TVirtualPanelFrm::MainWinWorkCoorButtonClick},
                  {CoorRotateBtn, &TVirtualPanelFrm::CoorRotateBtnClick}};
    // The member pointer is copied into each lambda, since c is gone after its turn of the loop.
    for (const auto &c : clicks)
        connect(c.b, &QToolButton::clicked, this, [this, h = c.handler] { (this->*h)(); });
    // At this point the X/Y and U/V buttons lie on top of each other; this call hides one set.
    SyncUVButtons();
    ShowJogSpeedLevel(spdbtnMfrAddTag);
}

// Brings the form in line with the machine before it is shown. It copies the pendant state first
// and sets the buttons from that copy, and it begins threading only when everything else is in
// place.
void TVirtualPanelFrm::Prepare(bool startPreWire) {
    const int frame = currentFrame();
    // The menu items are indexed by frame - 1, so a frame outside 1 to 5 must not reach them.
    if (frame >= 1 && frame <= 5) {
        MainWinWorkCoorButton->setText(WorkCoorMenuItems[size_t(frame - 1)]->text());
        WorkCoorMenuItems[size_t(frame - 1)]->setChecked(true);
    }
    panelObject_->Window = main_;
    ShowPanelCoordinates(currentPosition());
    CopyPendantState();
    SyncPanelButtons();
    ShowPanelFrame(frame);
    if (startPreWire) {
        // Setting the button down triggers nothing by itself, so the handler is called next and
        // reads the state just set. The handler may refuse and put the button up again.
        setDown(spdPreWire, true);
        spdPreWireClick();
    }
}

// The main window's own frame number wins when there is one; the global value serves a panel
// opened without it.
int TVirtualPanelFrm::currentFrame() const {
    return main_ ? main_->MainWinWorkCoorPanelTag : GetCurrentUserCoor();
}

// With no driver the caller gets the initial position, not an error.
TAxisCoor TVirtualPanelFrm::currentPosition() const {
    TAxisCoor pos{};
    if (TWdmDriver *driver = MachineDriver())
        driver->GetPosition(pos);
    return pos;
}

// Changes a button without sending signals. The earlier blocking state is put back rather than
// simply cleared, so a caller that had already blocked the button keeps it blocked.
void TVirtualPanelFrm::setDown(QToolButton *button, bool down) {
    const bool blocked = button->blockSignals(true);
    button->setChecked(down);
    button->blockSignals(blocked);
}

// Uses the main window's warning hook if one is set, and otherwise a message box of its own.
void TVirtualPanelFrm::warn(const std::string &text) {
    if (main_ && main_->WarningBox)
        main_->WarningBox(text);
    else
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("QMTEDM"), text);
}

// ---- Read-outs and work frames ------------------------------------------------------------------

void TVirtualPanelFrm::ShowPanelCoordinates(const TAxisCoor &pos) {
    // The work position is computed for the frame selected at this moment, so a frame change has
    // to be complete before this is called.
    const TAxisCoor work = WorkPosition(pos, currentFrame());
    // Both arrays must keep the order of Axes, X Y U V Z, because the labels were created in that
    // order.
    const int32_t machine[5] = {pos.X, pos.Y, pos.U, pos.V, pos.Z};
    const int32_t user[5] = {work.X, work.Y, work.U, work.V, work.Z};
    for (size_t i = 0; i < 5; ++i) {
        AbsLabels[i]->SetCaption(FormatCoor(machine[i]));
        UserLabels[i]->SetCaption(FormatCoor(user[i]));
    }
}

// This does more than display: it makes the frame current, and it switches rotation off for a
// frame that has no angle to show.
void TVirtualPanelFrm::ShowPanelFrame(int frame) {
    CoorRotateBtn->setText(QStringLiteral("R%1").arg(frame));
    double shown = 0;
    if (ShownRotateAngle(GetUserRotateAngle(frame), shown)) {
        ShowAngleLabel->setText(QString::fromStdString(Format("%.3f", shown)));
        ShowAngleLabel->setVisible(true);
    } else {
        ShowAngleLabel->setVisible(false);
        SetUserRotateOn(frame, false);
    }
    // Read after the branch above, which may just have cleared the flag, so the button cannot show
    // a rotation that was switched off.
    ShowRotateButtonState(GetUserRotateOn(frame));
    SetCurrentUserCoor(frame);
}

void TVirtualPanelFrm::ShowRotateButtonState(bool on) {
    setDown(CoorRotateBtn, on);
    SetTextColor(CoorRotateBtn, on ? RotateOnColor : RotateOffColor);
}

// The new state is the opposite of the stored flag, not the button's own state.
void TVirtualPanelFrm::TogglePanelFrameRotation(int frame) {
    double shown = 0;
    if (!ShownRotateAngle(GetUserRotateAngle(frame), shown)) {
        // The click has already flipped the button, so without an angle it has to be put back up.
        setDown(CoorRotateBtn, false);
        return;
    }
    const bool on = !GetUserRotateOn(frame);
    SetUserRotateOn(frame, on);
    ShowRotateButtonState(on);
    // The axes may be standing still, in which case no timer tick would refresh the work read-outs
    // after the switch.
    ShowPanelCoordinates(currentPosition());
}

void TVirtualPanelFrm::CoorRotateBtnClick() {
    TogglePanelFrameRotation(currentFrame());
}

void TVirtualPanelFrm::MainWinWorkCoorButtonClick() {
    // The panel sits at 463, 56 in the form, so the menu opens at 472, 137, converted to screen
    // coordinates.
    const QPoint at = MainWinWorkCoorPanel->geometry().topLeft() + QPoint(9, 81);
    WorkCoorIndexPopupMenu->popup(mapToGlobal(at));
}

// Selects a frame from the menu. The selection comes first because ShowPanelCoordinates asks
// currentFrame() again; reading it earlier would show the position in the old frame.
void TVirtualPanelFrm::actWorkCoorMenuSelectedExecute(int tag) {
    if (tag < 1 || tag > 5)
        return;
    if (main_)
        main_->actWorkCoorIndexMenuClickExecute(tag);
    else
        SelectUserCoor(tag);
    WorkCoorMenuItems[size_t(tag - 1)]->setChecked(true);
    ShowPanelFrame(tag);
    ShowPanelCoordinates(currentPosition());
    MainWinWorkCoorButton->setText(WorkCoorMenuItems[size_t(tag - 1)]->text());
}

// ---- Pendant state ------------------------------------------------------------------------------

void TVirtualPanelFrm::CopyPendantState() {
    const THandPanel *hand = MachineHandPanel();
    if (!hand)
        return;
    panelObject_->Wire = hand->Wire.load();
    panelObject_->Pump = hand->Pump.load();
    panelObject_->SpeedLevel = hand->SpeedLevel;
    panelObject_->UVMode = hand->UVMode;
}

void TVirtualPanelFrm::SyncWireButton() {
    setDown(spdbtnWireMove, panelObject_->Wire == 1);
}

void TVirtualPanelFrm::SyncPumpButton() {
    setDown(spdbtnPumpLow, panelObject_->Pump == 1);
}

// A level outside 1 to 4 is not taken over; the marks then go on showing the last valid one.
void TVirtualPanelFrm::SyncJogLevel() {
    if (panelObject_->SpeedLevel >= 1 && panelObject_->SpeedLevel <= 4)
        spdbtnMfrAddTag = panelObject_->SpeedLevel;
    ShowJogSpeedLevel(spdbtnMfrAddTag);
}

// Indexes 0 to 3 are X and Y, 4 to 7 are U and V. With UV off, index 2 gives false == false and is
// shown, while index 5 gives true == false and is hidden. The Z buttons, 8 and 9, lie beyond the
// loop and stay visible.
void TVirtualPanelFrm::SyncUVButtons() {
    const bool uv = panelObject_->UVMode == 1;
    setDown(spdbtnUV, uv);
    for (size_t i = 0; i < 8; ++i)
        JogButtons[i]->setVisible((i >= 4) == uv);
}

void TVirtualPanelFrm::SyncPanelButtons() {
    SyncWireButton();
    SyncJogLevel();
    SyncPumpButton();
    SyncUVButtons();
    const TEparPort *epar = MachineEparPort();
    // Parameter 0 is used as the wire speed throughout the form; without a port the panel starts
    // from 1.
    const int ws = epar ? epar->GetParam(0) : 1;
    ShowWireSpeed(ws);
    spdWsAddTag = ws;
}

// ---- Jog ------------------------------------------------------------------------------------------

bool TVirtualPanelFrm::eventFilter(QObject *watched, QEvent *event) {
    const auto found = std::find(JogButtons.begin(), JogButtons.end(), watched);
    if (found == JogButtons.end())
        return QDialog::eventFilter(watched, event);
    // Index 5, for example, is the button U+: axis 2, and odd, so plus.
    const int index = int(found - JogButtons.begin());
    const bool enabled = (*found)->isEnabled();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // Starting needs the left button and an enabled widget, whereas stopping has no condition
        // at all, so a jog cannot outlast its button being disabled.
        if (enabled && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            JogButtonDown(index / 2, index % 2 == 0);
        break;
    case QEvent::MouseButtonRelease:
        // The press grabbed the mouse: the release comes here wherever the pointer is.
        JogButtonUp();
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        // A held key arrives as a stream of repeated presses and releases. Passing those on would
        // break the jog up, so only the real press and the real release count.
        if (key->key() != Qt::Key_Space || key->isAutoRepeat())
            break;
        if (event->type() == QEvent::KeyPress && enabled)
            JogButtonDown(index / 2, index % 2 == 0);
        else if (event->type() == QEvent::KeyRelease)
            JogButtonUp();
        break;
    }
    // A button that loses the focus or is hidden may never get its release, so the jog request is
    // dropped here too.
    case QEvent::FocusOut:
    case QEvent::Hide:
        JogButtonUp();
        break;
    default:
        break;
    }
    // The event still goes on to the button, which keeps its normal pressed look.
    return QDialog::eventFilter(watched, event);
}

// Only records the request; the timer takes it up when PollPanels calls panelObject_->Poll(). The
// key and direction are written before JogButton, so the request is never raised with the previous
// axis.
void TVirtualPanelFrm::JogButtonDown(int axis, bool minus) {
    static constexpr uint8_t keys[5] = {THardPanel::jkX, THardPanel::jkY, THardPanel::jkU, THardPanel::jkV,
                                        THardPanel::jkZ};
    if (axis < 0 || axis > 4)
        return;
    panelObject_->JogKey = keys[axis];
    panelObject_->Direction = minus ? 1 : 0;
    panelObject_->JogButton = 1;
}

// Withdraws the request and leaves the stopping to the next poll; stopJog() is the variant that
// does not wait for the timer.
void TVirtualPanelFrm::JogButtonUp() {
    panelObject_->JogButton = 0;
}

// Used on closing and destruction, when no further tick may come to notice the cleared request, so
// StopJog is called directly.
void TVirtualPanelFrm::stopJog() {
    if (!panelObject_)
        return;
    panelObject_->JogButton = 0;
    panelObject_->StopJog();
}

// ---- Switches -------------------------------------------------------------------------------------

void TVirtualPanelFrm::spdbtnUVClick() {
    const bool on = spdbtnUV->isChecked();
    panelObject_->UVMode = on ? 1 : 0;
    SyncUVButtons();
    if (THandPanel *hand = MachineHandPanel()) {
        hand->UVMode = on ? 1 : 0;
        hand->SetUVLamp(on);
    }
}

// Records the wish and updates the pendant's flag and lamp; the pump output itself is not written
// here.
void TVirtualPanelFrm::spdbtnPumpLowClick() {
    const bool on = spdbtnPumpLow->isChecked();
    panelObject_->Pump = on ? 1 : 0;
    if (THandPanel *hand = MachineHandPanel()) {
        hand->Pump = on ? 1 : 0;
        hand->SetPumpLamp(on);
    }
}

void TVirtualPanelFrm::spdbtnWireMoveClick() {
    const bool on = spdbtnWireMove->isChecked();
    panelObject_->Wire = on ? 1 : 0;
    if (THandPanel *hand = MachineHandPanel()) {
        hand->Wire = on ? 1 : 0;
        hand->SetWireLamp(on);
    }
}

// Tension is kept in panelObject_ alone; no pendant flag or lamp goes with it.
void TVirtualPanelFrm::spdWireTensionClick() {
    panelObject_->Tension = spdWireTension->isChecked() ? 1 : 0;
}

// Writes the three outputs at once instead of leaving them to a poll. The Applied fields are then
// set equal to the wishes, so the record matches what was just sent.
void TVirtualPanelFrm::applyOutputsNow() {
    TVirtualPanel &p = *panelObject_;
    p.SetWire(p.Wire != 0);
    p.SetPump(p.Pump != 0);
    p.SetWireTension(p.Tension != 0);
    p.AppliedWire = p.Wire;
    p.AppliedPump = p.Pump;
    p.AppliedTension = p.Tension;
}

// ---- Speeds ---------------------------------------------------------------------------------------

void TVirtualPanelFrm::ShowJogSpeedLevel(int level) {
    // Level 3 lights marks 0, 1 and 2; the others take the form's button colour.
    for (int i = 0; i < 4; ++i) {
        QFrame *mark = shpMfr[size_t(i)];
        QPalette colours = mark->palette();
        colours.setColor(QPalette::Window,
                         i < level ? VclColor(LitColor) : palette().color(QPalette::Button));
        mark->setPalette(colours);
        // A plain child widget does not paint its window colour by itself, so without this the new
        // palette would not be seen.
        mark->setAutoFillBackground(true);
    }
}

// Passes the level to the panel, the pendant and the driver together, so a jog from either place
// runs at the same speed. The driver gets the speed GetMoveSpeed returns for the level, not the
// level itself.
void TVirtualPanelFrm::ApplyJogSpeedLevel(int level) {
    panelObject_->SpeedLevel = uint8_t(level);
    if (THandPanel *hand = MachineHandPanel()) {
        hand->SpeedLevel = uint8_t(level);
        hand->ShowSpeedLamp();
    }
    if (TWdmDriver *driver = MachineDriver())
        driver->SetSpeed(GetMoveSpeed(level));
}

void TVirtualPanelFrm::spdbtnMfrAddClick() {
    // At the top level the click ends here, and nothing is sent to the driver again.
    if (spdbtnMfrAddTag >= 4)
        return;
    ++spdbtnMfrAddTag;
    ShowJogSpeedLevel(spdbtnMfrAddTag);
    ApplyJogSpeedLevel(spdbtnMfrAddTag);
}

void TVirtualPanelFrm::spdbtnMfrDecClick() {
    if (spdbtnMfrAddTag <= 1)
        return;
    --spdbtnMfrAddTag;
    ShowJogSpeedLevel(spdbtnMfrAddTag);
    ApplyJogSpeedLevel(spdbtnMfrAddTag);
}

// The number is always shown, even for a speed outside 1 to 4, but the cells then keep their last
// state.
void TVirtualPanelFrm::ShowWireSpeed(int ws) {
    WsPanel->setText(QString::number(ws));
    const int lit = LitWireSpeedCells(ws);
    if (lit < 0)
        return;
    for (int i = 0; i < 16; ++i)
        SetWidgetColor(shpWs[size_t(i)], i < lit ? LitColor : WhiteColor);
}

// The panel clamps its own copy to 4 and shows it, while the main window is told only the
// direction of the step and not the resulting value.
void TVirtualPanelFrm::spdWsAddClick() {
    spdWsAddTag = std::min(spdWsAddTag + 1, 4);
    ShowWireSpeed(spdWsAddTag);
    if (main_)
        main_->StepWireSpeed(true);
}

void TVirtualPanelFrm::spdWsDecClick() {
    spdWsAddTag = std::max(spdWsAddTag - 1, 1);
    ShowWireSpeed(spdWsAddTag);
    if (main_)
        main_->StepWireSpeed(false);
}

// ---- E-parameter test and close -------------------------------------------------------------------

void TVirtualPanelFrm::spdbtnEparClick() {
    TEparPort *epar = MachineEparPort();
    int ws = epar ? epar->GetParam(0) : spdWsAddTag;
    if (spdbtnEpar->isChecked()) {
        // The dialog may change the parameters, so the wire speed is read again after it returns.
        if (main_)
            OpenDialog(main_->SetHooks.ShowTestEparWin, 1);
        if (epar)
            ws = epar->GetParam(0);
    } else if (epar) {
        epar->SetFan(false);
        epar->SetGeneratorOutput(false);
        epar->PostOutput([](TEparPort &port) { port.RestoreParams(); });
        // The restore is handed to PostOutput and may not have taken effect yet, so the speed to
        // show comes from the saved set and not from GetParam.
        ws = epar->GetSaved().W_Sp;
    }
    spdWsAddTag = ws;
    ShowWireSpeed(ws);
    if (THandPanel *hand = MachineHandPanel())
        hand->SetWireSpeedLamps(ws);
}

// Shuts down in order: the feed, then the test outputs, then the jog, then the timer, and last the
// dialog. A running feed delays closing by the pause in StopPreWireFeed.
void TVirtualPanelFrm::spdbtnPanelOffClick() {
    if (PreWire.Running)
        StopPreWireFeed();
    if (spdbtnEpar->isChecked()) {
        if (TEparPort *epar = MachineEparPort()) {
            epar->SetFan(false);
            epar->SetGeneratorOutput(false);
            epar->PostOutput([](TEparPort &port) { port.RestoreParams(); });
        }
        if (THandPanel *hand = MachineHandPanel()) {
            hand->PowerOn = 0;
            hand->SetPowerLamp(false);
        }
    }
    stopJog();
    VirtualPanelTimer->stop();
    // Ends exec() in ShowVirtualPanel, after which the form is destroyed and the parameters are
    // restored.
    done(QDialog::Accepted);
}

void TVirtualPanelFrm::closeEvent(QCloseEvent *event) {
    stopJog();
    QDialog::closeEvent(event);
}

// ---- Pre-threading --------------------------------------------------------------------------------

void TVirtualPanelFrm::SetPreWireLayout(int mode) {
    const bool enabled = mode != 0;
    for (QToolButton *b : JogButtons)
        b->setEnabled(enabled);
    for (QToolButton *b : {spdbtnUV, spdbtnPumpLow, spdbtnWireMove, spdbtnPanelOff, spdbtnMfrDec,
                           spdbtnMfrAdd, spdWireTension, spdWsDec, spdWsAdd})
        b->setEnabled(enabled);
    // The operator may be holding a jog button at the moment it is locked, so the request is
    // withdrawn at once.
    if (!enabled)
        JogButtonUp();
    // Unlocking also clears a no-wire message left by the timer.
    PreWireHint->setText(enabled ? QString() : QStringLiteral("prepare to install wire"));
}

void TVirtualPanelFrm::spdPreWireClick() {
    const bool down = spdPreWire->isChecked();
    THardware *hardware = MachineHardware();
    // Threading uses the wire error input as its push button, so it cannot begin while that input
    // is already active: the first tick would take it for a press. Missing hardware is refused in
    // the same way.
    if (down && (!hardware || hardware->IsWireError())) {
        setDown(spdPreWire, false);
        warn("Prewrie button wire error!");
        return;
    }
    // A press still waiting for its release must not start the feed in the new mode.
    PreWire.Request = 0;
    THandPanel *hand = MachineHandPanel();
    if (down) {
        spdPreWireTag = 1;
        SetPreWireLayout(0);
    } else {
        spdPreWireTag = 0;
        SetPreWireLayout(1);
        // This has to come before Running is cleared below, or a moving wire would no longer be
        // recognised as one to stop.
        if (PreWire.Running)
            StopPreWireFeed();
    }
    if (hand) {
        hand->PreWire = down ? 1 : 0;
        hand->SetPreWireLamp(down);
    }
    PreWire.Running = 0;
    PreWire.BrokenAtPress = 0;
    SyncWireButton();
}

// Starts the wire gently: tension first, then the lowest speed, then pulses of 60, 80, 100 and 120
// ms with 50 ms gaps, and finally steady running. The pulses take 560 ms in all, and the call does
// not return before they are over.
void TVirtualPanelFrm::StartPreWireFeed() {
    TVirtualPanel &p = *panelObject_;
    THandPanel *hand = MachineHandPanel();
    PreWire.SetRunning(true);
    p.SetWireTension(true);
    if (TEparPort *epar = MachineEparPort()) {
        epar->SetParam(0, 1);
        epar->OutputWireSpeed();
    }
    if (hand)
        hand->SetWireSpeedLamps(1);
    for (const auto &pulse : FeedPulses) {
        p.SetWire(true);
        Sleep(pulse[0]);
        p.SetWire(false);
        Sleep(pulse[1]);
    }
    p.SetWire(true);
    // The pulses bypassed the usual wish, so the applied value is brought level with Wire once
    // they are done.
    p.AppliedWire = p.Wire;
    if (hand)
        hand->SetWireLamp(true);
}

// The order matters: the wire is switched off first and the tension is held for another second, so
// the wire does not go slack while it runs out. The caller waits for that second.
void TVirtualPanelFrm::StopPreWireFeed() {
    TVirtualPanel &p = *panelObject_;
    PreWire.SetRunning(false);
    p.SetWire(false);
    p.AppliedWire = p.Wire;
    if (THandPanel *hand = MachineHandPanel())
        hand->SetWireLamp(false);
    Sleep(FeedStopPauseMs);
    p.SetWireTension(false);
}

// ---- Timer ----------------------------------------------------------------------------------------

void TVirtualPanelFrm::PollPanels() {
    THandPanel *hand = MachineHandPanel();
    uint8_t r = pcNothing;
    if (hand) {
        // Two separate answers: r tells whether the pendant is jogging, and the event taken next
        // tells which of its switches changed.
        r = hand->Poll();
        const uint8_t e = hand->TakeEvent();
        TEparPort *epar = MachineEparPort();
        switch (e) {
        case pcWireOff:
        case pcWireOn:
            // The pendant has already changed its own state, so it is only copied to the panel and
            // the button is set without running the click handler.
            panelObject_->Wire = hand->Wire.load();
            SyncWireButton();
            break;
        case pcSpeedLevel:
            panelObject_->SpeedLevel = hand->SpeedLevel;
            SyncJogLevel();
            break;
        case pcUVMode:
            panelObject_->UVMode = hand->UVMode;
            SyncUVButtons();
            // SyncUVButtons has just set the button, and the click handler reads it from there to
            // set the pendant's lamp.
            spdbtnUVClick();
            break;
        case pcPumpOn:
        case pcPumpOff:
            panelObject_->Pump = hand->Pump.load();
            SyncPumpButton();
            break;
        case pcWireSpeedUp:
        case pcWireSpeedDown:
            // The main window steps first and the parameter is read back afterwards, so the lamps
            // and cells show the speed actually set.
            if (main_)
                main_->StepWireSpeed(e == pcWireSpeedUp);
            if (epar) {
                const int ws = epar->GetParam(0);
                hand->SetWireSpeedLamps(ws);
                spdWsAddTag = ws;
                ShowWireSpeed(ws);
            }
            break;
        case pcPowerOn:
            // The test settings are applied before the outputs come on, and in the posted call the
            // fan is switched on ahead of the generator.
            if (main_)
                main_->ApplyTestEparSettings();
            if (epar)
                epar->PostOutput([](TEparPort &port) {
                    port.SetFan(true);
                    port.SetGeneratorOutput(true);
                });
            break;
        case pcPowerOff:
            if (epar) {
                epar->SetFan(false);
                epar->SetGeneratorOutput(false);
            }
            break;
        case pcZeroFirst:
        case pcZeroSecond:
        case pcZeroFirstUV:
        case pcZeroSecondUV:
            // The offset from pcZeroFirst goes out as the axis number, so pcZeroFirst itself gives
            // 0 and the order of these event codes must not change.
            if (main_)
                main_->SetWorkZeroAxis(e - pcZeroFirst);
            ShowPanelCoordinates(currentPosition());
            break;
        // There is no matching case for switching off: while threading is on this method is not
        // called, and the timer watches the pendant key itself.
        case pcPreWireOn:
            setDown(spdPreWire, true);
            spdPreWireClick();
            break;
        default:
            break;
        }
    }
    // While the pendant is jogging, the panel's own poll is left out so that two sources do not
    // command the axes in the same tick.
    if (r != pcJogging)
        panelObject_->Poll();
}

// When the hardware reports not ready, each switch that is on is put up and its handler run, just
// as if the operator had released it.
void TVirtualPanelFrm::ReleaseOutputsWhenNotReady() {
    THardware *hardware = MachineHardware();
    if (!hardware || hardware->IsReady())
        return;
    const struct {
        QToolButton *b;
        void (TVirtualPanelFrm::*handler)();
    } outputs[] = {{spdbtnPumpLow, &TVirtualPanelFrm::spdbtnPumpLowClick},
                   {spdbtnWireMove, &TVirtualPanelFrm::spdbtnWireMoveClick},
                   {spdWireTension, &TVirtualPanelFrm::spdWireTensionClick},
                   {spdPreWire, &TVirtualPanelFrm::spdPreWireClick},
                   {spdbtnEpar, &TVirtualPanelFrm::spdbtnEparClick}};
    bool released = false;
    for (const auto &o : outputs) {
        if (!o.b->isChecked())
            continue;
        setDown(o.b, false);
        (this->*o.handler)();
        released = true;
    }
    // Written out in the same tick, and only if something was released, so later ticks in the same
    // state do not repeat it.
    if (released)
        applyOutputsNow();
}

void TVirtualPanelFrm::VirtualPanelTimerTimer() {
    // A handler called below may open a message box, whose event loop lets this timer fire again;
    // the tag turns that inner tick away.
    if (VirtualPanelTimerTag == 1)
        return;
    VirtualPanelTimerTag = 1;
    THardware *hardware = MachineHardware();
    // Threading mode: the pendant key, the wire error input and the wire break input are read
    // here, and PollPanels is not called.
    if (spdPreWireTag == 1) {
        THandPanel *hand = MachineHandPanel();
        // The pendant key ends threading and closes the whole panel. The tag is cleared by hand,
        // because this path leaves before the end of the method.
        if (hand && hand->PreWireKeyPressed()) {
            setDown(spdPreWire, false);
            spdPreWireClick();
            VirtualPanelTimerTag = 0;
            spdbtnPanelOffClick();
            return;
        }
        if (hardware && hardware->IsWireError()) {
            Sleep(InputSettleMs);
            // The input must still be active after 20 ms. If it is not, the tick counts neither as
            // a press nor as a release.
            if (hardware->IsWireError() &&
                PreWire.Pressed(hardware->IsWireBroken()) == TPreWireInput::TAction::TopSpeed) {
                if (TEparPort *epar = MachineEparPort()) {
                    // Speed 4 is the top step; StartPreWireFeed began at 1.
                    epar->SetParam(0, 4);
                    epar->OutputWireSpeed();
                }
            }
        } else if (hardware) {
            const TPreWireInput::TAction action = PreWire.Released();
            if (action == TPreWireInput::TAction::Start)
                StartPreWireFeed();
            else if (action == TPreWireInput::TAction::Stop)
                StopPreWireFeed();
            if (hardware->IsWireBroken()) {
                // Threading normally begins with no wire on the sensor, so a break already seen
                // during the press is tolerated. Once the input reports a wire, BrokenAtPress goes
                // back to 0, and the next break stops the feed and shows the message.
                if (!PreWire.BrokenAtPress) {
                    if (PreWire.Running)
                        StopPreWireFeed();
                    PreWireHint->setText(QString::fromLatin1(NoWireText));
                }
            } else {
                PreWire.BrokenAtPress = 0;
            }
        }
    } else {
        PollPanels();
        TWdmDriver *driver = MachineDriver();
        if (driver && driver->IsBusy()) {
            ShowPanelCoordinates(currentPosition());
            // Remembers that the axes were moving, so that the first tick after they stop shows
            // the final position once more.
            Label1Tag = 1;
        } else if (Label1Tag == 1) {
            ShowPanelCoordinates(currentPosition());
            Label1Tag = 0;
        }
    }
    // Runs in both modes, so a loss of readiness also ends threading.
    ReleaseOutputsWhenNotReady();
    if (!AlignUnit::WatchIdleWireBreak()) {
        // A false answer means the wire drive has to go off, which is done through the switch so
        // that the button, the pendant and the wish stay in step.
        setDown(spdbtnWireMove, false);
        spdbtnWireMoveClick();
    }
    VirtualPanelTimerTag = 0;
}

// ---- Opening --------------------------------------------------------------------------------------

void ShowVirtualPanel(TMainFrm *main, bool startPreWire) {
    // The form lives on the stack for one opening. exec() returns only when the panel closes, and
    // the destructor then restores the parameters.
    TVirtualPanelFrm form(main, main);
    form.move(2, 1);
    // Runs before the timer starts, so no tick can poll a panel that does not yet hold the
    // machine's state.
    form.Prepare(startPreWire);
    form.VirtualPanelTimer->start();
    form.exec();
}

void InstallVirtualPanel(TMainFrm &main) {
    // The hook keeps a reference to the main window, which owns it, so both have the same
    // lifetime.
    main.Hooks.OpenVirtualPanel = [&main](bool threading) { ShowVirtualPanel(&main, threading); };
    // The button opens the panel without threading. With main as the context object, the
    // connection ends when the main window does.
    QObject::connect(main.SpeedButton2, &QToolButton::clicked, &main,
                     [&main] { main.OpenVirtualPanel(false); });
}
