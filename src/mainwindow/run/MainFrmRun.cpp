// TMainFrm: the Run page: loading and compiling the run file, the recent files, the sheets, the cut
// start, the run buttons and the displays of the program and the running cut.
#include "mainwindow/frame/MainFrm.h"

#include "cadcam/FileDialogs.h"
#include "cutting/CutFileInfo.h"
#include "cutting/CutThread.h"
#include "cutting/IsoAnalyser.h"
#include "cutting/IsoPath.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "machine/Hardware.h"
#include "machine/LogUnit.h"
#include "machine/MachineObjects.h"
#include "machine/MachineState.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/CutThreadControl.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/ProgramListModel.h"
#include "mainwindow/frame/QtPathPainter.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/SystemDlg.h"
#include "mainwindow/run/RunUnit.h"
#include "platform/DateTime.h"
#include "platform/FreeMemory.h"
#include "platform/Paths.h"
#include "platform/StallWatch.h"
#include "platform/TextFile.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <future>
#include <system_error>

// The paint box of the run program: the picture and the marker overlay, drawn afresh only when the
// window asks (load, zoom, compile) or the box changed its size.
class TRunPaintBox : public TPathPaintBox {
public:
    // The size handler fits the program into the box less 40 pixels of height, so a box of 600 by
    // 400 gives it 600 by 360. The worker and finishRunLoad use the same 40; if one of them
    // differed, the program would jump in size after a load or a resize. Before the first load
    // RunPath is null: the fit is skipped and the paint fills the box black.
    TRunPaintBox(TMainFrm &frm, QWidget *parent) : TPathPaintBox(QStringLiteral("RunCutPaintBox"), parent) {
        // A new size (the window's first layout included) fits the program again.
        OnResized = [this, &frm] {
            TStallMark mark("RunCutPaintBox");
            if (frm.RunPath && !frm.RunPath->IsEmpty())
                frm.RunPath->FitView(width(), height() - 40);
            frm.RunCutPaintBoxPaint();
        };
    }
};

namespace {
constexpr uint32_t CornerOnColor = 0xFFFFFF;
constexpr uint32_t CornerOffColor = 0x808080;
constexpr uint32_t CornerSignColor = 0x000000;
constexpr uint32_t InfoPanelColor = 0x404040;
constexpr uint32_t InfoTextColor = 0x00FFFF;
constexpr uint32_t ResumePanelColor = 0xB0FFFF;

QToolButton *runButton(const char *name, const QString &text, QWidget *parent, int width = 84,
                       int height = 40) {
    auto *button = MakeNamed<QToolButton>(name, parent);
    button->setText(text);
    button->setFixedSize(width, height);
    return button;
}

// A fixed-pitch font keeps the digits in their columns while a read-out changes during the cut.
QLabel *infoLabel(const char *name, QWidget *parent) {
    auto *label = MakeNamed<TElideLabel>(name, parent);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(9);
    font.setBold(true);
    label->setFont(font);
    SetTextColor(label, InfoTextColor);
    return label;
}

// Runs an action when the watched widget is clicked.
class TClickFilter : public QObject {
public:
    // The watched widget is the filter's parent, so Qt deletes the two together and the caller
    // needs no pointer. The action may capture whatever lives at least as long as that widget.
    TClickFilter(QWidget *watched, std::function<void()> action)
        : QObject(watched), action_(std::move(action)) {
        watched->installEventFilter(this);
    }

protected:
    // Returning false passes the press on to the widget, which still handles it as usual. A double
    // click runs the action once, since Qt reports its second press as a different event type.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::MouseButtonPress && action_)
            action_();
        return false;
    }

private:
    std::function<void()> action_;
};

// Finds widgets this page holds no pointer to. A name that is not found is skipped without a
// message, so a renamed widget would simply no longer be switched.
void setEnabledByName(QWidget *root, const char *name, bool on) {
    if (QWidget *w = root->findChild<QWidget *>(QString::fromLatin1(name)))
        w->setEnabled(on);
}

// The fresh compiler object that a load compiles into; it keeps the options of the one it replaces.
std::unique_ptr<TIsoPath> freshPath(const TIsoPath *old) {
    // A separate object is what lets the worker compile while the window goes on drawing the
    // loaded program; finishRunLoad swaps it in only after a successful compile.
    auto path = std::make_unique<TIsoPath>();
    // The worker draws the picture into this cache, and the window's first paint after the load
    // then takes it from there.
    path->SetPictureCache(true);
    // The work-area test places the program at the machine's position.
    path->SetPositionSource([](TAxisCoor &position) {
        // Without a driver there is no position to report: the callback returns false and leaves
        // the caller's value untouched.
        TWdmDriver *driver = MachineDriver();
        if (!driver)
            return false;
        driver->GetPosition(position);
        return true;
    });
    // On the first load there is no earlier object, and the new one keeps its own default.
    if (old)
        path->SetApplyOffRotate(old->ApplyOffRotate());
    return path;
}
} // namespace

// ---- Building ------------------------------------------------------------------------------------

void TMainFrm::buildRunPage() {
    // Title bar: open, line cut, cut height and the corner-speed sign beside the file name.
    auto *titleRow = static_cast<QHBoxLayout *>(RunTitlePanel->layout());
    RunCutFileNameButton = runButton("RunCutFileNameButton", QStringLiteral("Open"), RunTitlePanel, 64, 30);
    FastCutLineBtn = runButton("FastCutLineBtn", QStringLiteral("Get Line Cut"), RunTitlePanel, 100, 30);
    ComboBoxCutHeight = MakeNamed<QComboBox>("ComboBoxCutHeight", RunTitlePanel);
    for (int i = 0; i < CutHeightItems; ++i)
        ComboBoxCutHeight->addItem(QString::fromStdString(CutHeightItemText(i)));
    ComboBoxCutHeight->setMaxVisibleItems(12);
    // The corner-speed sign lights white (on) or grey (off) on a dark panel of its own.
    auto *cornerSign = MakeNamed<QFrame>("CornerSignPanel", RunTitlePanel);
    SetWidgetColor(cornerSign, CornerSignColor);
    auto *cornerRow = new QHBoxLayout(cornerSign);
    cornerRow->setContentsMargins(6, 2, 6, 2);
    CutInCornerShape = MakeNamed<QFrame>("CutInCornerShape", cornerSign);
    CutInCornerShape->setFixedSize(14, 14);
    CutinCornerLabel = MakeNamed<QLabel>("CutinCornerLabel", cornerSign, QStringLiteral("COR"));
    LabelCorner = MakeNamed<QLabel>("LabelCorner", cornerSign);
    CorSFLabel = MakeNamed<QLabel>("CorSFLabel", cornerSign);
    for (QWidget *w :
         std::initializer_list<QWidget *>{CutInCornerShape, CutinCornerLabel, LabelCorner, CorSFLabel})
        cornerRow->addWidget(w);
    RunLoadingLabel = MakeNamed<QLabel>("RunLoadingLabel", RunTitlePanel, QStringLiteral("Loading..."));
    RunLoadingLabel->setFont(RunFileNameLabel->font());
    // Shown while the panel is disabled for the load: keep it readable.
    QPalette loadingColours = RunLoadingLabel->palette();
    // The disabled text colour is set to the active one, because showRunLoading disables the panel
    // at the same moment as it shows this label.
    loadingColours.setColor(QPalette::Disabled, QPalette::WindowText,
                            loadingColours.color(QPalette::Active, QPalette::WindowText));
    RunLoadingLabel->setPalette(loadingColours);
    RunLoadingLabel->setVisible(false);
    // The order of the two inserts matters: once the button is at 0, the item that was first
    // stands at 1, so the label put at 2 comes directly behind it.
    titleRow->insertWidget(0, RunCutFileNameButton);
    titleRow->insertWidget(2, RunLoadingLabel);
    titleRow->addWidget(FastCutLineBtn);
    titleRow->addWidget(ComboBoxCutHeight);
    titleRow->addWidget(cornerSign);

    // Cut sheet: read-outs on top (built with them), the drawn program with its zoom buttons and the
    // cut information on the left, the cut buttons on the right, the info sheets below.
    QWidget *runCut = RunWinPageControl->Sheet("RunCutTabSheet");
    auto *sheetLayout = static_cast<QVBoxLayout *>(runCut->layout());
    // This takes the info pages out of the layout without deleting them. They are added again
    // below the new middle row, with a stretch of 2 against its 3.
    sheetLayout->removeWidget(RunCutInfoPageControl);
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(4, 0, 4, 0);

    auto *drawColumn = new QVBoxLayout;
    RunCutPaintBox = new TRunPaintBox(*this, runCut);
    drawColumn->addWidget(RunCutPaintBox, 1);
    auto *zoomRow = new QHBoxLayout;
    // The zoom buttons' holder: disabled while a program loads, as the cut buttons' is.
    RunCutZoomGate = MakeNamed<QWidget>("RunCutZoomGate", runCut);
    auto *zoomGateRow = new QHBoxLayout(RunCutZoomGate);
    zoomGateRow->setContentsMargins(0, 0, 0, 0);
    RunCutGaphZoominButton =
        runButton("RunCutGaphZoominButton", QStringLiteral("Zoom in"), RunCutZoomGate, 80, 28);
    RunCutGaphZoomoutButton =
        runButton("RunCutGaphZoomoutButton", QStringLiteral("Zoom out"), RunCutZoomGate, 80, 28);
    RunCutGaphViewAllButton =
        runButton("RunCutGaphViewAllButton", QStringLiteral("Show all"), RunCutZoomGate, 80, 28);
    for (QToolButton *b : {RunCutGaphZoominButton, RunCutGaphZoomoutButton, RunCutGaphViewAllButton})
        zoomGateRow->addWidget(b);
    zoomRow->addWidget(RunCutZoomGate);
    zoomRow->addStretch(1);
    const char *const infoNames[5] = {"RunCutEparButton", "RunCutInfoButton", "RunCutCodeButton",
                                      "RunCutNoteButton", "RunCutCInfoButton"};
    const char *const infoTexts[5] = {"EPAR", "INFO", "CODE", "NOTE", "C-INFO"};
    for (int i = 0; i < 5; ++i) {
        RunCutInfoButtons[size_t(i)] =
            runButton(infoNames[i], QString::fromLatin1(infoTexts[i]), runCut, 60, 28);
        zoomRow->addWidget(RunCutInfoButtons[size_t(i)]);
        // The index is captured by value, so each button keeps its own number: 0 to 3 choose a
        // sheet in SelectRunInfoPage and 4 opens the cut information window.
        connect(RunCutInfoButtons[size_t(i)], &QToolButton::clicked, this,
                [this, i] { SelectRunInfoPage(i); });
    }
    drawColumn->addLayout(zoomRow);
    middle->addLayout(drawColumn, 1);

    auto *side = new QVBoxLayout;
    auto *infoPanel = MakeNamed<QFrame>("CutInfoPanel", runCut);
    SetWidgetColor(infoPanel, InfoPanelColor);
    auto *infoGrid = new QGridLayout(infoPanel);
    infoGrid->setContentsMargins(6, 4, 6, 4);
    infoGrid->setVerticalSpacing(1);
    // One row of this table makes a caption, a value label and the assignment to the member behind
    // the pointer. A new read-out therefore needs one more row here, and the rows below it move
    // down by themselves.
    const struct {
        const char *caption, *name;
        QLabel **field;
    } infos[] = {{"Cut Speed :", "RunCutSpeedLabel", &RunCutSpeedLabel},
                 {"Cutted Len:", "LCutLengthLabel", &LCutLengthLabel},
                 {"Length:", "CutLengthLabel", &CutLengthLabel},
                 {"Offset: ", "CutOffsetLabel", &CutOffsetLabel},
                 {"Taper:", "CutTaperLabel", &CutTaperLabel},
                 {"Pump:", "CutPumpLabel", &CutPumpLabel},
                 {"Run Time:", "CutRunTimeLabel", &CutRunTimeLabel},
                 {"Cut Time:", "CutNeedTimeLabel", &CutNeedTimeLabel},
                 {"State:", "CutStateLabel", &CutStateLabel},
                 {"", "TraceStateLabel", &TraceStateLabel}};
    int row = 0;
    for (const auto &info : infos) {
        QLabel *caption = infoLabel("", infoPanel);
        caption->setText(QString::fromLatin1(info.caption));
        *info.field = infoLabel(info.name, infoPanel);
        infoGrid->addWidget(caption, row, 0);
        infoGrid->addWidget(*info.field, row, 1);
        // The pump row is hidden, not left out: ShowPumpLevel writes to this label whenever it is
        // called, so the label has to exist.
        if (info.field == &CutPumpLabel) {
            caption->setVisible(false);
            CutPumpLabel->setVisible(false);
        }
        ++row;
    }
    OffRotateAngleLabel = infoLabel("OffRotateAngleLabel", infoPanel);
    OffAngleChangeButton = runButton("OffAngleChangeButton", QString(), infoPanel, 90, 24);
    // The loop leaves row at the count of table entries, 10 here, so the angle row follows
    // directly below the last read-out.
    infoGrid->addWidget(OffAngleChangeButton, row, 0);
    infoGrid->addWidget(OffRotateAngleLabel, row, 1);
    side->addWidget(infoPanel);

    CheckBoxPanel = MakeNamed<QFrame>("CheckBoxPanel", runCut);
    SetWidgetColor(CheckBoxPanel, ResumePanelColor);
    auto *choiceRow = new QHBoxLayout(CheckBoxPanel);
    choiceRow->setContentsMargins(4, 2, 4, 2);
    RunCutCheckBox = runButton("RunCutCheckBox", QString(), CheckBoxPanel, 28, 28);
    RunCutCheckBox->setCheckable(true);
    RunCutOptLabel = MakeNamed<QLabel>("RunCutOptLabel", CheckBoxPanel);
    RunCutOptLabel->setWordWrap(true);
    spdbtnShortPause = runButton("spdbtnShortPause", QStringLiteral("||"), CheckBoxPanel, 28, 28);
    spdbtnShortPause->setCheckable(true);
    spdbtnShortPause->setToolTip(QStringLiteral("Cut to short circuit point, and pause"));
    choiceRow->addWidget(RunCutCheckBox);
    choiceRow->addWidget(RunCutOptLabel, 1);
    choiceRow->addWidget(spdbtnShortPause);
    side->addWidget(CheckBoxPanel);

    // The cut buttons' holder: disabled while a program loads, so each button keeps its own state
    // for when the program is shown.
    RunCutStartGate = MakeNamed<QWidget>("RunCutStartGate", runCut);
    auto *buttons = new QGridLayout(RunCutStartGate);
    buttons->setContentsMargins(0, 0, 0, 0);
    RunCutStartButton = runButton("RunCutStartButton", QStringLiteral("Start"), RunCutStartGate);
    RunCutPauseButton = runButton("RunCutPauseButton", QStringLiteral("Pause"), RunCutStartGate);
    RunCutStopButton = runButton("RunCutStopButton", QStringLiteral("Stop"), RunCutStartGate);
    RunCutPumpButton = runButton("RunCutPumpButton", QStringLiteral("Pump"), RunCutStartGate);
    RunCutPumpButton->setCheckable(true);
    // Hidden until SetRunButtons shows it, which needs a paused cut and hardware that reports a
    // pump switch.
    RunCutPumpButton->setVisible(false);
    MoveToStartCutCoorButton =
        runButton("MoveToStartCutCoorButton", QStringLiteral("To start"), RunCutStartGate);
    MoveToStartCutCoorButton->setToolTip(QStringLiteral("Move to cut start point"));
    MoveToBreakCoorButton =
        runButton("MoveToBreakCoorButton", QStringLiteral("To reference"), RunCutStartGate);
    MoveToBreakCoorButton->setToolTip(QStringLiteral("Move to reference point"));
    // These two stay down once pressed; the RaiseMoveToBreakButton hook is what lifts the second
    // one again from outside the page.
    for (QToolButton *b : {MoveToStartCutCoorButton, MoveToBreakCoorButton})
        b->setCheckable(true);
    buttons->setSpacing(4);
    buttons->addWidget(RunCutStartButton, 0, 0);
    buttons->addWidget(RunCutPauseButton, 0, 1);
    buttons->addWidget(RunCutStopButton, 0, 2);
    buttons->addWidget(MoveToStartCutCoorButton, 1, 0);
    buttons->addWidget(MoveToBreakCoorButton, 1, 1);
    buttons->addWidget(RunCutPumpButton, 1, 2);
    side->addWidget(RunCutStartGate);
    side->addStretch(1);
    middle->addLayout(side);

    sheetLayout->addLayout(middle, 3);
    sheetLayout->addWidget(RunCutInfoPageControl, 2);

    // The soft-limit switch shows on the option sheet; the end of a cut switches it on there.
    RunCutCheckTravelPanel = RunOptionPanels[5];

    // The program text.
    QWidget *code = RunCutInfoPageControl->Sheet("IsoDispTabSheet");
    auto *codeLayout = new QVBoxLayout(code);
    codeLayout->setContentsMargins(0, 0, 0, 0);
    IsoDispListBox = MakeNamed<QListView>("IsoDispListBox", code);
    QFont listFont = IsoDispListBox->font();
    listFont.setPointSize(12);
    IsoDispListBox->setFont(listFont);
    // One line of one font each: the view lays out a long program without measuring every row.
    IsoDispListBox->setUniformItemSizes(true);
    IsoDispListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The list view is the model's parent and deletes it, so IsoDispLines is a borrowed pointer
    // that is valid as long as the view.
    IsoDispLines = new TProgramListModel(IsoDispListBox);
    IsoDispListBox->setModel(IsoDispLines);
    codeLayout->addWidget(IsoDispListBox);

    // The large read-outs' type letters and the frame digit, and the switches between the sheets.
    QWidget *large = RunCoorPageControl->Sheet("RunLargeCoorTabSheet");
    auto *largeGrid = static_cast<QGridLayout *>(large->layout());
    // The existing type letter leaves its grid cell here and is given to the new letters panel
    // further down, so that it stands in one row with the other letters.
    largeGrid->removeWidget(LargeCoorTypeLabel);
    auto *letters = MakeNamed<QFrame>("LargeCoorTypePanel", large);
    auto *letterRow = new QHBoxLayout(letters);
    letterRow->setContentsMargins(0, 0, 0, 0);
    QFont letterFont = LargeCoorTypeLabel->font();
    for (int i = 0; i < 4; ++i) {
        LCoorTypeLabel[size_t(i)] = MakeNamed<QLabel>("", letters);
        LCoorTypeLabel[size_t(i)]->setObjectName(QStringLiteral("LCoorTypeLabel%1").arg(i + 1));
        LCoorTypeLabel[size_t(i)]->setFont(letterFont);
    }
    LargeCoorTypeLabel->setParent(letters);
    // The order shown is not the order of the array: slot 2 holds the frame digit and comes last,
    // while the third letter is LargeCoorTypeLabel. ShowRunCoorType fills the labels in this same
    // arrangement.
    for (QLabel *l :
         {LCoorTypeLabel[0], LCoorTypeLabel[1], LargeCoorTypeLabel, LCoorTypeLabel[3], LCoorTypeLabel[2]})
        letterRow->addWidget(l);
    letterRow->addStretch(1);
    LargeCoorRetButton = runButton("LargeCoorRetButton", QStringLiteral("Back"), letters, 64, 30);
    letterRow->addWidget(LargeCoorRetButton);
    largeGrid->addWidget(letters, 0, 0, 1, 3);
    connect(LargeCoorRetButton, &QToolButton::clicked, this, [this] { ShowRunCoorType(0); });

    QWidget *coorOpt = RunCoorPageControl->Sheet("RunCoorOptTabSheet");
    auto *typeBox = MakeNamed<QFrame>("RunCoorTypePanel", coorOpt);
    auto *typeRow = new QHBoxLayout(typeBox);
    const char *const typeTexts[4] = {"ABS", "INC", "PART", "WORK"};
    // Kinds count from 1, since ShowRunCoorType takes 0 as the way back to the option sheet. ABS
    // is kind 1 in slot 0 and WORK is kind 4 in slot 3.
    for (int kind = 1; kind <= 4; ++kind) {
        QToolButton *b = runButton("", QString::fromLatin1(typeTexts[kind - 1]), typeBox, 80, 40);
        b->setObjectName(QStringLiteral("RunCoorTypeButton%1").arg(kind));
        RunCoorTypeButtons[size_t(kind - 1)] = b;
        typeRow->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, kind] { ShowRunCoorType(kind); });
    }
    typeRow->addStretch(1);
    // A sheet without a layout gets one first, because the buttons are placed through the layout
    // in either branch below. A box layout takes them at the top, another kind of layout simply
    // appends them.
    if (!coorOpt->layout())
        new QVBoxLayout(coorOpt);
    if (auto *box = qobject_cast<QBoxLayout *>(coorOpt->layout()))
        box->insertWidget(0, typeBox);
    else
        coorOpt->layout()->addWidget(typeBox);

    connect(RunCutFileNameButton, &QToolButton::clicked, this, [this] { actOpenRunFileExecute(); });
    connect(FastCutLineBtn, &QToolButton::clicked, this, [this] { StartFastLineCut(); });
    connect(ComboBoxCutHeight, &QComboBox::activated, this, [this] { ComboBoxCutHeightChange(); });
    connect(RunCutStartButton, &QToolButton::clicked, this, [this] { actRunCutStartExecute(); });
    connect(RunCutGaphZoominButton, &QToolButton::clicked, this, [this] { actRunCutGraphZoomExecute(0); });
    connect(RunCutGaphZoomoutButton, &QToolButton::clicked, this, [this] { actRunCutGraphZoomExecute(1); });
    connect(RunCutGaphViewAllButton, &QToolButton::clicked, this, [this] { actRunCutGraphZoomExecute(2); });
    // The menu rows are numbered 1 to 5 for the handler and stored at 0 to 4.
    for (int i = 1; i <= 5; ++i)
        connect(RecentFiles[size_t(i - 1)], &QAction::triggered, this,
                [this, i] { actRecentFileOpenExecute(i); });
    // Not kept in a variable: the label becomes the filter's owner in its constructor.
    new TClickFilter(RunFileNameLabel, [this] { actRunFileNameClickExecute(); });
    RunFileNameLabel->setCursor(Qt::PointingHandCursor);

    buildRunCutControls();
    // The starting state is set after the widgets exist, as these calls write to them without a
    // null check: no resume choice, idle buttons, and the corner sign in the colour of its switch.
    SetResumeChoice(0);
    SetRunButtons(2);
    ShowArcCornerState();
    fillRunHooks();
}

// The hooks let other code drive this page without knowing its widgets. Each lambda holds a bare
// pointer to the window, so none may be called once the window is gone.
void TMainFrm::fillRunHooks() {
    Hooks.ResumeLastRun = [this] { ResumeLastRun(); };
    Hooks.ResetRunDisplays = [this] { ResetRunDisplays(); };
    Hooks.RecompileRunFile = [this] { RecompileRunFile(); };
    Hooks.ShowArcCornerState = [this] { ShowArcCornerState(); };
    Hooks.SetRunButtons = [this](int state) { SetRunButtons(state); };
    Hooks.SetResumeChoice = [this](int choice) { SetResumeChoice(choice); };
    Hooks.RunCutStartEnabled = [this] { return RunCutStartButton->isEnabled(); };
    Hooks.RunCutPauseEnabled = [this] { return RunCutPauseButton->isEnabled(); };
    Hooks.SetRunCutPauseEnabled = [this](bool enabled) { RunCutPauseButton->setEnabled(enabled); };
    Hooks.RunCutStart = [this] { actRunCutStartExecute(); };
    // The value arrives as a pointer-sized integer and is narrowed to int, so it has to fit one.
    Hooks.ShowOffsetState = [this](int code, intptr_t value) { ShowOffsetState(code, int(value)); };
    Hooks.ShowTaperState = [this](int code, intptr_t value) { ShowTaperState(code, int(value)); };
    Hooks.ShowPumpLevel = [this](int code) { ShowPumpLevel(code); };
    Hooks.ShowCutSpeed = [this](double speed) { ShowCutSpeed(speed); };
    Hooks.ShowProgramLine = [this](intptr_t line) { ShowProgramLine(int(line)); };
    Hooks.UpdateRunPathMarker = [this] { UpdateRunPathMarker(); };
    Hooks.ShowCutTimes = [this] { ShowCutTimes(false, 0); };
    // Raising means unchecking here: the button is checkable and would otherwise stay pressed.
    Hooks.RaiseMoveToBreakButton = [this] { MoveToBreakCoorButton->setChecked(false); };
    // A cancelled dialog or an empty selection returns false and leaves the name as it was;
    // actOpenRunFileExecute then changes nothing.
    RunHooks.RunFileOpenDialog = [this](std::string &name) {
        const std::unique_ptr<QFileDialog> dialog =
            MakeRunFileOpenDialog(this, QString::fromStdString(ResolvePath("")));
        if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
            return false;
        name = dialog->selectedFiles().front().toStdString();
        return !name.empty();
    };
}

// The caller owns the dialog and decides when to run it. Having a parent as well does no harm as
// long as the dialog is deleted first, since a Qt object takes itself off its parent's list.
std::unique_ptr<QFileDialog> TMainFrm::MakeRunFileOpenDialog(QWidget *parent, const QString &folder) {
    auto dialog = std::make_unique<QFileDialog>(parent, QStringLiteral("Open"), folder);
    UseNameOnlyListing(*dialog);
    dialog->setObjectName("RunFileOpenDialog");
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog (above) matches the patterns without regard to case, as the programs' names come.
    dialog->setNameFilters({QStringLiteral("Iso Files (*.ISO)"), QStringLiteral("Laser Test  Files (*.LTD)"),
                            QStringLiteral("3B Files(*.3B)")});
    dialog->selectNameFilter(dialog->nameFilters().front());
    dialog->setDefaultSuffix(QStringLiteral("ISO"));
    // Qt's default size elides the size, type and date columns; they are sized to what they show.
    dialog->resize(800, 480);
    // The tree is looked up by the object name it has inside Qt's own dialog. If it is not found,
    // the columns keep their default widths and the dialog still works.
    if (auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView")))
        view->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return dialog;
}

// ---- Loading ---------------------------------------------------------------------------------------

TCutThread *TMainFrm::CutThread() const {
    // The result is null when no cut thread is held, because the cast of a null pointer gives
    // null, and callers must test for that. The pointer is borrowed: it dies as soon as
    // RunCutThread is reset or replaced.
    auto *control = dynamic_cast<TCutThreadControl *>(RunCutThread.get());
    return control ? &control->Thread() : nullptr;
}

int TMainFrm::DetectCutHeight(const std::string &fileName) {
    // With the corner switch off the file is not examined, and the box and the table keep what
    // they have. The 0 returned then is not a failure: startRunCompile warns only about a negative
    // result.
    if (!GetArcCornerSwitch())
        return 0;
    const int thickness = TIsoAnalyser().GetThickness(fileName, true);
    const int index = CutHeightIndex(thickness);
    ComboBoxCutHeight->setCurrentIndex(index);
    ReadCornerTable(index);
    return thickness;
}

// One load on its way from the window to the worker and back. The window fills in the inputs
// before the post, the worker writes the results, and the window reads them once finishRunLoad is
// called. No field is locked, so neither side may touch it out of turn.
struct TMainFrm::TRunLoad {
    std::string file;
    bool recompile = false; // the loaded program again, with the options changed
    // Called from endRunLoad in the window's thread with the result of the compile. It may be
    // empty, as it is for each recompile.
    std::function<void(bool)> done;
    std::unique_ptr<TIsoPath> path; // compiled on the worker, then handed back
    bool ok = false;
    bool folderNotWritable = false; // the compile failed for the folder, not for the program
    // The program text for its list, read on the worker with the width of its widest line.
    QFont listFont;
    std::shared_ptr<TTextLines> lines;
    int widest = 0;
    // The paint box's size when the load began: the worker fits and draws the program for it.
    int boxWidth = 0, boxHeight = 0;
    // The file label's texts before the load.
    QString nameBefore, tipBefore;
};

void TMainFrm::LoadRunFile(const std::string &fileName, std::function<void(bool ok)> done) {
    auto load = std::make_shared<TRunLoad>();
    load->file = fileName;
    load->done = std::move(done);
    // One load runs at a time. Later ones wait in order of arrival and none is dropped, so every
    // caller gets its done call when its own program has been handled.
    if (runLoading_) {
        queuedRunLoads_.push_back(std::move(load));
        return;
    }
    startRunCompile(std::move(load));
}

void TMainFrm::RecompileRunFile() {
    // Requests are merged only with the last one in the queue. With A and a recompile waiting,
    // another recompile adds nothing; with a recompile and B waiting, it is put behind B.
    if (runLoading_) {
        // The options changed after that compile began: compile again once it is shown.
        if (queuedRunLoads_.empty() || !queuedRunLoads_.back()->recompile) {
            // No file name is stored. When its turn comes, endRunLoad calls this method again,
            // which takes whichever program is loaded by then.
            auto again = std::make_shared<TRunLoad>();
            again->recompile = true;
            queuedRunLoads_.push_back(std::move(again));
        }
        return;
    }
    const std::string file = GetCutFile();
    // A running cut keeps its path, since the length display and the marker read RunPath while it
    // cuts. Without a loaded program there is nothing to compile again.
    if (IsCutRunning() || !RunPath || RunPath->IsEmpty() || file.empty())
        return;
    auto load = std::make_shared<TRunLoad>();
    load->file = file;
    load->recompile = true;
    startRunCompile(std::move(load));
}

// Runs in the window's thread and collects what the worker needs from the widgets, because widgets
// may not be used from another thread. The loading mark is set before anything else, so that a
// request arriving in between is queued.
void TMainFrm::startRunCompile(std::shared_ptr<TRunLoad> load) {
    TStallMark mark("LoadRunFile");
    runLoading_ = true;
    showRunLoading(true);
    // A recompile skips this block on purpose: reading the cut height from the file again would
    // undo the height just picked in the box, which is what asked for the recompile.
    if (!load->recompile) {
        // The page names the program it is loading; one that fails gives the name back.
        load->nameBefore = RunFileNameLabel->text();
        load->tipBefore = RunFileNameLabel->toolTip();
        showRunFileName(QString::fromStdString(load->file));
        ReadExitCutOptions(load->file);
        // A negative thickness means that the file names none. The box and the corner table then
        // both go to entry 0, so that they agree until the operator chooses.
        if (DetectCutHeight(load->file) < 0) {
            WarningBox("No cut height in cut file\xEF\xBC\x8Cplease choose then cut height!");
            ComboBoxCutHeight->setCurrentIndex(0);
            ReadCornerTable(0);
        }
    }
    // A program that does not compile leaves the loaded one in place.
    load->path = freshPath(RunPath.get());
    load->listFont = IsoDispListBox->font();
    load->boxWidth = RunCutPaintBox->width();
    load->boxHeight = RunCutPaintBox->height();
    // The lambda shares ownership of the load, which keeps it alive while the worker has it, and
    // carries its own copy of the folder.
    runLoader_->Post([this, load, folder = AppFolder] {
        // The program's text is read beside the compile: the list has it when the path is drawn.
        const auto readText = [load] {
            load->lines = std::make_shared<TTextLines>();
            // A text that cannot be read gives an empty list rather than part of a program. It
            // does not fail the load; only the compile decides that.
            if (LoadProgramLines(load->file, *load->lines) != TProgramLoad::Ok)
                load->lines->clear();
            load->widest = TProgramListModel::WidestLine(load->listFont, *load->lines);
        };
        std::future<void> text;
        if (!load->recompile) {
            try {
                // The launch policy is stated because the default one may put the reading off
                // until the wait below, and then nothing would run side by side.
                text = std::async(std::launch::async, readText);
            } catch (const std::system_error &) {
                readText(); // no thread to be had: one after the other
            }
        }
        // The element file is written meanwhile: the cut start then only puts it in place.
        load->ok = load->path->Compile(load->file, folder);
        // Kept apart from the plain failure so that endRunLoad can choose between the message
        // about the folder and the one about the file.
        load->folderNotWritable = !load->ok && load->path->FolderNotWritable();
        if (load->ok) {
            // Drawn here into the path's picture cache; the window then only copies the picture.
            TQtPathPainter painter;
            // This painter is thrown away at the end of the block; what stays is the picture in
            // the path's cache. It is drawn at the full box size but fitted to 40 pixels less in
            // height, exactly as the window does it.
            painter.Resize(load->boxWidth, load->boxHeight);
            load->path->FitView(load->boxWidth, load->boxHeight - 40);
            load->path->Paint(painter, load->boxWidth, load->boxHeight);
        }
        // The future is empty for a recompile and when the text was read without a thread.
        // Otherwise the wait has to come before the call to the window, which takes the lines and
        // their width without checking that they are complete.
        if (text.valid())
            text.wait();
        // Dropped with the window: the destructor ends this worker before the window goes.
        QMetaObject::invokeMethod(
            this, [this, load] { finishRunLoad(load); }, Qt::QueuedConnection);
    });
}

// Back in the window's thread. A recompile only replaces the path and its picture; a new program
// also becomes the cut file and sets the resume choice and the coordinates. Both end in
// endRunLoad, a new program by way of fillIsoList.
void TMainFrm::finishRunLoad(const std::shared_ptr<TRunLoad> &load) {
    TStallMark mark("LoadRunFile");
    const bool ok = load->ok;
    // The worker fitted the program to the box; a box that changed its size meanwhile fits it again.
    const auto fitView = [this, &load] {
        // With an unchanged box the worker's fit is left alone, so the picture it has already
        // drawn can be used as it is.
        if (RunCutPaintBox->width() != load->boxWidth || RunCutPaintBox->height() != load->boxHeight)
            RunPath->FitView(RunCutPaintBox->width(), RunCutPaintBox->height() - 40);
    };
    if (load->recompile) {
        // A path is not exchanged under a running cut. The fresh one is then dropped with the
        // load, and so is one that failed to compile.
        if (ok && !IsCutRunning()) {
            RunPath = std::move(load->path);
            fitView();
            RunCutPaintBoxPaint();
            ShowTransformState();
        }
    } else {
        const std::string &fileName = load->file;
        if (ok) {
            RunPath = std::move(load->path);
            {
                TStallMark fit("FitView");
                fitView();
            }
            // Holds the file's date text, whatever its name suggests. The cut start compares it
            // with the date on disk to notice a program edited since the load.
            RunFileNameHint = GetFileDateText(fileName);
            TAxisCoor start{}, reference{};
            // True leads to the offer to continue: choice 1 comes up checked, and the reference is
            // the wire break point. Otherwise the cut can only begin afresh, and the reference
            // point is the start point itself.
            if (SetCutFile(fileName)) {
                SetResumeChoice(1);
                GetCutStartCoor(false, start);
                GetWireBreakRef(reference);
            } else {
                SetResumeChoice(0);
                GetCutStartCoor(true, start);
                reference = start;
            }
            ShowStartPointCoordinates(start);
            ShowBreakPointCoordinates(reference);
            LoadJobEparNames();
        }
        {
            TStallMark paint("RunCutPaintBoxPaint");
            // Also done after a failed load: RunPath is then still the earlier program, or null,
            // and the box shows that program or black.
            RunCutPaintBoxPaint();
        }
        ShowRunSmallCoordinates(CurrentPosition());
        ShowProgramLength();
        ShowTransformState();
        if (ok) {
            // fillIsoList ends the load itself. Falling through would call endRunLoad a second
            // time and run the caller's done twice.
            fillIsoList(load);
            return;
        }
        // The name was shown ahead of the compile, so a failed load has to put the earlier one
        // back beside the program that is still loaded.
        RunFileNameLabel->setText(load->nameBefore);
        RunFileNameLabel->setToolTip(load->tipBefore);
    }
    endRunLoad(load);
}

void TMainFrm::fillIsoList(const std::shared_ptr<TRunLoad> &load) {
    TStallMark mark("FillIsoList");
    // The view takes the lines as they are: no row is made before it is shown.
    IsoDispLines->SetLines(std::move(load->lines), load->widest, QFontMetrics(load->listFont).height() + 2);
    // The current line belongs to the old program's text, so it starts again at 0 with the new
    // one.
    IsoDispListBoxTag = 0;
    endRunLoad(load);
}

void TMainFrm::endRunLoad(const std::shared_ptr<TRunLoad> &load) {
    const bool ok = load->ok;
    // What the program shown before held is free now: give it back to the system, so that a small
    // program after a large one costs what it needs.
    ReleaseFreeMemory();
    // Cleared before done is called: the caller may ask for another load or start a cut from
    // there, and both test this flag.
    runLoading_ = false;
    showRunLoading(false);
    // A failed recompile stays silent, since the loaded program remains in place; its done, if
    // there were one, would still be told.
    if (!load->recompile && !ok)
        WarningBox(load->folderNotWritable ? SFolderNotWritable : "File is wrong!");
    if (load->done)
        load->done(ok);
    // The flag is tested again on each pass because startRunCompile sets it, which ends the loop
    // with one load under way. A recompile with nothing to do leaves it clear: with that and B
    // waiting, B starts in the same call.
    while (!runLoading_ && !queuedRunLoads_.empty()) {
        std::shared_ptr<TRunLoad> next = std::move(queuedRunLoads_.front());
        queuedRunLoads_.pop_front();
        if (next->recompile)
            RecompileRunFile();
        else
            startRunCompile(std::move(next));
    }
}

void TMainFrm::showRunFileName(const QString &fileName) {
    // A long path is elided in the label; the tool tip holds it whole.
    RunFileNameLabel->setText(fileName);
    RunFileNameLabel->setToolTip(fileName);
}

void TMainFrm::showRunLoading(bool on) {
    RunLoadingLabel->setVisible(on);
    // Disabling the holders keeps what the buttons' own state says for when the load is shown.
    RunTitlePanel->setEnabled(!on);
    RunCutStartGate->setEnabled(!on);
    RunCutZoomGate->setEnabled(!on);
}

// The load only begins here, and the pages are switched while the program is still being compiled.
// The cut buttons stay blocked by their holder until endRunLoad.
void TMainFrm::ResumeLastRun() {
    LoadRunFile(GetCutFile());
    RunButton->setChecked(true);
    MainWinPageControl->SetActivePage(MainWinPageControl->Sheet("RunWinTabSheet"));
    SubButtonPageControl->SetActivePage(SubButtonPageControl->Sheet("RunButtonTabSheet"));
    for (QWidget *w : std::initializer_list<QWidget *>{RunButtonCaption, RunButton, FileButtonCaption,
                                                       FileButton, VexaButtonCaption, VexaButton})
        w->setEnabled(true);
    // While a cut is running, the set, move and MDI buttons keep the state that SetRunButtons or
    // others gave them.
    if (!IsCutRunning())
        for (QWidget *w : std::initializer_list<QWidget *>{SetButtonCaption, SetButton, MoveButtonCaption,
                                                           MoveButton, MdiButtonCaption, MdiButton})
            w->setEnabled(true);
    EnableHandPanel(true);
}

void TMainFrm::ToggleRunSubButton(int page) {
    QToolButton *buttons[3] = {RunParaSetButton, RunCoorButton, RunCutButton};
    // Pages 2 to 4 map to slots 0 to 2, so page 4 toggles RunCutButton; another number is ignored.
    if (page >= 2 && page <= 4)
        buttons[page - 2]->setChecked(!buttons[page - 2]->isChecked());
}

void TMainFrm::ShowRunSubPage(int page) {
    static const char *const sheets[3] = {"RunParaSetTabSheet", "RunCoorTabSheet", "RunCutTabSheet"};
    QToolButton *buttons[3] = {RunParaSetButton, RunCoorButton, RunCutButton};
    if (page < 2 || page > 4)
        return;
    // The sheet follows the button's checked state, so a toggle has to come before this call. An
    // unchecked button gives a null sheet, which closes the page instead of leaving the old one.
    RunWinPageControl->SetActivePage(buttons[page - 2]->isChecked()
                                         ? RunWinPageControl->Sheet(QString::fromLatin1(sheets[page - 2]))
                                         : nullptr);
}

void TMainFrm::actOpenRunFileExecute() {
    std::string name;
    if (!RunHooks.RunFileOpenDialog || !RunHooks.RunFileOpenDialog(name) || name.empty())
        return;
    // The name enters the recent list before the compile, so a program that turns out to be wrong
    // is listed as well.
    AddRecentFile(name);
    ShowRecentFiles();
    LoadRunFile(name);
}

QPoint TMainFrm::RecentMenuPosition() const {
    // Below the button, a little to its right.
    const QPoint at = RecentOpenFileButton->pos() + QPoint(25, 55);
    // The button's position is relative to its parent, so the parent has to translate it. A button
    // at (100, 10) gives (125, 65) there, and that point is turned into screen coordinates.
    return RecentOpenFileButton->parentWidget()->mapToGlobal(at);
}

void TMainFrm::actRecentOpenFileExecute() {
    RecentOpenFilePopupMenu->popup(RecentMenuPosition());
}

void TMainFrm::actRecentFileOpenExecute(int index) {
    if (index < 1 || index > 5)
        return;
    // The row's whole name (its caption may be elided).
    const std::string name = RecentFiles[size_t(index - 1)]->toolTip().toStdString();
    if (name.empty())
        return;
    // With the file page chosen, the same menu opens the program in the editor and leaves the run
    // program alone.
    if (FileButton->isChecked()) {
        if (RunHooks.EditorLoadFile)
            RunHooks.EditorLoadFile(name);
    } else {
        LoadRunFile(name);
    }
    AddRecentFile(name);
    ShowRecentFiles();
}

void TMainFrm::actRunFileNameClickExecute() {
    if (!RunFileNameLabel->text().isEmpty() && RunHooks.OpenInEditor)
        RunHooks.OpenInEditor(RunFileNameLabel->text().toStdString());
}

void TMainFrm::ComboBoxCutHeightChange() {
    // Takes the keyboard focus off the box, so that keys pressed afterwards do not change the cut
    // height.
    RunTitlePanel->setFocus();
    ReadCornerTable(ComboBoxCutHeight->currentIndex());
    // The corner table must be read first, because the compile is to work with the new height.
    // This call returns before the compile is done, so the paint below still shows the old path;
    // finishRunLoad draws the new one.
    RecompileRunFile();
    RunCutPaintBoxPaint();
}

// ---- Cut start -----------------------------------------------------------------------------------

void TMainFrm::actRunCutStartExecute() {
    TStallMark mark("actRunCutStartExecute");
    // No start on a program that is still being compiled (its button is disabled meanwhile).
    if (runLoading_)
        return;
    const std::string file = GetCutFile();
    // Without a cut file the button opens the file dialog instead. The load that follows does not
    // start a cut: Start has to be pressed again.
    if (file.empty()) {
        actOpenRunFileExecute();
        return;
    }
    // The buttons change to the cutting state before the questions, so Start cannot be pressed
    // again while one is open. From here on, each way out that does not cut has to go through
    // giveUp.
    SetRunButtons(0);
    // A paused cut still counts as running, so Start continues it here and skips the checks for a
    // new one.
    if (IsCutRunning()) {
        ContinueCut();
        return;
    }
    const auto confirm = [this](const std::string &text) {
        return ShowSystemDlg(*SystemDlgFrm, text, 0) == 1;
    };
    // Without this the page would stay in the cutting state, with Start disabled and no cut to end
    // it.
    const auto giveUp = [this] {
        SetRunButtons(2);
        actMsgResetExecute();
    };
    if (!RunPath || RunPath->IsEmpty()) {
        WarningBox("File is wrong!");
        giveUp();
        return;
    }

    const std::string date = GetFileDateText(file);
    bool reload = false;
    // The answers work the other way round from the questions below: agreeing opens the
    // consumables window and gives up the start, while declining goes on to the cut. Without the
    // hook nothing is asked.
    if (RunHooks.ExpendableAlarmDue && RunHooks.ExpendableAlarmDue() &&
        confirm(
            "The machine consumables have been out of service, do they need to be maintained?\xEF\xBC\x9F")) {
        if (RunHooks.ShowExpendWin)
            RunHooks.ShowExpendWin();
        giveUp();
        return;
    }
    // Declining cuts the program as it was compiled. Agreeing is only noted here and acted on once
    // the remaining questions have been answered.
    if (RunFileNameHint != date && confirm("File has been changed, Load new file?"))
        reload = true;
    if (!GetCutForward() && !confirm("Cut in reverse direction. Confirm start cutting?")) {
        giveUp();
        return;
    }
    const std::string state =
        CurrentStateQuestion(RunPath->TransformCaption(), OptimizeText(GetCutInCorner(), GetArcIgnore()));
    // An empty text means that nothing in the current state needs confirming.
    if (!state.empty() && !confirm(state)) {
        giveUp();
        return;
    }
    if (reload) {
        // A reload ends this start, and the operator presses Start again when the program is
        // shown. Loading may check the resume choice, so it is cleared in done, which runs after
        // finishRunLoad has set it; a changed program then begins afresh unless the operator
        // checks it again.
        LoadRunFile(file, [this](bool) { RunCutCheckBox->setChecked(false); });
        giveUp();
        return;
    }
    // Choices 2 and 3 belong to a paused cut and do not count as a resume here. The value must be
    // taken before SetResumeChoice(0) below, which clears both the check and the tag.
    const bool resume = RunCutCheckBoxTag == 1 && RunCutCheckBox->isChecked();
    // Refused before anything is written or moved; the choice stays, so that clearing it is the
    // operator's own step to a fresh cut.
    if (resume && !ResumeFileLeadsBack(file)) {
        WarningBox(ResumeFileDamagedText);
        giveUp();
        return;
    }
    SetResumeChoice(0);
    // The work area and the start offset are checked for a fresh cut only; a resumed one goes on
    // from its resume file.
    if (!resume) {
        const int r = [&] {
            TStallMark area("CheckWorkArea");
            return RunPath->CheckWorkArea();
        }();
        // A positive result is the number of the message that explains the refusal; with 0 or less
        // the start goes on.
        if (r > 0) {
            WarningBox(WorkAreaMessage(r));
            giveUp();
            return;
        }
        std::string text;
        if (AskUVOffsetStart(CurrentPosition(), GetOffAngleOn(), GetOffRotateAngle(), text) &&
            !confirm(text)) {
            giveUp();
            return;
        }
    }
    actMsgResetExecute();
    MoveStartPos = CurrentPosition();
    // Clears the offset, taper and pump texts of the previous cut before the new thread can report
    // its own.
    ResetRunDisplays();
    // No cut may start on the element file of another program.
    const bool written = [&] {
        TStallMark element("WriteElementFile");
        return RunPath->WriteElementFile(AppFolder);
    }();
    if (!written) {
        WarningBox(SFolderNotWritable); // the program compiled: its element file could not be written
        giveUp();
        return;
    }
    auto thread = std::make_unique<TCutThread>(this);
    // The reference stays valid when the ownership moves into RunCutThread below, as the thread
    // object itself does not move. It ends with the reset in the refusal further down.
    TCutThread &cut = *thread;
    // The window and the driver thread must stay responsive while the cut feeds the card.
    cut.SetPriority(TThreadPriority::BelowNormal);
    RunCutThread = std::make_unique<TCutThreadControl>(std::move(thread));
    TAxisCoor start{};
    RunPath->GetStartPoint(start);
    const bool prepared = [&] {
        TStallMark exitState("ResumeExitState");
        // The first argument is true for a fresh cut. The program's start point goes along, so it
        // has to be read from the path beforehand.
        return cut.ResumeExitState(!resume, start);
    }();
    if (!prepared) { // the resume file was damaged meanwhile
        // The thread is removed before the warning is shown, so that CutThread() gives null while
        // the message is open. The reference cut must not be used after this line.
        RunCutThread.reset();
        WarningBox(ResumeFileDamagedText);
        giveUp();
        return;
    }
    TAxisCoor reference{};
    cut.GetReturnPoint(reference);
    ShowStartPointCoordinates(cut.GetStartRecord());
    ShowBreakPointCoordinates(reference);
    // The log entry, the start time and the last-cut record come after the final refusal, so a
    // start that was given up leaves the earlier records as they were.
    TStallMark records("SaveLastCutFile");
    LogCut(true, 0, 0, 0);
    SetCutStartTime();
    SaveLastCutFile();
}

void TMainFrm::StartFastLineCut() {
    if (ShowSystemDlg(*SystemDlgFrm, "Please input X and Y directions increment", 1) != 1)
        return;
    const std::string program = ResolvePath("Temp\\fLine.iso");
    // Every line cut uses this one file name. What an earlier one left behind has to go before the
    // load, which looks for a cut to continue under that name.
    DeleteExitCutFiles(program);
    LoadRunFile(program);
}

// ---- Run buttons and the resume choice ----------------------------------------------------------------

void TMainFrm::SetRunButtons(int state) {
    // State 0 is cutting, 1 paused, 2 idle. State 3 is none of them: Start, Pause and Stop all go
    // off, the buttons of the other pages keep their state, and the speed display is cleared.
    if (state < 0 || state > 3)
        return;
    const bool cutting = state == 0, paused = state == 1, idle = state == 2;
    if (cutting)
        EnableHandPanel(false);
    RunCutStartButton->setEnabled(paused || idle);
    RunCutPauseButton->setEnabled(cutting);
    RunCutStopButton->setEnabled(paused);
    if (state != 3) {
        ExitButton->setEnabled(idle);
        MoveToStartCutCoorButton->setEnabled(idle);
        MoveToBreakCoorButton->setEnabled(paused);
        setEnabledByName(this, "RunCutTypeButton", !cutting);
        RunCutPumpButton->setVisible(paused && MachineHardware() && MachineHardware()->HasPumpSwitch());
        // Pausing leaves this group alone: it was disabled when the cut began and stays so until
        // idle. The program therefore cannot be changed between a pause and its continuation.
        if (!paused) {
            for (QWidget *w :
                 std::initializer_list<QWidget *>{MoveButton, MoveButtonCaption, SetButton, SetButtonCaption,
                                                  RunCutFileNameButton, RecentOpenFileButton, FastCutLineBtn})
                w->setEnabled(idle);
            for (const char *name : {"BtnEditorFileCut", "BtnGraphFileCut", "TaperParaGroupBox"})
                setEnabledByName(this, name, idle);
        }
        // The hand panel is available both in a pause and when idle; state 3 leaves it as it is.
        if (!cutting)
            EnableHandPanel(true);
    }
    // Returns here because the speed shown during a cut comes from the cut itself and must not be
    // reset to 0.
    if (cutting) {
        if (THardware *hardware = MachineHardware())
            hardware->SetLamp(3);
        return;
    }
    ShowCutSpeed(0);
    // A pause shows the point to return to. It comes from the thread, so there is nothing to show
    // if none is held.
    if (paused && CutThread()) {
        TAxisCoor reference{};
        CutThread()->GetReturnPoint(reference);
        ShowBreakPointCoordinates(reference);
    }
}

void TMainFrm::SetResumeChoice(int choice) {
    static const char *const texts[4] = {"", "Continue cutting", "Z axis has been moved. Move back.",
                                         "Cut to short circuit point"};
    // Hidden first for every choice; of the cases below only choice 3 brings it back.
    spdbtnShortPause->setVisible(false);
    if (choice == 0) {
        CheckBoxPanel->setVisible(false);
        RunCutCheckBox->setEnabled(false);
        RunCutCheckBox->setChecked(false);
        RunCutOptLabel->setEnabled(false);
    } else if (choice >= 1 && choice <= 3) {
        CheckBoxPanel->setVisible(true);
        RunCutCheckBox->setEnabled(true);
        // The offered choice comes up checked, so clearing it is what the operator does to refuse
        // it.
        RunCutCheckBox->setChecked(true);
        RunCutOptLabel->setEnabled(true);
        RunCutOptLabel->setText(QString::fromLatin1(texts[choice]));
        spdbtnShortPause->setVisible(choice == 3);
    }
    // The tag tells which offer the one check box stands for: the cut start resumes only when it
    // is 1 and the box is checked.
    RunCutCheckBoxTag = choice;
}

// ---- Displays --------------------------------------------------------------------------------------

void TMainFrm::ShowCutSpeed(double speed) {
    RunCutSpeedLabel->setText(QString::fromStdString(CutSpeedText(speed)));
    // The lengths come from both the thread and the path, so both must exist. Otherwise zeros are
    // passed on together with the flag that nothing is running.
    const bool running = IsCutRunning() && CutThread() && RunPath;
    LCutLengthLabel->setText(QString::fromStdString(CutLengthText(
        running, running ? CutThread()->GetCutLength() : 0, running ? RunPath->GetCutLength() : 0)));
}

void TMainFrm::ShowCutRunTime(bool useValue, int minutes) {
    // A running cut's own time takes precedence over the value passed in. When nothing runs and
    // useValue is false, the label is left alone, so the time of the last cut stays readable.
    if (IsCutRunning() && CutThread())
        CutRunTimeLabel->setText(QString::fromStdString(MinutesText(CutThread()->GetRunMinutes(false))));
    else if (useValue)
        CutRunTimeLabel->setText(QString::fromStdString(MinutesText(minutes)));
}

void TMainFrm::ShowCutSparkTime(bool useValue, int minutes) {
    if (IsCutRunning() && CutThread())
        CutNeedTimeLabel->setText(QString::fromStdString(MinutesText(CutThread()->GetSparkMinutes(false))));
    else if (useValue)
        CutNeedTimeLabel->setText(QString::fromStdString(MinutesText(minutes)));
}

void TMainFrm::ShowCutTimes(bool useValue, int minutes) {
    ShowCutRunTime(useValue, minutes);
    ShowCutSparkTime(useValue, minutes);
}

void TMainFrm::ShowOffsetState(int code, int h) {
    CutOffsetLabel->setText(QString::fromStdString(OffsetStateText(code, h)));
}

void TMainFrm::ShowTaperState(int code, int a) {
    CutTaperLabel->setText(QString::fromStdString(TaperStateText(code, a)));
}

void TMainFrm::ShowPumpLevel(int code) {
    // Of the codes shown, 88 presses the button and 87 releases it, and only during a cut; other
    // codes change just the text. setChecked does not emit clicked, so showing a level does not
    // look like the operator's press.
    if (IsCutRunning() && (code == 87 || code == 88))
        RunCutPumpButton->setChecked(code == 88);
    CutPumpLabel->setText(QString::fromStdString(PumpLevelText(code)));
}

void TMainFrm::ShowProgramLength() {
    if (RunPath)
        CutLengthLabel->setText(QString::fromStdString(ProgramLengthText(RunPath->GetCutLength())));
}

void TMainFrm::ShowTransformState() {
    std::string cutState, traceState;
    // Without a path the caption is empty, and the texts come from the corner and arc settings
    // alone.
    TransformStateTexts(RunPath ? RunPath->TransformCaption() : std::string(),
                        OptimizeText(GetCutInCorner(), GetArcIgnore()), cutState, traceState);
    CutStateLabel->setText(QString::fromStdString(cutState));
    TraceStateLabel->setText(QString::fromStdString(traceState));
}

void TMainFrm::ResetRunDisplays() {
    ShowCutSpeed(0);
    ShowOffsetState(81, 0);
    ShowTaperState(84, 0);
    ShowPumpLevel(87);
    ShowProgramLength();
    // The number is padded to eight characters, so 1.5 becomes "(   1.500)" and the text keeps its
    // width up to that length. The label and the button show the same angle.
    const QString angle = QString::fromStdString(Format("(%8.3f)", GetOffRotateAngle()));
    OffRotateAngleLabel->setText(angle);
    OffAngleChangeButton->setText(angle);
    ShowTransformState();
}

void TMainFrm::ShowArcCornerState() {
    LabelCorner->setVisible(false);
    CorSFLabel->setVisible(false);
    const uint32_t color = GetArcCornerSwitch() ? CornerOnColor : CornerOffColor;
    SetWidgetColor(CutInCornerShape, color);
    for (QLabel *label : {CutinCornerLabel, LabelCorner, CorSFLabel})
        SetTextColor(label, color);
}

void TMainFrm::ShowProgramLine(int line) {
    // Only a line the list holds is selected: with 10 rows the last is 9. The tag below takes the
    // number in either case.
    if (line >= 0 && line < IsoDispLines->rowCount())
        IsoDispListBox->setCurrentIndex(IsoDispLines->index(line));
    IsoDispListBoxTag = line;
}

void TMainFrm::UpdateRunPathMarker() {
    if (IsCutRunning())
        moveRunPathMarker();
}

void TMainFrm::moveRunPathMarker() {
    TCutThread *cut = CutThread();
    // Either can be missing between two cuts, and the marker then stays where it was.
    if (!cut || !RunPath)
        return;
    TAxisCoor start{};
    RunPath->GetStartPoint(start);
    int32_t dx = 0, dy = 0;
    cut->GetAbsMoveDelta(dx, dy);
    // The marker is drawn on the overlay above the picture, so following the machine does not
    // require drawing the whole program again.
    RunPath->MovePositionMarker(RunCutPaintBox->Painter(),
                                RunMarkerPosition(CurrentPosition(), start, dx, dy, cut->GetStartRecord()));
    RunCutPaintBox->update();
}

void TMainFrm::RunCutPaintBoxPaint() {
    TQtPathPainter &painter = RunCutPaintBox->Painter();
    // The painter must have the box's present size before the picture is drawn, so this precedes
    // the fill and the paint.
    RunCutPaintBox->Fit();
    const int w = RunCutPaintBox->width(), h = RunCutPaintBox->height();
    if (!RunPath || RunPath->IsEmpty())
        painter.FillRect(0, 0, w, h, clBlack);
    else
        RunPath->Paint(painter, w, h);
    // The fresh picture begins without a marker. The path is told so as well, to keep its record
    // in step with the empty overlay; during a cut the next moveRunPathMarker shows it again.
    painter.ClearOverlay();
    if (RunPath)
        RunPath->HidePositionMarker();
    RunCutPaintBox->update();
}

void TMainFrm::actRunCutGraphZoomExecute(int tag) {
    if (!RunPath || RunPath->IsEmpty())
        return;
    const TIsoPath::TPositionMarker &marker = RunPath->GetMarkerPosition();
    // Zooming centres on the marker, so the place being cut stays in view. The pixel is worked out
    // before the zoom, because ToScreen uses the current view.
    const TPixel centre = RunPath->ToScreen(marker.LowerX, marker.LowerY);
    if (tag == 0)
        RunPath->ZoomInAt(centre);
    else if (tag == 1)
        RunPath->ZoomOutAt(centre);
    else if (tag == 2)
        RunPath->ZoomReset();
    else
        return;
    RunCutPaintBoxPaint();
}

void TMainFrm::ShowRunCoorType(int kind) {
    if (kind == 0) {
        RunCoorPageControl->SetActivePage(RunCoorPageControl->Sheet("RunCoorOptTabSheet"));
    } else {
        RunCoorPageControl->SetActivePage(RunCoorPageControl->Sheet("RunLargeCoorTabSheet"));
        // Set before the display update at the end, so that the update can already find the new
        // kind.
        LargeCoorTypeLabelTag = kind;
        // The digit belongs to kind 4 alone, so it is hidden first and shown again only there.
        LCoorTypeLabel[2]->setVisible(false);
        if (kind >= 1 && kind <= 4) {
            const std::array<const char *, 4> letters = LargeCoorLetters(kind);
            // Slot 2 is left out on purpose: it is the frame digit, and the third letter goes to
            // LargeCoorTypeLabel.
            QLabel *shown[4] = {LCoorTypeLabel[0], LCoorTypeLabel[1], LargeCoorTypeLabel, LCoorTypeLabel[3]};
            for (int i = 0; i < 4; ++i)
                shown[i]->setText(QString::fromLatin1(letters[size_t(i)]));
            if (kind == 4) {
                LCoorTypeLabel[2]->setText(QString::number(MainWinWorkCoorPanelTag));
                LCoorTypeLabel[2]->setVisible(true);
            }
        }
    }
    UpdateCoordinateDisplays(CurrentPosition());
}

void TMainFrm::SelectRunInfoPage(int index) {
    static const char *const sheets[4] = {"EparTabSheet", "InfoTabSheet", "IsoDispTabSheet",
                                          "NotepadTabSheet"};
    // The index is that of the button, so CODE, index 2, opens the program text. Index 4 has no
    // sheet: it calls the hook for a separate window, and does nothing if the hook is not set.
    if (index >= 0 && index <= 3)
        RunCutInfoPageControl->SetActivePage(
            RunCutInfoPageControl->Sheet(QString::fromLatin1(sheets[index])));
    else if (index == 4 && RunHooks.ShowCutInfoWin)
        RunHooks.ShowCutInfoWin();
}
