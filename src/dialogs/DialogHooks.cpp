#include "dialogs/DialogHooks.h"

#include "dialogs/ClearnLenSetUnit.h"
#include "dialogs/CornerSetUnit.h"
#include "dialogs/EparLibUnit.h"
#include "dialogs/TestEparUnit.h"
#include "mainwindow/SetupDialogHooks.h"

void FillDialogHooks(TSetupDialogHooks &hooks) {
    hooks.ShowEparLibrary = ShowEparLibrary;
    hooks.ShowTestEparWin = ShowTestEparWin;
    hooks.ShowCornerSetWin = ShowCornerSetWin;
    hooks.ShowClearnLenSetWin = ShowClearnLenSetWin;
}
