// Fills the main window's hooks with the dialogs of this library; the program entry runs it before
// the main window is made.
// Threads: the main thread only.
#pragma once

struct TSetupDialogHooks;

void FillDialogHooks(TSetupDialogHooks &hooks);
