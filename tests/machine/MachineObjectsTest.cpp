// The machine objects from start to end: start-up without a card and with the simulated card, the
// upload's device calls, an orderly shut-down, a power loss and the restarts after them.
#include "machine/MachineObjects.h"

#include "machine/AutoControllerUnit.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/GlobalSettings.h"
#include "machine/Hardware.h"
#include "machine/LogUnit.h"
#include "machine/MachineState.h"
#include "machine/MainHooks.h"
#include "machine/Panel.h"
#include "machine/SimulatedCard.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/MachineEvent.h"

#include "CallLogCard.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr TAxisCoor StoredPosition{100000, 150000, 10, -20, 60000};

class MachineObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeMachineObjects();
        TMainWindowHooks hooks;
        hooks.ShowWarningMessage = [this](int number, const char *) { warnings.push_back(number); };
        SetMainWindowHooks(hooks);
    }
    void TearDown() override {
        FreeMachineObjects();
        ClearMainWindowHooks();
        globaldata::ClearAll();
        ClearEventLog();
    }

    // "JQVidu.ini" of a machine at StoredPosition; serial ports that cannot open.
    void
    WriteIni(bool simulated,
             const std::string &position = "[AbsCoor]\nX=100000\nY=150000\nU=10\nV=-20\nZ=60000\nA=1800\n") {
        folder.Write("JQVidu.ini", std::string(simulated ? "[Device]\nSimulated=1\n" : "") +
                                       "[System]\nComPort=7\nQP32Com=6\n"
                                       "[Ports]\nCOM7=" +
                                       folder.File("no-tty7") + "\nCOM6=" + folder.File("no-tty6") + "\n" +
                                       position + "[Zero]\nU=-11000\nV=-11500\n");
    }
    // The process starts: empty state, objects created, settings loaded, the machine started.
    bool Start() {
        globaldata::ClearAll();
        ClearEventLog();
        warnings.clear();
        target.Clear();
        CreateMachineObjects();
        LoadGlobalSettings(folder.Path());
        return StartMachine(folder.Path(), &target);
    }
    TSimulatedCard *Card() const { return dynamic_cast<TSimulatedCard *>(MachineDriver()->Device()); }
    std::string Key(const char *section, const char *key) {
        return TIniFile(folder.File("JQVidu.ini")).ReadString(section, key, "<missing>");
    }

    TTestClock clock;
    TScopedClock scopedClock{clock};
    TTempFolder folder;
    TRecordingEventTarget target;
    std::vector<int> warnings;
};

} // namespace

TEST_F(MachineObjectsTest, ObjectsAreCreatedAndFreedAsAGroup) {
    EXPECT_EQ(MachineDriver(), nullptr);
    CreateMachineObjects();
    TWdmDriver *driver = MachineDriver();
    ASSERT_NE(driver, nullptr);
    EXPECT_NE(MachineHardware(), nullptr);
    EXPECT_NE(MachineHandPanel(), nullptr);
    EXPECT_NE(MachineEparPort(), nullptr);
    EXPECT_NE(MachineAutoController(), nullptr);
    EXPECT_TRUE(driver->Suspended()); // the driver's thread waits for its first command
    CreateMachineObjects();
    EXPECT_EQ(MachineDriver(), driver);
    FreeMachineObjects();
    EXPECT_EQ(MachineDriver(), nullptr);
    EXPECT_EQ(MachineHandPanel(), nullptr);
    EXPECT_EQ(MachineAutoController(), nullptr);
    FreeMachineObjects();
}

TEST_F(MachineObjectsTest, StartWithoutACardIsNeutralAndSilent) {
    WriteIni(false);
    EXPECT_FALSE(Start());
    EXPECT_FALSE(IsMachineWired());
    EXPECT_FALSE(MachineDriver()->IsOpen());
    EXPECT_EQ(GetGlobalMachineLink(), nullptr);
    EXPECT_EQ(MachineHardware()->GetDriver(), nullptr);
    EXPECT_EQ(MachineHandPanel()->Driver, nullptr);
    EXPECT_EQ(MachineHandPanel()->Enabled.load(), 0);
    EXPECT_EQ(MachineDriver()->MainWindow.load(), &target);
    EXPECT_EQ(MachineHandPanel()->Window, &target);
    EXPECT_EQ(MachineHardware()->GetLamp(), 1);
    EXPECT_EQ(MachineEparPort()->GetCurrent(), globaldata::AppInformation.InitEpar);
    EXPECT_EQ(MachineAutoController()->Mode, 0);
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(target.Count(), 0u);

    // Every machine-side routine answers neutrally.
    for (int tick = 0; tick < 100; ++tick)
        EXPECT_EQ(CheckPowerFail(), 0);
    SaveCoorBackup();
    EXPECT_FALSE(folder.Exists("CoorBak.dat"));
    EXPECT_EQ(CheckWorkAreaWithDriver(0, 0, 99999999, 99999999), 0);
    SaveGlobalSettings(false); // the stored position stays as it was
    EXPECT_EQ(Key("AbsCoor", "X"), "100000");
    EXPECT_EQ(target.Count(), 0u);
}

TEST_F(MachineObjectsTest, StartWithTheSimulatedCardUploadsInOrder) {
    WriteIni(false);
    CreateMachineObjects();
    auto owned = std::make_unique<TCallLogCard>();
    TCallLogCard *card = owned.get();
    ASSERT_TRUE(MachineDriver()->Open(folder.Path(), std::move(owned)));
    card->ClearCalls();
    ASSERT_TRUE(Start()); // the driver is open already: StartMachine uses this card

    std::vector<std::pair<uint32_t, uint16_t>> upload = UploadCallSequence();
    upload.insert(upload.end(), {
                                    // The I/O registers' start-up values follow (THardware::InitPorts).
                                    {IOCTL_WRITE_PORT, 0x226},
                                    {IOCTL_WRITE_PORT, 0x229},
                                    {IOCTL_WRITE_PORT, 0x228},
                                    {IOCTL_WRITE_PORT, 0x22D},
                                    {IOCTL_WRITE_PORT, 0x226},
                                    {IOCTL_WRITE_PORT, 0x22D},
                                });
    const std::vector<TLoggedCall> calls = card->Calls();
    ASSERT_GE(calls.size(), upload.size());
    std::vector<std::pair<uint32_t, uint16_t>> head;
    for (size_t i = 0; i < upload.size(); ++i)
        head.emplace_back(calls[i].Code, calls[i].Port);
    EXPECT_EQ(head, upload);
    for (const TLoggedCall &c : calls) {
        if (c.Code == IOCTL_SET_POSITION) {
            EXPECT_EQ(c.In, CoorBytes(StoredPosition));
        }
        if (c.Code >= IOCTL_PITCH_X && c.Code <= IOCTL_PITCH_V) {
            EXPECT_EQ(c.In, std::vector<uint8_t>(PitchTableBytes, 0)); // no "Pitch.ini"
        }
    }
    EXPECT_EQ(card->Position(), StoredPosition);
    EXPECT_EQ(card->Position(TSimulatedCard::AxisA), 1800);

    // Wired: every object reaches the card, and the global state through the driver.
    EXPECT_TRUE(IsMachineWired());
    EXPECT_EQ(GetGlobalMachineLink(), MachineDriver());
    EXPECT_EQ(MachineHardware()->GetDriver(), MachineDriver());
    EXPECT_EQ(MachineHandPanel()->Driver, MachineDriver());
    EXPECT_EQ(MachineHandPanel()->Enabled.load(), 1);
    EXPECT_EQ(MachineDriver()->MainWindow.load(), &target);
    EXPECT_EQ(card->OutputPort(THardware::PortSystem) & 0x08, 0x08); // system ready
    EXPECT_EQ(card->OutputPort(THardware::PortSignal) & 0x07, 0x02); // tower lamp colour 1
    EXPECT_EQ(card->EventHandle(), MachineDriver()->MotionEvent.Handle());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(target.Count(), 0u);
}

// A damaged settings file with positions and limits beyond any machine: each is held to the reach
// and logged, and the simulated machine starts there.
TEST_F(MachineObjectsTest, PositionsAndLimitsBeyondReachAreHeldAndLogged) {
    WriteIni(true, "[AbsCoor]\nX=2147483647\nY=-2147483648\nU=99999999999\nV=12\nZ=high\nA=1800\n"
                   "[Lock]\nXFor=2147483647\n[Travel]\nXBack=-10000001\nYFor=-5\nUBack=7000\n"
                   "[TParH]\nHA=-1\nHB=40000\nHP=-200000\nGUR=nan\n[TParL]\nHD=-0.5\nHP=-3\n"
                   "[UserCoor]\nX1=nan\nY2=99999999999\nZ3=-1e308\nU4=-12000000\nA5=1e9\nX2=-25400\n");
    ASSERT_TRUE(Start());
    ASSERT_NE(Card(), nullptr);
    EXPECT_EQ(Card()->Position(), MakeAxisCoor(AxisReach, -AxisReach, 0, 12, 120000));
    // Travels are distances and taper lengths are lengths: never negative.
    TAxisCoor back, forth;
    GetTravelBack(back);
    GetTravelFor(forth);
    EXPECT_EQ(back.X, 0);
    EXPECT_EQ(forth.Y, 0);
    EXPECT_EQ(back.U, 7000);
    const TTaperPar high = globaldata::AppInformation.TaperParH, low = globaldata::AppInformation.TaperParL;
    EXPECT_EQ(high.HA, 0.0);
    EXPECT_EQ(high.HB, 40000.0);
    EXPECT_EQ(high.HP, -155000.0); // the upper guide no lower than the table
    EXPECT_EQ(high.GUR, 14.0);
    EXPECT_EQ(low.HD, 0.0);
    EXPECT_EQ(low.HP, 0.0);
    // Work origins are positions as well (held negated): the damaged ones are held and logged.
    TAxisCoor origin;
    GetUserCoorOrigin(4, origin);
    EXPECT_EQ(origin.U, AxisReach);
    GetUserCoorOrigin(2, origin);
    EXPECT_EQ(origin.X, 25400);
    EXPECT_EQ(origin.Y, 0);
    const std::vector<std::string> log = GetEventLog();
    for (const char *line :
         {"[AbsCoor] X=2147483647 damaged, 10000000 used", "[AbsCoor] Y=-2147483648 damaged, -10000000 used",
          "[AbsCoor] U=99999999999 damaged, 0 used", "[AbsCoor] Z=high damaged, 120000 used",
          "[Lock] XFor=2147483647 damaged, 10000000 used", "[Travel] XBack=-10000001 damaged, 0 used",
          "[Travel] YFor=-5 damaged, 0 used", "[TParH] HA=-1 damaged, 0 used",
          "[TParH] HP=-200000 damaged, -155000 used", "[TParH] GUR=nan damaged, 14 used",
          "[TParL] HD=-0.5 damaged, 0 used", "[TParL] HP=-3 damaged, 0 used",
          "[UserCoor] X1=nan damaged, 0 used", "[UserCoor] Y2=99999999999 damaged, 0 used",
          "[UserCoor] Z3=-1e308 damaged, 0 used", "[UserCoor] U4=-12000000 damaged, -10000000 used",
          "[UserCoor] A5=1e9 damaged, 0 used"})
        EXPECT_NE(std::find_if(log.begin(), log.end(),
                               [&](const std::string &l) {
                                   return l.find(std::string("system : Settings value ") + line) !=
                                          std::string::npos;
                               }),
                  log.end())
            << line;
    for (const std::string &l : log)
        for (const char *kept : {"[AbsCoor] V=", "[Travel] UBack=", "[TParH] HB=", "[UserCoor] X2="})
            EXPECT_EQ(l.find(kept), std::string::npos) << "a value in reach is not logged: " << l;
}

TEST_F(MachineObjectsTest, RefusedUploadLeavesTheObjectsUnwired) {
    WriteIni(false);
    CreateMachineObjects();
    auto owned = std::make_unique<TCallLogCard>();
    TCallLogCard *card = owned.get();
    card->FailCode(IOCTL_SET_EVENT_HANDLE);
    ASSERT_TRUE(MachineDriver()->Open(folder.Path(), std::move(owned)));
    card->ClearCalls();
    EXPECT_FALSE(Start());
    EXPECT_EQ(GetGlobalMachineLink(), nullptr);
    EXPECT_EQ(MachineHardware()->GetDriver(), nullptr);
    EXPECT_EQ(card->CallCount(IOCTL_SET_POSITION), 0);
    // The unwired objects write nothing to the card.
    for (const TLoggedCall &c : card->Calls())
        EXPECT_NE(c.Code, uint32_t(IOCTL_WRITE_PORT)) << std::hex << c.Port;
    EXPECT_EQ(MachineHandPanel()->Enabled.load(), 1);
    EXPECT_EQ(MachineDriver()->MainWindow.load(), &target);
}

TEST_F(MachineObjectsTest, OrderlyShutDownAndRestart) {
    WriteIni(true);
    ASSERT_TRUE(Start());
    TSimulatedCard *card = Card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->Position(), StoredPosition);
    // The machine was moved during the session.
    const TAxisCoor moved{123000, 134000, 50, -60, 70000};
    for (int axis = AxisX; axis <= AxisZ; ++axis)
        card->SetPositionDirect(axis, GetAxisValue(axis, moved));
    MachineDriver()->SetUVZero(MakeAxisCoor(0, 0, -9000, -9500, 0));

    // Close: the axis backup before the question, then the settings, then the objects.
    SaveCoorBackup();
    SaveGlobalSettings(false);
    SaveCloseState();
    FreeMachineObjects();
    EXPECT_EQ(Key("AbsCoor", "X"), "123000");
    EXPECT_EQ(Key("AbsCoor", "Z"), "70000");
    EXPECT_EQ(Key("Zero", "U"), "-9000");
    EXPECT_EQ(Key("System", "NormalClose"), "1");
    EXPECT_EQ(folder.Read("CoorBak.dat").size(), size_t(AxisCoorBytes));

    ASSERT_TRUE(Start());
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(Card()->Position(), moved); // a fresh card takes the stored position
    TAxisCoor uvZero;
    MachineDriver()->GetUVZero(uvZero);
    EXPECT_EQ(uvZero, MakeAxisCoor(0, 0, -9000, -9500, 0));
}

TEST_F(MachineObjectsTest, PowerLossAndRestart) {
    WriteIni(true);
    folder.Write("Jobs/PART1.ISO", "G92X0Y0\nM02\n");
    ASSERT_TRUE(Start());
    TSimulatedCard *card = Card();
    SetCutFile("Jobs\\PART1.ISO");
    const TAxisCoor cutStart = card->Position();
    const TAxisCoor stopped{111000, 122000, 0, 0, 60000};
    for (int axis = AxisX; axis <= AxisZ; ++axis)
        card->SetPositionDirect(axis, GetAxisValue(axis, stopped));

    card->SetPowerLost(true);
    for (int tick = 1; tick < 50; ++tick)
        ASSERT_NE(CheckPowerFail(), 1) << "tick " << tick;
    ASSERT_EQ(CheckPowerFail(), 1);

    // The power-failure sequence: backup first, the cut's start point, the settings naming the
    // interrupted program, the power output, and the computer's power-off after every save.
    SaveCoorBackup();
    SaveStartCoor(cutStart);
    SaveGlobalSettings(true);
    MachineHardware()->SwitchPowerOff();
    EXPECT_EQ(card->OutputPort(THardware::PortSystem) & 0x10, 0x10);
    ClearEventLog();
    EXPECT_TRUE(PowerOffComputer()); // the simulated card only logs
    EXPECT_EQ(GetEventLog().size(), 1u);
    FreeMachineObjects();
    EXPECT_EQ(Key("PowerFailed", "FileName"), "Jobs\\PART1.ISO");
    EXPECT_EQ(Key("System", "NormalClose"), "0");

    ASSERT_TRUE(Start());
    EXPECT_EQ(warnings, std::vector<int>{MsgAbnormalClose}); // the position itself is consistent
    EXPECT_EQ(GetCutFile(), "Jobs\\PART1.ISO");
    EXPECT_EQ(Card()->Position(), stopped);
    TAxisCoor start;
    GetCutStartCoor(true, start);
    EXPECT_EQ(start, cutStart);
}

TEST_F(MachineObjectsTest, BackupWinsOverStaleSettingsAfterACrash) {
    WriteIni(true);
    ASSERT_TRUE(Start());
    const TAxisCoor moved{140000, 160000, 30, 40, 60000};
    for (int axis = AxisX; axis <= AxisZ; ++axis)
        Card()->SetPositionDirect(axis, GetAxisValue(axis, moved));
    SaveCoorBackup(); // the first step of a close or power failure, then the program died
    FreeMachineObjects();

    ASSERT_TRUE(Start());
    EXPECT_EQ(warnings, (std::vector<int>{MsgAbnormalClose, MsgCoordinateAbnormal}));
    EXPECT_EQ(Key("AbsCoor", "X"), "140000");
    EXPECT_EQ(Card()->Position(), moved); // X, Y, U, V from the backup; Z as stored
}
