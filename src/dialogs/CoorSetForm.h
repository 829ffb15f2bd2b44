// The form of the work-coordinate dialog (see CoorSetUnit.h for its logic).
// Threads: the main thread only.
#pragma once

#include "dialogs/CoorSetUnit.h"

#include <QDialog>
#include <QLabel>

#include <array>
#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QTimer;
class TLabelEx;

// A value panel: shows its text; a click opens the edit laid over it.
class TValuePanel : public QLabel {
public:
    TValuePanel(int tag, QWidget *parent);
    int Tag;
    QLineEdit *Edit = nullptr;
    std::function<void(int tag)> OnClick;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

class TCoorSetWin : public QDialog {
public:
    explicit TCoorSetWin(QWidget *parent = nullptr);

    TCoorSet Set;
    std::array<TValuePanel *, kCoorSetPanels + 1> Panels{}; // by tag, [0] unused
    std::array<TLabelEx *, 5> AbsCoor{};
    QLabel *UPanel, *VPanel;
    QGroupBox *RotateGroup;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4;
    QTimer *Timer1;

    void LoadCoorSetWin();
    // Loaded, Confirm disabled while a cut runs: the form as ShowCoorSetWin shows it.
    void Prepare();
    void StartCellEdit(int tag);
    void CommitCellEdit(char key, int tag);
    void ShowAbsPosition(const TAxisCoor &pos);
    void Timer1Timer();

private:
    void showPanels();
    static uint32_t frameColour(int tag);
};
