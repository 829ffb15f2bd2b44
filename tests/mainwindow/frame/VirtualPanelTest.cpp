// The on-screen machine panel on the simulated card with the test clock: opening, speeds, the
// pre-threading feed, not-ready, work frames, the pendant mirror, closing.
#include "mainwindow/MainFrmFixture.h"

#include "machine/EparPort.h"
#include "machine/Hardware.h"
#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "machine/UserCoor.h"
#include "mainwindow/frame/CoorUnit.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/VirtualPanelForm.h"

#include <QLabel>
#include <QToolButton>

#include <future>
#include <thread>

namespace {

constexpr uint16_t PortWire = 0x229;  // wire drive 0x04, pump 0x20, tension 0x80, all active low
constexpr uint16_t PortInput = 0x228; // threading input 0x08
constexpr uint8_t WireBit = 0x04, PumpBit = 0x20, TensionBit = 0x80, ThreadingBit = 0x08;

// What the main thread's sleeps saw: the wire and tension outputs and the length.
struct TSleepRecord {
    // True means the output is on; the ports are active low, and the conversion happens in the
    // probe, so comparisons here need no inverting.
    bool wire, tension;
    uint32_t ms;
    // Find hands whole records to std::search, which needs this equality.
    bool operator==(const TSleepRecord &) const = default;
};

// Keeps the test clock's behaviour and adds a log of the sleeps made by the thread that built it.
// Sleeps on other threads pass straight to the base class, so machine threads cannot mix entries
// into the sequence, and Records needs no lock.
class TRecordingClock : public TTestClock {
public:
    TRecordingClock() : main_(std::this_thread::get_id()) {}
    void Sleep(uint32_t ms) override {
        // The outputs are sampled before the wait, so a record shows the state that holds during
        // those milliseconds. While Probe is empty nothing is logged.
        if (std::this_thread::get_id() == main_ && Probe)
            Records.push_back(Probe(ms));
        TTestClock::Sleep(ms);
    }
    std::function<TSleepRecord(uint32_t)> Probe;
    std::vector<TSleepRecord> Records;

private:
    std::thread::id main_;
};

// Drives the panel without an event loop: the tests call its timer handler themselves, set card
// inputs and read card outputs. Open must come first in each test, since it starts the machine and
// creates the panel.
class VirtualPanelTest : public MainFrmTest {
protected:
    // `before` runs on the started machine before the panel opens.
    void Open(const std::function<void()> &before = nullptr) {
        WriteIni(true, "[System]\nFanMode=1\n");
        Start([this](TMainFrm &f) {
            f.SetHooks.ShowTestEparWin = [this](int mode) {
                calls.push_back("TestEpar " + std::to_string(mode));
            };
        });
        if (before)
            before();
        // Installed after the start and after `before`, so sleeps during start-up stay out of
        // Records.
        recorder.Probe = [this](uint32_t ms) { return TSleepRecord{WireOn(), TensionOn(), ms}; };
        panel = std::make_unique<TVirtualPanelFrm>(frm.get());
        panel->Prepare(false);
    }
    // A low bit means on: with 0xDF on the port, 0xDF & 0x20 is 0 and the pump counts as running.
    bool Out(uint8_t bit) const { return (Card()->OutputPort(PortWire) & bit) == 0; }
    bool WireOn() const { return Out(WireBit); }
    bool TensionOn() const { return Out(TensionBit); }
    bool PumpOn() const { return Out(PumpBit); }
    // Writes the whole input port, so the other bits of it become 0 in both cases.
    void Threading(bool set) { Card()->SetInputPort(PortInput, set ? ThreadingBit : 0); }
    // Each call is one poll of the panel. Counting polls instead of waiting makes press lengths
    // exact.
    void Tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            panel->VirtualPanelTimerTimer();
    }
    // A press of the threading input held for `ticks` and released.
    void PressThreading(int ticks) {
        // The level has to stay set across the polls, and the release needs a poll of its own,
        // because the panel sees the input only when its timer handler runs.
        Threading(true);
        Tick(ticks);
        Threading(false);
        Tick();
    }
    // A failed ASSERT here returns from this helper only; the calling test carries on.
    void EnterPreWire() {
        QTest::mouseClick(panel->spdPreWire, Qt::LeftButton);
        ASSERT_EQ(panel->spdPreWireTag, 1);
    }
    // Where `part` starts in the recorded sleeps; -1 when it is not there.
    long Find(const std::vector<TSleepRecord> &part) const {
        // Matches neighbouring records only, so an extra sleep inside the sequence makes it fail.
        // The result is the index of the first match.
        const auto &r = recorder.Records;
        const auto at = std::search(r.begin(), r.end(), part.begin(), part.end());
        return at == r.end() ? -1 : long(at - r.begin());
    }

    // The order of these members matters: `recording` refers to `recorder`, and destruction runs
    // backwards, so the panel goes first while the clock it may sleep on still exists.
    TRecordingClock recorder;
    TScopedClock recording{recorder};
    std::unique_ptr<TVirtualPanelFrm> panel;
};

// Four wire pulses of growing length, 60, 80, 100 and 120 ms, each followed by 50 ms with the wire
// off, 560 ms in all. The tension stays on throughout.
const std::vector<TSleepRecord> StartPulses = {{true, true, 60},  {false, true, 50}, {true, true, 80},
                                               {false, true, 50}, {true, true, 100}, {false, true, 50},
                                               {true, true, 120}, {false, true, 50}};

// Values set before opening must be picked up by the panel, not replaced by its own defaults.
TEST_F(VirtualPanelTest, OpeningShowsTheWireSpeedAndThePendantState) {
    Open([] {
        MachineEparPort()->SetParam(0, 3);
        MachineHandPanel()->Pump = 1;
        MachineHandPanel()->SpeedLevel = 3;
    });
    EXPECT_EQ(panel->WsPanel->text(), "3");
    EXPECT_EQ(panel->spdWsAddTag, 3);
    // Each speed step lights four of the sixteen bars, so speed 3 lights indexes 0 to 11.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(WidgetColor(panel->shpWs[size_t(i)]), VclColor(i < 12 ? 0x80FF80 : 0xFFFFFF)) << i;
    EXPECT_TRUE(panel->spdbtnPumpLow->isChecked());
    EXPECT_FALSE(panel->spdbtnWireMove->isChecked());
    EXPECT_EQ(panel->spdbtnMfrAddTag, 3);
    // One lamp per jog level: level 3 lights indexes 0 to 2 and leaves index 3 dark.
    EXPECT_EQ(WidgetColor(panel->shpMfr[2]), VclColor(0x80FF80));
    EXPECT_NE(WidgetColor(panel->shpMfr[3]), VclColor(0x80FF80));
    EXPECT_EQ(panel->MainWinWorkCoorButton->text(), "  Work Coor 1");
    // The pump the pendant had switched reaches the output through the panel's poll.
    Tick();
    EXPECT_TRUE(PumpOn());
}

// A click at either end of the range must leave the level alone, and the button tag, the panel's
// own object and the pendant must agree after each click.
TEST_F(VirtualPanelTest, JogSpeedLevelStaysWithinOneToFour) {
    Open();
    const struct {
        int start;
        bool add;
        int expected;
    } cases[] = {{4, true, 4}, {1, false, 1}, {2, true, 3}, {3, false, 2}};
    for (const auto &c : cases) {
        // The tag, the lamps and the applied level are set together, so every case starts from a
        // consistent state whatever the previous one left.
        panel->spdbtnMfrAddTag = c.start;
        panel->ShowJogSpeedLevel(c.start);
        panel->ApplyJogSpeedLevel(c.start);
        QTest::mouseClick(c.add ? panel->spdbtnMfrAdd : panel->spdbtnMfrDec, Qt::LeftButton);
        EXPECT_EQ(panel->spdbtnMfrAddTag, c.expected) << c.start << c.add;
        EXPECT_EQ(panel->PanelObject()->SpeedLevel, c.expected) << c.start << c.add;
        EXPECT_EQ(MachineHandPanel()->SpeedLevel, c.expected) << c.start << c.add;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(WidgetColor(panel->shpMfr[size_t(i)]) == VclColor(0x80FF80), i < c.expected) << i;
    }
}

// The speed is held between 1 and 4. From 3, two clicks up give 4 and stay there; four clicks down
// then go 3, 2, 1 and 1 again.
TEST_F(VirtualPanelTest, WireSpeedButtonsStepTheMachineSpeed) {
    Open([] { MachineEparPort()->SetParam(0, 3); });
    QTest::mouseClick(panel->spdWsAdd, Qt::LeftButton);
    QTest::mouseClick(panel->spdWsAdd, Qt::LeftButton);
    EXPECT_EQ(MachineEparPort()->GetParam(0), 4);
    EXPECT_EQ(panel->WsPanel->text(), "4");
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(panel->spdWsDec, Qt::LeftButton);
    EXPECT_EQ(MachineEparPort()->GetParam(0), 1);
    EXPECT_EQ(panel->WsPanel->text(), "1");
    // Index 4 is the first bar of the second group of four, so it is the first to go dark at speed
    // 1.
    EXPECT_EQ(WidgetColor(panel->shpWs[4]), VclColor(0xFFFFFF));
}

// The threading input works as a toggle inside the pre-threading mode: one press starts the feed,
// the next stops it. Closing the panel and jogging are locked while the mode is on.
TEST_F(VirtualPanelTest, APressOfTheThreadingInputStartsTheFeedWithItsPulses) {
    Open();
    EnterPreWire();
    EXPECT_FALSE(panel->spdbtnPanelOff->isEnabled());
    EXPECT_FALSE(panel->JogButtons[0]->isEnabled());
    EXPECT_EQ(panel->PreWireHint->text(), "prepare to install wire");
    PressThreading(10);
    EXPECT_TRUE(panel->PreWire.Running);
    const long at = Find(StartPulses);
    ASSERT_GE(at, 0);
    // The match must also be the tail of the log. With a match at index 0, for example, the log
    // holds exactly eight records.
    EXPECT_EQ(size_t(at) + StartPulses.size(), recorder.Records.size()); // nothing after the pulses
    EXPECT_TRUE(WireOn());
    EXPECT_TRUE(TensionOn());
    EXPECT_EQ(MachineEparPort()->GetParam(0), 1);

    // A second press stops it: the wire first, the tension after a second.
    recorder.Records.clear();
    PressThreading(10);
    EXPECT_FALSE(panel->PreWire.Running);
    // The end state alone cannot show the order. This record does: the wire is already off and the
    // tension still on during the 1000 ms wait.
    EXPECT_GE(Find({{false, true, 1000}}), 0);
    EXPECT_FALSE(WireOn());
    EXPECT_FALSE(TensionOn());
    EXPECT_EQ(panel->spdPreWireTag, 1); // still in the mode, ready for the next wire
}

// Press length decides the action: 10 polls toggle the feed, as in the test above, while 16 polls
// raise the speed from the feed's starting 1 to 4 and leave it running.
TEST_F(VirtualPanelTest, ALongPressWhileFeedingRaisesTheSpeedAndKeepsFeeding) {
    Open();
    EnterPreWire();
    PressThreading(10);
    ASSERT_TRUE(panel->PreWire.Running);
    PressThreading(16);
    EXPECT_EQ(MachineEparPort()->GetParam(0), 4);
    EXPECT_TRUE(panel->PreWire.Running);
    EXPECT_TRUE(WireOn());
    EXPECT_TRUE(TensionOn());
}

TEST_F(VirtualPanelTest, LeavingThePreThreadingModeStopsTheFeed) {
    Open();
    EnterPreWire();
    PressThreading(10);
    // Cleared so that the stop sequence found below can only come from leaving the mode.
    recorder.Records.clear();
    QTest::mouseClick(panel->spdPreWire, Qt::LeftButton);
    EXPECT_EQ(panel->spdPreWireTag, 0);
    EXPECT_FALSE(WireOn());
    EXPECT_FALSE(TensionOn());
    EXPECT_GE(Find({{false, true, 1000}}), 0);
    EXPECT_TRUE(panel->spdbtnPanelOff->isEnabled());
    EXPECT_TRUE(panel->PreWireHint->text().isEmpty());
    EXPECT_EQ(MachineHandPanel()->PreWire.load(), 0);
}

// With the input already set, a press could not be told from its resting level, so the click is
// undone: the button pops back up and the tag stays 0.
TEST_F(VirtualPanelTest, PreThreadingIsRefusedWhileTheInputIsSet) {
    Open();
    Threading(true);
    QTest::mouseClick(panel->spdPreWire, Qt::LeftButton);
    EXPECT_FALSE(panel->spdPreWire->isChecked());
    EXPECT_EQ(panel->spdPreWireTag, 0);
    EXPECT_EQ(warnings, std::vector<std::string>{"Prewrie button wire error!"});
}

// One poll after the break is enough to end the feed, and the hint then carries the reason in
// place of the prompt.
TEST_F(VirtualPanelTest, ABrokenWireDuringTheFeedStopsIt) {
    Open();
    EnterPreWire();
    PressThreading(10);
    ASSERT_TRUE(panel->PreWire.Running);
    Card()->SetWireBroken(true);
    Tick();
    EXPECT_FALSE(panel->PreWire.Running);
    EXPECT_FALSE(WireOn());
    EXPECT_EQ(panel->PreWireHint->text(), "No Wire,or drum middle limit presssed!");
}

// A power loss has to return both the buttons and the outputs behind them to off, in one poll,
// with every function of the panel in use beforehand.
TEST_F(VirtualPanelTest, NotReadyReleasesEveryOutputButton) {
    Open();
    for (QToolButton *b : {panel->spdbtnPumpLow, panel->spdbtnWireMove, panel->spdWireTension})
        QTest::mouseClick(b, Qt::LeftButton);
    Tick(3); // one switch per poll
    // Without this check the later "off" expectations could pass on outputs that never came on.
    ASSERT_TRUE(PumpOn() && WireOn() && TensionOn());
    QTest::mouseClick(panel->spdbtnEpar, Qt::LeftButton);
    EnterPreWire();
    // The input is held at the moment of the power loss. A click on the pre-threading button in
    // this state would warn, so the empty warnings list below shows that the release does not take
    // that path.
    Threading(true);
    Card()->SetPowerLost(true);
    Tick();
    for (QToolButton *b : {panel->spdbtnPumpLow, panel->spdbtnWireMove, panel->spdWireTension,
                           panel->spdPreWire, panel->spdbtnEpar})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_FALSE(PumpOn());
    EXPECT_FALSE(WireOn());
    EXPECT_FALSE(TensionOn());
    EXPECT_FALSE(MachineHardware()->IsGeneratorOn());
    EXPECT_EQ(panel->spdPreWireTag, 0);
    EXPECT_TRUE(panel->spdbtnPanelOff->isEnabled());
    EXPECT_TRUE(warnings.empty());
}

// An angle too small to show counts as none: 0.0004 would read 0.000 at the label's three
// decimals, and the switch stays off just as for 0.
TEST_F(VirtualPanelTest, RotationSwitchNeedsAnAngle) {
    Open();
    const struct {
        double angle;
        bool on;
    } cases[] = {{0.0, false}, {0.0004, false}, {30.0, true}};
    for (const auto &c : cases) {
        SetUserRotateAngle(1, c.angle);
        // Switched off before each click, so one case's result cannot carry over; ShowPanelFrame
        // then brings the stored state to the button.
        SetUserRotateOn(1, false);
        panel->ShowPanelFrame(1);
        QTest::mouseClick(panel->CoorRotateBtn, Qt::LeftButton);
        EXPECT_EQ(panel->CoorRotateBtn->isChecked(), c.on) << c.angle;
        EXPECT_EQ(GetUserRotateOn(1), c.on) << c.angle;
        EXPECT_EQ(panel->ShowAngleLabel->isVisibleTo(panel.get()), c.on) << c.angle;
    }
}

// Menu indexes start at 0 and frames at 1, so item 2 selects frame 3. The choice has to reach the
// main window's tag and menu as well as the panel.
TEST_F(VirtualPanelTest, WorkFrameMenuSelectsTheFrameOnBothWindows) {
    Open();
    SetUserRotateAngle(3, 12.5);
    panel->WorkCoorMenuItems[2]->trigger();
    EXPECT_EQ(frm->MainWinWorkCoorPanelTag, 3);
    EXPECT_EQ(GetCurrentUserCoor(), 3);
    EXPECT_EQ(panel->MainWinWorkCoorButton->text(), "  Work Coor 3");
    EXPECT_EQ(panel->CoorRotateBtn->text(), "R3");
    EXPECT_EQ(panel->ShowAngleLabel->text(), "12.500");
    EXPECT_TRUE(frm->WorkCoorMenuItems[2]->isChecked());
}

// The absolute reading stays at 50800 while the work reading becomes 50800 - 50800 = 0, so only
// the origin of the current frame has moved.
TEST_F(VirtualPanelTest, PendantZeroKeySetsTheWorkZeroAndRefreshesTheReadouts) {
    Open();
    Card()->SetPositionDirect(0, 50800);
    panel->ShowPanelCoordinates(frm->CurrentPosition());
    EXPECT_EQ(panel->UserLabels[0]->Caption(), FormatCoor(50800));
    // Stands for the key press itself: the event waits in this field until PollPanels takes it up.
    MachineHandPanel()->PendingEvent = pcZeroFirst;
    panel->PollPanels();
    TAxisCoor origin{};
    GetUserCoorOrigin(GetCurrentUserCoor(), origin);
    EXPECT_EQ(origin.X, 50800);
    EXPECT_EQ(panel->AbsLabels[0]->Caption(), FormatCoor(50800));
    EXPECT_EQ(panel->UserLabels[0]->Caption(), FormatCoor(0));
}

// The pendant's state field is set before its event, as the panel's button has to follow a switch
// already made there. The pre-threading event needs no such field here and enters the mode just as
// a click does.
TEST_F(VirtualPanelTest, PendantKeysMoveThePanelButtons) {
    Open();
    THandPanel &hand = *MachineHandPanel();
    hand.Wire = 1;
    hand.PendingEvent = pcWireOn;
    panel->PollPanels();
    EXPECT_TRUE(panel->spdbtnWireMove->isChecked());
    hand.UVMode = 1;
    hand.PendingEvent = pcUVMode;
    panel->PollPanels();
    EXPECT_TRUE(panel->spdbtnUV->isChecked());
    // isVisibleTo asks whether the button would show inside the panel, which works even when the
    // panel itself is not on screen.
    EXPECT_TRUE(panel->JogButtons[4]->isVisibleTo(panel.get()));  // U-
    EXPECT_FALSE(panel->JogButtons[0]->isVisibleTo(panel.get())); // X-
    hand.PendingEvent = pcPreWireOn;
    panel->PollPanels();
    EXPECT_EQ(panel->spdPreWireTag, 1);
}

// Index 2 is Y-, for which Direction is 1. Only the left button may start a jog.
TEST_F(VirtualPanelTest, JogButtonHoldsUntilReleasedAnywhere) {
    Open();
    QToolButton *yMinus = panel->JogButtons[2];
    QTest::mousePress(yMinus, Qt::LeftButton);
    EXPECT_EQ(panel->PanelObject()->JogButton, 1);
    EXPECT_EQ(panel->PanelObject()->JogKey, THardPanel::jkY);
    EXPECT_EQ(panel->PanelObject()->Direction, 1);
    // The point lies well outside the button. A release there must still end the jog, or the axis
    // would keep moving after the mouse slid off.
    QTest::mouseRelease(yMinus, Qt::LeftButton, {}, QPoint(-200, -200));
    EXPECT_EQ(panel->PanelObject()->JogButton, 0);
    QTest::mousePress(yMinus, Qt::RightButton);
    EXPECT_EQ(panel->PanelObject()->JogButton, 0);
}

TEST_F(VirtualPanelTest, CloseWithTheEParameterTestSwitchesTheGeneratorOffFirst) {
    Open();
    QTest::mouseClick(panel->spdbtnEpar, Qt::LeftButton);
    EXPECT_EQ(calls, std::vector<std::string>{"TestEpar 1"});
    // What the test dialog leaves running.
    MachineEparPort()->SetFan(true);
    MachineEparPort()->SetGeneratorOutput(true);
    MachineHandPanel()->PowerOn = 1;
    // Confirms that there is a running generator to switch off, so the check after closing means
    // something.
    ASSERT_TRUE(MachineHardware()->IsGeneratorOn());
    QTest::mouseClick(panel->spdbtnPanelOff, Qt::LeftButton);
    EXPECT_FALSE(MachineHardware()->IsGeneratorOn());
    EXPECT_EQ(Card()->OutputPort(0x238) & 0x02, 0); // fan
    EXPECT_EQ(MachineHandPanel()->PowerOn.load(), 0);
    EXPECT_EQ(panel->result(), QDialog::Accepted);
}

// The wire speed readout must show the restored set at once, even though the port itself gets it
// later from its output queue.
TEST_F(VirtualPanelTest, ReleasingTheEParameterTestShowsTheRestoredWireSpeed) {
    Open([] { MachineEparPort()->SetParam(0, 4); });
    TEparPort &port = *MachineEparPort();
    // Assigned after Open, since Open's start installs the logging hook that this one replaces.
    frm->SetHooks.ShowTestEparWin = [&port](int) {
        // What the test dialog does: keep the running set, make the test set current.
        port.SaveParams();
        port.SetParam(0, 1);
    };
    QTest::mouseClick(panel->spdbtnEpar, Qt::LeftButton);
    EXPECT_EQ(panel->WsPanel->text(), "1");
    // The restore waits behind a running output, as it does behind the dialog's own.
    std::promise<void> release;
    // Blocks the output queue until release.set_value(). share() makes the captured gate copyable,
    // which a plain std::future is not.
    port.PostOutput([gate = release.get_future().share()](TEparPort &) { gate.wait(); });
    QTest::mouseClick(panel->spdbtnEpar, Qt::LeftButton);
    // The gate is still closed, so this 4 cannot come from a finished restore.
    EXPECT_EQ(panel->WsPanel->text(), "4");
    EXPECT_EQ(panel->spdWsAddTag, 4);
    EXPECT_EQ(WidgetColor(panel->shpWs[15]), VclColor(0x80FF80));
    release.set_value();
    ASSERT_TRUE(port.WaitOutputs(WaitBoundMs));
    EXPECT_EQ(port.GetParam(0), 4);
}

// The click on the title button returns only after the panel has closed, so a timer running inside
// the panel's own loop has to operate it.
TEST_F(VirtualPanelTest, TheTitleButtonRunsThePanelAndItsSetIsRestored) {
    Open([] { MachineEparPort()->SetParam(0, 2); });
    bool sawPanel = false;
    QTimer closer;
    closer.setInterval(5);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *form = frm->findChild<TVirtualPanelFrm *>("VirtualPanelFrm");
        // Ticks that arrive before the panel is on screen do nothing and leave the next one to try
        // again.
        if (!form || !form->isVisible())
            return;
        sawPanel = frm->TmpTimerBusy == 1;
        QTest::mouseClick(form->spdWsAdd, Qt::LeftButton);
        QTest::mouseClick(form->spdbtnPanelOff, Qt::LeftButton);
        closer.stop();
    });
    closer.start();
    QTest::mouseClick(frm->SpeedButton2, Qt::LeftButton);
    EXPECT_TRUE(sawPanel);
    EXPECT_EQ(frm->TmpTimerBusy, 0);
    ASSERT_TRUE(MachineEparPort()->WaitOutputs(WaitBoundMs));
    // The panel raised the speed from 2 to 3; reading 2 here shows that its change was dropped on
    // closing.
    EXPECT_EQ(MachineEparPort()->GetParam(0), 2);
    EXPECT_EQ(frm->findChild<TVirtualPanelFrm *>("VirtualPanelFrm"), nullptr);
}

} // namespace
