// The status file for the remote service: "D:\CloudData\JQ_Input.txt", a "[Message]" section of 56
// key=value lines rewritten at the status interval (the 50 ms timer) and at close while the output
// switch is on. Lines that describe the start are filled at the first write and kept.
// The interval and mode accessors (GetCloudTime, SetCloudTime, GetCloudMode, SetCloudMode) are the
// settings store's (machine/MainHooks.h), which reads and writes them with the settings.
// Threads: the main thread only.
#pragma once

#include "machine/MainHooks.h"

#include <string>
#include <vector>

inline constexpr int StatusLineCount = 56;
inline constexpr const char *StatusFileName = "D:\\CloudData\\JQ_Input.txt";

// What the main window shows that the status file reports.
struct TStatusWindowTexts {
    std::string RunHint; // the message bar's text
    bool HasRunPath = false;
    double TotalLengthMm = 0; // the run program's path length
    std::string CutOption;    // the run program's transform caption
    std::string CutLength, CutSpeed, CutVoltage, CutPulse, SparkTime, RunTime;
};

// The installation's machine number (`[System] MachineNumber` of "JQVidu.ini", by default the
// computer's host name) and the SystemID built from it: model name + "_" + number.
std::string CloudMachineNumber();
std::string CloudSystemId();

class TCloudStatus {
public:
    // Nothing when the output switch is off. Else the lines are brought up to date, the folder is
    // made and the file written; false when it was not (locked, or a failed write).
    bool WriteStatusFile(const TStatusWindowTexts &texts);
    const std::vector<std::string> &Lines() const { return lines_; }

private:
    void fillOnceLines();
    void refreshLines(const TStatusWindowTexts &texts);
    std::vector<std::string> lines_;
};

// True when another program holds an advisory lock (flock or a record lock) on the file; false for
// a missing file or a name that is no regular file.
bool IsFileLocked(const std::string &fileName);
// Writes the lines, each ended by CR LF, whole to a temporary name beside the file and renames it
// over the file (a link at the name is replaced, never followed). A locked file is left as it is
// (false): the next interval tries again.
bool WriteStatusLines(const std::string &fileName, const std::vector<std::string> &lines);
