/*
 * Ties each dialog to a callable slot in TSetupDialogHooks, so whoever holds the hooks can open a
 * dialog without including its header. Nothing is shown here; the functions run when a hook is
 * called.
 */
#include "dialogs/DialogHooks.h"

#include "dialogs/BitGridForms.h"
#include "dialogs/ClearnLenSetUnit.h"
#include "dialogs/CoorSetUnit.h"
#include "dialogs/CopyFolderForm.h"
#include "dialogs/CornerSetUnit.h"
#include "dialogs/CutInfo.h"
#include "dialogs/EparLibUnit.h"
#include "dialogs/Expendable.h"
#include "dialogs/InfoUnit.h"
#include "dialogs/MotorUnit.h"
#include "dialogs/PitchUnit.h"
#include "dialogs/TestAxis.h"
#include "dialogs/TestEparUnit.h"
#include "mainwindow/frame/SetupDialogHooks.h"

void FillDialogHooks(TSetupDialogHooks &hooks) {
    hooks.ShowEparLibrary = ShowEparLibrary;
    hooks.ShowTestEparWin = ShowTestEparWin;
    hooks.ShowCornerSetWin = ShowCornerSetWin;
    hooks.ShowClearnLenSetWin = ShowClearnLenSetWin;
    // A function pointer carries no default arguments and cannot choose an overload by itself, so
    // the lambdas fix the exact call.
    hooks.ShowCoorSetWin = [] { return ShowCoorSetWin(); };
    hooks.ShowMotorWin = [](const std::string &folder) { return ShowMotorWin(folder); };
    hooks.ShowInfoWin = ShowInfoWin;
    hooks.ShowInputWin = ShowInputWin;
    hooks.ShowOutputWin = ShowOutputWin;
    // The braces drop any result, so this hook returns nothing.
    hooks.ShowTestAxisForm = [](bool zEnabled) { ShowTestAxisForm(zEnabled); };
    hooks.BackupFolder = BackupFolder;
    hooks.ExpendableAlarmDue = [] { return ExpendableAlarmDue(); };
    hooks.ShowExpendWin = ShowExpendWin;
    hooks.ShowCutInfoWin = ShowCutInfoWin;
    hooks.ShowPitchWin = ShowPitchWin;
}
