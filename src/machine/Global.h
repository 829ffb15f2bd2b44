// Process-wide state of the operator program: settings, the current cut job and its run options,
// taper sets, travel limits, hours and model names, reached only through these routines.
// Option bits are atomic bytes: the main, driver and cutting threads may call any getter or setter.
// The text values (cut file, recent files) are guarded; the other values are written by the main
// thread and read by all.
#pragma once

#include "machine/WdmDef.h"

#include <atomic>
#include <cstdint>
#include <string>

class TIniFile;

// ---- Flag bits -----------------------------------------------------------------------------
// True when bit 0..7 of the byte is set; bits above 7 answer false.
bool GetFlagBit(uint8_t flags, unsigned bit);
// Sets or clears bit 0..7; bits above 7 change nothing.
void SetFlagBit(uint8_t &flags, unsigned bit, bool value);
// The same on a byte shared between threads, as one atomic read-modify-write.
void SetFlagBit(std::atomic<uint8_t> &flags, unsigned bit, bool value);

// ---- Taper sets ----------------------------------------------------------------------------
struct TTaperPar {
    double HA = 0, HB = 0, HC = 0, HD = 0, HP = 0, GUR = 0; // micrometres; GUR is carried only
    bool operator==(const TTaperPar &) const = default;
};
struct TTaperGeometry {
    double G1 = 0, G2 = 0, G3 = 0, G4 = 0; // HA+HB, HC-HB, (HD+HP)-(HA+HB)-(HC-HB), HD+HP
    bool operator==(const TTaperGeometry &) const = default;
};
TTaperGeometry CalcTaperGeometry(const TTaperPar &par);

void GetTaperPar(TTaperPar &par);
// Stores into the set the taper mode selects and recomputes the geometry from it.
void SetTaperPar(const TTaperPar &par);
void GetTaperGeometry(TTaperGeometry &geometry);

// ---- Option bits of the settings -----------------------------------------------------------
bool GetCutInCorner();
void SetCutInCorner(bool on);
bool GetArcIgnore();
void SetArcIgnore(bool on);
bool GetAutoLink();
void SetAutoLink(bool on);
bool GetTaperMode();
void SetTaperMode(bool on);
bool GetMoveSpeedUp();
void SetMoveSpeedUp(bool on);
bool GetCloudSwitch();
void SetCloudSwitch(bool on);
bool GetOneKeyClear();
void SetOneKeyClear(bool on);
bool GetArcCornerSwitch();
void SetArcCornerSwitch(bool on);
bool IsAutoSet2();
void SetAutoSet2(bool on);
bool GetInchMode();
void SetInchMode(bool on);
bool GetG00Flush();
void SetG00Flush(bool on);
bool GetAxisAZero();
void SetAxisAZero(bool on);
bool GetCutPowerOn();
void SetCutPowerOn(bool on);
bool IsAutoSet1();
void SetAutoSet1(bool on);
bool IsFanModeZero();
void SetFanModeZero(bool on);

// Three-valued options (0, 1, 2).
int GetWireRollPos(); // 0 "Left", 1 "Right", 2 "At once"
void SetWireRollPos(int value);
int GetM00WireRollPos(); // 0 "Left", 1 "Right", 2 "At once"
void SetM00WireRollPos(int value);
int GetWireCutPos(); // 0 "Down", 1 "OFF", 2 "Up"
void SetWireCutPos(int value);
int GetCutEndPause(); // 0 "OFF", 1 "M00", 2 "G04"
void SetCutEndPause(int value);

// ---- Cut job -------------------------------------------------------------------------------
void ResetCutInfo();
// The system timer counts its ticks here, also while its handler is held off.
void IncCutTicks();
uint32_t GetCutTicks();
int GetCutType();           // 1 "CUT_ALL", 0 "CUT_MOVE"
void SetCutType(int value); // other values store 1
// True when the program has a resume file (never for the MDI file).
bool SetCutFile(const std::string &name);
void GetCutFile(std::string &name);
std::string GetCutFile();
double GetPathScale();
void SetPathScale(double value);
double GetPathAngle();
void SetPathAngle(double value);

bool GetG00Ignore();
void SetG00Ignore(bool on);
bool GetM01Ignore();
void SetM01Ignore(bool on);
bool GetCutForward();
void SetCutForward(bool on);
bool GetSoftLimitOn();
void SetSoftLimitOn(bool on);
bool IsCutRunning();
void SetCutRunning(bool on);
bool GetOffAngleOn();
void SetOffAngleOn(bool on);
// 5 "X-Mirror", 6 "Y-Mirror", 8 "XY-Mirror", 9 none; setting any other value clears the mirror.
int GetMirrorMode();
void SetMirrorMode(int mode);

// ---- Settings values -----------------------------------------------------------------------
void GetClearPar(int &angle, int &length);
void SetClearPar(int angle, int length);
int GetSizeOffset();
int GetPumpTime();
void SetPumpTime(int seconds);
int GetJumpSpeed();
void SetJumpSpeed(int level);
int GetShortBackSpeed();
void SetShortBackSpeed(int value);
double GetOffRotateAngle();
void SetOffRotateAngle(double degrees);
int GetMachineType();
int32_t GetKWCutHeight();
int GetG04Time();
void SetG04Time(int seconds);
void GetInitEpar(TEparRecord &epar);
int GetMeterV(int kind); // 0 offset, other scale
int GetMeterA(int kind);
void GetTravelFor(TAxisCoor &coor);
void GetTravelBack(TAxisCoor &coor);
// The program folder with its trailing separator.
void GetAppPath(std::string &path);
void GetMdiFileName(std::string &name);
std::string GetMdiFileName();

// Jog speed of the panel speed levels 2, 3 and 4; 0 for any other level.
int GetMoveSpeed(int level);

// The system keeps no axis-exchange state.
void SetAxisExchange(bool on);
bool GetAxisExchange();

// ---- Recent files --------------------------------------------------------------------------
void GetRecentFile(int index, std::string &name); // slots 1..5; empty otherwise
std::string GetRecentFile(int index);
void AddRecentFile(const std::string &name);

// ---- Hours ---------------------------------------------------------------------------------
int UpdateRunHours();
void AddCutSparkMinutes(double cutMinutes, double sparkMinutes);
int GetRunHours();
int GetCutHours();
int GetSparkHours();
void ResetRunHours();

// ---- Soft limits ---------------------------------------------------------------------------
// 0 inside; 26 outside on X, 27 on Y (the last failing test wins); 0 when soft limits are off.
int CheckSoftLimit(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int CheckWorkAreaWithDriver(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void SendSoftLimits(const TAxisCoor &forward, const TAxisCoor &back, uint8_t mode);

// ---- Machine and driver --------------------------------------------------------------------
void GetMachineModelName(std::string &name);
void ReloadMachineSettings();
void UploadPitchTables();
int GetHardwareVersion();
// "%s-%.2d-%.2d.%d" of the file's modification time; empty when the file does not exist.
void GetFileDateVersion(const std::string &fileName, std::string &text);
// There is no kernel driver file on this platform: always "No Driver".
void GetDriverVersion(std::string &text);

// ---- Resume file names ---------------------------------------------------------------------
// Program folder + "ExitCut\" + the program's base name with ".CUT" (0), ".DAT" (1), ".DAC" (2) or
// ".DAR" (3); any other kind keeps the program's extension. Only the base name is kept, whatever
// separators the name has, so the result never leaves the folder "ExitCut".
void GetExitCutFileName(const std::string &program, int kind, std::string &path);
std::string GetExitCutFileName(const std::string &program, int kind);

// ---- Single instance -----------------------------------------------------------------------
// Takes the instance lock in the program folder; 0 when another instance holds it.
intptr_t CreateInstanceAtom();
void DeleteInstanceAtom(intptr_t atom);

// ---- What the global state needs of the controller -----------------------------------------
// The driver installs this link when it is wired; without it the calls give neutral answers, as
// every machine operation does while no controller card is present.
class TGlobalMachineLink {
public:
    virtual ~TGlobalMachineLink() = default;
    virtual int TestSoftLimits(const TAxisCoor &extent) = 0;
    virtual void SetSoftLimits(const TAxisCoor &forward, const TAxisCoor &back, uint8_t mode) = 0;
    // Motor settings from the open main settings file path.
    virtual void LoadMotorSettings(const std::string &iniFileName) = 0;
    virtual void LoadPitchTables(const std::string &appPath) = 0;
    virtual int ReadPort(uint16_t port) = 0;
    // Writes the machine position (`AbsCoor`) and the U and V zero values into the open main
    // settings file at shut-down and on power failure.
    virtual void SaveCoordinates(TIniFile &) {}
};
void SetGlobalMachineLink(TGlobalMachineLink *link);
TGlobalMachineLink *GetGlobalMachineLink();
