#include "mainwindow/frame/SetupDialogHooks.h"

#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/MachineObjects.h"

TSetupDialogHooks &SetupDialogs() {
    static TSetupDialogHooks hooks;
    return hooks;
}

int ShowMachineEparLibrary(const TSetupDialogHooks &hooks, const std::string &appFolder, int mode,
                           std::vector<std::string> &lines, std::vector<std::string> &numbers) {
    lines.clear();
    if (!hooks.ShowEparLibrary)
        return 0;
    const int result = hooks.ShowEparLibrary(7, appFolder, mode, GetInchMode(), lines);
    if (result == 2 || result == -1)
        if (TEparPort *port = MachineEparPort()) {
            port->LoadLibraries(appFolder);
            port->ListNumbers(numbers);
        }
    return result;
}
