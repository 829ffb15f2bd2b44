/*
 * Lets the operator enter the address of the monitoring server and choose automatic connection,
 * keeping the address in the [Net] section of JQVidu.ini. ShowNetSetWin runs the dialog modally: a
 * correct password enables Save, and Save checks the address, writes the file and only then hands
 * the address back through the dialog's Address member. The enabled state of BtnCheck and SaveBtn
 * is the only record of what is allowed, so the handlers ask the buttons themselves. A timer polls
 * the link and disables both buttons once it is up.
 */
#include "mainwindow/setup/NetSetUnit.h"

#include "cadcam/InputBox.h"
#include "machine/Global.h"
#include "machine/PassStore.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

std::string ReadMachineAddress(const TIniFile &ini) {
    return ini.ReadString("Net", "MachAddr", "");
}

// Writable sees the text before Trim, so a character at the very end can cause the refusal. The
// caller still has to call UpdateFile to bring the new value to disk.
bool WriteMachineAddress(TIniFile &ini, const std::string &address) {
    if (!TIniFile::Writable(address))
        return false;
    ini.WriteString("Net", "MachAddr", Trim(address));
    return true;
}

std::string ServerAddressError(const std::string &typed) {
    const std::string text = Trim(typed);
    if (text.empty())
        return {};
    const QString q = QString::fromStdString(text);
    QHostAddress address;
    // Four decimal numbers: the network reader would also take "10.1" or octal "010" parts,
    // which would reach another machine than the one the operator meant.
    const QStringList parts = q.split(QLatin1Char('.'));
    bool dotted = parts.size() == 4;
    bool inRange = true;
    for (const QString &part : parts) {
        bool digits = !part.isEmpty();
        for (const QChar c : part)
            digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // A lone "0" passes, but "010" spoils the dotted form. A part of more than three digits
        // counts as out of range by its length, before toInt could overflow on it.
        if (!digits || (part.size() > 1 && part.front() == QLatin1Char('0')))
            dotted = false;
        else if (part.size() > 3 || part.toInt() > 255)
            inRange = false;
    }
    if (dotted && !inRange)
        return "'" + text + "' is out of range (0.0.0.0 .. 255.255.255.255)";
    if (dotted && address.setAddress(q) && address.protocol() == QAbstractSocket::IPv4Protocol)
        return {};
    // Only text with a colon gets here as a candidate, so a short form such as "10.1" cannot slip
    // through setAddress after failing the four-part test.
    if (!dotted && q.contains(QLatin1Char(':')) && address.setAddress(q) &&
        address.protocol() == QAbstractSocket::IPv6Protocol)
        return {};
    return "'" + text + "' is no IP address (such as 192.168.1.10)";
}

std::string RemoteLinkFailedText(const std::string &reason) {
    return "The link to the monitoring server cannot be made: " + reason;
}

TNetSetWin::TNetSetWin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName("NetSetWin");
    if (parent)
        setFont(parent->font());
    setWindowTitle(QStringLiteral("NetSetWin"));
    WarningBox = [this](const std::string &text) {
        ShowMessageBox(this, QMessageBox::Warning, windowTitle(), text);
    };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto *grid = new QGridLayout;
    Label1 = new QLabel(QStringLiteral("Input passward:"), this);
    Label1->setObjectName("Label1");
    PasswordEdit = new QLineEdit(this);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    PasswordEdit->setMinimumHeight(32);
    BtnCheck = new QPushButton(QStringLiteral("OK"), this);
    BtnCheck->setObjectName("BtnCheck");
    Label2 = new QLabel(QStringLiteral("Server IP Addrr:"), this);
    Label2->setObjectName("Label2");
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName("Edit1");
    Edit1->setMinimumSize(220, 32);
    Edit1->setMaxLength(255);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(PasswordEdit, 0, 1);
    grid->addWidget(BtnCheck, 0, 2);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Edit1, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    CheckBox1 = new QCheckBox(QStringLiteral("Auto connect server with startup"), this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setMinimumHeight(32);
    layout->addWidget(CheckBox1);

    auto *buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("Save"), this);
    SaveBtn->setObjectName("SaveBtn");
    // Save starts disabled and BtnCheckClick is the only place that enables it.
    SaveBtn->setEnabled(false);
    ExitBtn = new QPushButton(QStringLiteral("Close"), this);
    ExitBtn->setObjectName("ExitBtn");
    for (QPushButton *b : {BtnCheck, SaveBtn, ExitBtn}) {
        b->setMinimumSize(96, 40);
        // Enter belongs to the password edit, never to Save.
        b->setAutoDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(ExitBtn);
    layout->addLayout(buttons);

    Edit1->setText(QString::fromStdString(ReadMachineAddress(TIniFile(ResolvePath("JQVidu.ini")))));
    CheckBox1->setChecked(GetAutoLink());

    connect(BtnCheck, &QPushButton::clicked, this, [this] { BtnCheckClick(); });
    // Return in the edit bypasses the button, so its enabled state is asked here; otherwise the
    // password could still be checked after the link came up.
    connect(PasswordEdit, &QLineEdit::returnPressed, this, [this] {
        if (BtnCheck->isEnabled())
            BtnCheckClick();
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { reject(); });
    setFixedSize(sizeHint());
}

// The typed text is compared in upper case, so its case does not matter. The edit is emptied
// whatever the result, and a failed check leaves Save as it was.
void TNetSetWin::BtnCheckClick() {
    const std::string typed = UpperCase(PasswordEdit->text().toStdString());
    PasswordEdit->clear();
    if (CheckSetupPassword(typed))
        SaveBtn->setEnabled(true);
}

void TNetSetWin::SaveBtnClick() {
    if (!SaveBtn->isEnabled())
        return;
    const std::string address = Trim(Edit1->text().toStdString());
    // An address the link cannot read is not stored: the dialog stays with the text to correct.
    if (const std::string error = ServerAddressError(address); !error.empty()) {
        WarningBox(error);
        Edit1->setFocus();
        return;
    }
    TIniFile ini(ResolvePath("JQVidu.ini"));
    WriteMachineAddress(ini, address);
    // An address that did not reach the disk is not taken: the dialog stays with the edits.
    if (!ini.UpdateFile()) {
        WarningBox(CannotWriteFileText(ini.FileName()));
        return;
    }
    // Set before accept, because ShowNetSetWin reads it as soon as exec returns. The automatic
    // connection is likewise changed only once the file is written.
    Address = address;
    SetAutoLink(CheckBox1->isChecked());
    accept();
}

bool ShowNetSetWin(bool socketActive, std::string &address, QWidget *parent,
                   const std::function<bool()> &linkActive) {
    // Cleared first, so a cancelled dialog leaves the caller with an empty address and false.
    address.clear();
    if (!parent)
        parent = QApplication::activeWindow();
    TNetSetWin win(parent);
    win.BtnCheck->setEnabled(!socketActive);
    QTimer watch;
    if (linkActive) {
        watch.setInterval(250);
        // Capturing both by reference works because the timer is a local of this function and is
        // destroyed before the dialog. The first question comes 250 ms after the start, hence the
        // separate socketActive for the opening state.
        QObject::connect(&watch, &QTimer::timeout, &win, [&win, &linkActive] {
            if (!linkActive())
                return;
            // Nothing enables these again while the dialog is up, even if the link drops; it has
            // to be opened anew.
            win.BtnCheck->setEnabled(false);
            win.SaveBtn->setEnabled(false);
        });
        watch.start();
    }
    if (win.exec() != QDialog::Accepted)
        return false;
    address = win.Address;
    return true;
}
