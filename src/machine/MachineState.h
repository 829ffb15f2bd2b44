// Machine state kept across crashes and power cuts: the axis backup "CoorBak.dat", the
// interrupted program, the resume files of a program, and the controller readiness watch.
// Main thread only.
#pragma once

#include <string>

class TIniFile;

// The readiness watch back to its start: no good samples, tick counter 0, nothing reported.
void ResetReadyWatch();

// The start-up check of the stored position in the open main settings file: `[AbsCoor]` X, Y, U
// and V are brought in line with "CoorBak.dat" (used only when it holds exactly 20 bytes), and X
// and Y must lie within the travel limits widened by 10 mm. False when a value differed or is out
// of range.
bool CheckAbsCoor(TIniFile &ini);

// `[PowerFailed] FileName` of the open main settings file becomes the current cut file when it
// names a program that still exists.
void ReadPowerFailedFile(TIniFile &ini);

// Deletes the ".CUT" and ".DAT" resume files of the program when they exist.
void DeleteExitCutFiles(const std::string &program);
