// The axis test window: the operator picks axes, the driver runs them from limit to limit
// (StartAxisTest / StopAxisTest), and the window shows the positions and the time tested while it
// is open. However it closes, the test is stopped first.
// Threads: the main thread only.
#pragma once

#include <QDialog>

#include <array>
#include <string>

class QLabel;
class QPushButton;
class QTimer;
class QToolButton;
class TLabelEx;

// 10000 × X + 1000 × Y + 100 × U + 10 × V + Z for the axes that are down.
int AxisSelectionNumber(const std::array<bool, 5> &down);
// Hours and minutes of the minutes counted: "00 : 02".
std::string AxisTestTimeText(int minutes);

class TfrmTestAxis : public QDialog {
public:
    explicit TfrmTestAxis(QWidget *parent = nullptr);
    ~TfrmTestAxis() override;

    void spdbtnXClick(int tag);
    void btnMoveStartClick();
    void btnMoveStopClick();
    void SpeedButton3Click();
    void Timer1Timer();
    void ShowTestPositions();
    int SelectionNumber() const;

    std::array<TLabelEx *, 5> CoorLabels{};     // MoveXCoorLabel .. MoveZCoorLabel
    std::array<QToolButton *, 5> AxisButtons{}; // spdbtnX .. spdbtnZ, tags 0 .. 4
    QPushButton *btnMoveStart = nullptr;
    QPushButton *btnMoveStop = nullptr;
    QPushButton *SpeedButton3 = nullptr;
    QLabel *Label1 = nullptr;
    QTimer *Timer1 = nullptr;
    int Timer1Tag = 0; // ticks of 100 ms, 0 .. 599
    int Label1Tag = 0; // whole minutes

protected:
    // Esc and the window manager's close run Exit.
    void reject() override;

private:
    void showAxisState(int tag);
    bool closing_ = false;
};

// The window, modal, with the Z button enabled or not. Answers false.
bool ShowTestAxisForm(bool zEnabled);
