// TMainFrm: page navigation of the main buttons and sub-buttons.
#include "mainwindow/frame/MainFrm.h"

#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "machine/MachineObjects.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "platform/SysUtils.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>

#include <cmath>

// Switches the window's pages when a main, Move or Run button is used, and sets the layout shown
// at start-up. A button's number leads to its widget, and for the main and Move buttons the
// widget's checked state decides which sheet is shown. A click on a caption therefore flips the
// button first and then takes the same path as a click on the button. SelectMainPage also raises
// the other main buttons and runs the extra steps of the drawing, run and MDI choices. The two
// lookups return null for an unknown number, which their callers test for.
QToolButton *TMainFrm::MainButton(int tag) const {
    switch (tag) {
    case 1:
        return FileButton;
    case 2:
        return MoveButton;
    case 3:
        return SetButton;
    case 4:
        return TestButton;
    case 5:
        return VexaButton;
    case 6:
        return MdiButton;
    case 7:
        return RunButton;
    default:
        return nullptr;
    }
}

// Number 4 has no button here and gives null like an unknown one.
QToolButton *TMainFrm::MoveSubButton(int tag) const {
    switch (tag) {
    case 1:
        return PrgMoveButton;
    case 2:
        return AlignButton;
    case 3:
        return ZeroVerButton;
    case 5:
        return BasePointFigureButton;
    case 6:
        return LaserTestButton;
    case 7:
        return TaperTestButton;
    default:
        return nullptr;
    }
}

void TMainFrm::ToggleMainButton(int tag) {
    if (QToolButton *button = MainButton(tag))
        button->setChecked(!button->isChecked());
}

void TMainFrm::ToggleMoveSubButton(int tag) {
    // One Move sub-button is always down: raising the one that is down leaves it down.
    if (QToolButton *button = MoveSubButton(tag))
        button->setChecked(!button->isChecked());
}

void TMainFrm::actMainButtonClickExecute(int tag, bool fromCaption) {
    // A checkable button flips itself when clicked, but a click on its caption does not, so the
    // flip is made here before SelectMainPage reads the state.
    if (fromCaption)
        ToggleMainButton(tag);
    SelectMainPage(tag);
}

void TMainFrm::actMoveSubButtonClickExecute(int tag, bool fromCaption) {
    if (fromCaption)
        ToggleMoveSubButton(tag);
    SelectMovePage(tag);
}

void TMainFrm::actRunSubButtonClickExecute(int tag) {
    // The Run sub-buttons form an exclusive group: the one pressed is the one down.
    QToolButton *const buttons[3] = {RunParaSetButton, RunCoorButton, RunCutButton};
    // Tags 2 to 4 map to places 0 to 2, so tag 3 presses RunCoorButton. Any other tag presses
    // nothing but is still passed on.
    if (tag >= 2 && tag <= 4)
        buttons[tag - 2]->setChecked(true);
    ShowRunSubPage(tag);
}

void TMainFrm::SelectMainPage(int tag) {
    MainWinLabel->clear();
    std::string model;
    GetMachineModelName(model);
    MachTypeLabel->setText(QString::fromStdString(model));
    ShowRotateControls(true);

    QToolButton *button = MainButton(tag);
    // False for a raised button and for an unknown number alike.
    const bool down = button && button->isChecked();
    // The main buttons form one group in which all may be up: a button going down raises the others.
    if (down)
        for (int other = 1; other <= 7; ++other)
            if (other != tag && MainButton(other))
                MainButton(other)->setChecked(false);

    const TMainPageChoice choice = ChooseMainPage(tag, down);
    // Without a change both page controls keep their present sheets.
    if (choice.Changes) {
        SubButtonPageControl->SetActivePage(SubButtonPageControl->Sheet(choice.SubSheet));
        MainWinPageControl->SetActivePage(MainWinPageControl->Sheet(choice.MainSheet));
    }
    // The rotate controls were switched on above for every choice, so hiding them for the drawing
    // page has to come after that.
    if (tag == 5 && down) {
        ShowRotateControls(false);
        if (Hooks.VexaPointComboBoxChange)
            Hooks.VexaPointComboBoxChange();
    }
    if (tag == 7 && down) {
        ComboBoxCutHeight->setCurrentIndex(0);
        ShowArcCornerState();
    }
    // The run file is compiled again when its page is opened, but not during a cut, and only if a
    // path is loaded and a file is named.
    if (tag == 7 && down && !IsCutRunning() && RunPath && !RunPath->IsEmpty() && !GetCutFile().empty() &&
        Hooks.RecompileRunFile)
        Hooks.RecompileRunFile();
    if (tag == 6 && Hooks.EditorMdi)
        Hooks.EditorMdi();
}

void TMainFrm::SelectMovePage(int tag) {
    const int sheet = MoveSheetOfTag(tag);
    if (sheet == NoMoveSheet)
        return;
    QToolButton *button = MoveSubButton(tag);
    // A raised button passes null instead of its sheet.
    MoveWinPageControl->SetActivePage(button && button->isChecked() ? MoveWinPageControl->Sheet(sheet)
                                                                    : nullptr);
}

// Most sheets are found by name, so a sheet renamed elsewhere must be renamed here too.
void TMainFrm::ResetAllPages() {
    SubButtonPageControl->SetActivePage(nullptr);
    MainWinPageControl->SetActivePage(MainWinPageControl->Sheet("MainWinTabSheet"));
    FileWinPageControl->SetActivePage(FileWinPageControl->Sheet("FileEditTabSheet"));
    MoveWinPageControl->SetActivePage(MoveWinPageControl->Sheet("PrgMoveTabSheet"));
    RunWinPageControl->SetActivePage(RunWinPageControl->Sheet("RunCutTabSheet"));
    RunCutInfoPageControl->SetActivePage(RunCutInfoPageControl->Sheet("EparTabSheet"));
    RunCoorPageControl->SetActivePage(RunCoorPageControl->Sheet("RunCoorOptTabSheet"));
    VexaToolPageControl->SetActivePage(VexaToolPageControl->Sheet("VexaDrawToolsTabSheet"));
    VexaWinPageControl->SetActivePage(VexaWinPageControl->Sheet("VexaDrawTabSheet"));
    VexaOptPageControl->SetActivePage(VexaOptPageControl->Sheet("CenterLineOptTabSheet"));
    // Set without their change handlers: the drawing page's rules run when it is chosen.
    const QSignalBlocker pointBlocker(VexaPointComboBox), captureBlocker(CaptureComboBox);
    VexaPointComboBox->setCurrentIndex(3);
    CaptureComboBox->setCurrentIndex(5);
}

void TMainFrm::ShowRotateControls(bool on) {
    if (!on) {
        CoorRotateBtn->setVisible(false);
        ShowAngleLabel->setVisible(false);
        return;
    }
    CoorRotateBtn->setVisible(true);
    // The size of the angle counts, not its sign: -0.5 shows the label just as 0.5 does, while
    // 0.0005 does not switch it on.
    if (std::fabs(GetUserRotateAngle(MainWinWorkCoorPanelTag)) >= 0.001)
        ShowAngleLabel->setVisible(true);
}

void TMainFrm::actTrackBarChangeExecute(int tag) {
    // Tag 0 is the program move slider; any other tag means the laser test slider.
    QSlider *bar = tag == 0 ? PrgMoveSpeedTrackBar : LaserTestSpeedTrackBar;
    QLabel *label = tag == 0 ? MoveSpeedLabel : LaserTestMoveSpeedLabel;
    const int level = TrackBarLevel(tag, bar->value());
    label->setText(QString::fromStdString(IntToStr(level)));
    // The driver gets the same level the label shows, and the label follows the slider even
    // without a driver.
    if (TWdmDriver *driver = MachineDriver())
        driver->SetSpeed(level);
}
