/*
 * Runs start-up, saving, restart and the table readers of the machine settings against real files
 * in a temporary folder, then checks the getters, the files left behind, the event log and the
 * warnings. Settings live in process-wide state, so the SettingsTest fixture empties that state
 * around each test, and its Start() empties it again to play a restart: what survives must have
 * come from disk. The usual path is to write files, start, change or save something, start again
 * and compare. Warnings reach the tests through main window hooks that record into the fixture.
 * Other tests skip start-up and call one reader directly on a file they have just written.
 */
#include "machine/GlobalSettings.h"
#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/LogUnit.h"
#include "machine/MainHooks.h"
#include "machine/UserCoor.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include "common/DamagedBytes.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Shown when the last run did not close in order. Compared word for word, so a changed message
// text has to be changed here too.
const char *const AbnormalCloseText =
    "System abnormal closed, please go back to zero correction coordinate data.";
// Shown when the stored position lies outside the machine's travel, as the default position does
// in an empty folder.
const char *const CoordinateText =
    "Coordinate abnormal. Please use zero correction function to correct coordinate data.";

// Gives each test its own folder, a clock that moves only when told to, and hooks that record what
// the main window would have shown. Since the settings are global, a test that leaves other global
// state behind has to reset it itself.
class SettingsTest : public ::testing::Test {
protected:
    // Globals and log are emptied first so that nothing of an earlier test in the same process is
    // read. The hooks capture this fixture, so they must not outlive it; TearDown clears them.
    void SetUp() override {
        globaldata::ClearAll();
        ClearEventLog();
        TMainWindowHooks hooks;
        hooks.ShowWarningMessage = [this](int number, const char *text) {
            warnings.emplace_back(number, text);
        };
        hooks.ShowControllerModel = [this](const char *model) { controllerModel = model; };
        hooks.ShowUserCoor = [this](int frame) { shownFrame = frame; };
        SetMainWindowHooks(hooks);
    }
    // Hooks and machine link point into objects that end with the test, so both are taken out
    // before the globals are cleared for the next one.
    void TearDown() override {
        ClearMainWindowHooks();
        SetGlobalMachineLink(nullptr);
        globaldata::ClearAll();
        ClearEventLog();
    }

    // A restart as the main window does it: the process state starts empty.
    void Start() {
        // Warnings and log are emptied along with the globals, so after Start() they hold only
        // what this start produced. The folder stays as it is: it is the only thing carried over
        // from the run before.
        globaldata::ClearAll();
        ClearEventLog();
        warnings.clear();
        LoadGlobalSettings(folder.Path());
    }
    // Opens the file anew on each call, so it sees what is on disk and not a cached value.
    // "<missing>" tells an absent key from one stored empty: the PowerFailed check after an
    // orderly close expects "", so the key must be there.
    std::string Key(const std::string &file, const char *section, const char *key) {
        return TIniFile(folder.File(file)).ReadString(section, key, "<missing>");
    }
    // Keeps the order in which the warnings were shown, which the tests compare as well as the
    // numbers.
    std::vector<int> WarningNumbers() const {
        std::vector<int> numbers;
        for (const auto &w : warnings)
            numbers.push_back(w.first);
        return numbers;
    }
    // Settings of a machine whose stored position is inside its travel.
    void WriteHealthyIni(const std::string &extra) {
        // X and Y of 100000 lie inside the default travel of 250000, so no coordinate warning gets
        // in the way. The extra text must open with its own section header, or its keys would fall
        // into [AbsCoor].
        folder.Write("JQVidu.ini", "[AbsCoor]\r\nX=100000\r\nY=100000\r\n" + extra);
    }
    // The content does not matter, only whether the files exist. ".DAC" is the control: dropping a
    // resume must leave it alone.
    void WriteResumeFiles(const std::string &base) {
        for (const char *ext : {".CUT", ".DAT", ".DAC"})
            folder.Write("ExitCut/" + base + ext, "x");
    }

    // Declared before the clock members, so it is destroyed after them.
    TTempFolder folder;
    TTestClock clock{5000};
    // Refers to clock and therefore has to be declared after it: members are built in this order
    // and destroyed in reverse.
    TScopedClock scopedClock{clock};
    // Number and text of each warning, in the order shown.
    std::vector<std::pair<int, std::string>> warnings;
    std::string controllerModel;
    // Starts at 0, which is no frame the tests expect, so a 1 proves that the hook was called.
    int shownFrame = 0;
};

// Tests only the beginning of each line, because log lines may carry more after the prefix. rfind
// with position 0 can match at the start only, so it does not search the whole line.
bool HasLineStartingWith(const std::vector<std::string> &lines, const std::string &prefix) {
    for (const std::string &line : lines)
        if (line.rfind(prefix, 0) == 0)
            return true;
    return false;
}

} // namespace

TEST_F(SettingsTest, FirstStartInAnEmptyFolder) {
    LoadGlobalSettings(folder.Path());

    // NormalClose reads true: only the default position (X 300000 beyond the default travel) warns.
    EXPECT_EQ(WarningNumbers(), std::vector<int>{MsgCoordinateAbnormal});
    EXPECT_EQ(warnings[0].second, CoordinateText);
    // Start-up stores 0 at once and an orderly close stores 1. A run that dies in between leaves
    // the 0, which is how the next start recognises a crash.
    EXPECT_EQ(Key("JQVidu.ini", "System", "NormalClose"), "0");

    // The E001 line carries the default parameter record checked below: 4, 2, 12, 6, 100, 0, 7.
    // The record's first field, 999, is not part of that line.
    EXPECT_EQ(folder.Read("TRV3MDI.ISO"),
              "(     W_Sp   I_Max   Pul_On    P_Ratio   Voltage   Auxiliary  Speed)\r\n"
              "E001= 004    002    012    006    100    000    007\r\n"
              "H000=0   H001=0  H002=0\r\n"
              "\r\n"
              "G92X0Y0\r\n"
              "\r\n"
              "M02\r\n");
    EXPECT_EQ(GetMdiFileName(), folder.File("TRV3MDI.ISO"));

    std::vector<std::string> log;
    ASSERT_TRUE(LoadTextLines(folder.File("System/jq.log"), log));
    EXPECT_TRUE(HasLineStartingWith(log, "system : PowerOn"));

    // Defaults of every reader.
    int angle = 0, length = 0;
    GetClearPar(angle, length);
    EXPECT_EQ(angle, 135);
    EXPECT_EQ(length, 100);
    EXPECT_EQ(GetPumpTime(), 3);
    EXPECT_EQ(GetJumpSpeed(), 10);
    EXPECT_EQ(GetShortBackSpeed(), 200);
    EXPECT_EQ(GetKWCutHeight(), 300000);
    EXPECT_TRUE(GetTaperMode());
    EXPECT_TRUE(GetSoftLimitOn());
    EXPECT_TRUE(IsFanModeZero());
    EXPECT_FALSE(GetInchMode());
    // A stored CloudTime of 1 gives 1200 ticks; see CloudTimeRoundTrip for the scale.
    EXPECT_EQ(GetCloudTime(), 1200u);
    TTaperGeometry g;
    GetTaperGeometry(g);
    EXPECT_EQ(g, (TTaperGeometry{90000, -40000, 105000, 155000}));
    TEparRecord epar;
    GetInitEpar(epar);
    EXPECT_EQ(epar, (TEparRecord{999, 4, 2, 12, 6, 100, 0, 7}));
    EXPECT_EQ(GetMoveSpeed(2), 2);
    EXPECT_EQ(GetClearnLen(4, 45.0), 100);
    EXPECT_EQ(GetCurrentUserCoor(), 1);
    // The frame is not only set but also passed to the main window hook during start-up.
    EXPECT_EQ(shownFrame, 1);
    EXPECT_EQ(controllerModel, "PVM2");
}

TEST_F(SettingsTest, UnreadableSettingsFileIsReportedAndKeptBeforeItIsWrittenOver) {
    // Too large to be a settings file, and bytes in which no section can be read (no '[').
    std::string noise;
    // 131 is odd, so i * 131 + 7 runs through all 256 byte values in every 256 steps, 16 times in
    // 4096. The one value equal to '[' is replaced by ']', so no section header can appear by
    // chance.
    for (int i = 0; i < 4096; ++i)
        noise += char((i * 131 + 7) % 256 == '[' ? ']' : (i * 131 + 7) % 256);
    // Random bytes in which a line starts with "[": damaged as a setup table would be, not taken.
    std::string random;
    // A fixed seed makes the same bytes on each run, so a failure can be repeated.
    std::mt19937 generator(88);
    for (int i = 0; i < 100000; ++i)
        random += char(generator() % 256);
    // Puts a well-formed section in the middle of the noise. If single readable lines were picked
    // out of a damaged file, the travel would become 400000 and the check for 250000 below would
    // fail.
    random.insert(50000, "\n[Travel]\nXFor=400000\n");
    // Several cases carry XFor=400000 in a form that could tempt a lenient reader: after junk,
    // without a header, as UTF-16 or ahead of an oversized comment. The last one gives its length
    // explicitly, because a constructor taking a plain char pointer would stop at the NUL byte.
    const std::string cases[] = {"[Travel]\r\nXFor=400000\r\n;" + std::string(16 << 20, '\xFF') + "\r\n",
                                 noise,
                                 random,
                                 std::string(4096, '\0'),
                                 Utf16Le("[Travel]\r\nXFor=400000\r\n"),
                                 "junk\r\n[Travel]\r\nXFor=400000\r\n",
                                 "XFor=400000\r\nYFor=1\r\n",
                                 std::string("\x7f\x45\x4c\x46\x02\x01\n\x9c\xff K=1\n\x00\x13", 15)};
    for (const std::string &damaged : cases) {
        SCOPED_TRACE(::testing::PrintToString(damaged.substr(0, 40)));
        // The copy of the case before is removed so that this one can take the plain ".damaged"
        // name.
        std::filesystem::remove(folder.File("JQVidu.ini.damaged"));
        folder.Write("JQVidu.ini", damaged);
        Start();
        // The order matters: the unreadable file is reported first, and then the default position,
        // X 300000 against a travel of 250000, gives the coordinate warning. ASSERT stops here on
        // a mismatch, since warnings[0] is used next.
        ASSERT_EQ(WarningNumbers(), (std::vector<int>{MsgSettingsUnreadable, MsgCoordinateAbnormal}));
        EXPECT_EQ(warnings[0].second,
                  "The settings file JQVidu.ini cannot be read. Default settings are used; "
                  "the damaged file is kept as JQVidu.ini.damaged.");
        EXPECT_TRUE(HasLineStartingWith(
            GetEventLog(),
            "system : Settings file JQVidu.ini unreadable, defaults used, kept as JQVidu.ini.damaged"));
        // Compared inside EXPECT_TRUE so that a failure does not print both texts, which reach 16
        // MiB in the first case.
        EXPECT_TRUE(folder.Read("JQVidu.ini.damaged") == damaged); // whole, byte for byte
        // Written afresh, nothing of the damaged file in it.
        EXPECT_FALSE(TIniFile(folder.File("JQVidu.ini")).StrayLines());
        EXPECT_LT(folder.Read("JQVidu.ini").size(), 1000u);
        EXPECT_EQ(Key("JQVidu.ini", "System", "NormalClose"), "0");
        EXPECT_EQ(globaldata::TravelFor.X, 250000); // the default
        // Reported once: the next start finds the file written afresh.
        Start();
        const std::vector<int> numbers = WarningNumbers();
        // Only this number is counted, because the second start may show other warnings that are
        // no concern here.
        EXPECT_EQ(std::count(numbers.begin(), numbers.end(), MsgSettingsUnreadable), 0);
        EXPECT_FALSE(folder.Exists("JQVidu.ini.damaged.1"));
    }
    // Notes and blank lines, a tab in a value: sound.
    for (const std::string &sound : {std::string("; only notes\r\n\r\n# and more\r\n"),
                                     std::string("[Travel]\r\nXFor=400000\t\r\n\r\n")}) {
        std::filesystem::remove(folder.File("JQVidu.ini.damaged"));
        folder.Write("JQVidu.ini", sound);
        Start();
        const std::vector<int> numbers = WarningNumbers();
        EXPECT_EQ(std::count(numbers.begin(), numbers.end(), MsgSettingsUnreadable), 0) << sound;
        EXPECT_FALSE(folder.Exists("JQVidu.ini.damaged")) << sound;
    }
    // Holds for the last text of the loop: the tab after 400000 neither damages the file nor
    // spoils the number.
    EXPECT_EQ(globaldata::TravelFor.X, 400000);
}

TEST_F(SettingsTest, StartUpRemovesLeftoversOfKilledSavesAndLogsFailedSaves) {
    WriteHealthyIni("");
    folder.Write(".JQVidu.ini.tmp.0123456789abcdef", "half a file");
    folder.Write("System/.jq.log.tmp.fedcba9876543210", "half a file");
    // Makes Temp/Last.Tmp a folder, so that the later SaveLastCutFile() cannot write a file of
    // that name and has to report a failed save.
    folder.Write("Temp/Last.Tmp/x", "a folder where a file should be");
    folder.Write("Temp/.inter.txt.tmp.spare", "an old element file");
    // The operator's own files that only look like leftovers stay, in a job folder and below Temp.
    folder.Write("drives/C/Jobs/.a.tmp.spare", "work");
    folder.Write("drives/C/Jobs/.a.iso.tmp.0123456789abcdef", "work");
    folder.Write("Temp/Jobs/.a.tmp.spare", "work");
    Start();
    // Leftovers are removed from the settings folder itself, from System and from Temp, but not
    // from folders below Temp or in the drives tree, even where the names have the same pattern.
    EXPECT_FALSE(folder.Exists(".JQVidu.ini.tmp.0123456789abcdef"));
    EXPECT_FALSE(folder.Exists("System/.jq.log.tmp.fedcba9876543210"));
    EXPECT_FALSE(folder.Exists("Temp/.inter.txt.tmp.spare"));
    EXPECT_TRUE(folder.Exists("drives/C/Jobs/.a.tmp.spare"));
    EXPECT_TRUE(folder.Exists("drives/C/Jobs/.a.iso.tmp.0123456789abcdef"));
    EXPECT_TRUE(folder.Exists("Temp/Jobs/.a.tmp.spare"));
    SaveLastCutFile();
    EXPECT_TRUE(HasLineStartingWith(GetEventLog(), "system : Save failed " + folder.File("Temp/Last.Tmp")));
    // TearDown does not reset the save failure handler, so this test takes it out itself.
    SetSaveFailureHandler(nullptr);
}

TEST_F(SettingsTest, ExistingMdiFileIsLeftAlone) {
    // Bare line feeds and the short text differ from what start-up writes for a missing file, so
    // even a rewrite with default content would show.
    folder.Write("TRV3MDI.ISO", "G92X0Y0\nM02\n");
    LoadGlobalSettings(folder.Path());
    EXPECT_EQ(folder.Read("TRV3MDI.ISO"), "G92X0Y0\nM02\n");
}

TEST_F(SettingsTest, OrderlyShutDownAndRestartKeepTheSettings) {
    // Stands in for the machine while the settings are saved. Only SaveCoordinates has an effect:
    // its Z of 120000 found in the file shows that the save asks the link for the position.
    struct Link : TGlobalMachineLink {
        int TestSoftLimits(const TAxisCoor &) override { return 0; }
        void SetSoftLimits(const TAxisCoor &, const TAxisCoor &, uint8_t) override {}
        void LoadMotorSettings(const std::string &) override {}
        void LoadPitchTables(const std::string &) override {}
        int ReadPort(uint16_t) override { return 0; }
        void SaveCoordinates(TIniFile &ini) override { ini.WriteInteger("AbsCoor", "Z", 120000); }
    } link;
    WriteHealthyIni("[TParL]\r\nHA=1000\r\n");
    Start();
    EXPECT_TRUE(warnings.empty());

    SetPumpTime(9);
    SetWireCutPos(2);
    SetTaperMode(false);
    SetOffRotateAngle(1.5);
    SetCloudSwitch(true);
    SetAxisAZero(true);
    AddRecentFile("D:\\Jobs\\A.ISO");
    SetUserCoorOrigin(MakeAxisCoor(1000, 2000, 3, 4, 5), 3);
    SetUserRotateAngle(3, 12.5);
    SetUserRotateOn(3, true);
    // The clock counts milliseconds: 3600000 are 3600 seconds, so the stored running time becomes
    // 1, and the restart reads it back as 1 hour.
    clock.Advance(3600000); // one hour of running
    SetGlobalMachineLink(&link);
    // False means that no cut is running, so the PowerFailed file name is stored empty and the
    // next start has no program to resume.
    SaveGlobalSettings(false);
    // The link is a local object and must be unset before the test body returns. TearDown runs
    // only after that, when the object is already gone.
    SetGlobalMachineLink(nullptr);
    // Has to follow the saved settings for an orderly close. The power failure test leaves this
    // call out and gets the abnormal close warning at its next start.
    SaveCloseState();

    EXPECT_EQ(Key("JQVidu.ini", "System", "NormalClose"), "1");
    EXPECT_EQ(Key("JQVidu.ini", "System", "AxisAZero"), "1");
    EXPECT_EQ(Key("JQVidu.ini", "AbsCoor", "Z"), "120000");
    EXPECT_EQ(Key("JQVidu.ini", "PowerFailed", "FileName"), "");
    EXPECT_EQ(Key("JQVidu.ini", "DateTime", "Run"), "1");
    EXPECT_EQ(Key("JQVidu.ini", "TParL", "HA"), "1000");
    std::vector<std::string> log;
    LoadTextLines(folder.File("System/jq.log"), log);
    EXPECT_TRUE(HasLineStartingWith(log, "system : ShutDown"));

    // Empties the globals first, so each value checked below has gone through the files. It also
    // puts NormalClose back to 0 for the new run.
    Start();
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(Key("JQVidu.ini", "System", "NormalClose"), "0");
    EXPECT_EQ(GetPumpTime(), 9);
    EXPECT_EQ(GetWireCutPos(), 2);
    EXPECT_FALSE(GetTaperMode());
    TTaperGeometry g;
    GetTaperGeometry(g);
    EXPECT_EQ(g.G1, 1000 + 40000); // the set the loaded mode selects
    EXPECT_DOUBLE_EQ(GetOffRotateAngle(), 1.5);
    EXPECT_TRUE(GetCloudSwitch());
    EXPECT_TRUE(GetAxisAZero());
    EXPECT_EQ(GetRecentFile(1), "D:\\Jobs\\A.ISO");
    EXPECT_EQ(GetRunHours(), 1);
    TAxisCoor origin;
    GetUserCoorOrigin(3, origin);
    EXPECT_EQ(origin, MakeAxisCoor(1000, 2000, 3, 4, 5));
    EXPECT_DOUBLE_EQ(GetUserRotateAngle(3), 12.5);
    EXPECT_TRUE(GetUserRotateOn(3));
}

TEST_F(SettingsTest, CrashRestartWarnsAndDropsTheLastResume) {
    // NormalClose=0 is what a run leaves that never reached its orderly close. No PowerFailed
    // program is named, so there is nothing to resume.
    WriteHealthyIni("[System]\r\nNormalClose=0\r\n");
    // The resume files are found through this note: the path D:\Jobs\PART1.ISO is reduced to
    // PART1, which names ExitCut/PART1.CUT and PART1.DAT.
    folder.Write("Temp/Last.Tmp", "[LastCut]\r\nFileName=D:\\Jobs\\PART1.ISO\r\n");
    WriteResumeFiles("PART1");
    Start();

    ASSERT_EQ(WarningNumbers(), std::vector<int>{MsgAbnormalClose});
    EXPECT_EQ(warnings[0].second, AbnormalCloseText);
    EXPECT_FALSE(folder.Exists("ExitCut/PART1.CUT"));
    EXPECT_FALSE(folder.Exists("ExitCut/PART1.DAT"));
    EXPECT_TRUE(folder.Exists("ExitCut/PART1.DAC")); // only ".CUT" and ".DAT" are resume files
    EXPECT_EQ(GetCutFile(), "");
}

TEST_F(SettingsTest, PowerFailureKeepsTheResumeForTheNextStart) {
    WriteHealthyIni("");
    // The program has to exist on disk. One that is gone is treated as an ordinary crash and loses
    // its resume, as a later test shows.
    folder.Write("Jobs/PART1.ISO", "M02\r\n");
    const std::string program = folder.File("Jobs/PART1.ISO");
    Start();

    // A cut starts, then the power fails: the settings are saved as cutting, no orderly close.
    SetCutFile(program);
    SaveLastCutFile();
    WriteResumeFiles("PART1");
    // True marks a running cut, so the current program is stored under PowerFailed. NormalClose
    // stays at the 0 the first start wrote, and both together make the next start keep the resume.
    SaveGlobalSettings(true);
    EXPECT_EQ(Key("JQVidu.ini", "PowerFailed", "FileName"), program);
    EXPECT_EQ(Key("Temp/Last.Tmp", "LastCut", "FileName"), program);

    Start();
    EXPECT_EQ(WarningNumbers(), std::vector<int>{MsgAbnormalClose});
    EXPECT_EQ(GetCutFile(), program);
    EXPECT_TRUE(folder.Exists("ExitCut/PART1.CUT"));
    EXPECT_TRUE(folder.Exists("ExitCut/PART1.DAT"));
    EXPECT_TRUE(SetCutFile(program)); // resume is offered
}

TEST_F(SettingsTest, PowerFailureDropsOnlyAnotherProgramsResume) {
    folder.Write("Jobs/PART2.ISO", "M02\r\n");
    // The interrupted program is PART2 while the last cut note names PART1, so start-up must
    // compare the two before it drops anything.
    WriteHealthyIni("[System]\r\nNormalClose=0\r\n[PowerFailed]\r\nFileName=Jobs\\PART2.ISO\r\n");
    folder.Write("Temp/Last.Tmp", "[LastCut]\r\nFileName=D:\\Old\\PART1.ISO\r\n");
    WriteResumeFiles("PART1");
    WriteResumeFiles("PART2");
    Start();
    // The name comes back exactly as stored, relative and with a backslash, although it was
    // matched to Jobs/PART2.ISO inside the folder.
    EXPECT_EQ(GetCutFile(), "Jobs\\PART2.ISO");
    EXPECT_FALSE(folder.Exists("ExitCut/PART1.CUT"));
    EXPECT_TRUE(folder.Exists("ExitCut/PART2.CUT"));
    EXPECT_TRUE(folder.Exists("ExitCut/PART2.DAT"));
}

TEST_F(SettingsTest, PowerFailedProgramThatIsGoneIsAnOrdinaryCrash) {
    // No file Jobs/GONE.ISO is written. The stored name alone is not enough: the cut file stays
    // empty and the resume files go, although the last cut note and PowerFailed agree.
    WriteHealthyIni("[System]\r\nNormalClose=0\r\n[PowerFailed]\r\nFileName=Jobs\\GONE.ISO\r\n");
    folder.Write("Temp/Last.Tmp", "[LastCut]\r\nFileName=Jobs\\GONE.ISO\r\n");
    WriteResumeFiles("GONE");
    Start();
    EXPECT_EQ(GetCutFile(), "");
    EXPECT_FALSE(folder.Exists("ExitCut/GONE.CUT"));
    EXPECT_EQ(WarningNumbers(), std::vector<int>{MsgAbnormalClose});
}

TEST_F(SettingsTest, CloudTimeRoundTrip) {
    struct Case {
        const char *stored;
        // One stored unit is 1200 ticks: 3 gives 3600 and 60 gives 72000. Writing divides again,
        // so 3600 goes back as 3. A negative value becomes 0, and text that is no number takes the
        // default 1, which is then written out.
        uint32_t ticks;
        const char *written;
    } cases[] = {{"3", 3600, "3"}, {"60", 72000, "60"}, {"-2", 0, "0"}, {"x", 1200, "1"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored);
        folder.Write("JQVidu.ini", std::string("[System]\r\nCloudTime=") + c.stored + "\r\n");
        TIniFile ini(folder.File("JQVidu.ini"));
        ReadSystemSettings(ini);
        EXPECT_EQ(GetCloudTime(), c.ticks);
        WriteSystemSettings(ini);
        EXPECT_EQ(ini.ReadString("System", "CloudTime", ""), c.written);
    }
}

TEST_F(SettingsTest, SystemSettingsClearTheSessionOptions) {
    // Each option is first set to the opposite of what is expected, otherwise a read that resets
    // nothing would pass as well.
    SetCutInCorner(true);
    SetArcIgnore(false);
    SetCutEndPause(2);
    SetG04Time(30);
    SetOneKeyClear(true);
    folder.Write("JQVidu.ini", "[Rotate]\r\nAngle=1e300\r\n[System]\r\nAZeroState=5\r\n");
    TIniFile ini(folder.File("JQVidu.ini"));
    ReadSystemSettings(ini);
    EXPECT_FALSE(GetCutInCorner());
    EXPECT_TRUE(GetArcIgnore()); // on as delivered: inside corners never gouge
    EXPECT_EQ(GetCutEndPause(), 0);
    EXPECT_EQ(GetG04Time(), 0);
    EXPECT_FALSE(GetOneKeyClear());
    EXPECT_TRUE(GetAxisAZero());
    EXPECT_EQ(GetOffRotateAngle(), 0.0); // a value no single can hold gives the default
}

TEST_F(SettingsTest, TheOffRotateAngleIsReadWithinATurnEitherWay) {
    // Both ends belong to the range: 360 and -360 are taken as they are, while 360.5 is replaced
    // by 0 and logged. It is not wrapped round to 0.5.
    const struct {
        const char *stored;
        double angle;
        bool logged;
    } cases[] = {{"359.5", 359.5, false}, {"360", 360, false}, {"-360", -360, false}, {"360.5", 0, true},
                 {"-1000", 0, true},      {"1e300", 0, true},  {"turn", 0, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        // An entry of an earlier case would otherwise count for this one.
        ClearEventLog();
        // 7 is no expected result, so a reader that left the old angle in place would be noticed.
        SetOffRotateAngle(7);
        folder.Write("JQVidu.ini", std::string("[Rotate]\r\nAngle=") + c.stored + "\r\n");
        TIniFile ini(folder.File("JQVidu.ini"));
        ReadSystemSettings(ini);
        // Compared as float, since the angle is held to single precision.
        EXPECT_FLOAT_EQ(float(GetOffRotateAngle()), float(c.angle));
        const std::vector<std::string> log = GetEventLog();
        const std::string line =
            std::string("system : Settings value [Rotate] Angle=") + c.stored + " damaged, 0 used";
        EXPECT_EQ(std::any_of(log.begin(), log.end(),
                              [&](const std::string &l) { return l.find(line) != std::string::npos; }),
                  c.logged);
    }
}

TEST_F(SettingsTest, AutoSetChoosesAtMostOneModule) {
    struct Case {
        // The value is a choice and not a set of bits: 3 selects neither module rather than both.
        // Both flags start true, so the reader must clear the one not chosen.
        int value;
        bool set1, set2;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}, {3, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        SetAutoSet1(true);
        SetAutoSet2(true);
        folder.Write("JQVidu.ini", "[System]\r\nAutoSet=" + std::to_string(c.value) + "\r\n");
        TIniFile ini(folder.File("JQVidu.ini"));
        ReadMachineSettings(ini);
        EXPECT_EQ(IsAutoSet1(), c.set1);
        EXPECT_EQ(IsAutoSet2(), c.set2);
    }
}

TEST_F(SettingsTest, InitEparReadsGbkAndUtf8Keys) {
    const std::string gbk = "[EParameter]\r\n"
                            "\xB2\xCE\xCA\xFD\xBA\xC5"
                            "=5\r\n"
                            "\xCB\xBF\xCB\xD9"
                            "=3\r\n"
                            "\xB5\xE7\xC1\xF7"
                            "=9\r\n"
                            "\xC2\xF6\xBF\xED"
                            "=20\r\n"
                            "\xBC\xE4\xB8\xF4\xB1\xC8"
                            "=8\r\n"
                            "\xB5\xE7\xD1\xB9"
                            "=80\r\n"
                            "\xB8\xA8\xD6\xFA"
                            "=1\r\n"
                            "\xCB\xD9\xB6\xC8"
                            "=11\r\n";
    const std::string utf8 =
        "[EParameter]\n参数号=5\n丝速=3\n电流=9\n脉宽=20\n间隔比=8\n电压=80\n辅助=1\n速度=11\n";
    // Both encodings carry the same eight values, so the same record must come out whichever way
    // the keys are stored.
    for (const std::string &text : {gbk, utf8}) {
        folder.Write("InitEpar.ini", text);
        ReadInitEpar();
        TEparRecord epar;
        GetInitEpar(epar);
        EXPECT_EQ(epar, (TEparRecord{5, 3, 9, 20, 8, 80, 1, 11}));
    }
    // With a single key in the file the other seven fields fall back to their defaults, not to the
    // 5, 9, 20 and so on of the read before.
    folder.Write("InitEpar.ini", "[EParameter]\n丝速=6\n");
    ReadInitEpar();
    TEparRecord epar;
    GetInitEpar(epar);
    EXPECT_EQ(epar, (TEparRecord{999, 6, 2, 12, 6, 100, 0, 7}));
}

TEST_F(SettingsTest, CornerValueClasses) {
    std::string corner = "[3]\r\n";
    for (int i = 1; i <= 6; ++i)
        corner += Format("r%dFirst=%d\r\nr%dOther=%d\r\n", i, 10 + i, i, 20 + i);
    // Section [4] is a decoy: the table is chosen by the argument of ReadCornerTable, so its
    // r1First=99 must not turn up.
    folder.Write("System/Corner.ini", corner + "[4]\r\nr1First=99\r\n");
    ReadCornerTable(3);
    struct Case {
        // A class includes its upper bound: 0.15 is class 1 and 0.150001 class 2. Negative radii
        // count as class 1; radii above 2.0 and NaN have no class and give 0.
        double radius;
        int cls; // 0: no class
    } cases[] = {{-1.0, 1},    {0.0, 1},      {0.15, 1}, {0.150001, 2},    {0.3, 2},
                 {0.30001, 3}, {0.5, 3},      {0.8, 4},  {1.0, 5},         {1.2, 5},
                 {2.0, 6},     {2.000001, 0}, {5.0, 0},  {std::nan(""), 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radius);
        // Code 4 takes the First column and code 3 the Other column. A radius of 0.3 is class 2
        // and so gives 12 and 22.
        EXPECT_EQ(GetCornerValue(4, c.radius), c.cls ? 10 + c.cls : 0);
        EXPECT_EQ(GetCornerValue(3, c.radius), c.cls ? 20 + c.cls : 0);
    }
    ReadCornerTable(7); // a section that is missing gives zeros
    EXPECT_EQ(GetCornerValue(4, 0.1), 0);
}

TEST_F(SettingsTest, ClearanceLengthClasses) {
    std::string text = "[Len]\r\nG31First=77\r\nG31Other=88\r\n";
    for (int i = 1; i <= 18; ++i)
        text += Format("a%dFirst=%d\r\na%dOther=%d\r\n", i, 1000 + i, i, 2000 + i);
    folder.Write("System/ClearnLen.ini", text);
    ReadClearnLenTable();
    struct Case {
        // Classes are ten degrees wide with their upper bound moved up by 0.01: 10.01 is still
        // class 1, 10.02 is class 2, and 170.02 begins class 18. At 180 and above, at 0 and below,
        // and for NaN the length is 0.
        double angle;
        int cls;
    } cases[] = {{0.001, 1},  {10.01, 1},   {10.02, 2}, {20.01, 2}, {90.0, 9}, {170.01, 17},     {170.02, 18},
                 {175.0, 18}, {179.99, 18}, {180.0, 0}, {0.0, 0},   {-5.0, 0}, {std::nan(""), 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(GetClearnLen(4, c.angle), c.cls ? 1000 + c.cls : 0);
        EXPECT_EQ(GetClearnLen(3, c.angle), c.cls ? 2000 + c.cls : 0);
    }
    // Code 999 takes G31First and ignores the angle, so even 0.0, which has no class, gives 77.
    EXPECT_EQ(GetClearnLen(999, 0.0), 77);
    EXPECT_EQ(GetClearnLen(999, 45.0), 77);
}

TEST_F(SettingsTest, ClearanceTableDefaultsTo100) {
    folder.Write("System/ClearnLen.ini", "[Len]\r\na5Other=7\r\n");
    ReadClearnLenTable();
    // G31First is missing, so its default holds. The two checks below use the Other column: 45
    // degrees is class 5 and finds the stored 7, 55 degrees is class 6 and falls back to 100.
    EXPECT_EQ(GetClearnLen(999, 1.0), 100);
    EXPECT_EQ(GetClearnLen(0, 45.0), 7);
    EXPECT_EQ(GetClearnLen(0, 55.0), 100);
}

TEST_F(SettingsTest, ZeroCoorOfXAndYOnly) {
    folder.Write("JQVidu.ini", "[Zero]\r\nXZeroCoor=1234\r\nYZeroCoor=-55\r\n");
    EXPECT_EQ(ReadZeroCoor(0), 1234);
    EXPECT_EQ(ReadZeroCoor(1), -55);
    // Only index 0 for X and 1 for Y have a stored zero; other indexes, negative ones included,
    // give 0.
    EXPECT_EQ(ReadZeroCoor(2), 0);
    EXPECT_EQ(ReadZeroCoor(-1), 0);
}

TEST_F(SettingsTest, TrimOptionFileKeepsWholeSections) {
    // Sections of `size` lines (header and keys), `total` lines in all.
    auto makeFile = [](size_t size, size_t total) {
        // The last section may be cut short to hit the total: 1001 lines in sections of 8 are 125
        // whole sections and one lone header.
        std::vector<std::string> lines;
        for (size_t i = 0; lines.size() < total; ++i) {
            lines.push_back(i == 0 ? "[Trace_Last]" : Format("[Trace_%d]", int(i)));
            for (size_t k = 1; k < size && lines.size() < total; ++k)
                lines.push_back(Format("Key%d=%d", int(k), int(i)));
        }
        return lines;
    };
    struct Case {
        size_t sectionSize, total, expected;
    } cases[] = {
        {8, 1000, 1000}, // at the limit: left alone
        {8, 1001, 64},   // eight whole sections fill the 64 lines
        {10, 1001, 60},  // a seventh section would not fit whole
        {70, 1001, 70},  // the first section stays whole even when longer
    };
    const std::string name = folder.File("System/Option.ini");
    for (const Case &c : cases) {
        // Packs both sizes into one number for the trace: sections of 8 and 1001 lines show as
        // 81001.
        SCOPED_TRACE(c.sectionSize * 10000 + c.total);
        std::vector<std::string> lines = makeFile(c.sectionSize, c.total);
        // No start has run in this test, so System may not exist yet. On later passes the call
        // finds the folder there and does nothing.
        std::filesystem::create_directories(folder.File("System"));
        ASSERT_TRUE(SaveTextLines(name, lines, true));
        TrimOptionFile(folder.Path());
        std::vector<std::string> after;
        ASSERT_TRUE(LoadTextLines(name, after));
        // Cuts the original to its first lines, so the comparison also proves that trimming keeps
        // the beginning of the file unchanged and in order.
        lines.resize(c.expected);
        EXPECT_EQ(after, lines);
    }
}

TEST_F(SettingsTest, LastCutFileNotesTheCurrentProgram) {
    SetCutFile("D:\\Jobs\\B.ISO");
    SaveLastCutFile();
    EXPECT_EQ(ReadLastCutFile(), "D:\\Jobs\\B.ISO");
    WriteResumeFiles("B");
    // Works from the note written by SaveLastCutFile(), which has to come first. The program
    // itself need not exist for its resume files to be dropped.
    DropLastCutResume();
    EXPECT_FALSE(folder.Exists("ExitCut/B.CUT"));
    EXPECT_FALSE(folder.Exists("ExitCut/B.DAT"));
}

TEST_F(SettingsTest, LockLimitsTakeStartUpDefaultsAndKeepStoredKeys) {
    // The file does not exist yet, so the first read shows the defaults alone.
    TIniFile ini(folder.File("lock.ini"));
    TLockLimits limits = ReadLockLimits(ini);
    EXPECT_EQ(limits.Forward, MakeAxisCoor(2000000, 2000000, 80000, 80000, 500000));
    EXPECT_EQ(limits.Back, MakeAxisCoor(-10000, -10000, -80000, -80000, -10000));
    EXPECT_EQ(limits.Mode, 0);

    ini.WriteInteger("Lock", "ZBack", 150000);
    ini.WriteInteger("Lock", "UFor", 5000);
    ini.WriteInteger("Lock", "Mode", 1);
    limits = ReadLockLimits(ini);
    // A stored limit is taken as it stands, even when its sign differs from the default: ZBack
    // goes from -80000 to 150000.
    EXPECT_EQ(limits.Back.Z, 150000);
    EXPECT_EQ(limits.Forward.U, 5000);
    EXPECT_EQ(limits.Mode, 1);
}

// NUL bytes and UTF-16 text without a byte order mark are damage, as any control character but tab,
// CR and LF in a table: reported, kept once, and the values of a missing file taken.
TEST_F(SettingsTest, TablesOfNulBytesOrUtf16AreDamaged) {
    struct Case {
        const char *file;
        const char *name;
        // Held as std::string, since the texts contain NUL bytes. The length 21 in the last case
        // counts them too: 7 for the header line, 11 for the key and value, the NUL, and the line
        // end.
        std::string bytes;
    } cases[] = {
        {"Pitch.ini", "Pitch.ini", Utf16Le("[State]\r\nAxisX=1\r\n[PITCH]\r\nX2=-1\r\n")},
        {"Pitch.ini", "Pitch.ini", std::string(20000, '\0')},
        {"System/Expend.ini", "System\\Expend.ini", Utf16Le("[Expendable1]\r\nName=Wire\r\nUseTime=5\r\n")},
        {"System/Expend.ini", "System\\Expend.ini", std::string(512, '\0')},
        {"System/ClearnLen.ini", "System\\ClearnLen.ini", Utf16Le("[Len]\r\na5First=300\r\n")},
        {"System/ClearnLen.ini", "System\\ClearnLen.ini", std::string(100, '\0')},
        {"System/ClearnLen.ini", "System\\ClearnLen.ini", "[Len]\r\na5First=300\r\nG31Other=1\x01\r\n"},
        {"System/ClearnLen.ini", "System\\ClearnLen.ini", std::string("[Len]\r\na5First=300\0\r\n", 21)},
    };
    WriteHealthyIni("");
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes.substr(0, 30)));
        std::filesystem::remove(folder.File(std::string(c.file) + ".damaged"));
        folder.Write(c.file, c.bytes);
        Start();
        // The log names the table with its folder but the copy by file name only:
        // "Expend.ini.damaged" for System\Expend.ini, although the copy lies in System.
        const std::string kept = ExtractFileName(c.file) + ".damaged";
        EXPECT_TRUE(HasLineStartingWith(GetEventLog(), std::string("system : Settings file ") + c.name +
                                                           " damaged, its values not used, kept as " + kept));
        ASSERT_FALSE(warnings.empty());
        EXPECT_EQ(warnings[0].first, MsgSettingsUnreadable);
        EXPECT_TRUE(folder.Read(std::string(c.file) + ".damaged") == c.bytes);
        EXPECT_EQ(GetClearnLen(4, 45.0), 100); // not the 300 of the damaged file
        // Taken away so that the next case finds only its own damaged table, and its warning comes
        // from that one.
        std::filesystem::remove(folder.File(c.file));
    }
}

// Damaged setup tables: logged, kept once, said in one warning, and their values not taken.
TEST_F(SettingsTest, DamagedSetupTablesAreReportedKeptOnceAndNotTaken) {
    std::string noise;
    for (int i = 0; i < 4096; ++i)
        noise += char((i * 131 + 7) % 256);
    // Little-endian UTF-16 with its byte order mark. Following each character by a NUL is enough
    // because the text is plain ASCII.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[Len]\r\na5First=300\r\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    WriteHealthyIni("");
    folder.Write("Pitch.ini", noise);
    folder.Write("System/Corner.ini", "[3]\r\nr1First=11\r\n" + noise);
    // One value that is no number condemns the whole table: the sound a5First=300 ahead of it is
    // not taken either, so the length below is 100.
    folder.Write("System/ClearnLen.ini", "[Len]\r\na5First=300\r\nG31First=NaN\r\n");
    folder.Write("System/Expend.ini", utf16);
    folder.Write("System/Option.ini", "[Trace_Last]\r\n;" + std::string(17 << 20, 'x') + "\r\n");
    const char *const names[] = {"Pitch.ini", "System\\Corner.ini", "System\\ClearnLen.ini",
                                 "System\\Expend.ini", "System\\Option.ini"};
    const char *const kept[] = {"Pitch.ini.damaged", "System/Corner.ini.damaged",
                                "System/ClearnLen.ini.damaged", "System/Expend.ini.damaged",
                                "System/Option.ini.damaged"};
    // The damaged tables stay in place, so the second pass must report them again in full without
    // making new copies.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        Start();
        std::string text;
        for (const char *name : names) {
            const std::string file = ExtractFileName(ResolvePath(name));
            EXPECT_TRUE(HasLineStartingWith(GetEventLog(), std::string("system : Settings file ") + name +
                                                               " damaged, its values not used, kept as " +
                                                               file + ".damaged"))
                << name;
            // One line for each table, joined by line feeds. The names array therefore has to be
            // in the order in which start-up reports the tables.
            text += std::string(text.empty() ? "" : "\n") + "The settings file " + name +
                    " cannot be read. Its values are not used; the damaged file is kept as " + file +
                    ".damaged.";
        }
        // Once, all files in it (the second start also finds the first one not closed in order).
        ASSERT_FALSE(warnings.empty());
        const std::vector<int> numbers = WarningNumbers();
        EXPECT_EQ(std::count(numbers.begin(), numbers.end(), MsgSettingsUnreadable), 1);
        EXPECT_EQ(warnings[0].second, text);
        for (const char *copy : kept)
            EXPECT_TRUE(folder.Exists(copy)) << copy;
        // Found again at the next start, but not kept again.
        EXPECT_FALSE(folder.Exists("Pitch.ini.damaged.1"));
        EXPECT_TRUE(folder.Read("System/Corner.ini.damaged") == folder.Read("System/Corner.ini"));
        // The values of the damaged files are not taken: those of missing files hold.
        ReadCornerTable(3);
        // Section [3] begins with a readable r1First=11, and a radius of 0.1 is class 1, so 0
        // proves that the readable part was dropped as well.
        EXPECT_EQ(GetCornerValue(4, 0.1), 0);
        EXPECT_EQ(GetClearnLen(4, 45.0), 100);
    }
    // A mended table is taken again and reported no more.
    folder.Write("System/ClearnLen.ini", "[Len]\r\na5First=300\r\n");
    Start();
    EXPECT_EQ(GetClearnLen(4, 45.0), 300);
    // The other four tables are still damaged, so there is a first warning to look into, and only
    // the mended name must be gone from it.
    EXPECT_EQ(warnings[0].second.find("ClearnLen"), std::string::npos);
}
