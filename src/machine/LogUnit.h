// The machine's event log: lines in memory, loaded and saved at power-on and saved at shut-down.
// WriteLog and WriteLogRaw may be called from any thread; the rest runs on the main thread.
#pragma once

#include <string>
#include <vector>

// Appends "text [date and time]".
void WriteLog(const std::string &text);
// Appends the text as it is.
void WriteLogRaw(const std::string &text);

// Loads "System\jq.log" when present, appends the power-on line and saves the file at once.
void LogPowerOn(const std::string &folder);
// Hours and shut-down lines; archives the log above 2000 lines; saves "System\jq.log".
void LogShutDown(const std::string &folder);
// Start line; end lines (length in millimetres); power-failure lines when the length is below 0.
void LogCut(bool isStart, int cutMinutes, int sparkMinutes, double lengthMm);
// Zero-correction line of axis 0..4 with the values in micrometres shown in millimetres.
void LogZero(int axis, int value1, int value2);
// Appends an archive name to "System\jq_log.dat", keeping ten and deleting the oldest archive.
void AddLogArchive(const std::string &folder, const std::string &archiveName);

// A copy of the lines (for the log page and tests).
std::vector<std::string> GetEventLog();
void ClearEventLog();
