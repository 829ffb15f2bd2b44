// The machine objects started on the simulated card of a test folder, for tests that drive the
// machine through the driver as the program does.
#pragma once

#include "common/TempFolder.h"

#include "machine/MachineObjects.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"

// Writes the folder's "JQVidu.ini" (the simulated card; the pendant's port a file that is no
// terminal, so no real serial device is reached) and starts the machine objects on it; the card,
// or null when they did not start.
inline TSimulatedCard *StartSimulatedMachine(const TTempFolder &folder, TMachineEventTarget *events) {
    folder.Write("JQVidu.ini",
                 "[Device]\nSimulated=1\n[System]\nComPort=7\n[Ports]\nCOM7=" + folder.File("no-tty") + "\n");
    if (!StartMachine(folder.Path(), events))
        return nullptr;
    return dynamic_cast<TSimulatedCard *>(MachineDriver()->Device());
}
