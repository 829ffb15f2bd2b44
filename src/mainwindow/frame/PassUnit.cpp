/*
 * Builds a modal password dialog and reduces its outcome to true or false. Ok and Enter both lead
 * to BtnCheckClick, which hands the typed text to the caller's check and closes the dialog only
 * when that agrees. ShowPasswordDialog creates the form, blocks in exec and destroys it on return.
 */
#include "mainwindow/frame/PassUnit.h"

#include "cadcam/InputBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <string.h>

#include <string>

TPassInputFrm::TPassInputFrm(TPasswordCheck check, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      check_(std::move(check)) {
    setObjectName("PassInputFrm");
    // A window of its own: the main window's font is not passed on by itself.
    if (parent)
        setFont(parent->font());
    setWindowTitle(QStringLiteral("Password confirm"));
    setModal(true);
    // A window title is not seen on the machine's screen.
    CaptionLabel = MakeCaptionLabel(windowTitle(), this);
    Label1 = new QLabel(QStringLiteral("Input password :"), this);
    Label1->setObjectName("Label1");
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setMinimumWidth(220);
    PasswordEdit->setMinimumHeight(36);
    PasswordEdit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    BtnCheck = new QPushButton(QStringLiteral("Ok"), this);
    BtnCheck->setObjectName("BtnCheck");
    SpeedButton1 = new QPushButton(QStringLiteral("Close"), this);
    SpeedButton1->setObjectName("SpeedButton1");
    for (QPushButton *b : {BtnCheck, SpeedButton1}) {
        b->setMinimumSize(96, 40);
        // Otherwise QDialog would make one of these its default button, and Enter in the edit
        // would click it as well as emit returnPressed, running the check twice.
        b->setAutoDefault(false);
    }

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);
    layout->addWidget(CaptionLabel, 0, 0, 1, 2);
    layout->addWidget(Label1, 1, 0);
    layout->addWidget(PasswordEdit, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnCheck);
    buttons->addWidget(SpeedButton1);
    layout->addLayout(buttons, 2, 0, 1, 2);

    connect(BtnCheck, &QPushButton::clicked, this, [this] { BtnCheckClick(); });
    connect(PasswordEdit, &QLineEdit::returnPressed, this, [this] { BtnCheckClick(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { reject(); });
    PasswordEdit->setFocus();
}

TPassInputFrm::~TPassInputFrm() {
    // Covers closing without a right password. The edit still exists here, as child widgets are
    // deleted only after this body.
    PasswordEdit->clear();
}

void TPassInputFrm::BtnCheckClick() {
    std::string typed = PasswordEdit->text().toStdString();
    // An empty check counts as a wrong password instead of throwing on the call.
    const bool ok = check_ && check_(typed);
    // Must follow the check, which reads this buffer through a string_view. Unlike a memset just
    // before destruction, this call is not optimised away.
    explicit_bzero(typed.data(), typed.size());
    if (ok) {
        PasswordEdit->clear();
        accept();
        return;
    }
    PasswordEdit->selectAll();
    PasswordEdit->setFocus();
}

bool ShowPasswordDialog(const TPasswordCheck &check, QWidget *parent) {
    // May still be null when no window is active; the constructor then skips the font.
    if (!parent)
        parent = QApplication::activeWindow();
    TPassInputFrm form(check, parent);
    // Close, Esc and the title bar's close button all end as Rejected, hence false.
    return form.exec() == QDialog::Accepted;
}
