// TMainFrm: the coordinate read-outs of every page, the work frames and their menus, the recent
// files menu and the clock.
#include "mainwindow/frame/MainFrm.h"

#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/CoorUnit.h"
#include "mainwindow/frame/KeyFilter.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/QtUtil.h"
#include "platform/SysUtils.h"

#include <QActionGroup>
#include <QDateTime>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// This order is the index order of the five-label rows and of the value arrays in showAxes and
// ResetMoveEntries: index 0 is X and index 4 is Z. Reordering it here alone would put values under
// the wrong letters. The letters also go into the widget names that makeReadouts forms.
constexpr char Axes[5] = {'X', 'Y', 'U', 'V', 'Z'};
constexpr uint32_t EntryPanelColor = 0xFFBF80;
constexpr uint32_t RotateOnColor = 0x0000FF;
constexpr uint32_t RotateOffColor = 0xC0C0C0;

// Pairs label i with value i, so a row has to be filled in the order of Axes, as makeReadouts
// does. A null slot is skipped, which lets a row be shown before it is built or when it lacks an
// axis.
void showAxes(const TMainFrm::TReadoutRow &labels, const TAxisCoor &pos) {
    const int32_t values[5] = {pos.X, pos.Y, pos.U, pos.V, pos.Z};
    for (size_t i = 0; i < labels.size(); ++i)
        if (labels[i])
            labels[i]->SetCaption(FormatCoor(values[i]));
}

QFont readoutFont(int pointSize) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    font.setBold(true);
    return font;
}

// Five read-outs named by the pattern ("Move%cCoorLabel"), placed in a grid row or column.
TMainFrm::TReadoutRow makeReadouts(const char *pattern, QWidget *parent, QGridLayout *grid, int row,
                                   int column, bool vertical, int pointSize) {
    TMainFrm::TReadoutRow labels{};
    const QFont font = readoutFont(pointSize);
    const QFontMetrics metrics(font);
    for (int i = 0; i < 5; ++i) {
        // The pattern must hold exactly one %c, which takes the axis letter: "Move%cCoorLabel"
        // gives "MoveXCoorLabel" for i = 0 and "MoveZCoorLabel" for i = 4.
        auto *label = new TLabelEx(QString::asprintf(pattern, Axes[i]), parent);
        label->setFont(font);
        label->SetDecimal(5);
        // Room for ten character cells, each a digit's width plus 2 pixels, and a margin of 4.
        // With a digit 12 pixels wide that is (12 + 2) * 10 + 4 = 144, so the grid keeps its width
        // while values change.
        label->setMinimumSize((metrics.horizontalAdvance(QLatin1Char('0')) + 2) * 10 + 4,
                              metrics.height() + 4);
        label->SetCaption(FormatCoor(0));
        labels[size_t(i)] = label;
        if (vertical)
            grid->addWidget(label, row + i, column);
        else
            grid->addWidget(label, row, column + i);
    }
    return labels;
}

// Places the axis letters along the same direction as makeReadouts places its labels. The two
// calls for a grid must agree: a horizontal header in row 0, column 1 belongs to read-outs
// starting in column 1, and a vertical one shares their starting row.
void addAxisHeaders(QWidget *parent, QGridLayout *grid, int row, int column, bool vertical, int pointSize) {
    for (int i = 0; i < 5; ++i) {
        auto *label = new QLabel(QString(QLatin1Char(Axes[i])), parent);
        label->setFont(readoutFont(pointSize));
        label->setAlignment(Qt::AlignCenter);
        if (vertical)
            grid->addWidget(label, row + i, column);
        else
            grid->addWidget(label, row, column + i);
    }
}

QLabel *caption(const QString &text, QWidget *parent, int pointSize = 11) {
    auto *label = new QLabel(text, parent);
    label->setFont(readoutFont(pointSize));
    return label;
}

} // namespace

// ---- Building ------------------------------------------------------------------------------------

void TMainFrm::buildReadoutPages() {
    // Move page: machine and work read-outs above the sheets.
    QWidget *moveWin = MainWinPageControl->Sheet("MoveWinTabSheet");
    // Row 0 of this grid holds the letters, row 1 the machine values and row 2 the work values.
    // Column 0 is kept for the caption and the frame button, which is why letters and read-outs
    // start in column 1.
    auto *movePanel = MakeNamed<QFrame>("MoveCoorPanel", moveWin);
    auto *moveGrid = new QGridLayout(movePanel);
    moveGrid->setContentsMargins(8, 4, 8, 4);
    addAxisHeaders(movePanel, moveGrid, 0, 1, false, 12);
    moveGrid->addWidget(caption(QStringLiteral("Machine"), movePanel), 1, 0);
    MoveCoorLabels = makeReadouts("Move%cCoorLabel", movePanel, moveGrid, 1, 1, false, 14);
    MoveWinWorkCoorButton = MakeNamed<QToolButton>("MoveWinWorkCoorButton", movePanel);
    MoveWinWorkCoorButton->setText(QStringLiteral(" Work Coor 1"));
    moveGrid->addWidget(MoveWinWorkCoorButton, 2, 0);
    MoveWCoorLabels = makeReadouts("Move%cWCoorLabel", movePanel, moveGrid, 2, 1, false, 14);
    for (TLabelEx *label : MoveWCoorLabels)
        SetTextColor(label, 0x0000C0);
    // Index 0 puts the panel above what the sheet's layout already holds. The cast is unchecked,
    // so the sheet must already have a QVBoxLayout; the Run page and its cut sheet rely on the
    // same.
    static_cast<QVBoxLayout *>(moveWin->layout())->insertWidget(0, movePanel);

    // The program-move entries are the Move page's own (MainFrmMove.cpp).

    // Run page: title with the file name and the recent files, cut read-outs, large and small ones.
    QWidget *runWin = MainWinPageControl->Sheet("RunWinTabSheet");
    RunTitlePanel = MakeNamed<QFrame>("RunTitlePanel", runWin);
    auto *titleRow = new QHBoxLayout(RunTitlePanel);
    titleRow->setContentsMargins(8, 2, 8, 2);
    RunFileNameLabel = MakeNamed<TElideLabel>("RunFileNameLabel", RunTitlePanel);
    RunFileNameLabel->setFont(readoutFont(11));
    RecentOpenFileButton = MakeNamed<QToolButton>("RecentOpenFileButton", RunTitlePanel);
    RecentOpenFileButton->setText(QStringLiteral("Recent"));
    // The stretch of 1 gives the spare width to the file name, while the button keeps its own size
    // at the right.
    titleRow->addWidget(RunFileNameLabel, 1);
    titleRow->addWidget(RecentOpenFileButton);
    static_cast<QVBoxLayout *>(runWin->layout())->insertWidget(0, RunTitlePanel);

    QWidget *runCut = RunWinPageControl->Sheet("RunCutTabSheet");
    auto *cutPanel = MakeNamed<QFrame>("RunCutCoorPanel", runCut);
    auto *cutGrid = new QGridLayout(cutPanel);
    cutGrid->setContentsMargins(8, 4, 8, 4);
    addAxisHeaders(cutPanel, cutGrid, 0, 1, false, 12);
    CoorTypeSwitchButton = MakeNamed<QToolButton>("CoorTypeSwitchButton", cutPanel);
    CoorTypeSwitchButton->setText(QStringLiteral(" Work Coor 1"));
    cutGrid->addWidget(CoorTypeSwitchButton, 1, 0);
    RunCutCoorLabels = makeReadouts("RunCut%cCoorLabel", cutPanel, cutGrid, 1, 1, false, 14);
    static_cast<QVBoxLayout *>(runCut->layout())->insertWidget(0, cutPanel);

    QWidget *large = RunCoorPageControl->Sheet("RunLargeCoorTabSheet");
    // Unlike the sheets above, this one gets its layout here, so it must not have one already: Qt
    // refuses a second layout on a widget.
    auto *largeGrid = new QGridLayout(large);
    LargeCoorTypeLabel = MakeNamed<QLabel>("LargeCoorTypeLabel", large, QStringLiteral("ABS Coor"));
    LargeCoorTypeLabel->setFont(readoutFont(14));
    largeGrid->addWidget(LargeCoorTypeLabel, 0, 0, 1, 2);
    addAxisHeaders(large, largeGrid, 1, 0, true, 28);
    RunLargeCoorLabels = makeReadouts("RunLarge%cCoorLabel", large, largeGrid, 1, 1, true, 30);
    // The axes fill rows 1 to 5 and columns 0 and 1. The empty column 2 and row 6 take the spare
    // space, which keeps the read-outs together at the top left.
    largeGrid->setColumnStretch(2, 1);
    largeGrid->setRowStretch(6, 1);

    QWidget *info = RunCutInfoPageControl->Sheet("InfoTabSheet");
    auto *smallGrid = new QGridLayout(info);
    addAxisHeaders(info, smallGrid, 0, 1, false, 10);
    // A row of this table is a name pattern, a caption and the member that receives the labels. A
    // null caption marks the row that gets a frame button in place of fixed text. The order of the
    // entries is the order on screen.
    const struct {
        const char *pattern, *text;
        TReadoutRow *row;
    } smallRows[] = {{"CutSmallAbsCoor%c", "ABS", &CutSmallAbsCoor},
                     {"CutSmallPartCoor%c", "Inc", &CutSmallPartCoor},
                     {"CutSmallProgCoor%c", "Prog", &CutSmallProgCoor},
                     {"CutSmallUserCoor%c", nullptr, &CutSmallUserCoor},
                     {"CutSmallStartCoor%c", "Start", &CutSmallStartCoor},
                     {"CutSmallBPCoor%c", "Break", &CutSmallBPCoor}};
    int smallRow = 1;
    for (const auto &r : smallRows) {
        if (r.text) {
            smallGrid->addWidget(caption(QString::fromLatin1(r.text), info, 10), smallRow, 0);
        } else {
            CutSmallWorkCoorButton = MakeNamed<QToolButton>("CutSmallWorkCoorButton", info);
            CutSmallWorkCoorButton->setText(QStringLiteral(" Work Coor 1"));
            smallGrid->addWidget(CutSmallWorkCoorButton, smallRow, 0);
        }
        *r.row = makeReadouts(r.pattern, info, smallGrid, smallRow, 1, false, 11);
        ++smallRow;
    }
    // After the six entries smallRow is 7, the first empty row, and its stretch pushes the
    // read-outs to the top.
    smallGrid->setRowStretch(smallRow, 1);

    // The Coor sheet: the program's coordinates under the frame the program chose.
    auto *progGrid = new QGridLayout(PrgCoorGroupBox);
    addAxisHeaders(PrgCoorGroupBox, progGrid, 0, 0, false, 12);
    PrgCoorLabels = makeReadouts("PrgCoor%cLabel", PrgCoorGroupBox, progGrid, 1, 0, false, 12);

    // The simulated run's read-out; the Graph page places its box.
    SimRunCoorBox = MakeNamed<QGroupBox>("SimRunCoorBox", FileWinPageControl->Sheet("FileGraphTabSheet"));
    SimRunCoorBox->setTitle(QStringLiteral("Coordinate(G54)"));
    auto *simGrid = new QGridLayout(SimRunCoorBox);
    simGrid->setContentsMargins(4, 2, 4, 2);
    addAxisHeaders(SimRunCoorBox, simGrid, 0, 0, true, 11);
    SimRunCoorLabels = makeReadouts("SimRun%cCoorLabel", SimRunCoorBox, simGrid, 0, 1, true, 12);

    // Has to come last: it connects the buttons made above, and a connect on a button that does
    // not exist yet would fail.
    buildFrameMenus();
}

// Builds the three popup menus once and wires the buttons that open them. MainWinWorkCoorButton
// and CoorRotateBtn are not made in buildReadoutPages, so they must exist before this runs.
void TMainFrm::buildFrameMenus() {
    WorkCoorIndexPopupMenu = MakeWorkFrameMenu(this, QStringLiteral(" Work Coor %1"), WorkCoorMenuItems,
                                               [this](int tag) { actWorkCoorIndexMenuClickExecute(tag); });
    // Matches the initial " Work Coor 1" on the buttons. setChecked does not emit triggered, so a
    // menu handler connected to that signal does not run during building.
    WorkCoorMenuItems[0]->setChecked(true);

    RunCutCoorSwitchPopupMenu = new QMenu(this);
    RunCutCoorSwitchPopupMenu->setObjectName("RunCutCoorSwitchPopupMenu");
    auto *kinds = new QActionGroup(RunCutCoorSwitchPopupMenu);
    const char *const captions[8] = {" ABS Coor",    " Prog Coor ",  " Inc Coor",    " Work Coor 1",
                                     " Work Coor 2", " Work Coor 3", " Work Coor 4", " Work Coor 5"};
    // Tags count from 1 and array slots from 0. Tags 1 to 3 are the ABS, Prog and Inc kinds, and
    // tags 4 to 8 are work frames 1 to 5, so frame n has tag n + 3 and slot n + 2. The handlers
    // below depend on this layout.
    for (int tag = 1; tag <= 8; ++tag) {
        QAction *item = RunCutCoorSwitchPopupMenu->addAction(QString::fromLatin1(captions[tag - 1]));
        item->setObjectName(QStringLiteral("RunCutCoorSwitchMenuItem%1").arg(tag));
        item->setCheckable(true);
        // An action group is exclusive by default, so checking one entry unchecks the previous one
        // without further code.
        item->setActionGroup(kinds);
        connect(item, &QAction::triggered, this,
                [this, tag] { actRunCutCoorSwitchMenuItemClickExecute(tag); });
        RunCutCoorSwitchMenuItems[size_t(tag - 1)] = item;
    }
    // Slot 3 is tag 4, the entry for work frame 1.
    RunCutCoorSwitchMenuItems[3]->setChecked(true);

    RecentOpenFilePopupMenu = new QMenu(this);
    RecentOpenFilePopupMenu->setObjectName("RecentOpenFilePopupMenu");
    RecentOpenFilePopupMenu->setToolTipsVisible(true);
    // Creates five blank entries that stay for the life of the menu; ShowRecentFiles later changes
    // their text and visibility in place, so the pointers in RecentFiles remain valid.
    for (int i = 1; i <= 5; ++i) {
        QAction *item = RecentOpenFilePopupMenu->addAction(QString());
        item->setObjectName(QStringLiteral("RecentFile%1").arg(i));
        RecentFiles[size_t(i - 1)] = item;
    }
    connect(RecentOpenFileButton, &QToolButton::clicked, this, [this] { actRecentOpenFileExecute(); });

    connect(MainWinWorkCoorButton, &QToolButton::clicked, this,
            [this] { actMainWinWorkCoorButtonClickExecute(0); });
    connect(MoveWinWorkCoorButton, &QToolButton::clicked, this,
            [this] { actMainWinWorkCoorButtonClickExecute(1); });
    connect(CutSmallWorkCoorButton, &QToolButton::clicked, this,
            [this] { actMainWinWorkCoorButtonClickExecute(2); });
    // Opens the menu at the button's lower left corner: its height is the y offset, converted to
    // screen coordinates as popup requires.
    connect(CoorTypeSwitchButton, &QToolButton::clicked, this, [this] {
        RunCutCoorSwitchPopupMenu->popup(
            CoorTypeSwitchButton->mapToGlobal(QPoint(0, CoorTypeSwitchButton->height())));
    });
    connect(CoorRotateBtn, &QToolButton::clicked, this, [this] { CoorRotateBtnClick(); });
}

// ---- Read-outs ----------------------------------------------------------------------------------

TAxisCoor TMainFrm::CurrentPosition() const {
    // Zeroed first, so without a driver the caller gets 0 on all axes rather than undefined
    // values.
    TAxisCoor pos{};
    if (TWdmDriver *driver = MachineDriver())
        driver->GetPosition(pos);
    return pos;
}

namespace {
// Gathers what ReadoutValues needs into one snapshot: the position, the selected work frame, the
// start data of a running cut and the start point of the loaded path. Parts that do not apply keep
// the defaults of TReadoutSources.
TReadoutSources sourcesOf(const TMainFrm &frm, const TAxisCoor &pos) {
    TReadoutSources s;
    s.Position = pos;
    s.WorkFrame = frm.MainWinWorkCoorPanelTag;
    // Both tests are needed: the running state alone does not guarantee a thread object, and the
    // thread is dereferenced below. If either fails, the cut data is left at its defaults.
    if (IsCutRunning() && frm.RunCutThread) {
        s.Cut.Running = true;
        s.Cut.StartRecord = frm.RunCutThread->GetStartRecord();
        frm.RunCutThread->GetStartXY(s.Cut.StartX, s.Cut.StartY);
        frm.RunCutThread->GetStartUV(s.Cut.StartU, s.Cut.StartV);
    }
    if (frm.RunPath)
        frm.RunPath->GetStartPoint(s.ProgramStart);
    return s;
}
} // namespace

// Spreads one position over the pages, so that all of them show the same moment. The start, break
// point and simulation read-outs are not refreshed here; they change through their own methods.
// The call also refills the move entries, replacing any text typed into them.
void TMainFrm::UpdateCoordinateDisplays(const TAxisCoor &pos) {
    ShowMoveCoordinates(pos);
    ShowRunCutCoordinates(pos);
    ShowRunLargeCoordinates(pos);
    ShowRunSmallCoordinates(pos);
    ShowHomeCoordinates(pos);
    ResetMoveEntries(pos);
    if (THandPanel *panel = MachineHandPanel())
        panel->SendPosition(pos, false);
}

void TMainFrm::ShowHomeCoordinates(const TAxisCoor &pos) {
    showAxes(MainWinCoorLabels, pos);
    showAxes(MainWinUserCoors, WorkPosition(pos, MainWinWorkCoorPanelTag));
}

void TMainFrm::ShowMoveCoordinates(const TAxisCoor &pos) {
    showAxes(MoveCoorLabels, pos);
    showAxes(MoveWCoorLabels, WorkPosition(pos, MainWinWorkCoorPanelTag));
}

void TMainFrm::ShowRunCutCoordinates(const TAxisCoor &pos) {
    // The tag set by the switch menu selects the frame. For a tag that maps to Unchanged the
    // labels keep their last text instead of being cleared.
    const TReadoutFrame frame = RunCutFrameOfTag(CoorTypeSwitchButtonTag);
    if (frame != TReadoutFrame::Unchanged)
        showAxes(RunCutCoorLabels, ReadoutValues(frame, sourcesOf(*this, pos)));
}

void TMainFrm::ShowRunLargeCoordinates(const TAxisCoor &pos) {
    // Works like the cut read-out but follows its own tag, so choosing another kind in the switch
    // menu does not change the large display.
    const TReadoutFrame frame = RunLargeFrameOfTag(LargeCoorTypeLabelTag);
    if (frame != TReadoutFrame::Unchanged)
        showAxes(RunLargeCoorLabels, ReadoutValues(frame, sourcesOf(*this, pos)));
}

void TMainFrm::ShowRunSmallCoordinates(const TAxisCoor &pos) {
    // One snapshot serves all five rows, so they cannot disagree about the cut's state or start
    // data. PrgCoorLabels on the Coor sheet gets the same values as the Prog row.
    const TReadoutSources s = sourcesOf(*this, pos);
    showAxes(CutSmallAbsCoor, ReadoutValues(TReadoutFrame::Machine, s));
    showAxes(CutSmallPartCoor, ReadoutValues(TReadoutFrame::CutWithoutStart, s));
    showAxes(CutSmallProgCoor, ReadoutValues(TReadoutFrame::CutWithStart, s));
    showAxes(PrgCoorLabels, ReadoutValues(TReadoutFrame::CutWithStart, s));
    showAxes(CutSmallUserCoor, ReadoutValues(TReadoutFrame::Work, s));
}

// Takes values that are ready to show: no work frame or cut start is applied, and the text stays
// until the next call.
void TMainFrm::ShowStartPointCoordinates(const TAxisCoor &pos) {
    showAxes(CutSmallStartCoor, pos);
}

void TMainFrm::ShowBreakPointCoordinates(const TAxisCoor &pos) {
    showAxes(CutSmallBPCoor, pos);
}

void TMainFrm::ShowSimulationCoordinates(const TAxisCoor &pos) {
    // Without a preview path the start offsets stay 0 and the position is still shown.
    int32_t x = 0, y = 0, u = 0, v = 0;
    if (PreviewPath) {
        PreviewPath->GetStartXY(x, y);
        PreviewPath->GetStartUV(u, v);
    }
    showAxes(SimRunCoorLabels, SimulationReadout(pos, x, y, u, v));
}

// Fills three groups of entries for each axis: the AC group with the machine value, the WC group
// with the value in the selected work frame and the AD group with 0.
void TMainFrm::ResetMoveEntries(const TAxisCoor &pos) {
    const TAxisCoor work = WorkPosition(pos, MainWinWorkCoorPanelTag);
    const int32_t machineValues[5] = {pos.X, pos.Y, pos.U, pos.V, pos.Z};
    const int32_t workValues[5] = {work.X, work.Y, work.U, work.V, work.Z};
    for (size_t i = 0; i < 5; ++i) {
        const struct {
            QLabel *panel;
            QLineEdit *edit;
            int32_t value;
        } entries[] = {{MoveACPanels[i], MoveACEdits[i], machineValues[i]},
                       {MoveWCPanels[i], MoveWCEdits[i], workValues[i]},
                       {MoveADPanels[i], MoveADEdits[i], 0}};
        for (const auto &e : entries) {
            // A missing panel means that the axis has no entry in this group. Only the panel is
            // tested, so wherever a panel exists its edit must exist too.
            if (!e.panel)
                continue;
            // Trim removes blanks around the formatted number, so the edit, which copies this
            // text, starts with the bare value.
            e.panel->setText(QString::fromStdString(Trim(FormatCoor(e.value))));
            SetWidgetColor(e.panel, EntryPanelColor);
            e.edit->setText(e.panel->text());
        }
    }
}

void TMainFrm::RedrawCoordinateLabels() {
    // The list holds pointers to the rows, so the loop reads the members themselves. Rows that are
    // not built yet hold null labels and are passed over.
    for (const TReadoutRow *row : {&MainWinCoorLabels, &MainWinUserCoors, &MoveCoorLabels, &MoveWCoorLabels,
                                   &RunCutCoorLabels, &RunLargeCoorLabels, &CutSmallAbsCoor,
                                   &CutSmallPartCoor, &CutSmallProgCoor, &CutSmallUserCoor, &PrgCoorLabels})
        for (TLabelEx *label : *row)
            if (label)
                label->RedrawAll();
}

// ---- Work frames ---------------------------------------------------------------------------------

void TMainFrm::ShowUserCoorFrame(int frame) {
    // Sets the frame that later work read-outs use, but refreshes no coordinates and leaves the
    // menus and button captions alone; actWorkCoorIndexMenuClickExecute deals with those.
    MainWinWorkCoorPanelTag = frame;
    CoorRotateBtn->setText(QStringLiteral("R%1").arg(frame));
    double shown = 0;
    // The return value says whether there is an angle to show, and shown is used only then.
    // Otherwise the label is hidden, so an angle from the previous frame does not linger.
    if (ShownRotateAngle(GetUserRotateAngle(frame), shown)) {
        ShowAngleLabel->setText(QString::fromStdString(Format("%.3f", shown)));
        ShowAngleLabel->setVisible(true);
    } else {
        ShowAngleLabel->setVisible(false);
    }
    ShowRotateSwitch(GetUserRotateOn(frame));
}

// Changes only the look of the button; the stored switch is written by ToggleFrameRotation.
// setChecked does not emit clicked, so this cannot start another toggle.
void TMainFrm::ShowRotateSwitch(bool on) {
    CoorRotateBtn->setChecked(on);
    SetTextColor(CoorRotateBtn, on ? RotateOnColor : RotateOffColor);
}

void TMainFrm::ToggleFrameRotation(int frame) {
    double shown = 0;
    // A frame without an angle to show cannot be switched. A click on a checkable button flips it
    // before the handler runs, so the button is set back to unchecked here.
    if (!ShownRotateAngle(GetUserRotateAngle(frame), shown)) {
        CoorRotateBtn->setChecked(false);
        return;
    }
    // The new state is the opposite of the stored flag, not of the button, which the click may
    // already have changed.
    const bool on = !GetUserRotateOn(frame);
    ShowRotateSwitch(on);
    // Stored before the refresh, so that the read-outs are computed with the new switch state.
    SetUserRotateOn(frame, on);
    UpdateCoordinateDisplays(CurrentPosition());
}

void TMainFrm::CoorRotateBtnClick() {
    ToggleFrameRotation(MainWinWorkCoorPanelTag);
}

void TMainFrm::actMainWinWorkCoorButtonClickExecute(int tag) {
    // All three points are relative to MainWinWorkCoorPanel, whichever button was clicked: tag 0
    // is the main window's button, 1 the Move page's and 2 the small read-outs'. The negative y of
    // the last one opens the menu from above the panel's top edge.
    static const QPoint offsets[3] = {{9, 81}, {12, 83}, {317, -172}};
    if (tag < 0 || tag > 2)
        return;
    WorkCoorIndexPopupMenu->popup(MainWinWorkCoorPanel->mapToGlobal(offsets[tag]));
}

// The common path for choosing a work frame, from either menu. It brings both menus, four buttons,
// the move-end label and the two tags into step before it selects the frame and refreshes. Tags
// outside 1 to 5 change nothing, which also keeps the array indexes in range.
void TMainFrm::actWorkCoorIndexMenuClickExecute(int tag) {
    if (tag < 1 || tag > 5)
        return;
    WorkCoorMenuItems[size_t(tag - 1)]->setChecked(true);
    // For frame 2 this is slot 4, " Work Coor 2", since the first three slots are the other kinds.
    // The matching switch tag set below is 5.
    RunCutCoorSwitchMenuItems[size_t(tag + 2)]->setChecked(true);
    MainWinWorkCoorPanelTag = tag;
    const QString text = WorkCoorMenuItems[size_t(tag - 1)]->text();
    for (QToolButton *button :
         {MainWinWorkCoorButton, MoveWinWorkCoorButton, CoorTypeSwitchButton, CutSmallWorkCoorButton})
        button->setText(text);
    MoveEndCoorLabel->setText(text);
    CoorTypeSwitchButtonTag = tag + 3;
    // Comes before the refresh, so that the work read-outs are computed after the new frame has
    // been selected.
    SelectUserCoor(tag);
    UpdateCoordinateDisplays(CurrentPosition());
}

void TMainFrm::actRunCutCoorSwitchMenuItemClickExecute(int tag) {
    // Work frame entries are passed on, so a choice made here changes the frame for all pages: tag
    // 6 becomes frame 3. Tags 1 to 3 affect only the cut read-out and leave the selected work
    // frame as it is.
    if (tag >= 4 && tag <= 8) {
        actWorkCoorIndexMenuClickExecute(tag - 3);
        return;
    }
    if (tag < 1 || tag > 3)
        return;
    QAction *item = RunCutCoorSwitchMenuItems[size_t(tag - 1)];
    CoorTypeSwitchButtonTag = tag;
    CoorTypeSwitchButton->setText(item->text());
    // The tag must already be set, because ShowRunCutCoordinates reads it to pick the frame. No
    // other read-out depends on this tag, so a full refresh is not needed.
    ShowRunCutCoordinates(CurrentPosition());
    item->setChecked(true);
}

// ---- Small displays -------------------------------------------------------------------------------

void TMainFrm::ShowControllerModel(const char *model) {
    // The text is read as UTF-8; a null pointer gives an empty label.
    ControllerLabel->setText(QString::fromUtf8(model));
}

void TMainFrm::ShowRecentFiles() {
    // Unused slots are no rows of the menu. A long name is elided in the middle within the screen
    // and whole in the row's tool tip; an '&' in a name is shown as it is.
    const QFontMetrics metrics(RecentOpenFilePopupMenu->font());
    // Three quarters of the usable screen width, but at least 200 pixels: 1920 gives 1440. Without
    // a screen the limit is 600.
    const int widest = std::max(200, screen() ? screen()->availableGeometry().width() * 3 / 4 : 600);
    for (int i = 1; i <= 5; ++i) {
        QAction *item = RecentFiles[size_t(i - 1)];
        const QString name = QString::fromStdString(GetRecentFile(i));
        // Eliding comes before doubling the '&'. In the other order the extra characters would
        // count towards the width, and the cut could split a pair and leave a single '&', which Qt
        // takes as a shortcut mark.
        item->setText(metrics.elidedText(name, Qt::ElideMiddle, widest)
                          .replace(QLatin1Char('&'), QStringLiteral("&&")));
        item->setToolTip(name);
        item->setVisible(!name.isEmpty());
    }
}

void TMainFrm::ShowClock() {
    // Hours and minutes only, read at the moment of the call; the panel does not advance by
    // itself, so this has to be called repeatedly.
    TimePanel->setText(QTime::currentTime().toString(QStringLiteral("hh:mm")));
}
