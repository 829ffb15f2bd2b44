/*
 * Keeps the machine's state across program runs and watches the machine while it runs. Positions,
 * start points and the cut history go to files found through ResolvePath, and the resume functions
 * read them back for the program named by GetCutFile. Two small static records carry the watches:
 * one counts calls of CheckPowerFail and feeds the driver's ready delay, the other counts calls of
 * CheckCoorWatch to find an axis that does not move. Both measure time in calls, so their periods
 * depend on how regularly the caller ticks them.
 */
#include "machine/MachineState.h"

#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/GlobalSettings.h"
#include "machine/Hardware.h"
#include "machine/LogUnit.h"
#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "platform/DateTime.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

// Handed to posix_spawnp so that the power-off command inherits this program's environment.
extern char **environ;

using namespace globaldata;

namespace {

struct TReadyWatch {
    std::atomic<uint8_t> GoodSamples{0}; // 0..4; the driver thread reads it for the ready delay
    // Runs from 1 to 50 and then restarts at 0.
    uint16_t Ticks = 0;
    // Latch that limits the not-ready answer to one per outage; a good sample releases it.
    uint8_t NotReadyReported = 0;
};

TReadyWatch readyWatch;

constexpr uint8_t ReadySamplesWanted = 4;
// Charged for each good sample still wanted: with 1 of 4 seen, the delay is 3 * 1000 = 3000 ms.
constexpr uint32_t ReadyDelayPerSample = 1000; // milliseconds
constexpr uint16_t ReadySampleTicks = 10;
// A multiple of ReadySampleTicks, so restarting the counter here keeps the readiness samples
// evenly 10 calls apart.
constexpr uint16_t PowerSampleTicks = 50;

// The defaults are the disarmed state, which StopCoorWatch restores by assigning a new record. The
// fields are plain, without lock or atomic, so arming, checking and stopping belong on one thread.
struct TCoorWatch {
    bool Armed = false;
    int Axis = 10; // 10: none
    int Ticks = 0;
    int Period = 100;
    int32_t Value = 0;
};

TCoorWatch coorWatch;

constexpr int64_t TravelMargin = 10000; // micrometres beyond the travel limits still accepted

const char *const CoorBackupName = "CoorBak.dat";
const char *const StartCoorName = "ExitCut\\StartCoor.dat";
const std::string Utf8Bom = "\xEF\xBB\xBF";
const char *const CutHistoryName = "CutFile.txt";
const char *const DefaultPowerOffCommand = "systemctl poweroff";
// Real-time bound of the wait for the power-off command; a command that runs on is left running.
constexpr auto PowerOffWait = std::chrono::seconds(5);

// The driver's position; zeros without the machine objects.
TAxisCoor currentPosition() {
    TAxisCoor coor;
    if (TWdmDriver *driver = MachineDriver())
        driver->GetPosition(coor);
    return coor;
}

// Only a file of exactly AxisCoorBytes counts. A missing, cut or overlong one gives false and
// leaves `coor` untouched.
bool ReadCoorBackup(TAxisCoor &coor) {
    std::string bytes;
    if (!ReadFileBytes(ResolvePath(CoorBackupName), bytes) || bytes.size() != size_t(AxisCoorBytes))
        return false;
    coor = AxisCoorFromBytes(reinterpret_cast<const uint8_t *>(bytes.data()));
    return true;
}

// Compares one `[AbsCoor]` value with the backup and takes the backup's value when they differ.
bool SyncAbsValue(TIniFile &ini, const char *key, int def, bool haveBackup, int32_t backup, int32_t &value) {
    // Without a backup the ini value, or `def` when the key is missing, stands and counts as
    // correct. With one, the backup wins: ini 300000 against backup 250000 writes 250000 to the
    // ini and answers false.
    value = ini.ReadInteger("AbsCoor", key, def);
    if (!haveBackup || value == backup)
        return true;
    ini.WriteInteger("AbsCoor", key, backup);
    value = backup;
    return false;
}

// Both bounds are exclusive: with limits 0 and 500000, -9999 and 509999 pass while -10000 and
// 510000 do not. The sums are done in 64 bits so that limits near the int32 range cannot overflow.
bool InTravel(int32_t value, int32_t back, int32_t forward) {
    return int64_t(value) > int64_t(back) - TravelMargin && int64_t(value) < int64_t(forward) + TravelMargin;
}

// The five axis keys of a section.
TAxisCoor readAxisKeys(const TIniFile &ini, const char *section, const char *const keys[5]) {
    return MakeAxisCoor(ini.ReadInteger(section, keys[0], 0), ini.ReadInteger(section, keys[1], 0),
                        ini.ReadInteger(section, keys[2], 0), ini.ReadInteger(section, keys[3], 0),
                        ini.ReadInteger(section, keys[4], 0));
}

// Parses in 64 bits first, so a number beyond int32 is refused rather than wrapped. `value`
// changes only on success.
bool int32Line(const std::string &line, int32_t &value) {
    int64_t v = 0;
    if (!TryStrToInt(line, v) || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}

std::vector<std::string> loadLines(const char *name) {
    std::vector<std::string> lines;
    const std::string path = ResolvePath(name);
    if (FileExists(path))
        LoadTextLines(path, lines);
    return lines;
}

std::vector<TStartCoorEntry> loadStartCoor() {
    std::vector<std::string> lines;
    std::string bytes;
    const std::string path = ResolvePath(StartCoorName);
    // Byte for byte: a program name is matched as it was stored.
    if (FileExists(path) && ReadFileBytes(path, bytes))
        SplitRawLines(bytes, lines);
    return ParseStartCoorLines(lines);
}

// Names are kept as raw bytes, so an entry may be in GBK. Conversion is tried only when the bytes
// are not valid UTF-8; otherwise a UTF-8 name could be misread as GBK and match the wrong program.
bool sameEntryName(const std::string &stored, const std::string &name) {
    return stored == name || (!IsValidUtf8(stored) && GbkToValidUtf8(stored) == name);
}

// No driver, or a driver without a device, counts as simulated too. PowerOffComputer relies on
// this to leave a computer without a machine running.
bool usesSimulatedCard(const TWdmDriver *driver) {
    const TDeviceLink *device = driver ? driver->Device() : nullptr;
    return !device || dynamic_cast<const TSimulatedCard *>(device) != nullptr;
}

} // namespace

// ---- Axis backup -----------------------------------------------------------------------------

void SaveCoorBackup() {
    // Without a driver or a readable position the previous backup stays, instead of being replaced
    // by zeros.
    TWdmDriver *driver = MachineDriver();
    TAxisCoor position;
    if (!driver || !driver->GetPosition(position))
        return;
    uint8_t bytes[AxisCoorBytes];
    AxisCoorToBytes(position, bytes);
    WriteFileAtomic(ResolvePath(CoorBackupName),
                    std::string_view(reinterpret_cast<const char *>(bytes), sizeof bytes));
}

bool CheckAbsCoor(TIniFile &ini) {
    TAxisCoor backup;
    const bool haveBackup = ReadCoorBackup(backup);
    // False means that some value had to be corrected or lies outside the travel. `&=` does not
    // short-circuit, so the remaining axes are still synchronised after a first failure. X and Y
    // are tested against the travel after the correction, U and V are only synchronised, and Z is
    // not looked at.
    bool ok = true;
    int32_t value = 0;
    ok &= SyncAbsValue(ini, "X", 300000, haveBackup, backup.X, value);
    ok &= InTravel(value, TravelBack.X, TravelFor.X);
    ok &= SyncAbsValue(ini, "Y", 200000, haveBackup, backup.Y, value);
    ok &= InTravel(value, TravelBack.Y, TravelFor.Y);
    ok &= SyncAbsValue(ini, "U", 0, haveBackup, backup.U, value);
    ok &= SyncAbsValue(ini, "V", 0, haveBackup, backup.V, value);
    return ok;
}

void ReadPowerFailedFile(TIniFile &ini) {
    const std::string name = ini.ReadString("PowerFailed", "FileName", "");
    // A program that no longer exists is not selected; the current cut file then stays as it was.
    if (!name.empty() && FileExists(ResolvePath(name)))
        SetCutFile(name);
}

// ---- Resume files of a program ------------------------------------------------------------------

void DeleteExitCutFiles(const std::string &program) {
    if (SafeFileName(program).empty())
        return;
    for (int kind : {0, 1}) {
        const std::string path = GetExitCutFileName(program, kind);
        if (FileExists(path))
            DeleteFile(path); // synced: a power cut must not bring a resume file back
    }
}

void ReadExitCutOptions(const std::string &program) {
    // Manual input (the MDI file) never takes over stored options. Here and when no resume file
    // exists, the current settings stay untouched; once a file is found, each key it lacks sets
    // its default instead.
    if (SafeFileName(program).empty() || SameText(program, GetMdiFileName()))
        return;
    const std::string path = GetExitCutFileName(program, 0);
    if (!FileExists(path))
        return;
    const TIniFile ini(path);
    SetCutForward(ini.ReadBool("IsoPath", "CutForward", true));
    // Held in single precision: a value beyond it is damage, not a scale.
    SetPathScale(ReadSingle(ini, "IsoPath", "Scale", 1.0));
    SetPathAngle(ReadSingle(ini, "IsoPath", "Rotate", 0.0));
    SetMirrorMode(ini.ReadInteger("IsoPath", "Mirror", 9));
    SetCutInCorner(ini.ReadBool("IsoPath", "CutInCorner", false));
    SetArcIgnore(ini.ReadBool("IsoPath", "ArcIgnore", true));
    ShowCutRunTime(true, ini.ReadInteger("ExitData", "RunTime", 0));
    // The key names do not follow the displays: RunTime feeds the cut time and CutTime the spark
    // time.
    ShowCutSparkTime(true, ini.ReadInteger("ExitData", "CutTime", 0));
}

// Picks one of three sources: the driver's position when no usable program is set, the start point
// list when `fromBackup` is true, otherwise the program's own resume file, where a missing key
// reads as 0.
void GetCutStartCoor(bool fromBackup, TAxisCoor &coor) {
    const std::string name = GetCutFile();
    if (SafeFileName(name).empty()) {
        coor = currentPosition();
        return;
    }
    if (fromBackup) {
        ReadStartCoorBackup(name, coor);
        return;
    }
    static const char *const keys[5] = {"X", "Y", "U", "V", "Z"};
    coor = readAxisKeys(TIniFile(GetExitCutFileName(name, 0)), "StartCoor", keys);
}

// Reads the same resume file as GetCutStartCoor, but without a usable program the answer is zero
// on all axes, not the current position.
void GetWireBreakRef(TAxisCoor &coor) {
    const std::string name = GetCutFile();
    if (SafeFileName(name).empty()) {
        coor = TAxisCoor{};
        return;
    }
    static const char *const keys[5] = {"RefX", "RefY", "RefU", "RefV", "RefZ"};
    coor = readAxisKeys(TIniFile(GetExitCutFileName(name, 0)), "WireBreak", keys);
}

// ---- Start points of the last cuts ----------------------------------------------------------------

std::vector<TStartCoorEntry> ParseStartCoorLines(const std::vector<std::string> &lines) {
    std::vector<TStartCoorEntry> entries;
    int64_t number = 0;
    for (size_t i = 0; i < lines.size();) {
        const std::string &name = lines[i];
        // A record starts at a line that is neither blank nor a number. Stray values left by a
        // damaged record are passed over here until the next name.
        if (Trim(name).empty() || TryStrToInt(name, number)) {
            ++i;
            continue;
        }
        int32_t v[5];
        size_t k = 0;
        // Stops at the first line that is no int32 or at the end of the list; `v` is filled only
        // up to `k`, so it is used only when `k` reaches 5.
        while (k < 5 && i + 1 + k < lines.size() && int32Line(lines[i + 1 + k], v[k]))
            ++k;
        if (k < 5) {
            // Steps to the line that failed, not past it. For "A", "1", "2", "B" the count is 2,
            // so `i` moves on by 3 and "B" is tried as a name.
            i += 1 + k; // cut short or damaged: the next name may follow at once
            continue;
        }
        entries.push_back({name, MakeAxisCoor(v[0], v[1], v[2], v[3], v[4])});
        i += StartCoorEntryLines;
    }
    return entries;
}

void ReadStartCoorBackup(const std::string &name, TAxisCoor &coor) {
    for (const TStartCoorEntry &e : loadStartCoor()) {
        if (sameEntryName(e.Name, name)) {
            coor = e.Coor;
            return;
        }
    }
    // No entry for this program: the place where the machine stands now serves as its start point.
    coor = currentPosition();
}

void SaveStartCoor(const TAxisCoor &start) {
    const std::string name = GetCutFile();
    // A name that would break the line structure of the file, or read as a number, is not stored.
    int64_t number = 0;
    if (SafeFileName(name).empty() || name.find_first_of("\r\n") != std::string::npos || Trim(name).empty() ||
        TryStrToInt(name, number))
        return;
    std::vector<TStartCoorEntry> entries = loadStartCoor();
    auto it = std::find_if(entries.begin(), entries.end(),
                           [&](const TStartCoorEntry &e) { return sameEntryName(e.Name, name); });
    // A known program keeps its place in the list and its stored name bytes; only the coordinates
    // change. New programs go to the end, so the front of the list is what gets dropped.
    if (it != entries.end()) {
        it->Coor = start;
    } else {
        // Leaves one entry fewer than the limit, making room for the new one. Were the limit 10, a
        // list of 12 would shrink to the last 9 and end at 10. This also trims a file that was
        // already too long.
        if (entries.size() >= size_t(StartCoorMaxEntries))
            entries.erase(entries.begin(), entries.end() - (StartCoorMaxEntries - 1));
        entries.push_back({name, start});
    }
    std::vector<std::string> lines;
    lines.reserve(entries.size() * StartCoorEntryLines);
    for (const TStartCoorEntry &e : entries) {
        lines.push_back(e.Name);
        // The order X, Y, U, V, Z must match the order in which ParseStartCoorLines passes its
        // values to MakeAxisCoor.
        for (int32_t value : {e.Coor.X, e.Coor.Y, e.Coor.U, e.Coor.V, e.Coor.Z})
            lines.push_back(IntToStr(value));
    }
    // A reader takes a byte order mark off the file's start: a first name that begins with those
    // bytes keeps them behind one more.
    if (!lines.empty() && lines.front().rfind(Utf8Bom, 0) == 0)
        lines.front().insert(0, Utf8Bom);
    const std::string path = ResolvePath(StartCoorName);
    ForceDirectories(ExtractFilePath(path));
    SaveTextLines(path, lines, true);
}

// ---- Cut history ----------------------------------------------------------------------------

void AppendCutHistory(int cutMinutes, int sparkMinutes, double lengthMm) {
    std::vector<std::string> lines = loadLines(CutHistoryName);
    // Drops one record, the six lines pushed below, from the front. The test comes before the
    // append, so the file may exceed the limit by up to six lines and then keeps its length. A
    // change to the record's line count must be made here as well, and the limit must stay at 5 or
    // more for the erase to be in range.
    if (lines.size() > size_t(CutHistoryMaxLines))
        lines.erase(lines.begin(), lines.begin() + 6);
    lines.push_back(GetCutFile());
    lines.push_back(Format("Cut time : %d (min)", cutMinutes));
    lines.push_back(Format("Spark time : %d (min)", sparkMinutes));
    lines.push_back(Format("Cut file length : %.1f (mm)", lengthMm));
    lines.push_back(DateTimeToStr(Now()));
    lines.push_back("");
    SaveTextLines(ResolvePath(CutHistoryName), lines, true);
}

// ---- Power and readiness watch ----------------------------------------------------------------

void ResetReadyWatch() {
    // From here GetReadyDelay answers 4000 ms again, and it takes 40 calls of CheckPowerFail with
    // good samples to bring it to 0.
    readyWatch.GoodSamples = 0;
    readyWatch.Ticks = 0;
    readyWatch.NotReadyReported = 0;
}

int CheckPowerFail() {
    if (const THardware *hardware = MachineHardware())
        return CheckPowerFail(*hardware);
    // Without the machine objects, an unlinked THardware supplies its neutral answers and the
    // counters run on as usual.
    const THardware unwired;
    return CheckPowerFail(unwired);
}

// Answers 0 for nothing to report, 1 for power missing, 2 for the controller no longer ready.
// Readiness is sampled on every 10th call and power on every 50th. A lasting power loss is
// answered again at each power sample, a lasting not-ready state only once.
int CheckPowerFail(const THardware &hardware) {
    int answer = 0;
    ++readyWatch.Ticks;
    if (readyWatch.Ticks % ReadySampleTicks == 0) {
        if (hardware.IsReady()) {
            // Holds the count at 4. Test and increment are two separate steps, so only one thread
            // may call this function and ResetReadyWatch; other threads may only read.
            if (readyWatch.GoodSamples.load() < ReadySamplesWanted)
                ++readyWatch.GoodSamples;
            readyWatch.NotReadyReported = 0;
        } else {
            // One bad sample discards all the good ones, so the full settling time starts over.
            readyWatch.GoodSamples = 0;
            if (!readyWatch.NotReadyReported) {
                answer = 2;
                readyWatch.NotReadyReported = 1;
            }
        }
    }
    if (readyWatch.Ticks >= PowerSampleTicks) {
        // On the 50th call both samples fall together, and a power failure replaces a not-ready
        // answer.
        if (!hardware.IsPowerPresent())
            answer = 1;
        readyWatch.Ticks = 0;
    }
    return answer;
}

uint32_t GetReadyDelay() {
    // Read once, so that the comparison and the subtraction see the same count while another
    // thread may be changing it.
    const uint8_t good = readyWatch.GoodSamples.load();
    return good >= ReadySamplesWanted ? 0 : (ReadySamplesWanted - good) * ReadyDelayPerSample;
}

// Splits at blanks and tabs; either kind of quote groups text and is itself removed. There is no
// escape character. For example, sh -c "echo 'a b'" gives the words sh, -c and echo 'a b', the
// inner quotes being plain text. A quote left open runs to the end of the command.
std::vector<std::string> SplitCommandLine(std::string_view command) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word, which is kept as an argument, from a run of blanks, which adds
    // no word.
    bool inWord = false;
    char quote = 0;
    for (char c : command) {
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                word += c;
        } else if (c == '"' || c == '\'') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

// True means that the command was started or deliberately skipped, not that it succeeded: its exit
// status is not examined.
bool PowerOffComputer() {
    if (usesSimulatedCard(MachineDriver())) {
        WriteLog("system : PowerOff skipped, no machine card");
        return true;
    }
    const std::string command =
        TIniFile(ResolvePath("JQVidu.ini")).ReadString("System", "PowerOffCommand", DefaultPowerOffCommand);
    std::vector<std::string> words = SplitCommandLine(command);
    if (words.empty()) {
        WriteLog("system : PowerOff command empty");
        return false;
    }
    // Points into the strings of `words`, which must not be changed or freed before the spawn. The
    // closing null pointer marks the end of the arguments.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Runs the program directly, looked up through PATH and without a shell, so pipes, && or
    // variables in the ini entry are passed on as ordinary arguments. The error comes back as the
    // return value, not in errno.
    const int error = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        WriteLog(Format("system : PowerOff command failed to start: %s", command));
        return false;
    }
    WriteLog(Format("system : PowerOff %s", command));
    // Reaps the command when it ends soon; the shut-down goes on either way.
    const auto deadline = std::chrono::steady_clock::now() + PowerOffWait;
    while (std::chrono::steady_clock::now() < deadline) {
        const pid_t done = waitpid(pid, nullptr, WNOHANG);
        // waitpid answers 0 while the command still runs, which leads to another 10 ms pause. A
        // failure other than an interrupted call means there is nothing left to wait for.
        if (done == pid || (done < 0 && errno != EINTR))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// ---- Stall watch of move scripts ----------------------------------------------------------------

void StartCoorWatch(int axis, int period, const TAxisCoor &position) {
    coorWatch.Armed = true;
    coorWatch.Ticks = 0;
    coorWatch.Axis = axis;
    coorWatch.Period = period;
    // Position at the moment of arming; later checks compare with this value and never refresh it.
    coorWatch.Value = GetAxisValue(axis, position);
}

void StopCoorWatch() {
    coorWatch = TCoorWatch{};
}

void CheckCoorWatch(const TAxisCoor &position) {
    if (!coorWatch.Armed)
        return;
    // `Period` counts calls, not milliseconds; a period of 1 or less checks on every call.
    if (++coorWatch.Ticks < coorWatch.Period)
        return;
    coorWatch.Ticks = 0;
    // Any difference from the armed value counts as motion. With period 100 and value 12500, a
    // 100th call that still finds 12500 restarts the motion and logs 12.500, while 12501 passes.
    // The watch stays armed, so an axis that remains stuck is restarted again after each further
    // period.
    if (GetAxisValue(coorWatch.Axis, position) != coorWatch.Value)
        return;
    if (TWdmDriver *driver = MachineDriver())
        driver->RestartMotion();
    WriteLog(Format("move : Reset Coor = %8.3f", coorWatch.Value / 1000.0));
}

bool IsCoorWatchArmed() {
    return coorWatch.Armed;
}
