/*
 * Turns micrometres into inch text and machine positions into work positions, for the coordinate
 * read-outs.
 */
#include "mainwindow/CoorUnit.h"

#include "machine/UserCoor.h"
#include "platform/SysUtils.h"

std::string FormatCoor(int32_t micrometres) {
    return Format("%10.5f", micrometres / MicrometresPerInch);
}

TAxisCoor WorkPosition(const TAxisCoor &machine, int frame) {
    TAxisCoor work{};
    MachineToWork(machine, frame, true, work);
    return work;
}
