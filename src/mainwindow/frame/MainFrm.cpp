/*
 * Builds the main window's frame in code and routes its events: a title bar, a stack of pages with
 * the main buttons beside it, a message bar, and a bottom row of sub-buttons and gauges. The main,
 * move, run and VEXA buttons pass a number to an act... method when clicked. The build methods
 * depend on their order, because later ones use panels and sheets made by earlier ones. Machine
 * events posted with PostEvent come back through event and end in WMMachineEvent.
 */
#include "mainwindow/frame/MainFrm.h"

#include "cadcam/InputBox.h"
#include "cutting/IsoPath.h"
#include "machine/LogUnit.h"
#include "machine/MachineState.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/SystemDlg.h"
#include "platform/StallWatch.h"
#include "platform/StopSignals.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr uint32_t MessageBarColor = 0xB0FFFF;
constexpr int SubButtonMinWidth = 80;
constexpr uint32_t IndicatorGreen = 0x00FF00;
constexpr uint32_t TitleColor = 0x804000;
constexpr uint32_t ButtonPanelColor = 0xE0C8A0;
constexpr uint32_t DisabledCaptionColor = 0x5A5046;
constexpr uint32_t HomeColor = 0xF0E8E0;

// The queued form of a machine event.
class TMachineQtEvent : public QEvent {
public:
    static QEvent::Type EventType() {
        // The static makes registerEventType run once. A new number at each call would differ from
        // the one in the posted event, and TMainFrm::event would not recognise it.
        static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    TMachineQtEvent(int code, intptr_t value) : QEvent(EventType()), Code(code), Value(value) {}
    int Code;
    intptr_t Value;
};

QToolButton *makeToolButton(const char *name, const QString &text, QWidget *parent) {
    auto *button = MakeNamed<QToolButton>(name, parent);
    button->setText(text);
    return button;
}

QFont fontOf(int pointSize, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace

// ---- TPageControl --------------------------------------------------------------------------------

TPageControl::TPageControl(const QString &name, QWidget *parent) : QStackedWidget(parent) {
    setObjectName(name);
    // A stacked widget with pages shows one of them, so "no page" needs a blank widget of its own.
    // It is kept out of sheets_, so Sheet and ActivePage do not hand it out.
    none_ = new QWidget(this);
    addWidget(none_);
}

QWidget *TPageControl::AddSheet(const QString &name) {
    auto *sheet = new QWidget(this);
    sheet->setObjectName(name);
    // Inserting at sheets_.size() puts the sheet just before none_, so a sheet has the same index
    // in the stack and in sheets_. The third sheet goes in at 2 and none_ moves to 3. The blank
    // page stays current until SetActivePage chooses a sheet.
    insertWidget(int(sheets_.size()), sheet);
    sheets_.push_back(sheet);
    return sheet;
}

QWidget *TPageControl::Sheet(int index) const {
    // NoSheet (-1) gives nullptr here, and SetActivePage turns nullptr into the blank page, so an
    // index can be passed through both without a test.
    return index >= 0 && index < int(sheets_.size()) ? sheets_[size_t(index)] : nullptr;
}

QWidget *TPageControl::Sheet(const QString &name) const {
    for (QWidget *sheet : sheets_)
        if (sheet->objectName() == name)
            return sheet;
    return nullptr;
}

void TPageControl::SetActivePage(QWidget *sheet) {
    // The search guards setCurrentWidget against a null pointer or a widget of another page
    // control; both end at the blank page.
    for (QWidget *own : sheets_)
        if (own == sheet) {
            setCurrentWidget(own);
            return;
        }
    setCurrentWidget(none_);
}

QWidget *TPageControl::ActivePage() const {
    QWidget *shown = currentWidget();
    // The blank page is reported as nullptr, which SetActivePage accepts in turn, so a caller can
    // save the active page and restore it later.
    return shown == none_ ? nullptr : shown;
}

// ---- TClickLabel ---------------------------------------------------------------------------------

TClickLabel::TClickLabel(const QString &name, const QString &text, QWidget *parent)
    : TElideLabel(text, parent) {
    setObjectName(name);
}

void TClickLabel::mousePressEvent(QMouseEvent *event) {
    // The action runs on the press, not on the release. Other mouse buttons, and a label without
    // an action, keep the normal label handling.
    if (event->button() == Qt::LeftButton && OnClick) {
        OnClick();
        return;
    }
    TElideLabel::mousePressEvent(event);
}

// ---- TMainFrm: the frame ---------------------------------------------------------------------------

TMainFrm::TMainFrm(QWidget *parent) : QWidget(parent) {
    setObjectName("MainFrm");
    setWindowTitle(QStringLiteral("TRVNQE"));
    setWindowFlag(Qt::FramelessWindowHint);
    setFont(fontOf(10));
    PowerOffComputerCall = [] { return PowerOffComputer(); };
    WarningBox = [this](const std::string &text) {
        // A stop signal's close waits for no one.
        if (StopClosing()) {
            // The text still reaches the log, so a warning raised during such a close is not lost.
            WriteLog("system : " + text);
            return;
        }
        ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Warning"), text);
    };
    // Has to run before SystemDlgFrm is made below, which is given the MessagePanel created in
    // here.
    buildFrame();

    // Both timers get their interval and handler here but are not started here.
    SystemTimer = new QTimer(this);
    SystemTimer->setObjectName("SystemTimer");
    SystemTimer->setInterval(100);
    connect(SystemTimer, &QTimer::timeout, this, [this] { SystemTimerTimer(); });
    TmpTimer = new QTimer(this);
    TmpTimer->setObjectName("TmpTimer");
    TmpTimer->setInterval(50);
    connect(TmpTimer, &QTimer::timeout, this, [this] { TmpTimerTimer(); });

    SystemDlgFrm = new TSystemDlgFrm(MessagePanel, this);
    // The lambda reads SetHooks, AppFolder and EparNames through this when it is called, so it
    // uses their values at that moment and not those at construction.
    SystemDlgFrm->ShowEparLibrary = [this](std::vector<std::string> &lines) {
        return ShowMachineEparLibrary(SetHooks, AppFolder, 0, lines, EparNames);
    };
    // Forwards through the member instead of copying it, so a WarningBox replaced later also
    // serves the dialog.
    SystemDlgFrm->WarningBox = [this](const std::string &text) { WarningBox(text); };
    // Key preview: the window sees the keys of its widgets before they do.
    qApp->installEventFilter(this);
}

void TMainFrm::buildFrame() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildTitlePanel();
    outer->addWidget(TitlePanel);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    // Creates MainWinPageControl, which the next line places, and the sheets that later build
    // methods look up by index.
    buildPages();
    middle->addWidget(MainWinPageControl, 1);
    buildMainButtons();
    middle->addWidget(MainButtonPanel);
    outer->addLayout(middle, 1);

    // Must come before buildBottomPanel, which sets the click actions of MsgLabel and MsgIcoImage
    // made in here.
    buildMessagePanel();
    outer->addWidget(MessagePanel);
    buildBottomPanel();
    outer->addWidget(Panel38);
    buildReadoutPages();
    buildRunParaPages();
    buildRunPage();
    buildAlignPage();
    buildMovePage();
    buildBasePointPages();
    buildSetPage();
    buildFilePage();
    // Needs buildPages to have run: VexaToolPageControl was created there without a place and is
    // put on the draw sheet here.
    buildVexaPage();
    buildDrawOptPage();
    buildToolControls();
    buildTraceParaPage();
    buildGraphPage();
}

void TMainFrm::buildTitlePanel() {
    TitlePanel = MakeNamed<QFrame>("TitlePanel", this);
    TitlePanel->setFixedHeight(40);
    SetWidgetColor(TitlePanel, TitleColor);
    auto *layout = new QHBoxLayout(TitlePanel);
    layout->setContentsMargins(8, 2, 8, 2);

    auto *logo = MakeNamed<QLabel>("LogoLabel", TitlePanel, QStringLiteral("QMTEDM"));
    logo->setFont(fontOf(14, true));
    MainWinLabel = MakeNamed<TElideLabel>("MainWinLabel", TitlePanel);
    MainWinLabel->setFont(fontOf(12, true));
    CoorRotateBtn = makeToolButton("CoorRotateBtn", QStringLiteral("R1"), TitlePanel);
    CoorRotateBtn->setCheckable(true);
    CoorRotateBtn->setFixedSize(44, 32);
    CoorRotateBtn->setFont(fontOf(11, true));
    ShowAngleLabel = MakeNamed<QLabel>("ShowAngleLabel", TitlePanel);
    ShowAngleLabel->setFont(fontOf(11, true));
    // A hidden widget takes no room in the layout, so the buttons after it close up until the
    // label is shown.
    ShowAngleLabel->setVisible(false);
    CalculatorButton = makeToolButton("CalculatorButton", QStringLiteral("Calc"), TitlePanel);
    HelpButton = makeToolButton("HelpButton", QStringLiteral("Help"), TitlePanel);
    HelpButton->setToolTip(QStringLiteral("Code Readme"));
    VxaButton = makeToolButton("VxaButton", QStringLiteral("CAD"), TitlePanel);
    SpeedButton2 = makeToolButton("SpeedButton2", QStringLiteral("Panel"), TitlePanel);
    SetWorkAreaSCButton = makeToolButton("SetWorkAreaSCButton", QStringLiteral("Area"), TitlePanel);
    SetWorkAreaSCButton->setToolTip(QStringLiteral("Set Work Area"));
    for (QToolButton *b : {CalculatorButton, HelpButton, VxaButton, SpeedButton2, SetWorkAreaSCButton})
        b->setFixedSize(56, 32);
    NetShape = MakeNamed<QFrame>("NetShape", TitlePanel);
    NetShape->setFixedSize(14, 14);
    SetWidgetColor(NetShape, 0x808080);
    NetokImage = new TClickLabel(QStringLiteral("NetokImage"), QString(), TitlePanel);
    ComputerLabel = MakeNamed<TElideLabel>("ComputerLabel", TitlePanel);
    // The elements of a braced list must share one type for the loop to deduce it, hence the cast
    // of NetokImage to QLabel.
    for (QLabel *label :
         {logo, MainWinLabel, ShowAngleLabel, static_cast<QLabel *>(NetokImage), ComputerLabel})
        SetTextColor(label, 0xFFFFFF);

    layout->addWidget(logo);
    layout->addSpacing(16);
    // The stretch gives MainWinLabel the spare width and so pushes the controls after it to the
    // right end. As an elided label it gives way when the row is short of room.
    layout->addWidget(MainWinLabel, 1);
    layout->addWidget(CoorRotateBtn);
    layout->addWidget(ShowAngleLabel);
    layout->addSpacing(12);
    layout->addWidget(CalculatorButton);
    layout->addWidget(HelpButton);
    layout->addWidget(VxaButton);
    layout->addWidget(SpeedButton2);
    layout->addWidget(SetWorkAreaSCButton);
    layout->addSpacing(12);
    layout->addWidget(NetShape);
    layout->addWidget(NetokImage);
    layout->addWidget(ComputerLabel);
}

void TMainFrm::buildMainButtons() {
    MainButtonPanel = MakeNamed<QFrame>("MainButtonPanel", this);
    MainButtonPanel->setFixedWidth(96);
    SetWidgetColor(MainButtonPanel, ButtonPanelColor);
    auto *layout = new QVBoxLayout(MainButtonPanel);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->setSpacing(2);

    // One row describes a button and its caption. buttonField and captionField are the addresses
    // of the members that receive the new widgets; a null caption means that the button gets no
    // label.
    struct TEntry {
        const char *button, *caption;
        const char *text;
        QStyle::StandardPixmap icon;
        QToolButton **buttonField;
        TClickLabel **captionField;
    };
    const TEntry entries[] = {
        {"FileButton", "FileButtonCaption", "File", QStyle::SP_DirOpenIcon, &FileButton, &FileButtonCaption},
        {"MoveButton", "MoveButtonCaption", "Move", QStyle::SP_ArrowRight, &MoveButton, &MoveButtonCaption},
        {"SetButton", "SetButtonCaption", "Setup", QStyle::SP_FileDialogDetailedView, &SetButton,
         &SetButtonCaption},
        {"TestButton", nullptr, nullptr, QStyle::SP_ComputerIcon, &TestButton, nullptr},
        {"VexaButton", "VexaButtonCaption", "VEXA", QStyle::SP_FileDialogContentsView, &VexaButton,
         &VexaButtonCaption},
        {"MdiButton", "MdiButtonCaption", "MDI", QStyle::SP_FileIcon, &MdiButton, &MdiButtonCaption},
        {"RunButton", "RunButtonCaption", "Run", QStyle::SP_MediaPlay, &RunButton, &RunButtonCaption},
    };
    // Tags follow the order of the rows: File 1, Move 2, Set 3, Test 4, Vexa 5, Mdi 6, Run 7.
    // ChooseMainPage counts on these numbers, so moving or removing a row would make buttons open
    // the wrong page. The hidden TestButton still uses up tag 4.
    int tag = 1;
    for (const TEntry &e : entries) {
        auto *button = MakeNamed<QToolButton>(e.button, MainButtonPanel);
        button->setCheckable(true);
        button->setIcon(style()->standardIcon(e.icon));
        button->setIconSize(QSize(32, 32));
        button->setFixedSize(72, 46);
        *e.buttonField = button;
        layout->addWidget(button, 0, Qt::AlignHCenter);
        // A copy of this row's tag for the two lambdas, which run long after the loop has counted
        // on.
        const int buttonTag = tag;
        // clicked comes from a user's click and not from setChecked, so code can change the
        // checked state without running the action. A checkable button has already switched its
        // state when this runs.
        connect(button, &QToolButton::clicked, this,
                [this, buttonTag] { actMainButtonClickExecute(buttonTag, false); });
        if (e.caption) {
            auto *caption =
                new TClickLabel(QString::fromLatin1(e.caption), QString::fromLatin1(e.text), MainButtonPanel);
            caption->setAlignment(Qt::AlignHCenter);
            caption->setFont(fontOf(10, true));
            // Disabled during a Move-page operation: still readable on the panel, only greyer.
            QPalette captionColours = caption->palette();
            captionColours.setColor(QPalette::Disabled, QPalette::WindowText, VclColor(DisabledCaptionColor));
            caption->setPalette(captionColours);
            // True tells the action that the caption was pressed. Unlike a click on the button
            // itself, this has not changed the button's checked state beforehand.
            caption->OnClick = [this, buttonTag] { actMainButtonClickExecute(buttonTag, true); };
            *e.captionField = caption;
            layout->addWidget(caption);
        }
        ++tag;
    }
    TestButton->setEnabled(false);
    TestButton->setVisible(false);
    // The stretch keeps the main buttons at the top and AniIco at the bottom. ExitButton is a
    // hidden child of the panel that is not put into this layout.
    layout->addStretch(1);
    ExitButton = makeToolButton("ExitButton", QStringLiteral("Exit"), MainButtonPanel);
    ExitButton->setVisible(false);
    AniIco = makeToolButton("AniIco", QString(), MainButtonPanel);
    AniIco->setFixedSize(72, 28);
    AniIco->setFont(fontOf(14, true));
    // Writes to AniIco, so the button has to exist first. It also brings a stored index outside 0
    // to 5 back into range.
    ShowAniIcoImage(Schedule.AniIcoImage);
    AniIco->setCheckable(true);
    // A click switches a checkable button's state, so a second click would release it. Setting it
    // again after the click keeps it looking pressed.
    connect(AniIco, &QToolButton::clicked, this, [this] { AniIco->setChecked(true); });
    layout->addWidget(AniIco, 0, Qt::AlignHCenter);
}

void TMainFrm::buildPages() {
    MainWinPageControl = new TPageControl("MainWinPageControl", this);
    // The order of the names must match the pgMoveWin to pgSetWin indexes, from 0 for
    // MoveWinTabSheet to 5 for SetWinTabSheet. It is not the order of the main buttons;
    // ChooseMainPage translates between the two.
    for (const char *name : {"MoveWinTabSheet", "FileWinTabSheet", "RunWinTabSheet", "MainWinTabSheet",
                             "VexaWinTabSheet", "SetWinTabSheet"})
        MainWinPageControl->AddSheet(QString::fromLatin1(name));

    // Makes the child fill the sheet without a margin. Adding it to the layout also moves it from
    // the main window to the sheet, which then owns it.
    const auto fill = [](QWidget *sheet, QWidget *child) {
        auto *layout = new QVBoxLayout(sheet);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(child);
    };

    // MoveSheetOfTag returns indexes into this list: tag 3 gives 2, ZeroVerTabSheet, and tag 5
    // gives 3, BasePointFigureTabSheet. A sheet inserted in the middle would shift the ones after
    // it.
    MoveWinPageControl = new TPageControl("MoveWinPageControl", this);
    for (const char *name : {"PrgMoveTabSheet", "AlignTabSheet", "ZeroVerTabSheet", "BasePointFigureTabSheet",
                             "LaserTestTabSheet", "TpaerOffTabSheet"})
        MoveWinPageControl->AddSheet(QString::fromLatin1(name));
    fill(MainWinPageControl->Sheet(pgMoveWin), MoveWinPageControl);

    FileWinPageControl = new TPageControl("FileWinPageControl", this);
    for (const char *name : {"FileExploreTabSheet", "FileEditTabSheet", "FileGraphTabSheet"})
        FileWinPageControl->AddSheet(QString::fromLatin1(name));
    fill(MainWinPageControl->Sheet(pgFileWin), FileWinPageControl);

    // The order matters for the lookups by number below: Sheet(1) is RunCoorTabSheet and Sheet(2)
    // is RunCutTabSheet.
    RunWinPageControl = new TPageControl("RunWinPageControl", this);
    for (const char *name : {"RunParaSetTabSheet", "RunCoorTabSheet", "RunCutTabSheet"})
        RunWinPageControl->AddSheet(QString::fromLatin1(name));
    fill(MainWinPageControl->Sheet(pgRunWin), RunWinPageControl);
    RunCoorPageControl = new TPageControl("RunCoorPageControl", this);
    RunCoorPageControl->AddSheet("RunLargeCoorTabSheet");
    QWidget *coorOpt = RunCoorPageControl->AddSheet("RunCoorOptTabSheet");
    PrgCoorGroupBox = MakeNamed<QGroupBox>("PrgCoorGroupBox", coorOpt);
    PrgCoorGroupBox->setTitle(QStringLiteral("ProgCoor"));
    auto *coorOptLayout = new QVBoxLayout(coorOpt);
    coorOptLayout->addWidget(PrgCoorGroupBox);
    // Takes up the height left over, so the group box stays at the top of the sheet.
    coorOptLayout->addStretch(1);
    fill(RunWinPageControl->Sheet(1), RunCoorPageControl);
    RunCutInfoPageControl = new TPageControl("RunCutInfoPageControl", this);
    for (const char *name : {"EparTabSheet", "InfoTabSheet", "IsoDispTabSheet", "NotepadTabSheet"})
        RunCutInfoPageControl->AddSheet(QString::fromLatin1(name));
    fill(RunWinPageControl->Sheet(2), RunCutInfoPageControl);

    VexaWinTabSheet = MainWinPageControl->Sheet(pgVexaWin);
    VexaWinPageControl = new TPageControl("VexaWinPageControl", this);
    VexaDrawTabSheet = VexaWinPageControl->AddSheet("VexaDrawTabSheet");
    VexaParaTabSheet = VexaWinPageControl->AddSheet("VexaParaTabSheet");
    VexaDrawOptTabSheet = VexaWinPageControl->AddSheet("VexaDrawOptTabSheet");
    fill(VexaWinTabSheet, VexaWinPageControl);
    // The draw sheet's tool pages; buildVexaPage places them.
    VexaToolPageControl = new TPageControl("VexaToolPageControl", this);
    for (const char *name : {"VexaDrawToolsTabSheet", "VexaEditToolsTabSheet", "VexaTraceToolsTabSheet"})
        VexaToolPageControl->AddSheet(QString::fromLatin1(name));
    VexaOptPageControl = new TPageControl("VexaOptPageControl", this);
    VexaOptPageControl->AddSheet("CenterLineOptTabSheet"); // buildDrawOptPage places it

    // The speed track bar of the Move page.
    QWidget *prgMove = MoveWinPageControl->Sheet(0);
    auto *prgLayout = new QHBoxLayout(prgMove);
    PrgMoveSpeedTrackBar = MakeNamed<QSlider>("PrgMoveSpeedTrackBar", prgMove, Qt::Vertical);
    PrgMoveSpeedTrackBar->setRange(0, 15);
    // A vertical slider has its minimum at the bottom; inverted, position 0 is at the top.
    // TrackBarLevel turns that into 15 - 0 = 15, so the top is the fastest level.
    PrgMoveSpeedTrackBar->setInvertedAppearance(true);
    MoveSpeedLabel = MakeNamed<QLabel>("MoveSpeedLabel", prgMove);
    prgLayout->addWidget(MoveSpeedLabel);
    prgLayout->addWidget(PrgMoveSpeedTrackBar);
    // Connected after setRange, so setting up the bar does not run the action. Unlike clicked,
    // valueChanged also fires when code moves the slider to a new value. The 0 is the tag that
    // tells this bar from the laser test's.
    connect(PrgMoveSpeedTrackBar, &QSlider::valueChanged, this, [this] { actTrackBarChangeExecute(0); });
    // The laser test's bar, placed on its sheet with the sheet's other controls.
    QWidget *laser = MoveWinPageControl->Sheet(4);
    LaserTestSpeedTrackBar = MakeNamed<QSlider>("LaserTestSpeedTrackBar", laser, Qt::Horizontal);
    LaserTestSpeedTrackBar->setRange(0, 15);
    LaserTestMoveSpeedLabel = MakeNamed<QLabel>("LaserTestMoveSpeedLabel", laser);
    LaserTestInfoLabel = MakeNamed<TElideLabel>("LaserTestInfoLabel", laser);
    // Tag 1 makes TrackBarLevel use the position as it is, without turning it round.
    connect(LaserTestSpeedTrackBar, &QSlider::valueChanged, this, [this] { actTrackBarChangeExecute(1); });

    // Fills the pgMainWin sheet, so it can run once the sheets above exist.
    buildHomePage();
}

void TMainFrm::buildHomePage() {
    QWidget *home = MainWinPageControl->Sheet(pgMainWin);
    SetWidgetColor(home, HomeColor);
    auto *layout = new QVBoxLayout(home);
    layout->setContentsMargins(40, 24, 40, 24);

    auto *models = new QGridLayout;
    auto *machineCaption = MakeNamed<QLabel>("MachTypeCaption", home, QStringLiteral("Machine:"));
    auto *controllerCaption = MakeNamed<QLabel>("ControllerCaption", home, QStringLiteral("Controller:"));
    MachTypeLabel = MakeNamed<TElideLabel>("MachTypeLabel", home);
    ControllerLabel = MakeNamed<TElideLabel>("ControllerLabel", home);
    for (QLabel *l : {machineCaption, controllerCaption, MachTypeLabel, ControllerLabel})
        l->setFont(fontOf(16, true));
    models->addWidget(machineCaption, 0, 0);
    models->addWidget(MachTypeLabel, 0, 1);
    models->addWidget(controllerCaption, 1, 0);
    models->addWidget(ControllerLabel, 1, 1);
    // Column 2 is empty and takes the spare width, which keeps the captions and their values
    // together at the left.
    models->setColumnStretch(2, 1);
    layout->addLayout(models);
    layout->addSpacing(16);

    MainWinWorkCoorPanel = MakeNamed<QFrame>("MainWinWorkCoorPanel", home);
    MainWinWorkCoorPanel->setFrameShape(QFrame::StyledPanel);
    SetWidgetColor(MainWinWorkCoorPanel, 0xFFFFFF);
    auto *grid = new QGridLayout(MainWinWorkCoorPanel);
    grid->setContentsMargins(16, 10, 16, 10);
    grid->setHorizontalSpacing(24);
    MainWinWorkCoorButton =
        makeToolButton("MainWinWorkCoorButton", QStringLiteral(" Work Coor 1"), MainWinWorkCoorPanel);
    MainWinWorkCoorButton->setFont(fontOf(14, true));
    MainWinWorkCoorButton->setMinimumWidth(170);
    auto *machineHeader =
        MakeNamed<QLabel>("MainWinMachineHeader", MainWinWorkCoorPanel, QStringLiteral("Machine Coor"));
    machineHeader->setFont(fontOf(14, true));
    grid->addWidget(MainWinWorkCoorButton, 0, 1, Qt::AlignRight);
    grid->addWidget(machineHeader, 0, 2, Qt::AlignRight);

    // The position in this list is also the index into MainWinUserCoors and MainWinCoorLabels: X
    // 0, Y 1, U 2, V 3, Z 4. Code that fills the read-outs has to use the same order.
    const char axes[5] = {'X', 'Y', 'U', 'V', 'Z'};
    const QFont readout = fontOf(26, true);
    for (int i = 0; i < 5; ++i) {
        auto *axis = MakeNamed<QLabel>(("MainWinAxisLabel" + std::string(1, axes[i])).c_str(),
                                       MainWinWorkCoorPanel, QString(QLatin1Char(axes[i])));
        axis->setFont(readout);
        auto *user =
            new TLabelEx(QStringLiteral("MainWin%1UserCoor").arg(QLatin1Char(axes[i])), MainWinWorkCoorPanel);
        auto *machine = new TLabelEx(QStringLiteral("MainWin%1CoorLabel").arg(QLatin1Char(axes[i])),
                                     MainWinWorkCoorPanel);
        for (TLabelEx *label : {user, machine}) {
            label->setFont(readout);
            // With the default of 3 integral places this makes 3 + 5 + 2 = 10 cells, the number
            // that the width below and the caption are made for.
            label->SetDecimal(5);
            // TLabelEx draws cells 2 pixels wider than a '0', so 10 cells need 20 pixels beyond
            // the ten digits. With a '0' of 20 pixels the cells take 220 and the minimum is 228.
            // The 10 must follow any change in the number of places.
            label->setMinimumSize(QFontMetrics(readout).horizontalAdvance(QLatin1Char('0')) * 10 + 24 + 4,
                                  QFontMetrics(readout).height() + 6);
            // Ten characters, one for each cell. A shorter caption would leave the old characters
            // standing in the cells after it, so the blanks in front matter.
            label->SetCaption("   0.00000");
        }
        SetTextColor(user, 0x0000C0);
        MainWinUserCoors[size_t(i)] = user;
        MainWinCoorLabels[size_t(i)] = machine;
        // Row 0 holds the headings, so the axes start at row 1.
        grid->addWidget(axis, i + 1, 0);
        grid->addWidget(user, i + 1, 1);
        grid->addWidget(machine, i + 1, 2);
    }
    // The alignment keeps the panel at its own width at the left instead of stretching it across
    // the page.
    layout->addWidget(MainWinWorkCoorPanel, 0, Qt::AlignLeft);
    layout->addStretch(1);
}

void TMainFrm::buildMessagePanel() {
    MessagePanel = MakeNamed<QFrame>("MessagePanel", this);
    MessagePanel->setFixedHeight(41);
    MessagePanel->setFrameShape(QFrame::StyledPanel);
    SetWidgetColor(MessagePanel, MessageBarColor);
    auto *layout = new QHBoxLayout(MessagePanel);
    layout->setContentsMargins(6, 2, 6, 2);

    MsgIcoPanel = MakeNamed<QFrame>("MsgIcoPanel", MessagePanel);
    MsgIcoPanel->setFixedSize(30, 30);
    SetWidgetColor(MsgIcoPanel, IndicatorGreen);
    auto *icoLayout = new QHBoxLayout(MsgIcoPanel);
    icoLayout->setContentsMargins(3, 3, 3, 3);
    MsgIcoImage = new TClickLabel("MsgIcoImage", QString(), MsgIcoPanel);
    // The 22-pixel picture and the layout's 3-pixel margins take 28 of the panel's 30 pixels, so a
    // rim of the panel's colour stays visible around it.
    MsgIcoImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(22, 22));
    icoLayout->addWidget(MsgIcoImage);
    MsgLabel = new TClickLabel("MsgLabel", QString(), MessagePanel);
    MsgLabel->setFont(fontOf(12, true));

    SignInfoPanel = MakeNamed<QFrame>("SignInfoPanel", MessagePanel);
    SignInfoPanel->setFixedSize(96, 32);
    SetWidgetColor(SignInfoPanel, 0xFFFFFF);
    auto *signLayout = new QHBoxLayout(SignInfoPanel);
    signLayout->setContentsMargins(4, 2, 4, 2);
    ShortSignShape = MakeNamed<QFrame>("ShortSignShape", SignInfoPanel);
    ShortSignShape->setFixedSize(14, 14);
    // The same colour as the panel behind it, so until the colour changes the square shows by its
    // box frame alone.
    SetWidgetColor(ShortSignShape, 0xFFFFFF);
    ShortSignShape->setFrameShape(QFrame::Box);
    ShortSignLabel = MakeNamed<QLabel>("ShortSignLabel", SignInfoPanel, QStringLiteral("SHORT"));
    ShortSignLabel->setFont(fontOf(10, true));
    signLayout->addWidget(ShortSignShape);
    signLayout->addWidget(ShortSignLabel);

    layout->addWidget(MsgIcoPanel);
    // The message takes the width between the icon and the SHORT sign, and a longer text is elided
    // instead of pushing the sign away.
    layout->addWidget(MsgLabel, 1);
    layout->addWidget(SignInfoPanel);
}

void TMainFrm::buildBottomPanel() {
    Panel38 = MakeNamed<QFrame>("Panel38", this);
    Panel38->setFixedHeight(64);
    auto *layout = new QHBoxLayout(Panel38);
    layout->setContentsMargins(4, 2, 4, 2);

    SubButtonPageControl = new TPageControl("SubButtonPageControl", Panel38);
    struct TSub {
        const char *name, *text;
        QToolButton **field;
    };
    // Adds one row of checkable buttons as a sheet and stores each button in the member its entry
    // points to. The calls below must keep the order sbFile, sbMove, sbRun, sbTest, sbVexa, since
    // the sheet's index comes from that order.
    const auto addSheet = [this](const char *sheetName, std::initializer_list<TSub> subs, bool exclusive) {
        QWidget *sheet = SubButtonPageControl->AddSheet(QString::fromLatin1(sheetName));
        auto *row = new QHBoxLayout(sheet);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        // An exclusive group releases the old button when another is checked, and a click on the
        // checked one does not release it. The sheet owns the group. Without a group the buttons
        // switch independently.
        QButtonGroup *group = exclusive ? new QButtonGroup(sheet) : nullptr;
        for (const TSub &s : subs) {
            auto *button = makeToolButton(s.name, QString::fromLatin1(s.text), sheet);
            button->setCheckable(true);
            // Narrower where the Z tools share the row, never so narrow that a caption is cut.
            button->setFixedHeight(52);
            button->setMinimumWidth(SubButtonMinWidth);
            button->setMaximumWidth(104);
            button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            button->setFont(fontOf(11, true));
            if (group)
                group->addButton(button);
            *s.field = button;
            row->addWidget(button, 1);
        }
        row->addStretch(1);
    };
    addSheet("FileButtonTabSheet",
             {{"FileExploreButton", "Explorer", &FileExploreButton},
              {"FileEditButton", "Editor", &FileEditButton},
              {"FileGraphButton", "Graph", &FileGraphButton}},
             false);
    addSheet("MoveButtonTabSheet",
             {{"PrgMoveButton", "Move", &PrgMoveButton},
              {"AlignButton", "Align", &AlignButton},
              {"ZeroVerButton", "Zero", &ZeroVerButton},
              {"BasePointFigureButton", "Calc", &BasePointFigureButton},
              {"LaserTestButton", "Measure", &LaserTestButton},
              {"TaperTestButton", "Taper", &TaperTestButton}},
             true);
    addSheet("RunButtonTabSheet",
             {{"RunParaSetButton", "Option", &RunParaSetButton},
              {"RunCoorButton", "Coor", &RunCoorButton},
              {"RunCutButton", "Cut", &RunCutButton}},
             true);
    // An empty sheet that holds index 3; without it the VEXA row would land at 3 instead of
    // sbVexa, which is 4.
    addSheet("TestButtonTabSheet", {}, false);
    addSheet("VexaButtonTabSheet",
             {{"VexaDrawButton", "Draw", &VexaDrawButton},
              {"VexaOptButton", "Option", &VexaOptButton},
              {"VexaTraceParaButton", "Trace", &VexaTraceParaButton}},
             true);
    VexaButtonTabSheet = SubButtonPageControl->Sheet(sbVexa);
    TaperTestButton->setVisible(false);
    // These set the starting state before the buttons are connected below. setChecked does not
    // emit clicked in any case, so no page action runs during construction.
    PrgMoveButton->setChecked(true);
    RunCutButton->setChecked(true);
    FileEditButton->setChecked(true);
    VexaDrawButton->setChecked(true);

    // The tags are those MoveSheetOfTag knows, without a 4, so they are not sheet indexes:
    // LaserTestButton has tag 6 and its sheet index is 4.
    const std::pair<QToolButton *, int> moveSubs[] = {{PrgMoveButton, 1},   {AlignButton, 2},
                                                      {ZeroVerButton, 3},   {BasePointFigureButton, 5},
                                                      {LaserTestButton, 6}, {TaperTestButton, 7}};
    for (const auto &[button, tag] : moveSubs)
        connect(button, &QToolButton::clicked, this,
                [this, tag = tag] { actMoveSubButtonClickExecute(tag, false); });
    // These tags start at 2 while the sheets of RunWinPageControl count from 0, so a tag cannot
    // serve as a sheet index: RunCutButton has tag 4 and RunCutTabSheet index 2.
    const std::pair<QToolButton *, int> runSubs[] = {
        {RunParaSetButton, 2}, {RunCoorButton, 3}, {RunCutButton, 4}};
    for (const auto &[button, tag] : runSubs)
        connect(button, &QToolButton::clicked, this, [this, tag = tag] { actRunSubButtonClickExecute(tag); });
    const std::pair<QToolButton *, int> vexaSubs[] = {
        {VexaDrawButton, 1}, {VexaOptButton, 2}, {VexaTraceParaButton, 3}};
    for (const auto &[button, kind] : vexaSubs)
        connect(button, &QToolButton::clicked, this,
                [this, kind = kind] { actVexaSubButtonClickExecute(kind, false); });

    TimePanel = MakeNamed<QLabel>("TimePanel", Panel38);
    TimePanel->setFont(fontOf(16, true));
    TimePanel->setFixedWidth(80);
    TimePanel->setAlignment(Qt::AlignCenter);
    // A label takes no keyboard focus by default. With this a click or the Tab key can move the
    // focus here, out of an edit.
    TimePanel->setFocusPolicy(Qt::StrongFocus);
    auto *meters = new QGridLayout;
    AGauge = MakeNamed<QProgressBar>("AGauge", Panel38);
    VGauge = MakeNamed<QProgressBar>("VGauge", Panel38);
    ShowALabel = MakeNamed<QLabel>("ShowALabel", Panel38, QStringLiteral("0 A"));
    ShowVLabel = MakeNamed<QLabel>("ShowVLabel", Panel38, QStringLiteral("0 V"));
    for (QProgressBar *gauge : {AGauge, VGauge}) {
        gauge->setFixedWidth(110);
        gauge->setTextVisible(false);
        gauge->setValue(0);
    }
    meters->addWidget(AGauge, 0, 0);
    meters->addWidget(ShowALabel, 0, 1);
    meters->addWidget(VGauge, 1, 0);
    meters->addWidget(ShowVLabel, 1, 1);

    layout->addWidget(SubButtonPageControl, 1);
    layout->addLayout(meters);
    layout->addWidget(TimePanel);

    MsgLabel->OnClick = [this] { actMsgResetExecute(); };
    // This copies the action as it is now. Giving MsgLabel another one later does not change the
    // icon's, so both would have to be set.
    MsgIcoImage->OnClick = MsgLabel->OnClick;
}

void TMainFrm::ShowAniIcoImage(int index) {
    // Frames 0-4 turn while the driver is busy; 5 is the idle image.
    static const char16_t *const frames[6] = {u"\u25D0", u"\u25D3", u"\u25D1",
                                              u"\u25D2", u"\u25D4", u"\u25CF"};
    // An index outside 0 to 5 becomes the idle image 5. The corrected number is what gets stored,
    // so the lookup below stays inside the table.
    Schedule.AniIcoImage = index >= 0 && index <= 5 ? index : 5;
    AniIco->setText(QString::fromUtf16(frames[Schedule.AniIcoImage]));
}

// ---- Machine events ------------------------------------------------------------------------------

void TMainFrm::PostEvent(int code, intptr_t value) {
    // Returns at once; the handler runs later from the event loop of the window's thread, so
    // another thread may post too. The queue takes ownership of the event and deletes it after
    // delivery, which is why it is made with new.
    QCoreApplication::postEvent(this, new TMachineQtEvent(code, value));
}

bool TMainFrm::event(QEvent *event) {
    if (event->type() == TMachineQtEvent::EventType()) {
        TStallMark mark("WMMachineEvent");
        // The cast is sound because the type number was registered for TMachineQtEvent and
        // compared just above. Code and Value were copied into the event, so nothing of the
        // sender's has to outlive the post.
        const auto *machineEvent = static_cast<TMachineQtEvent *>(event);
        WMMachineEvent(machineEvent->Code, machineEvent->Value);
        return true;
    }
    return QWidget::event(event);
}

void TMainFrm::closeEvent(QCloseEvent *event) {
    // Once closed_ is set the question is skipped, but FormClose still runs. Otherwise
    // FormCloseQuery decides, and FormClose must not run before it has agreed.
    if (closed_ || FormCloseQuery()) {
        FormClose();
        event->accept();
    } else {
        // An ignored close event leaves the window open.
        event->ignore();
    }
}
