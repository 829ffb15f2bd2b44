#include "machine/MachineState.h"
#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "platform/IniFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class MachineStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        globaldata::ClearAll();
        ResetCutInfo();
        globaldata::TravelFor = MakeAxisCoor(250000, 320000, 10000, 10000, 200000);
        globaldata::TravelBack = MakeAxisCoor(0, 0, 10000, 10000, 0);
    }
    void TearDown() override { globaldata::ClearAll(); }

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
        folder.Write("JQVidu.ini",
                     "[AbsCoor]\nX=" + std::to_string(c.x) + "\nY=" + std::to_string(c.y) + "\n");
        TIniFile ini(folder.File("JQVidu.ini"));
        EXPECT_EQ(CheckAbsCoor(ini), c.ok);
        EXPECT_FALSE(ini.Modified());
    }
}

TEST_F(MachineStateTest, AbsCoorTakesTheBackupWhereItDiffers) {
    folder.Write("JQVidu.ini", "[AbsCoor]\nX=100000\nY=100000\nU=0\nV=0\n");
    WriteBackup(MakeAxisCoor(100000, 100000, 25, 0, 777));
    {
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
    WriteBackup(MakeAxisCoor(400000, 100000, 0, 0, 0));
    TIniFile ini(folder.File("JQVidu.ini"));
    EXPECT_FALSE(CheckAbsCoor(ini));
    EXPECT_EQ(ini.ReadInteger("AbsCoor", "X", 0), 400000);
    EXPECT_FALSE(CheckAbsCoor(ini)); // still beyond the travel
}

TEST_F(MachineStateTest, BackupOfTheWrongSizeIsIgnored) {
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
    folder.Write("Jobs/A.ISO", "M02\n");
    folder.Write("JQVidu.ini", "[PowerFailed]\nFileName=Jobs\\B.ISO\n");
    {
        TIniFile ini(folder.File("JQVidu.ini"));
        ReadPowerFailedFile(ini);
    }
    EXPECT_EQ(GetCutFile(), "");
    folder.Write("JQVidu.ini", "[PowerFailed]\nFileName=Jobs\\A.ISO\n");
    TIniFile ini(folder.File("JQVidu.ini"));
    ReadPowerFailedFile(ini);
    EXPECT_EQ(GetCutFile(), "Jobs\\A.ISO");
}

TEST_F(MachineStateTest, DeleteExitCutFilesLeavesTheUnusedCompanions) {
    for (const char *ext : {".CUT", ".DAT", ".DAC", ".DAR"})
        folder.Write(std::string("ExitCut/PART1") + ext, "x");
    folder.Write("ExitCut/OTHER.CUT", "x");
    DeleteExitCutFiles("D:\\Work\\part1.iso"); // names compare without regard to case
    EXPECT_FALSE(folder.Exists("ExitCut/PART1.CUT"));
    EXPECT_FALSE(folder.Exists("ExitCut/PART1.DAT"));
    EXPECT_TRUE(folder.Exists("ExitCut/PART1.DAC"));
    EXPECT_TRUE(folder.Exists("ExitCut/PART1.DAR"));
    DeleteExitCutFiles("");
    DeleteExitCutFiles("..");
    EXPECT_TRUE(folder.Exists("ExitCut/OTHER.CUT"));
}
