#include "dialogs/DialogHooks.h"

#include "dialogs/EparLibUnit.h"
#include "mainwindow/SetupDialogHooks.h"

void FillDialogHooks(TSetupDialogHooks &hooks) {
    hooks.ShowEparLibrary = ShowEparLibrary;
}
