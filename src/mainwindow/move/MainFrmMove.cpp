// TMainFrm: the Move page's program-move sheet (typed targets in three coupled forms, Start, UV Zero,
// Stop), its zero-verification sheet, the fast-zero buttons, the page's busy state and the
// pendant's cut start and pause.
#include "mainwindow/frame/MainFrm.h"

#include "cutting/AlignUnit.h"
#include "machine/Global.h"
#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/CoorUnit.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/SystemDlg.h"
#include "mainwindow/move/MovePageUnit.h"
#include "platform/SysUtils.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Panel colours of an entry: at rest, open for typing, and, for a distance, holding a move other
// than zero.
constexpr uint32_t RestingColor = 0xFFBF80;
constexpr uint32_t EditingColor = 0xFFFFFF;
constexpr uint32_t ChangedColor = 0x0000FF;
// The one key CommitMoveEntry accepts. The edit's key filter and the loss of focus both pass it to
// commit.
constexpr int EnterKey = 13;
// The position of a letter is the axis number used throughout this page: in the entry tags, the
// zero-verification ids and the fast-zero buttons.
constexpr char AxisLetters[] = "XYUVZ";

// Rounds to the nearest whole micrometre, so 1.00001 gives 25400.254 and then 25400. The result
// must fit an int32, so typed values are held to CoordLimit before they come here.
int32_t toMicrometres(double inches) {
    return int32_t(std::nearbyint(inches * MicronsPerInch));
}

// The current frame's turn of an axis pair.
void rotatePair(uint8_t mode, int32_t first, int32_t second, int32_t &outFirst, int32_t &outSecond) {
    RotateByUserCoor(mode, first, second, outFirst, outSecond);
}

// A hook that is not set counts as a no.
template <class F> bool ask(const F &hook) {
    return hook && hook();
}

} // namespace

// Builds the program-move and zero-verification sheets and the fast-zero row. The sheets, the
// speed bar with its label, and ExitButton must already exist.
void TMainFrm::buildMovePage() {
    QFont bold = font();
    bold.setBold(true);

    // Program move: three groups of five entries beside the speed bar and the buttons.
    QWidget *prgMove = MoveWinPageControl->Sheet("PrgMoveTabSheet");
    auto *entryBox = MakeNamed<QFrame>("MoveEntryPanel", prgMove);
    auto *groups = new QHBoxLayout(entryBox);
    groups->setContentsMargins(4, 4, 4, 4);
    // The row order gives the group number: absolute, work, distance. It has to agree with
    // MoveGroupOf. The pointers lead to the member arrays, so the loop below fills the members
    // directly.
    const struct {
        const char *prefix, *title;
        std::array<QLabel *, 5> *panels;
        std::array<QLineEdit *, 5> *edits;
    } rows[] = {{"MoveAC", "End Point (Abs Coordinate)", &MoveACPanels, &MoveACEdits},
                {"MoveWC", "End Point", &MoveWCPanels, &MoveWCEdits},
                {"MoveAD", "Distance", &MoveADPanels, &MoveADEdits}};
    for (int g = 0; g < 3; ++g) {
        const auto &r = rows[g];
        auto *box = MakeNamed<QGroupBox>((std::string(r.prefix) + "GroupBox").c_str(), entryBox,
                                         QString::fromLatin1(r.title));
        box->setFont(bold);
        auto *grid = new QGridLayout(box);
        grid->setVerticalSpacing(6);
        int row = 0;
        // The frame's name heads the work group; the others keep their rows level with it.
        auto *head = new QLabel(box);
        if (g == 1) {
            MoveEndCoorLabel = head;
            head->setObjectName(QStringLiteral("MoveEndCoorLabel"));
            head->setText(QStringLiteral("Work Coordinate 1"));
        }
        head->setFixedHeight(head->fontMetrics().height() + 6);
        grid->addWidget(head, row++, 0, 1, 2);
        for (int i = 0; i < 5; ++i) {
            // Five tags to a group, so V of the distance group is 2 * 5 + 3 = 13. MoveGroupOf and
            // MoveAxisOf take the tag apart again.
            const int tag = g * 5 + i;
            const QString name = QString::fromLatin1(r.prefix) + QLatin1Char(AxisLetters[i]);
            auto *button = MakeNamed<QToolButton>((name + "Button").toLatin1().constData(), box);
            button->setText(QString(QLatin1Char(AxisLetters[i])));
            button->setCheckable(true);
            button->setFixedSize(44, 38);
            auto *panel =
                MakeNamed<QLabel>((name + "Panel").toLatin1().constData(), box, QStringLiteral("   0.00000"));
            panel->setFrameShape(QFrame::Panel);
            panel->setFrameShadow(QFrame::Sunken);
            panel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            panel->setFixedSize(128, 38);
            SetWidgetColor(panel, RestingColor);
            // The edit is a child of the panel and fills its layout, so it covers the panel's text
            // while visible. Hiding it brings the committed value back into view.
            auto *edit = MakeNamed<QLineEdit>((name + "Edit").toLatin1().constData(), panel,
                                              QStringLiteral("0.00000"));
            // Room for "-1999.99999": a shorter limit would cut the last decimal off a coupled
            // value and the move would go elsewhere than shown.
            edit->setMaxLength(11);
            edit->setAlignment(Qt::AlignRight);
            edit->setVisible(false);
            auto *editLayout = new QHBoxLayout(panel);
            editLayout->setContentsMargins(0, 0, 0, 0);
            editLayout->addWidget(edit);
            TKeyFilter::Install(edit, TKeyFilter::Number, [this, tag] { CommitMoveEntry(EnterKey, tag); });
            // Enter releases the button and then hides the edit, which makes the edit lose the
            // focus. The isChecked test keeps that from committing the same entry twice.
            TEventHook::On(edit, QEvent::FocusOut, [this, tag] {
                if (MoveEntryButtons[size_t(tag)]->isChecked())
                    CommitMoveEntry(EnterKey, tag);
            });
            // By the time of clicked the button has already changed its state, so PrgMoveAxisEntry
            // can read from it whether to open or to commit.
            connect(button, &QToolButton::clicked, this, [this, tag] { PrgMoveAxisEntry(tag); });
            MoveEntryButtons[size_t(tag)] = button;
            (*r.panels)[size_t(i)] = panel;
            (*r.edits)[size_t(i)] = edit;
            grid->addWidget(button, row, 0);
            grid->addWidget(panel, row++, 1);
        }
        grid->setRowStretch(row, 1);
        groups->addWidget(box);
    }

    auto *actions = new QVBoxLayout;
    const auto actionButton = [&](const char *name, const char *text) {
        auto *button = MakeNamed<QToolButton>(name, prgMove);
        button->setText(QString::fromLatin1(text));
        button->setFont(bold);
        button->setFixedSize(104, 52);
        actions->addWidget(button);
        return button;
    };
    StartMoveButton = actionButton("StartMoveButton", "Start");
    UVClearButton = actionButton("UVClearButton", "UV Zero");
    AbortMoveButton = actionButton("AbortMoveButton", "Stop");
    AbortMoveButton->setEnabled(false);
    actions->addStretch(1);
    // The tag is read at the click, so the group of the last entry touched decides what kind of
    // move starts.
    connect(StartMoveButton, &QToolButton::clicked, this,
            [this] { actStartPrgMoveExecute(StartMoveButtonTag); });
    connect(UVClearButton, &QToolButton::clicked, this, [this] { actStartPrgMoveExecute(mmUVZero); });
    connect(AbortMoveButton, &QToolButton::clicked, this, [this] { actStopPrgMoveExecute(); });

    // The sheet's layout (made by the frame) holds the speed label and bar: entries go first,
    // the buttons last.
    auto *sheetLayout = static_cast<QBoxLayout *>(prgMove->layout());
    sheetLayout->insertWidget(0, entryBox, 1);
    sheetLayout->addLayout(actions);
    MoveSpeedLabel->setFont(bold);
    MoveSpeedLabel->setMinimumWidth(28);
    MoveSpeedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PrgMoveSpeedTrackBar->setValue(5);
    // Called directly, because setValue signals nothing if the bar already stands at 5.
    actTrackBarChangeExecute(0);

    // Zero verification.
    QWidget *zeroVer = MoveWinPageControl->Sheet("ZeroVerTabSheet");
    auto *zeroLayout = new QVBoxLayout(zeroVer);
    zeroLayout->setContentsMargins(8, 6, 8, 6);
    ZeroRadioGroup = MakeNamed<QGroupBox>("ZeroRadioGroup", zeroVer, QStringLiteral("Select Axis To Zero"));
    ZeroRadioGroup->setFont(bold);
    auto *zeroRow = new QHBoxLayout(ZeroRadioGroup);
    ZeroRadioItems = new QButtonGroup(ZeroRadioGroup);
    // The radio's id is the axis number that actStartZeroVerExecute hands to the search.
    for (int i = 0; i < 5; ++i) {
        auto *radio = new QRadioButton(QString(QLatin1Char(AxisLetters[i])), ZeroRadioGroup);
        radio->setObjectName(QStringLiteral("ZeroRadioGroupItem%1").arg(i));
        radio->setMinimumHeight(40);
        ZeroRadioItems->addButton(radio, i);
        zeroRow->addWidget(radio);
    }
    ZeroRadioItems->button(0)->setChecked(true);
    auto *zeroActions = new QHBoxLayout;
    const auto zeroButton = [&](const char *name, const char *text) {
        auto *button = MakeNamed<QToolButton>(name, zeroVer);
        button->setText(QString::fromLatin1(text));
        button->setFont(bold);
        button->setFixedSize(104, 52);
        zeroActions->addWidget(button);
        return button;
    };
    ZeroVerStartButton = zeroButton("ZeroVerStartButton", "Start");
    ZeroVerAbortButton = zeroButton("ZeroVerAbortButton", "Stop");
    ZeroVerAbortButton->setEnabled(false);
    zeroActions->addStretch(1);
    connect(ZeroVerStartButton, &QToolButton::clicked, this, [this] { actStartZeroVerExecute(); });
    connect(ZeroVerAbortButton, &QToolButton::clicked, this, [this] { actStopZeroVerExecute(); });
    zeroLayout->addWidget(ZeroRadioGroup);
    zeroLayout->addLayout(zeroActions);
    zeroLayout->addStretch(1);

    // Fast zero, under the work read-out.
    if (auto *coor = findChild<QFrame *>(QStringLiteral("MoveCoorPanel"))) {
        auto *grid = static_cast<QGridLayout *>(coor->layout());
        const char *const names[4] = {"XZeroSpeedButton", "YZeroSpeedButton", "UZeroSpeedButton",
                                      "VZeroSpeedButton"};
        // Taken once before the loop, since adding the first button raises the row count and the
        // next ones would each land a row lower.
        const int row = grid->rowCount();
        for (int i = 0; i < 4; ++i) {
            auto *button = MakeNamed<QToolButton>(names[i], coor);
            button->setText(QStringLiteral("Zero"));
            button->setToolTip(QStringLiteral("%1 coordinate zero").arg(QLatin1Char(AxisLetters[i])));
            button->setMinimumWidth(60);
            connect(button, &QToolButton::clicked, this, [this, i] { FastZeroButtonClick(i); });
            FastZeroButtons[size_t(i)] = button;
            // Column i + 1 leaves the first column of the row free.
            grid->addWidget(button, row, i + 1, Qt::AlignHCenter);
        }
    }

    connect(ExitButton, &QToolButton::clicked, this, [this] { actSystemCloseExecute(); });
    Hooks.SetMoveBusyState = [this](int kind) { SetMoveBusyState(kind); };
    Hooks.ResetMoveButtons = [this](int kind) { ResetMoveButtons(kind); };
}

// ---- Entries --------------------------------------------------------------------------------

void TMainFrm::PrgMoveAxisEntry(int tag) {
    // Opens or commits one entry, depending on whether its button is down. A commit takes the
    // typed value and recalculates the coupled entries in all three groups, so that they describe
    // the same move.
    if (tag < 0 || tag >= MoveEntryCount)
        return;
    // A work entry also selects the distance mode, because the coupling turns it into distances.
    // Only an absolute entry makes Start use the absolute fields.
    StartMoveButtonTag = MoveGroupOf(tag) == TMoveGroup::Absolute ? mmAbsolute : mmDistance;
    const std::array<QLabel *, 5> *panelsOf[3] = {&MoveACPanels, &MoveWCPanels, &MoveADPanels};
    const std::array<QLineEdit *, 5> *editsOf[3] = {&MoveACEdits, &MoveWCEdits, &MoveADEdits};
    const int g = int(MoveGroupOf(tag)), a = MoveAxisOf(tag);
    QLabel *panel = (*panelsOf[g])[size_t(a)];
    QLineEdit *edit = (*editsOf[g])[size_t(a)];
    if (MoveEntryButtons[size_t(tag)]->isChecked()) {
        // Typing starts from the value on the panel, fully selected, so the first key replaces it.
        edit->setText(panel->text());
        edit->setVisible(true);
        SetWidgetColor(panel, EditingColor);
        edit->setFocus();
        edit->selectAll();
        return;
    }
    edit->setVisible(false);
    SetWidgetColor(panel, RestingColor);
    double value = 0;
    const std::string typed = edit->text().toStdString();
    // The limits are tested on the text as typed, before it is rounded or passed on to the other
    // groups.
    if (CheckTypedNumber(typed, -CoordLimit, CoordLimit, value) == TTypedNumber::OutOfRange) {
        if (WarningBox)
            WarningBox(OutOfRangeText(Trim(typed), RangeText(-CoordLimit, CoordLimit, 5)));
        // The entry opens again on the typed text, for correction.
        MoveEntryButtons[size_t(tag)]->setChecked(true);
        edit->setVisible(true);
        SetWidgetColor(panel, EditingColor);
        edit->setFocus();
        return;
    }
    // Text that is no number drops the entry: the edit is already hidden and the panel still shows
    // its earlier value.
    if (!ParseCoordRounded(typed, value))
        return;

    TMoveEntryInput in;
    in.Tag = tag;
    in.Value = toMicrometres(value);
    // One position reading serves both the machine and the work values, so they belong together
    // even if the axes are moving.
    in.Machine = CurrentPosition();
    in.Work = WorkPosition(in.Machine, MainWinWorkCoorPanelTag);
    // The state of the other entries is taken from the panels, which hold committed values, and
    // not from the edits. Unreadable text counts as 0.
    const auto read = [](const std::array<QLabel *, 5> &panels, std::array<int32_t, 5> &out) {
        for (size_t i = 0; i < 5; ++i)
            out[i] = toMicrometres(TextToFloatDef(panels[i]->text().toStdString(), 0));
    };
    read(MoveACPanels, in.Absolute);
    read(MoveWCPanels, in.WorkPanel);
    read(MoveADPanels, in.Distance);
    const TMoveEntryCoupling c = CoupleMoveEntry(in, rotatePair);

    // The typed entry shows the number as typed, not as rounded to micrometres: 1.00001 stays so,
    // although it moves 25400 micrometres. If the coupling also returns a value for this entry,
    // the loop below replaces it.
    const QString committed = QString::fromStdString(Format("%10.5f", value));
    panel->setText(committed);
    edit->setText(committed);
    for (int group = 0; group < 3; ++group) {
        const auto &values = group == 0 ? c.Absolute : group == 1 ? c.Work : c.Distance;
        for (size_t i = 0; i < 5; ++i) {
            // The coupling fills in just the entries it changes. An empty one keeps its text.
            if (!values[i])
                continue;
            QLineEdit *e = (*editsOf[group])[i];
            e->setText(QString::fromStdString(FormatCoor(*values[i])));
            (*panelsOf[group])[i]->setText(e->text());
        }
    }
    QLabel *distance = MoveADPanels[size_t(a)];
    // The colour tells whether this axis will move. A distance field that has the focus keeps its
    // editing colour, unless the commit came from the distance group itself.
    if (MoveGroupOf(tag) == TMoveGroup::Distance || !MoveADEdits[size_t(a)]->hasFocus())
        SetWidgetColor(distance, c.Delta != 0 ? ChangedColor : RestingColor);
}

// Releases the button before the call, so that PrgMoveAxisEntry takes its committing branch.
// setChecked raises no clicked, so the entry is handled once.
void TMainFrm::CommitMoveEntry(int key, int tag) {
    if (key != EnterKey || tag < 0 || tag >= MoveEntryCount)
        return;
    MoveEntryButtons[size_t(tag)]->setChecked(false);
    PrgMoveAxisEntry(tag);
}

void TMainFrm::DropOpenMoveEntries() {
    const std::array<QLineEdit *, 5> *editsOf[3] = {&MoveACEdits, &MoveWCEdits, &MoveADEdits};
    for (int tag = 0; tag < MoveEntryCount; ++tag) {
        // Makes a call harmless before buildMovePage has filled the buttons.
        if (!MoveEntryButtons[size_t(tag)])
            continue;
        // Up first: the edit losing the focus then takes nothing.
        MoveEntryButtons[size_t(tag)]->setChecked(false);
        (*editsOf[int(MoveGroupOf(tag))])[size_t(MoveAxisOf(tag))]->setVisible(false);
    }
}

// Turns the typed fields into the distances for the driver. One bad axis refuses the whole move,
// with the limits in the message if the number was out of range and the general text otherwise.
bool TMainFrm::BuildMoveVector(int mode, TAxisCoor &vector) {
    vector = {};
    std::array<int32_t, 5> distance{}, absolute{};
    std::string refused = "Input data error!";
    const auto read = [&refused](const std::array<QLineEdit *, 5> &edits, std::array<int32_t, 5> &out) {
        for (size_t i = 0; i < 5; ++i) {
            double value = 0;
            const std::string typed = edits[i]->text().toStdString();
            const TTypedNumber check = CheckTypedNumber(typed, -CoordLimit, CoordLimit, value);
            if (check == TTypedNumber::OutOfRange)
                refused = OutOfRangeText(Trim(typed), RangeText(-CoordLimit, CoordLimit, 5));
            if (check != TTypedNumber::Ok)
                return false;
            out[i] = toMicrometres(value);
        }
        return true;
    };
    // A mode that is neither distance nor absolute, such as the UV zero, needs no typed fields.
    // Both arrays then stay at zero, and MoveVectorOf works from the mode and the present
    // position.
    const bool ok = mode == mmDistance   ? read(MoveADEdits, distance)
                    : mode == mmAbsolute ? read(MoveACEdits, absolute)
                                         : true;
    if (!ok || !MoveVectorOf(mode, distance, absolute, CurrentPosition(), rotatePair, vector)) {
        if (WarningBox)
            WarningBox(refused);
        return false;
    }
    return true;
}

// The fields are checked before the page goes busy, so a refused input leaves the buttons usable.
// The start position is stored before the driver starts, as GetMoveDelta measures from it.
void TMainFrm::actStartPrgMoveExecute(int mode) {
    actMsgResetExecute();
    TAxisCoor vector{};
    if (!BuildMoveVector(mode, vector))
        return;
    SetMoveBusyState(1);
    MoveStartPos = CurrentPosition();
    if (TWdmDriver *driver = MachineDriver()) {
        // The number runs against the bar: the further up the bar, the smaller the number sent.
        // With a maximum of 20 and the bar at 5 it would be 15.
        driver->SetSpeed(PrgMoveSpeedTrackBar->maximum() - PrgMoveSpeedTrackBar->value());
        driver->StartMove(vector, false, GetUserRotateOn(GetCurrentUserCoor()));
    }
}

// Serves the Stop of this sheet and of the base-point sheet. The page returns to idle even if
// there is no driver to stop.
void TMainFrm::actStopPrgMoveExecute() {
    if (TWdmDriver *driver = MachineDriver())
        driver->Stop();
    CurrentMsg = 3;
    SetMoveBusyState(0);
}

// The way covered since MoveStartPos was last stored. The program, base-point and laser-test
// starts store it, so a start that does not do so would be measured from an older point.
void TMainFrm::GetMoveDelta(TAxisCoor &delta) const {
    const TAxisCoor pos = CurrentPosition();
    delta = MakeAxisCoor(pos.X - MoveStartPos.X, pos.Y - MoveStartPos.Y, pos.U - MoveStartPos.U,
                         pos.V - MoveStartPos.V, pos.Z - MoveStartPos.Z);
}

bool TMainFrm::IsMoveMessageMuted(int /*code*/) const {
    return false;
}

// ---- Busy state -----------------------------------------------------------------------------

void TMainFrm::applyButtonStates(const TButtonStates &states) {
    // A name that finds no widget is passed over, so a table may list buttons that are not built.
    // A misspelt name goes unnoticed for the same reason.
    for (const TButtonState &s : states)
        if (QWidget *w = findChild<QWidget *>(QString::fromLatin1(s.Name)))
            w->setEnabled(s.Enabled);
}

// This and the seven setters below switch the buttons of one operation alone. The pendant, the
// page buttons and the read-outs are left to SetMoveBusyState.
void TMainFrm::SetPrgMoveButtonsBusy() {
    applyButtonStates(MoveOperationButtons(TMoveOperation::PrgMove, true));
}
void TMainFrm::SetPrgMoveButtonsIdle() {
    applyButtonStates(MoveOperationButtons(TMoveOperation::PrgMove, false));
}
void TMainFrm::SetAlignButtonsBusy() {
    applyButtonStates(MoveOperationButtons(TMoveOperation::Align, true));
}
void TMainFrm::SetAlignButtonsIdle() {
    applyButtonStates(MoveOperationButtons(TMoveOperation::Align, false));
}
void TMainFrm::SetZeroVerButtonsBusy() {
    applyButtonStates(MoveOperationButtons(TMoveOperation::ZeroVer, true));
}
void TMainFrm::SetZeroVerButtonsIdle() {
    applyButtonStates(MoveOperationButtons(TMoveOperation::ZeroVer, false));
}
void TMainFrm::SetLaserTestButtonsBusy() {
    applyButtonStates(MoveOperationButtons(TMoveOperation::LaserTest, true));
}
void TMainFrm::SetLaserTestButtonsIdle() {
    applyButtonStates(MoveOperationButtons(TMoveOperation::LaserTest, false));
}

// Locks or frees the page: 0 is idle, and the starts in these sheets pass 1 for a program or
// base-point move, 3 for zero verification and 4 for the taper test. Each start needs a later call
// with 0, or the page stays locked.
void TMainFrm::SetMoveBusyState(int kind) {
    UpdateCoordinateDisplays(CurrentPosition());
    const bool idle = kind == 0;
    // A cut that runs or waits keeps what the Run page set for its own buttons.
    const bool cutHolds = IsCutRunning() || RunCutThread != nullptr;
    EnableHandPanel(idle);
    for (QWidget *w :
         std::initializer_list<QWidget *>{RunButton, RunButtonCaption, SetButton, SetButtonCaption})
        w->setEnabled(idle);
    std::vector<TButtonState> common = {{"BPFigureButton", idle}};
    // Going busy switches these off in any case. Going idle switches them on only if no cut holds
    // the machine, since otherwise the end of a move would reopen Exit and the file buttons during
    // a cut.
    if (!idle || !cutHolds) {
        ExitButton->setEnabled(idle);
        common.push_back({"BtnEditorFileCut", idle});
        common.push_back({"BtnGraphFileCut", idle});
    }
    if (idle) {
        // The return to idle also ends the wire mode and its lamp on the pendant, if there is one.
        if (THandPanel *panel = MachineHandPanel()) {
            panel->SetWire(false);
            panel->SetWireLamp(false);
        }
        // Looked up by name, which gives null while the base-point sheet has not been built.
        if (QWidget *stop = findChild<QWidget *>(QStringLiteral("BasePointMoveStopButton")))
            stop->setVisible(false);
        common.push_back({"TestTaperStartButton", true});
    }
    applyButtonStates(common);
    // Applied last, so the table for this kind wins where it names a button already set above.
    applyButtonStates(MoveBusyButtons(kind));
}

// Restores the idle button table only, leaving the pendant, the Exit button and the read-outs as
// they are. Any kind other than 0 does nothing.
void TMainFrm::ResetMoveButtons(int kind) {
    if (kind == 0)
        applyButtonStates(MoveBusyButtons(0));
}

// ---- Zero verification and fast zero --------------------------------------------------------

void TMainFrm::actStartZeroVerExecute() {
    // Only the answer 1 goes on. The cut is checked after the dialog closes and not before,
    // because the state may change while the question stands open.
    if (ShowSystemDlg(*SystemDlgFrm,
                      "Make sure to fixture location before the zero, that it does not hinder the zero.",
                      0) != 1)
        return;
    // A cut that runs or waits owns the machine: the search would not start.
    if (IsCutRunning() || RunCutThread)
        return;
    SetMoveBusyState(3);
    actMsgResetExecute();
    // An id of -1 would turn into 255 in the cast, so it falls back to axis 0.
    const int axis = std::max(0, ZeroRadioItems->checkedId());
    AlignUnit::StartZeroVerify(uint8_t(axis));
    // Keeps the axis that was started, as the radio may be changed afterwards.
    ZeroVerStartButtonTag = axis;
}

void TMainFrm::actStopZeroVerExecute() {
    // The reset comes before CurrentMsg is set, so that it cannot touch the number written for
    // this stop.
    actMsgResetExecute();
    AlignUnit::StopZeroVerify();
    CurrentMsg = 27;
    SetMoveBusyState(0);
}

void TMainFrm::FastZeroButtonClick(int tag) {
    if (tag < 0 || tag > 3)
        return;
    // In a turned frame a work coordinate depends on both axes of its pair, so one cannot be
    // zeroed alone. The pair is X with Y or U with V: tag 3 gives first = 2 and zeroes axes 2 and
    // 3.
    if (GetUserRotateOn(GetCurrentUserCoor())) {
        const int first = tag < 2 ? 0 : 2;
        SetWorkZeroAxis(first);
        SetWorkZeroAxis(first + 1);
    } else {
        SetWorkZeroAxis(tag);
    }
}

// ---- Pendant and close ----------------------------------------------------------------------

void TMainFrm::PanelStartCut() {
    // The pendant can start a cut only while the Run page and its cut sheet are both in front. On
    // another page the key does nothing, and the Run page must also report its start as enabled.
    const bool runCutShown = MainWinPageControl->ActivePage() == MainWinPageControl->Sheet(pgRunWin) &&
                             RunWinPageControl->ActivePage() == RunWinPageControl->Sheet("RunCutTabSheet");
    if (runCutShown && ask(Hooks.RunCutStartEnabled) && Hooks.RunCutStart)
        Hooks.RunCutStart();
}

// Pause has no page condition, unlike the start, so a running cut can be halted whichever page is
// in front.
void TMainFrm::PanelPauseCut() {
    if (ask(Hooks.RunCutPauseEnabled) && Hooks.RunCutPause)
        Hooks.RunCutPause();
}

void TMainFrm::actSystemCloseExecute() {
    // Goes through the window's close event, where the closing can still be declined.
    close();
}
