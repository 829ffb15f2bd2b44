// TProgramEditor: the program editor of the File page.
#include "mainwindow/file/EditorUnit.h"

#include "cutting/BCodeFile.h"
#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

#include <climits>

namespace {

// These paths are relative and go through ResolvePath before use.
const char *const RecoveryFile = "Temp\\Editor.TMP";
const char *const ReceiveFile = "Temp\\temp.iso";
const char *const ErrorFile = "Temp\\iso.err";
// Stands for a text without a file: EditorSave asks for a name when it meets this one.
const char *const NoName = "noname";

} // namespace

int ErrorLineNumber(const std::string &text) {
    const size_t line = text.find("Line");
    const size_t col = text.find(" Col");
    if (line == std::string::npos || col == std::string::npos || col < line + 4)
        return -1;
    int64_t value = 0;
    if (!TryStrToInt(Trim(std::string_view(text).substr(line + 4, col - line - 4)), value) ||
        value < INT_MIN || value > INT_MAX)
        return -1;
    return int(value);
}

// Row 3, column 7 of 120 gives "3Row     7Col     120Total".
std::string EditorPositionText(int row, int col, int total) {
    return Format("%d%s     %d%s     %d%s", row, "Row", col, "Col", total, "Total");
}

// Upper-case typing and the Insert key of the text.
class TProgramEditor::TKeyFilter : public QObject {
public:
    TKeyFilter(TProgramEditor &owner, QObject *parent) : QObject(parent), owner_(owner) {}

protected:
    // Returning true ends the key press here, false leaves it to the editor. Insert is swallowed
    // so that the mode changes in one place, ToggleOverwrite, which keeps the flag, the widget and
    // the status panel in step.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            owner_.ToggleOverwrite();
            return true;
        }
        const QString text = key->text();
        if (text.size() == 1 && text[0] >= QLatin1Char('a') && text[0] <= QLatin1Char('z')) {
            // The cast relies on the filter being installed on the text editor alone.
            auto *edit = static_cast<QPlainTextEdit *>(watched);
            if (edit->isReadOnly())
                return false;
            QTextCursor cursor = edit->textCursor();
            // Overwrite replaces the next letter of the line, as the editor's own typing does.
            if (edit->overwriteMode() && !cursor.hasSelection() && !cursor.atBlockEnd())
                cursor.deleteChar();
            // Typing over a selection replaces it, as insertText removes the selected text first.
            cursor.insertText(text.toUpper());
            edit->setTextCursor(cursor);
            edit->ensureCursorVisible();
            return true;
        }
        return false;
    }

private:
    TProgramEditor &owner_;
};

TProgramEditor::TProgramEditor(QPlainTextEdit *editor, std::array<QLabel *, 3> statusPanels,
                               QListWidget *errorList, QWidget *errorPane, std::string &fileName,
                               uint8_t &overwrite)
    : editor_(editor), panels_(statusPanels), errorList_(errorList), errorPane_(errorPane),
      fileName_(fileName), overwrite_(overwrite), keyFilter_(new TKeyFilter(*this, editor)) {
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor_->setWordWrapMode(QTextOption::NoWrap);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor_->installEventFilter(keyFilter_);
    // The filter serves as context object for the connections, so they end when it is deleted.
    // While setText replaces the text the handlers stay quiet, because the name and the modified
    // flag may not fit the new text yet.
    QObject::connect(editor_, &QPlainTextEdit::textChanged, keyFilter_, [this] {
        if (!settingText_)
            EditorUpdateStatus();
    });
    QObject::connect(editor_, &QPlainTextEdit::cursorPositionChanged, keyFilter_, [this] {
        if (!settingText_)
            EditorUpdateStatus();
    });
    QObject::connect(errorList_, &QListWidget::itemDoubleClicked, keyFilter_,
                     [this](QListWidgetItem *item) { SelectErrorLine(errorList_->row(item)); });
    ShowErrorList(false);
}

TProgramEditor::~TProgramEditor() {
    // The connections above name this object; the filter that carries them goes first.
    if (editor_)
        editor_->removeEventFilter(keyFilter_);
    delete keyFilter_;
}

bool TProgramEditor::IsModified() const {
    return editor_->document()->isModified();
}

bool TProgramEditor::isMdiFile() const {
    return SameText(fileName_, GetMdiFileName());
}

// One empty line at the end is dropped, as it comes from a closing line break: "a\n" gives one
// line, "a\n\n" gives two. An empty text gives no lines.
std::vector<std::string> TProgramEditor::Lines() const {
    std::vector<std::string> lines;
    const QString text = editor_->toPlainText();
    if (text.isEmpty())
        return lines;
    const QStringList parts = text.split(QLatin1Char('\n'));
    lines.reserve(size_t(parts.size()));
    for (const QString &part : parts)
        lines.push_back(part.toStdString());
    if (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    return lines;
}

// Replacing the whole text also clears the undo history. Callers set the modified flag afterwards
// and then refresh the status themselves.
void TProgramEditor::setText(const std::vector<std::string> &lines) {
    QString text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            text += QLatin1Char('\n');
        text += QString::fromStdString(lines[i]);
    }
    settingText_ = true;
    editor_->setPlainText(text);
    settingText_ = false;
}

void TProgramEditor::EditorInit() {
    fileName_ = NoName;
    overwrite_ = 0;
    editor_->setOverwriteMode(false);
    EditorNew();
    editor_->document()->setModified(false);
    markTag_ = 0;
    EditorUpdateStatus();
    const std::string recovery = ResolvePath(RecoveryFile);
    std::vector<std::string> lines;
    // A recovery file that cannot be loaded stays on disk. One that loads is deleted after its
    // text is in the editor, marked as modified.
    if (FileExists(recovery) && LoadProgramLines(recovery, lines) == TProgramLoad::Ok) {
        setText(lines);
        editor_->document()->setModified(true);
        // The file-name panel keeps "noname": the text is unsaved work from the last run.
        markTag_ = 1;
        DeleteFile(recovery);
    }
    EditorUpdateStatus();
}

// True means the caller may go on: nothing was changed, the text was saved, or the user declined
// to save. A cancelled or failed save gives false, and callers then leave the text as it is.
bool TProgramEditor::EditorAskSave() {
    if (!IsModified())
        return true;
    // The MDI program is saved without a question.
    if (isMdiFile())
        return EditorSave();
    if (!Dialogs.Question || !Dialogs.Question("File has been changed, should save?"))
        return true;
    return EditorSave();
}

bool TProgramEditor::EditorNew() {
    if (!EditorAskSave())
        return false;
    fileName_ = NoName;
    std::vector<std::string> lines;
    AddDefaultMdiLines(lines);
    const bool modified = IsModified();
    setText(lines);
    // A new text keeps the modified state it had; only start-up clears it.
    editor_->document()->setModified(modified);
    EditorUpdateStatus();
    return true;
}

// The file is read from name but goes by newName from then on. Nothing in the editor changes until
// the read has succeeded, so a failed load keeps the old text and name.
bool TProgramEditor::loadFile(const std::string &name, const std::string &newName, bool modified) {
    std::vector<std::string> lines;
    if (LoadProgramLines(ResolvePath(name), lines) != TProgramLoad::Ok) {
        if (Dialogs.Warning)
            Dialogs.Warning("File cannot be read: " + name);
        return false;
    }
    fileName_ = newName;
    setText(lines);
    editor_->document()->setModified(modified);
    markTag_ = 0;
    EditorUpdateStatus();
    return true;
}

bool TProgramEditor::saveTo(const std::string &name) {
    // The name, the modified flag and the mark change only after the write succeeded; after a
    // failure the text still counts as unsaved under its old name.
    if (!SaveTextLines(ResolvePath(name), Lines(), true)) {
        if (Dialogs.Warning)
            Dialogs.Warning("File cannot be saved: " + name);
        return false;
    }
    fileName_ = name;
    editor_->document()->setModified(false);
    markTag_ = 0;
    EditorUpdateStatus();
    return true;
}

bool TProgramEditor::askFileName(std::string &name) {
    // A missing dialog hook or an empty name counts as cancelled.
    return Dialogs.SaveDialog && Dialogs.SaveDialog(name) && !name.empty();
}

bool TProgramEditor::EditorOpen() {
    // The save question comes before the file dialog, so cancelling the dialog later can still
    // leave the old text saved.
    if (!EditorAskSave())
        return false;
    std::string name;
    if (!Dialogs.OpenDialog || !Dialogs.OpenDialog(0, name) || name.empty())
        return false;
    if (Dialogs.FileOpened)
        Dialogs.FileOpened(name);
    return loadFile(name, name, false);
}

bool TProgramEditor::EditorSave() {
    if (!IsModified())
        return true;
    // Works on a copy of the name: fileName_ changes in saveTo, once the file is written.
    std::string name = fileName_;
    if (name == NoName && !askFileName(name))
        return false;
    return saveTo(name);
}

// Writes even an unmodified text, unlike EditorSave.
bool TProgramEditor::EditorSaveAs() {
    std::string name;
    return askFileName(name) && saveTo(name);
}

bool TProgramEditor::EditorLoadFile(const std::string &name) {
    if (!EditorAskSave())
        return false;
    return loadFile(name, name, false);
}

// Writes a copy to the path as given, without ResolvePath, and keeps the editor's own file name.
bool TProgramEditor::SaveLinesTo(const std::string &path) {
    if (!SaveTextLines(path, Lines(), true))
        return false;
    editor_->document()->setModified(false);
    return true;
}

void TProgramEditor::EditorUpdateStatus() {
    const QTextCursor cursor = editor_->textCursor();
    const QTextDocument *doc = editor_->document();
    int lines = doc->blockCount();
    // An empty last line is not counted, so "a" and "a\n" show the same total, 2; an empty text
    // shows 1.
    if (doc->isEmpty() || (lines > 1 && doc->lastBlock().text().isEmpty()))
        --lines;
    panels_[1]->setText(QString::fromStdString(
        EditorPositionText(cursor.blockNumber() + 1, cursor.positionInBlock() + 1, lines + 1)));
    panels_[2]->setText(overwrite_ ? QStringLiteral("OVERWRITE") : QStringLiteral("INSERT"));
    // The star is put on once, at the first change, and markTag_ then keeps the name panel as it
    // is. EditorInit uses this by setting the tag to 1 beforehand, which holds back the star.
    if (!IsModified()) {
        panels_[0]->setText(QString::fromStdString(fileName_));
    } else if (markTag_ == 0) {
        panels_[0]->setText(QString::fromStdString(fileName_ + "*"));
        markTag_ = 1;
    }
}

void TProgramEditor::ToggleOverwrite() {
    overwrite_ = overwrite_ ? 0 : 1;
    editor_->setOverwriteMode(overwrite_ != 0);
    EditorUpdateStatus();
}

void TProgramEditor::EditorSearch(const TEditorSearch &search) {
    // An empty find text has nothing to match and would give the replace loop no end.
    if (search.FindText.empty())
        return;
    const QString findText = QString::fromStdString(search.FindText);
    const QString replaceText = QString::fromStdString(search.ReplaceText);
    QTextDocument::FindFlags flags;
    if (search.MatchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (search.WholeWord)
        flags |= QTextDocument::FindWholeWords;
    QTextDocument *doc = editor_->document();
    QTextCursor cursor = editor_->textCursor();
    // Groups all replacements into a single undo step. Every path below has to close the block
    // with endEditBlock.
    cursor.beginEditBlock();
    // A replace first swaps the selected hit, then looks for the next one. With no hit selected,
    // the first press just finds.
    if (search.Mode != TEditorSearchMode::Find &&
        cursor.selectedText().compare(findText, Qt::CaseInsensitive) == 0)
        cursor.insertText(replaceText);
    // Starting at the end of the selection keeps the current hit from being found again. The
    // search runs to the end of the text and does not wrap round, so Replace All leaves hits
    // before the cursor alone.
    QTextCursor found = doc->find(findText, cursor.selectionEnd(), flags);
    if (found.isNull()) {
        cursor.endEditBlock();
        editor_->setTextCursor(cursor);
        if (Dialogs.Information)
            Dialogs.Information("I have to file search tail.");
    } else {
        editor_->setFocus();
        if (search.Mode == TEditorSearchMode::ReplaceAll) {
            // Each search starts after the text just put in, so a replacement that holds the find
            // text is not found again.
            while (!found.isNull()) {
                cursor.setPosition(found.selectionStart());
                cursor.setPosition(found.selectionEnd(), QTextCursor::KeepAnchor);
                cursor.insertText(replaceText);
                found = doc->find(findText, cursor.position(), flags);
            }
            cursor.endEditBlock();
            editor_->setTextCursor(cursor);
        } else {
            cursor.endEditBlock();
            // Selects the hit, which the next replace then finds as its selection.
            editor_->setTextCursor(found);
        }
    }
    editor_->ensureCursorVisible();
    EditorUpdateStatus();
}

void TProgramEditor::EditorMenuCommand(int tag) {
    switch (tag) {
    case 0:
        // Undo stops where the text counts as unmodified, such as right after a save.
        if (IsModified() && editor_->document()->isUndoAvailable())
            editor_->undo();
        break;
    case 1:
        editor_->copy();
        break;
    case 2:
        editor_->cut();
        break;
    case 3:
        editor_->paste();
        break;
    case 4:
        editor_->textCursor().removeSelectedText();
        break;
    case 5:
        editor_->selectAll();
        break;
    default:
        break;
    }
}

void TProgramEditor::SelectErrorLine(int row) {
    if (row < 0 || row >= errorList_->count())
        return;
    const int number = ErrorLineNumber(errorList_->item(row)->text().toStdString());
    // Also catches the -1 of a row without a line number, which then moves nothing.
    if (number <= 0 || number > editor_->document()->blockCount())
        return;
    // Messages count lines from 1, blocks from 0. A block's length includes its line separator: a
    // line of 10 characters has length 11, and the 1 taken off ends the selection at the last
    // character.
    const QTextBlock block = editor_->document()->findBlockByNumber(number - 1);
    QTextCursor cursor(block);
    cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    editor_->setTextCursor(cursor);
    editor_->ensureCursorVisible();
}

void TProgramEditor::ShowErrorList(bool on) {
    // Each showing reads the error file again, so the rows match the latest check. Hiding keeps
    // the old rows.
    if (on) {
        errorList_->clear();
        std::vector<std::string> lines;
        LoadTextLines(ResolvePath(ErrorFile), lines);
        for (const std::string &line : lines)
            errorList_->addItem(QString::fromStdString(line));
    }
    errorPane_->setVisible(on);
}

bool TProgramEditor::AskSaveAndFindFile(std::string &path) {
    if (!EditorAskSave())
        return false;
    // The path is taken after the question, because saving a "noname" text gives the editor a new
    // file name.
    path = ResolvePath(fileName_);
    if (fileName_.empty() || !FileExists(path)) {
        if (Dialogs.Warning)
            Dialogs.Warning("File does not exist!");
        return false;
    }
    return true;
}

bool TProgramEditor::VerifyFile() {
    std::string path;
    if (!AskSaveAndFindFile(path))
        return false;
    TIsoPath fresh;
    // Uses the shared checker when one is set, otherwise one that lives for this call. The check
    // reads the file on disk, which is why the text is offered for saving first.
    TIsoPath &checker = Checker ? *Checker : fresh;
    if (checker.CheckFile(path)) {
        ShowErrorList(false);
        if (Dialogs.Information)
            Dialogs.Information("File verify is finished!");
        return true;
    }
    ShowErrorList(true);
    if (Dialogs.Warning)
        Dialogs.Warning("File is wrong!");
    return false;
}

bool TProgramEditor::Convert3BFile() {
    std::string name;
    if (!Dialogs.OpenDialog || !Dialogs.OpenDialog(2, name) || name.empty())
        return false;
    const std::string source = ResolvePath(name);
    // The conversion runs before the save question in EditorLoadFile. Cancelling there keeps the
    // current text, but the converted file is already written.
    if (!ConvertBCodeToIso(source)) {
        if (Dialogs.Warning)
            Dialogs.Warning("3B code conversion error!");
        return false;
    }
    // The conversion writes ".ISO"; the resolver finds it whatever the case.
    return EditorLoadFile(ResolvePath(ChangeFileExt(source, ".iso")));
}

bool TProgramEditor::EditorSendFile() {
    std::string path;
    if (!AskSaveAndFindFile(path))
        return false;
    if (!Dialogs.ShowTransDlg)
        return false;
    // The dialog's result is not used: true says that the dialog was shown, not that the file
    // arrived.
    Dialogs.ShowTransDlg(path, false);
    return true;
}

bool TProgramEditor::EditorReceiveFile() {
    // An unsaved text is not replaced without the save question.
    if (!EditorAskSave() || !Dialogs.ShowTransDlg)
        return false;
    // Only a dialog result of 1 loads the received file. It is read from the temporary path but
    // named "noname", so saving asks for a real name.
    const std::string path = ResolvePath(ReceiveFile);
    // The received text counts as a new, unsaved one.
    return Dialogs.ShowTransDlg(path, true) == 1 && loadFile(path, NoName, true);
}

void TProgramEditor::InsertLinesAtTop(const std::vector<std::string> &lines) {
    if (lines.empty())
        return;
    QString text;
    // Every line gets its own break, so the old first line still starts a line. The single insert
    // is one undo step and counts as an edit.
    for (const std::string &line : lines)
        text += QString::fromStdString(line) + QLatin1Char('\n');
    // A separate cursor leaves the user's selection out of the insert.
    QTextCursor cursor(editor_->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(text);
}

TEditorFindDialog::TEditorFindDialog(bool replace, QWidget *parent) : QDialog(parent) {
    setObjectName(replace ? "ReplaceDialog1" : "FindDialog1");
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    // Not modal, so the text can be edited between two searches.
    setModal(false);
    auto *grid = new QGridLayout(this);
    FindEdit = new QLineEdit(this);
    FindEdit->setObjectName("FindEdit");
    grid->addWidget(new QLabel(QStringLiteral("Find what:"), this), 0, 0);
    grid->addWidget(FindEdit, 0, 1);
    int row = 1;
    if (replace) {
        ReplaceEdit = new QLineEdit(this);
        ReplaceEdit->setObjectName("ReplaceEdit");
        grid->addWidget(new QLabel(QStringLiteral("Replace with:"), this), row, 0);
        grid->addWidget(ReplaceEdit, row++, 1);
    }
    MatchCaseBox = new QCheckBox(QStringLiteral("Match case"), this);
    WholeWordBox = new QCheckBox(QStringLiteral("Match whole word only"), this);
    grid->addWidget(WholeWordBox, row++, 0, 1, 2);
    grid->addWidget(MatchCaseBox, row++, 0, 1, 2);
    auto *buttons = new QVBoxLayout;
    FindButton = new QPushButton(QStringLiteral("Find Next"), this);
    FindButton->setObjectName("FindButton");
    buttons->addWidget(FindButton);
    connect(FindButton, &QPushButton::clicked, this, [this] { run(TEditorSearchMode::Find); });
    if (replace) {
        ReplaceButton = new QPushButton(QStringLiteral("Replace"), this);
        ReplaceButton->setObjectName("ReplaceButton");
        ReplaceAllButton = new QPushButton(QStringLiteral("Replace All"), this);
        ReplaceAllButton->setObjectName("ReplaceAllButton");
        buttons->addWidget(ReplaceButton);
        buttons->addWidget(ReplaceAllButton);
        connect(ReplaceButton, &QPushButton::clicked, this, [this] { run(TEditorSearchMode::ReplaceOne); });
        connect(ReplaceAllButton, &QPushButton::clicked, this,
                [this] { run(TEditorSearchMode::ReplaceAll); });
    }
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Hiding keeps the dialog and what was typed in it for the next time.
    connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    // By now row is the number of rows used, 3 for Find and 4 for Replace, so the button column
    // spans them all.
    grid->addLayout(buttons, 0, 2, row, 1);
}

// Collects the fields anew on each press, so changes between two searches take effect. The Find
// form has no replace field, and its replace text stays empty.
void TEditorFindDialog::run(TEditorSearchMode mode) {
    TEditorSearch search;
    search.FindText = FindEdit->text().toStdString();
    if (ReplaceEdit)
        search.ReplaceText = ReplaceEdit->text().toStdString();
    search.MatchCase = MatchCaseBox->isChecked();
    search.WholeWord = WholeWordBox->isChecked();
    search.Mode = mode;
    if (OnSearch)
        OnSearch(search);
}
