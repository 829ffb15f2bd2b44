#include "dialogs/DialogHooks.h"

#include "dialogs/CutInfo.h"
#include "dialogs/EparLibUnit.h"
#include "dialogs/Expendable.h"
#include "mainwindow/SetupDialogHooks.h"

void FillDialogHooks(TSetupDialogHooks &hooks) {
    hooks.ShowEparLibrary = ShowEparLibrary;
    hooks.ExpendableAlarmDue = [] { return ExpendableAlarmDue(); };
    hooks.ShowExpendWin = ShowExpendWin;
    hooks.ShowCutInfoWin = ShowCutInfoWin;
}
