/*
 * Lets the operator choose axes, run a test of them and watch their positions and the running
 * time. The state of the axis buttons is packed into one decimal number, which Start passes to
 * AlignUnit. While the test runs, a timer refreshes the coordinates and counts the minutes. Exit,
 * Escape and closing the window share one path that stops the test before the dialog ends.
 */
#include "dialogs/TestAxis.h"

#include "cutting/AlignUnit.h"
#include "machine/LogUnit.h"
#include "machine/MachineObjects.h"
#include "machine/WdmDef.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/LabelEx.h"
#include "platform/DateTime.h"
#include "platform/SysUtils.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The index here is the tag used throughout: it picks the button, the label, the digit of the
// selection number and the axis whose position is read.
constexpr const char *AxisNames[5] = {"X", "Y", "U", "V", "Z"};
// 600 ticks of the 100 ms timer make one minute, so this must change together with the interval
// set in the constructor.
constexpr int TicksPerMinute = 600;
const QColor Lime(0x00, 0xFF, 0x00);
const QColor Silver(0xC0, 0xC0, 0xC0);

void logLine(const char *what) {
    WriteLogRaw(Format("TestAxis : %s  [%s]", what, DateTimeToStr(Now())));
}

} // namespace

// Packs the buttons as decimal digits, the first axis leftmost: X and Z down give 10001, Z alone
// gives 1, and none gives 0.
int AxisSelectionNumber(const std::array<bool, 5> &down) {
    int number = 0;
    for (bool d : down)
        number = number * 10 + (d ? 1 : 0);
    return number;
}

// Splits whole minutes into hours and minutes: 75 gives 1 and 15, shown as "01 : 15".
std::string AxisTestTimeText(int minutes) {
    return Format("%0.2d : %0.2d", minutes / 60, minutes % 60);
}

TfrmTestAxis::TfrmTestAxis(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName("frmTestAxis");
    setWindowTitle("Test Axis");
    QFont big = font();
    big.setPointSize(18);
    big.setBold(true);

    auto *axes = new QGridLayout;
    for (int tag = 0; tag < 5; ++tag) {
        auto *button = new QToolButton(this);
        button->setObjectName(QString("spdbtn%1").arg(AxisNames[tag]));
        button->setText(AxisNames[tag]);
        button->setCheckable(true);
        button->setFont(big);
        button->setFixedSize(64, 48);
        AxisButtons[size_t(tag)] = button;
        auto *label = new TLabelEx(QString("Move%1CoorLabel").arg(AxisNames[tag]), this);
        label->SetIntegral(3);
        label->SetDecimal(5);
        label->SetCaption("   0.00000");
        label->setFont(big);
        // Without this the label would not paint the white background that showAxisState sets in
        // its palette.
        label->setAutoFillBackground(true);
        label->setFixedSize(240, 48);
        CoorLabels[size_t(tag)] = label;
        axes->addWidget(button, tag, 0);
        axes->addWidget(label, tag, 1);
        // Reads both the button and the label of this tag, so it can run only after both are
        // stored in their arrays.
        showAxisState(tag);
        // The clicked signal comes from the operator only; setChecked in code does not raise it,
        // so releasing a partner button does not re-enter the handler.
        connect(button, &QToolButton::clicked, this, [this, tag] { spdbtnXClick(tag); });
    }

    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setFont(big);
    Label1->setAlignment(Qt::AlignCenter);
    btnMoveStart = new QPushButton("Start", this);
    btnMoveStart->setObjectName("btnMoveStart");
    btnMoveStop = new QPushButton("Stop", this);
    btnMoveStop->setObjectName("btnMoveStop");
    btnMoveStop->setEnabled(false);
    SpeedButton3 = new QPushButton("Exit", this);
    SpeedButton3->setObjectName("SpeedButton3");
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {btnMoveStart, btnMoveStop, SpeedButton3}) {
        b->setFont(big);
        b->setMinimumSize(110, 52);
        buttons->addWidget(b);
    }
    connect(btnMoveStart, &QPushButton::clicked, this, [this] { btnMoveStartClick(); });
    connect(btnMoveStop, &QPushButton::clicked, this, [this] { btnMoveStopClick(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });

    // Frameless: the window names itself.
    auto *heading = new QLabel(windowTitle(), this);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 24);
    layout->addWidget(heading);
    layout->addLayout(axes);
    layout->addWidget(Label1);
    layout->addLayout(buttons);
    setStyleSheet("QDialog#frmTestAxis { border: 2px solid #606060; }");

    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    // FormCreate
    Label1->setText(QString::fromStdString(AxisTestTimeText(0)));
}

TfrmTestAxis::~TfrmTestAxis() = default;

int TfrmTestAxis::SelectionNumber() const {
    std::array<bool, 5> down{};
    for (size_t i = 0; i < down.size(); ++i)
        down[i] = AxisButtons[i]->isChecked();
    return AxisSelectionNumber(down);
}

// Shows a chosen axis with lime button text and a black coordinate, and one not chosen with red
// text and a silver coordinate.
void TfrmTestAxis::showAxisState(int tag) {
    const bool down = AxisButtons[size_t(tag)]->isChecked();
    QPalette buttonColours = AxisButtons[size_t(tag)]->palette();
    // A disabled button keeps the style's grey text.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        buttonColours.setColor(group, QPalette::ButtonText, down ? Lime : QColor(Qt::red));
    AxisButtons[size_t(tag)]->setPalette(buttonColours);
    TLabelEx *label = CoorLabels[size_t(tag)];
    QPalette labelColours = label->palette();
    labelColours.setColor(QPalette::WindowText, down ? QColor(Qt::black) : Silver);
    labelColours.setColor(QPalette::Window, Qt::white);
    label->setPalette(labelColours);
    label->RedrawAll();
}

// Runs after Qt has toggled the button, so isChecked already gives the new state. Pressing V (tag
// 3) while Z (tag 4) is down releases Z, and the other way round; the released partner has to be
// recoloured here as well.
void TfrmTestAxis::spdbtnXClick(int tag) {
    // V and Z never run together; either may be released.
    const int partner = tag == 3 ? 4 : tag == 4 ? 3 : -1;
    if (partner >= 0 && AxisButtons[size_t(tag)]->isChecked() && AxisButtons[size_t(partner)]->isChecked()) {
        AxisButtons[size_t(partner)]->setChecked(false);
        showAxisState(partner);
    }
    showAxisState(tag);
}

void TfrmTestAxis::btnMoveStartClick() {
    // The selection is read once per start; later clicks on the axis buttons do not change the
    // number already passed on.
    const int selection = SelectionNumber();
    if (selection == 0)
        return;
    Timer1->start();
    AlignUnit::StartAxisTest(selection);
    btnMoveStart->setEnabled(false);
    btnMoveStop->setEnabled(true);
    logLine("TextAxisStart");
}

void TfrmTestAxis::btnMoveStopClick() {
    AlignUnit::StopAxisTest();
    // Stopping the timer leaves the tick and minute counters as they are, so the shown time goes
    // on from there at the next start.
    Timer1->stop();
    btnMoveStart->setEnabled(true);
    btnMoveStop->setEnabled(false);
    logLine("TextAxisStop");
}

void TfrmTestAxis::SpeedButton3Click() {
    // Lets the shutdown steps and the log line happen once, even if a second exit request arrives.
    // The flag is not cleared, which suits a form built anew for each showing.
    if (closing_)
        return;
    closing_ = true;
    AlignUnit::StopAxisTest();
    Timer1->stop();
    logLine("TextAxisExit");
    // The base class is named on purpose: a plain reject() would come back to this function,
    // return at the guard above and leave the dialog open.
    QDialog::reject();
}

// Qt calls this for Escape and for a window close, so these stop the test just as the Exit button
// does.
void TfrmTestAxis::reject() {
    SpeedButton3Click();
}

void TfrmTestAxis::Timer1Timer() {
    ShowTestPositions();
    // Counts ticks up to a full minute and starts again from 0; the minute label is rewritten only
    // then.
    if (++Timer1Tag >= TicksPerMinute) {
        Timer1Tag = 0;
        ++Label1Tag;
        Label1->setText(QString::fromStdString(AxisTestTimeText(Label1Tag)));
    }
}

void TfrmTestAxis::ShowTestPositions() {
    // Zeroed first, so the labels have defined values to show when there is no driver.
    TAxisCoor pos{};
    if (TWdmDriver *driver = MachineDriver())
        driver->GetPosition(pos);
    // Values are divided by 1000 for display: 12345 becomes 12.34500, padded to a width of ten
    // characters.
    for (int axis = 0; axis < 5; ++axis)
        CoorLabels[size_t(axis)]->SetCaption(Format("%10.5f", GetAxisValue(axis, pos) / 1000.0));
}

bool ShowTestAxisForm(bool zEnabled) {
    TfrmTestAxis win;
    // Index 4 is Z; a disabled button cannot be pressed, so its digit in the selection number
    // stays 0.
    win.AxisButtons[4]->setEnabled(zEnabled);
    win.adjustSize();
    // Centres the window by its own size, which is why adjustSize has to come before this.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        win.move(screen->geometry().center() - win.rect().center());
    win.exec();
    return false;
}
