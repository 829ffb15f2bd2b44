// TMainFrm: the Move page's base-point sheet (set-up geometry from touched points), the laser-test and
// taper-test sheets, the Run page's off-rotate angle from the keypad and the Z lift of the delta-Z
// tool.
#include "mainwindow/frame/MainFrm.h"

#include "cutting/AlignUnit.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "machine/MachineObjects.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/CoorUnit.h"
#include "mainwindow/frame/ElideLabel.h"
#include "mainwindow/frame/InputNumUnit.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/move/AlignPageUnit.h"
#include "mainwindow/move/BasePointUnit.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Pixel height of the buttons made below, and the minimum height of the axis and direction radios
// on the laser and taper sheets.
constexpr int ButtonHeight = 48;

// The index here is the radio's id in BasePointFigureModeRG and so the mode itself. ModeViews and
// ResultCaptions use the same index, and the bp constants are compared with it, so a new or moved
// entry has to change in all of them together.
const char *const ModeTexts[5] = {"X-Middle", "Y-Middle", "Offset-Angle", "Center of 3Pts",
                                  "Corner of Points"};

// What the sheet shows once a mode is picked. Corner opens the box with the corner method and wire
// size, Points goes beside "Select Base Point", Action becomes the caption of SaveOrMoveButton,
// and Coordinate heads the result panel until a result replaces it.
struct TModeView {
    bool Corner;
    const char *Points, *Action, *Coordinate;
};
const TModeView ModeViews[5] = {{false, "(Two Points)", "Move", "XMid Coordinates:"},
                                {false, "(Two Points)", "Move", "YMid Coordinates:"},
                                {false, "(Two Points)", "Save", "Offset Angle:"},
                                {false, "(Three Points)", "Move", "Center of 3Pts:"},
                                {true, "(Four Points)", "Move", "Corner-Coor:"}};
// Headings after a calculation. Both midpoint modes share one text, because X and Y are then both
// shown, although the move that follows takes just one of them.
const char *const ResultCaptions[5] = {
    "Mid Coordinates:", "Mid Coordinates:", "Offset Angle:", "Center of 3Pts:", "Corner of Points:"};

// Ten characters wide with five decimals, padded on the left. SetBasePointUserCoorButtonClick
// reads this text back, so a coarser format here would shift the work zero it sets.
QString inches(int32_t micrometres) {
    return QString::fromStdString(Format("%10.5f", micrometres / MicronsPerInch));
}

} // namespace

// Fills three sheets that already exist in MoveWinPageControl. The laser-test track bar, its speed
// label and info label, and OffAngleChangeButton are used here without being made, so they have to
// exist before this call.
void TMainFrm::buildBasePointPages() {
    QFont bold = font();
    bold.setBold(true);
    // The name becomes the widget's object name, and applyButtonStates finds buttons by it, for
    // example BPFigureButton and TestTaperStartButton. A renamed button would be skipped there
    // without any message and keep its old enabled state.
    const auto button = [&](const char *name, const char *text, QWidget *parent, int width) {
        auto *b = MakeNamed<QToolButton>(name, parent);
        b->setText(QString::fromUtf8(text));
        b->setFont(bold);
        b->setFixedSize(width, ButtonHeight);
        return b;
    };

    // The bold font set on the box passes down to its children. That is why lists, combo boxes and
    // mode radios inside set font() again to show plain text.
    const auto groupBox = [&](const char *name, QWidget *parent, const QString &title) {
        auto *box = MakeNamed<QGroupBox>(name, parent, title);
        box->setFont(bold);
        return box;
    };

    // Base points.
    QWidget *sheet = MoveWinPageControl->Sheet("BasePointFigureTabSheet");
    auto *sheetLayout = new QVBoxLayout(sheet);
    sheetLayout->setContentsMargins(8, 6, 8, 6);
    auto *calculator = groupBox("BasePointGroupBox", sheet, QStringLiteral("Calculator"));
    sheetLayout->addWidget(calculator);
    auto *grid = new QGridLayout(calculator);
    BasePointCheckListBox = MakeNamed<QListWidget>("BasePointCheckListBox", calculator);
    BasePointCheckListBox->setFont(font());
    BasePointCheckListBox->setMinimumWidth(330);
    grid->addWidget(BasePointCheckListBox, 0, 0, 4, 1);
    auto *listButtons = new QHBoxLayout;
    QToolButton *clearAll = button("SpeedButton10", "Clear All", calculator, 120);
    QToolButton *addCurrent = button("BasepointAddBtn", "Add Current", calculator, 120);
    listButtons->addWidget(clearAll);
    listButtons->addWidget(addCurrent);
    listButtons->addStretch(1);
    grid->addLayout(listButtons, 4, 0);
    connect(clearAll, &QToolButton::clicked, this, [this] { BasePointCheckListBox->clear(); });
    // The position is taken at the click, so the line keeps the touched point even after the axes
    // move on.
    connect(addCurrent, &QToolButton::clicked, this, [this] { AddBasePointLine(CurrentPosition(), 0); });

    auto *modeBox = MakeNamed<QGroupBox>("BasePointFigureModeRGBox", calculator, QStringLiteral("Mode"));
    auto *modeGrid = new QGridLayout(modeBox);
    BasePointFigureModeRG = new QButtonGroup(modeBox);
    // The id given to addButton is the mode number. The grid holds four radios to a row: entry 3
    // lands in row 0, column 3, and entry 4 in row 1, column 0.
    for (int i = 0; i < 5; ++i) {
        auto *radio = new QRadioButton(QString::fromLatin1(ModeTexts[i]), modeBox);
        radio->setObjectName(QStringLiteral("BasePointFigureModeRGItem%1").arg(i));
        radio->setFont(font());
        BasePointFigureModeRG->addButton(radio, i);
        modeGrid->addWidget(radio, i / 4, i % 4);
    }
    // setChecked does not raise idClicked, so the mode handler does not run here. The captions
    // given to the widgets below therefore have to suit mode 0 by themselves.
    BasePointFigureModeRG->button(0)->setChecked(true);
    connect(BasePointFigureModeRG, &QButtonGroup::idClicked, this,
            [this](int mode) { BasePointFigureModeRGClick(mode); });
    grid->addWidget(modeBox, 0, 1, 1, 2);

    auto *selectRow = new QHBoxLayout;
    selectRow->addWidget(new QLabel(QStringLiteral("Select Base Point"), calculator));
    BasePointNumLabel = MakeNamed<QLabel>("BasePointNumLabel", calculator, QStringLiteral("(Two Points)"));
    selectRow->addWidget(BasePointNumLabel);
    selectRow->addStretch(1);
    grid->addLayout(selectRow, 1, 1, 1, 2);

    AnglePosBox = MakeNamed<QGroupBox>("AnglePosBox", calculator);
    auto *angleRow = new QHBoxLayout(AnglePosBox);
    AnglePosModeCombobox = MakeNamed<QComboBox>("AnglePosModeCombobox", AnglePosBox);
    AnglePosModeCombobox->addItems(
        {QStringLiteral("3 Points to Corner(right-angle) "), QStringLiteral("4 points to Corner")});
    AnglePosModeCombobox->setFont(font());
    WireRComboBox = MakeNamed<QComboBox>("WireRComboBox", AnglePosBox);
    // The position in this list, not its text, goes to BasePointWireDiameter, so both have to keep
    // the same order.
    WireRComboBox->addItems({"0.10mm", "0.13mm", "0.18mm", "0.20mm", "0.25mm"});
    WireRComboBox->setFont(font());
    angleRow->addWidget(AnglePosModeCombobox);
    angleRow->addWidget(MakeNamed<QLabel>("WireRBasicLabel", AnglePosBox, QStringLiteral("Wire-Dia:")));
    angleRow->addWidget(WireRComboBox);
    AnglePosBox->setVisible(false);
    // Runs just when the index changes. The mode handler therefore writes the point count itself,
    // since setting an index that is already current signals nothing.
    connect(AnglePosModeCombobox, &QComboBox::currentIndexChanged, this, [this](int index) {
        BasePointNumLabel->setText(index == 0 ? QStringLiteral("(Three Points)")
                                              : QStringLiteral("(Four Points)"));
    });
    grid->addWidget(AnglePosBox, 2, 1, 1, 2);

    auto *panel = MakeNamed<QFrame>("BasePointFigurePanel", calculator);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *panelGrid = new QGridLayout(panel);
    BasePointCoorLabel = MakeNamed<QLabel>("BasePointCoorLabel", panel, QStringLiteral("Coordinate:"));
    panelGrid->addWidget(BasePointCoorLabel, 0, 0, 1, 2);
    // Gives back the button and its value label as a pair, so that std::tie can fill both members
    // from one call. The label starts at zero inches.
    const auto coorRow = [&](const char *name, const char *labelName, const char *text, int row) {
        QToolButton *b = button(name, text, panel, 48);
        b->setCheckable(true);
        b->setChecked(true);
        auto *label = MakeNamed<QLabel>(labelName, panel, inches(0));
        label->setFont(bold);
        label->setMinimumWidth(130);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        panelGrid->addWidget(b, row, 0);
        panelGrid->addWidget(label, row, 1);
        return std::pair{b, label};
    };
    std::tie(BasePointCoorXBtn, BasePointCoorXLabel) =
        coorRow("BasePointCoorXBtn", "BasePointCoorXLabel", "X", 1);
    std::tie(BasePointCoorYBtn, BasePointCoorYLabel) =
        coorRow("BasePointCoorYBtn", "BasePointCoorYLabel", "Y", 2);
    grid->addWidget(panel, 3, 1);

    auto *actions = new QVBoxLayout;
    BPFigureButton = button("BPFigureButton", "Calculate", calculator, 190);
    SaveOrMoveButton = button("SaveOrMoveButton", "Move", calculator, 190);
    BasePointMoveStopButton = button("BasePointMoveStopButton", "Stop", calculator, 190);
    SetBasePointUserCoorButton = button("SetBasePointUserCoorButton", "Set User Coor Zero", calculator, 190);
    for (QToolButton *b :
         {BPFigureButton, SaveOrMoveButton, BasePointMoveStopButton, SetBasePointUserCoorButton})
        actions->addWidget(b);
    actions->addStretch(1);
    // Nothing has been calculated yet, so there is nothing to move to, save or take as a work
    // zero. Stop stays hidden until a base-point move has started.
    SaveOrMoveButton->setEnabled(false);
    SetBasePointUserCoorButton->setEnabled(false);
    BasePointMoveStopButton->setVisible(false);
    connect(BPFigureButton, &QToolButton::clicked, this, [this] { actBasePointFigureExecute(); });
    connect(SaveOrMoveButton, &QToolButton::clicked, this, [this] { actBasePointSaveOrMoveExecute(); });
    // Shares the stop of the program-move sheet. That one halts the driver and returns the page to
    // idle, which also hides this button again.
    connect(BasePointMoveStopButton, &QToolButton::clicked, this, [this] { actStopPrgMoveExecute(); });
    connect(SetBasePointUserCoorButton, &QToolButton::clicked, this,
            [this] { SetBasePointUserCoorButtonClick(); });
    grid->addLayout(actions, 3, 2, 2, 1);
    grid->setColumnStretch(0, 1);

    // Laser test.
    QWidget *laser = MoveWinPageControl->Sheet("LaserTestTabSheet");
    auto *laserGrid = new QGridLayout(laser);
    laserGrid->setContentsMargins(8, 6, 8, 6);
    auto *axisBox = groupBox("LaserTestAxisRGBox", laser, QStringLiteral("Select Axis To Measure"));
    auto *axisRow = new QHBoxLayout(axisBox);
    LaserTestAxisRG = new QButtonGroup(axisBox);
    // Ids 0 to 3 stand for X, Y, U and V. They go unchanged to AlignUnit::StartLaserTest and to
    // LaserTestProgressText.
    for (int i = 0; i < 4; ++i) {
        auto *radio = new QRadioButton(QString(QChar("XYUV"[i])), axisBox);
        radio->setObjectName(QStringLiteral("LaserTestAxisRGItem%1").arg(i));
        radio->setMinimumHeight(ButtonHeight);
        LaserTestAxisRG->addButton(radio, i);
        axisRow->addWidget(radio);
    }
    LaserTestAxisRG->button(0)->setChecked(true);
    auto *speedBox = groupBox("LaserTestSpeedBox", laser, QStringLiteral("Move Speed"));
    auto *speedRow = new QHBoxLayout(speedBox);
    // The bar and the label already exist, so they are moved into this box instead of being made
    // here.
    LaserTestSpeedTrackBar->setParent(speedBox);
    LaserTestMoveSpeedLabel->setParent(speedBox);
    LaserTestMoveSpeedLabel->setMinimumWidth(30);
    speedRow->addWidget(LaserTestMoveSpeedLabel);
    speedRow->addWidget(LaserTestSpeedTrackBar, 1);
    LaserTestSpeedTrackBar->setValue(10);
    // Called directly, because setValue signals nothing when the bar already stands at 10.
    actTrackBarChangeExecute(1);
    auto *infoBox = groupBox("LaserTestInfoBox", laser, QStringLiteral("Information"));
    auto *infoColumn = new QVBoxLayout(infoBox);
    LaserTestInfoLabel->setParent(infoBox);
    LaserTestInfoLabel->setText(QStringLiteral("Measure finished!"));
    // This label is also where the chosen file is kept: actLaserTestStartExecute reads the path
    // back from its text.
    LaserTestFileNameLabel = MakeNamed<TElideLabel>("LaserTestFileNameLabel", infoBox);
    LaserTestFileNameLabel->setFont(font());
    infoColumn->addWidget(LaserTestInfoLabel);
    infoColumn->addWidget(LaserTestFileNameLabel);
    auto *laserButtons = new QHBoxLayout;
    QToolButton *laserStart = button("LaserTestStartButton", "Start", laser, 104);
    QToolButton *laserFile = button("LaserTestEditButton", "File", laser, 104);
    QToolButton *laserStop = button("LaserTestAbortButton", "Stop", laser, 104);
    laserStop->setEnabled(false);
    for (QToolButton *b : {laserStart, laserFile, laserStop})
        laserButtons->addWidget(b);
    laserButtons->addStretch(1);
    connect(laserStart, &QToolButton::clicked, this, [this] { actLaserTestStartExecute(); });
    connect(laserFile, &QToolButton::clicked, this, [this] { actLaserTestFileExecute(); });
    connect(laserStop, &QToolButton::clicked, this, [this] { actLaserTestAbortExecute(); });
    laserGrid->addWidget(axisBox, 0, 0);
    laserGrid->addWidget(speedBox, 1, 0);
    laserGrid->addWidget(infoBox, 0, 1, 2, 1);
    laserGrid->addLayout(laserButtons, 2, 0, 1, 2);
    laserGrid->setColumnStretch(1, 1);
    laserGrid->setRowStretch(3, 1);

    // Taper test.
    QWidget *taper = MoveWinPageControl->Sheet("TpaerOffTabSheet");
    auto *taperGrid = new QGridLayout(taper);
    taperGrid->setContentsMargins(8, 6, 8, 6);
    auto *inputBox = groupBox("TestTaperInputBox", taper, QStringLiteral("Input Taper Test Data"));
    auto *inputGrid = new QGridLayout(inputBox);
    // One input line of the taper sheet. maxLength counts characters, sign and decimal point
    // included.
    struct TTaperRow {
        const char *name, *caption, *initial, *unit;
        int maxLength;
    };
    // The row order fixes the index in TestTaperEdits: 0 is the height, 1 is HD and 2 is the
    // angle. actStartTestTaper and ClampTaperTestAngle read the edits by these numbers.
    static const TTaperRow Rows[3] = {
        {"TestTaperHighEdit", "Input Workpiece  Height:   ", "40", "(in)   ", 9},
        {"TestTaperHDEdit", "Input HD:    ", "60", "(in)   ", 9},
        // 8, not 7: the clamp writes "30.00000" through the edit and must not lose its last digit.
        {"TestTaperAngleEdit", "Input Cut Angle:   ", "3.00", "(Degree)    ", 8},
    };
    for (int i = 0; i < 3; ++i) {
        auto *edit = MakeNamed<QLineEdit>(Rows[i].name, inputBox, QString::fromLatin1(Rows[i].initial));
        edit->setMaxLength(Rows[i].maxLength);
        edit->setFixedWidth(110);
        edit->setAlignment(Qt::AlignRight);
        EnoughCutEditKeyPress(edit);
        TestTaperEdits[size_t(i)] = edit;
        inputGrid->addWidget(new QLabel(QString::fromLatin1(Rows[i].caption), inputBox), i, 0);
        inputGrid->addWidget(edit, i, 1);
        inputGrid->addWidget(new QLabel(QString::fromLatin1(Rows[i].unit), inputBox), i, 2);
    }
    auto *taperDirection = groupBox("TaperDirectionBox", taper, QStringLiteral("Direction"));
    auto *directionGrid = new QGridLayout(taperDirection);
    TaperDirectionGroup = new QButtonGroup(taperDirection);
    static const char *const DirectionNames[4] = {"TaperX1RadioButton", "TaperX2RadioButton",
                                                  "TaperY1RadioButton", "TaperY2RadioButton"};
    static const char *const DirectionTexts[4] = {"X-", "X+", "Y-", "Y+"};
    // GetTaperDirection turns these ids into an axis and a sign. The grid puts the two X
    // directions in the first row and the two Y directions in the second.
    for (int i = 0; i < 4; ++i) {
        auto *radio = MakeNamed<QRadioButton>(DirectionNames[i], taperDirection,
                                              QString::fromLatin1(DirectionTexts[i]));
        radio->setMinimumHeight(ButtonHeight);
        TaperDirectionGroup->addButton(radio, i);
        directionGrid->addWidget(radio, i / 2, i % 2);
    }
    TaperDirectionGroup->button(0)->setChecked(true);
    auto *heightsBox = groupBox("TaperOffNowBox", taper, QStringLiteral("Taper Off Now"));
    auto *heightsColumn = new QVBoxLayout(heightsBox);
    static const char *const HeightNames[5] = {"TaperHALabel", "TaperHBLabel", "TaperHCLabel", "TaperHDLabel",
                                               "TaperHPLabel"};
    // The order has to match the heights array in ShowTaperHeights, which fills these labels by
    // index. They must all exist before the first call of that method below.
    for (int i = 0; i < 5; ++i) {
        TaperHeightLabels[size_t(i)] = MakeNamed<QLabel>(HeightNames[i], heightsBox);
        heightsColumn->addWidget(TaperHeightLabels[size_t(i)]);
    }
    auto *taperButtons = new QHBoxLayout;
    QToolButton *taperStart = button("TestTaperStartButton", "Start", taper, 104);
    QToolButton *taperStop = button("TestTaperAbortButton", "Stop", taper, 104);
    taperButtons->addWidget(taperStart);
    taperButtons->addWidget(taperStop);
    taperButtons->addStretch(1);
    connect(taperStart, &QToolButton::clicked, this, [this] { actStartTestTaper(); });
    connect(taperStop, &QToolButton::clicked, this, [this] { actStopTestTaperExecute(); });
    taperGrid->addWidget(inputBox, 0, 0);
    taperGrid->addWidget(taperDirection, 1, 0);
    taperGrid->addWidget(heightsBox, 0, 1, 2, 1);
    taperGrid->addLayout(taperButtons, 2, 0, 1, 2);
    taperGrid->setColumnStretch(2, 1);
    taperGrid->setRowStretch(3, 1);
    // Reads the heights afresh whenever the sheet comes up, so a change made while it was hidden
    // still shows. The direct call after it fills the labels before the sheet is first shown.
    TEventHook::On(taper, QEvent::Show, [this] { ShowTaperHeights(); });
    ShowTaperHeights();

    // These entries let code outside the frame reach its methods. They capture this, so they must
    // not be called once the frame is gone.
    Hooks.AddBasePointLine = [this](const TAxisCoor &pos, int kind) { AddBasePointLine(pos, kind); };
    Hooks.ShowLaserTestProgress = [this](int code, intptr_t value) { ShowLaserTestProgress(code, value); };
    Hooks.ShowTaperHeights = [this] { ShowTaperHeights(); };
    // Set only when still empty, so a keypad supplied before this call stays in use. The same
    // holds for the file chooser below.
    if (!NumPad)
        NumPad = [this](const std::string &caption, std::string &text, const TNumPadRefusal &refusal) {
            return ShowNumPad(true, caption, 0, 0, text, this, refusal, WarningBox);
        };
    // Returns the chosen path, or an empty string when the dialog is cancelled. It preselects the
    // second name filter with at(1), so the dialog has to offer at least two.
    if (!ChooseLaserTestFile)
        ChooseLaserTestFile = [this] {
            const std::unique_ptr<QFileDialog> dialog = MakeRunFileOpenDialog(this, QString());
            dialog->selectNameFilter(dialog->nameFilters().at(1));
            if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
                return std::string();
            return dialog->selectedFiles().front().toStdString();
        };
    connect(OffAngleChangeButton, &QToolButton::clicked, this, [this] { OffAngleChangeButtonClick(); });
}

// ---- Base points --------------------------------------------------------------------------------

void TMainFrm::AddBasePointLine(const TAxisCoor &pos, int kind) {
    // The list text is the only store of the point: BasePointFigure parses it back, so
    // FormatBasePointLine and ParseBasePointLine have to agree. New lines start unticked, which
    // leaves them out of a calculation until they are picked.
    const std::string line = AlignUnit::FormatBasePointLine(BasePointLineType(kind), pos.X, pos.Y);
    auto *item = new QListWidgetItem(QString::fromStdString(line), BasePointCheckListBox);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
}

// Calculates from the ticked lines. They are taken in list order, not in the order of ticking, so
// the topmost ticked line is the first point. The angle stays 0 except in the offset mode. False
// means a wrong number of points, with angle and point both left at zero.
bool TMainFrm::BasePointFigure(int mode, double &angle, TAxisCoor &point) {
    angle = 0;
    point = TAxisCoor{};
    const bool threePoints = AnglePosModeCombobox->currentIndex() == 0;
    std::vector<TAxisCoor> points;
    for (int i = 0; i < BasePointCheckListBox->count(); ++i) {
        const QListWidgetItem *item = BasePointCheckListBox->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        TAxisCoor p{};
        AlignUnit::ParseBasePointLine(item->text().toStdString(), p);
        points.push_back(p);
    }
    // This test also guards the indexing below. Two points are read in every mode, a third for the
    // centre and the corner, and a fourth for the four-point corner, so BasePointsRequired must
    // not ask for fewer than that.
    if (int(points.size()) != BasePointsRequired(mode, threePoints)) {
        if (WarningBox)
            WarningBox("Number of base points is not correct!");
        return false;
    }
    const TAxisCoor &p1 = points[0], &p2 = points[1];
    // V and Z of the result carry the Z values of the first two points on to BasePointData. The
    // move made from it takes only X and Y.
    point.V = p1.Z;
    point.Z = p2.Z;
    switch (mode) {
    case bpXMiddle:
    case bpYMiddle: {
        // In a turned work frame the middle is found by RotatedMidpoint instead of the plain
        // average. The turn counts only if rotation is switched on, the angle can be had, and it
        // is larger than 0.0001 either way.
        const int frame = GetCurrentUserCoor();
        double a = 0;
        const bool turned =
            GetUserRotateOn(frame) && ShownRotateAngle(GetUserRotateAngle(frame), a) && std::fabs(a) > 0.0001;
        if (turned) {
            RotatedMidpoint(p1, p2, a, point);
        } else {
            // The sum is made in double, since two large int32 values could overflow before the
            // halving. Halves round away from zero: 1000 and 2001 give 1500.5 and so 1501, while
            // -1000 and -2001 give -1501.
            point.X = int32_t(std::lround((double(p1.X) + p2.X) / 2));
            point.Y = int32_t(std::lround((double(p1.Y) + p2.Y) / 2));
        }
        break;
    }
    case bpOffsetAngle:
        angle = AlignUnit::EdgeSkewAngle(p1.X, p1.Y, p2.X, p2.Y);
        break;
    case bpCentre:
        AlignUnit::BasePointCircleCentre(p1.X, p1.Y, p2.X, p2.Y, points[2].X, points[2].Y, point.X, point.Y);
        break;
    case bpCorner: {
        // The routine takes the wire's radius; the list offers diameters.
        const double radius = BasePointWireDiameter(WireRComboBox->currentIndex()) / 2.0;
        // With three points there is no points[3] to read, so an empty point is passed in its
        // place and the flag of 1 tells the routine which method is meant.
        const TAxisCoor p4 = threePoints ? TAxisCoor{} : points[3];
        AlignUnit::CornerBasePoint(p1, p2, points[2], p4, threePoints ? 1 : 0, radius, point.X, point.Y);
        break;
    }
    default:
        break;
    }
    return true;
}

void TMainFrm::ShowBasePointCoorControls(bool show) {
    for (QWidget *w : std::initializer_list<QWidget *>{BasePointCoorXBtn, BasePointCoorXLabel,
                                                       BasePointCoorYBtn, BasePointCoorYLabel})
        w->setVisible(show);
}

// Shows the result and keeps it in BasePointData for the move or the saved angle. When the
// calculation is refused, the method leaves at once, so an earlier result and the button states
// remain as they were.
void TMainFrm::actBasePointFigureExecute() {
    const int mode = BasePointFigureModeRG->checkedId();
    double angle = 0;
    TAxisCoor point{};
    if (!BasePointFigure(mode, angle, point))
        return;
    // In the angle mode point holds no X and Y, so the two labels are left alone and their buttons
    // greyed.
    const bool hasPoint = mode != bpOffsetAngle;
    BasePointCoorXBtn->setEnabled(hasPoint);
    BasePointCoorYBtn->setEnabled(hasPoint);
    if (hasPoint) {
        BasePointCoorXLabel->setText(inches(point.X));
        BasePointCoorYLabel->setText(inches(point.Y));
    }
    // The clamp keeps the table index valid even for an id of -1, which a button group gives when
    // nothing is checked.
    QString caption = QString::fromLatin1(ResultCaptions[std::clamp(mode, 0, 4)]);
    if (mode == bpOffsetAngle)
        caption += QString::fromStdString(Format("%10.5f", angle));
    BasePointCoorLabel->setText(caption);
    SaveOrMoveButton->setEnabled(true);
    // An angle is no point: a work zero from it would take the labels of an older result.
    SetBasePointUserCoorButton->setEnabled(hasPoint);
    // The angle travels in U as whole thousandths. An angle of 1.23456 is stored as 1235 and comes
    // back as 1.235, so the value saved later has three decimals although the caption above shows
    // five.
    BasePointData = MakeAxisCoor(point.X, point.Y, int32_t(std::lround(angle * 1000)), point.V, point.Z);
}

// Changes the captions and locks both result buttons until the next calculation. The lock matters
// because BasePointData still holds the old result, and the move would read it by the rules of the
// newly checked mode.
void TMainFrm::BasePointFigureModeRGClick(int mode) {
    if (mode < 0 || mode > 4)
        return;
    const TModeView &view = ModeViews[mode];
    AnglePosBox->setVisible(view.Corner);
    SaveOrMoveButton->setText(QString::fromLatin1(view.Action));
    BasePointCoorLabel->setText(QString::fromLatin1(view.Coordinate));
    if (view.Corner) {
        ShowBasePointCoorControls(true);
        // Each pick of the corner mode starts again from the four-point method and the 0.18mm
        // wire, whatever was chosen before. The point count is written after this, so the label is
        // right even if the index did not change.
        AnglePosModeCombobox->setCurrentIndex(1);
        WireRComboBox->setCurrentIndex(2);
    }
    BasePointNumLabel->setText(QString::fromLatin1(view.Points));
    SaveOrMoveButton->setEnabled(false);
    SetBasePointUserCoorButton->setEnabled(false);
}

// Saves the angle or moves to the point, depending on the mode. The button is switched off first,
// so a second click cannot start the same action again. After an angle is saved it stays off until
// something new is calculated.
void TMainFrm::actBasePointSaveOrMoveExecute() {
    SaveOrMoveButton->setEnabled(false);
    const int mode = BasePointFigureModeRG->checkedId();
    if (mode == bpOffsetAngle) {
        const double angle = BasePointData.U / 1000.0;
        SetOffRotateAngle(angle);
        const QString caption = QString::fromStdString(Format("(%10.5f)", angle));
        OffRotateAngleLabel->setText(caption);
        OffAngleChangeButton->setText(caption);
        return;
    }
    TWdmDriver *driver = MachineDriver();
    // Without a free driver the result is still good, so the button comes back for another try.
    if (!driver || driver->IsBusy()) {
        SaveOrMoveButton->setEnabled(true);
        return;
    }
    const TAxisCoor p = CurrentPosition();
    // The driver is given a distance, not a target. X-Middle moves X alone and Y-Middle moves Y
    // alone. With BasePointData.X at 15000 and the axis at 12000, dx is 3000, but in Y-Middle it
    // is 0 even though an X was calculated.
    const int32_t dx = mode == bpYMiddle ? 0 : BasePointData.X - p.X;
    const int32_t dy = mode == bpXMiddle ? 0 : BasePointData.Y - p.Y;
    BPFigureButton->setEnabled(false);
    SetMoveBusyState(1);
    // Kept from before the start, so that GetMoveDelta counts from where the axes stood.
    MoveStartPos = p;
    // A fixed speed number, unlike the program move, which takes its number from the track bar.
    driver->SetSpeed(14);
    driver->StartMove(MakeAxisCoor(dx, dy, 0, 0, 0), false, false);
    // SetMoveBusyState hides this button again when the page returns to idle.
    BasePointMoveStopButton->setVisible(true);
}

// Makes the shown point the X and Y origin of the current work frame. No axis moves: the machine
// position stays, and only the work read-out is counted from a new zero.
void TMainFrm::SetBasePointUserCoorButtonClick() {
    const TAxisCoor p = CurrentPosition();
    const int frame = GetCurrentUserCoor();
    TAxisCoor origin{};
    // The present origin is read first, so the axes other than X and Y go back unchanged.
    GetUserCoorOrigin(frame, origin);
    double x = 0, y = 0;
    // Both labels must parse before anything is written, so an unreadable one cannot leave a
    // half-changed origin.
    if (!TryStrToFloat(BasePointCoorXLabel->text().trimmed().toStdString(), x) ||
        !TryStrToFloat(BasePointCoorYLabel->text().trimmed().toStdString(), y))
        return;
    // Five decimals of an inch are fine enough to find the whole micrometre again: 12345 is shown
    // as 0.48602, which times 25400 is 12344.9 and rounds to 12345.
    origin.X = int32_t(std::lround(x * MicronsPerInch));
    origin.Y = int32_t(std::lround(y * MicronsPerInch));
    SetUserCoorOrigin(origin, frame);
    UpdateCoordinateDisplays(p);
}

// ---- Laser test -----------------------------------------------------------------------------------

void TMainFrm::actLaserTestFileExecute() {
    // A cancelled dialog gives an empty name and so clears the file chosen before. Start then
    // warns instead of running.
    const std::string name = ChooseLaserTestFile ? ChooseLaserTestFile() : std::string();
    LaserTestFileNameLabel->setText(QString::fromStdString(name));
}

void TMainFrm::actLaserTestStartExecute() {
    const std::string file = LaserTestFileNameLabel->text().toStdString();
    if (file.empty()) {
        if (WarningBox)
            WarningBox("No *.LTD file!");
        return;
    }
    // A cut that runs or waits owns the machine: the page stays idle.
    if (IsCutRunning() || RunCutThread)
        return;
    MoveStartPos = CurrentPosition();
    // Without the max, an id of -1 would become 255 in the cast to uint8_t. With it the test falls
    // back to axis 0.
    AlignUnit::StartLaserTest(file, uint8_t(std::max(0, LaserTestAxisRG->checkedId())),
                              LaserTestSpeedTrackBar->value());
}

// The page returns to idle at once, without waiting for a report from the test.
void TMainFrm::actLaserTestAbortExecute() {
    AlignUnit::AbortLaserTest();
    SetMoveBusyState(0);
}

void TMainFrm::ShowLaserTestProgress(int code, intptr_t value) {
    // A code for which LaserTestProgressText has no text leaves the last message standing.
    if (const auto text = LaserTestProgressText(LaserTestAxisRG->checkedId(), code, value))
        LaserTestInfoLabel->setText(QString::fromStdString(*text));
}

// ---- Taper test -----------------------------------------------------------------------------------

void TMainFrm::GetTaperDirection(uint8_t &axis, uint8_t &minus) const {
    // Ids 0 and 2 are the minus directions: "X-" gives axis 0 with minus 1, and "Y+" gives axis 1
    // with minus 0. With no radio checked the caller's values stay, so the caller has to set them
    // beforehand.
    switch (TaperDirectionGroup->checkedId()) {
    case 0:
        axis = 0, minus = 1;
        break;
    case 1:
        axis = 0, minus = 0;
        break;
    case 2:
        axis = 1, minus = 1;
        break;
    case 3:
        axis = 1, minus = 0;
        break;
    default:
        break;
    }
}

// Writes the limited angle back into the edit, so the number used later is the one the operator
// sees. Text that is no number gives false and is left as typed.
bool TMainFrm::ClampTaperTestAngle() {
    QLineEdit *edit = TestTaperEdits[2];
    const auto angle = ClampedTaperAngle(edit->text().trimmed().toStdString());
    if (!angle)
        return false;
    edit->setText(QString::fromStdString(*angle));
    return true;
}

// Checks the inputs, then locks the page and starts the test. Nothing is changed on the machine or
// the page's buttons while an input is still refused.
void TMainFrm::actStartTestTaper() {
    if (IsCutRunning() || RunCutThread)
        return;
    double height = 0, hd = 0, angle = 0;
    // A number parser may accept text for infinity or NaN, hence the extra isfinite test.
    const auto number = [this](int i, double &value) {
        return TryStrToFloat(TestTaperEdits[size_t(i)]->text().trimmed().toStdString(), value) &&
               std::isfinite(value);
    };
    // The clamp has to come first, because number(2, angle) reads the text it has just written.
    if (!ClampTaperTestAngle() || !number(0, height) || !number(1, hd) || !number(2, angle)) {
        if (WarningBox)
            WarningBox("Input data error!");
        return;
    }
    // The back distance comes from the align settings in inches. If that field is no number,
    // 0.00079 is used, which is 20.07 micrometres and rounds to 20.
    const int32_t back = int32_t(
        std::lround(StrToFloatDef(AlignSettingEdits[alBackDist]->text().trimmed().toStdString(), 0.00079) *
                    MicronsPerInch));
    // Preset to the X minus direction, the values GetTaperDirection leaves if no radio is checked.
    uint8_t axis = 0, minus = 1;
    GetTaperDirection(axis, minus);
    SetMoveBusyState(4);
    actMsgResetExecute();
    // The two heights go over in millimetres, so the initial entries 40 and 60 become 1016 and
    // 1524, while back is in micrometres and the angle stays as typed.
    AlignUnit::StartTaperTest(axis, minus, back, height * 25.4, hd * 25.4, angle);
}

void TMainFrm::actStopTestTaperExecute() {
    AlignUnit::StopTaperTest();
    SetMoveBusyState(0);
}

// Fetches the taper parameters anew on each call and keeps no copy. The order of heights, Names
// and TaperHeightLabels has to stay the same, or a value would appear under another name.
void TMainFrm::ShowTaperHeights() {
    TTaperPar par;
    GetTaperPar(par);
    const double heights[5] = {par.HA, par.HB, par.HC, par.HD, par.HP};
    static const char *const Names[5] = {"HA", "HB", "HC", "HD", "HP"};
    for (int i = 0; i < 5; ++i)
        TaperHeightLabels[size_t(i)]->setText(
            QString::fromStdString(Format("%s    %10.5f (in)", Names[i], heights[i] / MicronsPerInch)));
}

// ---- Off-rotate angle and Z lift ------------------------------------------------------------------

void TMainFrm::OffAngleChangeButtonClick() {
    // Out of range keeps the pad open on the value; no number closes it with the message below.
    const auto refusal = [](const std::string &value) {
        double angle = 0;
        // An empty string lets the pad accept the text. Text that is no number also passes here
        // and is caught after the pad has closed.
        return CheckTypedNumber(value, -OffRotateAngleLimit, OffRotateAngleLimit, angle) ==
                       TTypedNumber::OutOfRange
                   ? OutOfRangeText(value, RangeText(-OffRotateAngleLimit, OffRotateAngleLimit, 0))
                   : std::string();
    };
    std::string text;
    // A cancelled pad or an empty entry changes nothing.
    if (!NumPad || !NumPad("Input OffRotateAngle:", text, refusal) || text.empty())
        return;
    double angle = 0;
    // Checked once more, since the pad lets non-numbers through and a supplied NumPad need not
    // apply the refusal. An out-of-range value gets the message with the limits, anything else the
    // general one.
    if (CheckTypedNumber(text, -OffRotateAngleLimit, OffRotateAngleLimit, angle) != TTypedNumber::Ok) {
        const std::string refused = refusal(text);
        if (WarningBox)
            WarningBox(refused.empty() ? "Input data error!" : refused);
        return;
    }
    // The button shows three decimals, but the angle is set with all the digits typed.
    OffAngleChangeButton->setText(QString::fromStdString(Format("(%8.3f)", angle)));
    SetOffRotateAngle(angle);
    RunParaSet.TraceOptionBoxTag = 1;
}

// Asks for a lift and stores it in DelteZValueTag and the label. No movement is started here.
void TMainFrm::QuickMoveZ(bool chinesePrompt) {
    std::string text;
    const char *prompt = chinesePrompt ? "输入Z轴快速移动距离(毫米)" : "Input move distance(inc)";
    if (!NumPad || !NumPad(prompt, text, nullptr) || text.empty())
        return;
    // Text that is no number counts as 0 and is stored as such. Negative or non-finite values
    // leave the earlier lift in place, without a message.
    double lift = StrToFloatDef(text, 0);
    if (!std::isfinite(lift) || lift < 0)
        return;
    TAxisCoor travel{};
    GetTravelFor(travel);
    // The room left is the Z travel less the present Z: travel of 100000 with Z at 40000 leaves
    // 60000. The subtraction runs in 64 bits, since the difference of two int32 values may not
    // fit, and is then clamped back to int32.
    lift = LimitedZLift(
        lift, int32_t(std::clamp<int64_t>(int64_t(travel.Z) - CurrentPosition().Z, INT32_MIN, INT32_MAX)));
    // Rounded to whole micrometres, so 0.5 is stored as 12700. The label is optional, but the
    // stored value is set either way.
    DelteZValueTag = int32_t(std::lround(lift * MicronsPerInch));
    if (DelteZValue)
        DelteZValue->setText(QString::fromStdString(Format("Z=%.5f", lift)));
}
