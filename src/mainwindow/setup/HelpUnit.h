// The code readme window: the text of "CodeInfo.rtf" beside the index of "CodeInfo.txt"; a click on
// an index line finds its word in the text. A file that is missing is said above them; Close (or Esc)
// ends the window, which has no other way out on a screen without a window manager.
// Threads: the main thread only.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QListWidget;
class QPushButton;
class QSplitter;
class QTextEdit;

// The word an index line stands for: its text up to the first blank, the whole line without one.
QString ReadmeIndexWord(const QString &line);

class THelpWin : public QDialog {
public:
    // `folder` ends with a separator; each file is loaded when it exists.
    THelpWin(const std::string &folder, QWidget *parent);

    QSplitter *Splitter1 = nullptr;
    QListWidget *IndexListBox = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    // What could not be read, one line a file; hidden when both were read.
    QLabel *MissingLabel = nullptr;
    QPushButton *CloseBtn = nullptr;

    // Selects the first whole-word, case-sensitive match of the line's word and scrolls to it;
    // false when the text has none.
    bool IndexListBoxClick(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

void ShowHelpWin(const std::string &folder, QWidget *parent = nullptr);
