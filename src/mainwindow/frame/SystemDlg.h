// TSystemDlgFrm: the confirm bar. Questions of the main window are asked in a bar laid exactly over
// the message bar: mode 0 Yes/No, mode 1 the fast line cut's X and Y distances (inches) and an
// E-parameter choice, mode 2 OK only. Answers: 1 Yes, 2 No.
// Threads: main thread only; ShowSystemDlg runs a modal loop in which timers and events go on.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

class TSystemDlgFrm : public QDialog {
public:
    // `cover` is the bar the dialog lies over (the main window's message bar).
    TSystemDlgFrm(QWidget *cover, QWidget *parent);

    // The E-parameter library dialog in its selection mode: lines for the program; answers its
    // result (1 or more: a set was chosen). Until the library dialog exists nothing is chosen.
    std::function<int(std::vector<std::string> &lines)> ShowEparLibrary;

    // 1 once the power-failure path began: the main window closes without asking.
    int Tag = 0;
    // The box that says why a typed distance is refused (tests record it).
    std::function<void(const std::string &text)> WarningBox;

    // Handlers.
    void FormShow();
    void FitMessage();
    void OkButtonClick();
    void CancelButtonClick();
    void XEditReturn();
    void YEditReturn();
    void FastLIBButtonClick();

    int Mode() const { return label1Tag_; }
    bool LibraryChosen() const { return libraryChosen_; }

    QLabel *MsgLabel = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *XEdit = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *YEdit = nullptr;
    QLabel *Label3 = nullptr;
    QFrame *LIBShape = nullptr;
    QPushButton *FastLIBButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    friend int ShowSystemDlg(TSystemDlgFrm &form, const std::string &text, int mode);
    void setMode(int mode);

    QWidget *cover_;
    int label1Tag_ = 0;
    bool libraryChosen_ = false;
    std::vector<std::string> libraryLines_;
};

// Fills the bar with the text and mode and runs it modally: 1 Yes, 2 No.
int ShowSystemDlg(TSystemDlgFrm &form, const std::string &text, int mode);

// The fast line cut's program "Temp\fLine.iso" of the program folder: the library's lines but its
// third, "G92X0Y0", "G91", "E001" with a library set, "G01X%.5fY%.5f", "M02". False when the file
// cannot be written.
bool WriteLineProgram(double x, double y, bool libraryChosen, const std::vector<std::string> &libraryLines);
