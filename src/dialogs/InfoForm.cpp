/*
 * Builds the information dialog on the stack and runs it modally. FillInfoTexts collects all the
 * texts once, before the window exists, and they are laid out in a two-column grid above the
 * buttons. The values do not refresh while the dialog is open, except that a confirmed clearing
 * rewrites the three hour labels.
 */
#include "dialogs/DialogPrompt.h"
#include "dialogs/InfoUnit.h"
#include "machine/MachineObjects.h"

#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

void ShowInfoWin() {
    TInfoTexts texts = FillInfoTexts(MachineDriver(), QCoreApplication::applicationFilePath().toStdString(),
                                     QDate::currentDate().toString("yyyy-MM-dd").toStdString());
    QDialog win;
    win.setObjectName("InfoWin");
    win.setWindowTitle("Information");
    // Has no parent yet; addLayout() at the end hands it to the window's layout.
    auto *rows = new QGridLayout;
    // Caption on the left, value on the right. The value label is returned so that the clearing
    // button can change it later.
    auto addRow = [&](int row, const char *caption, const std::string &value, const char *name) {
        rows->addWidget(new QLabel(caption, &win), row, 0);
        auto *label = new QLabel(QString::fromStdString(value), &win);
        label->setObjectName(name);
        rows->addWidget(label, row, 1);
        return label;
    };
    QLabel *run = addRow(0, "Total Run Time   :", texts.RunTime, "RunTimeLabel");
    QLabel *cut = addRow(1, "Total Cut Time   :", texts.CutTime, "CutTimeLabel");
    QLabel *spark = addRow(2, "Total Spark Time :", texts.SparkTime, "SparkTimeLabel");
    addRow(3, "Current Date:", texts.SysDate, "SysDateLabel");
    // These texts already contain their own captions, so each label spans both columns.
    auto addWide = [&](int row, const std::string &text, const char *name) {
        auto *label = new QLabel(QString::fromStdString(text), &win);
        label->setObjectName(name);
        rows->addWidget(label, row, 0, 1, 2);
    };
    addWide(4, texts.Version, "VersionLabel");
    addWide(5, texts.DriverVersion, "DriverVersionLabel");
    addWide(6, texts.HardwareVer, "HardwareVerLabel");
    auto *clean = new QPushButton("Clean Date", &win);
    clean->setObjectName("TimeClearBtn");
    auto *close = new QPushButton("Close", &win);
    QObject::connect(close, &QPushButton::clicked, &win, &QDialog::accept);
    // Capturing by reference works because exec() below blocks: the texts and the label pointers
    // are alive whenever the button can be clicked.
    QObject::connect(clean, &QPushButton::clicked, &win, [&] {
        TQtPrompt prompt(&win);
        // On a refusal the texts are unchanged, so the labels are left alone.
        if (CleanInfoHours(prompt, texts)) {
            run->setText(QString::fromStdString(texts.RunTime));
            cut->setText(QString::fromStdString(texts.CutTime));
            spark->setText(QString::fromStdString(texts.SparkTime));
        }
    });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(clean);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(&win);
    layout->addLayout(rows);
    layout->addLayout(buttons);
    // Returns when the dialog is closed; the labels and buttons are then destroyed with `win`,
    // their parent.
    win.exec();
}
