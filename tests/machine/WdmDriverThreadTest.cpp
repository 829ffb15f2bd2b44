// The driver's thread side on the simulated card: the command protocol, moves and Z moves, stops,
// refusals, statuses as machine events, the ready delay and the jog speed ramp.
#include "machine/WdmDriver.h"

#include "machine/Global.h"
#include "machine/LogUnit.h"
#include "machine/MachineEvents.h"
#include "machine/SimulatedCard.h"
#include "platform/Clock.h"
#include "platform/MachineEvent.h"

#include "common/TempFolder.h"

#include "common/Eventually.h"
#include "common/HeldClockSteps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A clock whose sleeps block until the test opens it; it records who slept.
class TGatedClock : public TClock {
public:
    // Read without the mutex, which is why now_ is atomic: a thread may ask for the time while
    // another one is held in Sleep.
    uint32_t Ticks() override { return now_.load(); }
    void Sleep(uint32_t ms) override {
        std::unique_lock<std::mutex> lock(mutex_);
        sleeper_ = std::this_thread::get_id();
        ++blocked_;
        changed_.notify_all();
        // The wait is bounded by WaitBound so that a failing test ends instead of hanging. Once
        // open, the clock stays open and later sleeps pass at once.
        changed_.wait_for(lock, WaitBound, [&] { return open_; });
        --blocked_;
        // The time is counted only after the sleep is let go, so a sleeper that is still held has
        // added nothing to Slept or Ticks.
        slept_ += ms;
        now_ += ms;
    }
    bool WaitBlocked() {
        std::unique_lock<std::mutex> lock(mutex_);
        // Tells the test that some thread has really reached its sleep. Acting earlier would leave
        // it to chance whether the command was already in its delay.
        return changed_.wait_for(lock, WaitBound, [&] { return blocked_ > 0; });
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    std::thread::id Sleeper() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sleeper_;
    }
    uint32_t Slept() {
        std::lock_guard<std::mutex> lock(mutex_);
        return slept_;
    }

private:
    std::atomic<uint32_t> now_{1000};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int blocked_ = 0;
    uint32_t slept_ = 0;
    std::thread::id sleeper_;
};

// The plain end of a non-silent move outside a cut; most tests compare against this event.
const TMachineEvent moveEnd{evMoveEnd, skMove};

// A card on which another thread's gate opening (the pendant's after its starter, the E-parameter
// port's release) lands just before the driver sets a motion mode: the armed motion starts, and
// on an immediate card ends, before the driver thread waits for it.
class TEarlyGateCard : public TSimulatedCard {
public:
    bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                         size_t &returned) override {
        // Mode 0 is let through untouched, as it is the mode a stop sets. The size is checked
        // before the buffer is read as an integer.
        if (code == IOCTL_SET_MOTION_MODE && inSize == 4 && GetInt32(static_cast<const uint8_t *>(in)) != 0) {
            uint8_t open[4];
            PutInt32(open, 1);
            size_t none = 0;
            // Calls the base class directly, so the extra gate opening does not pass through this
            // override again. The mode that the driver asked for follows in the return line.
            TSimulatedCard::DeviceIoControl(IOCTL_SET_MOTION_GATE, open, sizeof open, nullptr, 0, none);
        }
        return TSimulatedCard::DeviceIoControl(code, in, inSize, out, outSize, returned);
    }
};

class WdmDriverThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearEventLog();
        // These switches are process-wide. A cut flag left on would change the kind of the posted
        // events, and a speed-up left on would start a ramp with each move.
        SetCutRunning(false);
        SetMoveSpeedUp(false);
        // A pendant port that cannot open keeps the tests away from the machine's real ports.
        folder.Write("JQVidu.ini", "[Ports]\nCOM1=" + folder.File("no-such-port") + "\n");
        driver = std::make_unique<TWdmDriver>();
        // The driver posts its events to this target through a raw pointer.
        driver->MainWindow = &events;
    }
    void TearDown() override {
        // Goes first because destroying the driver joins its thread; after that nobody can post
        // events or read the global switches that are reset here.
        driver.reset();
        SetCutRunning(false);
        SetMoveSpeedUp(false);
        ClearEventLog();
    }
    void openSimulated() {
        auto owned = std::make_unique<TSimulatedCard>();
        card = owned.get();
        ASSERT_TRUE(driver->Open(folder.Path(), std::move(owned)));
        // The card signals the end of a motion through this event. Without the handle the driver
        // thread would never be woken by a finished move.
        ASSERT_TRUE(driver->SendEventHandle());
    }
    void useClockedCard() {
        card->SetRunMode(TSimulatedCard::TRunMode::Clocked);
        // Ten units per millisecond of the scoped clock. The position moves on when the clock
        // advances and the card is polled, so a test decides how far a motion gets.
        card->SetMoveSpeed(10);
    }
    // A non-silent move that ends at once, then its event: everything posted before it is in the
    // record by then, so a test can tell that a stopped or silent command posted nothing.
    std::vector<TMachineEvent> eventsUpToSentinel() {
        card->SetRunMode(TSimulatedCard::TRunMode::Immediate);
        const size_t before = events.Count();
        // EXPECT is used here and not ASSERT because a fatal assertion can only return from a
        // function without a result.
        EXPECT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
        // The sentinel moves X by one unit. Tests that read the position after this helper have to
        // allow for that 1.
        EXPECT_TRUE(driver->StartMove(MakeAxisCoor(1, 0, 0, 0, 0), false, false));
        EXPECT_TRUE(events.WaitForCount(before + 1));
        std::vector<TMachineEvent> all = events.Events();
        EXPECT_EQ(all.back(), moveEnd);
        // The sentinel's own event is taken off, so what is returned belongs to the commands under
        // test alone.
        all.pop_back();
        return all;
    }
    bool waitForWait() {
        return eventually([&] { return driver->Waiting.load(); });
    }
    // The thread waits and the card runs the motion (the gate is open).
    bool waitForMotion() {
        // Both conditions are needed: Waiting says that the driver thread has reached its wait,
        // and IsMoving that the card really runs. A stop sent after this hits a motion that is
        // under way.
        return eventually([&] { return driver->Waiting.load() && card->IsMoving(); });
    }

    TTempFolder folder;
    // Declared before the driver so that it is destroyed after it; the driver thread may post
    // until it has been joined.
    TRecordingEventTarget events; // outlives the driver
    std::unique_ptr<TWdmDriver> driver;
    TSimulatedCard *card = nullptr;
};

// ---- Moves to completion -------------------------------------------------------------------

TEST_F(WdmDriverThreadTest, MoveRunsToItsEndAndPostsMoveEnd) {
    openSimulated();
    card->SetPositionDirect(AxisX, 300000);
    // The arguments after the distance are silent and rotated. The distance is relative: X starts
    // at 300000 and ends at 301000.
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(1000, -500, 20, -20, 0), false, false));
    ASSERT_TRUE(events.WaitFor(evMoveEnd));
    // The event may be posted shortly before the thread lets go of the command, so the flags below
    // are checked only after the driver is idle.
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{moveEnd});
    EXPECT_EQ(card->Position(), MakeAxisCoor(301000, -500, 20, -20, 0));
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 1);
    EXPECT_EQ(card->CallCount(IOCTL_SEND_ROTATED_MOVE), 0);
    EXPECT_EQ(card->MotionMode(), 1);
    EXPECT_EQ(driver->Status.load(), 40);
    EXPECT_FALSE(driver->HasAlarm());
    EXPECT_FALSE(driver->IsBusy());
    EXPECT_FALSE(driver->Moving.load());
    EXPECT_FALSE(driver->Waiting.load());

    // The next move starts straight from the event, as the main window may do.
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(-1000, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(2));
    EXPECT_EQ(card->Position().X, 300000);
}

TEST_F(WdmDriverThreadTest, MoveDuringACutPostsWithTheCutKind) {
    openSimulated();
    SetCutRunning(true);
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(0, 250, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(1));
    // While a cut runs, the same end of a move carries the kind skCut in place of skMove.
    EXPECT_EQ(events.Events(), (std::vector<TMachineEvent>{{evMoveEnd, skCut}}));
}

TEST_F(WdmDriverThreadTest, SilentMoveAndMissingWindowPostNothing) {
    openSimulated();
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(700, 0, 0, 0, 0), true, false));
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_EQ(card->Position().X, 700);
    // Changed only while the driver is idle, so the running command does not see its target change
    // halfway.
    driver->MainWindow = nullptr;
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(300, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_EQ(card->Position().X, 1000);
    // The window must be back before the sentinel, which waits for an event of its own.
    driver->MainWindow = &events;
    EXPECT_TRUE(eventsUpToSentinel().empty());
}

TEST_F(WdmDriverThreadTest, RotatedFrameMovesUseTheRotatedModeUnlessOnlyZMoves) {
    openSimulated();
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(100, 200, 0, 0, 0), false, true));
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_EQ(card->CallCount(IOCTL_SEND_ROTATED_MOVE), 1);
    EXPECT_EQ(card->MotionMode(), 4);
    EXPECT_EQ(card->Position(), MakeAxisCoor(100, 200, 0, 0, 0));

    // A move with nothing but a Z part has nothing to rotate. It goes out as a plain move in mode
    // 1 although the rotated frame was asked for, and the count of rotated moves stays at 1.
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(0, 0, 0, 0, 5000), false, true));
    ASSERT_TRUE(events.WaitForCount(2));
    EXPECT_EQ(card->CallCount(IOCTL_SEND_ROTATED_MOVE), 1);
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 1);
    EXPECT_EQ(card->MotionMode(), 1);
    EXPECT_EQ(card->Position().Z, 5000);
    EXPECT_EQ(events.Events(), (std::vector<TMachineEvent>{moveEnd, moveEnd}));
}

TEST_F(WdmDriverThreadTest, MotionThatEndsBeforeTheWaitIsNotLost) {
    struct TCase {
        const char *name;
        std::function<bool(TWdmDriver &)> start;
        TMachineEvent expected;
        TAxisCoor position;
    };
    const TCase cases[] = {
        {"move", [](TWdmDriver &d) { return d.StartMove(MakeAxisCoor(500, 0, 0, 0, 0), false, false); },
         moveEnd, MakeAxisCoor(500, 0, 0, 0, 0)},
        {"rotated move",
         [](TWdmDriver &d) { return d.StartMove(MakeAxisCoor(0, 300, 0, 0, 0), false, true); }, moveEnd,
         MakeAxisCoor(0, 300, 0, 0, 0)},
        {"Z move",
         [](TWdmDriver &d) { return d.StartZMove(-700, false); },
         {evMoveEnd, skZMove},
         MakeAxisCoor(0, 0, 0, 0, -700)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        driver = std::make_unique<TWdmDriver>();
        driver->MainWindow = &events;
        // Cleared after the new driver has replaced the old one, whose thread is joined by then
        // and can post nothing more.
        events.Clear();
        auto owned = std::make_unique<TEarlyGateCard>();
        card = owned.get();
        ASSERT_TRUE(driver->Open(folder.Path(), std::move(owned)));
        ASSERT_TRUE(driver->SendEventHandle());
        // The motion is over before the driver thread waits for it. If the driver cleared its
        // event after setting the mode, that end would be wiped out and the thread would wait for
        // a signal that never comes again.
        ASSERT_TRUE(c.start(*driver));
        ASSERT_TRUE(events.WaitForCount(1));
        // Comparing the whole list also shows that the early end is reported once and not twice.
        EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{c.expected});
        EXPECT_EQ(card->Position(), c.position);
        EXPECT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    }
}

// ---- Refusals and statuses -----------------------------------------------------------------

TEST_F(WdmDriverThreadTest, RefusalsArePostedAndArmNothing) {
    struct TCase {
        const char *name;
        std::function<void(TSimulatedCard &)> script;
        TAxisCoor move;
        TMachineEvent expected;
        // Whether the move is expected to reach the card and change its position.
        bool moves;
    };
    // An unreadable readiness counts as no power, but an unreadable motor state does not hold a
    // move back, and neither does the A axis error 20. An open UV protection refuses a Z part as
    // well as U and V, while X and Y may still move. The empty move sends nothing and still
    // reports a normal end, so a caller waiting for the event is not left hanging.
    const TCase cases[] = {
        {"no power",
         [](TSimulatedCard &c) { c.SetPowerLost(true); },
         MakeAxisCoor(10, 0, 0, 0, 0),
         {evNoPower, skMove},
         false},
        {"readiness unreadable",
         [](TSimulatedCard &c) { c.FailCode(IOCTL_IS_READY); },
         MakeAxisCoor(10, 0, 0, 0, 0),
         {evNoPower, skMove},
         false},
        {"motor error X",
         [](TSimulatedCard &c) { c.SetMotorState(1); },
         MakeAxisCoor(10, 0, 0, 0, 0),
         {evMotorErrorX, skMove},
         false},
        {"motor error Z",
         [](TSimulatedCard &c) { c.SetMotorState(5); },
         MakeAxisCoor(10, 0, 0, 0, 0),
         {evMotorErrorZ, skMove},
         false},
        {"A-axis motor error does not stop a move", [](TSimulatedCard &c) { c.SetMotorState(20); },
         MakeAxisCoor(10, 0, 0, 0, 0), moveEnd, true},
        {"motor state unreadable does not stop a move",
         [](TSimulatedCard &c) { c.FailCode(IOCTL_GET_MOTOR_STATE); }, MakeAxisCoor(10, 0, 0, 0, 0), moveEnd,
         true},
        {"UV protection open",
         [](TSimulatedCard &c) { c.SetInputPort(0x220, 0x40); },
         MakeAxisCoor(10, 0, 5, 0, 0),
         {evUVProtect, skMove},
         false},
        {"UV protection open, Z move",
         [](TSimulatedCard &c) { c.SetInputPort(0x220, 0x40); },
         MakeAxisCoor(0, 0, 0, 0, 5),
         {evUVProtect, skMove},
         false},
        {"UV protection open, table move", [](TSimulatedCard &c) { c.SetInputPort(0x220, 0x40); },
         MakeAxisCoor(10, 10, 0, 0, 0), moveEnd, true},
        {"empty move", [](TSimulatedCard &) {}, TAxisCoor{}, moveEnd, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh driver and card for each case, so that a scripted fault cannot leak into the
        // next one.
        driver = std::make_unique<TWdmDriver>();
        driver->MainWindow = &events;
        events.Clear();
        openSimulated();
        c.script(*card);
        ASSERT_TRUE(driver->StartMove(c.move, false, false));
        ASSERT_TRUE(events.WaitForCount(1));
        // Waited for in addition to the event, because Moving and IsBusy are checked below and the
        // event alone does not say that the thread has let go.
        ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
        EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{c.expected});
        EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), c.moves ? 1 : 0);
        EXPECT_EQ(card->Position() != TAxisCoor{}, c.moves);
        EXPECT_FALSE(driver->Moving.load());
        EXPECT_FALSE(driver->IsBusy());
    }
}

TEST_F(WdmDriverThreadTest, RefusalsArePostedEvenForSilentMoves) {
    openSimulated();
    card->SetPowerLost(true);
    // Silent covers the normal end alone. A caller that asked for no event must still learn that
    // its move never started.
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(10, 0, 0, 0, 0), true, false));
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_EQ(events.Events(), (std::vector<TMachineEvent>{{evNoPower, skMove}}));
}

TEST_F(WdmDriverThreadTest, WithoutACardMovesAreRefusedAsNotReady) {
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(10, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(1));
    ASSERT_TRUE(driver->StartZMove(100, false));
    ASSERT_TRUE(events.WaitForCount(2));
    // With no card the readiness check fails, which counts as missing power. The refused Z move is
    // posted with skMove, not with skZMove.
    EXPECT_EQ(events.Events(), (std::vector<TMachineEvent>{{evNoPower, skMove}, {evNoPower, skMove}}));
}

TEST_F(WdmDriverThreadTest, StatusesOfScriptedFaultsBecomeTheirEvents) {
    struct TCase {
        int32_t status;
        int event;
    };
    // Maps the number read from the card to the posted event. The numbers come in groups by axis:
    // 6 is the minus limit of X and 9 that of V, 11 and 14 are the plus limits of the same axes.
    const TCase cases[] = {
        {1, evMotorErrorX}, {5, evMotorErrorZ}, {6, evLimitMinusX},  {9, evLimitMinusV},
        {10, evLimitPlusZ}, {11, evLimitPlusX}, {14, evLimitPlusV},  {15, evLimitMinusZ},
        {16, evOverloadX},  {19, evOverloadV},  {20, evMotorErrorA}, {21, evOverloadX2},
        {24, evOverloadV2}, {36, evTouch},      {38, evNoPower},     {41, evBeyondWorkArea},
        {48, evUVProtect},
    };
    openSimulated();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.status);
        events.Clear();
        // The next motion ends after 3 units with this status. The script is used up by that
        // motion, so each round sets its own.
        card->ScriptStatus(c.status, 3);
        // Started straight after the previous event with no wait for idle: the driver has to
        // accept the next command even if its thread is just finishing the last one.
        ASSERT_TRUE(driver->StartMove(MakeAxisCoor(0, 100, 0, 0, 0), false, false));
        ASSERT_TRUE(events.WaitForCount(1));
        EXPECT_EQ(events.Events(), (std::vector<TMachineEvent>{{c.event, skMove}}));
        EXPECT_EQ(driver->Status.load(), c.status);
        EXPECT_TRUE(driver->HasAlarm());
    }
}

TEST_F(WdmDriverThreadTest, LimitSwitchAndUnreadableStatus) {
    openSimulated();
    card->SetLimitSwitches(AxisX, -5000, 400);
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(1000, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_EQ(events.Events().back(), (TMachineEvent{evLimitPlusX, skMove}));
    // The move asked for 1000 and the switch at 400 ended it there.
    EXPECT_EQ(card->Position().X, 400);

    // Just one read is made to fail. The error is still reported, so a single failed read is final
    // and not tried again.
    card->FailCode(IOCTL_READ_STATUS, 1);
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(-100, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(2));
    EXPECT_EQ(events.Events().back(), (TMachineEvent{evStatusError, skMove}));
    // 100 is set by the driver itself when the status cannot be read, and it counts as an alarm.
    EXPECT_EQ(driver->Status.load(), 100);
    EXPECT_TRUE(driver->HasAlarm());
}

TEST_F(WdmDriverThreadTest, NewMoveDoesNotInheritTheLastAlarm) {
    // A jog that ended on a limit switch leaves its status; the next jog, away from the switch,
    // must not be taken for an alarm while it runs.
    TTestClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    card->SetLimitSwitches(AxisX, -5000, 400);
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(1000, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(1));
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    // Makes sure the old alarm is really there, otherwise the check after the next start would
    // prove nothing.
    ASSERT_TRUE(driver->HasAlarm());

    useClockedCard(); // the next moves run until stopped
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(-1000, 0, 0, 0, 0), false, false));
    // Checked right after the starter returns, with no wait for the driver thread. The starter
    // itself must therefore set Moving and drop the old status before it hands the command over.
    EXPECT_TRUE(driver->Moving.load());
    EXPECT_FALSE(driver->HasAlarm());
    driver->Stop();
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));

    // A limit status is planted by hand, so the Z starter is tested in the same way without a
    // second run into a switch.
    driver->Status = 6;
    ASSERT_TRUE(driver->StartZMove(-1000, false));
    EXPECT_FALSE(driver->HasAlarm());
    driver->Stop();
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
}

// ---- Z moves -------------------------------------------------------------------------------

TEST_F(WdmDriverThreadTest, ZMoves) {
    openSimulated();
    ASSERT_TRUE(driver->StartZMove(-2500, false));
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_EQ(card->Position(), MakeAxisCoor(0, 0, 0, 0, -2500));
    EXPECT_EQ(card->MotionMode(), 5);
    EXPECT_EQ(events.Events().back(), (TMachineEvent{evMoveEnd, skZMove}));

    // A Z move of 0 reports its normal end without going to the card; the call count stays at 1.
    ASSERT_TRUE(driver->StartZMove(0, false));
    ASSERT_TRUE(events.WaitForCount(2));
    EXPECT_EQ(events.Events().back(), (TMachineEvent{evMoveEnd, skZMove}));
    EXPECT_EQ(card->CallCount(IOCTL_SEND_Z_MOVE), 1);

    card->SetMotorState(20);
    ASSERT_TRUE(driver->StartZMove(100, false));
    ASSERT_TRUE(events.WaitForCount(3));
    // Error 20 refuses a Z move, while it lets a table move pass. A refusal carries skMove even
    // here; skZMove is kept for what happens to a Z move that has started.
    EXPECT_EQ(events.Events().back(), (TMachineEvent{evMotorErrorA, skMove}));
    card->SetMotorState(0);

    card->SetPowerLost(true);
    ASSERT_TRUE(driver->StartZMove(100, false));
    ASSERT_TRUE(events.WaitForCount(4));
    EXPECT_EQ(events.Events().back(), (TMachineEvent{evNoPower, skMove}));
    card->SetPowerLost(false);

    card->ScriptStatus(10, 2);
    ASSERT_TRUE(driver->StartZMove(100, false));
    ASSERT_TRUE(events.WaitForCount(5));
    EXPECT_EQ(events.Events().back(), (TMachineEvent{evLimitPlusZ, skZMove}));

    ASSERT_TRUE(driver->StartZMove(1000, true));
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    // -2500 from the first move, 2 from the one that the scripted status cut short, and 1000 from
    // the silent one make -1498. The refused moves add nothing.
    EXPECT_EQ(card->Position().Z, -2500 + 2 + 1000);
    // Five events for the commands above, so the silent move added none.
    EXPECT_EQ(eventsUpToSentinel().size(), 5u);
}

// ---- Stops ---------------------------------------------------------------------------------

TEST_F(WdmDriverThreadTest, StopDuringASteppedMoveEndsItWithoutAnEvent) {
    TTestClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    useClockedCard();
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(100000, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(waitForMotion());
    EXPECT_TRUE(driver->IsBusy());
    EXPECT_EQ(driver->GetMode(), TWdmDriver::cmMove);
    EXPECT_TRUE(driver->Moving.load());
    // At 10 units per millisecond, 100 ms bring the card to 1000 of the 100000 units. Poll makes
    // the card take the new time into account.
    clock.Advance(100);
    card->Poll();
    EXPECT_EQ(card->Position().X, 1000);
    EXPECT_TRUE(card->IsMoving());

    driver->Stop();
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_FALSE(driver->IsBusy());
    EXPECT_FALSE(driver->Moving.load());
    EXPECT_FALSE(card->IsMoving());
    EXPECT_EQ(card->MotionMode(), 0);
    // The clock runs on after the stop to show that the card really dropped the motion and did not
    // just pause it: X stays at 1000.
    clock.Advance(100);
    card->Poll();
    EXPECT_EQ(card->Position().X, 1000);
    EXPECT_TRUE(eventsUpToSentinel().empty());
}

TEST_F(WdmDriverThreadTest, StopAlignEndsAMoveAndClearsTheStatus) {
    TTestClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    useClockedCard();
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(0, 50000, 0, 0, 0), false, false));
    ASSERT_TRUE(waitForMotion());
    // Does more than Stop: it also clears the status, sends a touch stop of 0 and resets the touch
    // latch once.
    driver->StopAlign();
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_EQ(driver->Status.load(), 0);
    EXPECT_FALSE(card->IsMoving());
    EXPECT_EQ(card->LastInput(IOCTL_SET_TOUCH_STOP), std::vector<uint8_t>({0, 0, 0, 0}));
    EXPECT_EQ(card->CallCount(IOCTL_SET_TOUCH_LATCH), 1);
    EXPECT_TRUE(eventsUpToSentinel().empty());
}

TEST_F(WdmDriverThreadTest, StopRightAfterTheStarterIsNeverLost) {
    // The stop lands between the hand-over and the thread's wait in many of these rounds; each
    // time the thread must end the command by itself, with no event.
    TTestClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    useClockedCard(); // moves never end unless stopped: the clock does not run
    for (int round = 0; round < 500; ++round) {
        ASSERT_TRUE(driver->StartMove(MakeAxisCoor(round % 2 ? 5000 : -5000, 0, 0, 0, 0), false, false));
        // Called with no pause after the starter, so the driver thread can be at any point between
        // taking the command and waiting. A stop that was forgotten there would leave the thread
        // waiting, because this motion never ends by itself.
        driver->Stop();
        ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs)) << "round " << round;
        ASSERT_FALSE(driver->IsBusy());
        ASSERT_FALSE(card->IsMoving());
    }
    // With the clock standing still no round may move the axis, even though every one of them
    // armed a motion.
    EXPECT_EQ(card->Position().X, 0);
    EXPECT_TRUE(eventsUpToSentinel().empty());
}

TEST_F(WdmDriverThreadTest, StopFromAnotherThreadRacingTheStarter) {
    TTestClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    useClockedCard();
    for (int round = 0; round < 300; ++round) {
        std::atomic<bool> go{false};
        std::thread stopper([&] {
            while (!go.load())
                std::this_thread::yield();
            // Shifts the stop by zero to six yields, so that the rounds hit different points of
            // the starter.
            for (int i = 0; i < round % 7; ++i)
                std::this_thread::yield();
            driver->Stop();
        });
        go = true;
        // A stop may come before the hand-over (the move then runs) or after it (it is stopped);
        // either way the starter is taken and a later stop always ends the command.
        const bool taken = driver->StartMove(MakeAxisCoor(3000, 0, 0, 0, 0), false, false);
        // Joined before anything is checked: leaving the test with a thread that is still joinable
        // would end the whole program.
        stopper.join();
        EXPECT_TRUE(taken);
        // Needed for the rounds where the first stop came before the hand-over and the move is now
        // running.
        driver->Stop();
        ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs)) << "round " << round;
        ASSERT_FALSE(card->IsMoving());
    }
    EXPECT_TRUE(eventsUpToSentinel().empty());
}

TEST_F(WdmDriverThreadTest, StarterWhileACommandRunsIsRefusedUnlessStopped) {
    TTestClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    useClockedCard();
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(0, 9000, 0, 0, 0), false, false));
    ASSERT_TRUE(waitForMotion());
    // Opening the card may have logged lines, and the check below counts just one line for each of
    // the two refused starters.
    ClearEventLog();
    EXPECT_FALSE(driver->StartMove(MakeAxisCoor(9000, 0, 0, 0, 0), false, false));
    EXPECT_FALSE(driver->StartZMove(100, false));
    EXPECT_EQ(GetEventLog().size(), 2u);
    EXPECT_TRUE(driver->Waiting.load()); // the running move is left alone

    // After a stop the next starter takes over as soon as the thread lets go.
    driver->Stop();
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(100, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(waitForMotion());
    // The 100 units take 10 ms at this speed, so 20 ms are enough to finish.
    clock.Advance(20);
    card->Poll();
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{moveEnd});
    // Y is 0 because the first move was stopped before the clock had moved at all.
    EXPECT_EQ(card->Position(), MakeAxisCoor(100, 0, 0, 0, 0));
}

TEST_F(WdmDriverThreadTest, AStarterAfterAStopNeverWaitsForTheStoppedCommand) {
    // The stopped command sleeps its ready delay and cannot let go until the clock opens: the
    // starter keeps its command for the thread and returns at once.
    TGatedClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    driver->SetReadyDelaySource([] { return 4000u; });
    // The thread takes this command, finds the card ready and is then held in its delay by the
    // closed clock.
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(5000, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(clock.WaitBlocked());
    driver->Stop();
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(600, 0, 0, 0, 0), false, false));
    EXPECT_TRUE(driver->IsBusy());
    // Only one command waits; a second starter is refused as while a command runs.
    EXPECT_FALSE(driver->StartZMove(100, false));
    // Still nothing sent: the stopped command must not move after its delay, and the kept one must
    // wait its turn.
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 0);
    clock.Open();
    ASSERT_TRUE(events.WaitForCount(1));
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{moveEnd});
    // Had the stopped command run as well, X would be 5600 and two moves would have been sent.
    EXPECT_EQ(card->Position().X, 600);
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 1);
    EXPECT_FALSE(driver->IsBusy());
}

TEST_F(WdmDriverThreadTest, AFurtherStopDropsTheCommandKeptAfterAStop) {
    TGatedClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    driver->SetReadyDelaySource([] { return 4000u; });
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(0, 5000, 0, 0, 0), false, false));
    ASSERT_TRUE(clock.WaitBlocked());
    driver->Stop();
    // This command is only kept for later, since the thread is still held in the delay of the
    // stopped one.
    ASSERT_TRUE(driver->StartAlign(AxisX, 0, 10, 1, 1000));
    driver->Stop();
    // The stop drops the kept command at once and does not leave it to the thread to discover it
    // later.
    EXPECT_FALSE(driver->NextPending.load());
    clock.Open();
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_FALSE(driver->IsBusy());
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 0);
    EXPECT_TRUE(eventsUpToSentinel().empty());
    // The X of 1 is the sentinel's; neither of the two stopped commands has moved the card.
    EXPECT_EQ(card->Position(), MakeAxisCoor(1, 0, 0, 0, 0));
}

TEST_F(WdmDriverThreadTest, StopReachesTheCardWithNoTimePassedInEveryDriverState) {
    // The held clock stands still unless the test moves it: a stop that waited for any pause of
    // the driver would not come back.
    THeldClock held;
    TScopedClock scoped(held);
    openSimulated();
    useClockedCard(); // moves run only while the clock runs: they are under way until stopped
    const auto stopNow = [&](const char *state) {
        SCOPED_TRACE(state);
        const uint32_t asked = GetTickCount();
        // Stop runs in a thread of its own so that the test can notice if it blocks. Called
        // directly, a stop that slept on the held clock would hang the test as well.
        auto stop = std::async(std::launch::async, [&] { driver->Stop(); });
        ASSERT_TRUE(ReturnsWhileHeld(held, stop));
        EXPECT_EQ(card->MotionMode(), 0);
        EXPECT_FALSE(card->IsMoving());
        // The held clock has not moved, so the card got mode 0 without any pause, even a short
        // one.
        EXPECT_EQ(GetTickCount(), asked);
    };
    stopNow("idle");

    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(5000, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(waitForMotion());
    stopNow("moving");
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));

    driver->SetReadyDelaySource([] { return 4000u; });
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(5000, 0, 0, 0, 0), false, false));
    // Waits until the driver thread is really asleep in its ready delay; otherwise the stop might
    // come before that state is reached.
    ASSERT_TRUE(held.WaitForSleepers(1, WaitBoundMs));
    stopNow("in the ready delay");
    // The stopped command lets go at the end of its slice of the delay, without moving.
    held.Advance(TWdmDriver::ReadyDelaySliceMs);
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    // The one move counted is from the "moving" state above. The command stopped in its delay
    // never reached the card.
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 1);
    // The delay source is still set, so the sentinel's own ready delay would be held by the clock
    // if the sleepers were not let go first.
    held.ReleaseAll();
    EXPECT_TRUE(eventsUpToSentinel().empty());
}

TEST_F(WdmDriverThreadTest, StopWhileIdleOnlySetsTheFlagsAndTheNextMoveRuns) {
    openSimulated();
    driver->Stop();
    // The request stays set although there is nothing to stop. The next starter has to clear it,
    // otherwise its move would end before it began.
    EXPECT_EQ(driver->StopState.load(), TWdmDriver::StopRequested);
    EXPECT_FALSE(driver->IsBusy());
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(10, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{moveEnd});
}

TEST_F(WdmDriverThreadTest, ResumedInModeZeroTheThreadWaitsForAStop) {
    openSimulated();
    // Woken with no command set, the thread goes into its wait but the driver does not count as
    // busy. A stop must end this wait too and bring the thread back to its suspended state.
    driver->Resume();
    ASSERT_TRUE(waitForWait());
    EXPECT_FALSE(driver->IsBusy());
    driver->Stop();
    ASSERT_TRUE(eventually([&] { return !driver->Waiting.load() && driver->Suspended(); }));
    EXPECT_TRUE(eventsUpToSentinel().empty());
}

// ---- Ready delay ---------------------------------------------------------------------------

TEST_F(WdmDriverThreadTest, ReadyDelayIsSleptInTheDriverThread) {
    TGatedClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    driver->SetReadyDelaySource([] { return 4000u; });
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(600, 0, 0, 0, 0), false, false));
    // The caller is free while the driver thread sleeps; nothing moved yet.
    ASSERT_TRUE(clock.WaitBlocked());
    EXPECT_NE(clock.Sleeper(), std::this_thread::get_id());
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 0);
    EXPECT_EQ(card->CallCount(IOCTL_IS_READY), 1); // readiness is checked before the delay
    // The motor state is not asked for yet: it is read after the delay and before the move is
    // sent.
    EXPECT_EQ(card->CallCount(IOCTL_GET_MOTOR_STATE), 0);
    EXPECT_TRUE(driver->IsBusy());
    clock.Open();
    ASSERT_TRUE(events.WaitForCount(1));
    EXPECT_EQ(events.Events(), std::vector<TMachineEvent>{moveEnd});
    // The delay is slept in slices, which together must give the full 4000 ms when nobody stops
    // the command.
    EXPECT_EQ(clock.Slept(), 4000u);
    EXPECT_EQ(card->Position().X, 600);
}

TEST_F(WdmDriverThreadTest, NotReadyIsRefusedWithoutTheReadyDelay) {
    // The readiness watch answers its longest delay while the power is missing: the refusal must
    // not wait for it, nor keep the driver busy meanwhile.
    TTestClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    card->SetPowerLost(true);
    driver->SetReadyDelaySource([] { return 4000u; });
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(600, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(1));
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_EQ(events.Events(), (std::vector<TMachineEvent>{{evNoPower, skMove}}));
    // Readiness comes before the delay, so a refused move sleeps for no time at all although the
    // source answers 4000.
    EXPECT_EQ(clock.SleptTotal(), 0u);
    EXPECT_EQ(card->CallCount(IOCTL_GET_MOTOR_STATE), 0);
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 0);
}

TEST_F(WdmDriverThreadTest, StopDuringTheReadyDelayCancelsTheMove) {
    TGatedClock clock;
    TScopedClock scoped(clock);
    openSimulated();
    driver->SetReadyDelaySource([] { return 3000u; });
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(600, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(clock.WaitBlocked());
    driver->Stop();
    // Opened only after the stop. The slice in progress runs out, then the thread sees the request
    // and gives up the rest.
    clock.Open();
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    EXPECT_LT(clock.Slept(), 3000u); // the remaining slices were not slept
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 0);
    // Without a source the sentinel has no ready delay.
    driver->SetReadyDelaySource(nullptr);
    EXPECT_TRUE(eventsUpToSentinel().empty());
    EXPECT_EQ(card->Position().X, 1); // only the sentinel moved
}

// ---- Cut mode ------------------------------------------------------------------------------

TEST_F(WdmDriverThreadTest, CutModeAndIdle) {
    openSimulated();
    // Leaves an alarm behind, ended after 0 units, so that entering the cut mode has something to
    // clear.
    card->ScriptStatus(41, 0);
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(10, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(1));
    ASSERT_TRUE(driver->HasAlarm());

    driver->EnterCutMode();
    EXPECT_EQ(driver->GetMode(), TWdmDriver::cmCut);
    EXPECT_TRUE(driver->IsBusy());
    EXPECT_EQ(driver->Status.load(), 0);
    EXPECT_EQ(card->MotionMode(), 2);
    // The count of 1 also shows that the earlier move did not send this code; the cut mode clears
    // the status on the card, not just in the driver.
    EXPECT_EQ(card->CallCount(IOCTL_CLEAR_STATUS), 1);
    EXPECT_TRUE(driver->Suspended()); // the cutting thread drives the card

    // Needed to leave the cut mode: it sets mode 0 on the card as well as in the driver.
    driver->Idle();
    EXPECT_EQ(driver->GetMode(), TWdmDriver::cmIdle);
    EXPECT_EQ(card->MotionMode(), 0);
}

// ---- Speed ramp ----------------------------------------------------------------------------

TEST_F(WdmDriverThreadTest, SpeedRampStepsUpToTheTargetLevel) {
    openSimulated();
    ASSERT_TRUE(driver->WritePort(0x236, 0x30, 1)); // generator bits share the register
    // Turns the register back into a level: the low nibble holds 15 minus level, so a nibble of 3
    // is level 12.
    auto written = [&] { return 15 - (card->OutputPort(0x236) & 0x0F); };
    auto writes = [&] { return card->CallCount(IOCTL_WRITE_PORT); };

    SetMoveSpeedUp(true);
    driver->SetSpeed(12);
    EXPECT_EQ(written(), 12);
    // The ramp starts at level 10 when the target is higher, here 12.
    driver->BeginSpeedRamp();
    std::vector<int> levels{written()};
    for (int tick = 0; tick < 4; ++tick) {
        const int before = writes();
        driver->StepSpeedRamp();
        if (writes() != before)
            levels.push_back(written());
    }
    // Begin writes 10, and three of the four ticks write: 11, 12 and 12 once more. A tick that
    // finds the ramp finished writes nothing.
    EXPECT_EQ(levels, (std::vector<int>{10, 11, 12, 12}));
    EXPECT_FALSE(driver->RampOn.load());
    EXPECT_EQ(card->OutputPort(0x236) & 0xF0, 0x30);

    // Level 15 takes five ticks; a stop in between puts the target level back.
    driver->SetSpeed(15);
    driver->BeginSpeedRamp();
    EXPECT_EQ(written(), 10);
    driver->StepSpeedRamp();
    driver->StepSpeedRamp();
    EXPECT_EQ(written(), 12);
    // Without this the register would stay at the level the ramp had reached, 12, and a later
    // motion would run slower than the target of 15.
    driver->Stop();
    EXPECT_EQ(written(), 15);
    EXPECT_FALSE(driver->RampOn.load());
    EXPECT_EQ(driver->RampLevel.load(), 0);

    // Slow levels and a switched-off ramp start at their own level.
    driver->SetSpeed(7);
    driver->BeginSpeedRamp();
    // 7 is below the ramp's start level of 10, and starting at 10 would be faster than asked for.
    EXPECT_EQ(written(), 7);
    SetMoveSpeedUp(false);
    driver->SetSpeed(14);
    driver->BeginSpeedRamp();
    EXPECT_EQ(written(), 14);
    EXPECT_FALSE(driver->RampOn.load());
    const int before = writes();
    driver->StepSpeedRamp();
    // With no ramp running a tick leaves the register alone, so the caller may go on ticking.
    EXPECT_EQ(writes(), before);

    // Out-of-range levels are held at the ends.
    driver->SetSpeed(40);
    EXPECT_EQ(driver->TargetLevel.load(), 15);
    driver->SetSpeed(-3);
    EXPECT_EQ(driver->TargetLevel.load(), 0);
}

TEST_F(WdmDriverThreadTest, MoveStartsTheRampAndRestartRewritesTheSpeed) {
    openSimulated();
    SetMoveSpeedUp(true);
    driver->SetSpeed(15);
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(10, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(1));
    // The move itself was over at once, but the ramp goes on only by StepSpeedRamp, which is not
    // called here; the level is still the starting 10 of 15.
    EXPECT_TRUE(driver->RampOn.load());
    EXPECT_EQ(15 - (card->OutputPort(0x236) & 0x0F), 10);

    ASSERT_TRUE(driver->WritePort(0x236, 0x35, 1));
    ASSERT_TRUE(driver->WritePort(0x236, 0x00, 0)); // the card lost it, the shadow kept it
    driver->RestartMotion();
    // The value comes from the shadow, the driver's record of what the port should hold. The mode
    // and the open gate below show that the motion is set going again too.
    EXPECT_EQ(card->OutputPort(0x236), 0x35);
    EXPECT_EQ(card->MotionMode(), 1);
    EXPECT_TRUE(card->MotionGate());
}

// ---- Inside a command ----------------------------------------------------------------------

TEST_F(WdmDriverThreadTest, MoveAndWaitAnswersAndPostsFailures) {
    openSimulated();
    // Runs on the calling thread and answers through its result. An empty move counts as done, and
    // success posts nothing, as the count of 0 events shows.
    EXPECT_TRUE(driver->MoveAndWait(MakeAxisCoor(0, 0, 0, 0, 0), skEdge, false));
    EXPECT_TRUE(driver->MoveAndWait(MakeAxisCoor(20, 30, 0, 0, 0), skEdge, true));
    EXPECT_EQ(card->Position(), MakeAxisCoor(20, 30, 0, 0, 0));
    EXPECT_EQ(card->MotionMode(), 4);
    EXPECT_EQ(events.Count(), 0u);
    card->ScriptStatus(36, 2);
    // The scripted status 36 ends the motion after 2 units. The failure is posted with the kind
    // that the caller passed in, skEdge.
    EXPECT_FALSE(driver->MoveAndWait(MakeAxisCoor(20, 0, 0, 0, 0), skEdge, false));
    EXPECT_EQ(events.Events(), (std::vector<TMachineEvent>{{evTouch, skEdge}}));
    // PostStatus picks the kind itself: skMove outside a cut and skCut while one runs.
    driver->PostStatus(evBeyondWorkArea);
    SetCutRunning(true);
    driver->PostStatus(evMoveEnd);
    EXPECT_EQ(events.Events().back(), (TMachineEvent{evMoveEnd, skCut}));
    EXPECT_EQ(events.Events()[1], (TMachineEvent{evBeyondWorkArea, skMove}));
}

// ---- Lifetime ------------------------------------------------------------------------------

TEST_F(WdmDriverThreadTest, DestroyingTheDriverJoinsItsThread) {
    TTestClock clock;
    TScopedClock scoped(clock);
    // Suspended after a command.
    openSimulated();
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(10, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(events.WaitForCount(1));
    ASSERT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
    // The thread is suspended here. It has to be woken to see that it must end, or the join would
    // never return.
    driver.reset();

    // Waiting for a motion that never ends.
    driver = std::make_unique<TWdmDriver>();
    openSimulated();
    useClockedCard();
    ASSERT_TRUE(driver->StartMove(MakeAxisCoor(10000, 0, 0, 0, 0), false, false));
    ASSERT_TRUE(waitForMotion());
    // The clock stands still, so the motion never signals its end. Destruction itself has to break
    // the thread's wait.
    driver.reset();

    // Never started.
    driver = std::make_unique<TWdmDriver>();
    driver.reset();
    // The one event is from the first move. The move cut off by the destruction posts nothing to a
    // window that may be closing.
    EXPECT_EQ(events.Count(), 1u);
}

} // namespace
