// Machine state kept across crashes and power cuts: the axis backup "CoorBak.dat", the interrupted
// program, the resume files of a program and what is read from them, the start points of the last
// cuts ("ExitCut\StartCoor.dat"), the cut history ("CutFile.txt"), the power and controller
// readiness watch, the power-off of the computer and the stall watch of move scripts.
// The machine position comes from the machine objects' driver (MachineObjects.h); without them a
// position reads as zeros.
//
// Threads: main thread only, except GetReadyDelay (any thread; the driver thread sleeps it before a
// move) and SaveStartCoor (the cutting thread at its end, or the main thread).
#pragma once

#include "machine/WdmDef.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TIniFile;
class THardware;

// ---- Axis backup -----------------------------------------------------------------------------
// Writes the current position to "CoorBak.dat" (20 bytes, atomically). Nothing is written when the
// position cannot be read: a stand-in value must never pass for the machine's position.
void SaveCoorBackup();

// The start-up check of the stored position in the open main settings file: `[AbsCoor]` X, Y, U
// and V are brought in line with "CoorBak.dat" (used only when it holds exactly 20 bytes), and X
// and Y must lie within the travel limits widened by 10 mm. False when a value differed or is out
// of range.
bool CheckAbsCoor(TIniFile &ini);

// `[PowerFailed] FileName` of the open main settings file becomes the current cut file when it
// names a program that still exists.
void ReadPowerFailedFile(TIniFile &ini);

// ---- Resume files of a program ------------------------------------------------------------------
// Deletes the ".CUT" and ".DAT" resume files of the program when they exist.
void DeleteExitCutFiles(const std::string &program);
// The run options and the two minutes stored in the program's ".CUT" file become current and are
// shown. Nothing for the MDI file or when the program has no ".CUT" file.
void ReadExitCutOptions(const std::string &program);
// The start point of the current cut: the current position when there is no cut file; else from
// "StartCoor.dat" (fromBackup) or the `[StartCoor]` keys of its ".CUT" file (0 where missing).
void GetCutStartCoor(bool fromBackup, TAxisCoor &coor);
// The `[WireBreak]` reference of the current cut file's ".CUT" file; zeros without a cut file.
void GetWireBreakRef(TAxisCoor &coor);

// ---- Start points of the last cuts ----------------------------------------------------------------
// "ExitCut\StartCoor.dat" holds entries of six lines: the program name, then X, Y, U, V, Z.
struct TStartCoorEntry {
    std::string Name;
    TAxisCoor Coor;
    bool operator==(const TStartCoorEntry &) const = default;
};
// The entries of the file's lines by their content, not by line numbers: a name (a line neither
// blank nor a number) and the five lines after it, each a 32-bit integer. Blank lines and entries
// cut short or damaged are skipped, so that one bad line never hides the entries after it.
std::vector<TStartCoorEntry> ParseStartCoorLines(const std::vector<std::string> &lines);
// The first entry of the program (its name exactly as stored, or as GBK text of an older machine);
// the current position when the file or the entry is missing.
void ReadStartCoorBackup(const std::string &name, TAxisCoor &coor);
// Stores the start point of the current cut file: its entry is updated, or a new entry is appended
// and, when the file already holds 20 entries, the oldest is dropped. The file is written back
// well-formed. Nothing without a cut file.
void SaveStartCoor(const TAxisCoor &start);
constexpr int StartCoorEntryLines = 6;
constexpr int StartCoorMaxEntries = 20;

// ---- Cut history ----------------------------------------------------------------------------
// Appends the current cut file's entry to "CutFile.txt" (written with CR LF); above 600 lines the
// oldest entry goes first.
void AppendCutHistory(int cutMinutes, int sparkMinutes, double lengthMm);
constexpr int CutHistoryMaxLines = 600;

// ---- Power and readiness watch ----------------------------------------------------------------
// The readiness watch back to its start: no good samples, tick counter 0, nothing reported.
void ResetReadyWatch();
// One 100 ms tick: readiness is sampled every 10th tick, the mains every 50th. Answers 1 when the
// mains are gone, 2 the first time the controller is seen not ready after a good sample, else 0.
// The first form asks the machine objects' hardware (a healthy machine without them).
int CheckPowerFail();
int CheckPowerFail(const THardware &hardware);
// Milliseconds a move waits for the controller to settle: (4 - good readiness samples) x 1000.
uint32_t GetReadyDelay();

// Powers the computer off with `[System] PowerOffCommand` of "JQVidu.ini" (default
// "systemctl poweroff"), run directly without a shell. With the simulated card, or without a card,
// it only writes a log line. False when the command is empty or could not be started. Call it only
// after every save.
bool PowerOffComputer();
// Words of a command line: split at blanks; single or double quotes group a word and are removed.
std::vector<std::string> SplitCommandLine(std::string_view command);

// ---- Stall watch of move scripts ----------------------------------------------------------------
// Arms the watch of one axis (0..4) with a period in system-timer ticks and the axis's value now.
void StartCoorWatch(int axis, int period, const TAxisCoor &position);
void StopCoorWatch();
// On every system-timer tick: once per period, when the watched axis still stands exactly at the
// armed value, the move is restarted and logged.
void CheckCoorWatch(const TAxisCoor &position);
// For the service page and tests.
bool IsCoorWatchArmed();
