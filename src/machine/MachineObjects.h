// The five process-wide machine objects (driver, hardware bits, hand pendant, E-parameter port and
// I/O module), their creation and release, and the start-up that wires them to the controller card.
// Unwired (no card) every object answers neutrally, so the program runs without a machine.
//
// Threads: CreateMachineObjects, StartMachine and FreeMachineObjects run on the main thread while no
// worker thread uses the objects (start-up and the very end). Between them the accessors may be
// called from any thread; the objects themselves say which of their members each thread may use.
#pragma once

#include <string>

class TWdmDriver;
class THardware;
class THandPanel;
class TEparPort;
class TAutoController;
class TMachineEventTarget;

// Creates the objects in the order driver, hardware, hand pendant, E-parameter port, I/O module
// (the driver's thread stays suspended until its first command). Objects that exist are kept.
void CreateMachineObjects();
// Releases them in the order hand pendant, I/O module, E-parameter port, hardware, driver; the
// global state's link to the driver goes first. Safe to call when nothing was created.
void FreeMachineObjects();

// The objects; null before CreateMachineObjects and after FreeMachineObjects.
TWdmDriver *MachineDriver();
THardware *MachineHardware();
THandPanel *MachineHandPanel();
TEparPort *MachineEparPort();
TAutoController *MachineAutoController();

// Opens the card of the program folder, uploads the settings and wires the objects to the driver;
// machine events of the driver and the pendant go to `target` (may be null). Then the outputs get
// their start-up values, the pendant is reset and the I/O module is opened as `[System] AutoSet`
// asks. Without a card, or when the card refuses the settings, the objects stay unwired and nothing
// is reported. Creates the objects when they do not exist. True when the objects were wired.
bool StartMachine(const std::string &folder, TMachineEventTarget *target);
// The pendant's wire and UV flags off, speed level 1 with its lamp, the other lamps off and the
// wire-speed lamps showing the current wire speed. Nothing before the objects exist.
void ResetPendantLamps();
// True between a StartMachine that wired the objects and FreeMachineObjects.
bool IsMachineWired();
