/*
 * Asks for a password and calls the unlock callback when the check accepts it. The button and the
 * Enter key both lead to BtnCheckClick, which runs the check and then either selects the rejected
 * text or empties the edit and reports.
 */
#include "dialogs/PasswordPage.h"

#include "machine/PassStore.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string.h>

#include <string>

TPasswordPage::TPasswordPage(std::function<void()> onUnlocked, QWidget *parent, TPasswordCheck check)
    : QWidget(parent), onUnlocked_(std::move(onUnlocked)), check_(std::move(check)) {
    // An empty std::function would throw when called, so the default check takes its place.
    if (!check_)
        check_ = CheckSetupPassword;
    setObjectName("PasswordPage");
    PasswordLabel = new QLabel(QStringLiteral("Input password:"), this);
    PasswordLabel->setObjectName("PasswordLabel");
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setMinimumWidth(160);
    PasswordEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    BtnCheck = new QPushButton(QStringLiteral("Ok"), this);
    BtnCheck->setObjectName("BtnCheck");
    BtnCheck->setAutoDefault(false);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(PasswordLabel);
    layout->addWidget(PasswordEdit, 1);
    layout->addWidget(BtnCheck);
    connect(BtnCheck, &QPushButton::clicked, this, [this] { BtnCheckClick(); });
    connect(PasswordEdit, &QLineEdit::returnPressed, this, [this] { BtnCheckClick(); });
}

TPasswordPage::~TPasswordPage() {
    PasswordEdit->clear();
}

void TPasswordPage::BtnCheckClick() {
    std::string typed = PasswordEdit->text().toUpper().toStdString();
    const bool ok = check_(typed);
    // Wipes this copy before the result is acted on, so both outcomes pass through it.
    explicit_bzero(typed.data(), typed.size());
    if (!ok) {
        // The selected text is replaced by the next key typed.
        PasswordEdit->selectAll();
        return;
    }
    // The edit is emptied first, so the callback already finds it blank.
    PasswordEdit->clear();
    if (onUnlocked_)
        onUnlocked_();
}
