/*
 * Tests the data behind the motor dialog without its window: loading from the ini file, the
 * changes a machine pick or axis exchange makes, and the checked save. Lengths are texts in the
 * data and whole thousandths in the file, so a save converts and rounds them. A text that fails to
 * convert, or is out of range, must stop the save before anything is written or logged. The last
 * test feeds a saved file to the program's own settings reader, because both sides must accept the
 * same ranges.
 */
#include "dialogs/MotorUnit.h"

#include "machine/GlobalData.h"
#include "machine/GlobalSettings.h"
#include "machine/LogUnit.h"
#include "machine/SettingRanges.h"
#include "platform/IniFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

namespace {

struct MotorUnitTest : ::testing::Test {
    TTempFolder folder;
    MotorUnitTest() { ClearEventLog(); }
    ~MotorUnitTest() override { ClearEventLog(); }
    TMotorWinData Load() {
        TMotorWinData d;
        LoadMotorWin(folder.Path(), d);
        return d;
    }
    // The default is a number no test stores, so a missing key can't pass for a stored 0 or -1.
    int Stored(const char *section, const char *key) const {
        return TIniFile(folder.File("JQVidu.ini")).ReadInteger(section, key, -12345);
    }
    // Compares the start of each line only, so text that follows in the log line does not matter.
    bool Logged(const std::string &text) const {
        for (const std::string &line : GetEventLog())
            if (line.rfind(text, 0) == 0)
                return true;
        return false;
    }
};

TEST_F(MotorUnitTest, MissingTravelGivesTheDialogsDefaults) {
    // With no Travel section each length takes its default, already formatted with three decimals
    // as the dialog shows it.
    folder.Write("JQVidu.ini", "[System]\r\nMachine=1\r\n");
    const TMotorWinData d = Load();
    EXPECT_EQ(d.travelFor,
              (std::array<std::string, 5>{"500.000", "400.000", "350.000", "350.000", "270.000"}));
    EXPECT_EQ(d.travelBack, (std::array<std::string, 5>{"0.000", "0.000", "35.000", "35.000", "0.000"}));
    EXPECT_EQ(d.zSpeed, 6);
    EXPECT_EQ(d.zBackDist, "1.500");
    EXPECT_EQ(d.moveSpeed, (std::array<int, 3>{0, 6, 15}));
}

TEST_F(MotorUnitTest, MachineTypeDefaults) {
    // One row for each machine pick. The u and v values are expected in both directions of travel,
    // forward and back.
    struct Case {
        int type;
        bool exchange;
        const char *x, *y, *u, *v;
        bool exchangeEnabled;
        int pulseU;
    } cases[] = {
        {3, false, "110.000", "1000.000", "0.000", "300.000", false, 2},
        {3, true, "110.000", "1000.000", "0.000", "300.000", false, 2},
        {1, true, "400.000", "600.000", "45.000", "45.000", true, 2},
        {1, false, "600.000", "400.000", "45.000", "45.000", true, 2},
        {6, false, "600.000", "400.000", "20.000", "20.000", true, 1},
        {8, false, "400.000", "320.000", "20.000", "20.000", true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        TMotorWinData d = Load();
        d.axisExchange = c.exchange;
        // A value that no row expects, so the check proves that the pick sets the pulse: 1 for
        // type 6, 2 for the others here.
        d.pulse[2] = 5;
        // For type 3 the exchange makes no difference and its box is disabled; for type 1 it turns
        // 600 and 400 into 400 and 600.
        MachineTypAndInchChange(d, c.type);
        EXPECT_EQ(d.travelFor[0], c.x);
        EXPECT_EQ(d.travelFor[1], c.y);
        EXPECT_EQ(d.travelFor[2], c.u);
        EXPECT_EQ(d.travelBack[2], c.u);
        EXPECT_EQ(d.travelFor[3], c.v);
        EXPECT_EQ(d.travelBack[3], c.v);
        EXPECT_EQ(d.axisExchangeEnabled, c.exchangeEnabled);
        EXPECT_EQ(d.pulse[2], c.pulseU);
    }
}

TEST_F(MotorUnitTest, ListMappingsAndOutOfRangeValuesKept) {
    EXPECT_EQ(MotorListItems(TMotorList::MachineType).size(), 11u);
    // List positions and stored values differ: a pulse is its index plus one (index 7 is 8), and
    // an integer offset list starts at -1. A value without an entry gives index -1.
    EXPECT_EQ(MotorListIndex(TMotorList::Pulse, 2), 1);
    EXPECT_EQ(MotorListItems(TMotorList::Pulse)[1], "2");
    EXPECT_EQ(MotorListValue(TMotorList::Pulse, 7), 8);
    EXPECT_EQ(MotorListIndex(TMotorList::IntOffset, -1), 0);
    EXPECT_EQ(MotorListItems(TMotorList::IntOffset)[0], "-1");
    EXPECT_EQ(MotorListIndex(TMotorList::MachineType, 11), -1);
    EXPECT_EQ(MotorListIndex(TMotorList::ZSpeed, 16), -1);
    EXPECT_EQ(MotorListIndex(TMotorList::ClockDir, -1), -1);

    // Machine 11 and ZSpeed 40 have no list entry. They must pass through load and save unchanged,
    // while the one edited pulse is stored as 8.
    folder.Write("JQVidu.ini",
                 "[System]\r\nMachine=11\r\n[Motor]\r\nIntOffsetX=-1\r\nPulseUmU=2\r\nZSpeed=40\r\n");
    TMotorWinData d = Load();
    d.pulse[1] = MotorListValue(TMotorList::Pulse, 7);
    std::string message;
    ASSERT_TRUE(SaveMotorWin(folder.Path(), d, message)) << message;
    EXPECT_EQ(Stored("System", "Machine"), 11);
    EXPECT_EQ(Stored("Motor", "IntOffsetX"), -1);
    EXPECT_EQ(Stored("Motor", "PulseUmU"), 2);
    EXPECT_EQ(Stored("Motor", "PulseUmY"), 8);
    EXPECT_EQ(Stored("Motor", "ZSpeed"), 40);
    // The machine was never picked anew, so saving it must not be logged as a change.
    EXPECT_FALSE(Logged("motor : Machine type change"));
}

TEST_F(MotorUnitTest, SaveConvertsAndLogs) {
    folder.Write("JQVidu.ini", "[System]\r\nMachine=0\r\nAxisExchange=1\r\n");
    TMotorWinData d = Load();
    EXPECT_TRUE(d.axisExchange);
    EXPECT_EQ(d.travelFor[0], "500.000"); // the exchange on load is loaded over
    MachineTypAndInchChange(d, 5);
    // 350.25 becomes 350250. -0.0004 is -0.4 thousandths, which rounds to 0 and so passes the
    // lower limit of 0.
    d.travelFor[0] = "350.25";
    d.travelFor[1] = "-0.0004";
    std::string message;
    ASSERT_TRUE(SaveMotorWin(folder.Path(), d, message)) << message;
    EXPECT_EQ(Stored("Travel", "XFor"), 350250);
    EXPECT_EQ(Stored("Travel", "YFor"), 0);
    EXPECT_EQ(Stored("System", "AxisUMode"), 1);
    // This length was not edited: its default 1.500 is converted like the others.
    EXPECT_EQ(Stored("Zero", "ZBackDist"), 1500);
    EXPECT_TRUE(Logged("motor : Machine type change"));
    EXPECT_TRUE(Logged("Axis Exchange On"));
}

TEST_F(MotorUnitTest, BadTextWritesNothing) {
    // The comment line is there to show that a refused save does not even rewrite the file in
    // another form.
    const std::string original = "[System]\r\nMachine=2\r\n; kept\r\n";
    // Each row spoils one field and gives the message expected. 1e400 is too large for a double
    // and counts as no number, while 1e12 converts and then fails the range. 10000.0006 rounds to
    // 10000001 thousandths, one above the limit.
    struct Case {
        void (*edit)(TMotorWinData &);
        const char *message;
    } cases[] = {
        {[](TMotorWinData &d) { d.travelBack[4] = "abc"; }, "'abc' is not a valid floating point value"},
        {[](TMotorWinData &d) { d.zeroY = "1e400"; }, "'1e400' is not a valid floating point value"},
        {[](TMotorWinData &d) { d.meter[2] = "1.5"; }, "'1.5' is not a valid integer value"},
        {[](TMotorWinData &d) { d.meter[0] = "70000"; }, "'70000' is out of range (0 .. 65535)"},
        {[](TMotorWinData &d) { d.meter[1] = "-1"; }, "'-1' is out of range (0 .. 65535)"},
        {[](TMotorWinData &d) { d.travelFor[2] = "1e12"; }, "'1e12' is out of range (0 .. 10000)"},
        {[](TMotorWinData &d) { d.zBackDist = "-2147484"; }, "'-2147484' is out of range (0 .. 10000)"},
        // Values the next start would take as damaged: refused by the same ranges.
        {[](TMotorWinData &d) { d.travelFor[0] = "-5"; }, "'-5' is out of range (0 .. 10000)"},
        {[](TMotorWinData &d) { d.travelFor[0] = "20000"; }, "'20000' is out of range (0 .. 10000)"},
        {[](TMotorWinData &d) { d.travelBack[0] = "-10.000"; }, "'-10.000' is out of range (0 .. 10000)"},
        {[](TMotorWinData &d) { d.travelBack[3] = "10000.0006"; },
         "'10000.0006' is out of range (0 .. 10000)"},
        {[](TMotorWinData &d) { d.searchDist = "-1"; }, "'-1' is out of range (0 .. 10000)"},
        {[](TMotorWinData &d) { d.searchSpeed = "99"; }, "'99' is out of range (0 .. 15)"},
        {[](TMotorWinData &d) { d.searchSpeed = "-1"; }, "'-1' is out of range (0 .. 15)"},
        {[](TMotorWinData &d) { d.backDist = "-200"; }, "'-200' is out of range (0 .. 10000000)"},
        {[](TMotorWinData &d) { d.zeroX = "-10001"; }, "'-10001' is out of range (-10000 .. 10000)"},
    };
    for (const Case &c : cases) {
        folder.Write("JQVidu.ini", original);
        TMotorWinData d = Load();
        // The pick leaves a valid change waiting, so a save that wrote or logged before checking
        // all fields would be noticed.
        MachineTypAndInchChange(d, 1);
        c.edit(d);
        std::string message;
        EXPECT_FALSE(SaveMotorWin(folder.Path(), d, message));
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(folder.Read("JQVidu.ini"), original);
        EXPECT_TRUE(GetEventLog().empty());
    }
}

TEST_F(MotorUnitTest, AxisExchangeTogglesDirectionsAndTravel) {
    TMotorWinData d = Load();
    // Two different lengths, so the swap can be seen; the directions start from the defaults.
    d.travelFor[0] = "1.000";
    d.travelFor[1] = "2.000";
    d.clockDir[3] = 7; // outside the list: kept
    // Turns direction 0 into 1 and swaps the forward travel of X and Y. The flag records that the
    // user changed the exchange, unlike a value that was just loaded.
    AxisExchangeChange(d, true);
    EXPECT_EQ(d.clockDir[0], 1);
    EXPECT_EQ(d.clockDir[3], 7);
    EXPECT_EQ(d.travelFor[0], "2.000");
    EXPECT_TRUE(d.axisExchangeChanged);

    // Machine 3 does not allow the exchange, so loading turns off the stored 1, and this does not
    // count as a change.
    folder.Write("JQVidu.ini", "[System]\r\nMachine=3\r\nAxisExchange=1\r\n");
    d = Load();
    EXPECT_FALSE(d.axisExchange);
    EXPECT_FALSE(d.axisExchangeEnabled);
    EXPECT_FALSE(d.axisExchangeChanged);
}

} // namespace

// What the dialog saves, the next start takes as it is: the ends of every range, without a log line.
TEST_F(MotorUnitTest, RangeEndsAreSavedAndTakenAtTheNextStart) {
    folder.Write("JQVidu.ini", "[System]\r\nMachine=1\r\n");
    TMotorWinData d = Load();
    // Both ends of the ranges, and texts that reach an end only by rounding: 9999.9996 gives
    // 10000000 and -0.0004 gives 0.
    d.travelFor = {"10000", "0", "9999.9996", "0.000", "10000.000"};
    d.travelBack = {"0", "10000", "-0.0004", "35", "0"};
    d.zeroX = "-10000";
    d.searchDist = "0";
    d.searchSpeed = "15";
    d.backDist = "0";
    std::string message;
    ASSERT_TRUE(SaveMotorWin(folder.Path(), d, message)) << message;
    EXPECT_EQ(Stored("Travel", "XFor"), 10000000);
    EXPECT_EQ(Stored("Travel", "ZFor"), 10000000);
    EXPECT_EQ(Stored("Travel", "UBack"), 0);
    EXPECT_EQ(Stored("Zero", "XZeroCoor"), -10000000);
    EXPECT_EQ(Stored("Zero", "SeachSpeed"), 15);
    // Lines logged by the save are dropped, so the check at the end sees only what the reader
    // complains about.
    ClearEventLog();
    TIniFile ini(folder.File("JQVidu.ini"));
    ReadMachineSettings(ini);
    EXPECT_EQ(globaldata::TravelFor.X, 10000000);
    EXPECT_EQ(globaldata::TravelBack.Y, 10000000);
    EXPECT_EQ(ReadZeroCoor(0), -10000000);
    // The reader must return exactly the stored number; a value it took as damaged would differ or
    // leave a log line.
    for (const char *key : {"SeachSpeed", "SearchDist", "BackDisk"})
        EXPECT_EQ(ReadSettingValue(ini, "Zero", key, -1), Stored("Zero", key)) << key;
    EXPECT_TRUE(GetEventLog().empty());
    // The reader filled global data, which outlives this test and would reach the next one.
    globaldata::ClearAll();
}
