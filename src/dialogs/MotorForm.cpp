/*
 * Builds the machine-parameter dialog and carries values between its controls and a TMotorWinData.
 * The constructor creates the controls, connects the signals, then loads the settings and shows
 * them. data_ holds the state last shown; Collect starts from a copy of it and lays the controls'
 * contents over it, so values that no control can hold survive. A picked machine type or a toggled
 * exchange box goes through Collect, a rule from MotorUnit and show. Saving goes through Collect
 * and SaveMotorWin and closes the dialog only on success. The Save button sits on the second page
 * of a stack, which the password page's callback brings up.
 */
#include "dialogs/MotorForm.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/PasswordPage.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Hands the pointer back with its own type, so a widget can be created, named and stored in one
// expression.
template <class W> W *Named(W *w, const QString &name) {
    w->setObjectName(name);
    return w;
}

// The items go in unsorted and in the list's order, because ShowChoice and TakeChoice treat the
// box's index as the index of MotorListIndex and MotorListValue. A sorted box or an extra first
// item would shift the stored values.
QComboBox *ListBox(TMotorList list, const QString &name, QWidget *parent) {
    auto *box = Named(new QComboBox(parent), name);
    for (const std::string &item : MotorListItems(list))
        box->addItem(QString::fromStdString(item));
    return box;
}

// Clears the selection when the value lies outside the list, which TakeChoice later reads as "keep
// the old value". A stored pulse of 9 gives index 8 in a list of eight items, so the box goes
// blank, and Collect still returns 9 until the operator picks an item.
void ShowChoice(QComboBox *box, TMotorList list, int value) {
    box->setCurrentIndex(MotorListIndex(list, value));
}

// The stored value of a box; one without selection keeps the value it was loaded with.
void TakeChoice(const QComboBox *box, TMotorList list, int &value) {
    if (box->currentIndex() >= 0)
        value = MotorListValue(list, box->currentIndex());
}

QString Q(const std::string &s) {
    return QString::fromStdString(s);
}
std::string S(const QLineEdit *e) {
    return e->text().toStdString();
}

} // namespace

// The order of the steps matters: show and Collect use nearly every control, so all of them must
// exist before the first show at the end. A prompt passed in is not owned and must stay alive as
// long as the form uses it.
TMotorWin::TMotorWin(const std::string &folder, QWidget *parent, TDialogPrompt *prompt)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), folder_(folder),
      prompt_(prompt) {
    setObjectName("MotorWin");
    // A dialog is a window of its own, and Qt does not hand a parent's font down to windows by
    // default.
    if (parent)
        setFont(parent->font());
    setWindowTitle(QStringLiteral("Machine Parameter Setting"));
    setModal(true);
    // prompt_ is the pointer used everywhere; ownPrompt_ only keeps the form's own prompt alive
    // and stays empty when the caller supplied one.
    if (!prompt_) {
        ownPrompt_ = std::make_unique<TQtPrompt>(this);
        prompt_ = ownPrompt_.get();
    }
    static const char *const axes[] = {"X", "Y", "U", "V", "Z"};

    auto *machineGroup = new QGroupBox(QStringLiteral("Machine "), this);
    MachineType = ListBox(TMotorList::MachineType, "MachineType", machineGroup);
    AxisExchangeBox =
        Named(new QCheckBox(QStringLiteral("Exchange X(U) to Y(V)"), machineGroup), "AxisExchangeBox");
    MoveSpeedUpCheckBox =
        Named(new QCheckBox(QStringLiteral("Speedup"), machineGroup), "MoveSpeedUpCheckBox");
    ZSpeedBox = ListBox(TMotorList::ZSpeed, "ZSpeedBox", machineGroup);
    auto *machineLayout = new QHBoxLayout(machineGroup);
    machineLayout->addWidget(MachineType);
    machineLayout->addWidget(AxisExchangeBox);
    machineLayout->addWidget(MoveSpeedUpCheckBox);
    machineLayout->addStretch(1);
    machineLayout->addWidget(new QLabel(QStringLiteral("Z Max Speed:"), machineGroup));
    machineLayout->addWidget(ZSpeedBox);

    auto *motorGroup = new QGroupBox(QStringLiteral("Motor Parameter"), this);
    auto *motorLayout = new QGridLayout(motorGroup);
    const char *const rows[] = {"Direction", "Pulse unit", "Backlash", "Overload", "Motor Mode "};
    for (int r = 0; r < 5; ++r)
        motorLayout->addWidget(new QLabel(QString::fromLatin1(rows[r]), motorGroup), r + 1, 0);
    for (int a = 0; a < 5; ++a) {
        const QString axis = QString::fromLatin1(axes[a]);
        motorLayout->addWidget(new QLabel(axis, motorGroup), 0, a + 1, Qt::AlignCenter);
        ClockDir[size_t(a)] = ListBox(TMotorList::ClockDir, "Motor" + axis + "ClockDir", motorGroup);
        Pulse[size_t(a)] = ListBox(TMotorList::Pulse, "Motor" + axis + "Pulse", motorGroup);
        IntOffset[size_t(a)] = ListBox(TMotorList::IntOffset, "Motor" + axis + "IntOffset", motorGroup);
        Overload[size_t(a)] = ListBox(TMotorList::Overload, "Motor" + axis + "Overload", motorGroup);
        QComboBox *column[] = {ClockDir[size_t(a)], Pulse[size_t(a)], IntOffset[size_t(a)],
                               Overload[size_t(a)]};
        // Rows 1 to 4 take the four boxes of this axis. The boxes of Z (a = 4) are disabled but
        // still filled and collected, so a save writes the loaded Z values back unchanged.
        for (int r = 0; r < 4; ++r) {
            motorLayout->addWidget(column[r], r + 1, a + 1);
            column[r]->setEnabled(a != 4);
        }
        // These four boxes are for show: they are disabled, and neither show nor Collect touches
        // them. They are editable because setCurrentText on a fixed list can only select an
        // existing item, and the dashes are not one. Row 5 of the Z column is left free for
        // ZModeComboBox.
        if (a < 4) {
            QComboBox *mode = AxisModeBox[size_t(a)] =
                Named(new QComboBox(motorGroup), QString("ComboBox%1").arg(a + 1));
            mode->addItems({QStringLiteral("单相交流"), QStringLiteral("两相混合")});
            mode->setEditable(true);
            mode->setCurrentText(QStringLiteral(" --------"));
            mode->setEnabled(false);
            motorLayout->addWidget(mode, 5, a + 1);
        }
    }
    ZModeComboBox = ListBox(TMotorList::ZMode, "ZModeComboBox", motorGroup);
    motorLayout->addWidget(ZModeComboBox, 5, 5);

    auto *travelGroup = new QGroupBox(QStringLiteral("Travel"), this);
    auto *travelLayout = new QGridLayout(travelGroup);
    travelLayout->addWidget(new QLabel(QStringLiteral("Forward"), travelGroup), 1, 0);
    travelLayout->addWidget(new QLabel(QStringLiteral("Backward"), travelGroup), 2, 0);
    for (int a = 0; a < 5; ++a) {
        const QString axis = QString::fromLatin1(axes[a]);
        travelLayout->addWidget(new QLabel(axis, travelGroup), 0, a + 1, Qt::AlignCenter);
        // The forward edit of V is named with a capital L, "TraveLVForward"; a lookup by object
        // name has to use that spelling.
        TravelForward[size_t(a)] =
            Named(new QLineEdit(travelGroup), (a == 3 ? "TraveL" : "Travel") + axis + "Forward");
        TravelBackward[size_t(a)] = Named(new QLineEdit(travelGroup), "Travel" + axis + "Backward");
        travelLayout->addWidget(TravelForward[size_t(a)], 1, a + 1);
        // Only U (a = 2) goes on to the code below, since its backward edit shares the grid cell
        // with a unit label.
        if (a != 2) {
            travelLayout->addWidget(TravelBackward[size_t(a)], 2, a + 1);
            continue;
        }
        // The unit label sits right beside the U backward travel.
        UBackUnitLabel = Named(new QLabel(QStringLiteral("(mm)"), travelGroup), "UBackUnitLabel");
        auto *uBack = new QHBoxLayout;
        uBack->setSpacing(2);
        uBack->addWidget(TravelBackward[size_t(a)], 1);
        uBack->addWidget(UBackUnitLabel);
        travelLayout->addLayout(uBack, 2, a + 1);
    }

    auto *zeroGroup = new QGroupBox(QStringLiteral("Zero"), this);
    auto *zeroLayout = new QGridLayout(zeroGroup);
    ZeroCoorX = Named(new QLineEdit(zeroGroup), "ZeroCoorX");
    ZeroCoorY = Named(new QLineEdit(zeroGroup), "ZeroCoorY");
    ZeroSearchSpeed = Named(new QLineEdit(zeroGroup), "ZeroSearchSpeed");
    ZeroSearchDist = Named(new QLineEdit(zeroGroup), "ZeroSearchDist");
    ZeroBackDist = Named(new QLineEdit(zeroGroup), "ZeroBackDist");
    ZBackDist = Named(new QLineEdit(zeroGroup), "ZBackDist");
    const struct {
        const char *caption, *unit;
        QLineEdit *edit;
    } zeroRows[] = {{"X Coordinate:", "", ZeroCoorX},         {"Y Coordinate:", "", ZeroCoorY},
                    {"Speed:", "(0-15)", ZeroSearchSpeed},    {"Search Distance:", "(mm)", ZeroSearchDist},
                    {"Back Distance:", "(um)", ZeroBackDist}, {"Z Back Dist:", "(mm)", ZBackDist}};
    // Two blocks of three rows, each block three columns wide for caption, edit and unit. Entry 4,
    // "Back Distance:", lands in row 4 % 3 = 1 with its caption in column (4 / 3) * 3 = 3, its
    // edit in 4 and its unit in 5.
    for (int i = 0; i < 6; ++i) {
        const int r = i % 3, c = (i / 3) * 3;
        zeroLayout->addWidget(new QLabel(QString::fromLatin1(zeroRows[i].caption), zeroGroup), r, c);
        zeroLayout->addWidget(zeroRows[i].edit, r, c + 1);
        zeroLayout->addWidget(new QLabel(QString::fromLatin1(zeroRows[i].unit), zeroGroup), r, c + 2);
    }

    auto *speedGroup = new QGroupBox(QStringLiteral("Hand Panel Move Speed Setting"), this);
    auto *speedLayout = new QHBoxLayout(speedGroup);
    for (int i = 0; i < 3; ++i) {
        QSpinBox *spin = MfrEdit[size_t(i)] =
            Named(new QSpinBox(speedGroup), QString("Mfr%1Edit").arg(i + 1));
        // setValue clamps to this range, so Collect returns 0 to 15 for these speeds whatever
        // number was loaded. The drop-down boxes differ in this, as they keep a value they cannot
        // show.
        spin->setRange(0, 15);
        speedLayout->addWidget(spin);
    }

    auto *meterGroup = new QGroupBox(QStringLiteral("Voltage Current Setting"), this);
    auto *meterLayout = new QGridLayout(meterGroup);
    MaxAEdit = Named(new QLineEdit(meterGroup), "MaxAEdit");
    MaxVEdit = Named(new QLineEdit(meterGroup), "MaxVEdit");
    AOffsetEdit = Named(new QLineEdit(meterGroup), "AOffsetEdit");
    VOffsetEdit = Named(new QLineEdit(meterGroup), "VOffsetEdit");
    const std::pair<const char *, QLineEdit *> meterRows[] = {{"Current Scale:", MaxAEdit},
                                                              {"Voltage Scale:", MaxVEdit},
                                                              {"C-Offset:", AOffsetEdit},
                                                              {"V-Offset:", VOffsetEdit}};
    // Two pairs to a row: entry 3, "V-Offset:", has its caption in row 1, column 2 and its edit in
    // column 3.
    for (int i = 0; i < 4; ++i) {
        meterLayout->addWidget(new QLabel(QString::fromLatin1(meterRows[i].first), meterGroup), i / 2,
                               (i % 2) * 2);
        meterLayout->addWidget(meterRows[i].second, i / 2, (i % 2) * 2 + 1);
    }

    PageControl = Named(new QStackedWidget(this), "PageControl");
    // The callback runs after a later unlock, so it may name page 1 before that page has been
    // added. It captures this, which is sound because the page is a child of the form and goes
    // with it.
    PasswordPage = new TPasswordPage([this] { PageControl->setCurrentIndex(1); }, PageControl);
    auto *savePage = Named(new QWidget(PageControl), "SavePage");
    SaveBtn = Named(new QPushButton(QStringLiteral("Save"), savePage), "SaveBtn");
    auto *saveLayout = new QHBoxLayout(savePage);
    saveLayout->addStretch(1);
    saveLayout->addWidget(SaveBtn);
    // The order of these two calls sets the page numbers: the password page becomes 0 and is shown
    // first, the save page becomes 1, the number used in the callback above.
    PageControl->addWidget(PasswordPage);
    PageControl->addWidget(savePage);
    ExitBtn = Named(new QPushButton(QStringLiteral("Close"), this), "ExitBtn");
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an edit could
    // then press Save or Close.
    for (QPushButton *b : {SaveBtn, ExitBtn}) {
        b->setMinimumSize(96, 36);
        b->setAutoDefault(false);
    }

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(PageControl, 1);
    bottom->addWidget(ExitBtn);
    auto *lower = new QHBoxLayout;
    lower->addWidget(speedGroup);
    lower->addWidget(meterGroup, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(machineGroup);
    layout->addWidget(motorGroup);
    layout->addWidget(travelGroup);
    layout->addWidget(zeroGroup);
    layout->addLayout(lower);
    layout->addLayout(bottom);

    // activated comes only from the operator's choice, not from setCurrentIndex, so show cannot
    // start this again. It also comes when the same item is picked again, which puts that type's
    // default travels back. The index serves as the machine number because the MachineType list
    // starts at stored value 0.
    connect(MachineType, &QComboBox::activated, this, [this](int index) {
        TMotorWinData d = Collect();
        MachineTypAndInchChange(d, index);
        show(d);
    });
    // Every change of the box's state, the load's included (the load applied it already).
    connect(AxisExchangeBox, &QCheckBox::toggled, this, [this](bool checked) {
        // Collect comes first so that edits typed but not yet saved take part: the forward travels
        // are swapped as they stand in the controls, not as they were loaded.
        TMotorWinData d = Collect();
        AxisExchangeChange(d, checked);
        show(d);
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(ExitBtn, &QPushButton::clicked, this, [this] { ExitBtnClick(); });

    // The signals are already connected here; the blocker in show keeps this first fill from
    // running the exchange a second time.
    LoadMotorWin(folder_, data_);
    show(data_);
    PasswordPage->PasswordEdit->setFocus();
}

// Defined here and not in the header, where TDialogPrompt is only declared: the unique_ptr needs
// the complete type to delete it.
TMotorWin::~TMotorWin() = default;

// Makes `d` the new base for Collect and fills the controls from it. The constructor passes data_
// itself, so the assignment must stand a self-assignment, which these member types do.
void TMotorWin::show(const TMotorWinData &d) {
    data_ = d;
    // toggled also fires on setChecked. Without the blocker, showing a changed state would call
    // AxisExchangeChange again, turning the directions and travels back, from controls that are
    // only half filled.
    const QSignalBlocker blockBox(AxisExchangeBox);
    ShowChoice(MachineType, TMotorList::MachineType, d.machine);
    AxisExchangeBox->setChecked(d.axisExchange);
    AxisExchangeBox->setEnabled(d.axisExchangeEnabled);
    MoveSpeedUpCheckBox->setChecked(d.moveSpeedUp);
    ShowChoice(ZSpeedBox, TMotorList::ZSpeed, d.zSpeed);
    ShowChoice(ZModeComboBox, TMotorList::ZMode, d.zMode);
    for (size_t a = 0; a < 5; ++a) {
        ShowChoice(ClockDir[a], TMotorList::ClockDir, d.clockDir[a]);
        ShowChoice(Pulse[a], TMotorList::Pulse, d.pulse[a]);
        ShowChoice(IntOffset[a], TMotorList::IntOffset, d.intOffset[a]);
        ShowChoice(Overload[a], TMotorList::Overload, d.overload[a]);
        TravelForward[a]->setText(Q(d.travelFor[a]));
        TravelBackward[a]->setText(Q(d.travelBack[a]));
    }
    UBackUnitLabel->setEnabled(d.uBackUnitEnabled);
    ZeroCoorX->setText(Q(d.zeroX));
    ZeroCoorY->setText(Q(d.zeroY));
    ZeroSearchSpeed->setText(Q(d.searchSpeed));
    ZeroSearchDist->setText(Q(d.searchDist));
    ZeroBackDist->setText(Q(d.backDist));
    ZBackDist->setText(Q(d.zBackDist));
    for (size_t i = 0; i < 3; ++i)
        MfrEdit[i]->setValue(d.moveSpeed[i]);
    // Same order as the meter array, A_SCALE, V_SCALE, A_OFF, V_OFF; Collect lists the edits in
    // this order too.
    QLineEdit *meters[] = {MaxAEdit, MaxVEdit, AOffsetEdit, VOffsetEdit};
    for (size_t i = 0; i < 4; ++i)
        meters[i]->setText(Q(d.meter[i]));
}

// Starting from data_ carries over loadedMachine and axisExchangeChanged, which have no control
// and which SaveMotorWin needs for its log lines, as well as choices whose box is blank. Texts are
// taken as typed; checking them is left to SaveMotorWin.
TMotorWinData TMotorWin::Collect() const {
    TMotorWinData d = data_;
    TakeChoice(MachineType, TMotorList::MachineType, d.machine);
    d.axisExchange = AxisExchangeBox->isChecked();
    d.axisExchangeEnabled = AxisExchangeBox->isEnabled();
    d.moveSpeedUp = MoveSpeedUpCheckBox->isChecked();
    TakeChoice(ZSpeedBox, TMotorList::ZSpeed, d.zSpeed);
    TakeChoice(ZModeComboBox, TMotorList::ZMode, d.zMode);
    for (size_t a = 0; a < 5; ++a) {
        TakeChoice(ClockDir[a], TMotorList::ClockDir, d.clockDir[a]);
        TakeChoice(Pulse[a], TMotorList::Pulse, d.pulse[a]);
        TakeChoice(IntOffset[a], TMotorList::IntOffset, d.intOffset[a]);
        TakeChoice(Overload[a], TMotorList::Overload, d.overload[a]);
        d.travelFor[a] = S(TravelForward[a]);
        d.travelBack[a] = S(TravelBackward[a]);
    }
    // The enabled states are read back as well, because show sets them again from the same
    // structure.
    d.uBackUnitEnabled = UBackUnitLabel->isEnabled();
    d.zeroX = S(ZeroCoorX);
    d.zeroY = S(ZeroCoorY);
    d.searchSpeed = S(ZeroSearchSpeed);
    d.searchDist = S(ZeroSearchDist);
    d.backDist = S(ZeroBackDist);
    d.zBackDist = S(ZBackDist);
    for (size_t i = 0; i < 3; ++i)
        d.moveSpeed[i] = MfrEdit[i]->value();
    d.meter = {S(MaxAEdit), S(MaxVEdit), S(AOffsetEdit), S(VOffsetEdit)};
    return d;
}

// A refused text and a failed file write both end in the warning, and the dialog stays open with
// everything typed still in place. accept makes exec return Accepted, which ShowMotorWin reports
// as true.
void TMotorWin::SaveBtnClick() {
    std::string message;
    if (!SaveMotorWin(folder_, Collect(), message)) {
        prompt_->Warning(message);
        return;
    }
    accept();
}

bool ShowMotorWin(const std::string &folder, QWidget *parent) {
    // Without a parent the dialog is tied to the active window, if there is one; otherwise it
    // opens without a parent.
    if (!parent)
        parent = QApplication::activeWindow();
    // The form lives on the stack for the length of exec, and its child widgets are deleted with
    // it on return. No prompt is given, so messages use the form's own.
    TMotorWin form(folder, parent);
    return form.exec() == QDialog::Accepted;
}
