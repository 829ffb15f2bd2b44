// The settings upload of the driver: the order and contents of the device calls, defaults, the
// pitch tables, card-version and machine-type variants, failures, and the positions saved back.
#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/LogUnit.h"
#include "machine/WdmDriver.h"
#include "platform/IniFile.h"

#include "CallLogCard.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

// Cuts each line at its last " [", so the bracketed tail does not take part in comparisons.
// Searching from the end keeps an earlier " [" inside the message; a line without one is returned
// whole.
std::vector<std::string> logTexts() {
    std::vector<std::string> texts;
    for (const std::string &line : GetEventLog()) {
        const size_t bracket = line.rfind(" [");
        texts.push_back(bracket == std::string::npos ? line : line.substr(0, bracket));
    }
    return texts;
}

// Each test writes its settings first, then opens the card, uploads, and compares the bytes the
// card logged. The helpers read through the raw card pointer, so OpenCard, or a test that sets the
// pointer itself, must come before Sent and PortWrite.
class SettingsUploadTest : public ::testing::Test {
protected:
    // The global data and the event log outlive a single test, so both are emptied before and
    // after each one.
    void SetUp() override {
        globaldata::ClearAll();
        ClearEventLog();
        WriteIni("");
    }
    void TearDown() override {
        globaldata::ClearAll();
        ClearEventLog();
    }
    // "JQVidu.ini" with a pendant port that cannot open, plus the given lines.
    void WriteIni(const std::string &extra) {
        // The extra text follows the [Ports] section, so it has to begin with a section header of
        // its own; otherwise its keys would land in [Ports].
        folder.Write("JQVidu.ini", "[Ports]\nCOM1=" + folder.File("no-such-port") + "\n" + extra);
    }
    // The raw pointer is taken before ownership moves to the driver. The calls and log lines that
    // opening produces are dropped, so the tests see only what they trigger afterwards.
    void OpenCard() {
        auto owned = std::make_unique<TCallLogCard>();
        card = owned.get();
        ASSERT_TRUE(driver.Open(folder.Path(), std::move(owned)));
        card->ClearCalls();
        ClearEventLog();
    }
    // The bytes of the only call with the code; empty when there is none or more than one.
    std::vector<uint8_t> Sent(uint32_t code) const {
        std::vector<uint8_t> found;
        int count = 0;
        for (const TLoggedCall &c : card->Calls())
            if (c.Code == code) {
                found = c.In;
                ++count;
            }
        // Later matches overwrite the found bytes, so the count decides. Comparing with a
        // non-empty expectation therefore fails both for a missing call and for a repeated one.
        return count == 1 ? found : std::vector<uint8_t>{};
    }
    // The value byte of a port write follows the four-byte port number. Unlike Sent, this returns
    // the first write to the port and ignores later ones; an empty vector means the port was not
    // written.
    std::vector<uint8_t> PortWrite(uint16_t port) const {
        for (const TLoggedCall &c : card->Calls())
            if (c.Code == IOCTL_WRITE_PORT && c.Port == port)
                return {c.In[4]};
        return {};
    }

    // Members are destroyed in reverse order, so the driver and the card it owns are gone before
    // the folder with their files is removed.
    TTempFolder folder;
    TWdmDriver driver;
    TCallLogCard *card = nullptr;
};

} // namespace

TEST_F(SettingsUploadTest, CallsFollowTheFixedOrder) {
    OpenCard();
    ASSERT_TRUE(driver.UploadSettings(folder.Path()));
    // Both lists hold code and port, so a missing, extra or swapped call fails the test, and so
    // does a port write that goes to another register.
    const std::vector<std::pair<uint32_t, uint16_t>> expected = UploadCallSequence();
    std::vector<std::pair<uint32_t, uint16_t>> actual;
    for (const TLoggedCall &c : card->Calls())
        actual.emplace_back(c.Code, c.Port);
    EXPECT_EQ(actual, expected);
    // Without "Pitch.ini" every table is 1600 zero bytes.
    for (uint32_t code : {IOCTL_PITCH_X, IOCTL_PITCH_A, IOCTL_PITCH_VER_Y_X, IOCTL_PITCH_VER_Z})
        EXPECT_EQ(Sent(code), std::vector<uint8_t>(PitchTableBytes, 0)) << std::hex << code;
    EXPECT_EQ(Sent(IOCTL_SET_TOUCH_LATCH), IntBytes(0));
    EXPECT_EQ(Sent(IOCTL_SET_TOUCH_STOP), IntBytes(0));
    // OpenCard emptied the log, so this proves that an upload without failures reports nothing.
    EXPECT_TRUE(logTexts().empty());
}

// The file holds only the [Ports] section, so every value expected here comes from the driver's
// own defaults. The five slots of a record stand for X, Y, U, V and Z in that order, unless a
// record is noted otherwise.
TEST_F(SettingsUploadTest, DefaultsOfAnEmptySettingsFile) {
    OpenCard();
    ASSERT_TRUE(driver.UploadSettings(folder.Path()));
    EXPECT_EQ(Sent(IOCTL_SOFT_LIMIT_FORWARD), CoorBytes({2000000, 2000000, 80000, 80000, 500000}));
    EXPECT_EQ(Sent(IOCTL_SOFT_LIMIT_BACK), CoorBytes({-10000, -10000, -80000, -80000, -10000}));
    EXPECT_EQ(Sent(IOCTL_SOFT_LIMIT_MODE), IntBytes(0));
    EXPECT_EQ(Sent(IOCTL_SET_POSITION), CoorBytes({300000, 200000, 0, 0, 120000}));
    EXPECT_EQ(Sent(IOCTL_SET_A_POSITION), IntBytes(3600));
    EXPECT_EQ(Sent(IOCTL_SET_UV_ZERO), CoorBytes({0, 0, -12000, -12000, 0}));
    EXPECT_EQ(Sent(IOCTL_AXIS_EXCHANGE), IntBytes(0));
    EXPECT_EQ(Sent(IOCTL_AXIS_MODES), CoorBytes({0, 0, 0, 0, 0}));
    EXPECT_EQ(Sent(IOCTL_MOTOR_INT_OFFSET), CoorBytes({0, 0, 0, 0, 0}));
    EXPECT_EQ(Sent(IOCTL_MOTOR_MOVE_DIR), CoorBytes({1, 1, 1, 1, 1}));
    EXPECT_EQ(Sent(IOCTL_MOTOR_CLOCK_DIR), CoorBytes({0, 1, 0, 0, 0}));
    EXPECT_EQ(Sent(IOCTL_MOTOR_PULSE_UM), CoorBytes({1, 1, 2, 2, 1}));
    // The slots are move direction, clock direction, pulse setting and interrupt offset of A, then
    // the pulse setting of Z, whose default of 1 is also the last value of the record above.
    EXPECT_EQ(Sent(IOCTL_MOTOR_A), CoorBytes({1, 0, 1, 0, 1}));
    EXPECT_EQ(Sent(IOCTL_SET_OVERLOADS), CoorBytes({0, 0, 0, 0, 0}));
    // With no ZSpeed key the register gets the divisor for speed 4.
    EXPECT_EQ(PortWrite(0x239), std::vector<uint8_t>{TWdmDriver::ZSpeedDivisor(4)});
    EXPECT_EQ(Sent(IOCTL_MACHINE_FLAG), IntBytes(0));
    EXPECT_EQ(Sent(IOCTL_COMMIT_MOTOR_SETUP), IntBytes(1));
    EXPECT_EQ(Sent(IOCTL_PITCH_STATE), CoorBytes({0, 0, 0, 0, 0}));
}

// Values within a record mostly differ, so that swapped axes show up. The direction flags are the
// opposite of their defaults, for example ClockDir 1,0,1,1,1 against 0,1,0,0,0, so a key that is
// not read cannot pass unnoticed.
TEST_F(SettingsUploadTest, ValuesOfTheSettingsFile) {
    WriteIni("[Lock]\nXFor=250000\nYFor=320000\nUFor=9000\nVFor=9100\nZFor=190000\n"
             "XBack=-1\nYBack=-2\nUBack=-3\nVBack=-4\nZBack=-5\nMode=1\n"
             "[AbsCoor]\nX=111\nY=222\nU=-333\nV=444\nZ=555\nA=-7\n"
             "[Zero]\nU=-100\nV=-200\n"
             "[System]\nAxisExchange=1\nAxisUMode=2\nAxisVMode=3\nAxisZMode=4\nMachine=3\n"
             "[Motor]\nIntOffsetX=1\nIntOffsetY=2\nIntOffsetU=3\nIntOffsetV=4\nIntOffsetZ=5\n"
             "MoveDirX=0\nMoveDirY=0\nMoveDirU=0\nMoveDirV=0\nMoveDirZ=0\n"
             "ClockDirX=1\nClockDirY=0\nClockDirU=1\nClockDirV=1\nClockDirZ=1\n"
             "PulseUmX=5\nPulseUmY=6\nPulseUmU=7\nPulseUmV=8\nPulseUmZ=9\n"
             "MoveDirA=0\nClockDirA=1\nPulseUmA=3\nIntOffsetA=12\n"
             "OverloadX=21\nOverloadY=22\nOverloadU=23\nOverloadV=24\nZSpeed=14\n");
    OpenCard();
    ASSERT_TRUE(driver.UploadSettings(folder.Path()));
    EXPECT_EQ(Sent(IOCTL_SOFT_LIMIT_FORWARD), CoorBytes({250000, 320000, 9000, 9100, 190000}));
    EXPECT_EQ(Sent(IOCTL_SOFT_LIMIT_BACK), CoorBytes({-1, -2, -3, -4, -5}));
    EXPECT_EQ(Sent(IOCTL_SOFT_LIMIT_MODE), IntBytes(1));
    EXPECT_EQ(Sent(IOCTL_SET_POSITION), CoorBytes({111, 222, -333, 444, 555}));
    // Checked in the simulated card's state instead of the sent bytes, which shows that a negative
    // A position also arrives with its sign.
    EXPECT_EQ(card->Position(TSimulatedCard::AxisA), -7);
    EXPECT_EQ(Sent(IOCTL_SET_UV_ZERO), CoorBytes({0, 0, -100, -200, 0}));
    EXPECT_EQ(Sent(IOCTL_AXIS_EXCHANGE), IntBytes(1));
    EXPECT_EQ(Sent(IOCTL_AXIS_MODES), CoorBytes({0, 0, 2, 3, 4}));
    EXPECT_EQ(Sent(IOCTL_MOTOR_INT_OFFSET), CoorBytes({1, 2, 3, 4, 5}));
    EXPECT_EQ(Sent(IOCTL_MOTOR_MOVE_DIR), CoorBytes({0, 0, 0, 0, 0}));
    EXPECT_EQ(Sent(IOCTL_MOTOR_CLOCK_DIR), CoorBytes({1, 0, 1, 1, 1}));
    EXPECT_EQ(Sent(IOCTL_MOTOR_PULSE_UM), CoorBytes({5, 6, 7, 8, 9}));
    // The fifth field of the A record carries the Z pulse setting.
    EXPECT_EQ(Sent(IOCTL_MOTOR_A), CoorBytes({0, 1, 3, 12, 9}));
    EXPECT_EQ(Sent(IOCTL_SET_OVERLOADS), CoorBytes({21, 22, 23, 24, 0}));
    EXPECT_EQ(PortWrite(0x239), std::vector<uint8_t>{2});
    EXPECT_EQ(Sent(IOCTL_MACHINE_FLAG), IntBytes(1));
}

// Version 5 gets one integer, the Z mode 4, in place of the five-slot record that versions 6 and 7
// get with the U, V and Z modes. The machine flag is 1 for machine type 3 and 0 for types 2 and 4.
TEST_F(SettingsUploadTest, CardVersionAndMachineTypeVariants) {
    struct Case {
        uint8_t version;
        int machine;
        std::vector<uint8_t> axisModes;
        int32_t machineFlag;
    } cases[] = {
        {5, 3, IntBytes(4), 1},
        {6, 2, CoorBytes({0, 0, 2, 3, 4}), 0},
        {7, 4, CoorBytes({0, 0, 2, 3, 4}), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << int(c.version) << " machine " << c.machine);
        WriteIni("[System]\nAxisUMode=2\nAxisVMode=3\nAxisZMode=4\nMachine=" + std::to_string(c.machine) +
                 "\n");
        // Each case needs its own driver, because the version byte has to be in the card before
        // Open.
        TWdmDriver local;
        auto owned = std::make_unique<TCallLogCard>();
        card = owned.get();
        card->SetVersionByte(c.version);
        ASSERT_TRUE(local.Open(folder.Path(), std::move(owned)));
        ASSERT_TRUE(local.UploadSettings(folder.Path()));
        EXPECT_EQ(Sent(IOCTL_AXIS_MODES), c.axisModes);
        EXPECT_EQ(Sent(IOCTL_MACHINE_FLAG), IntBytes(c.machineFlag));
        // The card is destroyed with the local driver at the end of this pass, so the fixture must
        // not keep pointing to it.
        card = nullptr;
    }
}

// Key numbers start at 1 and table indexes at 0, so X1600 fills entry 1599. The lower-case key x3
// counts as X3. Keys that are absent leave zero bytes.
TEST_F(SettingsUploadTest, PitchTablesTakeTheLowByteOfEachValue) {
    folder.Write("Pitch.ini", "[State]\nAxisX=1\nAxisY=2\nAxisU=3\nAxisV=4\nAxisA=5\n"
                              "AxisVerX=6\nAxisVerY=7\nAxisVerZ=8\n"
                              "[Pitch]\nX1=300\nX2=-1\nX1600=7\nx3=12\nA1600=255\nVer_Z3=9\n"
                              "[VerYPitch]\nX5=2\n");
    OpenCard();
    ASSERT_TRUE(driver.UploadSettings(folder.Path()));
    // The fifth slot carries the state of A here, while in the vertical record below it carries Z
    // and the U and V slots stay 0.
    EXPECT_EQ(Sent(IOCTL_PITCH_STATE), CoorBytes({1, 2, 3, 4, 5}));
    EXPECT_EQ(Sent(IOCTL_PITCH_VER_STATE), CoorBytes({6, 7, 0, 0, 8}));
    std::vector<uint8_t> x(PitchTableBytes, 0);
    // 300 is 256 + 44, so only 44 remains; -1 has all bits set and becomes 255.
    x[0] = 44;  // 300
    x[1] = 255; // -1
    x[2] = 12;
    x[1599] = 7;
    EXPECT_EQ(Sent(IOCTL_PITCH_X), x);
    EXPECT_EQ(Sent(IOCTL_PITCH_Y), std::vector<uint8_t>(PitchTableBytes, 0));
    std::vector<uint8_t> a(PitchTableBytes, 0);
    a[1599] = 255;
    EXPECT_EQ(Sent(IOCTL_PITCH_A), a);
    std::vector<uint8_t> verZ(PitchTableBytes, 0);
    verZ[2] = 9;
    EXPECT_EQ(Sent(IOCTL_PITCH_VER_Z), verZ);
    std::vector<uint8_t> verYX(PitchTableBytes, 0);
    verYX[4] = 2;
    EXPECT_EQ(Sent(IOCTL_PITCH_VER_Y_X), verYX);
    // The vertical X table is not the plain X table.
    EXPECT_EQ(Sent(IOCTL_PITCH_VER_X), std::vector<uint8_t>(PitchTableBytes, 0));
}

TEST_F(SettingsUploadTest, EveryTableReadsItsOwnKeys) {
    // Both ends of every table, each table with its own values; prefixes that share letters ("X",
    // "Ver_X", the X of "VerYPitch") must not mix.
    const std::vector<std::string> prefixes = {"X", "Y", "U", "V", "A", "Ver_X", "Ver_Y", "Ver_Z"};
    // Tables are 20 apart and n % 17 adds at most 16, so no two tables share a value: table 0 uses
    // 0 to 16, table 1 uses 20 to 36. The largest possible value is 8 * 20 + 16 = 176, which fits
    // a byte. Key 1600 of table 5 gives 100 + 2 = 102.
    auto value = [](size_t table, int n) { return int(table * 20 + n % 17); };
    std::vector<int> keys;
    // Covers keys 1 to 40 and 1561 to 1600. The entries between are left unset and must arrive as
    // zeros.
    for (int n = 1; n <= 40; ++n)
        keys.insert(keys.end(), {n, 1600 - n + 1});
    std::string text = "[Pitch]\n";
    for (size_t t = 0; t < prefixes.size(); ++t)
        for (int n : keys)
            text += prefixes[t] + std::to_string(n) + "=" + std::to_string(value(t, n)) + "\n";
    text += "[VerYPitch]\n";
    for (int n : keys)
        text += "X" + std::to_string(n) + "=" + std::to_string(value(prefixes.size(), n)) + "\n";
    folder.Write("Pitch.ini", text);
    OpenCard();
    ASSERT_TRUE(driver.UploadSettings(folder.Path()));
    // The order must match the prefixes, with the "VerYPitch" table last, since the index also
    // selects the value that was written.
    const uint32_t codes[] = {IOCTL_PITCH_X,     IOCTL_PITCH_Y,     IOCTL_PITCH_U,
                              IOCTL_PITCH_V,     IOCTL_PITCH_A,     IOCTL_PITCH_VER_X,
                              IOCTL_PITCH_VER_Y, IOCTL_PITCH_VER_Z, IOCTL_PITCH_VER_Y_X};
    for (size_t t = 0; t < std::size(codes); ++t) {
        std::vector<uint8_t> table(PitchTableBytes, 0);
        for (int n : keys)
            table[n - 1] = uint8_t(value(t, n));
        EXPECT_EQ(Sent(codes[t]), table) << std::hex << codes[t];
    }
}

// A refused table does not fail the upload. Four tables are refused, but only Y and A leave a log
// line; the two vertical ones fail silently.
TEST_F(SettingsUploadTest, FailedTablesAreLoggedForTheMainAxesOnly) {
    OpenCard();
    card->FailCode(IOCTL_PITCH_Y);
    card->FailCode(IOCTL_PITCH_A);
    card->FailCode(IOCTL_PITCH_VER_X);
    card->FailCode(IOCTL_PITCH_VER_Y_X);
    ASSERT_TRUE(driver.UploadSettings(folder.Path()));
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"wdm : Init Pitch Data Error Axis:Y",
                                                    "wdm : Init Pitch Data Error Axis:A"}));
    // The tables after a failed one are still sent.
    EXPECT_EQ(Sent(IOCTL_PITCH_VER_Z).size(), PitchTableBytes);
}

TEST_F(SettingsUploadTest, RefusedEventHandleSendsNothingElse) {
    OpenCard();
    card->FailCode(IOCTL_SET_EVENT_HANDLE);
    SetMoveSpeedUp(true);
    driver.SetSpeed(9);
    driver.BeginSpeedRamp(); // a ramp left running
    // Drops the port writes made by setting the speed and starting the ramp, so the loop below
    // sees only calls of the upload itself.
    card->ClearCalls();
    EXPECT_FALSE(driver.UploadSettings(folder.Path()));
    // The upload fails, yet the target speed and the ramp must already have been reset.
    EXPECT_EQ(driver.TargetLevel.load(), 0);
    EXPECT_FALSE(driver.RampOn.load());
    for (const TLoggedCall &c : card->Calls())
        EXPECT_EQ(c.Code, uint32_t(IOCTL_WRITE_PORT)) << std::hex << c.Code; // only the speed reset

    // A driver that was never opened refuses the upload as well.
    TWdmDriver noCard;
    EXPECT_FALSE(noCard.UploadSettings(folder.Path()));
    EXPECT_EQ(noCard.TargetLevel.load(), 0);
}

// The file starts with 1 to 8, so each value read back below must have come from the card.
TEST_F(SettingsUploadTest, SaveCoordinatesWritesWhatTheCardHolds) {
    WriteIni("[AbsCoor]\nX=1\nY=2\nU=3\nV=4\nZ=5\nA=6\n[Zero]\nU=7\nV=8\n");
    OpenCard();
    const TAxisCoor position{123456, 234567, -345, 456, 98765};
    driver.SetPosition(position);
    // The A position travels in the first slot of the record, and the U and V zero points below in
    // the third and fourth.
    driver.SetAPosition(MakeAxisCoor(-4321, 0, 0, 0, 0));
    driver.SetUVZero(MakeAxisCoor(0, 0, -11000, -13000, 0));
    {
        TIniFile ini(folder.File("JQVidu.ini"));
        driver.SaveCoordinates(ini);
    }
    // The first TIniFile has gone out of scope, so this one reads what really reached the file.
    TIniFile ini(folder.File("JQVidu.ini"));
    EXPECT_EQ(ini.ReadInteger("AbsCoor", "X", 0), 123456);
    EXPECT_EQ(ini.ReadInteger("AbsCoor", "Y", 0), 234567);
    EXPECT_EQ(ini.ReadInteger("AbsCoor", "U", 0), -345);
    EXPECT_EQ(ini.ReadInteger("AbsCoor", "V", 0), 456);
    EXPECT_EQ(ini.ReadInteger("AbsCoor", "Z", 0), 98765);
    EXPECT_EQ(ini.ReadInteger("AbsCoor", "A", 0), -4321);
    EXPECT_EQ(ini.ReadInteger("Zero", "U", 0), -11000);
    EXPECT_EQ(ini.ReadInteger("Zero", "V", 0), -13000);
}

// When a read fails, the old entries must stay; writing zeros instead would lose the stored
// machine position.
TEST_F(SettingsUploadTest, SaveCoordinatesKeepsValuesThatCannotBeRead) {
    WriteIni("[AbsCoor]\nX=1\nY=2\nU=3\nV=4\nZ=5\nA=6\n[Zero]\nU=7\nV=8\n");
    OpenCard();
    card->FailCode(IOCTL_GET_POSITION);
    card->FailCode(IOCTL_GET_A_POSITION);
    card->FailCode(IOCTL_GET_UV_ZERO);
    {
        TIniFile ini(folder.File("JQVidu.ini"));
        driver.SaveCoordinates(ini);
        // Stricter than comparing values: not even an unchanged value may be written back.
        EXPECT_FALSE(ini.Modified());
    }
    // Without a card nothing is written either.
    TWdmDriver noCard;
    TIniFile ini(folder.File("JQVidu.ini"));
    noCard.SaveCoordinates(ini);
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadInteger("AbsCoor", "X", 0), 1);
    EXPECT_EQ(ini.ReadInteger("Zero", "V", 0), 8);
}

TEST_F(SettingsUploadTest, ReloadThroughTheGlobalStateReachesTheCard) {
    WriteIni("[Motor]\nPulseUmX=4\n");
    OpenCard();
    // Both global functions reach the driver through this link, so it must be set before they are
    // called.
    SetGlobalMachineLink(&driver);
    ReloadMachineSettings();
    // Written between the two calls, so the table expected below can only come from
    // UploadPitchTables. As Sent accepts a single call, the reload before it must not send this
    // table.
    folder.Write("Pitch.ini", "[Pitch]\nU2=3\n");
    UploadPitchTables();
    // The link is a plain global pointer and must be cleared before the fixture destroys the
    // driver.
    SetGlobalMachineLink(nullptr);
    EXPECT_EQ(Sent(IOCTL_MOTOR_PULSE_UM), CoorBytes({4, 1, 2, 2, 1}));
    std::vector<uint8_t> u(PitchTableBytes, 0);
    u[1] = 3;
    EXPECT_EQ(Sent(IOCTL_PITCH_U), u);
}
