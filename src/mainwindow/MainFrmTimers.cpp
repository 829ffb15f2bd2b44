// TMainFrm: the 100 ms and 50 ms timers and the pendant's enabled flag.
#include "mainwindow/MainFrm.h"

#include "machine/MachineObjects.h"
#include "machine/MachineState.h"
#include "machine/Panel.h"
#include "machine/WdmDriver.h"

void TMainFrm::SystemTimerTimer() {
    // A tick that arrives while another is still running returns here. Any new way out further
    // down must set the tag back to 0, or the timer does nothing from then on.
    if (MainFrmTag == 1)
        return;
    MainFrmTag = 1;
    TAxisCoor pos{};
    MachineDriver()->GetPosition(pos);
    if (MachineDriver()->IsBusy()) {
        ShowHomeCoordinates(pos);
    } else if (AniIcoImageIndex != 5) {
        UpdateCoordinateDisplays(pos);
        ShowAniIcoImage(5);
    }
    // The tag counts from 0 to 200, so the clock is redrawn on every 201st tick.
    if (TimePanelTag >= 200) {
        ShowClock();
        TimePanelTag = 0;
    } else {
        ++TimePanelTag;
    }
    HandlePowerFailure();
    MachineDriver()->StepSpeedRamp();
    CheckCoorWatch(pos);
    MainFrmTag = 0;
}

void TMainFrm::TmpTimerTimer() {
    if (TmpTimerBusy == 1)
        return;
    TmpTimerBusy = 1;
    TmpTimerBusy = 0;
}

void TMainFrm::EnableHandPanel(bool enabled) {
    THandPanel *panel = MachineHandPanel();
    if (!panel)
        return;
    // The purge and the cleared jog belong to enabling; disabling just drops the flag.
    panel->Enabled = enabled ? 1 : 0;
    if (enabled) {
        if (TWdmDriver *driver = MachineDriver())
            driver->PanelPurge();
        panel->ClearLastJog();
    }
}

void TMainFrm::WMMachineEvent(int code, intptr_t value) {
    (void)code;
    (void)value;
}
