// The network dialog of the remote-monitoring link: the server's address and the automatic
// connection, saved only after the setup password and never while the link is connected.
// Threads: the main thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class TIniFile;

// The remote-monitoring server's address in the settings ([Net] MachAddr), as start-up and the
// dialog read it; empty when none is set.
std::string ReadMachineAddress(const TIniFile &ini);
// Stores an address as the dialog saves it: trimmed; an address with a line break is refused
// (false), the stored one stays.
bool WriteMachineAddress(TIniFile &ini, const std::string &address);

class QLabel;
class QLineEdit;
class QPushButton;

class TNetSetWin : public QDialog {
public:
    explicit TNetSetWin(QWidget *parent);

    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QLineEdit *PasswordEdit = nullptr, *Edit1 = nullptr;
    QCheckBox *CheckBox1 = nullptr;
    QPushButton *BtnCheck = nullptr, *SaveBtn = nullptr, *ExitBtn = nullptr;
    // The address saved by Save.
    std::string Address;
    // A settings file that could not be written; a box over the dialog, replaced in tests.
    std::function<void(const std::string &text)> WarningBox;

    void BtnCheckClick();
    void SaveBtnClick();
};

// The dialog; true when it ended with Save, with the saved address. The password can be checked
// only while the link is down; `linkActive`, when given, is asked while the dialog is up, and a link
// that comes up meanwhile takes the password check and Save away again.
bool ShowNetSetWin(bool socketActive, std::string &address, QWidget *parent = nullptr,
                   const std::function<bool()> &linkActive = {});
