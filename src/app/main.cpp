// qmtedm: the operator program of the wire EDM machine.
#include "dialogs/DialogHooks.h"
#include "mainwindow/frame/ProgramEntry.h"
#include "mainwindow/frame/SetupDialogHooks.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    FillDialogHooks(SetupDialogs());
    return RunProgram(app);
}
