#include "dialogs/DialogHooks.h"

#include "dialogs/CoorSetUnit.h"
#include "dialogs/EparLibUnit.h"
#include "dialogs/MotorUnit.h"
#include "mainwindow/SetupDialogHooks.h"

void FillDialogHooks(TSetupDialogHooks &hooks) {
    hooks.ShowEparLibrary = ShowEparLibrary;
    hooks.ShowCoorSetWin = [] { return ShowCoorSetWin(); };
    hooks.ShowMotorWin = [](const std::string &folder) { return ShowMotorWin(folder); };
}
