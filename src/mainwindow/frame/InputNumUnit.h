// The on-screen numeric keypad: TNumPadValue holds the keypad's rules (testable without a screen),
// TGetNumWin is its window, ShowNumPad runs it for a caller.
// Threads: the main thread only.
#pragma once

#include <QDialog>

#include <array>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

// The value the keypad builds: "0" when empty. It may end as "-" or "0."; callers check the text.
class TNumPadValue {
public:
    explicit TNumPadValue(bool allowPoint) : allowPoint_(allowPoint) {}

    const std::string &Value() const { return value_; }
    // The value holds a point (the point button's tag).
    bool HasPoint() const { return hasPoint_; }
    bool AllowPoint() const { return allowPoint_; }

    void Digit(int digit);
    void Point();
    // The sign button: toggles a leading '-' ("0" becomes "-").
    void ToggleSign();
    // The '-' key: a leading '-' is added, never removed.
    void Minus();
    // The '+' key: a leading '-' is removed.
    void Plus();
    void Backspace();
    void Clear();
    // A typed key ('0'-'9', '.', '-', '+', '\b'); false for keys the keypad does not take.
    bool Key(char key);

private:
    void settle();

    std::string value_ = "0";
    bool hasPoint_ = false;
    bool allowPoint_;
};

// The message for a value the caller's field does not take; empty when it takes it.
using TNumPadRefusal = std::function<std::string(const std::string &value)>;

// The keypad keeps its size whatever the value's length: the read-out shows the value's end.
class TGetNumWin : public QDialog {
public:
    TGetNumWin(bool allowPoint, const QString &caption, QWidget *parent);

    // OK with a value that Refusal refuses shows its message through WarningBox (a box over the
    // pad by default) and the pad stays open with the value for correction.
    TNumPadRefusal Refusal;
    std::function<void(const std::string &text)> WarningBox;

    QLabel *CaptionLabel = nullptr; // the question
    QLabel *DataPanel = nullptr;
    std::array<QPushButton *, 10> DigitBtns{}; // tag = digit
    QPushButton *dotBtn = nullptr, *AddDecBtn = nullptr, *DelBtn = nullptr, *ClearBtn = nullptr,
                *OkBtn = nullptr, *CancelBtn = nullptr;
    TNumPadValue Value;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showValue();
    void okClick();
};

// Empties the text, runs the keypad modally (left and top each applied when above 0) and on OK puts
// its value into the text; true for OK. With `refusal`, OK is refused for a value it refuses, with
// its message through `warning` (a box over the pad when empty).
bool ShowNumPad(bool allowPoint, const std::string &caption, int left, int top, std::string &text,
                QWidget *parent = nullptr, const TNumPadRefusal &refusal = nullptr,
                const std::function<void(const std::string &text)> &warning = nullptr);
