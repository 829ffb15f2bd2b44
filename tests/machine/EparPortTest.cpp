/*
 * Checks how TEparPort turns a parameter set into register writes on a simulated card, with the
 * pauses between them. SetParam and SelectParams change just the set in memory; Apply and the
 * single Output methods bring it to the card. The expected values combine the new bits with those
 * already in the register, so most tests preset a register first. A test clock counts the pauses
 * without waiting. The last tests use a clock that stands still, to look at the port from other
 * threads in the middle of a pause.
 */
#include "machine/EparPort.h"
#include "machine/Global.h"

#include "RecordingCard.h"
#include "common/Eventually.h"
#include "common/HeldClockSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Low byte first, into a string that is already long enough.
void PutWord(std::string &bytes, size_t offset, uint16_t value) {
    bytes[offset] = static_cast<char>(value & 0xFF);
    bytes[offset + 1] = static_cast<char>(value >> 8);
}

// Fields not passed in stay zero, so a set loaded from such a record shows 0 for them and can be
// told from the initial set.
std::string LibRecord(int16_t number, uint16_t wireSpeed, uint16_t voltage) {
    std::string bytes(EparLibRecordBytes, '\0');
    PutWord(bytes, 14, static_cast<uint16_t>(number));
    PutWord(bytes, 16, wireSpeed);
    PutWord(bytes, 24, voltage);
    return bytes;
}

class EparPortTest : public TCardFixture {
protected:
    EparPortTest() { port_.SetDriver(&driver_); }

    // Goes through SetParam, so the array has to follow its indexes: W_Sp is 0, Speed is 6 and
    // ENumber comes last as 7, although it is the first field of the record.
    void SetCurrent(const TEparRecord &r) {
        const int values[] = {r.W_Sp,    r.I_Max,     r.Pul_On, r.P_Ratio,
                              r.Voltage, r.Auxiliary, r.Speed,  r.ENumber};
        for (int i = 0; i < 8; ++i)
            port_.SetParam(i, values[i]);
    }
    // -1 stands for no call at all; none of the expected divisors is negative.
    int32_t LastFeedDivisor() const {
        const auto calls = card_->Calls(IOCTL_SET_FEED_DIVISOR);
        return calls.empty() ? -1 : calls.back().Value;
    }
    // The motion gate calls in order: 0 closes the gate, 1 opens it.
    std::vector<int32_t> GateCalls() const {
        std::vector<int32_t> out;
        for (const TCardCall &c : card_->Calls(IOCTL_SET_MOTION_GATE))
            out.push_back(c.Value);
        return out;
    }

    TEparPort port_;
};

// Without a driver the port must still keep and answer its values. The test has no fixture, so it
// clears the globals itself and sets InitEpar before the port is constructed, because the port
// starts with that set.
TEST(EparPortUnwired, KeepsItsSetsAndWritesNothing) {
    globaldata::ClearAll();
    globaldata::AppInformation.InitEpar = TEparRecord{999, 4, 2, 12, 6, 100, 0, 7};
    TTestClock clock;
    TScopedClock scoped(clock);
    TEparPort port;
    EXPECT_EQ(port.GetCurrent(), globaldata::AppInformation.InitEpar);
    EXPECT_EQ(port.GetLastWireSpeed(), 4);
    EXPECT_EQ(port.GetPercent(), 100);
    port.SetParam(4, 200);
    SetCutRunning(true);
    SetCutPowerOn(true);
    // Voltage 200 with the cut running and powered would lead to the long switch-over on a wired
    // port; here no time may pass at all.
    port.Apply();
    port.ClearCurrent();
    port.HoldMotion(false);
    EXPECT_EQ(port.GetParam(4), 200);
    EXPECT_EQ(port.GetHoldCount(), 0);
    EXPECT_FALSE(port.IsWireRunning());
    EXPECT_EQ(clock.SleptTotal(), 0u);
    globaldata::ClearAll();
}

TEST_F(EparPortTest, ParamIndexes) {
    SetCurrent(TEparRecord{-5, 1, 2, 3, 4, 5, 6, 7});
    // Indexes 8 and 9 do not exist and read as 0. Writing to 8 or -1 below must change nothing in
    // the set.
    const int expected[] = {1, 2, 3, 4, 5, 6, 7, -5, 0, 0};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(port_.GetParam(i), expected[i]) << i;
    port_.SetParam(8, 77);
    port_.SetParam(-1, 77);
    EXPECT_EQ(port_.GetCurrent(), (TEparRecord{-5, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(card_->Calls().empty());
}

TEST_F(EparPortTest, PulseWidthCodes) {
    // Up to 99 the value is its own code. From 100 on, bit 7 is set and the rest counts steps of 5
    // above 100: 137 gives 37 / 5 = 7, so 0x87. 735 reaches the largest step, 127, and anything
    // above stays at 0xFF.
    const std::pair<uint16_t, uint8_t> cases[] = {{0, 0},      {99, 99},    {100, 0x80}, {104, 0x80},
                                                  {137, 0x87}, {735, 0xFF}, {740, 0xFF}, {2000, 0xFF}};
    for (const auto &[pulOn, code] : cases) {
        port_.SetParam(2, pulOn);
        port_.OutputPulseWidth();
        EXPECT_EQ(card_->OutputPort(0x232), code) << pulOn;
        // The shadow copy must follow the card, since later changes to single bits start from it.
        EXPECT_EQ(driver_.ReadShadowPort(0x232), code) << pulOn;
    }
}

TEST_F(EparPortTest, CurrentLevelsClearOneActiveLowSwitch) {
    // The switches are bits 0 and 3 to 6, and a cleared bit is on. All five are set first, giving
    // 0x06 | 0x79 = 0x7F, then one is cleared: level 1 clears bit 3 (0x77), level 4 clears bit 6
    // (0x3F). Level 0 clears none, and levels above 4 clear bit 0 (0x7E).
    const std::pair<uint16_t, uint8_t> cases[] = {{0, 0x7F}, {1, 0x77}, {2, 0x6F}, {3, 0x5F},
                                                  {4, 0x3F}, {5, 0x7E}, {7, 0x7E}};
    for (const auto &[iMax, value] : cases) {
        Preset(0x228, 0x06); // every current switch on, bits 1 and 2 set
        port_.SetParam(1, iMax);
        port_.OutputCurrent();
        EXPECT_EQ(card_->OutputPort(0x228), value) << iMax;
    }
    // One pause of 100 ms for each OutputCurrent.
    EXPECT_EQ(clock_.SleepCount(100), std::size(cases));
    Preset(0x228, 0x00);
    port_.ClearCurrent();
    // 0x79 is the mask of the five switches; bits 1, 2 and 7 keep their preset 0.
    EXPECT_EQ(card_->OutputPort(0x228), 0x79);
}

TEST_F(EparPortTest, FeedDivisorFromSpeedAndPercent) {
    struct Case {
        int speed, percent;
        int32_t divisor;
    };
    // A larger divisor means slower feed: speed 0 gives 1023 and speed 10 gives 0. Speeds outside
    // 0 to 10 act like the nearer end. Speed 5 gives 11 at 100 percent, 22 at 50 and 6 at 200. A
    // percentage of zero or less counts as 100, which is why 5 at -50 gives 11 again.
    const Case cases[] = {{0, 100, 1023}, {10, 100, 0}, {5, 200, 6},     {5, 50, 22},  {1, 100, 191},
                          {3, 0, 39},     {11, 100, 0}, {-1, 100, 1023}, {5, -50, 11}, {8, 300, 1}};
    for (const Case &c : cases) {
        port_.SetPercent(c.percent);
        port_.OutputSpeed(c.speed);
        EXPECT_EQ(LastFeedDivisor(), c.divisor) << c.speed << " at " << c.percent;
    }
    port_.ResetPercent();
    port_.SetParam(6, 0);
    // Takes the speed from the set (index 6) instead of an argument.
    port_.OutputCurrentSpeed();
    EXPECT_EQ(LastFeedDivisor(), 1023);
}

TEST_F(EparPortTest, VoltageCodeWithTheOutputOnAndOff) {
    // Output on: disabled, 100 ms, new code, 500 ms, enabled.
    Preset(0x236, 0x30);
    Preset(0x234, 0x50);
    port_.SetParam(4, 120);
    port_.OutputVoltage();
    // The code is 127 - voltage / 10, so 120 gives 115. Bit 7 is the disable bit: the first write
    // is the old 0x50 with that bit added, 0xD0.
    EXPECT_EQ(card_->PortValues(0x234), (std::vector<int32_t>{0xD0, 115, 115}));
    const auto writes = card_->Calls(IOCTL_WRITE_PORT, 0x234);
    EXPECT_EQ(writes[1].Tick - writes[0].Tick, 100u);
    EXPECT_EQ(writes[2].Tick - writes[1].Tick, 500u);
    EXPECT_EQ(card_->OutputPort(0x234), 115);

    // Output off: the new code stays disabled.
    Preset(0x236, 0x00);
    port_.OutputVoltage();
    // 115 with the disable bit: 115 + 128 = 243.
    EXPECT_EQ(card_->OutputPort(0x234), 243);
    EXPECT_EQ(port_.GetLastVoltage(), 120);

    // A voltage beyond the 7-bit code must not set the disable bit.
    Preset(0x236, 0x30);
    port_.SetParam(4, 5000);
    port_.OutputVoltage();
    // 127 - 500 would be negative and is limited to 0. The voltage 5000 takes this ordinary path,
    // not the 3000 ms switch-over that 200 takes in the tests below.
    EXPECT_EQ(card_->OutputPort(0x234), 0);
    EXPECT_EQ(clock_.SleepCount(3000), 0u);
}

// Voltage 200 is reached through a relay (bit 7 of 0x226) and a pause of 3000 ms. The port
// remembers that the relay state is reached, so applying the same set again must not pause a
// second time, in either direction.
TEST_F(EparPortTest, HighVoltageSwitchOverRunsOncePerCut) {
    SetCutRunning(true);
    SetCutPowerOn(true);
    Preset(0x236, 0x30);
    Preset(0x234, 0x50);
    SetCurrent(TEparRecord{1, 4, 2, 12, 6, 200, 0, 7});
    port_.Apply();
    EXPECT_EQ(clock_.SleepCount(3000), 1u);
    EXPECT_TRUE(port_.IsHighVoltageApplied());
    EXPECT_EQ(card_->OutputPort(0x226) & 0x80, 0x80);
    EXPECT_EQ(card_->OutputPort(0x234), 0x50); // the code is kept, the output enabled
    port_.Apply();
    EXPECT_EQ(clock_.SleepCount(3000), 1u);

    // Back to a normal voltage: relay off and the switch-over once more.
    port_.SetParam(4, 100);
    port_.Apply();
    EXPECT_EQ(clock_.SleepCount(3000), 2u);
    EXPECT_EQ(card_->OutputPort(0x226) & 0x80, 0);
    EXPECT_FALSE(port_.IsHighVoltageApplied());
    port_.Apply();
    EXPECT_EQ(clock_.SleepCount(3000), 2u);
    // Whatever the number of switch-overs, the gate ends open and the hold count is back at 0.
    EXPECT_EQ(GateCalls().back(), 1);
    EXPECT_EQ(port_.GetHoldCount(), 0);
}

TEST_F(EparPortTest, HighVoltageNeedsCutPowerAndIsRememberedAcrossCuts) {
    Preset(0x234, 0x50);
    port_.SetParam(4, 200);
    port_.OutputVoltage(); // no cut power: nothing written
    EXPECT_TRUE(card_->Calls(IOCTL_WRITE_PORT).empty());
    // The voltage is remembered although nothing reached the card.
    EXPECT_EQ(port_.GetLastVoltage(), 200);
    EXPECT_EQ(clock_.SleepCount(3000), 0u);

    SetCutPowerOn(true);
    port_.OutputVoltage();
    EXPECT_EQ(clock_.SleepCount(3000), 1u);
    // The cut stops: relay off. The next cut's first normal set switches back.
    port_.SetHighVoltage(false);
    SetCutPowerOn(false);
    SetCutPowerOn(true);
    port_.SetParam(4, 80);
    port_.OutputVoltage();
    EXPECT_EQ(clock_.SleepCount(3000), 2u);
    // 127 - 8 = 119 is the code for 80. The disable bit stays set because this test does not turn
    // the generator output on.
    EXPECT_EQ(card_->OutputPort(0x234), 0x80 | (127 - 8));
}

// The presets pick the short path through Apply: with the wire drive stopped, the wire speed takes
// a single write to 0x229, and with no cut the gate stays alone. Changing a preset changes the
// expected port list.
TEST_F(EparPortTest, ApplyWritesInItsFixedOrderUnderTheBusyCounter) {
    Preset(0x229, 0xEE); // wire drive stopped
    Preset(0x238, 0x0A); // fan and system ready
    Preset(0x236, 0x08);
    Preset(0x234, 0x80);
    SetCurrent(TEparRecord{3, 2, 1, 137, 9, 120, 4, 5});
    port_.Apply();
    std::vector<uint16_t> ports;
    for (const TCardCall &c : card_->Calls()) {
        if (c.Code == IOCTL_WRITE_PORT)
            ports.push_back(c.Port);
        // The busy counter must be raised during each call to the card and be back at 0 after
        // Apply, as checked further down.
        EXPECT_GT(c.Busy, 0) << std::hex << c.Code << " " << c.Port;
    }
    const std::vector<uint16_t> expected = {0x229, 0x228, 0x236, 0x238, 0x234, 0x236, 0x232,
                                            0x228, 0x234, 0x236, 0x233, 0x234, 0x234, 0x237};
    EXPECT_EQ(ports, expected);
    EXPECT_EQ(driver_.RegisterWriteBusy.load(), 0);
    // Speed 5 at 100 percent, the same 11 as in the feed divisor test.
    EXPECT_EQ(LastFeedDivisor(), 11);
    EXPECT_TRUE(GateCalls().empty()); // no cut: the gate is not touched
    // The generator output is back as it was; the fan stays off.
    EXPECT_EQ(card_->OutputPort(0x236), 0x08);
    EXPECT_EQ(card_->OutputPort(0x238), 0x08);
    EXPECT_EQ(card_->OutputPort(0x232), 0x87);
    EXPECT_EQ(card_->OutputPort(0x233), 9);
    EXPECT_EQ(card_->OutputPort(0x237), 4);
    // Voltage 120 gives code 115, and with the generator output off the disable bit is added: 243.
    EXPECT_EQ(card_->OutputPort(0x234), 243);
    EXPECT_EQ(card_->OutputPort(0x228), 0x79 & 0xF7); // level 1
}

TEST_F(EparPortTest, ApplyKeepsRegisterBitsThatOthersChangeDuringIt) {
    // A clock that runs one action in the middle of the first pause, as another thread would.
    class TActionClock : public TTestClock {
    public:
        std::function<void()> Action;
        void Sleep(uint32_t ms) override {
            TTestClock::Sleep(ms);
            // The action is taken out before it runs, so it runs once even if it sleeps itself or
            // further pauses follow.
            if (auto action = std::exchange(Action, nullptr))
                action();
        }
    } clock;
    TScopedClock scoped(clock);
    // The low four bits of 0x236 hold the speed level as 15 - level, beside the generator bits 4
    // and 5.
    Preset(0x236, 0x30 | (15 - 4)); // generator output on, speed level 4
    SetCurrent(TEparRecord{3, 2, 1, 137, 9, 120, 4, 5});
    clock.Action = [this] { driver_.SetSpeed(9); }; // a jog's speed level, between the output's off and on
    port_.Apply();
    EXPECT_FALSE(clock.Action); // the pause ran it
    // Had Apply saved the whole register and written it back after the pause, level 4 (0x3B) would
    // return. It has to change just its own bits in the current value, which gives 0x30 | 6 =
    // 0x36.
    EXPECT_EQ(card_->OutputPort(0x236), 0x30 | (15 - 9));
    EXPECT_EQ(driver_.ReadShadowPort(0x236), 0x30 | (15 - 9));
}

// HoldMotion(false) takes a hold and HoldMotion(true) releases one. The gate closes with the first
// hold and opens with the last release; the calls between them change just the count. Outside a
// cut, neither the count nor the card changes.
TEST_F(EparPortTest, MotionHoldNestsOnlyDuringACut) {
    port_.HoldMotion(false);
    port_.HoldMotion(true);
    EXPECT_TRUE(GateCalls().empty());
    EXPECT_EQ(port_.GetHoldCount(), 0);

    SetCutRunning(true);
    port_.HoldMotion(false);
    port_.HoldMotion(false);
    EXPECT_EQ(GateCalls(), (std::vector<int32_t>{0}));
    port_.HoldMotion(true);
    EXPECT_EQ(GateCalls(), (std::vector<int32_t>{0}));
    port_.HoldMotion(true);
    EXPECT_EQ(GateCalls(), (std::vector<int32_t>{0, 1}));

    // A release without a hold opens the gate and must not leave it closed for the next hold.
    port_.HoldMotion(true);
    EXPECT_EQ(port_.GetHoldCount(), 0);
    port_.HoldMotion(false);
    EXPECT_EQ(GateCalls(), (std::vector<int32_t>{0, 1, 1, 0}));
    EXPECT_EQ(port_.GetHoldCount(), 1);

    // The cut ended while held: the release still opens the gate.
    SetCutRunning(false);
    port_.HoldMotion(true);
    EXPECT_EQ(GateCalls().back(), 1);
    EXPECT_EQ(port_.GetHoldCount(), 0);
}

// The gate has to close before the first register write and open after the last, so that no motion
// takes place with a half-written set. Holds taken by steps inside Apply are nested and add no
// gate calls, hence exactly two.
TEST_F(EparPortTest, ApplyHoldsTheGateAroundEveryWrite) {
    SetCutRunning(true);
    port_.Apply();
    const auto calls = card_->Calls();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front().Code, IOCTL_SET_MOTION_GATE);
    EXPECT_EQ(calls.front().Value, 0);
    EXPECT_EQ(calls.back().Code, IOCTL_SET_MOTION_GATE);
    EXPECT_EQ(calls.back().Value, 1);
    EXPECT_EQ(GateCalls().size(), 2u);
}

// Two threads apply 20 times each. If holds and releases got mixed up between them, the count
// would not return to 0 or the last gate call would be a closing one.
TEST_F(EparPortTest, ConcurrentAppliesLeaveTheGateOpen) {
    SetCutRunning(true);
    auto run = [this] {
        for (int i = 0; i < 20; ++i) {
            port_.SelectParams(5);
            port_.Apply();
        }
    };
    std::thread a(run), b(run);
    a.join();
    b.join();
    EXPECT_EQ(port_.GetHoldCount(), 0);
    EXPECT_EQ(GateCalls().back(), 1);
    EXPECT_EQ(driver_.RegisterWriteBusy.load(), 0);
}

TEST_F(EparPortTest, WireSpeedLevels) {
    struct Case {
        uint16_t wSp;
        uint8_t bits; // bits 1 and 3 of 0x229
    };
    // Level 1 sets both bits, level 4 neither. Levels outside 1 to 4 act like the nearer end: 0
    // like 1, and 9 like 4. The preset 0xF5 has both bits clear, so the added bits show directly.
    const Case cases[] = {{1, 0x0A}, {2, 0x08}, {3, 0x02}, {4, 0x00}, {0, 0x0A}, {9, 0x00}};
    for (const Case &c : cases) {
        Preset(0x229, 0xF5); // drive stopped (bit 2 set)
        port_.SetParam(0, c.wSp);
        port_.OutputWireSpeed();
        EXPECT_EQ(card_->OutputPort(0x229), 0xF5 | c.bits) << c.wSp;
    }
    // The last case asked for 9, and the port remembers the limited level 4.
    EXPECT_EQ(port_.GetLastWireSpeed(), 4);

    // Running wire: an unchanged level writes nothing; a new one re-asserts the drive.
    Preset(0x229, 0xF1);
    Preset(0x228, 0x3C);
    Preset(0x236, 0x35);
    // Bit 2 of 0x229 is clear in 0xF1, which means that the drive runs.
    EXPECT_TRUE(port_.IsWireRunning());
    // The set still holds 9, which is level 4 again and equals the level last written, so there is
    // nothing to do.
    port_.OutputWireSpeed();
    EXPECT_TRUE(card_->Calls().empty());
    port_.SetParam(0, 2);
    port_.OutputWireSpeed();
    std::vector<std::pair<uint16_t, int32_t>> writes;
    for (const TCardCall &c : card_->Calls(IOCTL_WRITE_PORT))
        writes.emplace_back(c.Port, c.Value);
    // Level 2 adds bit 3: 0xF1 | 0x08 = 0xF9. The second write to 0x229 and those to 0x228 and
    // 0x236 repeat the present values.
    const std::vector<std::pair<uint16_t, int32_t>> expected = {
        {0x229, 0xF9}, {0x229, 0xF9}, {0x228, 0x3C}, {0x236, 0x35}};
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(port_.GetLastWireSpeed(), 2);
}

TEST_F(EparPortTest, SingleOutputs) {
    Preset(0x234, 0x15);
    Preset(0x236, 0x0C);
    port_.SetGeneratorOutput(true);
    // Switching on enables the voltage output first and the generator bits after it, so the last
    // write goes to 0x236. Switching off sets bit 7 of 0x234 again: 0x15 becomes 0x95.
    EXPECT_EQ(card_->PortValues(0x234), (std::vector<int32_t>{0x15}));
    EXPECT_EQ(card_->Calls(IOCTL_WRITE_PORT).back().Port, 0x236);
    EXPECT_EQ(card_->OutputPort(0x236), 0x3C);
    port_.SetGeneratorOutput(false);
    EXPECT_EQ(card_->OutputPort(0x234), 0x95);
    EXPECT_EQ(card_->OutputPort(0x236), 0x0C);

    Preset(0x238, 0x08);
    port_.SetFan(true);
    EXPECT_EQ(card_->OutputPort(0x238), 0x0A);
    SetFanModeZero(true);
    port_.SetFan(false);
    // While fan mode zero is set, a switch-off is ignored and bit 1 stays set.
    EXPECT_EQ(card_->OutputPort(0x238), 0x0A);
    SetFanModeZero(false);
    port_.SetFan(false);
    EXPECT_EQ(card_->OutputPort(0x238), 0x08);

    Preset(0x228, 0xFF);
    port_.SetCurrentSwitch2(true);
    // This switch is bit 2 and active low, so on clears it.
    EXPECT_EQ(card_->OutputPort(0x228), 0xFB);
    port_.SetCurrentSwitch2(false);
    EXPECT_EQ(card_->OutputPort(0x228), 0xFF);
    Preset(0x229, 0xFF);
    port_.SetWireWayUp();
    EXPECT_EQ(card_->OutputPort(0x229), 0xEF);

    SetTaperPar(TTaperPar{0, 50000, 10000, 0, 0, 0}); // HC - HB = -40000 µm
    port_.OutputHeightFactor();
    EXPECT_EQ(card_->OutputPort(0x230), 8);
    SetShortBackSpeed(200);
    port_.OutputShortBackSpeed();
    EXPECT_EQ(card_->OutputPort(0x231), 31);
    SetShortBackSpeed(60000);
    port_.OutputShortBackSpeed();
    // The port takes one byte; a large speed is limited to 255 instead of wrapping round.
    EXPECT_EQ(card_->OutputPort(0x231), 255);
    EXPECT_EQ(driver_.RegisterWriteBusy.load(), 0);
}

TEST_F(EparPortTest, ListsAndLookups) {
    // Number 5 exists in a library and in the job file with different values, so the lookups below
    // show which source is searched first.
    folder_.Write("System/PVM1Epar.jq", LibRecord(5, 1, 80) + LibRecord(-2, 2, 80) + LibRecord(12, 3, 80));
    folder_.Write("System/User.jq", LibRecord(7, 4, 150));
    folder_.Write("Temp/EParam.txt", "E5\n2 3 4 5 120 6 7\nE8\n3\n");
    port_.LoadLibraries(folder_.Path());
    port_.LoadJobFile(folder_.Path());

    TEparRecord r;
    port_.FindParams(5, r); // the libraries first
    // Voltage 80 in the file is read as 100: the port loads its libraries with the fixed voltage.
    EXPECT_EQ(r, (TEparRecord{5, 1, 0, 0, 0, 100, 0, 0}));
    port_.FindParams(8, r);
    EXPECT_EQ(r.ENumber, 8);
    port_.FindParams(9, r);
    EXPECT_EQ(r, InitSet);

    port_.SelectParams(5); // the program's own set first
    // SelectParams searches the other way round from FindParams: the job file's set 5 wins over
    // the library's, and its voltage of 120 is kept.
    EXPECT_EQ(port_.GetCurrent(), (TEparRecord{5, 2, 3, 4, 5, 120, 6, 7}));
    port_.SelectParams(7);
    // Number 7 is missing in the job file, so the library's set is used. Selecting still writes
    // nothing to the card.
    EXPECT_EQ(port_.GetCurrent(), (TEparRecord{7, 4, 0, 0, 0, 100, 0, 0}));
    EXPECT_TRUE(card_->Calls().empty());

    EXPECT_TRUE(port_.InLibrary(12));
    // Number 8 exists just in the job file, and 999 is the number of the initial set; neither
    // counts as a library set.
    EXPECT_FALSE(port_.InLibrary(8));
    EXPECT_FALSE(port_.InLibrary(999));

    std::vector<std::string> numbers{"old"};
    port_.ListNumbers(numbers);
    // The old content is replaced. Library numbers come first in file order, then those of the job
    // file, padded to three digits. The negative -2 is left out, while 5 is listed once for each
    // source.
    EXPECT_EQ(numbers, (std::vector<std::string>{"005", "012", "007", "005", "008"}));

    // Reloading replaces; a missing job file leaves no program sets.
    folder_.Write("System/User.jq", "");
    port_.LoadLibraries(folder_.Path());
    std::remove(folder_.File("Temp/EParam.txt").c_str());
    port_.LoadJobFile(folder_.Path());
    port_.ListNumbers(numbers);
    EXPECT_EQ(numbers, (std::vector<std::string>{"005", "012"}));
}

TEST_F(EparPortTest, SaveRestoreAndLoadLibrariesOnly) {
    SetCurrent(TEparRecord{3, 2, 1, 137, 9, 120, 4, 5});
    port_.SaveParams();
    port_.SetParam(0, 1);
    port_.RestoreParams();
    EXPECT_EQ(port_.GetCurrent(), (TEparRecord{3, 2, 1, 137, 9, 120, 4, 5}));
    EXPECT_EQ(card_->OutputPort(0x232), 0x87); // restored and applied

    // Also replaces the saved set: the RestoreParams below brings back InitSet, not the set saved
    // above.
    port_.LoadLibrariesOnly(folder_.Path());
    EXPECT_EQ(port_.GetCurrent(), InitSet);
    port_.SetParam(0, 1);
    port_.RestoreParams();
    EXPECT_EQ(port_.GetCurrent(), InitSet);
}

} // namespace

// ---- Pauses off the caller's thread ---------------------------------------------------------

class EparPortHeldTest : public EparPortTest {
protected:
    // Prepares a set whose Apply has to go through the switch-over: voltage 200 with the cut
    // running and powered. The held clock replaces the fixture's test clock, so that pause lasts
    // until a test advances the time.
    EparPortHeldTest() : scopedHeld_(held_) {
        SetCutRunning(true);
        SetCutPowerOn(true);
        Preset(0x236, 0x30); // generator output on
        Preset(0x234, 0x50);
        SetCurrent(TEparRecord{1, 4, 2, 12, 6, 200, 0, 7});
    }
    // The clock has to be released first, or a thread still sleeping on it would keep the two
    // waits below from ending. Both have to be over before the members go: posted outputs and the
    // worker use the port and the clock, and destroying a joinable std::thread ends the program.
    ~EparPortHeldTest() override {
        held_.ReleaseAll();
        port_.WaitOutputs(WaitBoundMs);
        if (worker_.joinable())
            worker_.join();
    }
    bool RunUntilSleep(uint32_t ms) { return ::RunUntilSleep(held_, ms, 20); }
    // Runs `call` on another thread and answers whether it returned while the clock stood still;
    // if not, the clock is let go so that the test ends.
    bool ReturnsAtOnce(const std::function<void()> &call) {
        // The destructor of a future from std::async waits for its call. A call stuck on the held
        // clock would therefore hang the test here if the clock were not let go.
        std::future<void> returned = std::async(std::launch::async, call);
        return ReturnsWhileHeld(held_, returned);
    }

    THeldClock held_{5000};
    // Declared after held_, so it is destroyed before the clock it refers to.
    TScopedClock scopedHeld_;
    std::thread worker_;
};

TEST_F(EparPortHeldTest, ACutStopDuringTheSwitchOverGoesToTheCardAtOnce) {
    worker_ = std::thread([this] { port_.Apply(); }); // the cutting thread's E element
    // From here on the worker is inside the pause, and the checks below run while it sleeps.
    ASSERT_TRUE(RunUntilSleep(TEparPort::SwitchOverMs));
    EXPECT_EQ(card_->OutputPort(0x234) & 0x80, 0x80); // switching over: voltage output off

    // Reading and changing the set, and the stop's switch-offs, do not wait for the pause.
    EXPECT_TRUE(ReturnsAtOnce([this] {
        // Runs on the async thread while Apply is in its pause; a lock held by Apply across the
        // pause would block it here.
        EXPECT_EQ(port_.GetParam(4), 200);
        port_.SetParam(2, 30);
        port_.PostOutput([](TEparPort &p) { p.SetGeneratorOutput(true); }); // asked before the stop
    }));
    // The held clock stands still, so a write made during the stop must carry this same tick.
    const uint32_t stopTick = GetTickCount();
    EXPECT_TRUE(ReturnsAtOnce([this] {
        port_.SetFan(false);
        port_.SetHighVoltage(false);
        port_.SetGeneratorOutput(false);
    }));
    EXPECT_EQ(card_->OutputPort(0x226) & 0x80, 0);
    EXPECT_EQ(card_->OutputPort(0x236) & 0x30, 0);
    for (const TCardCall &c : card_->Calls(IOCTL_WRITE_PORT, 0x226)) {
        // Value 0 is the write that clears the relay bit; the earlier one that set it is skipped.
        if (c.Value == 0) {
            EXPECT_EQ(c.Tick, stopTick); // no time passed between the stop and the card
        }
    }

    // The switch-over ends: the stopped Apply writes nothing more and the posted output is dropped.
    card_->ClearLog();
    held_.Advance(TEparPort::SwitchOverMs);
    worker_.join();
    ASSERT_TRUE(port_.WaitOutputs(WaitBoundMs));
    held_.ReleaseAll();
    for (const TCardCall &c : card_->Calls())
        EXPECT_EQ(c.Code, IOCTL_SET_MOTION_GATE) << std::hex << c.Port << " " << c.Value;
    // The one call left is Apply releasing its hold, without which the gate would stay closed
    // after the stop.
    EXPECT_EQ(GateCalls(), (std::vector<int32_t>{1}));
    EXPECT_EQ(port_.GetHoldCount(), 0);
    EXPECT_EQ(card_->OutputPort(0x234) & 0x80, 0x80);
    EXPECT_EQ(card_->OutputPort(0x236) & 0x30, 0);
    EXPECT_FALSE(port_.IsHighVoltageApplied());
    // The change made during the pause is kept in the set, although the stopped Apply did not
    // write it.
    EXPECT_EQ(port_.GetParam(2), 30);
}

TEST_F(EparPortHeldTest, PostedOutputsRunInOrderWithTheirWholePauses) {
    // Without a running cut Apply takes no hold, but cut power is still on, so the switch-over
    // takes place.
    SetCutRunning(false);
    EXPECT_TRUE(ReturnsAtOnce([this] {
        port_.PostOutput([](TEparPort &p) {
            p.SetGeneratorOutput(false);
            p.Apply();
        });
        // Queued while the first output is about to pause; it may switch the generator on after
        // that pause has ended, not before.
        port_.PostOutput([](TEparPort &p) { p.SetGeneratorOutput(true); });
    }));
    ASSERT_TRUE(RunUntilSleep(TEparPort::SwitchOverMs));
    EXPECT_TRUE(ReturnsAtOnce([this] { EXPECT_EQ(port_.GetCurrent().Voltage, 200); }));
    held_.Advance(TEparPort::SwitchOverMs);
    ASSERT_TRUE(port_.WaitOutputs(WaitBoundMs));

    // The voltage output was off for the whole switch-over, and the generator came on after it.
    const auto voltage = card_->Calls(IOCTL_WRITE_PORT, 0x234);
    // The old code 0x50 with the disable bit, 0xD0, marks the start of the pause. The search for
    // the enabling write begins there, so an earlier 0x50 cannot be mistaken for it.
    const auto off = std::find_if(voltage.begin(), voltage.end(),
                                  [](const TCardCall &c) { return c.Value == (0x50 | 0x80); });
    ASSERT_NE(off, voltage.end());
    const auto on = std::find_if(off, voltage.end(), [](const TCardCall &c) { return c.Value == 0x50; });
    ASSERT_NE(on, voltage.end());
    EXPECT_GE(on->Tick - off->Tick, TEparPort::SwitchOverMs);
    EXPECT_TRUE(port_.IsHighVoltageApplied());
    EXPECT_EQ(card_->OutputPort(0x236) & 0x30, 0x30);
    EXPECT_EQ(card_->PortValues(0x236).back() & 0x30, 0x30);
}
