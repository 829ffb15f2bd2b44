// The small operator tools around the main window, without widgets: the meters, the notepad's files
// and lines, the delta-Z lift, the Z lock and the outside programs (calculator, sibling CAD program).
// Threads: the main thread only.
#pragma once

#include "machine/WdmDef.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

class TIniFile;

// ---- Meters ----------------------------------------------------------------------------------------
struct TMeterCalibration {
    int AOff = 0, AScale = 0, VOff = 0, VScale = 0;
};
// The calibration of the settings ([Meter] A_OFF, A_SCALE, V_OFF, V_SCALE).
TMeterCalibration CurrentMeterCalibration();

struct TMeterReading {
    bool CurrentRead = true; // false: the ammeter keeps its last value
    int AGauge = 0;          // 0-8
    std::string ALabel = "0.00 A";
    int VGauge = 0; // 0-100
    std::string VLabel = "0.00 V";
};
// From the device bytes a (0x222), b (0x223), c (0x224). A scale of 0 reads 0.
TMeterReading ComputeMeters(uint8_t a, uint8_t b, uint8_t c, bool generatorOn, const TMeterCalibration &cal);

// ---- Notes -----------------------------------------------------------------------------------------
// A notepad of more lines than this is archived to the day's file at shut-down.
constexpr size_t NotepadArchiveLines = 2000;
// "Note\YYYYMMDD.txt" of the day.
std::string NoteDayFileName(TDateTime day);
// Makes the folder "Note"; the lines of "Temp\note.txt" (none when it does not exist).
std::vector<std::string> LoadNotesFile();
// The shut-down's save: a notepad of more than 2000 lines is appended to the day's file and emptied
// (only when that append was written), then the notepad is written whole to "Temp\note.txt".
// False when a file could not be written.
bool SaveNotesFiles(std::vector<std::string> &lines, TDateTime today);

// The notepad menu's lines (each list ends with an empty line).
std::vector<std::string> NotepadCoordinateLines(const TAxisCoor &pos, bool inchMode);
std::vector<std::string> NotepadEparLines(const TEparRecord &epar);
std::vector<std::string> NotepadDateTimeLines(TDateTime now);

// ---- Delta-Z lift ----------------------------------------------------------------------------------
struct TDeltaZState {
    int32_t LiftedHeight = 0; // Z reached by the last lift, pnlDelteZ's tag
    int UpTag = 1;            // 2 after a lift, 1 after a lowering
    int DownTag = 0;          // 1 after any delta-Z move
    bool UpEnabled = true, DownEnabled = false, ValueEnabled = true;
};
// The Z move of a lift (direction 0) or a lowering (1) by `lift` (µm) from the present Z; the buttons' states
// change. A lowering after Z was moved since the lift moves nothing.
int32_t DeltaZStep(TDeltaZState &state, int direction, int32_t presentZ, int32_t lift);

// ---- Z lock ----------------------------------------------------------------------------------------
// Z is locked when [Lock] ZBack is above this.
constexpr int32_t ZLockFloor = -10000;
constexpr int32_t ZUnlockedBack = -1000000;
// Locks Z at the present height or unlocks it: writes [Lock] ZBack at once and sends the soft limits
// as start-up composes them, with only ZBack changed. The new ZBack; `written` (when given) says
// whether the file took it.
int32_t ApplyZLock(TIniFile &ini, bool lock, int32_t presentZ, bool *written = nullptr);

// ---- Outside programs ------------------------------------------------------------------------------
// A program started detached from an absolute path without a shell (it outlives this program, as
// the calculator did); "a live window" is a program still
// running. A missing program changes nothing.
class TToolProgram {
public:
    bool IsRunning() const;
    // False (and a log line) when the path is not absolute, does not exist or did not start.
    bool Launch(const std::string &path, const std::vector<std::string> &arguments);
    // The program's process id while it runs, else 0 (the button's tag).
    int64_t Handle() const;

private:
    int64_t pid_ = 0;
};

// What the operator is told when an outside program could not be started.
std::string CannotStartProgramText(const std::string &path);

// The configured calculator ([Tools] Calculator of "JQVidu.ini").
std::string CalculatorProgramPath();
// The sibling CAD program, "D:\VEXA\VEXA.exe" through the drive mapping.
std::string VexaProgramPath();
// The remote-help tool's button shows when one of its programs is in the program folder.
bool RemoteHelpToolInstalled();
