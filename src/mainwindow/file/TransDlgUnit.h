// TTransDlgWin: the dialog of a serial program transfer: port, baud rate, progress and the
// transfer's outcome. It owns the transfer thread and joins it when the thread reports its end.
// Threads: the main thread only; the thread's progress and end reach it as queued calls.
#pragma once

#include "mainwindow/file/ComThreadUnit.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TTransDlgWin : public QDialog {
public:
    // `receive`: the file is received into fileName; else fileName is sent.
    TTransDlgWin(const std::string &fileName, bool receive, QWidget *parent = nullptr);
    ~TTransDlgWin() override;

    // Start: checks the file (send), makes the thread and starts it.
    void OkButtonClick();
    // Close: a running transfer is asked to end; otherwise the dialog closes with Cancel.
    void CancelButtonClick();
    // The thread's end (main thread): joins it and shows its result.
    void TransferDone();
    // One progress step (main thread).
    void StepProgress();
    bool Busy() const { return Tag == 1; }
    // The thread of the transfer under way, nullptr when none (tests watch it).
    const TComThread *Thread() const { return thread_.get(); }

    // A warning box with an OK button (tests record it).
    std::function<void(const std::string &text)> WarningBox;
    // Poll time of the port for the thread (tests shorten it).
    int PollTimeoutMs = TComPort::ReadTimeoutMs;

    QLabel *FNameLabel = nullptr;
    QComboBox *ComPortBox = nullptr;
    QComboBox *ComSpeedBox = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QLabel *MsgLabel = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    int Tag = 0; // 1 while a transfer runs

protected:
    void reject() override;

private:
    std::string fileName_;
    bool receive_;
    std::unique_ptr<TComThread> thread_;
};

// Shows the dialog modally: 1 after a successful receive, else 2.
int ShowTransDlg(QWidget *parent, const std::string &fileName, bool receive);
