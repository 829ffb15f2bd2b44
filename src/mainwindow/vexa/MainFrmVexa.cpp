// TMainFrm: the drawing page: its sub-pages, the draw sheet with its tool bars, the controller's
// clicks, keys and repaints, and the file commands with their questions.
#include "mainwindow/frame/MainFrm.h"

#include "cadcam/DrawBox.h"
#include "cadcam/QtDrawDialogs.h"
#include "cadcam/QueryUnit.h"
#include "cadcam/VexaCursors.h"
#include "cadcam/VexaUnit.h"
#include "drawing/VexaGlobals.h"
#include "machine/LogUnit.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/QtUtil.h"
#include "platform/Paths.h"

#include <QActionGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include <filesystem>

namespace {

using TFileRequest = TDrawDialogs::TFileRequest;

// The order of the entries matters: actVexaSaveAsFileExecute writes .DXF when the dialog reports
// filter 2, which is the second pair here, and .VXA for another index.
const char *const DrawingFilter = "VXA Files  (*.vxa)|*.VXA|DXF Files  (*.dxf)|*.DXF";
const char *const CodeFilter = "Iso Files  (*.ISO)|*.ISO";
const char *const ModifiedQuestion = "File has been changed, should save?";
// Appended directly to the file name by actVexaSaveAsFileExecute, so the question starts right
// behind the extension. ReplaceCodeQuestion is joined to the name in the same way by saveVexaCode.
const char *const ReplaceDrawingQuestion = "\u5df2\u7ecf\u5b58\u5728\u3002\u8981\u66ff\u6362\u5417\uff1f";
const char *const ReplaceCodeQuestion = "already exist,should save? ";

// The drawing page's file dialogs start in the program folder, as the file page's do, not in
// whatever folder the program was started from.
TFileRequest programFolderRequest() {
    TFileRequest request;
    request.Folder = ResolvePath("");
    return request;
}

// The command edit: typed text only. Pasting would hand the controller text the operator never
// typed, so every way of it is closed (keys, context menu, X11's middle-click selection, drops).
class TCommandEdit : public QLineEdit {
public:
    explicit TCommandEdit(QWidget *parent) : QLineEdit(parent) { setAcceptDrops(false); }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        // Shift+Insert is tested on its own because the key list behind QKeySequence::Paste
        // depends on the platform.
        if (event->matches(QKeySequence::Paste) ||
            (event->key() == Qt::Key_Insert && event->modifiers() == Qt::ShiftModifier)) {
            // Accepting the event without calling the base class ends it here: the edit inserts
            // nothing and the key is not passed on to the parent widgets.
            event->accept();
            return;
        }
        // Space gives the line to the controller, as Enter does; it types nothing.
        if (event->key() == Qt::Key_Space) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override {
        // On X11 QLineEdit inserts the mouse selection when the middle button is released. Press
        // and release are both swallowed, so the base class does not see half a click.
        if (event->button() == Qt::MiddleButton) {
            event->accept();
            return;
        }
        QLineEdit::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (event->button() == Qt::MiddleButton) {
            event->accept();
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override {
        QMenu *menu = createStandardContextMenu();
        menu->setObjectName(QStringLiteral("VexaCommEditMenu"));
        // Qt gives its standard paste entry the object name edit-paste, which stays the same when
        // the menu text is translated. The loop runs over the list that actions() returned, so
        // removing an entry from the menu does not disturb it.
        for (QAction *action : menu->actions())
            if (action->objectName() == QLatin1String("edit-paste"))
                menu->removeAction(action);
        // createStandardContextMenu hands the menu over to the caller, and popup returns while the
        // menu is still open. Deleting it on close frees it without a local variable having to
        // outlive the call.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }
};

// The capture button's picture: a snap square on a cross hair.
QIcon captureIcon() {
    // The drawing is centred on pixel 12,12: the two lines cross there, and the square of 10 from
    // corner 7,7 reaches to 17. The size matches the 24 by 24 icon size set on CapturePointButton,
    // so the picture is not scaled.
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawLine(12, 1, 12, 23);
    painter.drawLine(1, 12, 23, 12);
    painter.setPen(QPen(QColor(0, 0, 160), 2));
    painter.drawRect(7, 7, 10, 10);
    // Painting ends before the pixmap is copied into the icon; a pixmap should not be copied while
    // a painter is still active on it.
    painter.end();
    return QIcon(pixmap);
}

// Common maker of the page's tool buttons. A null hint leaves the tool tip unset. The minimum size
// is a default that several callers override right after the call.
QToolButton *toolButton(const char *name, const char *caption, const char *hint, QWidget *parent,
                        bool checkable) {
    auto *button = MakeNamed<QToolButton>(name, parent);
    button->setText(QString::fromUtf8(caption));
    if (hint)
        button->setToolTip(QString::fromUtf8(hint));
    button->setCheckable(checkable);
    // Without a focus policy a click on a button leaves the keyboard with the command edit, so the
    // operator can go on typing coordinates.
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(44, 36);
    return button;
}

} // namespace

// Builds the draw sheet from top to bottom and then creates the controller and ties it to the draw
// box. The page controls and the sub-page buttons must exist before the call. buildDrawOptPage and
// buildTraceParaPage must come later, as they take the controller made here. The handlers use Vexa
// when they run, not when they are connected, so they may be set up before it exists.
void TMainFrm::buildVexaPage() {
    QWidget *sheet = VexaDrawTabSheet;
    SetWidgetColor(sheet, 0xF0E8E0);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // ---- File tool bar, point and capture choice, read-out ----
    auto *fileBar = MakeNamed<QFrame>("VexaFileToolBar", sheet);
    auto *fileRow = new QHBoxLayout(fileBar);
    fileRow->setContentsMargins(0, 0, 0, 0);
    fileRow->setSpacing(2);
    // Makes a window-owned action under a fixed object name. The name is part of the contract:
    // StartModeCommand in buildDrawOptPage finds the drawing actions by it, so a renamed action
    // would no longer be started by Apply.
    const auto addAction = [this](const char *name, const char *hint, std::function<void()> run) {
        auto *action = new QAction(QString::fromUtf8(hint), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(QString::fromUtf8(hint));
        connect(action, &QAction::triggered, this, std::move(run));
        return action;
    };
    // One row per file tool. The field is the address of the member that keeps the action, for
    // those that UpdateVexaEditActions enables and disables later; nullptr where no member needs
    // it.
    struct TFileTool {
        const char *button, *caption, *hint, *action;
        std::function<void()> run;
        QAction **field;
    };
    const TFileTool fileTools[] = {
        {"BtnVexaNew", "New", "New", "actVexaNewFile", [this] { actVexaNewFileExecute(); }, nullptr},
        {"BtnVexaOpen", "Open", "Open", "actVexaOpenFile", [this] { actVexaOpenFileExecute(); }, nullptr},
        {"BtnVexaSave", "Save", "Save", "actVexaSaveFile", [this] { actVexaSaveFileExecute(); }, nullptr},
        {"BtnVexaSaveAs", "Save as", "Save as", "actVexaSaveAsFile", [this] { actVexaSaveAsFileExecute(); },
         nullptr},
        {"BtnVexaUndo", "Undo", "Undo", "actVexaUndo",
         [this] {
             // A refused undo greys the action at once. VexaDrawBoxPaint later sets the edit
             // actions again from the controller's counts, so this state is not the last word.
             if (!Vexa->Undo())
                 actVexaUndo->setEnabled(false);
             RepaintVexaDrawBox();
         },
         &actVexaUndo},
        {"BtnVexaRedo", "Redo", "Redo", "actVexaRedo",
         [this] {
             if (!Vexa->Redo())
                 actVexaRedo->setEnabled(false);
             RepaintVexaDrawBox();
         },
         &actVexaRedo},
        {"BtnVexaCopy", "Copy", "Copy", "actVexaCopy", [this] { startVexaCommand(nullptr, &TVexa::CmdCopy); },
         &actVexaCopy},
        {"BtnVexaPaste", "Paste", "Paste", "actVexaPaste",
         [this] { startVexaCommand(nullptr, &TVexa::CmdPaste); }, &actVexaPaste},
    };
    for (const TFileTool &tool : fileTools) {
        // The action is stored in its member before the button is made, so the members are filled
        // once this loop has run; UpdateVexaEditActions uses the four of them without a null
        // check.
        QAction *action = addAction(tool.action, tool.hint, tool.run);
        if (tool.field)
            *tool.field = action;
        auto *button = toolButton(tool.button, tool.caption, tool.hint, fileBar, false);
        // The default action supplies text, tool tip and enabled state, and a click on the button
        // triggers it. Disabling actVexaUndo therefore greys its button too. The action's text is
        // the hint, which is why the short caption is put back afterwards.
        button->setDefaultAction(action);
        button->setText(QString::fromUtf8(tool.caption));
        fileRow->addWidget(button);
    }
    BtnVexaToolBarMode = toolButton("BtnVexaToolBarMode", "Draw", nullptr, fileBar, false);
    BtnVexaToolBarMode->setMinimumWidth(76);
    // The button has two halves: its face steps to the next tool bar
    // (actVexaToolBarMenuButtonExecute), its arrow opens the menu to pick one directly.
    BtnVexaToolBarMode->setPopupMode(QToolButton::MenuButtonPopup);
    VexaToolBarPopupMenu = new QMenu(BtnVexaToolBarMode);
    VexaToolBarPopupMenu->setObjectName("VexaToolBarPopupMenu");
    auto *modeGroup = new QActionGroup(VexaToolBarPopupMenu);
    // The index is the kind used throughout: 0 draw, 1 edit, 2 trace. It selects the menu item,
    // the sheet of VexaToolPageControl and the text on the mode button, so the three must stay in
    // the same order.
    const char *const modeNames[3] = {"Draw", "Edit", "Trace"};
    for (int kind = 0; kind < 3; ++kind) {
        QAction *item = VexaToolBarPopupMenu->addAction(QString::fromLatin1(modeNames[kind]));
        item->setObjectName(QStringLiteral("VexaToolBarMenuItem%1").arg(kind));
        item->setCheckable(true);
        // The group is exclusive, so checking one item in SelectVexaToolBar clears the others. The
        // items are connected to triggered, which setChecked does not emit, so selecting a bar
        // from code does not run the handler again.
        item->setActionGroup(modeGroup);
        connect(item, &QAction::triggered, this, [this, kind] { actVexaToolBarSelectExecute(kind); });
        VexaToolBarMenuItems[size_t(kind)] = item;
    }
    VexaToolBarMenuItems[0]->setChecked(true);
    BtnVexaToolBarMode->setMenu(VexaToolBarPopupMenu);
    connect(BtnVexaToolBarMode, &QToolButton::clicked, this, [this] { actVexaToolBarMenuButtonExecute(); });
    fileRow->addWidget(BtnVexaToolBarMode);
    fileRow->addStretch(1);

    auto *catchLabel = MakeNamed<QLabel>("VexaCatchLabel", fileBar, QStringLiteral("Catch"));
    CapturePointButton = toolButton("CapturePointButton", "", "Capture point", fileBar, true);
    CapturePointButton->setIcon(captureIcon());
    CapturePointButton->setIconSize(QSize(24, 24));
    CapturePointButton->setMinimumSize(36, 36);
    connect(CapturePointButton, &QToolButton::clicked, this, [this] { CapturePointButtonClick(); });
    VexaPointComboBox = MakeNamed<QComboBox>("VexaPointComboBox", fileBar);
    // The item index is the value: it goes into CaptureMode and through VexaPointKindOfItem, and
    // index 3 (Smart) opens the capture choice. Reordering the texts would change what the
    // controller is told.
    VexaPointComboBox->addItems({"Any", "Tangent", "Perpendicular", "Smart"});
    CaptureComboBox = MakeNamed<QComboBox>("CaptureComboBox", fileBar);
    // Read by index as well, through VexaSnapModeOfItem in CaptureComboBoxChange, so the order of
    // these texts has to match that mapping.
    CaptureComboBox->addItems({"Intersection", "Endpoint", "Circle", "Midpoint", "Isolated", "All"});
    // Starts disabled to agree with the first point item, Any; VexaPointComboBoxChange enables it
    // for Smart.
    CaptureComboBox->setEnabled(false);
    for (QComboBox *combo : {VexaPointComboBox, CaptureComboBox}) {
        combo->setFocusPolicy(Qt::NoFocus);
        combo->setMinimumHeight(32);
    }
    // The operator's choice runs the rules; a value set by code does not.
    connect(VexaPointComboBox, &QComboBox::activated, this, [this] { VexaPointComboBoxChange(); });
    connect(CaptureComboBox, &QComboBox::activated, this, [this] { CaptureComboBoxChange(); });
    VexaCoorPanel = MakeNamed<QLabel>("VexaCoorPanel", fileBar, QStringLiteral("0.000,  0.000"));
    VexaCoorPanel->setFrameShape(QFrame::Panel);
    VexaCoorPanel->setFrameShadow(QFrame::Sunken);
    VexaCoorPanel->setAlignment(Qt::AlignCenter);
    // Reserves room for a long pair of coordinates plus 12 pixels for the frame, so the panel does
    // not change width, and shift the prompt beside it, as the pointer moves.
    VexaCoorPanel->setMinimumWidth(
        QFontMetrics(VexaCoorPanel->font()).horizontalAdvance("-99999.999, -99999.999") + 12);
    fileRow->addWidget(catchLabel);
    fileRow->addWidget(CapturePointButton);
    fileRow->addWidget(CaptureComboBox);
    fileRow->addWidget(VexaPointComboBox);
    layout->addWidget(fileBar);

    // ---- Prompt ----
    VexaMsgPanel = MakeNamed<QFrame>("VexaMsgPanel", sheet);
    VexaMsgPanel->setFrameShape(QFrame::Panel);
    VexaMsgPanel->setFrameShadow(QFrame::Sunken);
    SetWidgetColor(VexaMsgPanel, 0xFFFFFF);
    auto *msgRow = new QHBoxLayout(VexaMsgPanel);
    msgRow->setContentsMargins(6, 1, 6, 1);
    VexaMsgLabel = MakeNamed<TElideLabel>("VexaMsgLabel", VexaMsgPanel, QStringLiteral("Prompt:"));
    QFont promptFont = VexaMsgLabel->font();
    promptFont.setPointSize(11);
    promptFont.setBold(true);
    VexaMsgLabel->setFont(promptFont);
    msgRow->addWidget(VexaMsgLabel, 1);
    // The read-out was made with the file bar as its parent but belongs at the right end of the
    // prompt row, so it changes parent before joining that layout.
    VexaCoorPanel->setParent(VexaMsgPanel);
    msgRow->addWidget(VexaCoorPanel);
    layout->addWidget(VexaMsgPanel);

    // ---- Draw box, command edit, zoom tool bar ----
    VexaDrawPanel = MakeNamed<QFrame>("VexaDrawPanel", sheet);
    auto *drawGrid = new QHBoxLayout(VexaDrawPanel);
    drawGrid->setContentsMargins(0, 0, 0, 0);
    drawGrid->setSpacing(2);
    auto *boxColumn = new QVBoxLayout;
    boxColumn->setSpacing(2);
    VexaDrawBox = new TDrawBox(VexaDrawPanel);
    VexaDrawBox->setObjectName("VexaDrawBox");
    // Qt sends move events without a pressed button only when tracking is on. The coordinate
    // read-out depends on them, as VexaDrawBoxMouseMove refreshes it on each move.
    VexaDrawBox->setMouseTracking(true);
    VexaDrawBox->setMinimumSize(200, 150);
    VexaDrawBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    VexaCommEdit = new TCommandEdit(VexaDrawPanel);
    VexaCommEdit->setObjectName("VexaCommEdit");
    VexaCommEdit->setMaxLength(100);
    VexaCommEdit->setMinimumHeight(28);
    // textChanged also fires when code clears the edit, so the controller's InputText follows the
    // edit in that case too. It does not fire when the edit was empty already, which VexaKey makes
    // up for after Enter.
    connect(VexaCommEdit, &QLineEdit::textChanged, this, [this] { VexaCommEditChange(); });
    boxColumn->addWidget(VexaDrawBox, 1);
    boxColumn->addWidget(VexaCommEdit);
    drawGrid->addLayout(boxColumn, 1);

    auto *zoomBar = MakeNamed<QFrame>("VexaZoomToolBar", VexaDrawPanel);
    auto *zoomColumn = new QVBoxLayout(zoomBar);
    zoomColumn->setContentsMargins(0, 0, 0, 0);
    zoomColumn->setSpacing(2);
    // One row per view or inquiry tool. A null action means the button runs the function directly
    // and no named action exists for it; a null field means the button is not needed again after
    // this loop.
    struct TZoomTool {
        const char *button, *caption, *hint, *action;
        bool checkable;
        std::function<void()> run;
        QToolButton **field;
    };
    // A view command starts once (a second click leaves it running), with the pointer it shows.
    const auto view = [this](uint8_t code, void (TVexa::*command)(), int cursor, bool repaint) {
        // Returns the handler of one view command. Unlike startVexaCommand it releases no tool
        // buttons, so the button of a drawing command stays down while the operator zooms; Escape
        // then ends the view command separately in VexaKey.
        return [this, code, command, cursor, repaint] {
            if (Vexa->Command == code)
                return;
            // The old pointer is dropped before the command starts. Going from Pan to Window, for
            // example, Window has no pointer of its own (crNone) and would otherwise keep showing
            // the one of Pan.
            Vexa->Dialogs().SetCursorShape(TDrawDialogs::crNone);
            (Vexa.get()->*command)();
            if (cursor != TDrawDialogs::crNone)
                Vexa->Dialogs().SetCursorShape(cursor);
            if (repaint)
                RepaintVexaDrawBox();
        };
    };
    const TZoomTool zoomTools[] = {
        {"BtnVexaZoomIn", "Zoom +", "Zoom In", "actVexaZoomIn", true,
         view(cmZoomIn, &TVexa::CmdZoomIn, TDrawDialogs::crZoomIn, true), &BtnVexaZoomIn},
        {"BtnVexaZoomout", "Zoom -", "Zoom Out", "actVexaZoomOut", true,
         view(cmZoomOut, &TVexa::CmdZoomOut, TDrawDialogs::crZoomOut, true), &BtnVexaZoomout},
        {"BtnVexaShowWin", "Window", "Zoom", "actVexaShowWin", true,
         view(cmZoomWindow, &TVexa::CmdZoomWindow, TDrawDialogs::crNone, true), &BtnVexaShowWin},
        {"BtnVexaViewAll", "All", "Show All", "actVexaViewAll", false,
         [this] {
             // Showing everything is a single step and not a running command, so it needs no check
             // of Command, no pointer and no pressed button.
             Vexa->ViewAll();
             RepaintVexaDrawBox();
         },
         nullptr},
        {"BtnVexaDMove", "Pan", "Move", "actVexaDMove", false,
         view(cmPan, &TVexa::CmdPan, TDrawDialogs::crPan, false), nullptr},
        {"BtnVexaMeasure", "Measure", "Measure", "actVexaMeasure", false,
         [this] { startVexaCommand(nullptr, &TVexa::CmdDistance); }, nullptr},
        {"ToolButton24", "Property", "Property", nullptr, false,
         [this] { startVexaCommand(nullptr, &TVexa::CmdProperty); }, nullptr},
        {"ToolButton25", "L-Angle", "Line Angle", nullptr, false,
         [this] {
             // Both angle tools start the same command; the mode tells them apart, 1 for the line
             // angle and 0 for the central angle. It is set first so that CmdAngle already finds
             // it.
             Vexa->SetAngleInquiryMode(1);
             startVexaCommand(nullptr, &TVexa::CmdAngle);
         },
         nullptr},
        {"ToolButton26", "C-Angle", "Central Angle", nullptr, false,
         [this] {
             Vexa->SetAngleInquiryMode(0);
             startVexaCommand(nullptr, &TVexa::CmdAngle);
         },
         nullptr},
    };
    for (const TZoomTool &tool : zoomTools) {
        auto *button = toolButton(tool.button, tool.caption, tool.hint, zoomBar, tool.checkable);
        button->setMinimumWidth(76);
        // With an action, the click goes through trigger, so the button and a caller that triggers
        // the action by code take the same path.
        if (tool.action) {
            QAction *action = addAction(tool.action, tool.hint, tool.run);
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
        } else {
            connect(button, &QToolButton::clicked, this, tool.run);
        }
        if (tool.field)
            *tool.field = button;
        zoomColumn->addWidget(button);
    }
    // A zoom button shows its command while it runs: a click on it never raises it.
    for (QToolButton *button : {BtnVexaZoomIn, BtnVexaZoomout, BtnVexaShowWin})
        connect(button, &QToolButton::clicked, button, [button] { button->setChecked(true); });
    zoomColumn->addStretch(1);
    drawGrid->addWidget(zoomBar);
    layout->addWidget(VexaDrawPanel, 1);

    // ---- Tool pages with their scroll buttons ----
    VexaToolPanel = MakeNamed<QFrame>("VexaToolPanel", sheet);
    auto *toolRow = new QHBoxLayout(VexaToolPanel);
    toolRow->setContentsMargins(0, 0, 0, 0);
    toolRow->setSpacing(2);
    VexaTBLButton = toolButton("VexaTBLButton", "\u25C0", nullptr, VexaToolPanel, false);
    VexaTBRButton = toolButton("VexaTBRButton", "\u25B6", nullptr, VexaToolPanel, false);
    // Both scroll buttons start disabled because the draw bar comes first; SelectVexaToolBar
    // enables one of them when the edit bar is chosen.
    for (QToolButton *b : {VexaTBLButton, VexaTBRButton}) {
        b->setMinimumSize(28, 40);
        b->setEnabled(false);
    }
    connect(VexaTBLButton, &QToolButton::clicked, this, [this] { VexaTBLButtonClick(); });
    connect(VexaTBRButton, &QToolButton::clicked, this, [this] { VexaTBRButtonClick(); });
    toolRow->addWidget(VexaTBLButton);
    toolRow->addWidget(VexaToolPageControl, 1);
    toolRow->addWidget(VexaTBRButton);
    VexaToolPageControl->setFixedHeight(44);

    struct TTool {
        const char *button, *caption, *hint, *action;
        std::function<void()> run;
        QToolButton **field;
    };
    // Fills one tool sheet. Each button is checkable, so that it can show its running command, and
    // is stored in its member here. A tool added to a sheet must also be listed in
    // ResetVexaToolButtons, or it stays pressed when another command starts.
    const auto fillTools = [&](QWidget *page, std::initializer_list<TTool> tools) {
        auto *row = new QHBoxLayout(page);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        for (const TTool &tool : tools) {
            auto *button = toolButton(tool.button, tool.caption, tool.hint, page, true);
            button->setMinimumWidth(84);
            QAction *action = addAction(tool.action, tool.hint, tool.run);
            connect(button, &QToolButton::clicked, action, &QAction::trigger);
            *tool.field = button;
            row->addWidget(button);
        }
        row->addStretch(1);
    };
    // Takes the address of the button member, not its value: the tables below are evaluated before
    // fillTools has created the buttons, so the pointer itself can be read only when the tool is
    // clicked.
    const auto draw = [this](QToolButton **button, void (TVexa::*command)()) {
        return [this, button, command] { startVexaCommand(*button, command); };
    };
    fillTools(VexaToolPageControl->Sheet(0),
              {{"BtnVexaDrawCenterLine", "C-Line", "Center Line", "actVexaDrawCenLine",
                draw(&BtnVexaDrawCenterLine, &TVexa::CmdCenterMark), &BtnVexaDrawCenterLine},
               {"BtnVexaDrawLine", "Line", "Line", "actVexaDrawLine", draw(&BtnVexaDrawLine, &TVexa::CmdLine),
                &BtnVexaDrawLine},
               {"BtnVexaDrawArc", "Arc", "Arc", "actVexaDrawArc", draw(&BtnVexaDrawArc, &TVexa::CmdArc),
                &BtnVexaDrawArc},
               {"BtnVexaDrawCircle", "Circle", "Circle", "actVexaDrawCircle",
                draw(&BtnVexaDrawCircle, &TVexa::CmdCircle), &BtnVexaDrawCircle},
               {"BtnVexaDrawRect", "Rectangle", "Rectengle", "actVexaDrawRect",
                draw(&BtnVexaDrawRect, &TVexa::CmdRect), &BtnVexaDrawRect},
               {"BtnVexaDrawPolygon", "Polygon", "Polygon", "actVexaDrawPolygon",
                draw(&BtnVexaDrawPolygon, &TVexa::CmdPolygon), &BtnVexaDrawPolygon}});
    fillTools(VexaToolPageControl->Sheet(1),
              {{"BtnVexaCurveDel", "Delete", "Delete", "actVexaCurveDel",
                [this] {
                    // Deletes a selection at once, or starts the delete command.
                    Vexa->CmdDelete();
                    // Repainted in either case, since an immediate deletion changes the drawing
                    // without any further click.
                    RepaintVexaDrawBox();
                },
                &BtnVexaCurveDel},
               {"BtnVexaCurveClip", "Trim", "Trim", "actVexaCurveClip",
                draw(&BtnVexaCurveClip, &TVexa::CmdClip), &BtnVexaCurveClip},
               {"BtnVexaCurveCorner", "Corner", "Corner", "actVexaCurveCorner",
                draw(&BtnVexaCurveCorner, &TVexa::CmdCorner), &BtnVexaCurveCorner},
               {"BtnVexaCurveBreak", "Break", "Break", "actVexaCurveBreak",
                draw(&BtnVexaCurveBreak, &TVexa::CmdBreak), &BtnVexaCurveBreak},
               {"BtnVexaCurveStretch", "Extend", "Extend", "actVexaCurveStretch",
                draw(&BtnVexaCurveStretch, &TVexa::CmdStretch), &BtnVexaCurveStretch},
               {"BtnVexaCurveRotate", "Rotate", "Rotate", "actVexaCurveRotate",
                draw(&BtnVexaCurveRotate, &TVexa::CmdRotate), &BtnVexaCurveRotate},
               {"BtnVexaCurveMove", "Move", "Move", "actVexaCurveMove",
                draw(&BtnVexaCurveMove, &TVexa::CmdMove), &BtnVexaCurveMove},
               {"BtnVexaCurveMirror", "Mirror", "Mirror", "actVexaCurveMirror",
                draw(&BtnVexaCurveMirror, &TVexa::CmdMirror), &BtnVexaCurveMirror},
               {"BtnVexaCurveArray", "Array", "Array", "actVexaCurveArray",
                draw(&BtnVexaCurveArray, &TVexa::CmdArray), &BtnVexaCurveArray}});
    // The edit bar starts in its left position, with Delete shown and Array hidden. The scroll
    // handlers swap exactly these two buttons and read the position from which one is hidden, so
    // one of them must be hidden and the other shown.
    BtnVexaCurveArray->setVisible(false);
    // The trace tools press their button without releasing the others first.
    const auto trace = [this](QToolButton **button, void (TVexa::*command)()) {
        // Like startVexaCommand this ends by showing the new prompt, but it neither clears the
        // pointer nor repaints the box, because ResetVexaToolButtons is not called.
        return [this, button, command] {
            (*button)->setChecked(true);
            (Vexa.get()->*command)();
            ShowVexaPrompt();
        };
    };
    fillTools(VexaToolPageControl->Sheet(2),
              {{"BtnVexaMakeTrace", "Make Trace", "Make Trace", "actVexaMakeTrace",
                [this] {
                    // This tool starts no trace itself. It suspends the running command and opens
                    // the parameter page; the trace begins when that page calls its StartTrace
                    // hook, which runs CmdTrace.
                    Vexa->SuspendCommand();
                    BtnVexaMakeTrace->setChecked(true);
                    VexaTraceParaButton->setChecked(true);
                    VexaWinPageControl->SetActivePage(VexaParaTabSheet);
                },
                &BtnVexaMakeTrace},
               {"BtnVexaUDTrace", "UDShape", "UDShape", "actVexaUDTrace",
                trace(&BtnVexaUDTrace, &TVexa::CmdUpDownTrace), &BtnVexaUDTrace},
               {"BtnVexaMakeCode", "Make ISO Code", "Make ISO Code", "actVexaMakeCode",
                trace(&BtnVexaMakeCode, &TVexa::CmdCode), &BtnVexaMakeCode},
               {"BtnVexaSPoint", "Special point", "Special point", "actVexaSPoint",
                trace(&BtnVexaSPoint, &TVexa::CmdSpecialPoint), &BtnVexaSPoint}});
    layout->addWidget(VexaToolPanel);

    // The sheets report being shown and hidden through event hooks, so title, focus and
    // VexaDrawTabSheetTag follow whichever way the page was changed.
    TEventHook::On(VexaWinTabSheet, QEvent::Show, [this] { VexaWinTabSheetShow(); });
    TEventHook::On(VexaDrawTabSheet, QEvent::Show, [this] { VexaDrawTabSheetShow(); });
    TEventHook::On(VexaDrawTabSheet, QEvent::Hide, [this] { VexaDrawTabSheetHide(); });

    // ---- The controller on the draw box ----
    Vexa.reset(new TVexa);
    // The controller draws straight onto the box's canvas through this pointer and does not own
    // it, so the box has to live as long as the controller draws.
    Vexa->Canvas = &VexaDrawBox->Canvas;
    // The window keeps the dialogs in VexaDialogs and gives the controller a plain pointer. They
    // must be set before a tool runs, since the handlers reach the pointer shape and the questions
    // through Vexa->Dialogs().
    VexaDialogs.reset(new TQtDrawDialogs(this, VexaDrawBox));
    Vexa->SetDialogs(VexaDialogs.get());
    Vexa->RepaintHook = [this] { VexaDrawBox->Repaint(); };
    // Two directions meet here: the controller asks for a repaint through RepaintHook, and the box
    // calls back through OnRedraw, where VexaDrawBoxPaint lets the controller draw.
    VexaDrawBox->OnRedraw = [this] { VexaDrawBoxPaint(); };
    VexaDrawBox->OnMouseDown = [this](QMouseEvent *event) {
        // A button other than the right or middle one counts as the left one.
        const int button = event->button() == Qt::RightButton    ? mbRight
                           : event->button() == Qt::MiddleButton ? mbMiddle
                                                                 : mbLeft;
        VexaDrawBoxMouseDown(button, event->modifiers().testFlag(Qt::ShiftModifier),
                             int(event->position().x()), int(event->position().y()));
    };
    VexaDrawBox->OnMouseMove = [this](QMouseEvent *event) {
        // A move event carries no single pressed button, so the held state is taken from buttons()
        // instead of button().
        VexaDrawBoxMouseMove(event->buttons().testFlag(Qt::LeftButton), int(event->position().x()),
                             int(event->position().y()));
    };

    // The rest of the window reaches the drawing through these hooks and needs no knowledge of the
    // controller's type.
    Hooks.VexaLoadRecovery = [this](const std::string &path) { Vexa->LoadRecovery(path); };
    Hooks.VexaIsModified = [this] { return Vexa->IsModified(); };
    // The recovery copy leaves the drawing's name and modified state alone.
    Hooks.VexaSaveFile = [this](const std::string &path) { Vexa->Draw->SaveFile(path); };
    Hooks.VexaPointComboBoxChange = [this] { VexaPointComboBoxChange(); };
    Hooks.VexaPreviewOn = [this] { return Vexa->PreviewOn != 0; };
    Hooks.VexaKey = [this](int action) { VexaKey(action); };
    Hooks.VexaCommEditClear = [this] { VexaCommEdit->clear(); };
}

// The deleter's body stands where TVexa is a complete type. Deleting through an incomplete type
// would not run the destructor properly.
void TMainFrm::TVexaDelete::operator()(TVexa *vexa) const {
    delete vexa;
}

void TMainFrm::TVexaDelete::operator()(TQtDrawDialogs *dialogs) const {
    delete dialogs;
}

void TMainFrm::StartVexa() {
    // Drawings are saved with a copy of the trace options: a fresh program folder gets an empty
    // option file, so its first drawing can be saved.
    const std::string options = OptionFileName();
    // The error_code overloads report failure without throwing. If the folder cannot be created,
    // the write below fails as well and is logged, and the start goes on.
    std::error_code error;
    if (!std::filesystem::exists(options, error)) {
        std::filesystem::create_directories(std::filesystem::path(options).parent_path(), error);
        if (!WriteFileAtomic(options, ""))
            WriteLog("Drawing : cannot create " + options);
    }
    // Init takes the height first, then the width. The size at this point may still change with
    // the layout; VexaDrawBoxPaint corrects the view when it does.
    Vexa->Init(VexaDrawBox->height(), VexaDrawBox->width());
    RegisterVexaCursors();
}

// ---- Sub-pages ------------------------------------------------------------------------------------

void TMainFrm::ShowVexaSubPage(int kind) {
    // Kinds are 1 draw, 2 options, 3 trace parameters. The state of the button decides, not the
    // call: a caller that wants a page must check its button first, as ShowDrawPage does, because
    // an unchecked button passes nullptr instead of the sheet.
    switch (kind) {
    case 1:
        VexaWinPageControl->SetActivePage(VexaDrawButton->isChecked() ? VexaDrawTabSheet : nullptr);
        break;
    case 2:
        VexaWinPageControl->SetActivePage(VexaOptButton->isChecked() ? VexaDrawOptTabSheet : nullptr);
        // The option page is brought in line with the running command each time it is opened;
        // while it is closed nothing here keeps it current.
        if (VexaOptButton->isChecked())
            SyncDrawOptionPage();
        break;
    case 3:
        VexaWinPageControl->SetActivePage(VexaTraceParaButton->isChecked() ? VexaParaTabSheet : nullptr);
        break;
    default:
        break;
    }
}

void TMainFrm::ToggleVexaSubButton(int kind) {
    // Uses the same kinds as ShowVexaSubPage. An unknown kind gives nullptr and changes nothing.
    QToolButton *button = kind == 1   ? VexaDrawButton
                          : kind == 2 ? VexaOptButton
                          : kind == 3 ? VexaTraceParaButton
                                      : nullptr;
    // The three are one exclusive group: the one that is down stays down.
    if (button)
        button->setChecked(!button->isChecked());
}

void TMainFrm::actVexaSubButtonClickExecute(int kind, bool fromCaption) {
    // A click on the caption does not touch the button, so its state is changed here first;
    // ShowVexaSubPage reads that state next.
    if (fromCaption)
        ToggleVexaSubButton(kind);
    ShowVexaSubPage(kind);
}

void TMainFrm::SyncDrawOptionPage() {
    // The hook is filled by buildDrawOptPage; until then a sync request does nothing.
    if (VexaHooks.SyncDrawOptionPage)
        VexaHooks.SyncDrawOptionPage();
}

void TMainFrm::VexaWinTabSheetShow() {
    // The label above the pages is shared with other pages. saveVexaCode, for one, clears it
    // before opening the editor, so the drawing's title is put back whenever this page appears.
    MainWinLabel->setText(QString::fromStdString(Vexa->Title));
}

void TMainFrm::VexaDrawTabSheetShow() {
    // Typed coordinates should arrive without a click first, so the edit gets the keyboard as soon
    // as the sheet is visible.
    VexaCommEdit->setFocus();
    VexaDrawTabSheetTag = 1;
}

void TMainFrm::VexaDrawTabSheetHide() {
    VexaDrawTabSheetTag = 0;
}

// ---- Tool buttons, prompt and repaint --------------------------------------------------------------

void TMainFrm::startVexaCommand(QToolButton *button, void (TVexa::*command)()) {
    // The order matters. The reset releases every tool button, so pressing the new one earlier
    // would undo it; it also clears the pointer and ViewChanged before the command sets its own
    // state. A null button is for commands that show no pressed button, such as copy or measure.
    ResetVexaToolButtons();
    if (button)
        button->setChecked(true);
    (Vexa.get()->*command)();
    ShowVexaPrompt();
}

void TMainFrm::ResetVexaZoomButtons() {
    for (QToolButton *button : {BtnVexaZoomIn, BtnVexaZoomout, BtnVexaShowWin})
        button->setChecked(false);
    // Pointer and flag go with the buttons. If ViewChanged stayed set, the next click would make
    // VexaDrawBoxMouseDown run this reset again.
    Vexa->Dialogs().SetCursorShape(TDrawDialogs::crNone);
    Vexa->ViewChanged = 0;
}

void TMainFrm::ResetVexaToolButtons() {
    // Lists the checkable tools of the zoom bar and of the three tool sheets: 3, 6, 9 and 4
    // buttons. CapturePointButton is left out on purpose of its role: it is a lasting choice, not
    // a running command.
    for (QToolButton *button :
         {BtnVexaZoomIn,    BtnVexaZoomout,     BtnVexaShowWin,    BtnVexaDrawCenterLine, BtnVexaDrawLine,
          BtnVexaDrawArc,   BtnVexaDrawCircle,  BtnVexaDrawRect,   BtnVexaDrawPolygon,    BtnVexaCurveDel,
          BtnVexaCurveClip, BtnVexaCurveCorner, BtnVexaCurveBreak, BtnVexaCurveStretch,   BtnVexaCurveRotate,
          BtnVexaCurveMove, BtnVexaCurveMirror, BtnVexaCurveArray, BtnVexaMakeTrace,      BtnVexaUDTrace,
          BtnVexaMakeCode,  BtnVexaSPoint})
        button->setChecked(false);
    Vexa->Dialogs().SetCursorShape(TDrawDialogs::crNone);
    ResetVexaZoomButtons();
    // The repaint happens while the old command is still set in the controller. Callers that
    // cancel the command afterwards, like Escape in VexaKey, therefore repaint once more.
    RepaintVexaDrawBox();
}

void TMainFrm::ShowVexaPrompt() {
    // A hidden edit is not focused: the keys stay with the page that is shown.
    if (VexaCommEdit->isVisible())
        VexaCommEdit->setFocus();
    // Selecting the old text lets the next typed character replace it.
    VexaCommEdit->selectAll();
    VexaMsgLabel->setText(QString::fromStdString(Vexa->Prompt));
    // Painted at once instead of with the next event, so the prompt is up to date even if the
    // caller goes on working.
    VexaMsgLabel->repaint();
}

void TMainFrm::UpdateVexaEditActions() {
    // The four states are derived from the controller's counts, not tracked separately, so calling
    // this too often does no harm. It must follow anything that changes the drawing, the clipboard
    // or the history.
    actVexaCopy->setEnabled(Vexa->NodeCount() >= 1);
    actVexaPaste->setEnabled(Vexa->ClipboardCount() >= 1);
    actVexaUndo->setEnabled(Vexa->UndoCount() >= 1);
    actVexaRedo->setEnabled(Vexa->RedoCount() >= 1);
}

void TMainFrm::RepaintVexaDrawBox() {
    VexaDrawBox->Repaint();
}

void TMainFrm::VexaDrawBoxPaint() {
    // The controller's view follows the box: the first real size shows the whole drawing.
    const int w = VexaDrawBox->width(), h = VexaDrawBox->height();
    // The whole drawing is fitted only while the box has not yet been painted visibly. A later
    // resize, say from 800 to 900 wide, passes on the new size but leaves the operator's zoom
    // alone.
    if (w != Vexa->ViewWidth || h != Vexa->ViewHeight) {
        Vexa->ViewWidth = w;
        Vexa->ViewHeight = h;
        Vexa->Draw->SetViewSize(w, h, false);
        if (!vexaViewSized_)
            Vexa->ViewAll();
    }
    // Set after the size check, so the first visible paint can still fit the drawing. Paints of a
    // hidden box do not set it, as their size may be provisional; once true it stays true.
    vexaViewSized_ = VexaDrawBox->isVisible() || vexaViewSized_;
    // The box was cleared to black: the brush is left as a fill of the background leaves it, so
    // text drawn on it (the origin's letters) has the background's colour behind it.
    VexaDrawBox->Canvas.Brush.Style = bsSolid;
    VexaDrawBox->Canvas.Brush.Color = clBlack;
    Vexa->Redraw();
    // Prompt and edit actions are refreshed with each redraw, so commands that end in a repaint
    // need no calls of their own for them.
    ShowVexaPrompt();
    UpdateVexaEditActions();
}

// ---- Tool bars ------------------------------------------------------------------------------------

void TMainFrm::SelectVexaToolBar(int kind) {
    // The kind indexes the array of three menu items below, so values outside 0 to 2 are turned
    // away.
    if (kind < 0 || kind > 2)
        return;
    VexaToolBarMenuItems[size_t(kind)]->setChecked(true);
    VexaToolPageControl->SetActivePage(VexaToolPageControl->Sheet(kind));
    // Only the edit bar scrolls. With Delete shown it stands at the left, so the right button is
    // enabled; with Delete hidden it is the other way round.
    if (kind == 1) {
        // isHidden tells whether the button itself was hidden. isVisible would also be false while
        // its sheet or the window is not on screen, and would give the wrong position here.
        const bool deleteShown = !BtnVexaCurveDel->isHidden();
        VexaTBLButton->setEnabled(!deleteShown);
        VexaTBRButton->setEnabled(deleteShown);
    } else {
        VexaTBLButton->setEnabled(false);
        VexaTBRButton->setEnabled(false);
    }
    // The tag remembers the current bar for the next click on the mode button's face.
    BtnVexaToolBarModeTag = kind;
    BtnVexaToolBarMode->setText(VexaToolBarMenuItems[size_t(kind)]->text());
}

void TMainFrm::actVexaToolBarMenuButtonExecute() {
    // Steps round the three bars: 0 to 1, 1 to 2, and 2 back to 0.
    const int next = BtnVexaToolBarModeTag + 1 > 2 ? 0 : BtnVexaToolBarModeTag + 1;
    SelectVexaToolBar(next);
    RepaintVexaDrawBox();
}

void TMainFrm::actVexaToolBarSelectExecute(int kind) {
    SelectVexaToolBar(kind);
    RepaintVexaDrawBox();
}

void TMainFrm::VexaTBLButtonClick() {
    QWidget *page = VexaToolPageControl->ActivePage();
    if (page == VexaToolPageControl->Sheet(1)) {
        // Acts only when the bar stands at the right end, so a repeated call leaves the pair as it
        // is. The swap and the two enabled states belong together and match what SelectVexaToolBar
        // would derive.
        if (!BtnVexaCurveArray->isHidden() && BtnVexaCurveDel->isHidden()) {
            BtnVexaCurveArray->setVisible(false);
            BtnVexaCurveDel->setVisible(true);
            VexaTBLButton->setEnabled(false);
            VexaTBRButton->setEnabled(true);
        }
    } else if (page == VexaToolPageControl->Sheet(0)) {
        BtnVexaDrawCenterLine->setVisible(false);
    }
}

void TMainFrm::VexaTBRButtonClick() {
    // Also called directly by StartModeCommand when the tool it wants is hidden. For Array it
    // brings the button into view, and for the centre line it shows that button again, whether or
    // not the scroll button is enabled.
    QWidget *page = VexaToolPageControl->ActivePage();
    if (page == VexaToolPageControl->Sheet(1)) {
        if (BtnVexaCurveArray->isHidden() && !BtnVexaCurveDel->isHidden()) {
            BtnVexaCurveDel->setVisible(false);
            BtnVexaCurveArray->setVisible(true);
            VexaTBLButton->setEnabled(true);
            VexaTBRButton->setEnabled(false);
        }
    } else if (page == VexaToolPageControl->Sheet(0)) {
        BtnVexaDrawCenterLine->setVisible(true);
    }
}

// ---- Point and capture choice ---------------------------------------------------------------------

void TMainFrm::VexaPointComboBoxChange() {
    const int item = VexaPointComboBox->currentIndex();
    Vexa->PointKind = VexaPointKindOfItem(item);
    // An empty selection has index -1, which would become 255 in the byte; it is stored as 0, the
    // same as Any.
    Vexa->CaptureMode = uint8_t(item < 0 ? 0 : item);
    const bool smart = item == 3;
    // Setting the state from code does not emit clicked, so CapturePointButtonClick is not entered
    // again from here.
    CapturePointButton->setChecked(smart);
    CaptureComboBox->setEnabled(smart);
    // PointKind is stored in any case, but it becomes the active kind at once only on the draw
    // sheet. On another sheet the focus stays where it is too.
    if (VexaWinPageControl->ActivePage() == VexaDrawTabSheet) {
        Vexa->PointKindActive = Vexa->PointKind;
        VexaCommEdit->setFocus();
    }
}

void TMainFrm::CaptureComboBoxChange() {
    Vexa->SnapMode = VexaSnapModeOfItem(CaptureComboBox->currentIndex());
    VexaCommEdit->setFocus();
}

void TMainFrm::CapturePointButtonClick() {
    // The button has already changed state when clicked is emitted, so this is the new state: down
    // selects Smart, up goes back to Any.
    const bool down = CapturePointButton->isChecked();
    CaptureComboBox->setEnabled(down);
    {
        // The combo's signals are held back while the index is set, and the rules then run once
        // through the explicit call below. Pressing the button gives index 3, so CaptureMode
        // becomes 3 and the capture box opens; releasing it gives 0 and closes the box.
        const QSignalBlocker blocker(VexaPointComboBox);
        VexaPointComboBox->setCurrentIndex(down ? 3 : 0);
    }
    VexaPointComboBoxChange();
}

// ---- Command edit and keys ------------------------------------------------------------------------

void TMainFrm::VexaCommEditChange() {
    // ProcessInput is called without an argument, so the controller's copy of the text must match
    // the edit at all times. The prompt line repeats the text behind the prompt as it is typed.
    Vexa->InputText = VexaCommEdit->text().toStdString();
    VexaMsgLabel->setText(QString::fromStdString(Vexa->Prompt + Vexa->InputText));
}

void TMainFrm::VexaKey(int action) {
    switch (TKeyAction(action)) {
    case TKeyAction::VexaEnter:
        // The input is processed before the edit is cleared: clearing fires textChanged, which
        // would empty InputText first.
        Vexa->ProcessInput();
        VexaCommEdit->clear();
        // The prompt of the next input, also when the edit was empty already.
        VexaCommEditChange();
        UpdateVexaEditActions();
        if (Vexa->RepaintRequest)
            RepaintVexaDrawBox();
        break;
    case TKeyAction::VexaEscape:
        // A view command ends by itself and only the zoom buttons are released, so the button of a
        // drawing command stays down. Without a view command, Escape cancels the command and
        // releases all tool buttons.
        if (IsViewCommand(Vexa->Command)) {
            ResetVexaZoomButtons();
            Vexa->EndViewCommand();
        } else {
            ResetVexaToolButtons();
            Vexa->CancelCommand();
        }
        // Needed after the cancel as well, because the repaint inside ResetVexaToolButtons still
        // ran with the old command.
        RepaintVexaDrawBox();
        ShowVexaPrompt();
        break;
    case TKeyAction::VexaTangent1:
        // Flips between 0 and 1.
        Vexa->TangentSel1 = Vexa->TangentSel1 ? 0 : 1;
        break;
    case TKeyAction::VexaTangent2:
        Vexa->TangentSel2 = Vexa->TangentSel2 ? 0 : 1;
        break;
    case TKeyAction::VexaDelete:
        Vexa->CmdDelete();
        RepaintVexaDrawBox();
        break;
    case TKeyAction::VexaRepaint:
        RepaintVexaDrawBox();
        break;
    case TKeyAction::VexaUndo:
        // Goes through the action, so the key does exactly what the button does, including greying
        // the action when there was nothing to undo.
        actVexaUndo->trigger();
        break;
    case TKeyAction::VexaRedo:
        actVexaRedo->trigger();
        break;
    default:
        break;
    }
}

// ---- Mouse ----------------------------------------------------------------------------------------

void TMainFrm::VexaDrawBoxMouseDown(int button, bool shift, int x, int y) {
    // The controller handles the click first; what follows reacts to the state it leaves behind.
    // Command below is therefore the command after the click, and cmNone can mean that this click
    // has just ended one.
    Vexa->MouseDown(TMouseButton(button), shift, x, y);
    if (Vexa->ViewChanged)
        ResetVexaZoomButtons();
    // Such a click only repaints the box; the handling by command is skipped, but inquiry, prompt
    // and edit actions are still brought up to date.
    if (Vexa->IdleRightClick) {
        RepaintVexaDrawBox();
    } else {
        switch (Vexa->Command) {
        case cmNone:
            ResetVexaToolButtons();
            break;
        case cmZoomWindow:
        case cmZoomIn:
        case cmZoomOut:
            RepaintVexaDrawBox();
            break;
        case cmLine:
        case cmCorner:
        case cmBreak:
        case cmStretch:
        case cmRotate:
        case cmMove:
        case cmMirror:
        case cmArray:
        case cmTrace:
            // These commands redraw only when the controller asks for it, since many of their
            // clicks just pick a point.
            if (Vexa->RepaintRequest) {
                RepaintVexaDrawBox();
                // Drawn after the repaint, which would otherwise wipe the arrow off the image.
                if (Vexa->Command == cmTrace && Vexa->Step == 2)
                    Vexa->DrawCutArrow();
            }
            // While the trace is at step 0, the cut-in choice is taken from the trace-parameter
            // page on each click: 1 for ciCutInPoint, 0 for any other mode.
            if (Vexa->Command == cmTrace && Vexa->Step == 0)
                Vexa->SetCutInPointMode(VexaCutInMode(VexaHooks) == ciCutInPoint ? 1 : 0);
            break;
        case cmCode:
            // A right click with something selected asks for the file. True means saveVexaCode has
            // already set prompt and buttons; after false the command is still there and the click
            // finishes in the normal way.
            if (button == mbRight && Vexa->SelectionCount() > 0 && saveVexaCode())
                return;
            break;
        default:
            break;
        }
    }
    // The flag is cleared once the form has been called, so one answer is shown once and not again
    // on the next click.
    if (Vexa->InquiryReady) {
        ShowQueryForm(Vexa->InquiryLines);
        Vexa->SetInquiryReady(0);
    }
    ShowVexaPrompt();
    // A shape made by the click changes what undo and copy can do, repainted or not.
    UpdateVexaEditActions();
    VexaDrawBox->update();
}

// Returns true when the click is finished, which includes a refused replacement, and false when
// the dialog was cancelled or the code was not saved, so that the command can go on.
bool TMainFrm::saveVexaCode() {
    TFileRequest request = programFolderRequest();
    request.Title = "Make ISO Code";
    request.Filter = CodeFilter;
    request.DefaultExt = "ISO";
    if (!Vexa->Dialogs().SaveFileDialog(request))
        return false;
    // The extension is forced, so part.txt becomes part.ISO. The existence check below uses this
    // final name, which may differ from the one chosen in the dialog.
    const std::string name = ChangeFileExt(request.FileName, ".ISO");
    if (FileExists(name) &&
        !Vexa->Dialogs().AskYesNo(name + ReplaceCodeQuestion, TDrawDialogs::TIcon::Confirmation)) {
        // Declining to replace the file gives up the whole command, unlike cancelling the dialog,
        // which leaves it running.
        RepaintVexaDrawBox();
        Vexa->CancelCommand();
        ShowVexaPrompt();
        ResetVexaToolButtons();
        return true;
    }
    if (!Vexa->SaveCode(name))
        return false;
    ShowVexaPrompt();
    ResetVexaToolButtons();
    // The drawing's title must not stay above the editor; VexaWinTabSheetShow puts it back on
    // return.
    MainWinLabel->clear();
    OpenInEditor(name, true);
    return true;
}

void TMainFrm::VexaDrawBoxMouseMove(bool leftHeld, int x, int y) {
    Vexa->MouseMove(leftHeld, x, y);
    VexaCoorPanel->setText(QString::fromStdString(Vexa->ReadOut));
    // Panning moves the whole picture, so the drawing is drawn anew. For other moves it is enough
    // to show the image again.
    if (leftHeld && Vexa->Command == cmPan)
        RepaintVexaDrawBox();
    else
        VexaDrawBox->update(); // the band and the mark were drawn on the image
}

// ---- Files ----------------------------------------------------------------------------------------

bool TMainFrm::leaveVexaDrawing() {
    // True means the caller may replace the drawing. New, Open and OpenVexaDrawing ask here before
    // they touch it; an unchanged drawing passes without a question.
    if (!Vexa->IsModified())
        return true;
    switch (Vexa->Dialogs().AskYesNoCancel(ModifiedQuestion)) {
    case TDrawDialogs::TAnswer::Yes:
        // A drawing that was not saved after all is not given up.
        return actVexaSaveFileExecute() && !Vexa->IsModified();
    case TDrawDialogs::TAnswer::No:
        return true;
    // Cancel, or any answer that is neither yes nor no, keeps the drawing.
    default:
        return false;
    }
}

bool TMainFrm::actVexaNewFileExecute() {
    if (!leaveVexaDrawing())
        return false;
    Vexa->NewFile();
    MainWinLabel->setText(QString::fromStdString(Vexa->Title));
    RepaintVexaDrawBox();
    return true;
}

bool TMainFrm::actVexaOpenFileExecute() {
    // The question comes before the file dialog, so after No or a successful save the operator can
    // still cancel the dialog and keep the drawing on screen.
    if (!leaveVexaDrawing())
        return false;
    TFileRequest request = programFolderRequest();
    request.Filter = DrawingFilter;
    if (!Vexa->Dialogs().OpenFileDialog(request))
        return false;
    const bool opened = Vexa->OpenFile(request.FileName);
    // Title and box are refreshed from the controller whether or not the file could be opened; the
    // result goes to the caller.
    MainWinLabel->setText(QString::fromStdString(Vexa->Title));
    RepaintVexaDrawBox();
    return opened;
}

bool TMainFrm::actVexaSaveAsFileExecute() {
    TFileRequest request = programFolderRequest();
    request.Filter = DrawingFilter;
    request.DefaultExt = "VXA";
    if (!Vexa->Dialogs().SaveFileDialog(request))
        return false;
    // The chosen filter decides the format, not the typed extension: plate.txt becomes plate.DXF
    // with the second filter and plate.VXA with the first. The replace question is asked for this
    // final name.
    const std::string name = ChangeFileExt(request.FileName, request.FilterIndex == 2 ? ".DXF" : ".VXA");
    if (FileExists(name) &&
        !Vexa->Dialogs().AskYesNo(name + ReplaceDrawingQuestion, TDrawDialogs::TIcon::Confirmation))
        return false;
    const bool saved = Vexa->SaveFile(name);
    MainWinLabel->setText(QString::fromStdString(Vexa->Title));
    // A save ends the undo history.
    UpdateVexaEditActions();
    return saved;
}

bool TMainFrm::actVexaSaveFileExecute() {
    // A named drawing without changes counts as saved and is not written. An unnamed one goes
    // through Save as, where a cancelled dialog gives false; leaveVexaDrawing relies on that to
    // stop.
    bool saved = true;
    if (IsUnnamedVexaTitle(Vexa->Title))
        saved = actVexaSaveAsFileExecute();
    else if (Vexa->IsModified())
        saved = Vexa->SaveFile(Vexa->FileName);
    MainWinLabel->setText(QString::fromStdString(Vexa->Title));
    UpdateVexaEditActions();
    return saved;
}

void TMainFrm::OpenVexaDrawing(const std::string &fileName) {
    // The page is brought to the front before the question about unsaved changes, so the operator
    // sees the drawing it is about. If the answer keeps the old drawing, the page stays open with
    // it.
    VexaButton->setChecked(true);
    // MainButton may return null for a tag, so it is checked before use. The other main buttons
    // are raised by hand here, leaving VexaButton as the one that is down.
    for (int tag = 1; tag <= 7; ++tag)
        if (MainButton(tag) && MainButton(tag) != VexaButton)
            MainButton(tag)->setChecked(false);
    MainWinPageControl->SetActivePage(VexaWinTabSheet);
    SubButtonPageControl->SetActivePage(VexaButtonTabSheet);
    VexaDrawButton->setChecked(true);
    VexaWinPageControl->SetActivePage(VexaDrawTabSheet);
    if (!leaveVexaDrawing())
        return;
    Vexa->OpenFile(fileName);
    MainWinLabel->setText(QString::fromStdString(Vexa->Title));
    RepaintVexaDrawBox();
}
