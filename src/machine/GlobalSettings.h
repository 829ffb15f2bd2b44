// Loading and saving the global state from and to the settings files.
// Main thread only: start-up, shut-down and the setup dialogs.
#pragma once

class TIniFile;

// Readers of the main settings file, each with its keys' defaults.
void ReadMachineSettings(TIniFile &ini);
void ReadMeterCalibration(TIniFile &ini);
