#include "mainwindow/frame/ProgramEntry.h"

#include "machine/Global.h"
#include "machine/MachineObjects.h"
#include "mainwindow/frame/MainFrm.h"
#include "platform/StopSignals.h"

#include <QApplication>

#include <clocale>
#include <memory>

void RestoreNumericLocale() {
    std::setlocale(LC_NUMERIC, "C");
}

int RunProgram(QApplication &app) {
    RestoreNumericLocale();
    // From here a shutdown's signal waits for the window to take it: it never ends the program
    // halfway through its start.
    const int stopSignals = WatchStopSignals();
    CreateMachineObjects();
    const intptr_t atom = CreateInstanceAtom();
    if (atom == 0) {
        FreeMachineObjects();
        return 0;
    }
    QApplication::setApplicationName(QStringLiteral("QMTEDM"));
    int result = 0;
    {
        auto mainFrm = std::make_unique<TMainFrm>();
        mainFrm->ListenForStopSignals(stopSignals);
        mainFrm->FormCreate();
        mainFrm->ShowMainWindow();
        result = app.exec();
    }
    DeleteInstanceAtom(atom);
    FreeMachineObjects();
    return result;
}
