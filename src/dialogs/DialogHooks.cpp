#include "dialogs/DialogHooks.h"

#include "dialogs/ClearnLenSetUnit.h"
#include "dialogs/CoorSetUnit.h"
#include "dialogs/CornerSetUnit.h"
#include "dialogs/EparLibUnit.h"
#include "dialogs/MotorUnit.h"
#include "dialogs/PitchUnit.h"
#include "dialogs/TestEparUnit.h"
#include "mainwindow/SetupDialogHooks.h"

void FillDialogHooks(TSetupDialogHooks &hooks) {
    hooks.ShowEparLibrary = ShowEparLibrary;
    hooks.ShowTestEparWin = ShowTestEparWin;
    hooks.ShowCornerSetWin = ShowCornerSetWin;
    hooks.ShowClearnLenSetWin = ShowClearnLenSetWin;
    hooks.ShowCoorSetWin = [] { return ShowCoorSetWin(); };
    hooks.ShowMotorWin = [](const std::string &folder) { return ShowMotorWin(folder); };
    hooks.ShowPitchWin = ShowPitchWin;
}
