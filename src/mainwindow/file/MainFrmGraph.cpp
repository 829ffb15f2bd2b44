// TMainFrm: the File page's Graph sub-page (the preview of a program, its zoom and the simulated
// run), the hand-over of a program to the Run page, and the work-area action.
#include "mainwindow/frame/MainFrm.h"

#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "mainwindow/file/GraphUnit.h"
#include "mainwindow/frame/ProgramListModel.h"
#include "mainwindow/frame/QtPathPainter.h"
#include "mainwindow/frame/QtUtil.h"
#include "platform/DateTime.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

// The preview's paint box; a new size fits the program and draws it again.
class TGraphPaintBox : public TPathPaintBox {
public:
    TGraphPaintBox(TMainFrm &frm, QWidget *parent)
        : TPathPaintBox(QStringLiteral("GraphPaintBox"), parent), frm_(frm) {
        // Without tracking, Qt reports moves only while a button is held. The window zoom is set
        // by two separate presses, and its rectangle must follow the mouse between them.
        setMouseTracking(true);
        // A missing or empty program has nothing to fit, but the repaint still runs so that the
        // new area is filled with black.
        OnResized = [this] {
            if (frm_.PreviewPath && !frm_.PreviewPath->IsEmpty())
                frm_.PreviewPath->FitView(width(), height());
            frm_.GraphPaintBoxPaint();
        };
    }

protected:
    // Every press is passed on, whichever button it was; the form ignores it unless a window zoom
    // is in progress.
    void mousePressEvent(QMouseEvent *e) override {
        const QPoint at = e->position().toPoint();
        frm_.GraphPaintBoxMouseDown(at.x(), at.y());
    }
    void mouseMoveEvent(QMouseEvent *e) override {
        const QPoint at = e->position().toPoint();
        frm_.GraphPaintBoxMouseMove(at.x(), at.y());
    }

private:
    TMainFrm &frm_;
};

namespace {

// The window zoom's rectangle: a layer over the paint box, so the picture beneath stays as drawn.
class TRubberBand : public QWidget {
public:
    explicit TRubberBand(QWidget *parent) : QWidget(parent) {
        setObjectName("GraphRubberBand");
        // The band's corner lies under the cursor, so without this the second press would land on
        // the band and never reach the paint box.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        // A child that is not hidden explicitly would appear together with its parent, before any
        // zoom was started.
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setPen(QPen(VclColor(0x0000FF), 1));
        // A one-pixel outline covers one pixel more than the rectangle's width and height. For a
        // band 100 wide, the reduced rectangle puts the right edge on pixel 99, the last one
        // inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

constexpr uint32_t InfoPanelColor = 0x404040;
constexpr uint32_t InfoTextColor = 0x00FFFF;

QLabel *simLabel(const char *name, QWidget *parent, const QString &text = {}) {
    auto *label = MakeNamed<QLabel>(name, parent, text);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPointSize(10);
    font.setBold(true);
    label->setFont(font);
    SetTextColor(label, InfoTextColor);
    return label;
}

} // namespace

// SimRunCoorBox and IsoDispListBox must exist before this runs: the first is moved into the new
// panel and the second lends its font. The hooks set at the end give the editor page and the
// simulation timing their way in.
void TMainFrm::buildGraphPage() {
    QWidget *sheet = FileWinPageControl->Sheet("FileGraphTabSheet");
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    auto *bar = MakeNamed<QFrame>("GraphToolBar", sheet);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(2);
    // The field entry is the address of a member of the form, so the loop both creates the button
    // and stores it where the other methods find it. The two checkable buttons carry state:
    // simulation mode, and the continuous run.
    struct TTool {
        const char *name, *hint;
        QToolButton **field;
        void (TMainFrm::*action)();
        bool checkable;
    };
    const TTool tools[] = {
        {"BtnGraphOpen", "Open", &BtnGraphOpen, &TMainFrm::actGraphFileOpen, false},
        {"BtnGraphZoomin", "Zoom in", &BtnGraphZoomin, &TMainFrm::actGraphZoomin, false},
        {"BtnGraphZoomout", "Zoom out", &BtnGraphZoomout, &TMainFrm::actGraphZoomout, false},
        {"BtnGraphShowWin", "Zoom", &BtnGraphShowWin, &TMainFrm::actGraphShowWin, false},
        {"BtnGraphViewAll", "Show All", &BtnGraphViewAll, &TMainFrm::actGraphViewAll, false},
        {"BtnGraphSimRun", "SIM cut", &BtnGraphSimRun, &TMainFrm::actGraphSimRun, true},
        {"BtnGraphSimRunStart", "Continue", &BtnGraphSimRunStart, &TMainFrm::actGraphSimRunStart, true},
        {"BtnGraphSimRunStepFor", "Step Forward", &BtnGraphSimRunStepFor, &TMainFrm::actGraphSimRunStepFor,
         false},
        {"BtnGraphSimRunStepBack", "Step Backward", &BtnGraphSimRunStepBack,
         &TMainFrm::actGraphSimRunStepBack, false},
        {"BtnGraphSimRunSpeedDec", "Speed Dec", &BtnGraphSimRunSpeedDec, &TMainFrm::actGraphSimRunSpeedDec,
         false},
        {"BtnGraphSimRunSpeedInc", "Speed Add", &BtnGraphSimRunSpeedInc, &TMainFrm::actGraphSimRunSpeedInc,
         false},
        {"BtnGraphFileCut", "Cut", &BtnGraphFileCut, &TMainFrm::actGraphFileCut, false},
    };
    for (const TTool &tool : tools) {
        auto *button = MakeNamed<QToolButton>(tool.name, bar);
        button->setText(QString::fromLatin1(tool.hint));
        button->setToolTip(QString::fromLatin1(tool.hint));
        button->setMinimumHeight(40);
        button->setFocusPolicy(Qt::NoFocus);
        button->setCheckable(tool.checkable);
        *tool.field = button;
        // The action is copied into the handler because the table is gone by the time of a click.
        connect(button, &QToolButton::clicked, this, [this, action = tool.action] { (this->*action)(); });
        barLayout->addWidget(button);
    }
    barLayout->addStretch(1);
    layout->addWidget(bar);

    auto *nameRow = new QHBoxLayout;
    GraphFileNamePanel = new TClickLabel(QStringLiteral("GraphFileNamePanel"), QString(), sheet);
    GraphFileNamePanel->setFrameShape(QFrame::Panel);
    GraphFileNamePanel->setFrameShadow(QFrame::Sunken);
    GraphFileNamePanel->setMinimumHeight(24);
    GraphFileNamePanel->OnClick = [this] { actGraphFileEdit(); };
    nameRow->addWidget(GraphFileNamePanel, 1);
    // The caption is derived from the stored speed, so the label and the speed used by the steps
    // agree from the start.
    GraphSimRunSpeedLabel = MakeNamed<QLabel>(
        "GraphSimRunSpeedLabel", sheet, QString::fromStdString(SimSpeedCaption(GraphSimRunSpeedLabelTag)));
    QFont bold = GraphSimRunSpeedLabel->font();
    bold.setBold(true);
    GraphSimRunSpeedLabel->setFont(bold);
    nameRow->addWidget(GraphSimRunSpeedLabel);
    layout->addLayout(nameRow);

    auto *body = new QHBoxLayout;
    body->setSpacing(2);
    GraphPaintBox = new TGraphPaintBox(*this, sheet);
    GraphRubberBand = new TRubberBand(GraphPaintBox);
    body->addWidget(GraphPaintBox, 1);

    // The simulated run's displays, shown in simulation mode only.
    SimRunInfoPanel = MakeNamed<QFrame>("SimRunInfoPanel", sheet);
    SimRunInfoPanel->setFixedWidth(300);
    SetWidgetColor(SimRunInfoPanel, InfoPanelColor);
    auto *info = new QVBoxLayout(SimRunInfoPanel);
    info->setContentsMargins(4, 4, 4, 4);
    info->setSpacing(4);
    SimRunCoorBox->setParent(SimRunInfoPanel);
    SetWidgetColor(SimRunCoorBox, 0xF0F0F0);
    info->addWidget(SimRunCoorBox);

    auto *epar = new QGridLayout;
    epar->setHorizontalSpacing(6);
    epar->setVerticalSpacing(1);
    const struct {
        const char *name, *caption;
    } eparLabels[8] = {{"SimRunENoLabel", "E_NO."},      {"SimRunEWspLabel", "W_Sp"},
                       {"SimRunEImaxLabel", "I_Max"},    {"SimRunEPulLabel", "Pul_On"},
                       {"SimRunEPraLabel", "P_Ratio"},   {"SimRunEGrpLabel", "Voltage"},
                       {"SimRunEGraLabel", "Auxiliary"}, {"SimRunESpdLabel", "Speed"}};
    for (int i = 0; i < 8; ++i) {
        // Captions fill two blocks of four rows, each with its value to the right. Entry 5 gives
        // row 1 and column 2, so its value goes to column 3.
        const int row = i % 4, column = (i / 4) * 2;
        epar->addWidget(simLabel("", SimRunInfoPanel, QString::fromLatin1(eparLabels[i].caption)), row,
                        column);
        // The place in SimRunEparLabels must match the order of the texts that ShowSimulationStep
        // copies by index; reordering the captions alone would put values under the wrong names.
        SimRunEparLabels[size_t(i)] = simLabel(eparLabels[i].name, SimRunInfoPanel, QStringLiteral("0"));
        epar->addWidget(SimRunEparLabels[size_t(i)], row, column + 1);
    }
    info->addLayout(epar);
    SimRunOffLabel = simLabel("SimRunOffLabel", SimRunInfoPanel);
    SimRunTaperLabel = simLabel("SimRunTaperLabel", SimRunInfoPanel);
    SimRunPumpLabel = simLabel("SimRunPumpLabel", SimRunInfoPanel);
    // No layout holds this label, so it must be hidden explicitly or it would show up in the
    // panel's corner. Its text is still kept up to date by the steps.
    SimRunPumpLabel->hide();
    auto *states = new QHBoxLayout;
    states->addWidget(SimRunOffLabel, 1);
    states->addWidget(SimRunTaperLabel, 1);
    info->addLayout(states);
    SimRunMessPanel = simLabel("SimRunMessPanel", SimRunInfoPanel);
    SimRunMessPanel->setMinimumHeight(20);
    info->addWidget(SimRunMessPanel);
    SimRunIsoListBox = MakeNamed<QListView>("SimRunIsoListBox", SimRunInfoPanel);
    SimRunIsoListBox->setFont(IsoDispListBox->font());
    // The view can then take one row's size for all of them, which keeps a long program quick to
    // lay out.
    SimRunIsoListBox->setUniformItemSizes(true);
    SimRunIsoListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    SimRunIsoLines = new TProgramListModel(SimRunIsoListBox);
    SimRunIsoListBox->setModel(SimRunIsoLines);
    info->addWidget(SimRunIsoListBox, 1);
    body->addWidget(SimRunInfoPanel);
    layout->addLayout(body, 1);
    // This needs the panel, the speed label and the simulation buttons, so it can only come after
    // all of them are made.
    SetSimulationControls(false);

    // Both signals lead to a handler that puts the selection back on the tracked line: once when
    // the press has moved it, and again on release.
    for (QListView *list : {SimRunIsoListBox, IsoDispListBox}) {
        connect(list, &QListView::pressed, this, [this, list] { IsoDispListBoxClick(list); });
        connect(list, &QListView::clicked, this, [this, list] { IsoDispListBoxClick(list); });
    }
    // FileGraphTabSheetHide: the page hidden (or the window going) releases "Continue".
    TEventHook::On(sheet, QEvent::Hide, [button = QPointer<QToolButton>(BtnGraphSimRunStart)] {
        if (button)
            button->setChecked(false);
    });

    FileHooks.LoadPreviewFile = [this](const std::string &name) { return LoadPreviewFile(name); };
    FileHooks.FitPreview = [this] {
        if (PreviewPath && !PreviewPath->IsEmpty())
            PreviewPath->FitView(GraphPaintBox->width(), GraphPaintBox->height());
        GraphPaintBoxPaint();
    };
    FileHooks.RunProgramFile = [this](const std::string &name) { RunProgramFile(name); };
    Hooks.GraphSimulationStep = [this] { return GraphSimulationTick(); };
}

namespace {
// A null pointer and a program without elements count the same: no preview to work on.
bool hasPath(const std::unique_ptr<TIsoPath> &path) {
    return path && !path->IsEmpty();
}

// One step of the preview's simulation, shown; its element type.
int stepPreview(TMainFrm &frm, int speed, bool forward) {
    TAxisCoor position{};
    TEparRecord epar{};
    int line = 0;
    const int type = frm.PreviewPath->SimulateStep(position, epar, speed, forward, line);
    frm.ShowSimulationStep(type, position, epar, line);
    return type;
}
} // namespace

// ---- Preview ---------------------------------------------------------------------------------------

bool TMainFrm::LoadPreviewFile(const std::string &fileName) {
    // The program is compiled into a new object that replaces PreviewPath only on success. A file
    // that fails therefore leaves the earlier drawing, name and program list in place.
    auto path = std::make_unique<TIsoPath>();
    // The setting belongs to the path object, so it must be carried over, and before Compile so
    // that the compilation can take it into account.
    if (PreviewPath)
        path->SetApplyOffRotate(PreviewPath->ApplyOffRotate());
    if (!path->Compile(fileName)) {
        GraphPaintBoxPaint();
        return false;
    }
    PreviewPath = std::move(path);
    auto lines = std::make_shared<TTextLines>();
    // A program that compiled but whose text cannot be read is still shown, with an empty list
    // beside the drawing.
    if (LoadProgramLines(fileName, *lines) != TProgramLoad::Ok)
        lines->clear();
    const QFont listFont = SimRunIsoListBox->font();
    // The width is taken in a statement of its own because the next one gives the lines away;
    // within a single call the order of the two would not be fixed.
    const int widest = TProgramListModel::WidestLine(listFont, *lines);
    SimRunIsoLines->SetLines(std::move(lines), widest, QFontMetrics(listFont).height() + 2);
    SimRunIsoListBoxTag = 0;
    SimRunOffLabel->setText(QStringLiteral("G40"));
    SimRunTaperLabel->setText(QStringLiteral("G50"));
    SimRunPumpLabel->setText(QStringLiteral("Low"));
    GraphPaintBox->Fit();
    // This fit leaves 40 pixels of the height free, while FitPreview and a resize use the full
    // height.
    PreviewPath->FitView(GraphPaintBox->width(), GraphPaintBox->height() - 40);
    GraphPaintBoxPaint();
    GraphFileNamePanel->setText(QString::fromStdString(fileName));
    SimRunMessPanel->clear();
    // One step at once fills the readouts from the new program. It has to follow SetLines, so that
    // its line can be selected, and the clearing of the message, which it may set again.
    stepPreview(*this, SimSpeedMax, true);
    // The tool tip doubles as stored state: actGraphFileEdit compares this date text with the
    // file's current one to find out whether the file has changed since.
    GraphFileNamePanel->setToolTip(QString::fromStdString(GetFileDateText(fileName)));
    return true;
}

// Everything is drawn anew in a fixed order: the picture first, then the cleared overlay, then the
// position marker if simulation mode is on. The box is fitted before its size is read, so the
// drawing and the picture have the same dimensions.
void TMainFrm::GraphPaintBoxPaint() {
    TQtPathPainter &painter = GraphPaintBox->Painter();
    GraphPaintBox->Fit();
    const int w = GraphPaintBox->width(), h = GraphPaintBox->height();
    if (!PreviewPath || PreviewPath->IsEmpty())
        painter.FillRect(0, 0, w, h, clBlack);
    else
        PreviewPath->Paint(painter, w, h);
    painter.ClearOverlay();
    if (PreviewPath && BtnGraphSimRun->isChecked())
        PreviewPath->DrawPositionMarker(painter);
    // The repaint took the window zoom's rectangle away.
    GraphRubberSkip = 1;
    GraphRubberBand->hide();
    GraphPaintBox->update();
}

QImage TMainFrm::GraphPaintBoxImage() const {
    // The deep copy keeps the painter's own picture untouched while DrawTo paints onto the image.
    QImage image = GraphPaintBox->Painter().Picture().copy();
    QPainter p(&image);
    GraphPaintBox->Painter().DrawTo(p);
    return image;
}

void TMainFrm::ShowErrorList() {
    Editor->ShowErrorList(true);
}

void TMainFrm::HideErrorList() {
    Editor->ShowErrorList(false);
}

// ---- Simulated run ---------------------------------------------------------------------------------

void TMainFrm::ShowSimulationStep(int type, const TAxisCoor &position, const TEparRecord &epar, int line) {
    const int system = PreviewPath ? PreviewPath->GetWorkCoordSystem() : 54;
    const TSimStepTexts texts = SimulationStepTexts(type, position, epar, system);
    // The line is remembered even if the list has no such row; IsoDispListBoxClick then finds it
    // out of range and clears the selection.
    if (texts.SelectLine) {
        if (line >= 0 && line < SimRunIsoLines->rowCount())
            SimRunIsoListBox->setCurrentIndex(SimRunIsoLines->index(line));
        SimRunIsoListBoxTag = line;
    }
    // The cast is unchecked, so only widgets that really are labels may be passed.
    const auto show = [](QWidget *w, const std::optional<std::string> &text) {
        if (text)
            static_cast<QLabel *>(w)->setText(QString::fromStdString(*text));
    };
    show(SimRunMessPanel, texts.Message);
    show(SimRunPumpLabel, texts.Pump);
    show(SimRunOffLabel, texts.Offset);
    show(SimRunTaperLabel, texts.Taper);
    if (texts.Coor)
        SimRunCoorBox->setTitle(QString::fromStdString(*texts.Coor));
    if (texts.Epar)
        for (size_t i = 0; i < SimRunEparLabels.size(); ++i)
            SimRunEparLabels[i]->setText(QString::fromStdString((*texts.Epar)[i]));
    // At the start of the work the readout takes the position kept by the path itself; the other
    // steps show the position they returned.
    if (texts.Readout)
        ShowSimulationCoordinates(type == ckWorkStart && PreviewPath ? PreviewPath->SimulationPosition()
                                                                     : position);
    // Only the marker is moved, without painting the program again, so a step costs little even
    // for a large drawing.
    if (texts.Marker && PreviewPath) {
        PreviewPath->MovePositionMarker(GraphPaintBox->Painter(), position);
        GraphPaintBox->update();
    }
}

void TMainFrm::SetSimulationControls(bool on) {
    SimRunInfoPanel->setVisible(on);
    GraphSimRunSpeedLabel->setVisible(on);
    for (QToolButton *b : {BtnGraphSimRunStart, BtnGraphSimRunStepFor, BtnGraphSimRunStepBack,
                           BtnGraphSimRunSpeedDec, BtnGraphSimRunSpeedInc})
        b->setEnabled(on);
    // Disabling the button is not enough, since GraphSimulationTick looks only at whether it is
    // down and would go on stepping.
    if (!on)
        BtnGraphSimRunStart->setChecked(false);
}

// Entering the mode shows the panel, puts the texts in their starting state, rewinds the program
// and shows its first step. Leaving it hides the controls again.
void TMainFrm::actGraphSimRun() {
    const bool on = BtnGraphSimRun->isChecked();
    SetSimulationControls(on);
    if (PreviewPath)
        PreviewPath->FitView(GraphPaintBox->width(), GraphPaintBox->height());
    if (on && PreviewPath) {
        SimRunOffLabel->setText(QStringLiteral("G40"));
        SimRunTaperLabel->setText(QStringLiteral("G50"));
        SimRunPumpLabel->setText(QStringLiteral("Low"));
        // The rewind must precede the step, or the simulation would go on from where an earlier
        // run, or the step made on loading, had left it.
        PreviewPath->ResetSimulation();
        stepPreview(*this, GraphSimRunSpeedLabelTag, true);
    }
    // The repaint is needed in both directions, since the marker is drawn only while the
    // simulation button is down.
    GraphPaintBoxPaint();
}

// Pressing the button starts nothing here: the steps are made by GraphSimulationTick for as long
// as it stays down. Without a program it is raised again at once.
void TMainFrm::actGraphSimRunStart() {
    if (!hasPath(PreviewPath))
        BtnGraphSimRunStart->setChecked(false);
}

// Each call makes one step at the current speed and returns true while the run goes on. A raised
// button, a missing program or the end of the program gives false.
bool TMainFrm::GraphSimulationTick() {
    if (!BtnGraphSimRunStart->isChecked())
        return false;
    if (!hasPath(PreviewPath)) {
        BtnGraphSimRunStart->setChecked(false);
        return false;
    }
    // Type 99 ends the run. That last step has already been shown when the button is raised.
    if (stepPreview(*this, GraphSimRunSpeedLabelTag, true) == 99) {
        BtnGraphSimRunStart->setChecked(false);
        return false;
    }
    return true;
}

void TMainFrm::actGraphSimRunStepFor() {
    // A single step ends the continuous run, so that the display stays on the step the user asked
    // for.
    BtnGraphSimRunStart->setChecked(false);
    if (!PreviewPath)
        return;
    stepPreview(*this, GraphSimRunSpeedLabelTag, true);
}

void TMainFrm::actGraphSimRunStepBack() {
    BtnGraphSimRunStart->setChecked(false);
    if (!PreviewPath)
        return;
    stepPreview(*this, GraphSimRunSpeedLabelTag, false);
}

void TMainFrm::actGraphSimRunSpeedInc() {
    // The next step reads this value, so a change takes effect in the middle of a run without a
    // restart.
    GraphSimRunSpeedLabelTag = StepSimSpeed(GraphSimRunSpeedLabelTag, true);
    GraphSimRunSpeedLabel->setText(QString::fromStdString(SimSpeedCaption(GraphSimRunSpeedLabelTag)));
}

void TMainFrm::actGraphSimRunSpeedDec() {
    GraphSimRunSpeedLabelTag = StepSimSpeed(GraphSimRunSpeedLabelTag, false);
    GraphSimRunSpeedLabel->setText(QString::fromStdString(SimSpeedCaption(GraphSimRunSpeedLabelTag)));
}

// The highlighted line shows progress and is not the user's to choose, so a click puts it back on
// the remembered line. With a remembered line of 12 in a list of 10 rows, or a negative one,
// nothing stays selected.
void TMainFrm::IsoDispListBoxClick(QListView *list) {
    const bool sim = list == SimRunIsoListBox;
    QAbstractItemModel *model = list->model();
    const int tag = sim ? SimRunIsoListBoxTag : IsoDispListBoxTag;
    if (model && tag >= 0 && tag < model->rowCount())
        list->setCurrentIndex(model->index(tag, 0));
    else
        list->clearSelection();
}

// ---- Zoom ------------------------------------------------------------------------------------------

void TMainFrm::actGraphZoomin() {
    if (!hasPath(PreviewPath))
        return;
    const TIsoPath::TPositionMarker &marker = PreviewPath->GetMarkerPosition();
    PreviewPath->ZoomIn();
    // The zoom is aimed at the marker, so the current position stays the point of interest. Its
    // screen point is worked out after ZoomIn, because one taken earlier would belong to the
    // previous view.
    PreviewPath->ZoomInAt(PreviewPath->ToScreen(marker.LowerX, marker.LowerY));
    GraphPaintBoxPaint();
}

void TMainFrm::actGraphZoomout() {
    if (!hasPath(PreviewPath))
        return;
    const TIsoPath::TPositionMarker &marker = PreviewPath->GetMarkerPosition();
    PreviewPath->ZoomOutAt(PreviewPath->ToScreen(marker.LowerX, marker.LowerY));
    GraphPaintBoxPaint();
}

// Two fields hold the progress of the window zoom: BtnGraphShowWinTag is 1 while it is active, and
// GraphPaintBoxTag tells whether the first corner is still awaited (0) or already set (1).
// Pressing the button again midway starts over with the first corner.
void TMainFrm::actGraphShowWin() {
    if (!hasPath(PreviewPath))
        return;
    BtnGraphShowWinTag = 1;
    GraphPaintBoxTag = 0;
    GraphPaintBox->setCursor(Qt::CrossCursor);
}

void TMainFrm::actGraphViewAll() {
    if (!hasPath(PreviewPath))
        return;
    PreviewPath->ZoomReset();
    GraphPaintBoxPaint();
}

// The first press stores a corner and the second one zooms. Presses at 10, 20 and then 110, 80
// call ZoomWindow with exactly these two points, in the order they were made.
void TMainFrm::GraphPaintBoxMouseDown(int x, int y) {
    if (BtnGraphShowWinTag != 1)
        return;
    if (GraphPaintBoxTag == 0) {
        GraphMouseDown = {x, y};
        GraphMouseLast = {x, y};
        GraphPaintBoxTag = 1;
        // No rectangle has been shown yet, so the first move has none to take away.
        GraphRubberSkip = 1;
        return;
    }
    // The state is reset before the zoom, so the zoom ends here even if there is no longer a
    // program to apply it to.
    BtnGraphShowWinTag = 0;
    GraphPaintBoxTag = 0;
    if (PreviewPath)
        PreviewPath->ZoomWindow({GraphMouseDown[0], GraphMouseDown[1]}, {x, y});
    GraphPaintBox->unsetCursor();
    GraphPaintBoxPaint();
}

void TMainFrm::GraphPaintBoxMouseMove(int x, int y) {
    if (BtnGraphShowWinTag != 1 || GraphPaintBoxTag != 1)
        return;
    // The old rectangle goes unless a repaint already took it away.
    if (GraphRubberSkip)
        GraphRubberSkip = 0;
    else
        GraphRubberBand->hide();
    GraphMouseLast = {x, y};
    // The second corner may lie to the left of or above the first, which would give a negative
    // size; normalizing swaps the edges. Both corners belong to the rectangle, so 10, 20 to 110,
    // 80 is 101 by 61 pixels.
    const QRect band = QRect(QPoint(GraphMouseDown[0], GraphMouseDown[1]), QPoint(x, y)).normalized();
    GraphRubberBand->setGeometry(band);
    GraphRubberBand->show();
}

// ---- Files -----------------------------------------------------------------------------------------

void TMainFrm::actGraphFileOpen() {
    std::string name;
    if (!RunHooks.RunFileOpenDialog || !RunHooks.RunFileOpenDialog(name) || name.empty())
        return;
    // The file enters the recent list before it is compiled, so a program that turns out to be
    // wrong can still be picked from there.
    AddRecentFile(name);
    ShowRecentFiles();
    // Without a word the old drawing and name would stand as if the chosen program were shown.
    if (!LoadPreviewFile(name))
        WarningBox("File is wrong!");
}

void TMainFrm::actGraphFileEdit() {
    const std::string name = GraphFileNamePanel->text().toStdString();
    if (name.empty() || !FileExists(name))
        return;
    // A file changed on disk since the preview was loaded is read again in any case. If it is
    // unchanged and already in the editor, it is only brought to the front and unsaved edits are
    // kept.
    const bool changed = GetFileDateText(name) != GraphFileNamePanel->toolTip().toStdString();
    OpenInEditor(name, changed);
}

void TMainFrm::actGraphFileCut() {
    // The name panel changes only after a successful load, so the program sent to the run is the
    // one last previewed.
    RunProgramFile(GraphFileNamePanel->text().toStdString());
}

void TMainFrm::RunProgramFile(const std::string &fileName) {
    if (fileName.empty() || !FileExists(fileName)) {
        WarningBox("File does not exist!");
        return;
    }
    // One function serves both ways to the cut page: at once when a cut is running, and later from
    // the load's callback.
    const auto showRunCutView = [this] {
        for (int tag = 1; tag <= 7; ++tag)
            if (QToolButton *button = MainButton(tag))
                button->setChecked(tag == 7);
        MainWinPageControl->SetActivePage(MainWinPageControl->Sheet("RunWinTabSheet"));
        SubButtonPageControl->SetActivePage(SubButtonPageControl->Sheet("RunButtonTabSheet"));
        // Setting a button's state does not run its click handler, so the buttons and the page
        // below have to be brought into line by hand.
        RunParaSetButton->setChecked(false);
        RunCoorButton->setChecked(false);
        RunCutButton->setChecked(true);
        RunWinPageControl->SetActivePage(RunWinPageControl->Sheet("RunCutTabSheet"));
    };
    // The program being cut stays the run program: the operator sees its cut.
    if (IsCutRunning()) {
        showRunCutView();
        return;
    }
    // The load itself detects the cut height, reads the exit-cut options, compiles, and warns
    // "File is wrong!" when the program does not compile.
    LoadRunFile(fileName, [this, fileName, showRunCutView](bool ok) {
        // The callback holds its own copies of the name and the view function, so it stays valid
        // even if the load finishes after this method has returned. On failure the view does not
        // change to the cut page, and the recent list stays as it was.
        if (!ok) {
            ShowErrorList();
            return;
        }
        AddRecentFile(fileName);
        ShowRecentFiles();
        HideErrorList();
        showRunCutView();
    });
}
