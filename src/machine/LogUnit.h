// The machine's event log "System\jq.log": from power-on every line is appended to the file as it
// is written and reaches the disk within a second, so that a crash or a power cut keeps the lines
// that explain it. Memory holds the last 10000 lines. The file is archived under the day's date
// when it holds more than 2000 lines at a shut-down, or at a start (also above 1 MiB, unread).
// WriteLog, WriteLogRaw and FlushEventLog may be called from any thread; the rest runs on the main
// thread.
#pragma once

#include <string>
#include <vector>

// Appends "text [date and time]".
void WriteLog(const std::string &text);
// Appends the text as it is.
void WriteLogRaw(const std::string &text);

// Loads "System\jq.log" when present (replacing the lines in memory), archives it first when it
// grew past the bound, and appends the power-on line.
void LogPowerOn(const std::string &folder);
// Hours and shut-down lines; archives the log above 2000 lines. Without a power-on in this folder
// the lines in memory are written as the log first.
void LogShutDown(const std::string &folder);
// Puts what was written on the disk now (the power-failure path, before the power goes).
void FlushEventLog();
// Start line; end lines (length in millimetres); power-failure lines when the length is below 0.
void LogCut(bool isStart, int cutMinutes, int sparkMinutes, double lengthMm);
// Zero-correction line of axis 0..4 with the values in micrometres shown in millimetres.
void LogZero(int axis, int value1, int value2);
// Appends an archive name to "System\jq_log.dat", keeping ten and deleting the oldest archive.
void AddLogArchive(const std::string &folder, const std::string &archiveName);

// A copy of the lines in memory (for the log page and tests).
std::vector<std::string> GetEventLog();
// Empties the memory and lets go of the log file, as at the program's start.
void ClearEventLog();
