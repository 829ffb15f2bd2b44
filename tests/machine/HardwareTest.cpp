/*
 * Runs THardware on top of a driver and a recording card, and checks which port bits its
 * operations write or read. Calls pass from hardware_ through driver_ to card_, and the driver
 * also keeps a shadow of the output bytes. Tests preset a port, make a call, then compare the
 * card's port, the shadow or the logged writes. Presets with other bits set show that a call
 * changes only its own.
 */
#include "machine/Hardware.h"

#include "RecordingCard.h"
#include "common/Eventually.h"

#include <gtest/gtest.h>

namespace {

class HardwareTest : public TCardFixture {
protected:
    // The base fixture is built before this constructor runs and destroyed after hardware_, so the
    // driver pointer stays valid for the whole life of hardware_.
    HardwareTest() { hardware_.SetDriver(&driver_); }
    THardware hardware_;
};

TEST(HardwareUnwired, InputsAreNeutralAndOutputsDoNothing) {
    TTestClock clock;
    TScopedClock scoped(clock);
    THardware hardware;
    // The power watch must never fire without a card.
    EXPECT_TRUE(hardware.IsPowerPresent());
    EXPECT_TRUE(hardware.IsReady());
    EXPECT_TRUE(hardware.IsWireError());
    EXPECT_FALSE(hardware.IsWireBroken());
    EXPECT_FALSE(hardware.IsGeneratorOn());
    EXPECT_EQ(hardware.DrumPositionInput(), 0);
    // The index comes back unchanged, so nothing counts as refreshed without a card.
    EXPECT_EQ(hardware.RefreshRegister(3), 3);
    hardware.InitPorts();
    hardware.SetTouchMode(true);
    hardware.Beep(400);
    hardware.SetWireWay(1);
    // With a driver, a touch mode change sleeps 50; without one, none of the calls above may wait.
    EXPECT_EQ(clock.SleptTotal(), 0u);
    hardware.SetLamp(2);
    EXPECT_EQ(hardware.GetLamp(), 2);
    EXPECT_FALSE(hardware.HasPumpSwitch());
}

TEST_F(HardwareTest, InitPortsWritesTheStartUpSequence) {
    hardware_.InitPorts();
    std::vector<std::pair<uint16_t, int32_t>> writes;
    for (const TCardCall &c : card_->Calls(IOCTL_WRITE_PORT))
        writes.emplace_back(c.Port, c.Value);
    // Order matters as well as content: 0x226 goes from 0 to 0x0A and 0x22D from 0xFF to 0x82, so
    // comparing only final port values would miss a wrong sequence.
    const std::vector<std::pair<uint16_t, int32_t>> expected = {{0x226, 0},    {0x229, 0xEE}, {0x228, 0xFF},
                                                                {0x22D, 0xFF}, {0x226, 0x0A}, {0x22D, 0x82}};
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(driver_.ReadShadowPort(0x22D), 0x82);
}

TEST_F(HardwareTest, LampColoursKeepTheOtherBits) {
    struct Case {
        int colour;
        uint8_t lampBits;
    };
    // Colours 4 and 0 both leave the lamp bits clear, so GetLamp must remember the colour and
    // cannot derive it from the port.
    const Case cases[] = {{1, 0x02}, {2, 0x04}, {3, 0x01}, {4, 0x00}, {0, 0x00}, {1, 0x02}};
    Preset(0x226, 0x8F); // relay, buzzer and all lamps on
    for (const Case &c : cases) {
        hardware_.SetLamp(c.colour);
        EXPECT_EQ(card_->OutputPort(0x226), 0x88 | c.lampBits) << c.colour;
        EXPECT_EQ(driver_.ReadShadowPort(0x226), 0x88 | c.lampBits) << c.colour;
        EXPECT_EQ(hardware_.GetLamp(), c.colour);
    }
}

TEST_F(HardwareTest, SystemRegisterBits) {
    Preset(0x238, 0x00);
    hardware_.SetSystemReady(true);
    EXPECT_EQ(card_->OutputPort(0x238), 0x08);
    hardware_.SetFan(true);
    EXPECT_EQ(card_->OutputPort(0x238), 0x0A);
    Preset(0x238, 0xFF);
    // Off also takes the pulse output away.
    hardware_.SetSystemReady(false);
    // Bit 3 is the ready output and bit 0 the pulse output, so 0xFF loses 0x09 and becomes 0xF6.
    // Switching the fan off then takes bit 1, giving 0xF4.
    EXPECT_EQ(card_->OutputPort(0x238), 0xF6);
    hardware_.SetFan(false);
    EXPECT_EQ(card_->OutputPort(0x238), 0xF4);
    Preset(0x238, 0x00);
    hardware_.SwitchPowerOff();
    EXPECT_EQ(card_->OutputPort(0x238), 0x10);
}

TEST_F(HardwareTest, WireWayBitsAreActiveLow) {
    // Bits 4 and 6 start low here, so way 0 has to raise both: 0xA5 | 0x50 = 0xF5.
    Preset(0x229, 0xA5);
    hardware_.SetWireWay(0);
    EXPECT_EQ(card_->OutputPort(0x229), 0xF5);
    hardware_.SetWireWay(2); // down: bit 6 clear, bit 4 set
    EXPECT_EQ(card_->OutputPort(0x229), 0xB5);
    hardware_.SetWireWay(1); // up clears bit 4 and leaves bit 6
    EXPECT_EQ(card_->OutputPort(0x229), 0xA5);
    // RefreshRegister later writes the shadow back to the card, so a shadow left behind would
    // bring back the old direction bits.
    EXPECT_EQ(driver_.ReadShadowPort(0x229) & 0x50, 0);
}

TEST_F(HardwareTest, TouchModeAndBeepPause) {
    hardware_.SetTouchMode(true);
    EXPECT_EQ(card_->OutputPort(0x228), 0x7F);
    hardware_.SetTouchMode(false);
    EXPECT_EQ(card_->OutputPort(0x228), 0xFF);
    EXPECT_EQ(clock_.SleepCount(50), 2u);

    Preset(0x226, 0x02);
    hardware_.Beep(400);
    // The end of a beep has to be waited for before the log is read, otherwise the second write
    // may be absent. The buzzer bit 0x08 is added to 0x02, and the lamp value returns 400 ticks
    // later.
    ASSERT_TRUE(hardware_.WaitBeeps(WaitBoundMs));
    const auto writes = card_->Calls(IOCTL_WRITE_PORT, 0x226);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].Value, 0x0A);
    EXPECT_EQ(writes[1].Value, 0x02);
    EXPECT_EQ(writes[1].Tick - writes[0].Tick, 400u);
}

TEST_F(HardwareTest, InputsFromTheCard) {
    card_->SetInputPort(0x229, 0x34); // power, wire whole, drum
    card_->SetInputPort(0x228, 0x00);
    EXPECT_TRUE(hardware_.IsPowerPresent());
    EXPECT_FALSE(hardware_.IsWireBroken());
    EXPECT_EQ(hardware_.DrumPositionInput(), 1);
    EXPECT_FALSE(hardware_.IsWireError());
    // The two wire inputs have opposite senses: broken is reported when its bit is clear, error
    // when bit 3 of 0x228 is set.
    card_->SetInputPort(0x229, 0x00);
    card_->SetInputPort(0x228, 0x08);
    EXPECT_FALSE(hardware_.IsPowerPresent());
    EXPECT_TRUE(hardware_.IsWireBroken());
    EXPECT_EQ(hardware_.DrumPositionInput(), 0);
    EXPECT_TRUE(hardware_.IsWireError());

    card_->SetInputPort(0x229, 0x34);
    EXPECT_TRUE(hardware_.IsReady());
    card_->SetPowerLost(true);
    EXPECT_FALSE(hardware_.IsReady());

    EXPECT_FALSE(hardware_.IsGeneratorOn());
    // Generator state is read from bit 4 of an output port, not from the inputs set above.
    Preset(0x236, 0x10);
    EXPECT_TRUE(hardware_.IsGeneratorOn());
}

TEST_F(HardwareTest, RefreshRegisterRewritesEachShadowInTurn) {
    const uint16_t ports[] = {0x228, 0x229, 0x230, 0x231, 0x232, 0x233, 0x234, 0x236, 0x237};
    // The values reach only the shadow, so finding them on the card later proves that
    // RefreshRegister sent them. Port 0x235 is not in the sequence.
    for (uint16_t port : ports)
        driver_.SetShadowByte(port, static_cast<uint8_t>(port & 0xFF)); // not on the card yet
    int index = 0;
    for (uint16_t port : ports) {
        card_->ClearLog();
        const int next = hardware_.RefreshRegister(index);
        const auto writes = card_->Calls(IOCTL_WRITE_PORT);
        ASSERT_EQ(writes.size(), 1u) << index;
        EXPECT_EQ(writes[0].Port, port);
        EXPECT_EQ(card_->OutputPort(port), port & 0xFF);
        // The returned index is fed into the next call, and after the ninth port, index 8, it
        // wraps to 0.
        EXPECT_EQ(next, index == 8 ? 0 : index + 1);
        index = next;
    }

    card_->ClearLog();
    EXPECT_EQ(hardware_.RefreshRegister(9), 0);
    EXPECT_EQ(hardware_.RefreshRegister(-1), 0);
    EXPECT_TRUE(card_->Calls(IOCTL_WRITE_PORT).empty());
}

TEST_F(HardwareTest, RefreshRegisterKeepsAwayWhileBusy) {
    driver_.RegisterWriteBusy = 1;
    EXPECT_EQ(hardware_.RefreshRegister(3), 3);
    // Index 8 would normally wrap to 0, so getting 8 back shows that the skipped register is kept
    // for the next attempt.
    EXPECT_EQ(hardware_.RefreshRegister(8), 8);
    EXPECT_TRUE(card_->Calls(IOCTL_WRITE_PORT).empty());
    driver_.RegisterWriteBusy = 0;
    EXPECT_EQ(hardware_.RefreshRegister(8), 0);
    EXPECT_EQ(card_->Calls(IOCTL_WRITE_PORT, 0x237).size(), 1u);
}

} // namespace
