// The password confirmation dialog: the operator types a password, which one check routine of the
// password store answers; the text is not kept after the dialog.
// Threads: the main thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

// True when the typed text is the password.
using TPasswordCheck = std::function<bool(std::string_view typed)>;

class TPassInputFrm : public QDialog {
public:
    TPassInputFrm(TPasswordCheck check, QWidget *parent);
    ~TPassInputFrm() override;

    QLabel *CaptionLabel = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *PasswordEdit = nullptr;
    QPushButton *BtnCheck = nullptr;
    QPushButton *SpeedButton1 = nullptr;

    // "Ok" and Enter: the right text closes with OK; a wrong one is selected to be typed again.
    void BtnCheckClick();

private:
    TPasswordCheck check_;
};

// Runs the dialog modally over the parent (the active window when none); true only for OK.
bool ShowPasswordDialog(const TPasswordCheck &check, QWidget *parent = nullptr);
