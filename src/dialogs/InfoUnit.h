// The information dialog's texts: hour counters, today's date and the program, driver and card
// versions, and the clearing of the hour counters.
#pragma once

#include <string>

class TDialogPrompt;
class TWdmDriver;

struct TInfoTexts {
    std::string RunTime; // "%d (hours)"
    std::string CutTime;
    std::string SparkTime;
    std::string SysDate; // yyyy-MM-dd
    std::string Version;
    std::string DriverVersion;
    std::string HardwareVer;
};

// The driver row of a firmware byte; 250 is what a failed read gives.
std::string DriverVersionText(int firmwareByte, const std::string &driverText);
// The hardware row, the number right-aligned in five places.
std::string HardwareVersionText(int version);

// `driver` may be null (no card: the firmware reads as failed). `programFile` is the program's own
// file, whose modification time gives its version text; `today` is yyyy-MM-dd.
TInfoTexts FillInfoTexts(TWdmDriver *driver, const std::string &programFile, const std::string &today);

// "Clean Date": on Yes the three hour counters are reset and show "0". True when they were.
bool CleanInfoHours(TDialogPrompt &prompt, TInfoTexts &texts);

// The dialog, modal; its questions go to the system's message boxes.
void ShowInfoWin();
