/*
 * Builds a number from on-screen buttons or typed keys and hands it to a caller as text. Both
 * routes edit the same TNumPadValue, and the handler then calls showValue, because the value
 * object does not tell the window that it changed. OK passes the text through Refusal, and
 * ShowNumPad copies the value out after the dialog was accepted. The text is not parsed here, so
 * "-" or "5." can reach Refusal and the caller.
 */
#include "mainwindow/frame/InputNumUnit.h"

#include "cadcam/InputBox.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

// ---- TNumPadValue ------------------------------------------------------------------------------

void TNumPadValue::settle() {
    // An edit that removed the last character leaves an empty string. Putting "0" back keeps
    // value_[0] and pop_back in the other methods valid. hasPoint_ is searched for afresh because
    // Backspace may have taken the point away.
    if (value_.empty())
        value_ = "0";
    hasPoint_ = value_.find('.') != std::string::npos;
}

void TNumPadValue::Digit(int digit) {
    if (digit < 0 || digit > 9)
        return;
    const char c = char('0' + digit);
    // "0" stands for an empty value and is replaced: 5 gives "5", not "05". After "-" or "0." the
    // digit is appended, giving "-5" or "0.5".
    if (value_ == "0")
        value_ = std::string(1, c);
    else
        value_ += c;
}

void TNumPadValue::Point() {
    if (hasPoint_ || !allowPoint_)
        return;
    value_ += '.';
    hasPoint_ = true;
}

void TNumPadValue::ToggleSign() {
    // "0" turns into a bare "-" so that the next digit follows the sign directly. Toggling "-"
    // again erases it to an empty string, which settle turns back into "0".
    if (value_ == "0")
        value_ = "-";
    else if (value_[0] == '-')
        value_.erase(0, 1);
    else
        value_.insert(0, 1, '-');
    settle();
}

void TNumPadValue::Minus() {
    // Nothing is removed here, so the value cannot become empty and hasPoint_ stays right without
    // settle.
    if (value_ == "0")
        value_ = "-";
    else if (value_[0] != '-')
        value_.insert(0, 1, '-');
}

void TNumPadValue::Plus() {
    if (value_ != "0" && value_[0] == '-')
        value_.erase(0, 1);
    settle();
}

void TNumPadValue::Backspace() {
    if (value_ == "0")
        return;
    value_.pop_back();
    // From "-5" the digit goes and the lone sign is dropped with it, so the result is "0". From
    // "1." the point goes, and settle then lets Point add a new one.
    if (value_ == "-")
        value_.clear();
    settle();
}

void TNumPadValue::Clear() {
    value_ = "0";
    hasPoint_ = false;
}

bool TNumPadValue::Key(char key) {
    if (key >= '0' && key <= '9')
        Digit(key - '0');
    else if (key == '.')
        Point();
    else if (key == '-')
        Minus();
    else if (key == '+')
        Plus();
    else if (key == '\b')
        Backspace();
    else
        return false;
    // True means the key belongs to the keypad, even when it changed nothing, such as a second
    // point.
    return true;
}

// ---- TGetNumWin --------------------------------------------------------------------------------

TGetNumWin::TGetNumWin(bool allowPoint, const QString &caption, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), Value(allowPoint) {
    setObjectName("GetNumWin");
    // A window of its own: the main window's font is not passed on by itself.
    if (parent)
        setFont(parent->font());
    setWindowTitle(caption);
    setModal(true);
    QFont big = font();
    big.setPointSize(16);
    big.setBold(true);

    DataPanel = new QLabel(this);
    DataPanel->setObjectName("DataPanel");
    DataPanel->setFrameShape(QFrame::Panel);
    DataPanel->setFrameShadow(QFrame::Sunken);
    DataPanel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DataPanel->setAutoFillBackground(true);
    QPalette palette = DataPanel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    DataPanel->setPalette(palette);
    DataPanel->setFont(big);
    DataPanel->setMinimumHeight(48);
    // A long value must not widen the pad and move the keys from under the finger.
    DataPanel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    WarningBox = [this](const std::string &text) {
        QMessageBox::warning(this, QString(), QString::fromStdString(text), QMessageBox::Ok);
    };

    const auto makeButton = [this, &big](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFont(big);
        b->setMinimumSize(92, 60);
        b->setAutoDefault(false);
        // Without focus a clicked button does not take the keyboard; a focused one would treat
        // Space as another click of itself.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    static const char *const digitNames[10] = {"NumBtn0", "NumBtn1", "NumBtn2", "NumBtn3", "NumBtn4",
                                               "NumBtn5", "NumBtn6", "NumBtn7", "NumBtn8", "NumBtn9"};
    for (int d = 0; d < 10; ++d) {
        DigitBtns[size_t(d)] = makeButton(digitNames[d], QString::number(d));
        connect(DigitBtns[size_t(d)], &QPushButton::clicked, this, [this, d] {
            Value.Digit(d);
            showValue();
        });
    }
    dotBtn = makeButton("dotBtn", QStringLiteral("."));
    dotBtn->setEnabled(allowPoint);
    AddDecBtn = makeButton("AddDecBtn", QStringLiteral("+/-"));
    DelBtn = makeButton("DelBtn", QStringLiteral("Back"));
    ClearBtn = makeButton("ClearBtn", QStringLiteral("Clear"));
    OkBtn = makeButton("OkBtn", QStringLiteral("OK"));
    CancelBtn = makeButton("CancelBtn", QStringLiteral("Cancel"));
    connect(dotBtn, &QPushButton::clicked, this, [this] {
        Value.Point();
        showValue();
    });
    connect(AddDecBtn, &QPushButton::clicked, this, [this] {
        Value.ToggleSign();
        showValue();
    });
    connect(DelBtn, &QPushButton::clicked, this, [this] {
        Value.Backspace();
        showValue();
    });
    connect(ClearBtn, &QPushButton::clicked, this, [this] {
        Value.Clear();
        showValue();
    });
    connect(OkBtn, &QPushButton::clicked, this, [this] { okClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(10, 10, 10, 10);
    grid->setSpacing(6);
    // The question, above the value: a window title is not seen on the machine's screen.
    CaptionLabel = MakeCaptionLabel(caption, this);
    grid->addWidget(CaptionLabel, 0, 0, 1, 4);
    grid->addWidget(DataPanel, 1, 0, 1, 4);
    // Rows 7 8 9 / 4 5 6 / 1 2 3 / 0 . +/-; the edit keys on the right.
    for (int d = 1; d <= 9; ++d)
        grid->addWidget(DigitBtns[size_t(d)], 2 + (9 - d) / 3, (d - 1) % 3);
    // The loop above put 7 at row 2, column 0 (2 + 2 / 3, 6 % 3) and 1 at row 4, column 0 (2 + 8 /
    // 3, 0 % 3), so row 5 is the next free one.
    grid->addWidget(DigitBtns[0], 5, 0);
    grid->addWidget(dotBtn, 5, 1);
    grid->addWidget(AddDecBtn, 5, 2);
    grid->addWidget(DelBtn, 2, 3);
    grid->addWidget(ClearBtn, 3, 3);
    grid->addWidget(OkBtn, 4, 3);
    grid->addWidget(CancelBtn, 5, 3);
    showValue();
}

void TGetNumWin::showValue() {
    // The end of a value too long for the read-out, where the digits are typed.
    const QString value = QString::fromStdString(Value.Value() + " ");
    const int room = DataPanel->contentsRect().width() - 2 * DataPanel->margin() - DataPanel->indent();
    DataPanel->setText(DataPanel->fontMetrics().elidedText(value, Qt::ElideLeft, std::max(room, 0)));
}

void TGetNumWin::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // How much of the value fits depends on the width, so the read-out is cut again from the full
    // value, not from the text it shows.
    showValue();
}

void TGetNumWin::okClick() {
    // Without a Refusal the message is empty and any value is accepted, a lone "-" included.
    const std::string message = Refusal ? Refusal(Value.Value()) : std::string();
    if (message.empty()) {
        accept();
        return;
    }
    if (WarningBox)
        WarningBox(message);
}

void TGetNumWin::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        okClick();
        return;
    case Qt::Key_Escape:
        reject();
        return;
    case Qt::Key_Backspace:
        Value.Backspace();
        showValue();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Backspace was handled by its key code above, so a '\b' in the text is left out here. The
    // limit of 128 keeps the cast to char exact. Keys the keypad does not take go on to QDialog.
    if (text.size() == 1 && text[0].unicode() < 128 && text[0] != QLatin1Char('\b') &&
        Value.Key(char(text[0].unicode()))) {
        showValue();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ShowNumPad(bool allowPoint, const std::string &caption, int left, int top, std::string &text,
                QWidget *parent, const TNumPadRefusal &refusal,
                const std::function<void(const std::string &text)> &warning) {
    // Cleared before the dialog runs, so after Cancel the caller holds an empty text and not its
    // old one.
    text.clear();
    if (!parent)
        parent = QApplication::activeWindow();
    TGetNumWin win(allowPoint, QString::fromStdString(caption), parent);
    win.Refusal = refusal;
    if (warning)
        win.WarningBox = warning;
    if (left > 0 || top > 0) {
        // The one not given stays where the dialog would be centred.
        win.adjustSize();
        // With the parent's centre at (500, 400), a pad of 400 x 460, left 50 and top 0, the
        // centred corner is (300, 170) and the pad moves to (50, 170). adjustSize comes first
        // because this needs the final size.
        QPoint at = parent ? parent->geometry().center() : QPoint(0, 0);
        at -= QPoint(win.width() / 2, win.height() / 2);
        win.move(left > 0 ? left : at.x(), top > 0 ? top : at.y());
    }
    if (win.exec() != QDialog::Accepted)
        return false;
    text = win.Value.Value();
    return true;
}
