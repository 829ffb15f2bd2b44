/*
 * Keeps one shared set of dialog hooks, made on first use.
 */
#include "mainwindow/SetupDialogHooks.h"

TSetupDialogHooks &SetupDialogs() {
    static TSetupDialogHooks hooks;
    return hooks;
}
