/*
 * Checks what the program stores in files between runs and how it watches the machine while it
 * runs. The first group works on an ini file and a position backup in a temporary folder, with the
 * travel limits set by hand. The second group builds the global machine objects on a simulated
 * card, so positions, power loss and failing requests can be dictated, and a test clock counts the
 * waits. Most state under test is global to the process, so both fixtures reset it before and
 * after a test. Files are written first and then read through the function under test, and where a
 * function saves, the file itself is read back.
 */
#include "machine/MachineState.h"
#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/Hardware.h"
#include "machine/LogUnit.h"
#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

// Fixture for tests that need no card. The travel limits are globals, so they are set afresh for
// each test and cleared again afterwards.
class MachineStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        globaldata::ClearAll();
        ResetCutInfo();
        // X may travel from 0 to 250000 and Y from 0 to 320000. The range test allows 10000 more
        // at either end, bounds excluded, so X passes from -9999 to 259999 and Y up to 329999.
        globaldata::TravelFor = MakeAxisCoor(250000, 320000, 10000, 10000, 200000);
        globaldata::TravelBack = MakeAxisCoor(0, 0, 10000, 10000, 0);
    }
    void TearDown() override { globaldata::ClearAll(); }

    // Stores c in the backup's own byte form. Extra bytes are appended as zeros behind a whole
    // record, so a refusal can only come from the length of the file.
    void WriteBackup(const TAxisCoor &c, size_t extraBytes = 0) {
        uint8_t bytes[AxisCoorBytes];
        AxisCoorToBytes(c, bytes);
        folder.Write("CoorBak.dat", std::string(reinterpret_cast<const char *>(bytes), sizeof bytes) +
                                        std::string(extraBytes, '\0'));
    }
    TTempFolder folder;
};

} // namespace

TEST_F(MachineStateTest, AbsCoorRangeWithoutBackup) {
    struct Case {
        int x, y;
        bool ok;
    } cases[] = {{260000, 100000, false}, {259999, 100000, true},  {-9999, 100000, true},
                 {-10000, 100000, false}, {100000, 330000, false}, {100000, 329999, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Each case rewrites the file before the TIniFile is made, so no value of the case before
        // is left over.
        folder.Write("JQVidu.ini",
                     "[AbsCoor]\nX=" + std::to_string(c.x) + "\nY=" + std::to_string(c.y) + "\n");
        TIniFile ini(folder.File("JQVidu.ini"));
        EXPECT_EQ(CheckAbsCoor(ini), c.ok);
        // With no backup there is nothing to take over, so the check may fail but must leave the
        // ini untouched.
        EXPECT_FALSE(ini.Modified());
    }
}

TEST_F(MachineStateTest, AbsCoorTakesTheBackupWhereItDiffers) {
    folder.Write("JQVidu.ini", "[AbsCoor]\nX=100000\nY=100000\nU=0\nV=0\n");
    // Against the ini only U differs (25 against 0). Z is 777 here and has no key in the ini, so
    // it must neither count as a difference nor be written.
    WriteBackup(MakeAxisCoor(100000, 100000, 25, 0, 777));
    {
        // The inner scope ends this TIniFile before the file is opened again, so the reads below
        // show that the taken-over value reached the disk.
        TIniFile ini(folder.File("JQVidu.ini"));
        EXPECT_FALSE(CheckAbsCoor(ini)); // U differs although U has no range test
    }
    TIniFile ini(folder.File("JQVidu.ini"));
    EXPECT_EQ(ini.ReadInteger("AbsCoor", "U", -1), 25);
    EXPECT_FALSE(ini.ValueExists("AbsCoor", "Z"));
    EXPECT_TRUE(CheckAbsCoor(ini)); // now in line
}

TEST_F(MachineStateTest, AbsCoorRangeTestsTheBackupValue) {
    folder.Write("JQVidu.ini", "[AbsCoor]\nX=100000\nY=100000\n");
    // X 400000 differs from the ini and also lies beyond the limit of 260000. The first check
    // could fail for the difference alone; the second finds both equal and can fail only for the
    // range.
    WriteBackup(MakeAxisCoor(400000, 100000, 0, 0, 0));
    TIniFile ini(folder.File("JQVidu.ini"));
    EXPECT_FALSE(CheckAbsCoor(ini));
    EXPECT_EQ(ini.ReadInteger("AbsCoor", "X", 0), 400000);
    EXPECT_FALSE(CheckAbsCoor(ini)); // still beyond the travel
}

TEST_F(MachineStateTest, BackupOfTheWrongSizeIsIgnored) {
    // One pass has a byte too many, the other a file of 19 bytes. If either were used, its X would
    // differ from 100000 and the check would fail and change the ini.
    for (size_t extra : {size_t(1), size_t(0)}) {
        folder.Write("JQVidu.ini", "[AbsCoor]\nX=100000\nY=100000\n");
        if (extra)
            WriteBackup(MakeAxisCoor(1, 2, 3, 4, 5), extra);
        else
            folder.Write("CoorBak.dat", std::string(19, '\x01'));
        TIniFile ini(folder.File("JQVidu.ini"));
        EXPECT_TRUE(CheckAbsCoor(ini));
        EXPECT_FALSE(ini.Modified());
    }
}

TEST_F(MachineStateTest, PowerFailedFileMustStillExist) {
    // Only A.ISO exists. The ini names files relative to the program folder and with a backslash,
    // which must still find the file in the Jobs folder.
    folder.Write("Jobs/A.ISO", "M02\n");
    folder.Write("JQVidu.ini", "[PowerFailed]\nFileName=Jobs\\B.ISO\n");
    {
        TIniFile ini(folder.File("JQVidu.ini"));
        ReadPowerFailedFile(ini);
    }
    // SetUp emptied the cut file, so an empty name here means that the missing B.ISO was not
    // taken.
    EXPECT_EQ(GetCutFile(), "");
    folder.Write("JQVidu.ini", "[PowerFailed]\nFileName=Jobs\\A.ISO\n");
    TIniFile ini(folder.File("JQVidu.ini"));
    ReadPowerFailedFile(ini);
    // The name is kept as the ini spells it, backslash included, and not as the full path that was
    // tested.
    EXPECT_EQ(GetCutFile(), "Jobs\\A.ISO");
}

TEST_F(MachineStateTest, DeleteExitCutFilesLeavesTheUnusedCompanions) {
    // Four files share the base name PART1. Only ".CUT" and ".DAT" are to go; the other two must
    // survive.
    for (const char *ext : {".CUT", ".DAT", ".DAC", ".DAR"})
        folder.Write(std::string("ExitCut/PART1") + ext, "x");
    folder.Write("ExitCut/OTHER.CUT", "x");
    DeleteExitCutFiles("D:\\Work\\part1.iso"); // names compare without regard to case
    EXPECT_FALSE(folder.Exists("ExitCut/PART1.CUT"));
    EXPECT_FALSE(folder.Exists("ExitCut/PART1.DAT"));
    EXPECT_TRUE(folder.Exists("ExitCut/PART1.DAC"));
    EXPECT_TRUE(folder.Exists("ExitCut/PART1.DAR"));
    // Neither an empty name nor ".." gives a base name to delete by. OTHER.CUT is there to show
    // that nothing else in the folder is touched.
    DeleteExitCutFiles("");
    DeleteExitCutFiles("..");
    EXPECT_TRUE(folder.Exists("ExitCut/OTHER.CUT"));
}

// ---- With the machine objects on a simulated card ------------------------------------------------

namespace {

// Returns the log lines without what follows the last " [". Searching from the end keeps a bracket
// inside the message itself, and a line without one is returned whole.
std::vector<std::string> logTexts() {
    std::vector<std::string> texts;
    for (const std::string &line : GetEventLog()) {
        const size_t bracket = line.rfind(" [");
        texts.push_back(bracket == std::string::npos ? line : line.substr(0, bracket));
    }
    return texts;
}

// Builds one six-line record of the start point file: the name, then X, Y, U, V and Z. For
// example, "A.ISO" with base 10 gives A.ISO, 10, 11, 12, 13, 14.
std::vector<std::string> entry(const std::string &name, int base) {
    std::vector<std::string> lines{name};
    for (int i = 0; i < 5; ++i)
        lines.push_back(std::to_string(base + i));
    return lines;
}

// A card that is no simulated one: what the program takes for the real controller.
class TPlainCard : public TDeviceLink {
public:
    // Fails each request and reports no bytes returned, which is enough for the power-off test, as
    // opening the driver still succeeds with it.
    bool DeviceIoControl(uint32_t, const void *, size_t, void *, size_t, size_t &returned) override {
        returned = 0;
        return false;
    }
};

// Fixture for tests that need the machine objects. It opens the driver on a simulated card
// standing at a known position, in a folder that also serves as the program folder.
class MachineStateCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        globaldata::ClearAll();
        ResetCutInfo();
        ClearEventLog();
        ResetReadyWatch();
        StopCoorWatch();
        // COM1 is pointed at a path that does not exist, so the driver finds no pendant and does
        // not touch a real port of the computer.
        folder.Write("JQVidu.ini", "[Ports]\nCOM1=" + folder.File("no-such-port") + "\n");
        CreateMachineObjects();
        auto owned = std::make_unique<TSimulatedCard>();
        // The driver takes ownership below, so this pointer is only borrowed. The tests that free
        // the machine objects do not use it afterwards.
        card = owned.get();
        ASSERT_TRUE(MachineDriver()->Open(folder.Path(), std::move(owned)));
        ASSERT_TRUE(MachineDriver()->SendEventHandle());
        MachineHardware()->SetDriver(MachineDriver());
        // Opening may have logged something. The log is emptied again so that tests can count
        // lines from zero.
        ClearEventLog();
        // These five values must agree with the member position, which the tests use as the
        // expected answer.
        card->SetPositionDirect(AxisX, 101000);
        card->SetPositionDirect(AxisY, 202000);
        card->SetPositionDirect(AxisU, -303);
        card->SetPositionDirect(AxisV, 404);
        card->SetPositionDirect(AxisZ, 50500);
    }
    void TearDown() override {
        // The machine objects go first, while the clock, the folder and the window hooks they may
        // still use exist.
        FreeMachineObjects();
        ClearMainWindowHooks();
        StopCoorWatch();
        ResetReadyWatch();
        globaldata::ClearAll();
        ClearEventLog();
    }
    std::vector<std::string> Lines(const std::string &relative) {
        std::vector<std::string> lines;
        LoadTextLines(folder.File(relative), lines);
        return lines;
    }
    // Writes each line with CR LF, the last one included, so a list of n lines is read back as n
    // lines.
    void WriteLines(const std::string &relative, const std::vector<std::string> &lines) {
        std::string text;
        for (const std::string &l : lines)
            text += l + "\r\n";
        folder.Write(relative, text);
    }

    const TAxisCoor position{101000, 202000, -303, 404, 50500};
    TTestClock clock;
    // Members are destroyed in reverse order, so the scoped clock is gone before the clock it
    // refers to.
    TScopedClock scopedClock{clock};
    TTempFolder folder;
    TSimulatedCard *card = nullptr;
};

} // namespace

TEST_F(MachineStateCardTest, CoorBackupHoldsTheCardPosition) {
    SaveCoorBackup();
    uint8_t expected[AxisCoorBytes];
    AxisCoorToBytes(position, expected);
    EXPECT_EQ(folder.Read("CoorBak.dat"),
              std::string(reinterpret_cast<const char *>(expected), AxisCoorBytes));
    // A position that cannot be read leaves the last backup whole.
    card->FailCode(IOCTL_GET_POSITION);
    // The card now stands elsewhere but refuses to say so. Had the backup been written anyway, its
    // bytes would differ from the first ones.
    card->SetPositionDirect(AxisX, 5);
    SaveCoorBackup();
    EXPECT_EQ(folder.Read("CoorBak.dat"),
              std::string(reinterpret_cast<const char *>(expected), AxisCoorBytes));
    // The backup is what the next start-up check compares with.
    folder.Write("JQVidu.ini", "[AbsCoor]\nX=101000\nY=202000\nU=-303\nV=404\n");
    // SetUp cleared the limits, so X and Y need a travel that holds 101000 and 202000, or the
    // range test would fail and hide the comparison.
    globaldata::TravelFor = MakeAxisCoor(250000, 320000, 0, 0, 0);
    TIniFile ini(folder.File("JQVidu.ini"));
    EXPECT_TRUE(CheckAbsCoor(ini));
}

TEST_F(MachineStateCardTest, NoBackupWithoutMachineObjects) {
    // Without a driver there is no position to save, and no file may appear, since the next start
    // would take its content for real.
    FreeMachineObjects();
    SaveCoorBackup();
    EXPECT_FALSE(folder.Exists("CoorBak.dat"));
}

TEST_F(MachineStateCardTest, ExitCutOptionsBecomeTheRunOptions) {
    int runMinutes = -1, sparkMinutes = -1;
    TMainWindowHooks hooks;
    // The two numbers tell three cases apart: -1 means the hook was not called, -2 that it was
    // called with use off, and anything else is the minutes.
    hooks.ShowCutRunTime = [&](bool use, int minutes) { runMinutes = use ? minutes : -2; };
    hooks.ShowCutSparkTime = [&](bool use, int minutes) { sparkMinutes = use ? minutes : -2; };
    SetMainWindowHooks(hooks);
    // The program of this name is left out of the restoring, even though a ".CUT" file with its
    // base name exists.
    globaldata::AppInformation.MdiFileName = folder.File("TRV3MDI.ISO");
    const std::string cut =
        "[IsoPath]\nCutForward=0\nScale=1.5\nRotate=90\nMirror=6\nCutInCorner=1\nArcIgnore=0\n"
        "[ExitData]\nRunTime=75\nCutTime=61\n";
    folder.Write("ExitCut/TRV3MDI.CUT", cut);
    ReadExitCutOptions(folder.File("TRV3MDI.ISO"));
    // Neither call may change an option or reach the hooks, so the values below are still those of
    // the reset: forward, scale 1, mirror 9.
    ReadExitCutOptions("D:\\Jobs\\NONE.ISO"); // no ".CUT" file
    EXPECT_TRUE(GetCutForward());
    EXPECT_DOUBLE_EQ(GetPathScale(), 1.0);
    EXPECT_EQ(GetMirrorMode(), 9);
    EXPECT_EQ(runMinutes, -1);

    folder.Write("ExitCut/PART1.CUT", cut);
    // Folder and extension are dropped and case is ignored, so this name finds ExitCut/PART1.CUT.
    ReadExitCutOptions("D:\\Work\\part1.iso");
    EXPECT_FALSE(GetCutForward());
    EXPECT_DOUBLE_EQ(GetPathScale(), 1.5);
    EXPECT_DOUBLE_EQ(GetPathAngle(), 90.0);
    EXPECT_EQ(GetMirrorMode(), 6);
    EXPECT_TRUE(GetCutInCorner());
    EXPECT_FALSE(GetArcIgnore());
    EXPECT_EQ(runMinutes, 75);
    EXPECT_EQ(sparkMinutes, 61);

    // Numbers a single cannot hold give the defaults, not an infinite scale.
    folder.Write("ExitCut/PART3.CUT", "[IsoPath]\nScale=2e99\nRotate=-1e300\n");
    // A single ends near 3.4e38. Both numbers are valid doubles, so they must be refused by size
    // and not by their spelling.
    ReadExitCutOptions("PART3.ISO");
    EXPECT_DOUBLE_EQ(GetPathScale(), 1.0);
    EXPECT_DOUBLE_EQ(GetPathAngle(), 0.0);

    // Missing keys give their defaults.
    folder.Write("ExitCut/PART2.CUT", "[IsoPath]\n");
    ReadExitCutOptions("PART2.ISO");
    EXPECT_TRUE(GetCutForward());
    EXPECT_DOUBLE_EQ(GetPathScale(), 1.0);
    EXPECT_DOUBLE_EQ(GetPathAngle(), 0.0);
    EXPECT_EQ(GetMirrorMode(), 9);
    EXPECT_FALSE(GetCutInCorner());
    EXPECT_TRUE(GetArcIgnore()); // on unless the program's options say otherwise
    // The hook is called with use on and 0 minutes. With use off the number would be -2.
    EXPECT_EQ(runMinutes, 0);
    EXPECT_EQ(sparkMinutes, 0);
}

// With false the start point comes from the ".CUT" file of the current program, with true from
// StartCoor.dat. Either way the card's position is the answer when there is nothing stored.
TEST_F(MachineStateCardTest, CutStartAndWireBreakReference) {
    TAxisCoor coor;
    GetCutStartCoor(false, coor); // no cut file: where the machine stands
    EXPECT_EQ(coor, position);
    GetWireBreakRef(coor);
    EXPECT_EQ(coor, TAxisCoor{});

    SetCutFile("D:\\Jobs\\PART3.ISO");
    folder.Write("ExitCut/PART3.CUT",
                 "[StartCoor]\nX=1\nY=2\nU=3\nV=4\nZ=5\n[WireBreak]\nRefX=-1\nRefY=-2\nRefZ=-5\n");
    GetCutStartCoor(false, coor);
    EXPECT_EQ(coor, MakeAxisCoor(1, 2, 3, 4, 5));
    GetWireBreakRef(coor);
    // RefU and RefV are not in the file and read as 0.
    EXPECT_EQ(coor, MakeAxisCoor(-1, -2, 0, 0, -5));
    // The ".CUT" file does hold a start point, but it must not be used in place of the missing
    // backup entry.
    GetCutStartCoor(true, coor); // no backup entry: where the machine stands
    EXPECT_EQ(coor, position);
    WriteLines("ExitCut/StartCoor.dat", entry("D:\\Jobs\\PART3.ISO", 10));
    GetCutStartCoor(true, coor);
    EXPECT_EQ(coor, MakeAxisCoor(10, 11, 12, 13, 14));
}

TEST_F(MachineStateCardTest, StartCoorBackupReading) {
    std::vector<std::string> lines = entry("A.ISO", 1);
    // The values of B fail in three ways: letters, an empty line, and a number beyond 32 bits. One
    // bad value is enough to refuse the whole record.
    const std::vector<std::string> b = {"B.ISO", "7", "x8", "", "99999999999", "-11"};
    lines.insert(lines.end(), b.begin(), b.end());
    lines.push_back("C.ISO"); // an entry cut short
    lines.push_back("5");
    WriteLines("ExitCut/StartCoor.dat", lines);
    TAxisCoor coor;
    ReadStartCoorBackup("B.ISO", coor);
    EXPECT_EQ(coor, position); // damaged values: no start point rather than a wrong one
    ReadStartCoorBackup("A.ISO", coor);
    EXPECT_EQ(coor, MakeAxisCoor(1, 2, 3, 4, 5));
    ReadStartCoorBackup("C.ISO", coor);
    // C has one value where five are needed, and the file ends there.
    EXPECT_EQ(coor, position);
    ReadStartCoorBackup("a.iso", coor); // names compare exactly here
    EXPECT_EQ(coor, position);
    // "2" stands in the file as the second value of A.ISO, so a plain search through the lines
    // would find it.
    ReadStartCoorBackup("2", coor); // a value line is no name
    EXPECT_EQ(coor, position);
}

// Entries are found by their content: a line more or less anywhere hides nothing after it.
TEST_F(MachineStateCardTest, StartCoorEntriesSurviveLinesThatBreakTheSixLineSteps) {
    const std::vector<std::string> a = entry("A.ISO", 10), b = entry("B.ISO", 20), c = entry("C.ISO", 30);
    // Puts records and stray lines one after the other, to build both the damaged files and the
    // expected result.
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> all;
        for (const auto &p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case {
        const char *name;
        std::vector<std::string> lines;
    } cases[] = {
        {"blank first line", join({{""}, a, b, c})},
        {"blank lines between and after", join({a, {"", ""}, b, c, {""}})},
        {"entry cut short by a power loss", join({a, {"X.ISO", "1", "2"}, b, c})},
        {"name cut short before the last", join({a, b, {"X.ISO"}, c})},
        {"damaged value line", join({a, {"X.ISO", "1", "2", "#", "4", "5"}, b, c})},
    };
    // C and B must be found behind the damage, and X must not be found, as it never has five good
    // values after its name.
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        WriteLines("ExitCut/StartCoor.dat", k.lines);
        TAxisCoor coor;
        ReadStartCoorBackup("C.ISO", coor);
        EXPECT_EQ(coor, MakeAxisCoor(30, 31, 32, 33, 34));
        ReadStartCoorBackup("B.ISO", coor);
        EXPECT_EQ(coor, MakeAxisCoor(20, 21, 22, 23, 24));
        ReadStartCoorBackup("X.ISO", coor);
        EXPECT_EQ(coor, position);

        // Saving writes the file back well-formed: the damaged pieces are gone, the rest kept.
        SetCutFile("B.ISO");
        // B lies between A and C and keeps that place with its new values. Stray lines and the
        // pieces of X are not written back.
        SaveStartCoor(MakeAxisCoor(1, 2, 3, 4, 5));
        EXPECT_EQ(Lines("ExitCut/StartCoor.dat"), join({a, entry("B.ISO", 1), c}));
    }
}

TEST_F(MachineStateCardTest, StartCoorNamesMatchByteForByteOrAsOlderGbkText) {
    const std::string gbkName = "D:\\\xB2\xE2\xCA\xD4.ISO"; // "测试" in GBK bytes
    SetCutFile(gbkName);
    SaveStartCoor(MakeAxisCoor(1, 2, 3, 4, 5));
    // This name is UTF-8 text, unlike the one before, so the file now holds names in both
    // encodings.
    SetCutFile("D:\\测试2.ISO");
    SaveStartCoor(MakeAxisCoor(6, 7, 8, 9, 10));
    TAxisCoor coor;
    ReadStartCoorBackup(gbkName, coor);
    EXPECT_EQ(coor, MakeAxisCoor(1, 2, 3, 4, 5));
    // The bytes differ from those stored for the GBK name. The match comes from reading the stored
    // bytes as GBK.
    ReadStartCoorBackup("D:\\测试.ISO", coor); // the same name as text
    EXPECT_EQ(coor, MakeAxisCoor(1, 2, 3, 4, 5));
    ReadStartCoorBackup("D:\\测试2.ISO", coor);
    EXPECT_EQ(coor, MakeAxisCoor(6, 7, 8, 9, 10));
    // The second save rewrote the file. The first name must still be there in its own bytes and
    // not converted.
    std::string bytes = folder.Read("ExitCut/StartCoor.dat");
    EXPECT_EQ(bytes.substr(0, gbkName.size()), gbkName);

    // A first name that begins with the bytes of a byte order mark keeps them.
    folder.Write("ExitCut/StartCoor.dat", "");
    // The literal is split because a hex escape takes in all hex digits that follow, so the B of
    // B.ISO would become part of the last byte.
    const std::string marked = "\xEF\xBB\xBF"
                               "B.ISO";
    SetCutFile(marked);
    SaveStartCoor(MakeAxisCoor(1, 1, 1, 1, 1));
    // This second save has to read the file and write it again, which is where a leading mark
    // would get lost.
    SetCutFile("C.ISO");
    SaveStartCoor(MakeAxisCoor(2, 2, 2, 2, 2));
    ReadStartCoorBackup(marked, coor);
    EXPECT_EQ(coor, MakeAxisCoor(1, 1, 1, 1, 1));
}

TEST_F(MachineStateCardTest, StartCoorKeepsTheLastTwentyPrograms) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 20; ++i) {
        const std::vector<std::string> e = entry("P" + std::to_string(i) + ".ISO", i * 10);
        lines.insert(lines.end(), e.begin(), e.end());
    }
    // Twenty records of six lines fill the file to its limit of 120 lines.
    WriteLines("ExitCut/StartCoor.dat", lines);
    ASSERT_EQ(Lines("ExitCut/StartCoor.dat").size(), 120u);

    SetCutFile("P21.ISO");
    // P21 is new, so it goes to the end and P1 is dropped from the front; the length stays at 120.
    SaveStartCoor(MakeAxisCoor(1, 2, 3, 4, 5));
    std::vector<std::string> after = Lines("ExitCut/StartCoor.dat");
    ASSERT_EQ(after.size(), 120u);
    EXPECT_EQ(after.front(), "P2.ISO"); // the oldest is gone
    EXPECT_EQ(std::vector<std::string>(after.end() - 6, after.end()),
              (std::vector<std::string>{"P21.ISO", "1", "2", "3", "4", "5"}));

    // A program already listed keeps its place; only its values change.
    SetCutFile("P7.ISO");
    SaveStartCoor(MakeAxisCoor(-1, -2, -3, -4, -5));
    std::vector<std::string> updated = Lines("ExitCut/StartCoor.dat");
    ASSERT_EQ(updated.size(), 120u);
    for (size_t i = 0; i < updated.size(); ++i) {
        // With P1 gone, P7 is the sixth record and starts at index 30. Its values are at 31 to 35,
        // and all other lines must be unchanged.
        if (i < 31 || i > 35) {
            EXPECT_EQ(updated[i], after[i]) << i;
        }
    }
    EXPECT_EQ(updated[30], "P7.ISO");
    EXPECT_EQ(std::vector<std::string>(updated.begin() + 31, updated.begin() + 36),
              (std::vector<std::string>{"-1", "-2", "-3", "-4", "-5"}));
    TAxisCoor coor;
    ReadStartCoorBackup("P7.ISO", coor);
    EXPECT_EQ(coor, MakeAxisCoor(-1, -2, -3, -4, -5));
}

TEST_F(MachineStateCardTest, StartCoorIsCreatedAndNeedsACutFile) {
    // No cut file is set yet, so there is no name to store the point under and the call writes
    // nothing.
    SaveStartCoor(MakeAxisCoor(1, 2, 3, 4, 5));
    EXPECT_FALSE(folder.Exists("ExitCut/StartCoor.dat"));
    SetCutFile("D:\\Jobs\\NEW.ISO");
    SaveStartCoor(MakeAxisCoor(1, 2, 3, 4, 5));
    EXPECT_EQ(Lines("ExitCut/StartCoor.dat"),
              (std::vector<std::string>{"D:\\Jobs\\NEW.ISO", "1", "2", "3", "4", "5"}));
}

TEST_F(MachineStateCardTest, CutHistoryDropsTheOldestEntryAboveSixHundredLines) {
    std::vector<std::string> lines;
    // A hundred records of six lines make exactly 600, which is not yet above the limit. The first
    // append therefore keeps OLD0 and leaves 606 lines.
    for (int i = 0; i < 100; ++i) {
        const std::vector<std::string> e = {"OLD" + std::to_string(i), "a", "b", "c", "d", ""};
        lines.insert(lines.end(), e.begin(), e.end());
    }
    WriteLines("CutFile.txt", lines);
    SetCutFile("D:\\Jobs\\PART1.ISO");
    AppendCutHistory(12, 9, 345.67);
    std::vector<std::string> after = Lines("CutFile.txt");
    ASSERT_EQ(after.size(), 606u);
    EXPECT_EQ(after.front(), "OLD0");
    EXPECT_EQ(after[600], "D:\\Jobs\\PART1.ISO");
    EXPECT_EQ(after[601], "Cut time : 12 (min)");
    EXPECT_EQ(after[602], "Spark time : 9 (min)");
    EXPECT_EQ(after[603], "Cut file length : 345.7 (mm)");
    // The time itself is not known to the test, so only the length of its text is compared.
    EXPECT_EQ(after[604].size(), std::string("yyyy-mm-dd hh:nn:ss").size());
    EXPECT_EQ(after[605], "");
    EXPECT_NE(folder.Read("CutFile.txt").find("(mm)\r\n"), std::string::npos); // CR LF for the operator

    // Now the file starts out above 600 lines. One record of six is dropped and one added, so it
    // stays at 606 and begins with OLD1.
    AppendCutHistory(1, 1, 0.04);
    after = Lines("CutFile.txt");
    ASSERT_EQ(after.size(), 606u);
    EXPECT_EQ(after.front(), "OLD1");
    EXPECT_EQ(after[603], "Cut file length : 0.0 (mm)");
}

TEST_F(MachineStateCardTest, ReadinessWatchAndReadyDelay) {
    THardware &hardware = *MachineHardware();
    // Runs ten ticks, the distance between two readiness samples, and returns the highest answer,
    // so a report at any of the ticks is seen.
    auto tenTicks = [&] {
        int answer = 0;
        for (int i = 0; i < 10; ++i)
            answer = std::max(answer, CheckPowerFail(hardware));
        return answer;
    };
    EXPECT_EQ(GetReadyDelay(), 4000u);
    // Each good sample takes 1000 off the delay, from 4000 before the first to 1000 after three.
    for (uint32_t expected : {3000u, 2000u, 1000u}) {
        EXPECT_EQ(tenTicks(), 0);
        EXPECT_EQ(GetReadyDelay(), expected);
    }
    // Readiness lost for one sample after three good ones: the full delay at once, reported once.
    card->SetMotorState(0);
    // The loss lasts from tick 31 to 40. It meets the readiness sample at 40 but not the mains
    // sample at 50, so the answer is 2 and not 1.
    card->SetPowerLost(true);
    EXPECT_EQ(tenTicks(), 2);
    EXPECT_EQ(GetReadyDelay(), 4000u);
    card->SetPowerLost(false);
    // Six good samples would take off 6000, but the delay stops at 0.
    for (int i = 0; i < 6; ++i)
        tenTicks();
    EXPECT_EQ(GetReadyDelay(), 0u); // at most four good samples count
    card->SetPowerLost(true);
    EXPECT_EQ(CheckPowerFail(hardware), 0); // tick 101: no sample
}

TEST_F(MachineStateCardTest, MainsAreSampledEveryFiftyTicks) {
    card->SetPowerLost(true);
    std::vector<int> answers;
    for (int tick = 1; tick <= 100; ++tick)
        answers.push_back(CheckPowerFail());
    for (int tick = 1; tick <= 100; ++tick) {
        // Ticks 50 and 100 answer 1 for the mains. The readiness loss answers 2 at tick 10 only;
        // the samples at 20, 30 and 40 find it already reported.
        const int expected = tick % 50 == 0 ? 1 : (tick == 10 ? 2 : 0);
        EXPECT_EQ(answers[tick - 1], expected) << "tick " << tick;
    }
}

TEST_F(MachineStateCardTest, ReadyDelayReachesTheDriver) {
    MachineDriver()->SetReadyDelaySource(GetReadyDelay);
    TRecordingEventTarget target;
    // The target dies before the driver: it is cleared first, also when an assertion fails, and
    // the clearing waits for a post still under way.
    struct TClearWindow {
        // Declared after target and so destroyed before it, on every way out of the test.
        ~TClearWindow() { MachineDriver()->MainWindow = nullptr; }
    } clearWindow;
    MachineDriver()->MainWindow = &target;
    for (int i = 0; i < 20; ++i)
        CheckPowerFail(); // two good samples
    // The clock has already run during set-up, so only the difference across the move is compared.
    const uint64_t before = clock.SleptTotal();
    ASSERT_TRUE(MachineDriver()->StartMove(MakeAxisCoor(100, 0, 0, 0, 0), false, false));
    // The driver works on its own thread. Waiting for its post makes sure the delay has been slept
    // before the total is read.
    ASSERT_TRUE(target.WaitFor(40));
    EXPECT_EQ(clock.SleptTotal() - before, 2000u);
}

TEST_F(MachineStateCardTest, StallWatchRestartsAStandingAxis) {
    EXPECT_FALSE(IsCoorWatchArmed());
    // Arms the watch on Y at 202000 with a period of three calls. Only the call that ends a period
    // compares the axis with that value.
    StartCoorWatch(AxisY, 3, position);
    const int modesBefore = card->CallCount(IOCTL_SET_MOTION_MODE);
    CheckCoorWatch(position);
    CheckCoorWatch(MakeAxisCoor(0, 1, 0, 0, 0)); // moved away meanwhile: no matter, not sampled
    EXPECT_EQ(card->CallCount(IOCTL_SET_MOTION_MODE), modesBefore);
    CheckCoorWatch(position); // third tick: still at the armed value
    // The restart sets the motion mode twice and leaves the gate open.
    EXPECT_EQ(card->CallCount(IOCTL_SET_MOTION_MODE), modesBefore + 2);
    EXPECT_TRUE(card->MotionGate());
    EXPECT_EQ(logTexts(), std::vector<std::string>{"move : Reset Coor =  202.000"});
    // Moving at the next period end: nothing.
    for (int i = 0; i < 3; ++i)
        CheckCoorWatch(MakeAxisCoor(0, 202001, 0, 0, 0));
    EXPECT_EQ(logTexts().size(), 1u);
    StopCoorWatch();
    EXPECT_FALSE(IsCoorWatchArmed());
    // Once stopped, the watch must ignore even an axis that stands still for many periods.
    for (int i = 0; i < 200; ++i)
        CheckCoorWatch(position);
    EXPECT_EQ(logTexts().size(), 1u);
}

// Runs of blanks and tabs separate words. Either kind of quote holds a word together and is
// removed, and an empty pair still gives a word, which a plain split would lose.
TEST(MachineStateCommandLine, SplitCommandLine) {
    struct Case {
        const char *text;
        std::vector<std::string> words;
    } cases[] = {
        {"systemctl poweroff", {"systemctl", "poweroff"}},
        {"  /sbin/shutdown   -h\tnow ", {"/sbin/shutdown", "-h", "now"}},
        {"sudo \"/opt/my tools/off\" 'a b' \"\"", {"sudo", "/opt/my tools/off", "a b", ""}},
        {"echo x;reboot", {"echo", "x;reboot"}}, // no shell: a separator is an ordinary character
        {"", {}},
        {"   ", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitCommandLine(c.text), c.words) << c.text;
}

TEST_F(MachineStateCardTest, PowerOffOnlyLogsWithTheSimulatedCard) {
    // The command would leave a file behind, so its absence proves that it was not run although
    // the call reports success.
    folder.Write("JQVidu.ini", "[System]\nPowerOffCommand=touch " + folder.File("powered-off") + "\n");
    EXPECT_TRUE(PowerOffComputer());
    EXPECT_FALSE(folder.Exists("powered-off"));
    ASSERT_EQ(logTexts().size(), 1u);
    FreeMachineObjects(); // and without a card at all
    EXPECT_TRUE(PowerOffComputer());
    EXPECT_FALSE(folder.Exists("powered-off"));
}

TEST_F(MachineStateCardTest, PowerOffRunsTheCommandWithoutAShell) {
    // The objects are built anew because the driver of the fixture already holds the simulated
    // card, with which the command is only logged.
    FreeMachineObjects();
    CreateMachineObjects();
    ASSERT_TRUE(MachineDriver()->Open(folder.Path(), std::make_unique<TPlainCard>()));
    // A shell would substitute the back-quoted command.
    folder.Write("JQVidu.ini", "[System]\nPowerOffCommand=touch " + folder.File("off`true`") + "\n");
    EXPECT_TRUE(PowerOffComputer());
    EXPECT_TRUE(folder.Exists("off`true`"));
    EXPECT_FALSE(folder.Exists("off"));

    // The path contains blanks and is quoted to stay one word. The program does not exist, and
    // that failure must reach the caller.
    folder.Write("JQVidu.ini", "[System]\nPowerOffCommand=\"" + folder.File("no such program") + "\"\n");
    EXPECT_FALSE(PowerOffComputer());
    folder.Write("JQVidu.ini", "[System]\nPowerOffCommand=\n");
    EXPECT_FALSE(PowerOffComputer());
}
