/*
 * Holds the machine settings, the state of the cut job, the recent files, the operating hours and
 * the travel limits in shared variables, and offers plain functions to read and change them.
 * On/off options are bits packed into atomic bytes, so one option can change without disturbing
 * its neighbours; file names are copied in and out under TextMutex instead. ResetCutInfo brings
 * the job variables to their working defaults, and the path, mirror and run flag functions then
 * adjust them. Requests to the machine go through one registered TGlobalMachineLink; while none is
 * set they do nothing or answer 0. Resume file names and the single-instance lock are both built
 * on the program's paths.
 */
#include "machine/Global.h"

#include "machine/GlobalData.h"
#include "machine/GlobalSettings.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace globaldata {

TAppInformation AppInformation;
TCutInformation CutInformation;
std::array<std::string, 5> RecentFileNames;
TAxisCoor TravelFor;
TAxisCoor TravelBack;
float RunHours = 0, CutHours = 0, SparkHours = 0;
uint32_t RunTickBase = 0;
TMeterCalibration MeterCalibration;
// Not recursive: a function that holds it must not call GetMdiFileName, GetCutFile or
// GetRecentFile, which lock it themselves.
std::mutex TextMutex;

// All zero is not a usable job state: the path scale is 0 and the soft limits are off until
// ResetCutInfo sets 1.0 and switches them on.
void ClearAll() {
    TAppInformation &a = AppInformation;
    a.MdiFileName.clear();
    a.TaperParH = a.TaperParL = TTaperPar{};
    a.TaperGeometry = TTaperGeometry{};
    a.ClearLen = a.SizeOffset = a.ShortBackSpeed = 0;
    a.OffRotateAngle = 0;
    a.MachineType = a.ClearAngle = a.PumpTime = a.JumpSpeed = a.G04Time = 0;
    a.OptionFlags1 = a.OptionFlags2 = a.OptionFlags3 = a.OptionFlags4 = 0;
    a.MoveSpeed = {};
    a.InitEpar = TEparRecord{};
    a.KWCutHeight = 0;
    {
        std::lock_guard<std::mutex> lock(TextMutex);
        CutInformation.FileName.clear();
        RecentFileNames = {};
    }
    CutInformation.CutType = 0;
    CutInformation.RunFlags = 0;
    CutInformation.PathScale = 0;
    CutInformation.PathAngle = 0;
    CutInformation.Ticks = 0;
    TravelFor = TravelBack = TAxisCoor{};
    RunHours = CutHours = SparkHours = 0;
    RunTickBase = 0;
    MeterCalibration = TMeterCalibration{};
}

} // namespace globaldata

using namespace globaldata;

// ---- Flag bits -----------------------------------------------------------------------------

bool GetFlagBit(uint8_t flags, unsigned bit) {
    // A bit number above 7 answers false. Example: flags 0x24, bit 5: 0x24 >> 5 is 1, so the
    // answer is true; bit 4 gives 2 & 1 = 0, false.
    return bit <= 7 && (flags >> bit) & 1u;
}

void SetFlagBit(uint8_t &flags, unsigned bit, bool value) {
    if (bit > 7)
        return;
    if (value)
        flags = uint8_t(flags | (1u << bit));
    else
        flags = uint8_t(flags & ~(1u << bit));
}

// The atomic form changes the byte in one step. A separate load and store could lose another
// thread's change to a different bit of the same byte.
void SetFlagBit(std::atomic<uint8_t> &flags, unsigned bit, bool value) {
    if (bit > 7)
        return;
    if (value)
        flags.fetch_or(uint8_t(1u << bit));
    else
        flags.fetch_and(uint8_t(~(1u << bit)));
}

namespace {

bool Bit(const std::atomic<uint8_t> &flags, unsigned bit) {
    return GetFlagBit(flags.load(), bit);
}

// Two bits of one byte changed in a single atomic step, so a concurrent write of another bit of
// the same byte is never lost.
void SetTwoBits(std::atomic<uint8_t> &flags, unsigned bitA, int valueA, unsigned bitB, int valueB) {
    // A negative value leaves its bit as it is, 0 clears it and any other value sets it.
    uint8_t old = flags.load();
    uint8_t next;
    // When another thread got in between, the failed exchange loads the byte's present value into
    // `old`, so `next` has to be built afresh from it on each pass. The weak form may also fail
    // without a reason, which the loop covers.
    do {
        next = old;
        if (valueA >= 0)
            SetFlagBit(next, bitA, valueA != 0);
        if (valueB >= 0)
            SetFlagBit(next, bitB, valueB != 0);
    } while (!flags.compare_exchange_weak(old, next));
}

// The three-valued options: `high` set -> 2, else `low` set -> 1, else 0. Setting 2 sets `high`
// and leaves `low`; 0 clears both; any other value clears `high` and sets `low`.
int GetTriple(const std::atomic<uint8_t> &flags, unsigned high, unsigned low) {
    // `high` is tested first, so a `low` bit left over from an earlier setting doesn't matter
    // while `high` is set.
    return Bit(flags, high) ? 2 : Bit(flags, low) ? 1 : 0;
}

void SetTriple(std::atomic<uint8_t> &flags, unsigned high, unsigned low, int value) {
    // Example: from 1 (only `low` set), value 2 leaves both bits set and reads as 2. Clearing
    // `high` alone would then read as 1 again, which is why 0 clears both.
    if (value == 2)
        SetTwoBits(flags, high, 1, low, -1);
    else if (value == 0)
        SetTwoBits(flags, high, 0, low, 0);
    else
        SetTwoBits(flags, high, 0, low, 1);
}

// Hours are summed as fractions and rounded only for the answer, so short periods still add up.
int RoundHours(float hours) {
    return int(Round(hours));
}

} // namespace

// ---- Taper sets ----------------------------------------------------------------------------

TTaperGeometry CalcTaperGeometry(const TTaperPar &p) {
    // G4 is calculated before G3 because G3 is what remains of it after G1 and G2. Example: HA 10,
    // HB 20, HC 100, HD 150, HP 50 give G1 = 30, G2 = 80, G4 = 200 and G3 = 200 - 30 - 80 = 90. HB
    // cancels out of G1 + G2, so it shifts the border between them but not G3.
    TTaperGeometry g;
    g.G1 = p.HA + p.HB;
    g.G2 = p.HC - p.HB;
    g.G4 = p.HD + p.HP;
    g.G3 = g.G4 - g.G1 - g.G2;
    return g;
}

void GetTaperPar(TTaperPar &par) {
    par = GetTaperMode() ? AppInformation.TaperParH : AppInformation.TaperParL;
}

// Writes the set of the taper mode in force and derives the geometry from it at once. SetTaperMode
// only flips the bit, so after a change of mode the geometry stays that of the last calculation
// until a set is stored again; set the mode first.
void SetTaperPar(const TTaperPar &par) {
    (GetTaperMode() ? AppInformation.TaperParH : AppInformation.TaperParL) = par;
    AppInformation.TaperGeometry = CalcTaperGeometry(par);
}

void GetTaperGeometry(TTaperGeometry &geometry) {
    geometry = AppInformation.TaperGeometry;
}

// ---- Option bits ---------------------------------------------------------------------------

#define QMT_FLAG(getter, setter, byte, bit)                                                                  \
    bool getter() {                                                                                          \
        return Bit(AppInformation.byte, bit);                                                                \
    }                                                                                                        \
    void setter(bool on) {                                                                                   \
        SetFlagBit(AppInformation.byte, bit, on);                                                            \
    }

// Each line below makes a getter and a setter for one bit. Options that share a byte can be set
// from different threads because the setter uses the atomic SetFlagBit.
QMT_FLAG(GetCutInCorner, SetCutInCorner, OptionFlags1, F1CutInCorner)
QMT_FLAG(GetArcIgnore, SetArcIgnore, OptionFlags1, F1ArcIgnore)
QMT_FLAG(GetAutoLink, SetAutoLink, OptionFlags1, F1AutoLink)
QMT_FLAG(GetTaperMode, SetTaperMode, OptionFlags2, F2TaperMode)
QMT_FLAG(GetMoveSpeedUp, SetMoveSpeedUp, OptionFlags2, F2MoveSpeedUp)
QMT_FLAG(GetCloudSwitch, SetCloudSwitch, OptionFlags2, F2CloudSwitch)
QMT_FLAG(GetOneKeyClear, SetOneKeyClear, OptionFlags2, F2OneKeyClear)
QMT_FLAG(GetArcCornerSwitch, SetArcCornerSwitch, OptionFlags2, F2ArcCornerSwitch)
QMT_FLAG(IsAutoSet2, SetAutoSet2, OptionFlags2, F2AutoSet2)
QMT_FLAG(GetInchMode, SetInchMode, OptionFlags3, F3InchMode)
QMT_FLAG(GetG00Flush, SetG00Flush, OptionFlags3, F3G00Flush)
QMT_FLAG(GetAxisAZero, SetAxisAZero, OptionFlags3, F3AxisAZero)
QMT_FLAG(GetCutPowerOn, SetCutPowerOn, OptionFlags3, F3CutPowerOn)
QMT_FLAG(IsAutoSet1, SetAutoSet1, OptionFlags3, F3AutoSet1)
QMT_FLAG(IsFanModeZero, SetFanModeZero, OptionFlags4, F4FanModeZero)
#undef QMT_FLAG

int GetWireRollPos() {
    return GetTriple(AppInformation.OptionFlags1, F1WireRollAtOnce, F1WireRollRight);
}
void SetWireRollPos(int value) {
    SetTriple(AppInformation.OptionFlags1, F1WireRollAtOnce, F1WireRollRight, value);
}
int GetM00WireRollPos() {
    return GetTriple(AppInformation.OptionFlags3, F3M00RollAtOnce, F3M00RollRight);
}
void SetM00WireRollPos(int value) {
    SetTriple(AppInformation.OptionFlags3, F3M00RollAtOnce, F3M00RollRight, value);
}
int GetWireCutPos() {
    return GetTriple(AppInformation.OptionFlags1, F1WireCutUp, F1WireCutOff);
}
void SetWireCutPos(int value) {
    SetTriple(AppInformation.OptionFlags1, F1WireCutUp, F1WireCutOff, value);
}

// Coded differently from the three-valued options: the pause bit decides whether there is a pause
// at all, and the G04 bit counts only while it is set.
int GetCutEndPause() {
    if (!Bit(AppInformation.OptionFlags2, F2CutEndPause))
        return 0;
    return Bit(AppInformation.OptionFlags2, F2CutEndG04) ? 2 : 1;
}

void SetCutEndPause(int value) {
    // Value 0 clears just the pause bit; the G04 bit may stay set since the getter then ignores
    // it. Values 1 and 2 write both bits, so no old G04 bit shows through.
    if (value == 0)
        SetTwoBits(AppInformation.OptionFlags2, F2CutEndPause, 0, F2CutEndG04, -1);
    else if (value == 1)
        SetTwoBits(AppInformation.OptionFlags2, F2CutEndPause, 1, F2CutEndG04, 0);
    else
        SetTwoBits(AppInformation.OptionFlags2, F2CutEndPause, 1, F2CutEndG04, 1);
}

// ---- Cut job -------------------------------------------------------------------------------

void IncCutTicks() {
    ++CutInformation.Ticks;
}

uint32_t GetCutTicks() {
    return CutInformation.Ticks.load();
}

// Leaves the job with type 1, scale 1.0, angle 0, forward direction, soft limits on and no
// mirroring bits. The tick counter and the hours are not touched.
void ResetCutInfo() {
    {
        std::lock_guard<std::mutex> lock(TextMutex);
        CutInformation.FileName.clear();
    }
    CutInformation.CutType = 1;
    CutInformation.PathScale = 1.0f;
    CutInformation.PathAngle = 0.0f;
    CutInformation.RunFlags = 0;
    SetG00Ignore(false);
    SetM01Ignore(false);
    SetCutRunning(false);
    SetOffAngleOn(false);
    SetSoftLimitOn(true);
    SetCutForward(true);
    SetMirrorMode(9);
}

int GetCutType() {
    return CutInformation.CutType.load();
}
void SetCutType(int value) {
    // Only 0 and 1 are stored; any other value counts as 1.
    CutInformation.CutType = (value == 0) ? 0 : 1;
}

// Stores the name in every case. The result tells whether a ".CUT" resume file exists for it, and
// is false for an empty name and for the MDI program, compared without regard to case.
bool SetCutFile(const std::string &name) {
    {
        // The lock ends with this block because GetMdiFileName below takes the same mutex and
        // would otherwise block forever.
        std::lock_guard<std::mutex> lock(TextMutex);
        CutInformation.FileName = name;
    }
    if (name.empty() || SameText(name, GetMdiFileName()))
        return false;
    return FileExists(ResolvePath(GetExitCutFileName(name, 0)));
}

void GetCutFile(std::string &name) {
    name = GetCutFile();
}

// Answers a copy made under the lock, so the caller can use it while another thread sets a new
// name.
std::string GetCutFile() {
    std::lock_guard<std::mutex> lock(TextMutex);
    return CutInformation.FileName;
}

double GetPathScale() {
    return CutInformation.PathScale.load();
}
void SetPathScale(double value) {
    // Kept in single precision: 0.1 comes back as about 0.1000000015, so don't compare the answer
    // with the value set for exact equality.
    CutInformation.PathScale = float(value);
}
double GetPathAngle() {
    return CutInformation.PathAngle.load();
}
void SetPathAngle(double value) {
    CutInformation.PathAngle = float(value);
}

#define QMT_RUNFLAG(getter, setter, bit)                                                                     \
    bool getter() {                                                                                          \
        return Bit(CutInformation.RunFlags, bit);                                                            \
    }                                                                                                        \
    void setter(bool on) {                                                                                   \
        SetFlagBit(CutInformation.RunFlags, bit, on);                                                        \
    }

QMT_RUNFLAG(GetG00Ignore, SetG00Ignore, RFG00Ignore)
QMT_RUNFLAG(GetM01Ignore, SetM01Ignore, RFM01Ignore)
QMT_RUNFLAG(GetCutForward, SetCutForward, RFCutForward)
QMT_RUNFLAG(GetSoftLimitOn, SetSoftLimitOn, RFSoftLimitOn)
QMT_RUNFLAG(IsCutRunning, SetCutRunning, RFCutRunning)
QMT_RUNFLAG(GetOffAngleOn, SetOffAngleOn, RFOffAngleOn)
#undef QMT_RUNFLAG

int GetMirrorMode() {
    // The two bits code four modes: low alone is 5, high alone 6, both 8, none 9.
    bool low = Bit(CutInformation.RunFlags, RFMirrorLow);
    bool high = Bit(CutInformation.RunFlags, RFMirrorHigh);
    if (high && low)
        return 8;
    if (high)
        return 6;
    if (low)
        return 5;
    return 9;
}

// A mode other than 5, 6 or 8 clears both bits and reads back as 9. Both bits change in one atomic
// step, so a switch from 5 to 6 never stores 8 or 9 on the way.
void SetMirrorMode(int mode) {
    int low = (mode == 5 || mode == 8) ? 1 : 0;
    int high = (mode == 6 || mode == 8) ? 1 : 0;
    SetTwoBits(CutInformation.RunFlags, RFMirrorLow, low, RFMirrorHigh, high);
}

// ---- Settings values -----------------------------------------------------------------------

void GetClearPar(int &angle, int &length) {
    angle = AppInformation.ClearAngle;
    length = AppInformation.ClearLen;
}

void SetClearPar(int angle, int length) {
    // The angle must fit 0..255 and the length 0..65535, as the casts keep only the low bits: an
    // angle of 300 would be stored as 44.
    AppInformation.ClearAngle = uint8_t(angle);
    AppInformation.ClearLen = uint16_t(length);
}

int GetSizeOffset() {
    return AppInformation.SizeOffset;
}
int GetPumpTime() {
    return AppInformation.PumpTime;
}
void SetPumpTime(int seconds) {
    AppInformation.PumpTime = uint8_t(seconds);
}
int GetJumpSpeed() {
    return AppInformation.JumpSpeed;
}
void SetJumpSpeed(int level) {
    AppInformation.JumpSpeed = uint8_t(level);
}
int GetShortBackSpeed() {
    return AppInformation.ShortBackSpeed;
}
void SetShortBackSpeed(int value) {
    AppInformation.ShortBackSpeed = uint16_t(value);
}
double GetOffRotateAngle() {
    return AppInformation.OffRotateAngle;
}
void SetOffRotateAngle(double degrees) {
    AppInformation.OffRotateAngle = float(degrees);
}
int GetMachineType() {
    return AppInformation.MachineType;
}
int32_t GetKWCutHeight() {
    return AppInformation.KWCutHeight;
}
int GetG04Time() {
    return AppInformation.G04Time;
}
void SetG04Time(int seconds) {
    AppInformation.G04Time = uint8_t(seconds);
}
void GetInitEpar(TEparRecord &epar) {
    epar = AppInformation.InitEpar;
}
int GetMeterV(int kind) {
    return kind == 0 ? MeterCalibration.V_OFF : MeterCalibration.V_SCALE;
}
int GetMeterA(int kind) {
    return kind == 0 ? MeterCalibration.A_OFF : MeterCalibration.A_SCALE;
}
void GetTravelFor(TAxisCoor &coor) {
    coor = TravelFor;
}
void GetTravelBack(TAxisCoor &coor) {
    coor = TravelBack;
}
void GetAppPath(std::string &path) {
    // Calls the overload without arguments, so this is no recursion.
    path = GetAppPath();
}

void GetMdiFileName(std::string &name) {
    name = GetMdiFileName();
}

std::string GetMdiFileName() {
    std::lock_guard<std::mutex> lock(TextMutex);
    return AppInformation.MdiFileName;
}

int GetMoveSpeed(int level) {
    // Levels 2 to 4 map to entries 0 to 2, so level 3 answers MoveSpeed[1]; any other level
    // answers 0.
    if (level >= 2 && level <= 4)
        return AppInformation.MoveSpeed[size_t(level - 2)];
    return 0;
}

void SetAxisExchange(bool) {}
bool GetAxisExchange() {
    return false;
}

// ---- Recent files --------------------------------------------------------------------------

void GetRecentFile(int index, std::string &name) {
    name = GetRecentFile(index);
}

std::string GetRecentFile(int index) {
    // Positions count from 1, the newest, to 5; outside that range the answer is an empty string.
    if (index < 1 || index > 5)
        return {};
    std::lock_guard<std::mutex> lock(TextMutex);
    return RecentFileNames[size_t(index - 1)];
}

// Moves the name to the front. Example: with A, B, C and two empty slots, adding "b" drops slot 1
// and gives b, A, C; adding D instead uses the empty slot 3 and gives D, A, B, C. In a full list
// without a match the oldest name goes. The new spelling replaces the old one.
void AddRecentFile(const std::string &name) {
    std::lock_guard<std::mutex> lock(TextMutex);
    const std::string key = UpperCase(name);
    size_t found = RecentFileNames.size(); // the slot to drop: the match, or the last one
    for (size_t i = 0; i < RecentFileNames.size(); ++i) {
        // An empty slot ends the search because names fill the list from the front without gaps.
        if (RecentFileNames[i].empty() || UpperCase(RecentFileNames[i]) == key) {
            found = i;
            break;
        }
    }
    if (found == RecentFileNames.size())
        found = RecentFileNames.size() - 1;
    // Runs from the dropped slot down to the front, so each name is copied on before its slot is
    // overwritten.
    for (size_t i = found; i > 0; --i)
        RecentFileNames[i] = RecentFileNames[i - 1];
    RecentFileNames[0] = name;
}

// ---- Hours ---------------------------------------------------------------------------------

int UpdateRunHours() {
    // Adds the time since the last call, so calls may come at any interval shorter than the tick
    // counter's wrap of about 49.7 days.
    uint32_t now = GetTickCount();
    // The unsigned difference stays right across one wrap: base 0xFFFFFF00 and now 0x100 give
    // 0x200, or 512 ms. One hour is 3600000 ms.
    RunHours += float(double(uint32_t(now - RunTickBase)) / 3600000.0);
    // Moves the base to the same reading used above, so no time is counted twice or lost between
    // calls.
    RunTickBase = now;
    return RoundHours(RunHours);
}

void AddCutSparkMinutes(double cutMinutes, double sparkMinutes) {
    // Adds to the totals: 90 minutes raise the hours by 1.5.
    CutHours += float(cutMinutes / 60.0);
    SparkHours += float(sparkMinutes / 60.0);
}

int GetRunHours() {
    return RoundHours(RunHours);
}
int GetCutHours() {
    return RoundHours(CutHours);
}
int GetSparkHours() {
    return RoundHours(SparkHours);
}

void ResetRunHours() {
    RunHours = CutHours = SparkHours = 0;
    // Without a new base the next UpdateRunHours would add the time from before the reset.
    RunTickBase = GetTickCount();
}

// ---- Soft limits ---------------------------------------------------------------------------

int CheckSoftLimit(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Point 1 must be the lower corner and point 2 the upper one, since each is tested against one
    // end of the travel only. A position exactly on a limit is allowed.
    if (!GetSoftLimitOn())
        return 0;
    // 26 reports X and 27 reports Y. Later tests overwrite earlier ones, so with several limits
    // passed the last one counts: y1 too low together with x2 too high answers 26.
    int result = 0;
    if (x1 < TravelBack.X)
        result = 26;
    if (y1 < TravelBack.Y)
        result = 27;
    if (x2 > TravelFor.X)
        result = 26;
    if (y2 > TravelFor.Y)
        result = 27;
    return result;
}

namespace {
std::atomic<TGlobalMachineLink *> machineLink{nullptr};
}

// Keeps only the pointer and never deletes it, so the link must outlive its registration. Null
// unregisters it.
void SetGlobalMachineLink(TGlobalMachineLink *link) {
    machineLink = link;
}
TGlobalMachineLink *GetGlobalMachineLink() {
    return machineLink.load();
}

int CheckWorkAreaWithDriver(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Loaded once into a local, so the test and the call use the same pointer even when another
    // thread changes the link.
    TGlobalMachineLink *link = machineLink.load();
    return link ? link->TestSoftLimits(MakeAxisCoor(x1, y1, x2, y2, 0)) : 0;
}

void SendSoftLimits(const TAxisCoor &forward, const TAxisCoor &back, uint8_t mode) {
    if (TGlobalMachineLink *link = machineLink.load())
        link->SetSoftLimits(forward, back, mode);
}

// ---- Machine and driver --------------------------------------------------------------------

void GetMachineModelName(std::string &name) {
    // The machine type is the index, so the order is fixed: type 3 is "KW31", type 4 "KT21L". A
    // new name belongs at the end, with the bound of 12 raised to match; types beyond the table
    // are shown as "KT21".
    static const char *const names[] = {"KT21",  "KT22",  "KT23",   "KW31", "KT21L", "KT21C",
                                        "KT22C", "KT23C", "KR21UP", "KT24", "KT22L", "KR22UP"};
    int type = GetMachineType();
    name = (type >= 0 && type < 12) ? names[type] : "KT21";
}

void ReloadMachineSettings() {
    const std::string iniName = ResolvePath("JQVidu.ini");
    {
        // The block destroys this ini object before the link is given the same file by name.
        TIniFile ini(iniName);
        ReadMachineSettings(ini);
        ReadMeterCalibration(ini);
    }
    if (TGlobalMachineLink *link = machineLink.load())
        link->LoadMotorSettings(iniName);
}

void UploadPitchTables() {
    if (TGlobalMachineLink *link = machineLink.load())
        link->LoadPitchTables(GetAppPath());
}

int GetHardwareVersion() {
    TGlobalMachineLink *link = machineLink.load();
    // Takes the low three bits read at 0x228, the address TEparPort also uses for its current
    // switches. A reading of 0xFD gives 5; the range is 0..7, and 0 also stands for no link.
    return link ? (link->ReadPort(0x228) & 7) : 0;
}

void GetFileDateVersion(const std::string &fileName, std::string &text) {
    text.clear();
    struct stat st {};
    // A file that can't be queried leaves the text empty.
    if (stat(ResolvePath(fileName).c_str(), &st) != 0)
        return;
    TDateParts d = DecodeDateTime(UnixToDateTime(int64_t(st.st_mtime)));
    // The year becomes a letter, with A for 2010, and the time the minute of the day. Example: 7
    // March 2024, 14:05 gives 2024 - 2010 + 65 = 79, 'O', and 14 * 60 + 5 = 845, so "O-03-07.845".
    text = Format("%s-%.2d-%.2d.%d", std::string(1, char(d.Year - 2010 + 65)), d.Month, d.Day,
                  d.Hour * 60 + d.Minute);
}

void GetDriverVersion(std::string &text) {
    text = "No Driver";
}

// ---- Resume file names ---------------------------------------------------------------------

void GetExitCutFileName(const std::string &program, int kind, std::string &path) {
    static const char *const extensions[] = {".CUT", ".DAT", ".DAC", ".DAR"};
    std::string base = SafeFileName(program);
    // Kinds 0 to 3 replace the program's extension, kind 1 with ".DAT" for example; any other kind
    // keeps it. Only the name is built, and no file is created or looked for.
    if (kind >= 0 && kind <= 3)
        base = ChangeFileExt(base, extensions[kind]);
    path = ResolvePath("ExitCut\\" + base);
}

std::string GetExitCutFileName(const std::string &program, int kind) {
    std::string path;
    GetExitCutFileName(program, kind, path);
    return path;
}

// ---- Single instance -----------------------------------------------------------------------

intptr_t CreateInstanceAtom() {
    // Answers 0 when the file can't be opened or another instance holds the lock. The lock, not
    // the file's existence, marks a running instance: the system drops it when the process ends,
    // even after a crash, so a leftover file does no harm.
    const std::string lockName = GetAppPath() + "QMT_PVM2_APP_ATOM_INFO.lock";
    // O_CLOEXEC keeps the descriptor out of programs started from here, which would otherwise hold
    // the lock after this one has closed.
    int fd = open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return 0;
    // LOCK_NB makes a second instance fail at once instead of waiting for the first to end.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return 0;
    }
    // Shifted by one because descriptor 0 is valid while 0 means failure here: descriptor 3 is
    // answered as 4.
    return intptr_t(fd) + 1;
}

void DeleteInstanceAtom(intptr_t atom) {
    // Closing the descriptor releases the lock; the file itself stays. Pass each value once only,
    // since the system may reuse the descriptor number for another file.
    if (atom != 0)
        close(int(atom - 1));
}
