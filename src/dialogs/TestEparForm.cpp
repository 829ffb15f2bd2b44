// The form of the discharge test over TTestEpar.
#include "dialogs/TestEparUnit.h"

#include "dialogs/TableForm.h"
#include "machine/EparPort.h"
#include "machine/MachineObjects.h"
#include "mainwindow/frame/KeyFilter.h"

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both tables are indexed by TTestEparField, and the loop in the constructor uses the same index
// for the row, the edit and the call into the logic, so their order must follow the enum.
const char *const EditNames[tfCount] = {"TestENoEdit",  "TestEWspEdit", "TestEImaxEdit", "TestEPulEdit",
                                        "TestEPraEdit", "TestEGrpEdit", "TestEGraEdit",  "TestESpdEdit"};
const char *const Labels[tfCount] = {"E_No.",   "W_Sp",    "I_Max",     "Pul_On",
                                     "P_Ratio", "Voltage", "Auxiliary", "Speed"};

} // namespace

// The logic owns the texts and the changed flags; the form only passes input on and then reads
// everything back with refresh. It holds TTestEpar by reference, so that object must be opened
// before the form is built and must outlive it.
class TTestEparWin : public QDialog {
public:
    TTestEparWin(TTestEpar &epar, QWidget *parent) : QDialog(parent), epar_(epar) {
        setObjectName("TestEparWin");
        setWindowTitle("TestEparWin");
        auto *layout = new QVBoxLayout(this);
        auto *group = new QGroupBox("E-Parameter Test", this);
        auto *grid = new QGridLayout(group);
        for (int f = 0; f < tfCount; ++f) {
            grid->addWidget(new QLabel(Labels[f], group), f, 0);
            auto *dec = new QPushButton("-", group);
            auto *inc = new QPushButton("+", group);
            Edits[f] = new QLineEdit(group);
            Edits[f]->setObjectName(EditNames[f]);
            Edits[f]->setMaxLength(3);
            Edits[f]->setFixedWidth(60);
            Edits[f]->setAlignment(Qt::AlignCenter);
            dec->setFixedWidth(36);
            inc->setFixedWidth(36);
            grid->addWidget(dec, f, 1);
            grid->addWidget(Edits[f], f, 2);
            grid->addWidget(inc, f, 3);
            connect(dec, &QPushButton::clicked, this, [this, f] { step(f, -1); });
            connect(inc, &QPushButton::clicked, this, [this, f] { step(f, +1); });
            // textEdited comes from the user's typing and not from setText, so the refresh inside
            // the handler cannot call it again.
            connect(Edits[f], &QLineEdit::textEdited, this, [this, f](const QString &text) {
                epar_.SetText(f, text.toStdString());
                refresh();
            });
            // Only the E number is checked as soon as its edit is finished, because a new number
            // may bring in a whole set. The other fields keep what is typed until a step, an Apply
            // or the next E number check.
            if (f == tfENo) {
                TKeyFilter::Install(Edits[f], TKeyFilter::Epar, [this] { validate(); });
                connect(Edits[f], &QLineEdit::editingFinished, this, [this] { validate(); });
            } else {
                TKeyFilter::Install(Edits[f], TKeyFilter::UnsignedInteger);
            }
        }
        layout->addWidget(group);

        auto *buttons = new QHBoxLayout;
        TEPowerSwitchButton = new QPushButton("Spark", this);
        TEPowerSwitchButton->setObjectName("TEPowerSwitchButton");
        TEPowerSwitchButton->setCheckable(true);
        TEPowerSwitchButton->setToolTip("Spark");
        ApplyButton = new QPushButton("Apply", this);
        ApplyButton->setObjectName("ApplyButton");
        ApplyButton->setToolTip("Apply");
        CloseButton = new QPushButton("Close", this);
        buttons->addWidget(TEPowerSwitchButton);
        buttons->addWidget(ApplyButton);
        buttons->addStretch();
        buttons->addWidget(CloseButton);
        layout->addLayout(buttons);

        // A wrong password leaves the mode as it was, so showMode then changes nothing; the right
        // one swaps this row for the Apply button.
        PassPanel = MakePasswordRow(this, "Ok", PasswordEdit, OkButton, [this](const std::string &typed) {
            epar_.Unlock(typed);
            showMode();
        });
        layout->addWidget(PassPanel);

        connect(ApplyButton, &QPushButton::clicked, this, [this] {
            epar_.Apply();
            refresh();
        });
        connect(TEPowerSwitchButton, &QPushButton::toggled, this, [this](bool on) {
            if (!epar_.SetPower(on)) {
                // toggled also fires for setChecked from code; without the blocker, popping the
                // button back up would call SetPower a second time with the opposite value.
                const QSignalBlocker block(TEPowerSwitchButton);
                TEPowerSwitchButton->setChecked(!on);
            }
        });
        connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
        // Push buttons in a QDialog are auto-default, so Enter in an edit would click one of them.
        // With this off, Enter only finishes the edit.
        for (QPushButton *button : findChildren<QPushButton *>())
            button->setAutoDefault(false);
        {
            // The button takes over the power state already in force. Unblocked, a checked start
            // would run SetPower(true) just by opening the window.
            const QSignalBlocker block(TEPowerSwitchButton);
            TEPowerSwitchButton->setChecked(epar_.PowerFlag());
        }
        showMode();
        refresh();
        // The dialog is not on screen yet, so isVisible would still be false here; isVisibleTo
        // tells whether the row will show together with the dialog.
        if (PasswordEdit->isVisibleTo(this))
            PasswordEdit->setFocus();
    }

    QLineEdit *Edits[tfCount] = {};
    QPushButton *TEPowerSwitchButton, *ApplyButton, *CloseButton, *OkButton;
    QWidget *PassPanel;
    QLineEdit *PasswordEdit;

protected:
    // The Close button, the window's close and Esc all end in done, so the logic stores or
    // restores its set here whichever way the dialog goes.
    void done(int result) override {
        epar_.Close();
        QDialog::done(result);
    }

private:
    void step(int field, int delta) {
        epar_.Step(field, delta);
        refresh();
    }
    void validate() {
        epar_.Validate();
        refresh();
    }
    void showMode() {
        TEPowerSwitchButton->setVisible(epar_.PowerSwitchShown());
        ApplyButton->setVisible(epar_.TestMode());
        PassPanel->setVisible(!epar_.TestMode());
    }
    // The fields show the logic's texts; a changed one in red.
    void refresh() {
        // A text is replaced only when it differs, since setText would move the cursor to the end
        // while the user types in the middle of a field.
        for (int f = 0; f < tfCount; ++f) {
            const QString text = QString::fromStdString(epar_.Text(f));
            if (Edits[f]->text() != text) {
                const QSignalBlocker block(Edits[f]);
                Edits[f]->setText(text);
            }
            Edits[f]->setStyleSheet(epar_.Changed(f) ? "color: red;" : "color: black;");
        }
    }

    TTestEpar &epar_;
};

// Without a port nothing opens. Open comes before the form because the constructor already reads
// the mode, the texts and the power flag.
void ShowTestEparWin(int mode) {
    TEparPort *port = MachineEparPort();
    if (!port)
        return;
    TTestEpar epar(*port);
    epar.Open(mode);
    TTestEparWin form(epar, QApplication::activeWindow());
    form.exec();
}
