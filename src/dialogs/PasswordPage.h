// The password page of the setup dialogs that change machine tables: "Input password:", a masked
// edit and "Ok" (Enter as Ok). The typed text, upper-cased, goes to the check; on success the edit
// is emptied and the page reports the unlock. A wrong text changes nothing and shows nothing.
// Threads: the main thread only.
#pragma once

#include "mainwindow/frame/PassUnit.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TPasswordPage : public QWidget {
public:
    // `check` defaults to the setup password of the password store.
    explicit TPasswordPage(std::function<void()> onUnlocked, QWidget *parent = nullptr,
                           TPasswordCheck check = {});
    ~TPasswordPage() override;

    QLabel *PasswordLabel;
    QLineEdit *PasswordEdit;
    QPushButton *BtnCheck;

    // Ok and Enter.
    void BtnCheckClick();

private:
    std::function<void()> onUnlocked_;
    TPasswordCheck check_;
};
