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
// Stores an address as the dialog saves it: trimmed; an address with a line break or another
// control character (which the settings file would not keep) is refused (false), and the stored
// one stays.
bool WriteMachineAddress(TIniFile &ini, const std::string &address);
// The server's address as the link reads it: an IPv4 address of four decimal numbers 0 .. 255 or
// an IPv6 address; blanks around it are ignored. Empty when the text is one, or empty (no server);
// else the message for the operator.
std::string ServerAddressError(const std::string &text);
// The message of a link the operator asked for that cannot be made, with its reason.
std::string RemoteLinkFailedText(const std::string &reason);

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
