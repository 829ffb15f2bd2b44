// Loading and saving the global state from and to the settings files.
// Main thread only: start-up, shut-down and the setup dialogs.
#pragma once

#include "machine/WdmDef.h"

#include <cstdint>
#include <string>
#include <vector>

class TIniFile;
struct TTaperPar;

// Message numbers of the start-up warnings.
constexpr int MsgAbnormalClose = 65292;
constexpr int MsgCoordinateAbnormal = 65293;
constexpr int MsgSettingsUnreadable = 65294;

// Start-up: removes what writers killed in the middle of a save left, has every failed save logged,
// loads every settings file of the program folder into the global state, marks the session as not
// closed in order, writes the power-on log line and warns about a crash, a doubtful position or a
// main settings file that cannot be read or is damaged as a setup table would be (kept aside,
// defaults used).
void LoadGlobalSettings(const std::string &folder);
// What the compiler needs of the program folder's settings, read without marking a session: the
// program folder, inch mode (ISO programs are read in inches), the initial E-parameter set, the
// system, taper and machine settings and the taper geometry of the selected set. For tools that
// compile outside the operator program.
void LoadCompileSettings(const std::string &folder);
// Writes the main settings file; `cutting` names the running program as the one a power failure
// interrupted.
void SaveGlobalSettings(bool cutting);
// The last settings step of an orderly shut-down: the session is marked as closed in order.
void SaveCloseState();

// The off-rotate angle `[Rotate] Angle` either way, in degrees: a turn, whatever the skew.
constexpr double OffRotateAngleLimit = 360.0;

// A float key held in single precision: a number a single cannot hold gives the default.
float ReadSingle(const TIniFile &ini, const char *section, const char *key, double def);

// Furthest an axis position reaches from the machine zero, in micrometres: far beyond any machine's
// travel, and far enough inside 32 bits that positions, limits and moves never overflow.
constexpr int32_t AxisReach = 10000000;
// AxisReach in inches as the pages show it ("%.5f"), so that a shown reach is taken when typed.
constexpr double AxisReachInches = 393.70079;
static_assert(AxisReachInches * 25400 - AxisReach < 1 && AxisReach - AxisReachInches * 25400 < 1);
// A position or limit of an axis: held within low .. high (within -AxisReach .. AxisReach). A value
// beyond it, or no number, is damaged: it gives the nearest end or the default, with a log line.
int32_t ReadAxisValue(const TIniFile &ini, const char *section, const char *key, int32_t def,
                      int32_t low = -AxisReach, int32_t high = AxisReach);

// Soft limits of the [Lock] section with start-up's defaults. The work-area dialog and the Z lock
// change only the fields they own and send the rest as start-up sent it.
struct TLockLimits {
    TAxisCoor Forward{};
    TAxisCoor Back{};
    uint8_t Mode = 0;
};
TLockLimits ReadLockLimits(const TIniFile &ini);
// Sends the limits to the driver (nothing without a driver).
void SendLockLimits(const TLockLimits &limits);

// Readers of the main settings file, each with its keys' defaults.
void ReadSystemSettings(TIniFile &ini);
void ReadTaperParH(TIniFile &ini);
void ReadTaperParL(TIniFile &ini);
void ReadRecentFiles(TIniFile &ini);
void ReadMachineSettings(TIniFile &ini);
void ReadRunHours(TIniFile &ini);
void ReadMeterCalibration(TIniFile &ini);
// True when the reader above keeps every length of the set as it is: heights and the guide radius
// 0 .. AxisReach, HP from -HD (the upper guide never below the table).
bool TaperParInReach(const TTaperPar &par);

// Writers of the main settings file.
void WriteSystemSettings(TIniFile &ini);
void WriteTaperPars(TIniFile &ini);
void WriteRecentFiles(TIniFile &ini);
void WriteRunHours(TIniFile &ini);
void WritePowerFailState(TIniFile &ini, bool cutting);

// "InitEpar.ini" into the initial E-parameter record.
void ReadInitEpar();
// `[Zero] XZeroCoor` for axis 0, `YZeroCoor` for axis 1, 0 for any other axis.
int32_t ReadZeroCoor(int axis);

// The corner-speed table of a cut-height index from "System\Corner.ini".
void ReadCornerTable(int section);
// Both clearance tables from "System\ClearnLen.ini".
void ReadClearnLenTable();
// Corner value of a radius in millimetres: kinds above 3 take the first-cut column. 0 above 2 mm.
int32_t GetCornerValue(int kind, double radiusMm);
// Clearance length of a corner angle in degrees: code 999 is the G31 value, codes above 3 take the
// first-cut column. 0 for angles outside (0, 180).
int32_t GetClearnLen(int code, double angleDeg);

// The current cut file as the last program cut ("Temp\Last.Tmp").
void SaveLastCutFile();
// The last program cut, empty when none is noted.
std::string ReadLastCutFile();
// Deletes the resume files of the last program cut.
void DropLastCutResume();

// Sets the MDI file name and creates the file with its default lines when it is missing.
void EnsureMdiFile(const std::string &folder);
void AddDefaultMdiLines(std::vector<std::string> &lines);

// "System\Option.ini" of more than 1000 lines is cut back to its leading whole sections that fit
// in 64 lines; the first section is always kept whole.
void TrimOptionFile(const std::string &folder);
