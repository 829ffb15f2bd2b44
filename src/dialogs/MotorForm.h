// The form of the machine-parameter dialog (see MotorUnit.h for its logic).
// Threads: the main thread only.
#pragma once

#include "dialogs/MotorUnit.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class TDialogPrompt;
class TPasswordPage;

class TMotorWin : public QDialog {
public:
    // Loads the folder's settings; messages go to `prompt` (boxes of the form when null).
    explicit TMotorWin(const std::string &folder, QWidget *parent = nullptr, TDialogPrompt *prompt = nullptr);
    ~TMotorWin() override;

    QComboBox *MachineType, *ZSpeedBox, *ZModeComboBox;
    QCheckBox *AxisExchangeBox, *MoveSpeedUpCheckBox;
    std::array<QComboBox *, 5> ClockDir{}, Pulse{}, IntOffset{}, Overload{};
    std::array<QComboBox *, 4> AxisModeBox{}; // ComboBox1 .. ComboBox4: shown only
    std::array<QLineEdit *, 5> TravelForward{}, TravelBackward{};
    QLineEdit *ZeroCoorX, *ZeroCoorY, *ZeroSearchSpeed, *ZeroSearchDist, *ZeroBackDist, *ZBackDist;
    std::array<QSpinBox *, 3> MfrEdit{};
    QLineEdit *MaxAEdit, *MaxVEdit, *AOffsetEdit, *VOffsetEdit;
    QLabel *UBackUnitLabel;
    QStackedWidget *PageControl;
    TPasswordPage *PasswordPage;
    QPushButton *SaveBtn, *ExitBtn;

    // What the controls hold now.
    TMotorWinData Collect() const;

    void SaveBtnClick();
    void ExitBtnClick() { reject(); }

private:
    void show(const TMotorWinData &data);
    std::string folder_;
    TMotorWinData data_;
    std::unique_ptr<TDialogPrompt> ownPrompt_;
    TDialogPrompt *prompt_;
};
