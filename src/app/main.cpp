// qmtedm: the operator program of the wire EDM machine.
#include "mainwindow/ProgramEntry.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    return RunProgram(app);
}
