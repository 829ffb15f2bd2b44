/*
 * Holds the machine objects in file-local owning pointers and links them at start-up. StartMachine
 * creates what is absent, opens the driver and hands its address to hardware, E-parameter port and
 * pendant once the settings upload has succeeded; the output, lamp and I/O module steps then run
 * with or without that link. The accessors give out plain pointers that FreeMachineObjects makes
 * invalid, so callers must not keep them past it.
 */
#include "machine/MachineObjects.h"

#include "machine/AutoControllerUnit.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/Hardware.h"
#include "machine/MachineState.h"
#include "machine/Panel.h"
#include "machine/WdmDriver.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <atomic>
#include <memory>

namespace {

std::unique_ptr<TWdmDriver> driverObject;
std::unique_ptr<THardware> hardwareObject;
std::unique_ptr<THandPanel> handPanelObject;
std::unique_ptr<TEparPort> eparPortObject;
std::unique_ptr<TAutoController> autoControllerObject;
// Atomic because IsMachineWired may be asked from another thread than the one that starts or frees
// the machine.
std::atomic<bool> wired{false};

// An empty folder stays empty: adding a slash would turn a relative file name into one at the
// root.
std::string withSlash(const std::string &folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        return folder + '/';
    return folder;
}

// I/O module mode from `[System] AutoSet`: 2 automatic cutting, 1 I/O only, else none.
int autoControllerMode(const std::string &folder) {
    const TIniFile ini(ResolvePath(withSlash(folder) + "JQVidu.ini"));
    const int autoSet = ini.ReadInteger("System", "AutoSet", 0);
    // A value outside the two modes, 3 or -1 for example, counts as 0, as a missing key does.
    return autoSet == 2 || autoSet == 1 ? autoSet : 0;
}

void resetHandPanel(THandPanel &panel, int wireSpeed) {
    // The pendant's flags and lamps as after power-on; the wire-speed lamps show the current set.
    panel.Wire = 0;
    panel.UVMode = 0;
    // Set before ShowSpeedLamp, which takes no argument and so depends on the level already being
    // stored.
    panel.SpeedLevel = 1;
    panel.ShowSpeedLamp();
    panel.SetFunctionLamp(false);
    panel.SetAlignLamp(false);
    panel.SetPowerLamp(false);
    panel.SetPumpLamp(false);
    panel.SetWireLamp(false);
    panel.SetUVLamp(false);
    panel.SetWireSpeedLamps(wireSpeed);
}

} // namespace

void CreateMachineObjects() {
    if (!driverObject)
        driverObject = std::make_unique<TWdmDriver>();
    if (!hardwareObject)
        hardwareObject = std::make_unique<THardware>();
    if (!handPanelObject)
        handPanelObject = std::make_unique<THandPanel>();
    if (!eparPortObject)
        eparPortObject = std::make_unique<TEparPort>();
    if (!autoControllerObject)
        autoControllerObject = std::make_unique<TAutoController>();
}

void FreeMachineObjects() {
    // Nothing may reach the driver through the global state once it is going.
    if (GetGlobalMachineLink() == driverObject.get())
        SetGlobalMachineLink(nullptr);
    wired = false;
    // The objects that were handed the driver's address go before the driver, so none of them is
    // left holding a dangling pointer.
    handPanelObject.reset();
    autoControllerObject.reset();
    eparPortObject.reset();
    hardwareObject.reset();
    driverObject.reset();
}

TWdmDriver *MachineDriver() {
    return driverObject.get();
}
THardware *MachineHardware() {
    return hardwareObject.get();
}
THandPanel *MachineHandPanel() {
    return handPanelObject.get();
}
TEparPort *MachineEparPort() {
    return eparPortObject.get();
}
TAutoController *MachineAutoController() {
    return autoControllerObject.get();
}

bool IsMachineWired() {
    return wired.load();
}

bool StartMachine(const std::string &folder, TMachineEventTarget *target) {
    CreateMachineObjects();
    TWdmDriver &driver = *driverObject;
    THardware &hardware = *hardwareObject;
    THandPanel &panel = *handPanelObject;
    TEparPort &eparPort = *eparPortObject;

    // Moves wait for the controller to settle after it became ready.
    driver.SetReadyDelaySource(GetReadyDelay);
    if (!driver.Open(folder)) {
        eparPort.LoadLibrariesOnly(folder);
        panel.Enabled = 0;
    } else {
        // A refused upload leaves the card open but gives the driver to nobody; the port and
        // output calls below then run on unlinked objects.
        if (driver.UploadSettings(folder)) {
            hardware.SetDriver(&driver);
            eparPort.SetDriver(&driver);
            panel.SetDriver(&driver);
            SetGlobalMachineLink(&driver);
            wired = true;
        }
        hardware.InitPorts();
        hardware.SetSystemReady(true);
        eparPort.LoadLibrariesOnly(folder);
        eparPort.SetGeneratorOutput(false);
    }
    driver.MainWindow = target;
    panel.Window = target;
    eparPort.Apply();
    eparPort.ClearCurrent();
    hardware.SetLamp(1);
    // Comes after the parameter libraries are loaded and Apply has run, because the wire-speed
    // lamps are set from parameter 0.
    resetHandPanel(panel, eparPort.GetParam(0));
    if (autoControllerObject->Open(autoControllerMode(folder), folder)) {
        autoControllerObject->Window = target;
        autoControllerObject->SetOutput1(false);
    }
    return wired.load();
}

void ResetPendantLamps() {
    // Both objects are needed: the pendant for its lamps and the E-parameter port for the wire
    // speed they show.
    if (handPanelObject && eparPortObject)
        resetHandPanel(*handPanelObject, eparPortObject->GetParam(0));
}
