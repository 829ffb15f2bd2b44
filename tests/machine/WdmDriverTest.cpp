/*
 * Checks how a driver object turns typed operations into device control calls with exact codes and
 * bytes, and what it answers when the card is absent or refuses a call. The fixture gives the
 * driver a simulated card and keeps a raw pointer to it, so a test acts on the driver and then
 * reads the card's recorded calls and ports. Failures are scripted on the card and show up in
 * return values, the driver's Status and the event log. The log, the cut file name and the global
 * machine link outlast a test, so they are put back afterwards.
 */
#include "machine/WdmDriver.h"

#include "machine/Global.h"
#include "machine/LogUnit.h"
#include "machine/SimulatedCard.h"
#include "platform/Clock.h"

#include "common/Eventually.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Gives the bytes expected at the card for one coordinate. They come from the shared
// AxisCoorToBytes, so a comparison with the card's recorded input checks which values were sent,
// while the layout itself is taken from that function.
std::vector<uint8_t> coorBytes(int32_t x, int32_t y, int32_t u, int32_t v, int32_t z) {
    uint8_t b[AxisCoorBytes];
    AxisCoorToBytes(MakeAxisCoor(x, y, u, v, z), b);
    return {b, b + AxisCoorBytes};
}

// Four-byte form of one integer as PutInt32 lays it out. The two port cases further down spell
// their bytes by hand instead, low byte first: port 0x231 is 31 02 00 00.
std::vector<uint8_t> intBytes(int32_t value) {
    uint8_t b[4];
    PutInt32(b, value);
    return {b, b + 4};
}

// Lines of the event log without their date suffix.
std::vector<std::string> logTexts() {
    std::vector<std::string> texts;
    for (const std::string &line : GetEventLog()) {
        // The search runs from the end because a message may hold a bracket of its own, such as
        // "sim : [Device] Simulated=abc"; cutting at the first " [" would lose most of that text.
        // A line with no bracket is kept whole.
        const size_t bracket = line.rfind(" [");
        texts.push_back(bracket == std::string::npos ? line : line.substr(0, bracket));
    }
    return texts;
}

class WdmDriverTest : public ::testing::Test {
protected:
    // The event log is shared by the whole process, and many tests compare it in full, so lines
    // left by an earlier test have to go first.
    void SetUp() override {
        ClearEventLog();
        // A pendant port that cannot open keeps the tests away from the machine's real ports.
        folder.Write("JQVidu.ini", "[Ports]\nCOM1=" + folder.File("no-such-port") + "\n");
    }
    void TearDown() override {
        // The cut file name is global as well. It decides which companion file SaveDriverBlock and
        // LoadDriverBlock work on, so it must not reach the next test.
        SetCutFile("");
        ClearEventLog();
    }
    // Opens the driver on a simulated card that the test keeps a pointer to.
    void openSimulated() {
        auto owned = std::make_unique<TSimulatedCard>();
        // Taken before the move, since owned is null afterwards. The pointer is borrowed: the
        // driver owns the card from Open on, and the tests may use the pointer only while the
        // driver keeps that card.
        card = owned.get();
        ASSERT_TRUE(driver.Open(folder.Path(), std::move(owned)));
        // Drops whatever opening logged, such as a line about the pendant port, so that a test
        // compares just the lines its own calls cause.
        ClearEventLog();
    }

    // Members are destroyed in reverse order, so the driver goes before the folder it was opened
    // on.
    TTempFolder folder;
    TWdmDriver driver;
    // Null until openSimulated has run; the tests that work without a card must not use it.
    TSimulatedCard *card = nullptr;
};

// ---- Without a card ------------------------------------------------------------------------

TEST_F(WdmDriverTest, OpenWithoutSimulatedSettingFindsNoCard) {
    ClearEventLog();
    EXPECT_FALSE(driver.Open(folder.Path()));
    folder.Write("JQVidu.ini", "[Device]\nSimulated=0\n");
    EXPECT_FALSE(driver.Open(folder.Path()));
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_EQ(driver.Device(), nullptr);
    // SetUp made the pendant port impossible to open, yet there is no line about it: without a
    // card, Open fails silently and does not report the pendant.
    EXPECT_TRUE(GetEventLog().empty());
    // A switch that is neither 0 nor 1 gives no card either, and says so.
    for (const char *value : {"abc", "2", "yes"}) {
        ClearEventLog();
        folder.Write("JQVidu.ini", std::string("[Device]\nSimulated=") + value + "\n");
        EXPECT_FALSE(driver.Open(folder.Path()));
        ASSERT_EQ(GetEventLog().size(), 1u);
        // Searching backwards from position 0 can match at the very start only, so this is a
        // prefix test. It leaves the date suffix of the line out of the comparison.
        EXPECT_EQ(GetEventLog()[0].rfind(std::string("sim : [Device] Simulated=") + value +
                                             " is neither 0 nor 1, no simulated card",
                                         0),
                  0u);
    }
}

TEST_F(WdmDriverTest, NeutralAnswersWithoutCard) {
    ASSERT_FALSE(driver.Open(folder.Path()));
    ClearEventLog();

    // The coordinate is refilled with 1 to 5 before each read, so that a failed read has to be
    // seen overwriting it. GetPosition falls back to a fixed position inside the table, the other
    // three reads to all zeros.
    TAxisCoor coor = MakeAxisCoor(1, 2, 3, 4, 5);
    EXPECT_FALSE(driver.GetPosition(coor));
    EXPECT_EQ(coor, MakeAxisCoor(1100000, 400000, 10000, 10000, 0));
    coor = MakeAxisCoor(1, 2, 3, 4, 5);
    EXPECT_FALSE(driver.GetAPosition(coor));
    EXPECT_EQ(coor, TAxisCoor{});
    coor = MakeAxisCoor(1, 2, 3, 4, 5);
    EXPECT_FALSE(driver.GetUVZero(coor));
    EXPECT_EQ(coor, TAxisCoor{});
    coor = MakeAxisCoor(1, 2, 3, 4, 5);
    EXPECT_FALSE(driver.GetShortData(coor));
    EXPECT_EQ(coor, TAxisCoor{});

    // A failed port read answers 0 except for port 0x123, which answers 250. CheckUVProtect below
    // fits this: port 0x220 reads 0, its bit 0x40 is clear, and the move is allowed.
    EXPECT_EQ(driver.ReadPort(0x123), 250);
    EXPECT_EQ(driver.ReadPort(0x229), 0);
    EXPECT_EQ(driver.ReadPort(0x220), 0);
    EXPECT_FALSE(driver.IsTouching());
    EXPECT_FALSE(driver.IsReady());
    EXPECT_EQ(driver.GetCutState(), (TDriverCutState{100, 255}));
    // Without a card the soft limits are not judged at all: 0 means no objection, even for a
    // coordinate far outside the table. A caller cannot take this 0 as proof that the target is
    // reachable.
    EXPECT_EQ(driver.TestSoftLimits(MakeAxisCoor(-1, -1, 99999999, 99999999, 0)), 0);
    EXPECT_TRUE(driver.CheckUVProtect(MakeAxisCoor(0, 0, 10, 0, 0)));
    EXPECT_FALSE(driver.SendEventHandle());
    EXPECT_FALSE(driver.ReadStatus());
    EXPECT_FALSE(driver.SendMove(MakeAxisCoor(1, 0, 0, 0, 0)));
    EXPECT_FALSE(driver.SetMotionMode(1));
    EXPECT_FALSE(driver.PutStepCode(1));
    EXPECT_FALSE(driver.SetCommand(IOCTL_MOTOR_SETUP_DONE));
    EXPECT_FALSE(driver.SetHandle(IOCTL_SET_EVENT_HANDLE, 7));
    // Unlike the coordinate reads, GetInteger leaves the caller's variable as it was when it
    // fails, so the 5 survives and the return value has to be checked.
    int32_t value = 5;
    EXPECT_FALSE(driver.GetInteger(IOCTL_READ_STATUS, value));
    EXPECT_EQ(value, 5);
    // 99 is the answer for "no key byte", the same value an open pendant port gives when nothing
    // has arrived.
    EXPECT_EQ(driver.PanelReadByte(), 99);

    // Writes fail and the shadow keeps its old value.
    EXPECT_FALSE(driver.WritePort(0x236, 0x5A, 1));
    // These setters report nothing to the caller. The shadow checks below are what shows that a
    // write which did not reach a device is not remembered as if it had.
    driver.InitPorts();
    driver.SetZSpeed(3);
    driver.SetWireRun(false);
    driver.SetBuzzer(true);
    driver.WriteSpeedLevel(3);
    EXPECT_EQ(driver.ReadShadowPort(0x236), 0);
    EXPECT_EQ(driver.ReadShadowPort(0x239), 0);
    EXPECT_EQ(driver.ReadShadowPort(0x229), 0);
    EXPECT_EQ(driver.ReadShadowPort(0x226), 0);
    EXPECT_EQ(driver.ReadShadowPort(0x234), 0);
    // InitPorts presets these two shadows without a device write.
    EXPECT_EQ(driver.ReadShadowPort(0x222), 0xFF);
    EXPECT_EQ(driver.ReadShadowPort(0x224), 0xFF);

    SetCutFile("part.iso");
    EXPECT_FALSE(driver.SaveDriverBlock());
    EXPECT_FALSE(folder.Exists("ExitCut/part.DAT"));

    // Only the motor state speaks up without a card; every other failure is silent.
    EXPECT_EQ(driver.GetMotorState(), 38);
    EXPECT_EQ(logTexts(), std::vector<std::string>{"wdm : Get Motor State Error  state!"});
}

// ---- Opening -------------------------------------------------------------------------------

TEST_F(WdmDriverTest, SimulatedSettingOpensTheCardAndLogsAMissingPendant) {
    folder.Write("JQVidu.ini",
                 "[Device]\nSimulated=1\n[System]\nComPort=2\n[Ports]\nCOM2=" + folder.File("absent") + "\n");
    ASSERT_TRUE(driver.Open(folder.Path()));
    // The cast proves that the setting alone made Open create a simulated card, as no card was
    // passed in.
    EXPECT_NE(dynamic_cast<TSimulatedCard *>(driver.Device()), nullptr);
    EXPECT_EQ(logTexts(), std::vector<std::string>{"wdm : Open Comm Port 2 Error"});
    // A second Open answers true and changes nothing.
    TDeviceLink *first = driver.Device();
    // The pointer comparison matters here: a second Open that replaced the card would leave every
    // earlier pointer to it dangling.
    EXPECT_TRUE(driver.Open(folder.Path()));
    EXPECT_EQ(driver.Device(), first);
    // The healthy machine of the simulated card.
    EXPECT_TRUE(driver.IsReady());
    EXPECT_GE(driver.ReadPort(0x123), 6);
}

TEST_F(WdmDriverTest, PendantPassThroughOverPseudoTerminal) {
    int master = -1, slave = -1;
    char name[256] = {};
    // The pseudo terminal stands in for the serial line. The driver opens the slave end by its
    // path, configured as COM3, and the test plays the pendant on the master end.
    ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    folder.Write("JQVidu.ini", std::string("[System]\nComPort=3\n[Ports]\nCOM3=") + name + "\n");
    TTestClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    EXPECT_TRUE(driver.PendantPort().IsOpen());
    EXPECT_TRUE(logTexts().empty());

    EXPECT_TRUE(driver.PanelWriteText("P1"));
    driver.PanelAlignLamp(true);
    driver.PanelAlignLamp(false);
    // The panel calls may return before their bytes are out, so the pauses can be counted and the
    // bytes read only after the queue has drained. The text "P1" adds no 10 ms pause; the two lamp
    // bytes give the count of 2.
    ASSERT_TRUE(driver.WaitPanelWrites(WaitBoundMs));
    EXPECT_EQ(clock.SleepCount(10), 2u); // each lamp byte is followed by a 10 ms pause
    char got[4] = {};
    size_t have = 0;
    // A read on a terminal may return fewer bytes than asked for, so the loop collects until all
    // four are there. The lamp sends K for on and k for off, behind the text.
    while (have < 4) {
        ssize_t n = read(master, got + have, 4 - have);
        ASSERT_GT(n, 0);
        have += size_t(n);
    }
    EXPECT_EQ(std::string(got, 4), "P1Kk");

    const char key = 7;
    ASSERT_EQ(write(master, &key, 1), 1);
    // PanelReadByte does not wait; it answers 99 when nothing is there. Polling the driver's own
    // handle first makes sure the byte has crossed. A single byte with no line end becomes
    // readable only because the port is not in the terminal's line mode.
    pollfd arrived{driver.PendantPort().Handle, POLLIN, 0};
    ASSERT_EQ(poll(&arrived, 1, int(WaitBoundMs)), 1);
    EXPECT_EQ(driver.PanelReadByte(), 7);
    EXPECT_EQ(driver.PanelReadByte(), 99);
    close(slave);
    close(master);
}

// ---- Control codes with their data ---------------------------------------------------------

struct CodeCase {
    const char *name;
    uint32_t code;
    // Runs one operation and answers whether its result was the expected one, so a read can check
    // the value it got as well as its success.
    std::function<bool(TWdmDriver &)> call;
    // The exact input the card must have recorded; empty for a code that goes out without data.
    std::vector<uint8_t> sent;
};

TEST_F(WdmDriverTest, EachTypedOperationSendsItsCodeAndData) {
    openSimulated();
    // Different values with mixed signs, so that swapped axes or a lost sign would show in the
    // recorded bytes.
    const TAxisCoor r = MakeAxisCoor(1, -2, 3, -4, 5);
    const std::vector<uint8_t> rb = coorBytes(1, -2, 3, -4, 5);
    // Some operations send less or more than their arguments suggest. SetAPosition takes a
    // coordinate but sends its X alone, so (3600, 9, 9, 9, 9) goes out as the integer 3600.
    // SetWdmPort sends two integers, port and then data, eight bytes in all. CommitMotorSetup has
    // no argument and sends 1.
    const std::vector<CodeCase> cases = {
        {"SendEventHandle", IOCTL_SET_EVENT_HANDLE, [](TWdmDriver &d) { return d.SendEventHandle(); },
         intBytes(int32_t(driver.MotionEvent.Handle()))},
        {"PutStepCode", IOCTL_PUT_STEP_CODE, [](TWdmDriver &d) { return d.PutStepCode(162); }, intBytes(162)},
        {"SendMove", IOCTL_SEND_MOVE, [&](TWdmDriver &d) { return d.SendMove(r); }, rb},
        {"SendRotatedMove", IOCTL_SEND_ROTATED_MOVE, [&](TWdmDriver &d) { return d.SendRotatedMove(r); }, rb},
        {"SendZMove", IOCTL_SEND_Z_MOVE, [](TWdmDriver &d) { return d.SendZMove(-700); }, intBytes(-700)},
        {"SetPosition", IOCTL_SET_POSITION, [&](TWdmDriver &d) { return d.SetPosition(r); }, rb},
        {"SetAPosition", IOCTL_SET_A_POSITION,
         [](TWdmDriver &d) { return d.SetAPosition(MakeAxisCoor(3600, 9, 9, 9, 9)); }, intBytes(3600)},
        {"SetUVZero", IOCTL_SET_UV_ZERO, [&](TWdmDriver &d) { return d.SetUVZero(r); }, rb},
        {"SetShortData", IOCTL_SET_SHORT_DATA, [&](TWdmDriver &d) { return d.SetShortData(r); }, rb},
        {"SetReturnMode", IOCTL_SET_RETURN_MODE, [](TWdmDriver &d) { return d.SetReturnMode(true); },
         intBytes(1)},
        {"SetTouchLatch", IOCTL_SET_TOUCH_LATCH, [](TWdmDriver &d) { return d.SetTouchLatch(0); },
         intBytes(0)},
        {"SetTouchStop", IOCTL_SET_TOUCH_STOP, [](TWdmDriver &d) { return d.SetTouchStop(true); },
         intBytes(1)},
        {"SetZeroLatch", IOCTL_SET_ZERO_LATCH,
         [](TWdmDriver &d) { return d.SetZeroLatch(MakeAxisCoor(1, 1, 1, 1, 1)); }, coorBytes(1, 1, 1, 1, 1)},
        {"SetOverloads", IOCTL_SET_OVERLOADS, [&](TWdmDriver &d) { return d.SetOverloads(r); }, rb},
        {"SetZeroAxis", IOCTL_SET_ZERO_AXIS,
         [](TWdmDriver &d) { return d.SetZeroAxis(MakeAxisCoor(0, 1, 0, 0, 0)); }, coorBytes(0, 1, 0, 0, 0)},
        {"SetLimitCheck", IOCTL_SET_LIMIT_CHECK, [](TWdmDriver &d) { return d.SetLimitCheck(false); },
         intBytes(0)},
        {"SetMotionGate", IOCTL_SET_MOTION_GATE, [](TWdmDriver &d) { return d.SetMotionGate(true); },
         intBytes(1)},
        {"SetMotionMode", IOCTL_SET_MOTION_MODE, [](TWdmDriver &d) { return d.SetMotionMode(4); },
         intBytes(4)},
        {"SetFeedDivisor", IOCTL_SET_FEED_DIVISOR, [](TWdmDriver &d) { return d.SetFeedDivisor(12); },
         intBytes(12)},
        {"CommitMotorSetup", IOCTL_COMMIT_MOTOR_SETUP, [](TWdmDriver &d) { return d.CommitMotorSetup(); },
         intBytes(1)},
        {"ClearStatus", IOCTL_CLEAR_STATUS, [](TWdmDriver &d) { return d.ClearStatus(); }, {}},
        {"SetWdmPort",
         IOCTL_WRITE_PORT,
         [](TWdmDriver &d) { return d.SetWdmPort(0x231, 0xAB); },
         {0x31, 0x02, 0, 0, 0xAB, 0, 0, 0}},
        {"GetWdmPort",
         IOCTL_READ_PORT,
         [](TWdmDriver &d) {
             uint8_t v = 0;
             // The simulated card answers 0x14 on input port 0x229 when nothing was scripted, so
             // this also shows that the byte read reaches the caller.
             return d.GetWdmPort(0x229, v) && v == 0x14;
         },
         {0x29, 0x02, 0, 0}},
        {"TestSoftLimits", IOCTL_TEST_SOFT_LIMITS, [&](TWdmDriver &d) { return d.TestSoftLimits(r) == 0; },
         rb},
        {"ReadStatus", IOCTL_READ_STATUS, [](TWdmDriver &d) { return d.ReadStatus(); }, {}},
        {"GetPosition",
         IOCTL_GET_POSITION,
         [](TWdmDriver &d) {
             TAxisCoor c;
             return d.GetPosition(c);
         },
         {}},
        {"GetMotorState", IOCTL_GET_MOTOR_STATE, [](TWdmDriver &d) { return d.GetMotorState() == 0; }, {}},
        {"IsReady", IOCTL_IS_READY, [](TWdmDriver &d) { return d.IsReady(); }, {}},
        {"IsTouching", IOCTL_IS_TOUCHING, [](TWdmDriver &d) { return !d.IsTouching(); }, {}},
        {"GetCutState", IOCTL_GET_CUT_STATE, [](TWdmDriver &d) { return d.GetCutState().Status == 0; }, {}},
    };
    for (const CodeCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Counting from a value taken just before the call shows that the operation sends its code
        // exactly once, whatever earlier cases did to the same card.
        const int before = card->CallCount(c.code);
        EXPECT_TRUE(c.call(driver));
        EXPECT_EQ(card->CallCount(c.code), before + 1);
        EXPECT_EQ(card->LastInput(c.code), c.sent);
    }
    EXPECT_TRUE(logTexts().empty());
}

TEST_F(WdmDriverTest, SoftLimitsGoOutInTheirOrder) {
    openSimulated();
    driver.SetSoftLimits(MakeAxisCoor(2000000, 2000000, 80000, 80000, 500000),
                         MakeAxisCoor(-10000, -10000, -80000, -80000, -10000), 2);
    EXPECT_EQ(card->LastInput(IOCTL_SOFT_LIMIT_FORWARD), coorBytes(2000000, 2000000, 80000, 80000, 500000));
    EXPECT_EQ(card->LastInput(IOCTL_SOFT_LIMIT_BACK), coorBytes(-10000, -10000, -80000, -80000, -10000));
    EXPECT_EQ(card->LastInput(IOCTL_SOFT_LIMIT_MODE), intBytes(2));
    // A point inside both limits gives 0. The next one is a single unit past the forward X limit,
    // 2000001 against 2000000, and gives 41, the status that the driver thread posts as
    // evBeyondWorkArea.
    EXPECT_EQ(driver.TestSoftLimits(MakeAxisCoor(0, 0, 1000, 1000, 0)), 0);
    EXPECT_EQ(driver.TestSoftLimits(MakeAxisCoor(0, 0, 2000001, 1000, 0)), 41);
}

TEST_F(WdmDriverTest, ReadsComeBackFromTheCard) {
    openSimulated();
    ASSERT_TRUE(driver.SetPosition(MakeAxisCoor(300000, 200000, 1, 2, 120000)));
    ASSERT_TRUE(driver.SetAPosition(MakeAxisCoor(3600, 0, 0, 0, 0)));
    ASSERT_TRUE(driver.SetUVZero(MakeAxisCoor(0, 0, -12000, -12000, 0)));
    ASSERT_TRUE(driver.SetShortData(MakeAxisCoor(5, 6, 7, 0, 0)));
    TAxisCoor c;
    EXPECT_TRUE(driver.GetPosition(c));
    EXPECT_EQ(c, MakeAxisCoor(300000, 200000, 1, 2, 120000));
    // Filled with nines first, so the zeros in Y to Z must come from the read itself. Just X was
    // sent by SetAPosition, and just X comes back set.
    c = MakeAxisCoor(9, 9, 9, 9, 9);
    EXPECT_TRUE(driver.GetAPosition(c));
    EXPECT_EQ(c, MakeAxisCoor(3600, 0, 0, 0, 0));
    EXPECT_TRUE(driver.GetUVZero(c));
    EXPECT_EQ(c, MakeAxisCoor(0, 0, -12000, -12000, 0));
    EXPECT_TRUE(driver.GetShortData(c));
    EXPECT_EQ(c, MakeAxisCoor(5, 6, 7, 0, 0));
}

// ---- Failed calls --------------------------------------------------------------------------

struct FailCase {
    const char *name;
    // The control code the card refuses while the call runs.
    uint32_t code;
    // Makes the call and checks its neutral answer itself, since these answers differ in type.
    std::function<void(TWdmDriver &)> call;
    // All the lines expected, in order. The number after "state" is the control code in decimal,
    // and port addresses are decimal too: 291 is 0x123 and 553 is 0x229.
    std::vector<std::string> log;
};

TEST_F(WdmDriverTest, FailedCallsLogTheirLineAndGiveNeutralAnswers) {
    openSimulated();
    driver.Status = 17;
    const std::vector<FailCase> cases = {
        {"GetInteger",
         IOCTL_READ_STATUS,
         [](TWdmDriver &d) {
             // A failed status read must not touch the last known Status, so the 17 set here has
             // to survive.
             d.Status = 17;
             EXPECT_FALSE(d.ReadStatus());
             EXPECT_EQ(d.Status, 17);
         },
         {"wdm : Get Integer Error  state =2236424"}},
        {"SetInteger",
         IOCTL_SET_FEED_DIVISOR,
         [](TWdmDriver &d) { EXPECT_FALSE(d.SetFeedDivisor(3)); },
         {"wdm : Set Integer Error  state =2236596"}},
        {"GetCoorData",
         IOCTL_GET_POSITION,
         [](TWdmDriver &d) {
             TAxisCoor c;
             EXPECT_FALSE(d.GetPosition(c));
             EXPECT_EQ(c, MakeAxisCoor(1100000, 400000, 10000, 10000, 0));
         },
         {"wdm : Get Coor Data Error  state =2236428"}},
        {"SetCoorData",
         IOCTL_SEND_MOVE,
         [](TWdmDriver &d) { EXPECT_FALSE(d.SendMove(TAxisCoor{})); },
         {"wdm : Set Coor Data Error  state =2236432"}},
        {"SetCommand",
         IOCTL_CLEAR_STATUS,
         [](TWdmDriver &d) {
             // The opposite of the failed read: ClearStatus zeroes the driver's own Status even
             // when the card refuses the command.
             d.Status = 41;
             EXPECT_FALSE(d.ClearStatus());
             EXPECT_EQ(d.Status, 0);
         },
         {"wdm : Set Command Error  state =2236568"}},
        {"SetHandle",
         IOCTL_SET_EVENT_HANDLE,
         [](TWdmDriver &d) { EXPECT_FALSE(d.SetHandle(IOCTL_SET_EVENT_HANDLE, 9)); },
         {"wdm : Set Handle Error  state = 2236416 handle =9"}},
        {"GetWdmPort",
         IOCTL_READ_PORT,
         [](TWdmDriver &d) {
             // Both reads fail and each logs its own line; the failure answers are the same as
             // without a card.
             EXPECT_EQ(d.ReadPort(0x123), 250);
             EXPECT_EQ(d.ReadPort(0x229), 0);
         },
         {"wdm : Get WDM Port Error  addr =291", "wdm : Get WDM Port Error  addr =553"}},
        {"SetWdmPort",
         IOCTL_WRITE_PORT,
         [](TWdmDriver &d) { EXPECT_FALSE(d.SetWdmPort(0x230, 7)); },
         {"wdm : Set WDM Port Error  addr =560 data = 7"}},
        {"GetMotorState",
         IOCTL_GET_MOTOR_STATE,
         [](TWdmDriver &d) { EXPECT_EQ(d.GetMotorState(), 38); },
         {"wdm : Get Integer Error  state =2236548", "wdm : Get Motor State Error  state!"}},
        {"GetCutState",
         IOCTL_GET_CUT_STATE,
         [](TWdmDriver &d) {
             // Set again because the ClearStatus case left Status at 0. The line logged by a
             // failed GetCutState carries this Status, 17, and not the control code.
             d.Status = 17;
             EXPECT_EQ(d.GetCutState(), (TDriverCutState{100, 255}));
         },
         {"wdm : Get Coor Data Error  state =17"}},
        {"IsReady",
         IOCTL_IS_READY,
         [](TWdmDriver &d) { EXPECT_FALSE(d.IsReady()); },
         {"wdm : Get Integer Error  state =2236540"}},
        {"GetUVZero",
         IOCTL_GET_UV_ZERO,
         [](TWdmDriver &d) {
             TAxisCoor c = MakeAxisCoor(1, 1, 1, 1, 1);
             EXPECT_FALSE(d.GetUVZero(c));
             EXPECT_EQ(c, TAxisCoor{});
         },
         {"wdm : Get Coor Data Error  state =2236592"}},
        {"TestSoftLimits",
         IOCTL_TEST_SOFT_LIMITS,
         [](TWdmDriver &d) { EXPECT_EQ(d.TestSoftLimits(MakeAxisCoor(-1, -1, -1, -1, 0)), 0); },
         {}},
    };
    for (const FailCase &c : cases) {
        SCOPED_TRACE(c.name);
        ClearEventLog();
        card->FailCode(c.code);
        c.call(driver);
        // Lifted before the next case, which otherwise would run with two codes refused.
        card->ClearFailures();
        EXPECT_EQ(logTexts(), c.log);
    }
}

// ---- Ports and shadow ----------------------------------------------------------------------

TEST_F(WdmDriverTest, ShadowFollowsOnlySuccessfulKeptWrites) {
    openSimulated();
    // The last argument chooses whether the shadow takes the value. The shadow is the driver's
    // memory of an output port, and the bit setters build their next value from it.
    EXPECT_TRUE(driver.WritePort(0x230, 0x11, 1));
    EXPECT_EQ(card->OutputPort(0x230), 0x11);
    EXPECT_EQ(driver.ReadShadowPort(0x230), 0x11);

    // keepShadow 0: the device changes, the shadow does not.
    EXPECT_TRUE(driver.WritePort(0x230, 0x22, 0));
    EXPECT_EQ(card->OutputPort(0x230), 0x22);
    EXPECT_EQ(driver.ReadShadowPort(0x230), 0x11);

    // A failed write changes neither.
    card->FailCode(IOCTL_WRITE_PORT);
    EXPECT_FALSE(driver.WritePort(0x230, 0x33, 1));
    card->ClearFailures();
    EXPECT_EQ(card->OutputPort(0x230), 0x22);
    EXPECT_EQ(driver.ReadShadowPort(0x230), 0x11);

    // The high range has its own shadow.
    EXPECT_TRUE(driver.WritePort(0x33F, 0x44, 1));
    EXPECT_EQ(driver.GetShadowByte(0x33F), 0x44);
    driver.ClearPortShadow();
    EXPECT_EQ(driver.GetShadowByte(0x33F), 0);
    EXPECT_EQ(driver.GetShadowByte(0x230), 0);
}

TEST_F(WdmDriverTest, ShadowOutsideItsRangesLogs) {
    // No card is opened in this test: the shadow is plain driver memory and works without one.
    // 0x240, 0x21F and 0x340 each lie one past an end of the two ranges, and an access there is
    // logged and otherwise ignored.
    EXPECT_EQ(driver.GetShadowByte(0x240), 0);
    EXPECT_EQ(logTexts(), std::vector<std::string>{"wdm : Get Port Range Error  addr =576"});
    ClearEventLog();
    driver.SetShadowByte(0x21F, 5);
    driver.SetShadowByte(0x340, 6);
    EXPECT_EQ(logTexts(), (std::vector<std::string>{"wdm : Set Port Range Error  addr =543 data = 5",
                                                    "wdm : Set Port Range Error  addr =832 data = 6"}));
    driver.SetShadowByte(0x220, 7);
    driver.SetShadowByte(0x330, 8);
    EXPECT_EQ(driver.GetShadowByte(0x220), 7);
    EXPECT_EQ(driver.GetShadowByte(0x330), 8);
}

TEST_F(WdmDriverTest, InitPortsWritesTheStartValues) {
    openSimulated();
    driver.InitPorts();
    const struct {
        uint16_t port;
        uint8_t value;
        int writes;
    } expected[] = {{0x236, 0, 1}, {0x22C, 0, 1}, {0x234, 0xF7, 1}, {0x238, 0, 1}};
    for (const auto &e : expected) {
        EXPECT_EQ(card->OutputPort(e.port), e.value) << e.port;
        EXPECT_EQ(driver.ReadShadowPort(e.port), e.value) << e.port;
    }
    EXPECT_EQ(card->CallCount(IOCTL_WRITE_PORT), 4); // 0x222 and 0x224 are shadow only
    EXPECT_EQ(driver.ReadShadowPort(0x222), 0xFF);
    EXPECT_EQ(driver.ReadShadowPort(0x224), 0xFF);
    // The card's port still reads 0, which shows that the 0xFF of port 0x222 went to the shadow
    // without a write to the device.
    EXPECT_EQ(card->OutputPort(0x222), 0);
}

TEST_F(WdmDriverTest, BitSettersKeepTheOtherBits) {
    openSimulated();
    // Starts from 0xF0 so that a setter writing a whole byte would be noticed. Stopping the wire
    // sets bit 0x04, giving 0xF4; running it clears the bit again.
    driver.WritePort(0x229, 0xF0, 1);
    driver.SetWireRun(false);
    EXPECT_EQ(card->OutputPort(0x229), 0xF4);
    driver.SetWireRun(true); // active low
    EXPECT_EQ(card->OutputPort(0x229), 0xF0);

    // The buzzer is bit 0x08: 0x81 becomes 0x89 when it is on and 0x81 again when it is off.
    driver.WritePort(0x226, 0x81, 1);
    driver.SetBuzzer(true);
    EXPECT_EQ(card->OutputPort(0x226), 0x89);
    driver.SetBuzzer(false);
    EXPECT_EQ(driver.ReadShadowPort(0x226), 0x81);

    driver.WritePort(0x236, 0x35, 1);
    // The level is stored inverted in the low nibble as 15 minus level, and the high nibble is
    // kept. Level 3 gives 12, so 0x35 becomes 0x3C; level 0 gives 0x3F. Level 99 gives the same
    // nibble as level 15, which is 0.
    driver.WriteSpeedLevel(3);
    EXPECT_EQ(card->OutputPort(0x236), 0x3C);
    driver.WriteSpeedLevel(0);
    EXPECT_EQ(card->OutputPort(0x236), 0x3F);
    driver.WriteSpeedLevel(99); // out of range stays within the low nibble
    EXPECT_EQ(card->OutputPort(0x236), 0x30);

    // A failed write leaves the shadow alone.
    card->FailCode(IOCTL_WRITE_PORT);
    driver.SetBuzzer(true);
    card->ClearFailures();
    EXPECT_EQ(driver.ReadShadowPort(0x226), 0x81);
}

TEST_F(WdmDriverTest, ConcurrentBitWritersLoseNoBits) {
    openSimulated();
    driver.WritePort(0x229, 0, 1);
    auto toggle = [this](uint8_t bit) {
        // The second argument holds the bits to clear and the third the bits to set. An even round
        // sets the bit, an odd one clears it.
        for (int i = 0; i < 2000; ++i)
            driver.ModifyPortBits(0x229, i % 2 ? bit : 0, i % 2 ? 0 : bit);
        // The loop ends on an odd round with the bit cleared, so this last call fixes the result
        // the test expects.
        driver.ModifyPortBits(0x229, 0, bit);
    };
    std::thread a(toggle, uint8_t(0x20));
    std::thread b(toggle, uint8_t(0x80));
    // A third writer uses SetWireRun on the same port, so the named setters are raced against
    // ModifyPortBits as well.
    std::thread c([this] {
        for (int i = 0; i < 2000; ++i)
            driver.SetWireRun(i % 2 == 0);
        driver.SetWireRun(false);
    });
    a.join();
    b.join();
    c.join();
    // 0x20, 0x80 and the wire bit 0x04 together make 0xA4. If reading the shadow, changing a bit
    // and writing the port were not one locked step, a thread could write back an old byte and
    // lose another thread's last change.
    EXPECT_EQ(driver.ReadShadowPort(0x229), 0xA4);
    EXPECT_EQ(card->OutputPort(0x229), 0xA4);
}

TEST_F(WdmDriverTest, ZSpeedDivisors) {
    openSimulated();
    // Indexes 1 to 14 choose a divisor that falls as the index rises; the indexes tried outside
    // that range, below and above, all give 80.
    const struct {
        int index;
        uint8_t divisor;
    } cases[] = {{1, 64}, {2, 50}, {5, 25},  {8, 13},  {10, 7},   {13, 3},
                 {14, 2}, {0, 80}, {15, 80}, {-1, 80}, {1000, 80}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        // Zeroed in each round, so the 100 found afterwards must have been written by this very
        // SetZSpeed call.
        driver.WritePort(0x23B, 0, 1);
        driver.SetZSpeed(c.index);
        EXPECT_EQ(card->OutputPort(0x239), c.divisor);
        EXPECT_EQ(driver.ReadShadowPort(0x239), c.divisor);
        EXPECT_EQ(card->OutputPort(0x23B), 100);
    }
}

TEST_F(WdmDriverTest, MotionModeClosesTheGateOnlyForItsModes) {
    openSimulated();
    for (int mode = 0; mode <= 5; ++mode) {
        SCOPED_TRACE(mode);
        // The gate is opened before each mode, otherwise a mode that leaves it alone could not be
        // told from one that closes it.
        ASSERT_TRUE(driver.SetMotionGate(true));
        const int gateCalls = card->CallCount(IOCTL_SET_MOTION_GATE);
        EXPECT_TRUE(driver.SetMotionMode(mode));
        // Modes 2 and 4 leave the gate as it is and send no gate call; the other four close it
        // with exactly one.
        const bool closes = mode != 2 && mode != 4;
        EXPECT_EQ(card->MotionGate(), !closes);
        EXPECT_EQ(card->CallCount(IOCTL_SET_MOTION_GATE), gateCalls + (closes ? 1 : 0));
        EXPECT_EQ(card->MotionMode(), mode);
    }
}

TEST_F(WdmDriverTest, UVProtectionBlocksOnlyTiltingMoves) {
    openSimulated();
    EXPECT_TRUE(driver.CheckUVProtect(MakeAxisCoor(0, 0, 5, 0, 0)));
    // Bit 0x40 of input port 0x220 means the protection is open. A U or V part then blocks the
    // move, even a single unit in the negative direction, while a pure X and Y move still passes.
    card->SetInputPort(0x220, 0x40);
    EXPECT_FALSE(driver.CheckUVProtect(MakeAxisCoor(0, 0, 5, 0, 0)));
    EXPECT_FALSE(driver.CheckUVProtect(MakeAxisCoor(0, 0, 0, 0, -1)));
    EXPECT_TRUE(driver.CheckUVProtect(MakeAxisCoor(100, -100, 0, 0, 0)));
}

TEST_F(WdmDriverTest, MoveEndSignalsTheMotionEvent) {
    openSimulated();
    ASSERT_TRUE(driver.SendEventHandle());
    // The event is cleared so that the check before the gate opens has a known start. The handle
    // had to go to the card earlier, or the card would have nothing to signal.
    driver.MotionEvent.ResetEvent();
    ASSERT_TRUE(driver.SendMove(MakeAxisCoor(1000, 0, 0, 0, 0)));
    ASSERT_TRUE(driver.SetMotionMode(1));
    // Sending the move and choosing the mode only arm the motion. Nothing runs until the gate
    // opens, and mode 1 has just closed it.
    EXPECT_FALSE(driver.MotionEvent.IsSet());
    ASSERT_TRUE(driver.SetMotionGate(true));
    // A wait of 0 ms is enough because the simulated card, as opened here, finishes the motion
    // inside the call that opens the gate.
    EXPECT_EQ(driver.MotionEvent.WaitFor(0), TWaitResult::wrSignaled);
    ASSERT_TRUE(driver.ReadStatus());
    // 40 is the status of a motion that ended normally; it does not count as an alarm.
    EXPECT_EQ(driver.Status, 40);
}

// ---- State block ---------------------------------------------------------------------------

TEST_F(WdmDriverTest, DriverBlockRoundTripsThroughTheCompanionFile) {
    openSimulated();
    SetCutFile("D:\\Jobs\\Part7.iso");
    std::vector<uint8_t> pattern(DriverBlockBytes);
    // The values wrap at 256 and repeat only after 256 bytes, since 7 is odd. A block shifted by a
    // few bytes or cut short would therefore not compare equal.
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i * 7);
    size_t returned = 0;
    ASSERT_TRUE(
        card->DeviceIoControl(IOCTL_LOAD_DRIVER_BLOCK, pattern.data(), pattern.size(), nullptr, 0, returned));

    ASSERT_TRUE(driver.SaveDriverBlock());
    // The companion takes its name from the cut file without directory and extension:
    // "D:\Jobs\Part7.iso" leads to ExitCut/Part7.DAT, with the backslashes understood as
    // separators.
    const std::string saved = folder.Read("ExitCut/Part7.DAT");
    ASSERT_EQ(saved.size(), DriverBlockBytes);
    EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), saved.begin(),
                           [](uint8_t a, char b) { return a == uint8_t(b); }));

    // Loading sends the first 1281 bytes of the file, also of a longer one.
    std::string longer = std::string(DriverBlockBytes, '\x5A') + "tail";
    folder.Write("ExitCut/Part7.DAT", longer);
    EXPECT_TRUE(driver.LoadDriverBlock());
    EXPECT_EQ(card->StateBlock(), std::vector<uint8_t>(DriverBlockBytes, 0x5A));
}

TEST_F(WdmDriverTest, DriverBlockIsNotSentFromAMissingOrShortFile) {
    openSimulated();
    SetCutFile("Part8.iso");
    EXPECT_FALSE(driver.LoadDriverBlock());
    folder.Write("ExitCut/Part8.DAT", std::string(DriverBlockBytes - 1, '\x01'));
    EXPECT_FALSE(driver.LoadDriverBlock());
    // One byte too few is enough to refuse the file. The check of the call count shows that no
    // partial block reached the card, whose state would otherwise be half replaced.
    EXPECT_EQ(card->CallCount(IOCTL_LOAD_DRIVER_BLOCK), 0);
}

TEST_F(WdmDriverTest, FailedBlockReadWritesNoFile) {
    openSimulated();
    SetCutFile("Part9.iso");
    card->FailCode(IOCTL_SAVE_DRIVER_BLOCK);
    EXPECT_FALSE(driver.SaveDriverBlock());
    EXPECT_FALSE(folder.Exists("ExitCut/Part9.DAT"));
    // An earlier companion stays whole.
    folder.Write("ExitCut/Part9.DAT", std::string(DriverBlockBytes, '\x03'));
    // The block has to be read from the card before the file is opened for writing; the other
    // order would empty an earlier companion and then fail.
    EXPECT_FALSE(driver.SaveDriverBlock());
    EXPECT_EQ(folder.Read("ExitCut/Part9.DAT"), std::string(DriverBlockBytes, '\x03'));
}

// ---- Link of the global state ----------------------------------------------------------------

TEST_F(WdmDriverTest, GlobalStateReachesTheCardThroughTheLink) {
    openSimulated();
    // From here on the free functions of the global state talk to this driver and, through it, to
    // the simulated card.
    SetGlobalMachineLink(&driver);
    SendSoftLimits(MakeAxisCoor(1000, 1000, 0, 0, 0), MakeAxisCoor(0, 0, 0, 0, 0), 0);
    EXPECT_EQ(CheckWorkAreaWithDriver(10, 10, 900, 900), 0);
    // X 1100 lies past the forward limit of 1000 sent just above, so the card's answer of 41 comes
    // back through the link.
    EXPECT_EQ(CheckWorkAreaWithDriver(10, 10, 1100, 900), 41);
    card->SetInputPort(0x228, 0x0B);
    // The port holds 0x0B, which is 8 plus 3, and the answer is 3: bit 0x08 takes no part in the
    // version.
    EXPECT_EQ(GetHardwareVersion(), 3);
    // The link is a raw pointer to a fixture member, so it must be cleared before the driver is
    // destroyed.
    SetGlobalMachineLink(nullptr);
}

} // namespace
