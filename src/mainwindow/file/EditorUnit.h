// TProgramEditor: the program editor of the File page: a plain-text editor of ISO programs with its
// status bar, file handling, find and replace, the check of the program with its error list and the
// serial transfer of the file. The window fills the dialogs and the file name it keeps.
// Threads: the main thread only.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QListWidget;
class QPlainTextEdit;
class QWidget;
class TIsoPath;

// The line number of a check's error text: the integer between 4 characters after "Line" and
// " Col"; -1 when either is missing, they stand in the wrong order or the text there is no integer.
int ErrorLineNumber(const std::string &text);

// The position panel: "<row>Row     <col>Col     <total>Total".
std::string EditorPositionText(int row, int col, int total);

// The dialogs and services the editor uses; each may be left empty (neutral answer).
struct TEditorDialogs {
    // A question with Yes and No: true for Yes.
    std::function<bool(const std::string &text)> Question;
    std::function<void(const std::string &text)> Information;
    std::function<void(const std::string &text)> Warning;
    // The open dialog with its filter (0 "*.ISO", 1 "*.LTD", 2 "*.3B"); false when cancelled.
    std::function<bool(int filter, std::string &name)> OpenDialog;
    // The save dialog ("*.ISO", asks before overwriting); false when cancelled.
    std::function<bool(std::string &name)> SaveDialog;
    // A file was chosen in the open dialog (the recent-file list).
    std::function<void(const std::string &name)> FileOpened;
    // The serial transfer dialog: 1 when it ended well.
    std::function<int(const std::string &name, bool receive)> ShowTransDlg;
};

enum class TEditorSearchMode { Find, ReplaceOne, ReplaceAll };
struct TEditorSearch {
    std::string FindText, ReplaceText;
    bool MatchCase = false, WholeWord = false;
    TEditorSearchMode Mode = TEditorSearchMode::Find;
};

class TProgramEditor {
public:
    // `fileName` ("noname" for a text without a file) and `overwrite` (0 insert, 1 overwrite) are
    // the window's fields; the panels are file name, position and insert/overwrite.
    TProgramEditor(QPlainTextEdit *editor, std::array<QLabel *, 3> statusPanels, QListWidget *errorList,
                   QWidget *errorPane, std::string &fileName, uint8_t &overwrite);
    ~TProgramEditor();
    TProgramEditor(const TProgramEditor &) = delete;
    TProgramEditor &operator=(const TProgramEditor &) = delete;

    TEditorDialogs Dialogs;
    // The check of Verify (the run path object); none makes Verify check with a fresh one.
    TIsoPath *Checker = nullptr;

    // Start-up: a new text, or the recovery file "Temp\Editor.TMP" (loaded, modified, deleted).
    void EditorInit();
    // The save question of a modified text (the MDI program file is saved without one). False when
    // the caller must not go on: Yes and then a cancelled save dialog, or a failed save.
    bool EditorAskSave();
    bool EditorNew();
    bool EditorOpen();
    // Only when modified; a "noname" text asks for a name first. False when nothing was saved.
    bool EditorSave();
    bool EditorSaveAs();
    // Asks to save, then loads the file. False when it did not (text and name unchanged).
    bool EditorLoadFile(const std::string &name);
    void EditorUpdateStatus();
    void EditorSearch(const TEditorSearch &search);
    // Tag of the pop-up menu item: 0 undo, 1 copy, 2 cut, 3 paste, 4 delete, 5 select all.
    void EditorMenuCommand(int tag);
    // The Insert key.
    void ToggleOverwrite();
    // Double click on an error line: the program line of its number is selected.
    void SelectErrorLine(int row);
    // The save question, then the file of the text: false (with the warning "File does not
    // exist!") when it is not there or the caller must not go on.
    bool AskSaveAndFindFile(std::string &path);
    // Verify: false when the text was not saved, the file is missing or the check failed.
    bool VerifyFile();
    // The check's faults ("Temp\iso.err") shown under the text, or hidden.
    void ShowErrorList(bool on);
    // "3B to ISO": converts a 3B program and loads the ISO program it gave.
    bool Convert3BFile();
    // Serial send of the file (false when the dialog did not open), receive into "Temp\temp.iso"
    // (true when the received text replaced the text).
    bool EditorSendFile();
    bool EditorReceiveFile();
    // Lines at the top of the text (the E-parameter library's lines).
    void InsertLinesAtTop(const std::vector<std::string> &lines);

    bool IsModified() const;
    // The text's lines (a final line break makes no empty last line).
    std::vector<std::string> Lines() const;
    // Saves the text to the file (CR LF, whole) and clears the modified state; false on failure.
    bool SaveLinesTo(const std::string &path);
    // 1 when the "*" mark is in the file-name panel (the save button's Tag).
    int MarkTag() const { return markTag_; }

private:
    // Saves the text (CR LF, whole) as the file of that name; a failed write changes nothing.
    bool saveTo(const std::string &name);
    // The save dialog; false when cancelled.
    bool askFileName(std::string &name);
    // Loads the file as the text named `newName`; a file that cannot be read changes nothing.
    bool loadFile(const std::string &name, const std::string &newName, bool modified);
    void setText(const std::vector<std::string> &lines);
    bool isMdiFile() const;

    QPlainTextEdit *editor_;
    std::array<QLabel *, 3> panels_;
    QListWidget *errorList_;
    QWidget *errorPane_;
    std::string &fileName_;
    uint8_t &overwrite_;
    int markTag_ = 0;
    bool settingText_ = false;
    class TKeyFilter;
    TKeyFilter *keyFilter_;
};

// The find dialog and the replace dialog (with `replace`): non-modal, each button runs OnSearch.
class TEditorFindDialog : public QDialog {
public:
    TEditorFindDialog(bool replace, QWidget *parent);
    std::function<void(const TEditorSearch &search)> OnSearch;

    QLineEdit *FindEdit = nullptr;
    QLineEdit *ReplaceEdit = nullptr; // replace dialog only
    QCheckBox *MatchCaseBox = nullptr;
    QCheckBox *WholeWordBox = nullptr;
    QPushButton *FindButton = nullptr;
    QPushButton *ReplaceButton = nullptr, *ReplaceAllButton = nullptr; // replace dialog only

private:
    void run(TEditorSearchMode mode);
};

// The File page's services that later pages provide; each does nothing until it is filled.
struct TFilePageHooks {
    // The E-parameter library dialog: parameter type, program folder, mode, inch flag and the lines
    // it gives; its answer (above 0: lines given; 2 or -1: the user library changed).
    std::function<int(int type, const std::string &folder, int mode, bool inch,
                      std::vector<std::string> &lines)>
        ShowEparLibrary;
    // The graph preview: loads a program (false when its check fails, the faults in
    // "Temp\iso.err"), and fits the loaded program to the paint box.
    std::function<bool(const std::string &name)> LoadPreviewFile;
    std::function<void()> FitPreview;
    // The Cut button: the program goes to the Run page.
    std::function<void(const std::string &name)> RunProgramFile;
};
