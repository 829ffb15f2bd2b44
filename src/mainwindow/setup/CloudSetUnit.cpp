/*
 * Shows a modal dialog for the data output settings: mode, file interval and on/off switch. The
 * constructor builds the widgets, connects them and then has ShowOutputPage fill them from the
 * current settings. Clicking a mode only shows or hides the interval row; nothing is stored until
 * Save passes all three values to the setters. Save leaves the window open, and closing it drops
 * unsaved edits.
 */
#include "mainwindow/setup/CloudSetUnit.h"

#include "machine/Global.h"
#include "mainwindow/setup/CloudUnit.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

// Parsed in 64 bits so that values beyond 32 bits can be recognised. Text that is no number,
// negative or too large gives 1, while 0 is accepted: " 15 " gives 15, "abc" and "-3" give 1,
// "4294967296" gives 1.
uint32_t CloudMinutesFromText(const std::string &text) {
    int64_t minutes = 0;
    if (!TryStrToInt(Trim(text), minutes) || minutes < 0 || minutes > int64_t(UINT32_MAX))
        return 1;
    return uint32_t(minutes);
}

namespace {

// Builds a titled row of radio buttons and hands the button group back through `group`. The box
// owns the group and the buttons, so they go when it is destroyed.
QGroupBox *radioGroup(const char *name, const QString &title, const QStringList &items, QButtonGroup *&group,
                      QWidget *parent) {
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    auto *layout = new QHBoxLayout(box);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *radio = new QRadioButton(items[i], box);
        radio->setObjectName(QStringLiteral("%1Item%2").arg(QString::fromLatin1(name)).arg(i));
        radio->setMinimumHeight(32);
        // Only the indicator and the text take a click: no wider than they are.
        radio->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
        // The id is the item's position, and the rest of the dialog reads and sets choices by it.
        // Reordering the items passed in would change what gets saved.
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    layout->addStretch(1);
    return box;
}

} // namespace

TCloudWin::TCloudWin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName("CloudWin");
    // A window of its own: the main window's font is not passed on by itself.
    if (parent)
        setFont(parent->font());
    setWindowTitle(QStringLiteral("输出信息设置"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto *grid = new QGridLayout;
    auto *pathCaption = new QLabel(QStringLiteral("数据文件名及路径:"), this);
    pathCaption->setObjectName("DataPathCaption");
    DataPathLabel = new QLabel(this);
    DataPathLabel->setObjectName("DataPathLabel");
    CloudDispLabel = new QLabel(QStringLiteral("Machine number:"), this);
    CloudDispLabel->setObjectName("CloudDispLabel");
    CloudIDLabel = new QLabel(this);
    CloudIDLabel->setObjectName("CloudIDLabel");
    grid->addWidget(pathCaption, 0, 0);
    grid->addWidget(DataPathLabel, 0, 1);
    grid->addWidget(CloudDispLabel, 1, 0);
    grid->addWidget(CloudIDLabel, 1, 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    // This call also sets ModeItems, which has to exist before the connect below.
    ModeRadioGroup = radioGroup("ModeRadioGroup", QStringLiteral("Service selection:"),
                                {QStringLiteral("QMT Cloud"), QStringLiteral("File")}, ModeItems, this);
    layout->addWidget(ModeRadioGroup);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    auto *panelLayout = new QHBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto *intervalCaption = new QLabel(QStringLiteral("File generation interval:"), Panel1);
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName("Edit1");
    Edit1->setMaximumWidth(90);
    // Ten characters hold 4294967295, the largest value accepted. Larger ten-digit numbers can
    // still be typed, and CloudMinutesFromText catches them.
    Edit1->setMaxLength(10);
    panelLayout->addWidget(intervalCaption);
    panelLayout->addWidget(Edit1);
    panelLayout->addWidget(new QLabel(QStringLiteral("minutes"), Panel1));
    panelLayout->addStretch(1);
    layout->addWidget(Panel1);
    CloudCheckRadioGroup =
        radioGroup("CloudCheckRadioGroup", QStringLiteral("Switch of selection:"),
                   {QStringLiteral("Open"), QStringLiteral("Close")}, CloudCheckItems, this);
    layout->addWidget(CloudCheckRadioGroup);

    auto *buttons = new QHBoxLayout;
    SaveBtn = new QPushButton(QStringLiteral("Save"), this);
    SaveBtn->setObjectName("SaveBtn");
    SaveBtn->setToolTip(QStringLiteral("保存设置"));
    // Stays hidden until ShowOutputPage has filled the fields.
    SaveBtn->setVisible(false);
    CloseBtn = new QPushButton(QStringLiteral("Close"), this);
    CloseBtn->setObjectName("CloseBtn");
    for (QPushButton *b : {SaveBtn, CloseBtn}) {
        b->setMinimumSize(96, 40);
        // Push buttons in a dialog are auto-default unless told otherwise; without this, Enter in
        // the interval field would press one of them.
        b->setAutoDefault(false);
    }
    buttons->addStretch(1);
    buttons->addWidget(SaveBtn);
    buttons->addWidget(CloseBtn);
    layout->addLayout(buttons);

    // idClicked comes from a click and not from setChecked, so ShowOutputPage has to set the
    // panel's visibility itself.
    connect(ModeItems, &QButtonGroup::idClicked, this, [this] { ModeRadioGroupClick(); });
    connect(SaveBtn, &QPushButton::clicked, this, [this] { SaveBtnClick(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { reject(); });
    // Comes last because it writes to widgets created throughout the constructor.
    ShowOutputPage();
}

void TCloudWin::ShowOutputPage() {
    DataPathLabel->setText(QString::fromLatin1(StatusFileName));
    CloudIDLabel->setText(QString::fromStdString(CloudSystemId()));
    // A mode other than 0 shows as the second item, and saving then stores it as 1.
    ModeItems->button(GetCloudMode() == 0 ? 0 : 1)->setChecked(true);
    // The setting counts 1200 to the minute, and the integer division drops the rest: 18000 shows
    // 15, 1799 shows 1.
    Edit1->setText(QString::number(GetCloudTime() / 1200u));
    Panel1->setVisible(GetCloudMode() != 0);
    // The first item is Open, so a switch that is on maps to id 0, not 1.
    CloudCheckItems->button(GetCloudSwitch() ? 0 : 1)->setChecked(true);
    SaveBtn->setVisible(true);
}

void TCloudWin::ModeRadioGroupClick() {
    // Hiding the row keeps its text, which SaveBtnClick still reads.
    Panel1->setVisible(ModeItems->checkedId() != 0);
}

void TCloudWin::SaveBtnClick() {
    SetCloudMode(uint8_t(ModeItems->checkedId() == 0 ? 0 : 1));
    // The interval is stored in either mode, even while its row is hidden. Unusable text is stored
    // as 1, but the field goes on showing what was typed.
    SetCloudTime(CloudMinutesFromText(Edit1->text().toStdString()));
    SetCloudSwitch(CloudCheckItems->checkedId() == 0);
}

void ShowCloudWin(QWidget *parent) {
    if (!parent)
        parent = QApplication::activeWindow();
    // The parent may still be null when no window is active; the constructor then skips copying
    // the font. The dialog lives on the stack, so exec has to return before it and its widgets are
    // destroyed.
    TCloudWin win(parent);
    win.exec();
}
