// TMainFrm: the File page: its three sub-pages and the program editor's page and actions.
#include "mainwindow/frame/MainFrm.h"
#include "mainwindow/frame/SetupDialogHooks.h"

#include "cadcam/FileDialogs.h"
#include "cadcam/InputBox.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/MachineObjects.h"
#include "mainwindow/file/TransDlgUnit.h"
#include "mainwindow/frame/ElideLabel.h"
#include "mainwindow/frame/QtUtil.h"
#include "platform/Paths.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The position in this array is the filter number that the editor hands to OpenDialog, so the
// order must stay as it is. Each pattern is given in both cases because file names may be matched
// with case.
const char *const OpenFilters[3] = {"Iso Files (*.ISO *.iso)", "Laser Test  Files (*.LTD *.ltd)",
                                    "3B Files(*.3B *.3b)"};

} // namespace

// The order here is widgets, then Editor built on them, then its dialog callbacks, then the hooks
// through which other pages reach it. The button and menu actions look up Editor at the moment of
// the click, which is why they may be connected before it exists.
void TMainFrm::buildFilePage() {
    // The editor's library button opens the machine's library dialog unless a test replaces it.
    FileHooks.ShowEparLibrary = [](int type, const std::string &folder, int mode, bool inch,
                                   std::vector<std::string> &lines) {
        // The dialog table is read at each call, so a dialog installed after this page was built
        // is still found. With none installed the answer is 0, which makes actEditorEparLib insert
        // nothing and reload nothing.
        const TSetupDialogHooks &dialogs = SetupDialogs();
        return dialogs.ShowEparLibrary ? dialogs.ShowEparLibrary(type, folder, mode, inch, lines) : 0;
    };
    QWidget *sheet = FileWinPageControl->Sheet("FileEditTabSheet");
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    // The tool bar: caption and hint of each button, and its action.
    auto *bar = MakeNamed<QFrame>("FileEditorToolBar", sheet);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(2);
    struct TTool {
        const char *name, *caption, *hint;
        std::function<void()> action;
    };
    // The table is local: connect keeps its own copy of each action, so nothing refers to the
    // array once this method returns.
    const TTool tools[] = {
        {"BtnEditorNewFile", "New", "New", [this] { Editor->EditorNew(); }},
        {"BtnEditorOpenFile", "Open", "Open", [this] { Editor->EditorOpen(); }},
        {"BtnEditorSaveFile", "Save", "Save", [this] { Editor->EditorSave(); }},
        {"BtnEditorSaveAsFile", "Save as", "Save as", [this] { Editor->EditorSaveAs(); }},
        {"BtnEditorFind", "Find", "Find", [this] { actEditorFind(false); }},
        {"BtnEditorReplace", "Replace", "Replace", [this] { actEditorFind(true); }},
        {"BtnEditorFileViso", "Verify", "Verify", [this] { actEditorFileViso(); }},
        {"BtnEditorDrawGraph", "Graph", "Graph", [this] { actEditorDrawGraph(); }},
        {"BtnEditorFileCut", "Cut", "Cut", [this] { actEditorFileCut(); }},
        {"BtnEditorEparLib", "Library", "Library", [this] { actEditorEparLib(); }},
        {"BtnEditor3BCode", "3B to ISO", "3B to ISO", [this] { Editor->Convert3BFile(); }},
        {"BtnEditorComOut", "Send", "Send by serial port", [this] { Editor->EditorSendFile(); }},
        {"BtnEditorComIn", "Receive", "Receive by serial port", [this] { Editor->EditorReceiveFile(); }},
    };
    for (const TTool &tool : tools) {
        auto *button = MakeNamed<QToolButton>(tool.name, bar);
        button->setText(QString::fromLatin1(tool.caption));
        button->setToolTip(QString::fromLatin1(tool.hint));
        button->setMinimumHeight(40);
        // A button that took the focus would take the keyboard away from the program text at every
        // click.
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, &QToolButton::clicked, this, tool.action);
        barLayout->addWidget(button);
    }
    barLayout->addStretch(1);
    layout->addWidget(bar);

    VisoErrSplitter = MakeNamed<QSplitter>("VisoErrSplitter", sheet, Qt::Vertical);
    RichEditor = MakeNamed<QPlainTextEdit>("RichEditor", VisoErrSplitter);
    QFont programFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    programFont.setPointSize(12);
    RichEditor->setFont(programFont);
    VisoErrListBox = MakeNamed<QListWidget>("VisoErrListBox", VisoErrSplitter);
    VisoErrSplitter->addWidget(RichEditor);
    VisoErrSplitter->addWidget(VisoErrListBox);
    VisoErrSplitter->setStretchFactor(0, 3);
    VisoErrSplitter->setStretchFactor(1, 1);
    // Neither pane can be dragged down to nothing, so a list that is shown cannot be lost behind
    // the handle.
    VisoErrSplitter->setChildrenCollapsible(false);
    layout->addWidget(VisoErrSplitter, 1);

    // The status bar: file name, position, insert or overwrite.
    FileEditorStatusBar = MakeNamed<QFrame>("FileEditorStatusBar", sheet);
    auto *statusLayout = new QHBoxLayout(FileEditorStatusBar);
    statusLayout->setContentsMargins(0, 0, 0, 0);
    statusLayout->setSpacing(2);
    std::array<QLabel *, 3> panels{};
    // Each number serves twice: as the panel's share of spare width and, divided by 5, as its
    // minimum. The panels can thus shrink to 100, 60 and 24 pixels instead of forcing a bar 920
    // pixels wide.
    const int widths[3] = {500, 300, 120};
    for (int i = 0; i < 3; ++i) {
        // A long path keeps its file name in sight: shortened in the middle, whole in the tool tip.
        QLabel *panel = i == 0   ? MakeNamed<TElideLabel>("FileEditorNamePanel", FileEditorStatusBar)
                        : i == 1 ? MakeNamed<QLabel>("FileEditorPosPanel", FileEditorStatusBar)
                                 : MakeNamed<QLabel>("FileEditorModePanel", FileEditorStatusBar);
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setAlignment(Qt::AlignCenter);
        panel->setMinimumWidth(widths[i] / 5);
        panel->setMinimumHeight(24);
        statusLayout->addWidget(panel, widths[i]);
        panels[size_t(i)] = panel;
    }
    layout->addWidget(FileEditorStatusBar);

    Editor = std::make_unique<TProgramEditor>(RichEditor, panels, VisoErrListBox, VisoErrListBox,
                                              EditorFileName, EditorOverwrite);
    TEditorDialogs &dialogs = Editor->Dialogs;
    // Any answer other than Yes gives false, so the editor must treat false as a refusal.
    dialogs.Question = [this](const std::string &text) {
        return ShowMessageBox(this, QMessageBox::Question, QStringLiteral("Confirm"), text,
                              QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    dialogs.Information = [this](const std::string &text) {
        ShowMessageBox(this, QMessageBox::Information, QStringLiteral("Information"), text);
    };
    dialogs.Warning = [this](const std::string &text) {
        if (WarningBox)
            WarningBox(text);
    };
    // The filter number selects the entry shown first; a number outside 0 to 2 falls back to the
    // first, so 2 starts on the 3B files and 5 on the Iso files. On cancel the name is overwritten
    // with an empty string, so the caller must go by the returned value and not expect its old
    // name back.
    dialogs.OpenDialog = [this](int filter, std::string &name) {
        QString selected = QString::fromLatin1(OpenFilters[filter >= 0 && filter <= 2 ? filter : 0]);
        const QString chosen = ChooseOpenFileName(
            this, QStringLiteral("Open"), QString::fromStdString(ResolvePath("")),
            QStringLiteral("%1;;%2;;%3").arg(OpenFilters[0], OpenFilters[1], OpenFilters[2]), &selected);
        name = chosen.toStdString();
        return !chosen.isEmpty();
    };
    // Unlike OpenDialog, a cancelled dialog leaves the caller's name as it was.
    dialogs.SaveDialog = [this](std::string &name) {
        QFileDialog dialog(this, QStringLiteral("Save as"), QString::fromStdString(ResolvePath("")),
                           QStringLiteral("ISO Files (*.ISO *.iso)"));
        UseNameOnlyListing(dialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // A name typed without an extension gets this one: PART becomes PART.ISO.
        dialog.setDefaultSuffix(QStringLiteral("ISO"));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        name = dialog.selectedFiles().first().toStdString();
        return true;
    };
    dialogs.FileOpened = [this](const std::string &name) {
        AddRecentFile(name);
        ShowRecentFiles();
    };
    dialogs.ShowTransDlg = [this](const std::string &name, bool receive) {
        return ShowTransDlg(this, name, receive);
    };

    RichEditorPopupMenu = new QMenu(RichEditor);
    RichEditorPopupMenu->setObjectName("RichEditorPopupMenu");
    // The position of a caption is the command number passed to EditorMenuCommand: Undo is 0, Cut
    // is 2, All is 5. A new or moved entry changes the numbers of those after it.
    const char *const items[6] = {"Undo(&U)", "Copy(&C)", "Cut(&X)", "Paste(&V)", "Delete(&D)", "All(&A)"};
    for (int tag = 0; tag < 6; ++tag)
        connect(RichEditorPopupMenu->addAction(QString::fromLatin1(items[tag])), &QAction::triggered, this,
                [this, tag] { Editor->EditorMenuCommand(tag); });
    // With this policy the text box no longer opens its built-in menu but emits the signal that
    // opens ours.
    RichEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RichEditor, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { RichEditorPopupMenu->popup(RichEditor->mapToGlobal(at)); });

    const std::pair<QToolButton *, int> subs[] = {
        {FileExploreButton, 1}, {FileEditButton, 2}, {FileGraphButton, 3}};
    // The handler is told that the click did not come from a caption, because a clicked button has
    // already changed its own state. The tag is copied by name since a structured binding cannot
    // be captured directly before C++20.
    for (const auto &[button, tag] : subs)
        connect(button, &QToolButton::clicked, this,
                [this, tag = tag] { actFileSubButtonClick(tag, false); });

    // These callbacks use Editor without testing it, so they may be called only while it exists.
    Hooks.EditorInit = [this] { Editor->EditorInit(); };
    Hooks.EditorIsModified = [this] { return Editor->IsModified(); };
    Hooks.EditorSaveLines = [this](const std::string &path) { Editor->SaveLinesTo(path); };
    Hooks.EditorMdi = [this] { actEditorMdi(); };
    RunHooks.EditorLoadFile = [this](const std::string &name) { Editor->EditorLoadFile(name); };
    RunHooks.OpenInEditor = [this](const std::string &name) { OpenInEditor(name, true); };
    buildExplorerPage();
}

// The method follows the button's state rather than setting a page outright. With tag 2 and the
// Edit button down, the other two are raised and sheet 1 is shown; with the Edit button up, no
// sheet is made active. A call from a caption has to flip the button first, since nothing has been
// clicked.
void TMainFrm::actFileSubButtonClick(int tag, bool fromCaption) {
    QToolButton *const buttons[3] = {FileExploreButton, FileEditButton, FileGraphButton};
    if (tag < 1 || tag > 3)
        return;
    QToolButton *button = buttons[tag - 1];
    if (fromCaption)
        button->setChecked(!button->isChecked());
    // One group in which all may be up: a button going down raises the others.
    if (button->isChecked())
        for (QToolButton *other : buttons)
            if (other != button)
                other->setChecked(false);
    FileWinPageControl->SetActivePage(button->isChecked() ? FileWinPageControl->Sheet(tag - 1) : nullptr);
}

// All button and page changes are made by hand here, then the file is loaded if needed. Without
// force, a file that the editor already holds is not read again, so text changed there stays.
void TMainFrm::OpenInEditor(const std::string &fileName, bool force) {
    for (int tag = 1; tag <= 7; ++tag)
        if (QToolButton *button = MainButton(tag))
            button->setChecked(tag == 1);
    MainWinPageControl->SetActivePage(MainWinPageControl->Sheet("FileWinTabSheet"));
    SubButtonPageControl->SetActivePage(SubButtonPageControl->Sheet("FileButtonTabSheet"));
    // The button must be down before the next call, which reads its state; setChecked does not
    // emit clicked, so the page would not change by itself.
    FileEditButton->setChecked(true);
    actFileSubButtonClick(2, false);
    if (force || fileName != EditorFileName)
        Editor->EditorLoadFile(fileName);
}

void TMainFrm::actEditorMdi() {
    // The load is forced because the name can be the same as before while the contents of the file
    // are new.
    OpenInEditor(GetMdiFileName(), true);
}

void TMainFrm::actEditorFileViso() {
    // The checker is handed over before each check, so the editor uses the RunPath object of this
    // moment and not one that has since been replaced. Ownership stays with RunPath.
    Editor->Checker = RunPath.get();
    Editor->VerifyFile();
}

// The preview reads the file and not the text box, hence the question about saving comes first. A
// program that fails to load leaves the user on the current page with the error list open.
void TMainFrm::actEditorDrawGraph() {
    std::string path;
    if (!Editor->AskSaveAndFindFile(path) || !FileHooks.LoadPreviewFile)
        return;
    if (!FileHooks.LoadPreviewFile(path)) {
        Editor->ShowErrorList(true);
        WarningBox("File is wrong!");
        return;
    }
    Editor->ShowErrorList(false);
    FileGraphButton->setChecked(true);
    // The Graph page is brought up before the fit, because FitPreview measures the paint box and a
    // page not yet shown may not have its final size.
    actFileSubButtonClick(3, false);
    if (FileHooks.FitPreview)
        FileHooks.FitPreview();
}

void TMainFrm::actEditorFileCut() {
    // Saving comes first since the run loads the program from the file by its path; a refused or
    // failed save ends the action.
    if (!Editor->EditorAskSave() || !FileHooks.RunProgramFile)
        return;
    FileHooks.RunProgramFile(ResolvePath(EditorFileName));
}

void TMainFrm::actEditorEparLib() {
    if (!FileHooks.ShowEparLibrary)
        return;
    const std::string folder = AppFolder.empty() ? GetAppPath() : AppFolder;
    std::vector<std::string> lines;
    // The answer steers two separate steps: 1 inserts the lines, 2 inserts them and reloads the
    // libraries, -1 only reloads, and 0 does neither.
    const int answer = FileHooks.ShowEparLibrary(7, folder, 0, GetInchMode(), lines);
    if (answer > 0) {
        // The third line is the default set, which the program does not need.
        std::vector<std::string> inserted;
        for (size_t i = 0; i < lines.size(); ++i)
            if (i != 2)
                inserted.push_back(lines[i]);
        Editor->InsertLinesAtTop(inserted);
    }
    // The reload brings the port's libraries and the EparNames list up to date together; with no
    // port there is nothing to reload.
    if ((answer == 2 || answer == -1) && MachineEparPort()) {
        MachineEparPort()->LoadLibraries(folder);
        MachineEparPort()->ListNumbers(EparNames);
    }
}

void TMainFrm::actEditorFind(bool replace) {
    // A reference to the member pointer lets one body serve both dialogs: the new dialog is stored
    // in the right member, is owned by the window and is used again at the next call.
    TEditorFindDialog *&dialog = replace ? ReplaceDialog1 : FindDialog1;
    if (!dialog) {
        dialog = new TEditorFindDialog(replace, this);
        dialog->OnSearch = [this](const TEditorSearch &search) { Editor->EditorSearch(search); };
    }
    dialog->show();
    dialog->raise();
}
