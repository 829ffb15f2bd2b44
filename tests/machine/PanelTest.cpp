// The hand pendant over a pseudo-terminal (the test plays the pendant on the master side) and the
// on-screen panel, both driving the driver thread on the simulated card.
#include "machine/Panel.h"

#include "machine/DeviceLink.h"
#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/LogUnit.h"
#include "machine/MachineEvents.h"
#include "machine/SimulatedCard.h"
#include "machine/UserCoor.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/MachineEvent.h"

#include "common/FillLine.h"
#include "common/TempFolder.h"

#include "common/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The event that closes each jog, posted once however the jog came to its end.
const TMachineEvent jogEnd{evPanelMoveEnd, skPanel};

// Fixture that joins a real driver, a simulated card and a pseudo-terminal. The driver opens the
// slave side as its pendant port, and the test writes key bytes to the master side and reads the
// lamp letters from it.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearEventLog();
        SetCutRunning(false);
        SetMoveSpeedUp(false);
        // The jog speeds by level: in the tests below level 2 runs at 2, level 3 at 10 and level 4
        // at 15.
        globaldata::AppInformation.MoveSpeed = {2, 10, 15};
        SetCurrentUserCoor(1);
        SetUserRotateOn(1, false);
        SetUserRotateAngle(1, 0);
        char name[256] = {};
        // The name of the slave side goes into the ini as COM1, which is how the driver comes to
        // open this terminal.
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        folder.Write("JQVidu.ini", std::string("[System]\nComPort=1\n[Ports]\nCOM1=") + name + "\n");
        driver = std::make_unique<TWdmDriver>();
        // Set before Open, so that no event of the driver can be posted without a receiver.
        driver->MainWindow = &events;
        auto owned = std::make_unique<TSimulatedCard>();
        card = owned.get();
        // In this mode the card moves only as the test clock advances, so a jog stays under way
        // until the test ends it.
        card->SetRunMode(TSimulatedCard::TRunMode::Clocked);
        card->SetMoveSpeed(10);
        ASSERT_TRUE(driver->Open(folder.Path(), std::move(owned)));
        ASSERT_TRUE(driver->SendEventHandle());
        ASSERT_TRUE(driver->PendantPort().IsOpen());
        // Outputs are active low: start with pump and tension off, as after the port set-up.
        ASSERT_TRUE(driver->WritePort(THardPanel::PortPump, 0xFF, 1));
        panel.SetDriver(driver.get());
        panel.Window = &events;
    }
    void TearDown() override {
        // The driver goes first: its threads use the terminal, the card and the events, and must
        // have ended before the two descriptors are closed.
        driver.reset();
        close(slave);
        // A test that hangs up the line closes the master itself and sets it to -1.
        if (master >= 0)
            close(master);
        SetCutRunning(false);
        SetMoveSpeedUp(false);
        SetUserRotateOn(1, false);
        SetUserRotateAngle(1, 0);
    }

    // The pendant sends a key byte; returns once the port can read it.
    void press(uint8_t key) {
        ASSERT_EQ(write(master, &key, 1), 1);
        // Bytes take a moment to cross the terminal. Without this wait the next Poll could find
        // nothing and the test would fail by chance.
        pollfd p{driver->PendantPort().Handle, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, int(WaitBoundMs)), 1);
    }
    // What the pendant received: at least `n` bytes (bounded wait), then whatever follows at once.
    std::string received(size_t n = 0) {
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + WaitBound;
        for (;;) {
            pollfd p{master, POLLIN, 0};
            // While bytes are still missing, each wait is 100 ms. After that 20 ms of silence end
            // the reading, so unexpected extra letters are also returned and make the comparison
            // fail.
            const int wait = out.size() < n ? 100 : 20;
            if (poll(&p, 1, wait) == 1) {
                char buf[256];
                const ssize_t got = read(master, buf, sizeof buf);
                if (got > 0) {
                    out.append(buf, size_t(got));
                    continue;
                }
            }
            // With n at 0 this returns after one quiet wait, which is how the tests show that
            // nothing was sent.
            if (out.size() >= n || std::chrono::steady_clock::now() > deadline)
                return out;
        }
    }
    // Starts a pendant jog with an X/Y key and waits until the card moves.
    void startJog(uint8_t key) {
        press(key);
        ASSERT_EQ(panel.Poll(), pcJogging);
        // Poll only hands the move to the driver thread, so the card starts a little later.
        ASSERT_TRUE(eventually([&] { return card->IsMoving(); }));
    }
    // The outputs are active low: a cleared bit means that the pump runs. The same holds for the
    // tension bit.
    bool pumpOutputOn() { return (card->OutputPort(THardPanel::PortPump) & THardPanel::BitPump) == 0; }
    bool tensionOutputOn() { return (card->OutputPort(THardPanel::PortPump) & THardPanel::BitTension) == 0; }

    TTestClock clock;
    TScopedClock scopedClock{clock};
    TTempFolder folder;
    int master = -1, slave = -1;
    TRecordingEventTarget events; // outlives the driver
    std::unique_ptr<TWdmDriver> driver;
    TSimulatedCard *card = nullptr;
    THandPanel panel;
};

// ---- Keys that switch and report -------------------------------------------------------------

TEST_F(PanelTest, KeyTable) {
    // One row is one key press on a fresh panel. The row prepares the panel, then names the key,
    // the answer of Poll, the event left for the window, the letters sent to the lamps and a check
    // of the state afterwards.
    struct Case {
        const char *name;
        std::function<void(THandPanel &)> before;
        uint8_t key;
        uint8_t result;
        uint8_t event;
        // A capital letter switches a lamp on and the small one switches it off. The speed lamps
        // are L, N, O and P for levels 1 to 4.
        std::string letters;
        std::function<bool(THandPanel &)> after;
    } cases[] = {
        {"speed down at 1 goes to 2", [](THandPanel &) {}, 8, pcNothing, pcSpeedLevel, "N",
         [](THandPanel &p) { return p.SpeedLevel == 2; }},
        {"speed down at 4", [](THandPanel &p) { p.SpeedLevel = 4; }, 8, pcNothing, pcSpeedLevel, "O",
         [](THandPanel &p) { return p.SpeedLevel == 3; }},
        {"speed up at 1 goes to 4", [](THandPanel &) {}, 27, pcNothing, pcSpeedLevel, "P",
         [](THandPanel &p) { return p.SpeedLevel == 4; }},
        {"speed up at 2", [](THandPanel &p) { p.SpeedLevel = 2; }, 27, pcNothing, pcSpeedLevel, "O",
         [](THandPanel &p) { return p.SpeedLevel == 3; }},
        {"speed up at 4 stays", [](THandPanel &p) { p.SpeedLevel = 4; }, 27, pcNothing, pcNothing, "",
         [](THandPanel &p) { return p.SpeedLevel == 4; }},
        {"speed one", [](THandPanel &p) { p.SpeedLevel = 3; }, 9, pcNothing, pcSpeedLevel, "L",
         [](THandPanel &p) { return p.SpeedLevel == 1; }},
        {"pump on", [](THandPanel &) {}, 3, pcPumpOn, pcPumpOn, "F",
         [](THandPanel &p) { return p.Pump == 1; }},
        {"pump off", [](THandPanel &p) { p.Pump = 1; }, 3, pcPumpOff, pcPumpOff, "f",
         [](THandPanel &p) { return p.Pump == 0; }},
        {"wire on", [](THandPanel &) {}, 11, pcWireOn, pcWireOn, "G",
         [](THandPanel &p) { return p.Wire == 1; }},
        {"threading on", [](THandPanel &) {}, 4, pcNothing, pcPreWireOn, "D",
         [](THandPanel &p) { return p.PreWire == 1; }},
        {"function mode", [](THandPanel &) {}, 10, pcNothing, pcNothing, "J",
         [](THandPanel &p) { return p.FunctionMode == 1; }},
        {"UV mode", [](THandPanel &) {}, 20, pcNothing, pcUVMode, "M",
         [](THandPanel &p) { return p.UVMode == 1; }},
        {"power with the wire off does nothing", [](THandPanel &) {}, 22, pcNothing, pcNothing, "",
         [](THandPanel &p) { return p.PowerOn == 0; }},
        {"power on", [](THandPanel &p) { p.Wire = 1; }, 22, pcNothing, pcPowerOn, "E",
         [](THandPanel &p) { return p.PowerOn == 1; }},
        {"power off", [](THandPanel &p) { p.PowerOn = 1; }, 22, pcNothing, pcPowerOff, "e",
         [](THandPanel &p) { return p.PowerOn == 0; }},
        {"align on", [](THandPanel &) {}, 18, pcNothing, pcNothing, "K",
         [](THandPanel &p) { return p.Align == 1; }},
        {"align off ends a pending edge find",
         [](THandPanel &p) {
             p.Align = 1;
             p.AlignPending = 1;
         },
         18, pcNothing, pcAlignStop, "k", [](THandPanel &p) { return p.Align == 0 && p.AlignPending == 0; }},
        {"first zero", [](THandPanel &p) { p.FunctionMode = 1; }, 17, pcNothing, pcZeroFirst, "j",
         [](THandPanel &p) { return p.FunctionMode == 0; }},
        {"first zero in UV mode",
         [](THandPanel &p) {
             p.FunctionMode = 1;
             p.UVMode = 1;
         },
         17, pcNothing, pcZeroFirstUV, "j", [](THandPanel &p) { return p.FunctionMode == 0; }},
        {"second zero", [](THandPanel &p) { p.FunctionMode = 1; }, 28, pcNothing, pcZeroSecond, "j",
         [](THandPanel &p) { return p.FunctionMode == 0; }},
        {"zero outside function mode", [](THandPanel &) {}, 17, pcNothing, pcNothing, "",
         [](THandPanel &) { return true; }},
        {"base point", [](THandPanel &) {}, 16, pcNothing, pcBasePoint, "",
         [](THandPanel &) { return true; }},
        {"base point during a cut", [](THandPanel &) { SetCutRunning(true); }, 16, pcNothing, pcNothing, "",
         [](THandPanel &) { return true; }},
        {"wire speed down", [](THandPanel &) {}, 31, pcNothing, pcWireSpeedDown, "",
         [](THandPanel &) { return true; }},
        {"wire speed up", [](THandPanel &) {}, 32, pcNothing, pcWireSpeedUp, "",
         [](THandPanel &) { return true; }},
        {"output 1", [](THandPanel &) {}, 34, pcNothing, pcToggleOutput1, "",
         [](THandPanel &) { return true; }},
        {"run page key", [](THandPanel &) {}, 37, pcNothing, pcRunPageKey, "",
         [](THandPanel &) { return true; }},
        {"Z outside function mode starts nothing", [](THandPanel &) {}, 12, pcNothing, pcNothing, "",
         [](THandPanel &p) { return p.JogKey == THardPanel::jkZ && !p.Jogging; }},
        {"edge find in align mode", [](THandPanel &p) { p.Align = 1; }, 19, pcNothing, pcAlignStart, "",
         [](THandPanel &p) { return p.AlignPending == 1 && !p.Jogging && p.JogKey == THardPanel::jkX; }},
        {"no second edge find while one is pending",
         [](THandPanel &p) {
             // The key is still decoded, so Direction becomes 1, but neither an edge find nor a
             // jog starts.
             p.Align = 1;
             p.AlignPending = 1;
         },
         14, pcNothing, pcNothing, "", [](THandPanel &p) { return !p.Jogging && p.Direction == 1; }},
        {"centring in align and function mode",
         [](THandPanel &p) {
             // With both modes on the key asks for centring and not for an edge find, so
             // AlignPending stays 0.
             p.Align = 1;
             p.FunctionMode = 1;
         },
         21, pcNothing, pcCentreStart, "", [](THandPanel &p) { return !p.Jogging && p.AlignPending == 0; }},
        {"unknown byte", [](THandPanel &) {}, 55, pcNothing, pcNothing, "",
         [](THandPanel &) { return true; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row with a running cut sets a global, which would otherwise carry over into the rows
        // after it.
        SetCutRunning(false);
        THandPanel p;
        p.SetDriver(driver.get());
        p.Window = &events;
        c.before(p);
        press(c.key);
        EXPECT_EQ(p.Poll(), c.result);
        EXPECT_EQ(p.TakeEvent(), c.event);
        // Taking the event clears it, so the window cannot act on one key press twice.
        EXPECT_EQ(p.TakeEvent(), pcNothing);
        EXPECT_EQ(received(c.letters.size()), c.letters);
        EXPECT_TRUE(c.after(p));
        // No key in this table starts a motion, not even the jog keys, because of the modes they
        // are pressed in.
        EXPECT_FALSE(card->IsMoving());
    }
    // These results wait in the panel for TakeEvent; nothing is posted to the window.
    EXPECT_EQ(events.Count(), 0u);
}

TEST_F(PanelTest, PumpWireAndTensionOutputs) {
    press(3);
    EXPECT_EQ(panel.Poll(), pcPumpOn);
    EXPECT_TRUE(pumpOutputOn());
    press(11);
    EXPECT_EQ(panel.Poll(), pcWireOn);
    EXPECT_EQ(received(2), "FG");
    // The same key switches back, because the panel remembers that the pump is on.
    press(3);
    EXPECT_EQ(panel.Poll(), pcPumpOff);
    EXPECT_FALSE(pumpOutputOn());
    // Pump and tension are bits of one output port. Each switch must leave the other bit as it
    // was, which the two checks after it show.
    panel.SetWireTension(true);
    EXPECT_TRUE(tensionOutputOn());
    EXPECT_FALSE(pumpOutputOn());
    panel.SetWireTension(false);
    EXPECT_FALSE(tensionOutputOn());
    // Only the pump sent its letter. The tension output has no lamp.
    EXPECT_EQ(received(1), "f");
}

TEST_F(PanelTest, LampRoutinesAndWireSpeedLetters) {
    // The four speeds use two lamps: 1 is "hi", 2 is "hI", 3 is "Hi" and 4 is "HI". Speeds 0 and 5
    // are out of range and send nothing, which leaves eight letters.
    panel.SetWireSpeedLamps(1);
    panel.SetWireSpeedLamps(2);
    panel.SetWireSpeedLamps(3);
    panel.SetWireSpeedLamps(4);
    panel.SetWireSpeedLamps(0);
    panel.SetWireSpeedLamps(5);
    EXPECT_EQ(received(8), "hihIHiHI");
    // One pause of 50 ms lies between the two letters of each pair, so four pairs make four.
    EXPECT_EQ(clock.SleepCount(50), 4u);
    panel.SetAlignLamp(true);
    panel.SetUVLamp(false);
    panel.SetPowerLamp(true);
    panel.SpeedLevel = 3;
    panel.ShowSpeedLamp();
    // Level 3 adds the O; the three letters before it are the align, UV and power lamps.
    EXPECT_EQ(received(4), "KmEO");
}

// The caller only queues its letters. If it slept through the pauses itself, a lamp change would
// hold up the thread that also has to notice the release of a jog key.
TEST_F(PanelTest, LettersAndTheirPausesRunOnTheWriterNotOnTheCaller) {
    THeldClock held;
    TScopedClock scoped(held);
    // Each sleep of the caller would block it until the test moves the clock.
    auto calls = std::async(std::launch::async, [&] {
        panel.SetWireSpeedLamps(3);
        panel.SendPosition(MakeAxisCoor(0, 0, 0, 0, 0), false); // nothing changed: nothing sent
        panel.SetPowerLamp(true);
    });
    const bool returned = calls.wait_for(WaitBound) == std::future_status::ready;
    // Released before the assertion: the future of std::async waits in its destructor, so a
    // blocked caller would hang the test instead of failing it.
    held.ReleaseAll();
    ASSERT_TRUE(returned);
    // The letter queued last comes last, after the pause inside the pair.
    EXPECT_EQ(received(3), "HiE");
    EXPECT_TRUE(driver->WaitPanelWrites(WaitBoundMs));
}

TEST_F(PanelTest, WriterKeepsTheLineTimingOfLettersAndPauses) {
    THeldClock held;
    TScopedClock scoped(held);
    // Speed 2 is the pair "hI". The clock is held, so the writer stops at each of its sleeps and
    // can be looked at there.
    panel.SetWireSpeedLamps(2);
    // 'h', its 10 ms, the 50 ms between the two letters, 'I', its 10 ms.
    ASSERT_TRUE(held.WaitForSleepers(1, WaitBoundMs));
    EXPECT_EQ(held.LongestSleep(), 10u);
    EXPECT_EQ(received(1), "h");
    held.Advance(10);
    // Advancing by 10 ends the first sleep only. The writer then has to run on to its next one, so
    // the test waits for that.
    ASSERT_TRUE(eventually([&] { return held.LongestSleep() == 50; }));
    // The second letter must not be out before the pause of 50 ms is over.
    EXPECT_EQ(received(), "");
    held.Advance(50);
    EXPECT_EQ(received(1), "I");
    // Lets the writer finish its last sleep; with the clock still held, the wait below would run
    // out.
    held.ReleaseAll();
    EXPECT_TRUE(driver->WaitPanelWrites(WaitBoundMs));
}

TEST_F(PanelTest, DisabledPendantTakesOnlyThePauseAndStopKeys) {
    // A disabled panel reads no keys as long as nothing can be stopped. What it then accepts
    // depends on whether a cut or a centring runs.
    panel.Enabled = 0;
    press(3); // ignored and left unread while no cut runs
    EXPECT_EQ(panel.Poll(), pcNothing);
    EXPECT_FALSE(pumpOutputOn());
    SetCutRunning(true);
    // This Poll takes the old byte off the line, so the stop key pressed next is the first one
    // waiting.
    EXPECT_EQ(panel.Poll(), pcNothing); // the waiting byte 3 is no stop key
    press(7);
    EXPECT_EQ(panel.Poll(), pcPauseCut);
    EXPECT_EQ(panel.TakeEvent(), pcPauseCut);
    SetCutRunning(false);
    // Both modes together stand for centring. In that state key 18 and key 7 each stop it.
    panel.FunctionMode = 1;
    panel.Align = 1;
    press(18);
    EXPECT_EQ(panel.Poll(), pcCentreStop);
    press(7);
    EXPECT_EQ(panel.Poll(), pcCentreStop);
    // Key 18 otherwise switches the align lamp. Here it must not send a letter.
    EXPECT_EQ(received(), "");
}

TEST_F(PanelTest, PreWireKey) {
    press(4);
    EXPECT_TRUE(panel.PreWireKeyPressed());
    press(3);
    // The test for the key takes the byte off the line even when it is another key, so the next
    // call finds nothing.
    EXPECT_FALSE(panel.PreWireKeyPressed());
    EXPECT_FALSE(panel.PreWireKeyPressed()); // nothing waiting
}

// ---- Position text ---------------------------------------------------------------------------

TEST_F(PanelTest, PositionTextSendsOnlyWhatChanged) {
    // The text shows the value divided by 25400, so 25400 becomes 1.00000 and 254 becomes 0.01000.
    const TAxisCoor p = MakeAxisCoor(25400, -12700, 0, 254, 1000000);
    panel.SendPosition(p, true);
    // Each axis takes ten characters, its letter and a number nine wide, and a star ends the text.
    EXPECT_EQ(received(46), "X  1.00000Y -0.50000U  0.00000V  0.01000Z 39.37008*");
    panel.SendPosition(p, false); // the full text does not count as sent per axis
    // U is 0, the same as the value remembered at the start, and is left out. The other four are
    // new to the memory per axis.
    EXPECT_EQ(received(37), "X  1.00000Y -0.50000V  0.01000Z 39.37008*");
    panel.SendPosition(p, false);
    EXPECT_EQ(received(), "");
    TAxisCoor z = p;
    z.Z = -2540;
    panel.SendPosition(z, false);
    // Only Z changed: -2540 divided by 25400 is -0.1.
    EXPECT_EQ(received(11), "Z -0.10000*");
}

// ---- Jogs ------------------------------------------------------------------------------------

TEST_F(PanelTest, JogRunsUntilTheKeyIsReleased) {
    panel.SpeedLevel = 3;
    startJog(21); // X minus
    // The jog has a state of its own, so later polls go on with it and do not read keys as usual.
    EXPECT_TRUE(panel.Jogging);
    EXPECT_EQ(panel.LastJogKey, THardPanel::jkX);
    EXPECT_EQ(panel.Speed, 10);
    EXPECT_EQ(driver->TargetLevel.load(), 10);
    EXPECT_EQ(card->MotionMode(), 1);
    clock.Advance(100);
    card->Poll();
    // The card covers 10 units a millisecond, so 100 ms in the minus direction give -1000.
    EXPECT_EQ(card->Position().X, -1000);
    EXPECT_EQ(panel.Poll(), pcJogging); // no byte: the jog goes on
    press(3);                           // other bytes are ignored during a jog
    EXPECT_EQ(panel.Poll(), pcJogging);
    EXPECT_FALSE(pumpOutputOn());

    press(THandPanel::KeyReleased); // ramp off: stops at once
    EXPECT_EQ(panel.Poll(), pcNothing);
    EXPECT_FALSE(panel.Jogging);
    // Poll asks for the stop, but the driver thread carries it out, so the motion mode is read
    // only when it is idle.
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_EQ(card->MotionMode(), 0);
    // Exactly one event, although the jog was polled several times.
    EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{jogEnd});
}

TEST_F(PanelTest, FastJogSlowsDownBeforeItStops) {
    // With this option on, a fast jog is slowed step by step after the release. It is off in the
    // other tests, where jogs stop at once.
    SetMoveSpeedUp(true);
    panel.SpeedLevel = 4;
    startJog(15); // Y plus at speed 15
    EXPECT_EQ(panel.Speed, 15);
    press(THandPanel::KeyReleased);
    std::vector<int> levels;
    uint8_t result;
    // Each Poll lowers the level by one, from 15 down to 9, and the poll after that ends the jog.
    // The bound of 20 makes a ramp that never ends fail instead of looping.
    while ((result = panel.Poll()) == pcJogging && levels.size() < 20)
        levels.push_back(driver->TargetLevel.load());
    EXPECT_EQ(result, pcNothing);
    EXPECT_EQ(levels, (std::vector<int>{14, 13, 12, 11, 10, 9}));
    EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{jogEnd});

    // Z jogs stop at once, whatever the speed.
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    events.Clear();
    // The Z keys start a jog only in function mode.
    panel.FunctionMode = 1;
    startJog(13);
    EXPECT_EQ(panel.JogKey, THardPanel::jkZ);
    press(THandPanel::KeyReleased);
    EXPECT_EQ(panel.Poll(), pcNothing);
    EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{jogEnd});
}

TEST_F(PanelTest, ReleaseBehindLineNoiseStopsTheJogAtTheNextPoll) {
    startJog(19);
    // Each noise byte is the pump key, so a byte wrongly taken as a key would show at the pump
    // output.
    std::string noise(300, char(3));
    noise += char(THandPanel::KeyReleased);
    ASSERT_EQ(write(master, noise.data(), noise.size()), ssize_t(noise.size()));
    // Waits until all 301 bytes are queued. Otherwise the release could still be on its way and
    // the single Poll below would rightly go on jogging.
    ASSERT_TRUE(eventually([&] {
        int waiting = 0;
        return ioctl(driver->PendantPort().Handle, FIONREAD, &waiting) == 0 && waiting == int(noise.size());
    }));
    // One Poll has to read through everything waiting; a byte per poll would keep the axis moving
    // for 300 polls more.
    EXPECT_EQ(panel.Poll(), pcNothing);
    EXPECT_FALSE(panel.Jogging);
    EXPECT_FALSE(pumpOutputOn()); // the noise was no key
    EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{jogEnd});
}

TEST_F(PanelTest, JogStopsWhenThePendantLineIsLostOrSilent) {
    // The end of the jog is posted first and the lost pendant second.
    const std::vector<TMachineEvent> lost{jogEnd, {evPendantLost, skPanel}};
    // Silent: no byte for the bound while the key is held; any byte keeps the jog alive.
    startJog(19);
    clock.Advance(panel.JogSilenceLimitMs - 100);
    // Byte 3 means nothing during a jog, but it restarts the silence count. One millisecond short
    // of the limit after it the jog still runs, and at the limit it stops.
    press(3);
    EXPECT_EQ(panel.Poll(), pcJogging);
    clock.Advance(panel.JogSilenceLimitMs - 1);
    EXPECT_EQ(panel.Poll(), pcJogging);
    clock.Advance(1);
    EXPECT_EQ(panel.Poll(), pcNothing);
    EXPECT_FALSE(panel.Jogging);
    EXPECT_EQ(events.Events(), lost);
    EXPECT_NE(GetEventLog().back().find("panel : Pendant silent, jog stopped"), std::string::npos);
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    // The axis has really been stopped at the card, not just in the state of the panel.
    EXPECT_EQ(card->MotionMode(), 0);

    // Hung up: the pendant is unplugged during a jog.
    events.Clear();
    startJog(15);
    // Closing the master hangs up the slave side, which the panel must tell apart from silence and
    // act on without waiting for the limit.
    close(master);
    master = -1;
    EXPECT_EQ(panel.Poll(), pcNothing);
    EXPECT_FALSE(panel.Jogging);
    EXPECT_EQ(events.Events(), lost);
    EXPECT_NE(GetEventLog().back().find("panel : Pendant line lost, jog stopped"), std::string::npos);
    EXPECT_EQ(panel.Poll(), pcNothing); // and nothing starts again
}

TEST_F(PanelTest, PositionTextThatIsRefusedIsLoggedOnce) {
    // With the line full the writer cannot get rid of any text.
    fillLine(slave);
    // The writer reports a refusal with the next text.
    for (int z = 5; z < 8; ++z) {
        panel.SendPosition(MakeAxisCoor(1, 2, 3, 4, z), true);
        // Each text is finished before the next one, so its refusal is known by then. Three
        // refused texts must still give a single log line.
        ASSERT_TRUE(driver->WaitPanelWrites(WaitBoundMs));
    }
    int logged = 0;
    for (const std::string &line : GetEventLog())
        logged += line.find("panel : Pendant does not take the position") != std::string::npos;
    EXPECT_EQ(logged, 1);
}

TEST_F(PanelTest, NotReadyDuringAJogIsReportedOnce) {
    startJog(19);
    // A good check arms the report. Without it the loss below might count as already known.
    EXPECT_EQ(panel.Poll(), pcJogging); // a good check during the jog
    card->SetPowerLost(true);
    // The first of these polls reports the loss and ends the jog. The other four find the same
    // state and must stay silent.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(panel.Poll(), pcNothing);
    // The cause is posted before the end of the jog, so the window knows why it ended.
    EXPECT_EQ(events.Events(), (std::vector<TMachineEvent>{{evNoPower, skPanel}, jogEnd}));
    EXPECT_FALSE(panel.Jogging);

    // Back to power: a good check during the next jog re-arms the report.
    card->SetPowerLost(false);
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    events.Clear();
    startJog(19);
    EXPECT_EQ(panel.Poll(), pcJogging);
    card->SetPowerLost(true);
    EXPECT_EQ(panel.Poll(), pcNothing);
    EXPECT_EQ(panel.Poll(), pcNothing);
    EXPECT_EQ(events.Events(), (std::vector<TMachineEvent>{{evNoPower, skPanel}, jogEnd}));
}

TEST_F(PanelTest, AlarmDuringAJogIsPostedAndCleared) {
    // The card is told beforehand to raise the alarm. It appears only as the clock advances and
    // the card is polled.
    card->ScriptStatus(evLimitPlusX, 50);
    startJog(19);
    clock.Advance(100);
    card->Poll();
    // The driver thread has to fetch the status from the card first; only then can the panel see
    // it.
    ASSERT_TRUE(eventually([&] { return driver->Status.load() == evLimitPlusX; }));
    EXPECT_EQ(panel.Poll(), pcNothing);
    // The second poll must not post the alarm again, as the first one reset the driver's status.
    EXPECT_EQ(panel.Poll(), pcNothing);
    EXPECT_EQ(events.Events(), (std::vector<TMachineEvent>{{evLimitPlusX, skPanel}, jogEnd}));
    EXPECT_EQ(driver->Status.load(), 0);
}

TEST_F(PanelTest, RotatedFrameJogsAlongTheFrameAxis) {
    SetUserRotateAngle(1, 30);
    SetUserRotateOn(1, true);
    startJog(19);
    // 11 marks a rotated jog led by X and 22 one led by Y. 0 means that no rotated jog runs.
    EXPECT_EQ(panel.RotatedJogKind, 11);
    EXPECT_EQ(card->MotionMode(), 4);
    const std::vector<uint8_t> sent = card->LastInput(IOCTL_SEND_ROTATED_MOVE);
    ASSERT_EQ(sent.size(), size_t(AxisCoorBytes));
    const TAxisCoor move = AxisCoorFromBytes(sent.data());
    // The target lies 2000000 along the frame axis: cos 30 gives 1732051 in X and sin 30 gives
    // 1000000 in Y.
    EXPECT_EQ(move, MakeAxisCoor(1732051, 1000000, 0, 0, 0));
    press(THandPanel::KeyReleased);
    EXPECT_EQ(panel.Poll(), pcNothing);
    EXPECT_EQ(panel.RotatedJogKind, 0);

    // A Y jog in the frame is Y dominant.
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    startJog(14);
    EXPECT_EQ(panel.RotatedJogKind, 22);
    press(THandPanel::KeyReleased);
    EXPECT_EQ(panel.Poll(), pcNothing);
}

TEST_F(PanelTest, RotatedJogEndIsBroughtBackOntoItsLine) {
    // Moves finish at once here, so the correction needs no clock.
    card->SetRunMode(TSimulatedCard::TRunMode::Immediate);
    SetUserRotateAngle(1, 30);
    SetUserRotateOn(1, true);
    panel.JogStart = MakeAxisCoor(0, 0, 0, 0, 0);
    card->SetPositionDirect(0, 1000); // ended below the 30 degree line through the start
    panel.FinishRotatedJog(11);
    // The correction for an X jog moves Y alone: by one unit upwards, with X left at 1000.
    ASSERT_TRUE(eventually([&] { return card->Position().Y == 1; }));
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_EQ(card->Position().X, 1000);
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 1);

    // On the line already: no move.
    card->SetPositionDirect(0, 0);
    card->SetPositionDirect(1, 0);
    panel.FinishRotatedJog(11);
    // The count is still that of the first part, so a jog that ended right causes no further move.
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 1);
    EXPECT_TRUE(events.Events().empty());
}

TEST_F(PanelTest, WithoutADriverNothingHappens) {
    THandPanel p;
    p.Window = &events;
    // The key stays unread on the line, as a panel without a driver has no port to read from.
    press(3);
    EXPECT_EQ(p.Poll(), pcNothing);
    p.JogKey = THardPanel::jkX;
    // Called directly, because Poll would not get as far as starting a jog without a driver.
    p.StartJog();
    EXPECT_FALSE(p.Jogging);
    p.SendPosition(MakeAxisCoor(1, 2, 3, 4, 5), true);
    p.SetWireSpeedLamps(2);
    EXPECT_EQ(received(), "");
    EXPECT_FALSE(card->IsMoving());
    EXPECT_TRUE(events.Events().empty());
}

// ---- On-screen panel -------------------------------------------------------------------------

TEST_F(PanelTest, VirtualPanelAppliesOneChangePerPoll) {
    TVirtualPanel v;
    v.SetDriver(driver.get());
    v.Window = &events;
    EXPECT_EQ(v.Poll(), pcNothing);
    // The window only sets the wanted states. Each Poll compares them with what was last applied
    // and carries out the first difference, in the order wire, pump, tension.
    v.Wire = 1;
    v.Pump = 1;
    v.Tension = 1;
    EXPECT_EQ(v.Poll(), pcWireOn);
    // The pump was asked for at the same time but has to wait for the next Poll.
    EXPECT_FALSE(pumpOutputOn());
    EXPECT_EQ(v.Poll(), pcPumpOn);
    EXPECT_TRUE(pumpOutputOn());
    EXPECT_FALSE(tensionOutputOn());
    EXPECT_EQ(v.Poll(), pcTensionOn);
    EXPECT_TRUE(tensionOutputOn());

    v.JogKey = THardPanel::jkV;
    // Direction 1 is minus, as the position below shows.
    v.Direction = 1;
    v.SpeedLevel = 2;
    v.JogButton = 1;
    EXPECT_EQ(v.Poll(), pcJogging);
    ASSERT_TRUE(eventually([&] { return card->IsMoving(); }));
    EXPECT_EQ(driver->TargetLevel.load(), 2);
    EXPECT_EQ(v.Poll(), pcJogging); // held: the same jog goes on
    // Still one move request: a held button must not start the jog again at every poll.
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 1);
    clock.Advance(10);
    card->Poll();
    EXPECT_EQ(card->Position().V, -100);

    // The button takes the place of the release byte, so the jog ends with the same event as on
    // the pendant.
    v.JogButton = 0;
    EXPECT_EQ(v.Poll(), pcNothing);
    EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{jogEnd});
    v.Pump = 0;
    EXPECT_EQ(v.Poll(), pcPumpOff);
    EXPECT_FALSE(pumpOutputOn());
    EXPECT_EQ(received(), ""); // the on-screen panel has no lamps
}

} // namespace
