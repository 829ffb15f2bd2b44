/*
 * Checks TTestEpar, the logic of the generator test dialog, together with the TEparPort it drives.
 * One group runs without a card and looks at the field texts, the port's parameters and the stored
 * ini values; the other runs on the simulated card and compares the registers the generator is
 * left with. A mode 0 session goes through open, unlock, edit, apply and close, and closing must
 * undo what it did. Port outputs are queued, so each register check has to come after WaitOutputs.
 */
#include "dialogs/TestEparUnit.h"

#include "machine/EparPort.h"
#include "machine/GlobalSettings.h"
#include "machine/Hardware.h"
#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

namespace {

class TestEparTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeMachineObjects();
        CreateMachineObjects(); // no card: the port keeps its sets and writes nothing
    }
    void TearDown() override { FreeMachineObjects(); }
    TEparPort &Port() { return *MachineEparPort(); }
    // The fields in enum order from tfWsp on; tfENo lies outside this range and is checked on its
    // own.
    std::vector<std::string> Values(const TTestEpar &t) {
        std::vector<std::string> v;
        for (int f = tfWsp; f < tfCount; ++f)
            v.push_back(t.Text(f));
        return v;
    }

    TTempFolder folder;
};

TEST_F(TestEparTest, StepButtonsKeepTheirRanges) {
    TTestEpar t(Port());
    t.Open(0);
    t.SetText(tfPra, "6");
    t.SetText(tfGra, "3");
    t.SetText(tfImax, "3");
    t.SetText(tfPul, "12");
    t.Step(tfPra, -1);
    EXPECT_EQ(t.Text(tfPra), "5");
    EXPECT_EQ(t.Text(tfGra), "3");
    t.SetText(tfPul, "23");
    t.Step(tfPul, +1); // from the nearest step, 22
    EXPECT_EQ(t.Text(tfPul), "24");
    t.Step(tfPul, +1); // beyond the limit of current 3
    EXPECT_EQ(t.Text(tfPul), "1");
    // At current 5 the pulse of 1 no longer passes the check and is lifted to 120.
    t.Step(tfImax, +1);
    t.Step(tfImax, +1);
    EXPECT_EQ(t.Text(tfImax), "5");
    EXPECT_EQ(t.Text(tfPul), "120");
    t.Step(tfPul, -1); // the high-current steps stop at 96, which the check lifts again
    EXPECT_EQ(t.Text(tfPul), "120");
    // Text that is no number does not block the button; the field ends on a valid number.
    t.SetText(tfGrp, "abc");
    t.Step(tfGrp, -1);
    EXPECT_EQ(t.Text(tfGrp), "60");
    t.SetText(tfWsp, "x");
    t.Step(tfWsp, +1);
    EXPECT_EQ(t.Text(tfWsp), "2");
    // This field stays at its upper limit instead of wrapping as the pulse did.
    t.SetText(tfSpd, "10");
    t.Step(tfSpd, +1);
    EXPECT_EQ(t.Text(tfSpd), "10");
}

TEST_F(TestEparTest, ModeZeroNeedsThePasswordAndRestoresTheSetOnClosing) {
    TEparPort &port = Port();
    // A copy, so it still holds the old set after Apply has changed the port.
    const TEparRecord before = port.GetCurrent();
    TTestEpar t(port);
    t.Open(0);
    EXPECT_FALSE(t.Unlock("wrong"));
    EXPECT_FALSE(t.TestMode());
    t.SetText(tfImax, "1");
    t.Apply(); // nothing without test mode
    EXPECT_EQ(port.GetCurrent(), before);
    // Case does not matter: the tests on the card unlock with capitals.
    ASSERT_TRUE(t.Unlock("vavozazo"));
    t.SetText(tfImax, "1");
    t.SetText(tfPul, "30");
    t.Apply();
    EXPECT_EQ(port.GetParam(1), 1);
    EXPECT_EQ(port.GetParam(2), 30);
    EXPECT_FALSE(t.Changed(tfImax));
    ASSERT_TRUE(t.SetPower(true));
    EXPECT_TRUE(t.PowerFlag());
    t.Close();
    ASSERT_TRUE(port.WaitOutputs(5000));
    EXPECT_EQ(port.GetCurrent(), before);
    EXPECT_FALSE(t.PowerFlag());
}

TEST_F(TestEparTest, ModeOneChecksTheStoredSetAndStoresTheFields) {
    folder.Write("JQVidu.ini", "[TestEpar]\nIMax=3\nON=150\n");
    TEparPort &port = Port();
    TTestEpar t(port);
    t.Open(1);
    EXPECT_TRUE(t.TestMode());
    EXPECT_EQ(t.Text(tfENo), "999");
    // The pulse of 150 is not allowed at current 3 and becomes 1; keys absent from the file get
    // defaults. The corrected set already reaches the port on opening.
    EXPECT_EQ(Values(t), (std::vector<std::string>{"1", "3", "1", "6", "60", "1", "7"}));
    EXPECT_EQ(port.GetParam(2), 1);
    t.SetText(tfSpd, "abc"); // stored as typed, without Apply
    t.Close();
    const TIniFile ini(folder.File("JQVidu.ini"));
    EXPECT_EQ(ini.ReadString("TestEpar", "ON", ""), "1");
    EXPECT_EQ(ini.ReadString("TestEpar", "GOn", ""), "60");
    EXPECT_EQ(ini.ReadString("TestEpar", "SF", ""), "abc");
    // Lets the queued outputs finish before TearDown frees the port.
    ASSERT_TRUE(port.WaitOutputs(5000));
}

// On the simulated card: the generator's registers and switches as an operator leaves them.
class TestEparCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeMachineObjects();
        // The COM entries lead to names in the temporary folder that the test never creates, so no
        // real serial line is opened. The file must be in place before the settings are loaded.
        folder.Write("JQVidu.ini", "[Device]\nSimulated=1\n[System]\nComPort=7\nQP32Com=6\n[Ports]\nCOM7=" +
                                       folder.File("no-tty7") + "\nCOM6=" + folder.File("no-tty6") + "\n");
        CreateMachineObjects();
        LoadGlobalSettings(folder.Path());
        ASSERT_TRUE(StartMachine(folder.Path(), nullptr));
        card = dynamic_cast<TSimulatedCard *>(MachineDriver()->Device());
        ASSERT_NE(card, nullptr);
    }
    void TearDown() override { FreeMachineObjects(); }
    // The card's values at the six generator ports, in a fixed order so that two snapshots can be
    // compared.
    std::vector<int> Registers() const {
        std::vector<int> r;
        for (uint16_t port : {TEparPort::PortCurrent, TEparPort::PortPulseOn, TEparPort::PortRatio,
                              TEparPort::PortVoltage, TEparPort::PortAuxiliary, TEparPort::PortOutput})
            r.push_back(card->OutputPort(port));
        return r;
    }

    TTempFolder folder;
    TTestClock clock;
    TScopedClock scopedClock{clock};
    TSimulatedCard *card = nullptr;
};

TEST_F(TestEparCardTest, ModeZeroLeavesTheGeneratorAsItFoundIt) {
    TEparPort &port = *MachineEparPort();
    // The generator holds the port's current set when the dialog opens.
    port.PostOutput([](TEparPort &p) { p.Apply(); });
    ASSERT_TRUE(port.WaitOutputs(5000));
    const std::vector<int> before = Registers();
    TTestEpar t(port);
    t.Open(0);
    ASSERT_TRUE(t.Unlock("VAVOZAZO"));
    t.SetText(tfImax, "1");
    t.SetText(tfPul, "30");
    t.SetText(tfGrp, "120");
    t.Apply();
    ASSERT_TRUE(port.WaitOutputs(5000));
    // Proves that the applied values reached the card; otherwise the equal registers after Close
    // would show nothing.
    EXPECT_NE(Registers(), before);
    ASSERT_TRUE(t.SetPower(true));
    ASSERT_TRUE(port.WaitOutputs(5000));
    EXPECT_TRUE(MachineHardware()->IsGeneratorOn());
    EXPECT_EQ(MachineHandPanel()->PowerOn, 1);
    t.Close();
    ASSERT_TRUE(port.WaitOutputs(5000));
    EXPECT_EQ(Registers(), before);
    EXPECT_FALSE(MachineHardware()->IsGeneratorOn());
    EXPECT_EQ(MachineHandPanel()->PowerOn, 0);
}

TEST_F(TestEparCardTest, NotReadyPopsThePowerSwitchUp) {
    TEparPort &port = *MachineEparPort();
    TTestEpar t(port);
    t.Open(0);
    ASSERT_TRUE(t.Unlock("VAVOZAZO"));
    ASSERT_TRUE(port.WaitOutputs(5000));
    // Taken after the outputs of opening and unlocking are done, so a later difference can be put
    // down to SetPower.
    const std::vector<int> before = Registers();
    card->SetPowerLost(true);
    EXPECT_FALSE(t.SetPower(true));
    ASSERT_TRUE(port.WaitOutputs(5000));
    EXPECT_EQ(Registers(), before);
    EXPECT_EQ(MachineHandPanel()->PowerOn, 0);
    card->SetPowerLost(false);
}

} // namespace
