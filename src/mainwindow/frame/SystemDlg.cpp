#include "mainwindow/frame/SystemDlg.h"

#include "machine/GlobalSettings.h"
#include "machine/WdmDef.h"
#include "mainwindow/frame/ElideLabel.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/QtUtil.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

#include <cmath>

namespace {
constexpr uint32_t BarColor = 0xEBB99D;
constexpr uint32_t LibraryChosenColor = 0x00FF00;
constexpr uint32_t WorkspaceColor = 0xABABAB;
constexpr int MessagePoints = 12;
constexpr int SmallestMessagePoints = 8;

bool nearValue(double a, double b, double eps) {
    return std::fabs(a - b) < eps;
}
} // namespace

TSystemDlgFrm::TSystemDlgFrm(QWidget *cover, QWidget *parent) : QDialog(parent), cover_(cover) {
    setObjectName("SystemDlgFrm");
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    SetWidgetColor(this, BarColor);
    resize(1016, 42);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    Image1 = MakeNamed<QLabel>("Image1", this);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(28, 28));
    MsgLabel = MakeNamed<TElideLabel>("MsgLabel", this);
    QFont big = MsgLabel->font();
    big.setPointSize(MessagePoints);
    big.setBold(true);
    MsgLabel->setFont(big);
    Label1 = MakeNamed<QLabel>("Label1", this, QStringLiteral("X:"));
    XEdit = MakeNamed<QLineEdit>("XEdit", this, QStringLiteral("0"));
    Label2 = MakeNamed<QLabel>("Label2", this, QStringLiteral("(in) Y:"));
    YEdit = MakeNamed<QLineEdit>("YEdit", this, QStringLiteral("0"));
    Label3 = MakeNamed<QLabel>("Label3", this, QStringLiteral("(in)"));
    for (QLineEdit *edit : {XEdit, YEdit})
        edit->setFixedWidth(110);
    LIBShape = MakeNamed<QFrame>("LIBShape", this);
    auto *libLayout = new QHBoxLayout(LIBShape);
    libLayout->setContentsMargins(3, 3, 3, 3);
    FastLIBButton = MakeNamed<QPushButton>("FastLIBButton", LIBShape, QStringLiteral("LIB"));
    libLayout->addWidget(FastLIBButton);
    SetWidgetColor(LIBShape, WorkspaceColor);
    OkButton = MakeNamed<QPushButton>("OkButton", this, QStringLiteral("Yes"));
    CancelButton = MakeNamed<QPushButton>("CancelButton", this, QStringLiteral("No"));
    for (QPushButton *button : {OkButton, CancelButton}) {
        button->setMinimumWidth(80);
        button->setAutoDefault(false);
    }
    FastLIBButton->setAutoDefault(false);

    layout->addWidget(Image1);
    layout->addWidget(MsgLabel, 1);
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, XEdit, Label2, YEdit, Label3, LIBShape})
        layout->addWidget(w);
    layout->addSpacing(12);
    layout->addWidget(OkButton);
    layout->addWidget(CancelButton);

    WarningBox = [this](const std::string &text) {
        QMessageBox::warning(this, QString(), QString::fromStdString(text), QMessageBox::Ok);
    };
    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
    connect(XEdit, &QLineEdit::returnPressed, this, [this] { XEditReturn(); });
    connect(YEdit, &QLineEdit::returnPressed, this, [this] { YEditReturn(); });
    connect(FastLIBButton, &QPushButton::clicked, this, [this] { FastLIBButtonClick(); });
    setMode(0);
}

void TSystemDlgFrm::setMode(int mode) {
    label1Tag_ = mode;
    const bool inputs = mode == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, XEdit, Label2, YEdit, Label3, LIBShape})
        w->setVisible(inputs);
    CancelButton->setVisible(mode != 2);
    if (inputs) {
        XEdit->setText("0");
        YEdit->setText("0");
    }
}

int ShowSystemDlg(TSystemDlgFrm &form, const std::string &text, int mode) {
    form.MsgLabel->setText(QString::fromStdString(text));
    form.setMode(mode);
    return form.exec();
}

void TSystemDlgFrm::FormShow() {
    if (cover_) {
        const QPoint topLeft = cover_->mapToGlobal(QPoint(0, 0));
        setGeometry(topLeft.x(), topLeft.y() + 1, cover_->width(), cover_->height());
    }
    FitMessage();
    if (label1Tag_ == 1)
        XEdit->setFocus();
    else
        setFocus();
}

void TSystemDlgFrm::FitMessage() {
    // The operator must read a question whole before answering it: a long one is set in a smaller
    // type before it is shortened.
    layout()->activate();
    QFont font = MsgLabel->font();
    const int room = MsgLabel->contentsRect().width();
    for (int points = MessagePoints; points >= SmallestMessagePoints; --points) {
        font.setPointSize(points);
        if (QFontMetrics(font).horizontalAdvance(MsgLabel->text()) <= room)
            break;
    }
    MsgLabel->setFont(font);
}

void TSystemDlgFrm::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    FormShow();
}

void TSystemDlgFrm::keyPressEvent(QKeyEvent *event) {
    // The edits of mode 1 keep Enter for themselves.
    const bool inEdit = focusWidget() == XEdit || focusWidget() == YEdit;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!inEdit)
            OkButtonClick();
        return;
    case Qt::Key_Escape:
        if (!inEdit)
            CancelButtonClick();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TSystemDlgFrm::closeEvent(QCloseEvent *event) {
    // A close from outside answers No.
    if (isVisible() && result() == 0)
        done(2);
    event->accept();
}

void TSystemDlgFrm::OkButtonClick() {
    if (label1Tag_ != 1) {
        done(1);
        return;
    }
    // A line within the reach of an axis; a refused distance is said and keeps the bar on its edit.
    double values[2] = {0, 0};
    QLineEdit *const edits[2] = {XEdit, YEdit};
    for (int i = 0; i < 2; ++i) {
        const std::string typed = edits[i]->text().trimmed().toStdString();
        const TTypedNumber check = CheckTypedNumber(typed, -AxisReachInches, AxisReachInches, values[i]);
        if (check == TTypedNumber::Ok)
            continue;
        if (WarningBox)
            WarningBox(check == TTypedNumber::NoNumber
                           ? NoNumberText(typed)
                           : OutOfRangeText(typed, RangeText(-AxisReachInches, AxisReachInches, 5)));
        edits[i]->setFocus();
        return;
    }
    const double x = values[0], y = values[1];
    if (nearValue(x, 0, 0.0001) && nearValue(y, 0, 0.0001)) {
        done(2);
        return;
    }
    WriteLineProgram(x, y, libraryChosen_, libraryLines_);
    done(1);
}

void TSystemDlgFrm::CancelButtonClick() {
    done(2);
}

void TSystemDlgFrm::XEditReturn() {
    std::string checked;
    CheckNumberText(XEdit->text().toStdString(), checked);
    if (!checked.empty())
        YEdit->setFocus();
}

void TSystemDlgFrm::YEditReturn() {
    std::string checked;
    CheckNumberText(YEdit->text().toStdString(), checked);
    if (!checked.empty())
        OkButtonClick();
}

void TSystemDlgFrm::FastLIBButtonClick() {
    std::vector<std::string> lines;
    const int result = ShowEparLibrary ? ShowEparLibrary(lines) : 0;
    libraryChosen_ = result >= 1;
    libraryLines_ = libraryChosen_ ? lines : std::vector<std::string>{};
    SetWidgetColor(LIBShape, libraryChosen_ ? LibraryChosenColor : WorkspaceColor);
}

bool WriteLineProgram(double x, double y, bool libraryChosen, const std::vector<std::string> &libraryLines) {
    std::string text;
    const auto line = [&text](const std::string &s) { text += s + "\r\n"; };
    if (libraryChosen)
        for (size_t i = 0; i < libraryLines.size(); ++i)
            if (i != 2)
                line(libraryLines[i]);
    line("G92X0Y0");
    line("G91");
    if (libraryChosen)
        line("E001");
    line(Format("G01X%.5fY%.5f", x, y));
    line("M02");
    const std::string path = ResolvePath("Temp\\fLine.iso");
    ForceDirectories(ExtractFilePath(path));
    return WriteFileAtomic(path, text);
}
