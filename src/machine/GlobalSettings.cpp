#include "machine/GlobalSettings.h"

#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/LogUnit.h"
#include "machine/MachineState.h"
#include "machine/MainHooks.h"
#include "machine/SettingRanges.h"
#include "machine/SettingsTables.h"
#include "machine/UserCoor.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

using namespace globaldata;

namespace {

// Corner-speed values of radius classes 1..6 and clearance lengths of angle classes 1..18, with
// the G31 value at index 0; index 0 of the corner table is not used.
std::array<int32_t, 7> CornerFirst{};
std::array<int32_t, 7> CornerOther{};
std::array<int32_t, 19> ClearnLenFirst{};
std::array<int32_t, 19> ClearnLenOther{};

constexpr size_t OptionFileLimit = 1000; // lines
constexpr size_t OptionFileKept = 64;    // lines

std::string MainIniName() {
    return ResolvePath("JQVidu.ini");
}

std::string InFolder(const std::string &folder, const std::string &relative) {
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != '\\')
        base += '/';
    return ResolvePath(base + relative);
}

// The folders the program writes its own files to; a save killed halfway leaves its temporary file
// there. Folders of the operator's work (drawings, programs) are never swept.
void RemoveOwnTempFiles() {
    for (const char *folder : {"", "Temp", "System", "ExitCut", "Note"})
        RemoveStaleTempFiles(ResolvePath(folder));
    // The status file's writer of earlier releases named its temporary files in its own way.
    RemoveStaleTempFiles(ResolvePath("D:\\CloudData"), "JQ_Input.txt");
}

void logDamagedValue(const std::string &line);

// A length of the taper set in micrometres: no number (or none finite) gives the default, a value
// outside low .. AxisReach the nearest end, each with a log line.
double ReadTaperValue(const TIniFile &ini, const char *section, const char *key, double def, double low) {
    if (!ini.ValueExists(section, key))
        return def;
    const double value = ini.ReadFloat(section, key, std::nan(""));
    const double held = std::isfinite(value) ? std::clamp(value, low, double(AxisReach)) : def;
    if (held != value)
        logDamagedValue(Format("system : Settings value [%s] %s=%s damaged, %s used", section, key,
                               ini.ReadString(section, key, ""), FloatToStr(held)));
    return held;
}

void ReadTaperPar(TIniFile &ini, const char *section, TTaperPar &par) {
    // Heights and the guide radius are lengths; HP may be negative, but never below the guide's
    // own height (the upper guide stays above the table). TaperParInReach keeps to the same lows.
    par.HA = ReadTaperValue(ini, section, "HA", 50000.0, 0.0);
    par.HB = ReadTaperValue(ini, section, "HB", 40000.0, 0.0);
    par.HC = ReadTaperValue(ini, section, "HC", 0.0, 0.0);
    par.HD = ReadTaperValue(ini, section, "HD", 155000.0, 0.0);
    par.HP = ReadTaperValue(ini, section, "HP", 0.0, -par.HD);
    par.GUR = ReadTaperValue(ini, section, "GUR", 14.0, 0.0);
}

void WriteTaperPar(TIniFile &ini, const char *section, const TTaperPar &par) {
    ini.WriteFloat(section, "HA", par.HA);
    ini.WriteFloat(section, "HB", par.HB);
    ini.WriteFloat(section, "HC", par.HC);
    ini.WriteFloat(section, "HD", par.HD);
    ini.WriteFloat(section, "HP", par.HP);
    ini.WriteFloat(section, "GUR", par.GUR);
}

void ClearCornerTables() {
    CornerFirst.fill(0);
    CornerOther.fill(0);
    ClearnLenFirst.fill(0);
    ClearnLenOther.fill(0);
}

void logFailedSave(const char *path, int error) {
    WriteLog(Format("system : Save failed %s (%s)", path, std::strerror(error)));
}

bool IsSectionLine(const std::string &line) {
    const std::string t = Trim(line);
    return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// The resume files of two programs are the same files when their base names match.
bool SameResumeFiles(const std::string &a, const std::string &b) {
    return !SafeFileName(a).empty() && SameText(GetExitCutFileName(a, 0), GetExitCutFileName(b, 0));
}

// Lines of damaged settings values read before the start-up's power-on line, which starts the log
// afresh from its file: they are written after it.
std::mutex HeldLogMutex;
bool HoldingLog = false;
std::vector<std::string> HeldLog;

void logDamagedValue(const std::string &line) {
    {
        std::lock_guard<std::mutex> lock(HeldLogMutex);
        if (HoldingLog) {
            HeldLog.push_back(line);
            return;
        }
    }
    WriteLog(line);
}

void holdLog(bool hold) {
    std::vector<std::string> held;
    {
        std::lock_guard<std::mutex> lock(HeldLogMutex);
        HoldingLog = hold;
        held.swap(HeldLog);
    }
    for (const std::string &line : held)
        WriteLog(line);
}

} // namespace

bool TaperParInReach(const TTaperPar &par) {
    const auto kept = [](double value, double low) {
        return std::isfinite(value) && value >= low && value <= double(AxisReach);
    };
    return kept(par.HA, 0) && kept(par.HB, 0) && kept(par.HC, 0) && kept(par.HD, 0) &&
           kept(par.HP, -par.HD) && kept(par.GUR, 0);
}

float ReadSingle(const TIniFile &ini, const char *section, const char *key, double def) {
    const double value = ini.ReadFloat(section, key, def);
    return float(std::fabs(value) <= FLT_MAX ? value : def);
}

// ---- Readers of the main settings file -----------------------------------------------------

void ReadSystemSettings(TIniFile &ini) {
    SetCutInCorner(false);
    // On as delivered: with it off, an inside corner smaller than the offset gouges both walls.
    SetArcIgnore(true);
    SetCutEndPause(0);
    SetG04Time(0);
    SetOneKeyClear(false);

    AppInformation.ClearAngle = uint8_t(ini.ReadInteger("Clear", "Angle", 135));
    AppInformation.ClearLen = uint16_t(ini.ReadInteger("Clear", "Len", 100));
    AppInformation.SizeOffset = uint16_t(ini.ReadInteger("System", "SizeOffset", 0));
    // No number, or none within a turn, is damage (a NaN is never within).
    const double angle = ini.ReadFloat("Rotate", "Angle", ini.ValueExists("Rotate", "Angle") ? NAN : 0.0);
    const bool kept = std::fabs(angle) <= OffRotateAngleLimit;
    AppInformation.OffRotateAngle = kept ? float(angle) : 0.0f;
    if (!kept)
        logDamagedValue(Format("system : Settings value [Rotate] Angle=%s damaged, 0 used",
                               ini.ReadString("Rotate", "Angle", "")));
    AppInformation.PumpTime = uint8_t(ini.ReadInteger("System", "PumpTime", 3));
    AppInformation.JumpSpeed = uint8_t(ini.ReadInteger("System", "JumpSpeed", 10));
    AppInformation.ShortBackSpeed = uint16_t(ini.ReadInteger("System", "ShortBackSpeed", 200));
    SetWireRollPos(ini.ReadInteger("System", "WireRollPos", 0));
    SetM00WireRollPos(ini.ReadInteger("System", "M00WireRollPos", 0));
    SetWireCutPos(ini.ReadInteger("System", "WireCutPos", 0));
    SetAutoLink(ini.ReadBool("Net", "AutoLink", false));
    SetTaperMode(ini.ReadBool("System", "TaperMode", true));
    SetAxisExchange(ini.ReadBool("System", "AxisExchange", false));
    SetArcCornerSwitch(ini.ReadBool("System", "ArcCornerSwitch", false));
    AppInformation.KWCutHeight = ini.ReadInteger("KWCut", "Height", 300000);
    SetG00Flush(ini.ReadBool("System", "G00Flush", false));
    SetCloudMode(uint8_t(ini.ReadInteger("System", "CloudMode", 0)));
    const int cloudMinutes = ini.ReadInteger("System", "CloudTime", 1);
    SetCloudTime(cloudMinutes > 0 ? uint32_t(cloudMinutes) : 0u);
    SetCloudSwitch(ini.ReadBool("System", "CloudSwitch", false));
    SetAxisAZero(ini.ReadInteger("System", "AZeroState", 0) != 0);
}

void ReadTaperParH(TIniFile &ini) {
    ReadTaperPar(ini, "TParH", AppInformation.TaperParH);
}

void ReadTaperParL(TIniFile &ini) {
    ReadTaperPar(ini, "TParL", AppInformation.TaperParL);
}

void ReadRecentFiles(TIniFile &ini) {
    std::array<std::string, 5> names;
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = ini.ReadString("RecentFile", "File" + IntToStr(int64_t(i + 1)), "");
    std::lock_guard<std::mutex> lock(TextMutex);
    RecentFileNames = names;
}

int32_t ReadAxisValue(const TIniFile &ini, const char *section, const char *key, int32_t def, int32_t low,
                      int32_t high) {
    if (!ini.ValueExists(section, key))
        return def;
    int value = 0;
    const bool number = ini.TryReadInteger(section, key, value);
    const int32_t held =
        number ? std::clamp(value, std::max(low, -AxisReach), std::min(high, AxisReach)) : def;
    if (!number || held != value)
        logDamagedValue(Format("system : Settings value [%s] %s=%s damaged, %d used", section, key,
                               ini.ReadString(section, key, ""), held));
    return held;
}

TLockLimits ReadLockLimits(const TIniFile &ini) {
    TLockLimits limits;
    limits.Forward =
        MakeAxisCoor(ReadAxisValue(ini, "Lock", "XFor", 2000000), ReadAxisValue(ini, "Lock", "YFor", 2000000),
                     ReadAxisValue(ini, "Lock", "UFor", 80000), ReadAxisValue(ini, "Lock", "VFor", 80000),
                     ReadAxisValue(ini, "Lock", "ZFor", 500000));
    limits.Back =
        MakeAxisCoor(ReadAxisValue(ini, "Lock", "XBack", -10000), ReadAxisValue(ini, "Lock", "YBack", -10000),
                     ReadAxisValue(ini, "Lock", "UBack", -80000), ReadAxisValue(ini, "Lock", "VBack", -80000),
                     ReadAxisValue(ini, "Lock", "ZBack", -10000));
    limits.Mode = uint8_t(ini.ReadInteger("Lock", "Mode", 0));
    return limits;
}

void SendLockLimits(const TLockLimits &limits) {
    SendSoftLimits(limits.Forward, limits.Back, limits.Mode);
}

void ReadMachineSettings(TIniFile &ini) {
    AppInformation.MachineType = uint8_t(ini.ReadInteger("System", "Machine", 0));
    // Travels are distances from the zero, forward and backward: never below 0.
    TravelFor.X = ReadSettingValue(ini, "Travel", "XFor", 250000);
    TravelFor.Y = ReadSettingValue(ini, "Travel", "YFor", 320000);
    TravelFor.U = ReadSettingValue(ini, "Travel", "UFor", 10000);
    TravelFor.V = ReadSettingValue(ini, "Travel", "VFor", 10000);
    TravelFor.Z = ReadSettingValue(ini, "Travel", "ZFor", 200000);
    TravelBack.X = ReadSettingValue(ini, "Travel", "XBack", 0);
    TravelBack.Y = ReadSettingValue(ini, "Travel", "YBack", 0);
    TravelBack.U = ReadSettingValue(ini, "Travel", "UBack", 10000);
    TravelBack.V = ReadSettingValue(ini, "Travel", "VBack", 10000);
    TravelBack.Z = ReadSettingValue(ini, "Travel", "ZBack", 0);
    AppInformation.MoveSpeed[0] = uint8_t(ini.ReadInteger("System", "MoveSpeed1", 2));
    AppInformation.MoveSpeed[1] = uint8_t(ini.ReadInteger("System", "MoveSpeed2", 10));
    AppInformation.MoveSpeed[2] = uint8_t(ini.ReadInteger("System", "MoveSpeed3", 15));
    SetMoveSpeedUp(ini.ReadBool("System", "MoveSpeedUp", false));
    const int autoSet = ini.ReadInteger("System", "AutoSet", 0);
    SetAutoSet1(autoSet == 1);
    SetAutoSet2(autoSet == 2);
    SetCloudSwitch(ini.ReadBool("System", "CloudSwitch", false));
}

void ReadRunHours(TIniFile &ini) {
    RunHours = ReadSingle(ini, "DateTime", "Run", 0.0);
    CutHours = ReadSingle(ini, "DateTime", "Cut", 0.0);
    SparkHours = ReadSingle(ini, "DateTime", "Spark", 0.0);
    RunTickBase = GetTickCount();
}

void ReadMeterCalibration(TIniFile &ini) {
    MeterCalibration.V_OFF = uint16_t(ini.ReadInteger("Meter", "V_OFF", 0));
    MeterCalibration.A_OFF = uint16_t(ini.ReadInteger("Meter", "A_OFF", 0));
    MeterCalibration.V_SCALE = uint16_t(ini.ReadInteger("Meter", "V_SCALE", 0));
    MeterCalibration.A_SCALE = uint16_t(ini.ReadInteger("Meter", "A_SCALE", 0));
}

// ---- Writers of the main settings file -----------------------------------------------------

void WriteSystemSettings(TIniFile &ini) {
    int angle = 0, length = 0;
    GetClearPar(angle, length);
    ini.WriteInteger("Clear", "Angle", angle);
    ini.WriteInteger("Clear", "Len", length);
    ini.WriteInteger("System", "SizeOffset", GetSizeOffset());
    ini.WriteInteger("System", "PumpTime", GetPumpTime());
    ini.WriteInteger("System", "JumpSpeed", GetJumpSpeed());
    ini.WriteInteger("System", "ShortBackSpeed", GetShortBackSpeed());
    ini.WriteInteger("System", "WireRollPos", GetWireRollPos());
    ini.WriteInteger("System", "M00WireRollPos", GetM00WireRollPos());
    ini.WriteInteger("System", "WireCutPos", GetWireCutPos());
    ini.WriteFloat("Rotate", "Angle", GetOffRotateAngle());
    ini.WriteBool("Net", "AutoLink", GetAutoLink());
    ini.WriteBool("System", "TaperMode", GetTaperMode());
    ini.WriteBool("System", "ArcCornerSwitch", GetArcCornerSwitch());
    ini.WriteBool("System", "G00Flush", GetG00Flush());
    ini.WriteBool("System", "CloudSwitch", GetCloudSwitch());
    ini.WriteInteger("KWCut", "Height", GetKWCutHeight());
    ini.WriteInteger("System", "CloudMode", GetCloudMode());
    ini.WriteInteger("System", "CloudTime", int(GetCloudTime() / 1200u));
}

void WriteTaperPars(TIniFile &ini) {
    WriteTaperPar(ini, "TParH", AppInformation.TaperParH);
    WriteTaperPar(ini, "TParL", AppInformation.TaperParL);
}

void WriteRecentFiles(TIniFile &ini) {
    for (int i = 1; i <= 5; ++i)
        ini.WriteString("RecentFile", "File" + IntToStr(i), GetRecentFile(i));
}

void WriteRunHours(TIniFile &ini) {
    UpdateRunHours();
    ini.WriteFloat("DateTime", "Run", double(RunHours));
    ini.WriteFloat("DateTime", "Cut", double(CutHours));
    ini.WriteFloat("DateTime", "Spark", double(SparkHours));
}

void WritePowerFailState(TIniFile &ini, bool cutting) {
    ini.WriteString("PowerFailed", "FileName", cutting ? GetCutFile() : std::string());
    ini.WriteString("System", "PowerOff", DateTimeToStr(Now()));
}

// ---- Start-up and shut-down ----------------------------------------------------------------

void LoadGlobalSettings(const std::string &folder) {
    holdLog(true);
    SetAppPath(folder);
    RemoveOwnTempFiles();
    SetSaveFailureHandler(logFailedSave);
    SetInchMode(false);
    ResetReadyWatch();
    ReadInitEpar();
    ResetCutInfo();
    ClearCornerTables();

    bool normalClose = true;
    bool coorOk = true;
    bool unreadable = false;
    std::string keptAs;
    {
        TIniFile ini(MainIniName());
        // The damage rule of the setup tables: a file holding lines that are no settings (random
        // bytes, NUL bytes, another encoding) is not taken; it is kept aside and written afresh.
        unreadable = ini.Unreadable() || ini.StrayLines();
        if (unreadable)
            ini.Refuse();
        ReadSystemSettings(ini);
        ReadTaperParH(ini);
        ReadTaperParL(ini);
        AppInformation.TaperGeometry =
            CalcTaperGeometry(GetTaperMode() ? AppInformation.TaperParH : AppInformation.TaperParL);
        ReadRecentFiles(ini);
        ReadMachineSettings(ini);
        ReadUserCoors(ini);

        // Stays false until an orderly shut-down, so a crash or power loss is seen at the next start.
        normalClose = ini.ReadBool("System", "NormalClose", true);
        ini.WriteBool("System", "NormalClose", false);

        ReadRunHours(ini);
        coorOk = CheckAbsCoor(ini);
        ReadPowerFailedFile(ini);
        ReadMeterCalibration(ini);
        SetAxisAZero(ini.ReadInteger("System", "AxisAZero", 0) != 0);
        SetFanModeZero(ini.ReadInteger("System", "FanMode", 0) == 0);
        ini.UpdateFile();
        keptAs = ini.DamagedCopy();
    }

    ShowControllerModel();
    EnsureMdiFile(folder);
    LogPowerOn(folder);
    holdLog(false);
    CheckSettingsTables();
    TrimOptionFile(folder);
    // The system hot keys are blocked by the kiosk session on this platform, not by the program.

    if (!normalClose) {
        // A program interrupted by a power failure stays current with its resume files, so that
        // resume is offered; after any other abnormal end the last cut cannot be resumed safely.
        const std::string interrupted = GetCutFile();
        if (interrupted.empty()) {
            SetCutFile("");
            DropLastCutResume();
        } else {
            const std::string last = ReadLastCutFile();
            if (!last.empty() && !SameResumeFiles(last, interrupted))
                DeleteExitCutFiles(last);
        }
        ShowWarningMessage(MsgAbnormalClose,
                           "System abnormal closed, please go back to zero correction coordinate data.");
    }
    if (unreadable) {
        // Reported after the power-on line, so that the log keeps it.
        const std::string name = ExtractFileName(MainIniName());
        const std::string kept = keptAs.empty() ? std::string() : ExtractFileName(keptAs);
        WriteLog(Format("system : Settings file %s unreadable, defaults used%s", name,
                        kept.empty() ? std::string() : ", kept as " + kept));
        std::string text = "The settings file " + name + " cannot be read. Default settings are used";
        text += kept.empty() ? "." : "; the damaged file is kept as " + kept + ".";
        ShowWarningMessage(MsgSettingsUnreadable, text.c_str());
    }
    if (!coorOk)
        ShowWarningMessage(
            MsgCoordinateAbnormal,
            "Coordinate abnormal. Please use zero correction function to correct coordinate data.");

    SelectUserCoor(1);
    ReadClearnLenTable();
}

void LoadCompileSettings(const std::string &folder) {
    SetAppPath(folder);
    SetInchMode(true);
    ResetCutInfo();
    ReadInitEpar();
    {
        // Only read: nothing changed is written back.
        TIniFile ini(MainIniName());
        ReadSystemSettings(ini);
        ReadTaperParH(ini);
        ReadTaperParL(ini);
        ReadMachineSettings(ini);
    }
    TTaperPar par;
    GetTaperPar(par);
    SetTaperPar(par); // the taper geometry of the selected set
}

void SaveGlobalSettings(bool cutting) {
    TIniFile ini(MainIniName());
    if (TGlobalMachineLink *link = GetGlobalMachineLink())
        link->SaveCoordinates(ini);
    WriteUserCoors(ini);
    WriteSystemSettings(ini);
    WriteTaperPars(ini);
    WriteRecentFiles(ini);
    WriteRunHours(ini);
    WritePowerFailState(ini, cutting);
}

void SaveCloseState() {
    {
        TIniFile ini(MainIniName());
        ini.WriteBool("System", "NormalClose", true);
        ini.WriteBool("System", "AxisAZero", GetAxisAZero());
    }
    // The system hot keys are released by the kiosk session on this platform.
    LogShutDown(GetAppPath());
}

// ---- Other settings files ------------------------------------------------------------------

void ReadInitEpar() {
    const TIniFile ini(ResolvePath("InitEpar.ini"));
    TEparRecord &e = AppInformation.InitEpar;
    e.ENumber = int16_t(ini.ReadInteger("EParameter", "参数号", 999));
    e.W_Sp = uint16_t(ini.ReadInteger("EParameter", "丝速", 4));
    e.I_Max = uint16_t(ini.ReadInteger("EParameter", "电流", 2));
    e.Pul_On = uint16_t(ini.ReadInteger("EParameter", "脉宽", 12));
    e.P_Ratio = uint16_t(ini.ReadInteger("EParameter", "间隔比", 6));
    e.Voltage = uint16_t(ini.ReadInteger("EParameter", "电压", 100));
    e.Auxiliary = uint16_t(ini.ReadInteger("EParameter", "辅助", 0));
    e.Speed = uint16_t(ini.ReadInteger("EParameter", "速度", 7));
}

int32_t ReadZeroCoor(int axis) {
    if (axis != 0 && axis != 1)
        return 0;
    const TIniFile ini(MainIniName());
    return ReadSettingValue(ini, "Zero", axis == 0 ? "XZeroCoor" : "YZeroCoor", 0);
}

void ReadCornerTable(int section) {
    const std::unique_ptr<TIniFile> table =
        ReadSettingsTable(TSettingsTable::Corner, SettingsTableFile(TSettingsTable::Corner));
    const TIniFile &ini = *table;
    const std::string name = IntToStr(section);
    for (int i = 1; i <= 6; ++i) {
        CornerFirst[size_t(i)] = ini.ReadInteger(name, Format("r%dFirst", i), 0);
        CornerOther[size_t(i)] = ini.ReadInteger(name, Format("r%dOther", i), 0);
    }
}

void ReadClearnLenTable() {
    const std::unique_ptr<TIniFile> table =
        ReadSettingsTable(TSettingsTable::ClearnLen, SettingsTableFile(TSettingsTable::ClearnLen));
    const TIniFile &ini = *table;
    ClearnLenFirst[0] = ini.ReadInteger("Len", "G31First", 100);
    ClearnLenOther[0] = ini.ReadInteger("Len", "G31Other", 100);
    for (int i = 1; i <= 18; ++i) {
        ClearnLenFirst[size_t(i)] = ini.ReadInteger("Len", Format("a%dFirst", i), 100);
        ClearnLenOther[size_t(i)] = ini.ReadInteger("Len", Format("a%dOther", i), 100);
    }
}

int32_t GetCornerValue(int kind, double radiusMm) {
    static constexpr double upper[] = {0.15, 0.3, 0.5, 0.8, 1.2, 2.0};
    // Zero, negative and tiny radii fall into class 1; no class above 2 mm (nor for no number).
    if (!(radiusMm <= upper[5]))
        return 0;
    size_t cls = 1;
    while (radiusMm > upper[cls - 1])
        ++cls;
    return kind > 3 ? CornerFirst[cls] : CornerOther[cls];
}

int32_t GetClearnLen(int code, double angleDeg) {
    if (code == 999)
        return ClearnLenFirst[0];
    if (!(angleDeg > 0.0 && angleDeg < 180.0))
        return 0;
    static constexpr double upper[] = {10.01,  20.01,  30.01,  40.01,  50.01,  60.01,  70.01,  80.01, 90.01,
                                       100.01, 110.01, 120.01, 130.01, 140.01, 150.01, 160.01, 170.01};
    size_t cls = 1;
    while (cls <= 17 && angleDeg > upper[cls - 1])
        ++cls;
    return code > 3 ? ClearnLenFirst[cls] : ClearnLenOther[cls];
}

void SaveLastCutFile() {
    TIniFile ini(ResolvePath("Temp\\Last.Tmp"));
    ini.WriteString("LastCut", "FileName", GetCutFile());
}

std::string ReadLastCutFile() {
    const TIniFile ini(ResolvePath("Temp\\Last.Tmp"));
    return ini.ReadString("LastCut", "FileName", "");
}

void DropLastCutResume() {
    const std::string name = ReadLastCutFile();
    if (!name.empty())
        DeleteExitCutFiles(name);
}

void AddDefaultMdiLines(std::vector<std::string> &lines) {
    lines.push_back("(     W_Sp   I_Max   Pul_On    P_Ratio   Voltage   Auxiliary  Speed)");
    lines.push_back("E001= 004    002    012    006    100    000    007");
    lines.push_back("H000=0   H001=0  H002=0");
    lines.push_back("");
    lines.push_back("G92X0Y0");
    lines.push_back("");
    lines.push_back("M02");
}

void EnsureMdiFile(const std::string &folder) {
    const std::string name = InFolder(folder, "TRV3MDI.ISO");
    {
        std::lock_guard<std::mutex> lock(TextMutex);
        AppInformation.MdiFileName = name;
    }
    if (FileExists(name))
        return;
    std::vector<std::string> lines;
    AddDefaultMdiLines(lines);
    SaveTextLines(name, lines, true);
}

void TrimOptionFile(const std::string &folder) {
    const std::string name = InFolder(folder, "System\\Option.ini");
    // A damaged file stays as it is, kept for a look (and one far too large is not read at all).
    if (SettingsTableDamaged(TSettingsTable::Option,
                             TIniFile(name, [](std::string_view, std::string_view) { return false; })))
        return;
    std::vector<std::string> lines;
    if (!LoadTextLines(name, lines) || lines.size() <= OptionFileLimit)
        return;
    // Whole sections only: a section cut short would hand the code generator half a trace's
    // options. Lines before the first section go with it; the first section is kept even when it
    // is longer than the limit. A file without sections has nothing to break.
    std::vector<size_t> starts; // first line of each section
    for (size_t i = 0; i < lines.size(); ++i)
        if (IsSectionLine(lines[i]))
            starts.push_back(i);
    size_t keep = OptionFileKept;
    if (!starts.empty()) {
        keep = starts.size() > 1 ? starts[1] : lines.size();
        for (size_t k = 2; k <= starts.size(); ++k) {
            const size_t end = k < starts.size() ? starts[k] : lines.size();
            if (end > OptionFileKept)
                break;
            keep = end;
        }
    }
    if (keep >= lines.size())
        return;
    lines.resize(keep);
    SaveTextLines(name, lines, true);
}
