// The driver's set-up commands on the simulated card with the test clock: edge find, centring on
// one axis and in a bore, and the zero searches with their stops.
#include "machine/WdmDriver.h"

#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/GlobalSettings.h"
#include "machine/LogUnit.h"
#include "machine/MachineEvents.h"
#include "machine/MachineState.h"
#include "machine/SimulatedCard.h"
#include "machine/UserCoor.h"
#include "platform/Clock.h"
#include "platform/MachineEvent.h"

#include "HookedCard.h"
#include "common/Eventually.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Records the events and lets a test act on one as it arrives (on the poster's thread).
class TActingEventTarget : public TRecordingEventTarget {
public:
    // The event is recorded first and the action is then copied under the lock but called outside
    // it, so an action may itself set another action without blocking on the mutex.
    void PostEvent(int code, intptr_t value) override {
        TRecordingEventTarget::PostEvent(code, value);
        std::function<void(int code)> onPost;
        {
            std::lock_guard<std::mutex> lock(onPostMutex_);
            onPost = onPost_;
        }
        if (onPost)
            onPost(code);
    }
    // The poster reads the action after its record: a test that saw the event may change it meanwhile.
    void SetOnPost(std::function<void(int code)> action) {
        std::lock_guard<std::mutex> lock(onPostMutex_);
        onPost_ = std::move(action);
    }

private:
    std::mutex onPostMutex_;
    std::function<void(int code)> onPost_;
};

// Serves both as the record of an X move and as an expected position with only X away from zero.
TAxisCoor xMove(int32_t x) {
    return MakeAxisCoor(x, 0, 0, 0, 0);
}

class WdmDriverSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearEventLog();
        // These switches and the frame live outside the driver and outlast a test, so each test
        // puts them into a known state before the driver is built.
        SetCutRunning(false);
        SetMoveSpeedUp(false);
        globaldata::AppInformation.MachineType = 0;
        SetCurrentUserCoor(1);
        SetUserRotateOn(1, false);
        SetUserRotateAngle(1, 0);
        // COM1 points at a path that does not exist, which keeps the driver away from a real
        // serial port of the machine running the tests.
        folder.Write("JQVidu.ini", "[Ports]\nCOM1=" + folder.File("no-such-port") + "\n");
        driver = std::make_unique<TWdmDriver>();
        driver->MainWindow = &events;
        auto owned = std::make_unique<THookedCard>();
        // The raw pointer is taken before ownership moves into the driver. It is valid only as
        // long as that driver lives and keeps this card.
        card = owned.get();
        ASSERT_TRUE(driver->Open(folder.Path(), std::move(owned)));
        ASSERT_TRUE(driver->SendEventHandle());
    }
    void TearDown() override {
        // The driver goes first, so nothing of it is still running when the frame and the machine
        // type are put back.
        driver.reset();
        SetUserRotateOn(1, false);
        SetUserRotateAngle(1, 0);
        globaldata::AppInformation.MachineType = 0;
        ClearEventLog();
    }
    // Takes the events of the command once it ended: a Z move of 0, refused at once, marks the end
    // of what the command posted.
    std::vector<TMachineEvent> finish() {
        EXPECT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
        // Read before the marker command below is started, since that command may set Status anew.
        endStatus = driver->Status.load();
        // A driver that was not opened refuses the Z move with the no-power event instead, so the
        // marker to wait for depends on whether a card is there.
        const TMachineEvent sentinel =
            driver->IsOpen() ? TMachineEvent{evMoveEnd, skZMove} : TMachineEvent{evNoPower, skMove};
        EXPECT_TRUE(driver->StartZMove(0, false));
        // Being idle does not yet mean that the posted events have arrived, so this waits until
        // the marker is the last one recorded.
        EXPECT_TRUE(eventually([&] {
            const std::vector<TMachineEvent> all = events.Events();
            return !all.empty() && all.back() == sentinel;
        }));
        EXPECT_TRUE(driver->WaitUntilIdle(WaitBoundMs));
        std::vector<TMachineEvent> all = events.Events();
        events.Clear(); // taken: the next command's events start afresh
        // If the wait above ran out, the list may be empty, and pop_back on an empty vector is
        // undefined.
        if (!all.empty())
            all.pop_back();
        return all;
    }
    // Every end of a zero search leaves the limit check on and no zero signal watched.
    void expectZeroSearchEnded() {
        EXPECT_TRUE(card->LimitCheck());
        EXPECT_EQ(card->ZeroAxis(), TAxisCoor{});
    }

    // Members are destroyed in reverse order, so the clock, declared first, outlives the driver
    // whose pauses it counts.
    TTestClock clock;
    TScopedClock scopedClock{clock};
    int32_t endStatus = 0; // the driver's Status when the command ended
    TTempFolder folder;
    TActingEventTarget events; // outlives the driver
    std::unique_ptr<TWdmDriver> driver;
    // Owned by the driver: it dangles once the driver is reset or replaced, until SetUp assigns it
    // again.
    THookedCard *card = nullptr;
};

// ---- Record builders -----------------------------------------------------------------------

TEST(SetupRecordTest, AxisRecordsAndSpread) {
    EXPECT_EQ(AxisMoveRecord(0, -7), xMove(-7));
    EXPECT_EQ(AxisMoveRecord(3, 9), MakeAxisCoor(0, 0, 0, 9, 0));
    // Z is entered with its sign changed. INT32_MIN has no positive counterpart in 32 bits, so it
    // is held at INT32_MAX.
    EXPECT_EQ(AxisMoveRecord(4, -2000000), MakeAxisCoor(0, 0, 0, 0, 2000000));
    EXPECT_EQ(AxisMoveRecord(4, INT32_MIN), MakeAxisCoor(0, 0, 0, 0, INT32_MAX));
    // Axis number 5 falls back to the X field in a move record, while 6 gives an empty one.
    EXPECT_EQ(AxisMoveRecord(5, 12), xMove(12));
    EXPECT_EQ(AxisMoveRecord(6, 12), TAxisCoor{});
    // Unlike the move record, the flag record keeps the sign for Z and has nothing for number 5.
    EXPECT_EQ(AxisFlagRecord(4, 1), MakeAxisCoor(0, 0, 0, 0, 1));
    EXPECT_EQ(AxisFlagRecord(5, 1), TAxisCoor{});
    EXPECT_EQ(MaxDifference3(1000, 1003, 1001), 3);
    EXPECT_EQ(MaxDifference3(-5, 9, 0), 14);
    // The largest spread is 4294967295, which fits no int32_t; hence the 64-bit result.
    EXPECT_EQ(MaxDifference3(INT32_MIN, INT32_MAX, 0), int64_t(UINT32_MAX));
}

// ---- Edge find -----------------------------------------------------------------------------

TEST_F(WdmDriverSetupTest, EdgeFindTakesTheMeanOfThreeContacts) {
    // One case is a whole edge find: a fast approach, then up to `repeat` passes of three slow
    // contacts each. A pass whose spread is within the tolerance ends the find; the axis then goes
    // to the mean contact, less the back distance.
    struct TCase {
        const char *name;
        int axis, direction;
        int32_t edge;
        std::vector<int32_t> offsets; // the fast approach's contact first
        int tolerance, repeat;
        int32_t back;
        // finalMove is relative to the last contact, end is the absolute position, and alignError
        // is what the driver reports afterwards.
        int32_t finalMove, end, alignError;
    };
    // First case: contacts 1000, 1003 and 1001 have the mean 3004 / 3 = 1001 and the spread 3.
    // Backing off 20 gives 981, which is -20 from the last contact at 1001. Last case: offsets
    // count along the approach, so the contacts are -500, -501 and -500; -1501 / 3 truncates to
    // -500 and the axis ends at -450, where rounding down would give -451. When no pass is good
    // enough the reported error is 20, not the last spread of 2.
    const TCase cases[] = {
        {"contacts 1000, 1003, 1001", 0, 0, 1000, {0, 0, 3, 1}, 3, 1, 20, -20, 981, 3},
        {"spreads 5, 4, 2: the third pass",
         0,
         0,
         1000,
         {0, 0, 5, 0, 0, 4, 0, 0, 2, 0},
         3,
         3,
         20,
         -20,
         980,
         2},
        {"no pass within the tolerance: the last one's mean",
         0,
         0,
         1000,
         {0, 0, 3, 0, 0, 2, 1},
         0,
         2,
         20,
         -20,
         981,
         20},
        {"minus direction on Y", 1, 1, -500, {0, 0, 0, 0}, 3, 1, 50, 50, -450, 0},
        {"mean truncated toward zero", 1, 1, -500, {0, 0, 1, 0}, 3, 1, 50, 50, -450, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        events.Clear();
        // The card is shared by the cases and stands where the previous one ended, so both axes go
        // back to 0 before the edge is placed.
        card->SetPositionDirect(AxisX, 0);
        card->SetPositionDirect(AxisY, 0);
        // Direction 0 approaches toward plus and 1 toward minus, and the side of the edge has to
        // match.
        card->SetWorkEdge(c.axis, c.edge, c.direction == 0 ? 1 : -1);
        card->SetContactOffsets(c.offsets);
        ASSERT_TRUE(driver->StartAlign(uint8_t(c.axis), uint8_t(c.direction), c.tolerance, c.repeat, c.back));
        EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evAlignEnd, skEdge}}));
        // The Z move that finish() uses as a marker is refused before it reaches the card, so the
        // last move sent is still the final one of the edge find.
        EXPECT_EQ(AxisCoorFromBytes(card->LastInput(IOCTL_SEND_MOVE).data()),
                  AxisMoveRecord(c.axis, c.finalMove));
        EXPECT_EQ(card->Position(c.axis), c.end);
        EXPECT_EQ(card->Position(1 - c.axis), 0);
        EXPECT_EQ(driver->GetAlignError(), c.alignError);
        EXPECT_EQ(endStatus, 101);
        EXPECT_FALSE(card->TouchStop());
        // One contact of the fast approach plus three for each pass. Every case uses up its
        // passes, so the count also shows that the third pass of the second case was really
        // needed.
        EXPECT_EQ(card->ContactCount(), 1 + 3 * c.repeat);
    }
    // 300 ms after each of the six phases of every pass, on the test clock.
    EXPECT_EQ(clock.SleptTotal(), 300u * 6 * (1 + 3 + 2 + 1 + 1));
}

TEST_F(WdmDriverSetupTest, EdgeFindRefusalsAndFailures) {
    // Touching at the start: no motion at all.
    card->SetWorkEdge(AxisX, 0, 1);
    ASSERT_TRUE(driver->StartAlign(0, 0, 3, 1, 20));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evTouch, skEdge}}));
    EXPECT_EQ(endStatus, 36);
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 0);

    // No edge before the switch: the approach's status is posted.
    events.Clear();
    card->ClearWorkEdge();
    // With the edge removed, the approach toward minus has only the switch at -3000 to stop it.
    // The event keeps the edge-find kind, although a limit ended the motion.
    card->SetLimitSwitches(AxisX, -3000, 3000);
    ASSERT_TRUE(driver->StartAlign(0, 1, 3, 1, 20));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evLimitMinusX, skEdge}}));
    EXPECT_EQ(card->Position(AxisX), -3000);

    // A tolerance of 300 um is held at 255, a repeat of 11 becomes 1; other axes are refused.
    card->SetWorkEdge(AxisY, 100, 1);
    ASSERT_TRUE(driver->StartAlign(1, 0, 300, 11, 20));
    // The events do not matter here; waiting for the end keeps this command from overlapping the
    // checks and the next start.
    finish();
    EXPECT_EQ(driver->Tolerance.load(), 255);
    EXPECT_EQ(driver->RepeatCount.load(), 1);
    // The refusal comes from the start call itself, so there is no command to wait for and no
    // event.
    EXPECT_FALSE(driver->StartAlign(2, 0, 3, 1, 20));
}

TEST_F(WdmDriverSetupTest, StopsDuringAnEdgeFind) {
    // The stop arrives while the named motion is armed.
    struct TCase {
        const char *name;
        TAxisCoor move;
        std::vector<TMachineEvent> expected;
    };
    // The record alone tells the phases apart: 2000000 is the fast approach, -1 a step, -20 the
    // back-off and -21 the final move. A stopped fast approach posts nothing, whereas a stop in
    // the middle of the contacts is reported as a touch.
    const TCase cases[] = {
        {"fast approach", xMove(2000000), {}},
        {"stepping", xMove(-1), {{evTouch, skEdge}}},
        {"back-off", xMove(-20), {{evTouch, skEdge}}},
        // StopAlign leaves Status 0.
        {"final move", xMove(-21), {{0, skEdge}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        events.Clear();
        card->SetPositionDirect(AxisX, 0);
        card->SetWorkEdge(AxisX, 1000, 1);
        // With the contacts 1000, 1001 and 1002 the target is 1001 - 20 = 981, and from 1002 that
        // is -21. Contacts that all agree would make the final move -20 as well, and the hook
        // could not tell it from a back-off.
        card->SetContactOffsets({0, 0, 1, 2}); // mean 1001, last 1002: the final move is -21
        card->AfterSending(IOCTL_SEND_MOVE, c.move, [this] { driver->StopAlign(); });
        ASSERT_TRUE(driver->StartAlign(0, 0, 3, 1, 20));
        EXPECT_EQ(finish(), c.expected);
        EXPECT_FALSE(card->IsMoving());
        EXPECT_FALSE(card->TouchStop());
    }
}

TEST_F(WdmDriverSetupTest, StopOfAWaitingApproachPostsNothing) {
    // Here a move takes time on the test clock instead of ending at once, so the approach is
    // really under way when the stop arrives.
    card->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    card->SetWorkEdge(AxisY, 90000, 1);
    ASSERT_TRUE(driver->StartAlign(1, 0, 3, 1, 20));
    // Both conditions are needed: the card must be in motion and the driver waiting for it, or the
    // clock would be advanced before there is anything to move.
    ASSERT_TRUE(eventually([&] { return driver->Waiting.load() && card->IsMoving(); }));
    clock.Advance(10);
    card->Poll();
    EXPECT_EQ(card->Position(AxisY), 1000); // half-way there
    driver->StopAlign();
    EXPECT_TRUE(finish().empty());
    EXPECT_FALSE(card->IsMoving());
}

TEST_F(WdmDriverSetupTest, RotatedFrameApproachesAlongTheRotatedAxis) {
    // Turned by 90 degrees, the approach along X runs along Y of the machine, which is why the
    // edge is set on Y although axis 0 is asked for.
    SetUserRotateAngle(1, 90);
    SetUserRotateOn(1, true);
    card->SetWorkEdge(AxisY, 1000, 1);
    card->SetContactOffsets({0, 0, 3, 0});
    ASSERT_TRUE(driver->StartAlign(0, 0, 3, 1, 20));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evAlignEnd, skEdge}}));
    EXPECT_EQ(card->Position(), MakeAxisCoor(0, 981, 0, 0, 0)); // mean 1001, 20 back
    // With rotation on, no part of the edge find may use the plain move request, or the axis would
    // leave the turned direction.
    EXPECT_EQ(card->CallCount(IOCTL_SEND_MOVE), 0);
    EXPECT_GT(card->CallCount(IOCTL_SEND_ROTATED_MOVE), 40);
    EXPECT_EQ(card->MotionMode(), 4);
    EXPECT_EQ(driver->GetAlignError(), 3);
}

// ---- Centring ------------------------------------------------------------------------------

TEST_F(WdmDriverSetupTest, MiddleOfTwoEdges) {
    // The first edge is taken toward minus at -5 and the second toward plus at 4. The sum of -1
    // halves to 0 by integer division, where rounding down would give -1, and the back distance of
    // 0 makes the last move start right at the second contact.
    card->SetWorkEdge(AxisX, -5, -1);
    card->AddWorkEdge(AxisX, 4, 1);
    ASSERT_TRUE(driver->StartMiddle(0, 1, 1, 3, 0));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evMiddleEnd, skMiddle}}));
    // mid = (-5 + 4) / 2 = 0, reached from the second edge at 4.
    EXPECT_EQ(AxisCoorFromBytes(card->LastInput(IOCTL_SEND_MOVE).data()), xMove(-4));
    EXPECT_EQ(card->Position(AxisX), 0);
    EXPECT_EQ(endStatus, 104);
}

TEST_F(WdmDriverSetupTest, CentreOfABore) {
    card->ClearWorkEdge();
    card->AddWorkBore(300, -200, 5000);
    // The start is 700 and 900 off the centre, so the result can't be right just because the axes
    // never left it.
    card->SetPositionDirect(AxisX, 1000);
    card->SetPositionDirect(AxisY, 700);
    ASSERT_TRUE(driver->StartCentre(0, 0, 2, 0, 100));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evCenterEnd, skCenter}}));
    EXPECT_EQ(card->Position(), MakeAxisCoor(300, -200, 0, 0, 0));
    EXPECT_EQ(endStatus, 105);
    // Four edge finds, each with one fast contact and a single pass of three.
    EXPECT_EQ(card->ContactCount(), 4 * 4);

    // A failed edge find has posted its own end: the centring posts nothing more.
    events.Clear();
    // X 5300 is the centre 300 plus the radius 5000, so the wire touches the wall at the start and
    // the first edge find refuses to move.
    card->SetPositionDirect(AxisX, 5300);
    card->SetPositionDirect(AxisY, -200);
    ASSERT_TRUE(driver->StartCentre(0, 0, 1, 0, 100));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evTouch, skEdge}}));
}

// ---- Zero search ---------------------------------------------------------------------------

TEST_F(WdmDriverSetupTest, ZeroSearches) {
    // `machine` prepares the card for a case and `check`, which may be null, looks at it after the
    // end. The code picks the axis: 0 is X, 1 Y, 2 U and 4 Z.
    struct TCase {
        const char *name;
        int code;
        std::function<void(TSimulatedCard &)> machine;
        std::vector<TMachineEvent> expected;
        std::function<void(const TSimulatedCard &)> check;
    };
    auto xMark = [](TSimulatedCard &c) {
        c.SetLimitSwitches(AxisX, -50000, 50000);
        c.SetZeroSignal(AxisX, -47000);
    };
    // X and Y run onto the minus switch and look for the mark on the way back. Without a mark X
    // gives up at -45000, 5000 from its switch, so one at 3000 is found. Y reaches further: a mark
    // 29000 away is found and one 30001 away is not. Z needs no mark; it runs to the plus switch
    // at 20000 and ends 500 before it, at 19500.
    const TCase cases[] = {
        {"X, mark within the search distance",
         0,
         xMark,
         {{evZeroDone, skZero}},
         [](const TSimulatedCard &c) { EXPECT_EQ(c.Position(AxisX), -47000); }},
        {"X, no mark",
         0,
         [](TSimulatedCard &c) { c.SetLimitSwitches(AxisX, -50000, 50000); },
         {{evZeroNotFound, skZero}},
         [](const TSimulatedCard &c) { EXPECT_EQ(c.Position(AxisX), -45000); }},
        {"Y, mark beyond the search distance and its offset",
         1,
         [](TSimulatedCard &c) {
             c.SetLimitSwitches(AxisY, -50000, 50000);
             c.SetZeroSignal(AxisY, -50000 + 30001);
         },
         {{evZeroNotFound, skZero}},
         nullptr},
        {"Y, mark within the Y offset",
         1,
         [](TSimulatedCard &c) {
             c.SetLimitSwitches(AxisY, -50000, 50000);
             c.SetZeroSignal(AxisY, -50000 + 29000);
         },
         {{evZeroDone, skZero}},
         [](const TSimulatedCard &c) { EXPECT_EQ(c.Position(AxisY), -21000); }},
        {"motor error",
         0,
         [](TSimulatedCard &c) { c.SetMotorState(3); },
         {{evMotorErrorU, skZero}},
         [](const TSimulatedCard &c) { EXPECT_EQ(c.CallCount(IOCTL_SEND_MOVE), 0); }},
        {"U with the UV protection open",
         2,
         [](TSimulatedCard &c) { c.SetUVProtectOpen(true); },
         {{evUVProtect, skMove}},
         [](const TSimulatedCard &c) { EXPECT_EQ(c.CallCount(IOCTL_SEND_MOVE), 0); }},
        {"no switch: the first run ends otherwise",
         0,
         [](TSimulatedCard &c) { c.ScriptStatus(16, 10); },
         {{evOverloadX, skZero}},
         nullptr},
        {"Z by its switch",
         4,
         [](TSimulatedCard &c) { c.SetLimitSwitches(AxisZ, -90000, 20000); },
         {{evZeroDone, skZero}},
         [](const TSimulatedCard &c) { EXPECT_EQ(c.Position(AxisZ), 19500); }},
        {"Z switch releasing late",
         4,
         [](TSimulatedCard &c) {
             c.SetLimitSwitches(AxisZ, -90000, 20000);
             // A release value of 2500 ends as not found and 900 in the next case as done, so the
             // check allows some delay but not an unlimited one.
             c.SetLimitRelease(AxisZ, 2500);
         },
         {{evZeroNotFound, skZero}},
         nullptr},
        {"Z switch releasing in time",
         4,
         [](TSimulatedCard &c) {
             c.SetLimitSwitches(AxisZ, -90000, 20000);
             c.SetLimitRelease(AxisZ, 900);
         },
         {{evZeroDone, skZero}},
         nullptr},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The old driver is dropped before the events are cleared, so it can't post into the next
        // case. SetUp then builds a new driver and card, because switches, motor state and
        // scripted statuses would stay on the old card.
        driver = nullptr;
        events.Clear();
        SetUp();
        c.machine(*card);
        // Forgets what was recorded before the search, so the list compared below holds only the
        // search's own switching.
        card->LimitChecks.clear();
        // Looked at from the card, not after the start: a command that ends at once may be over
        // before this thread runs again.
        std::optional<bool> checkAtFirstMove;
        card->AfterMoves(1, [&] { checkAtFirstMove = card->LimitCheck(); });
        ASSERT_TRUE(driver->StartZeroSearch(uint8_t(c.code)));
        EXPECT_EQ(finish(), c.expected);
        // Off for the whole search (the axes may run onto their switches), on again at its end.
        EXPECT_EQ(card->LimitChecks, (std::vector<bool>{false, true}));
        // The cases refused for a motor error or the open UV protection send no move, so the hook
        // never ran and the value stays empty. In the others the limit check must already be off
        // at the first move; otherwise running onto a switch would count as a failure.
        EXPECT_EQ(checkAtFirstMove, card->Moves.empty() ? std::nullopt : std::optional<bool>(false));
        expectZeroSearchEnded();
        if (c.check)
            c.check(*card);
    }
}

TEST_F(WdmDriverSetupTest, ZeroSearchSettingsAndMachineTypes) {
    // Written after the driver was opened, yet the searches below follow these values, so they are
    // not fixed at opening.
    folder.Write("JQVidu.ini", "[Zero]\nSearchDist=1000\nXZeroCoor=500\nBackDisk=50\nUVBackDist=700\n");
    card->SetLimitSwitches(AxisX, -50000, 50000);
    // X may look 1000 + 500 = 1500 from the switch at -50000, so an unsuccessful search ends at
    // -48500. The second mark, at -48700, is 1300 away and is found.
    card->SetZeroSignal(AxisX, -48400); // 1600 from the switch: beyond 1000 + 500
    ASSERT_TRUE(driver->StartZeroSearch(0));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evZeroNotFound, skZero}}));
    EXPECT_EQ(card->Position(AxisX), -48500);

    events.Clear();
    card->SetZeroSignal(AxisX, -48700);
    ASSERT_TRUE(driver->StartZeroSearch(0));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evZeroDone, skZero}}));
    EXPECT_EQ(card->Position(AxisX), -48700);

    // U on a machine of type 5 or above is found by its switch, backed off by UVBackDist.
    events.Clear();
    globaldata::AppInformation.MachineType = 5;
    // No zero mark is set for U; the end position is the switch plus the distance, -30000 + 700 =
    // -29300.
    card->SetLimitSwitches(AxisU, -30000, 30000);
    ASSERT_TRUE(driver->StartZeroSearch(2));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evZeroDone, skZero}}));
    EXPECT_EQ(card->Position(AxisU), -29300);
    expectZeroSearchEnded();

    // Codes without a search of their own are refused by the start call, so no event follows.
    EXPECT_FALSE(driver->StartZeroSearch(6));
    EXPECT_FALSE(driver->StartZeroSearch(13));
}

// The card of the settings file (the trial machine) has zero marks that zero verification finds.
TEST_F(WdmDriverSetupTest, TheCardOfTheSettingsHasZeroMarksTheSearchFinds) {
    // The travel limits are global. The destructor puts them back even when a failed ASSERT leaves
    // the test early.
    struct TTravelGuard {
        TAxisCoor back = globaldata::TravelBack, forward = globaldata::TravelFor;
        ~TTravelGuard() { globaldata::TravelBack = back, globaldata::TravelFor = forward; }
    } const travelGuard;
    globaldata::TravelBack = MakeAxisCoor(0, 0, 0, 0, 0);
    globaldata::TravelFor = MakeAxisCoor(250000, 320000, 0, 0, 0);
    // The first case has marks at the given zero coordinates. In the second, 0 and 400000 do not
    // lie inside the travels of 250000 and 320000, so both marks move to 2500. In the last, 60000
    // is too far from the switch to be found, and -5 lies outside the travel.
    struct TCase {
        const char *name;
        std::string settings;
        int32_t markX, markY; // where the searches end; 0: not found
    } const cases[] = {
        {"the marks at the zero coordinates", "[Zero]\nXZeroCoor=2000\nYZeroCoor=25000\n", 2000, 25000},
        {"without them, just inside the back end", "[Zero]\nXZeroCoor=0\nYZeroCoor=400000\n", 2500, 2500},
        {"set marks", "[Device]\nZeroMarkX=4000\nZeroMarkY=12000\n", 4000, 12000},
        {"a mark beyond the search distance", "[Device]\nZeroMarkX=60000\nZeroMarkY=-5\n", 0, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // This also destroys the fixture's card, so from here on `card` must not be used; the test
        // works with `simulated` instead. The settings are rewritten while no driver is open,
        // since opening builds the card from them.
        driver.reset();
        events.Clear();
        folder.Write("JQVidu.ini", "[Ports]\nCOM1=" + folder.File("no-such-port") +
                                       "\n[Device]\nSimulated=1\nSimulatedSwitches=1\n" + c.settings);
        driver = std::make_unique<TWdmDriver>();
        driver->MainWindow = &events;
        ASSERT_TRUE(driver->Open(folder.Path()));
        ASSERT_TRUE(driver->SendEventHandle());
        auto *simulated = dynamic_cast<TSimulatedCard *>(driver->Device());
        ASSERT_NE(simulated, nullptr);
        // Both axes start well inside the travel, away from the switch and the marks, so each
        // search has to make its full run.
        simulated->SetPositionDirect(AxisX, 100000);
        simulated->SetPositionDirect(AxisY, 100000);
        for (int axis : {AxisX, AxisY}) {
            const int32_t mark = axis == AxisX ? c.markX : c.markY;
            ASSERT_TRUE(driver->StartZeroSearch(uint8_t(axis)));
            EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{mark ? evZeroDone : evZeroNotFound, skZero}}))
                << axis;
            if (mark) {
                EXPECT_EQ(simulated->Position(axis), mark) << axis;
            }
        }
    }
}

// Code 14 runs Y, X, Y and X as one command. Four searches succeed, but the end is posted a single
// time.
TEST_F(WdmDriverSetupTest, BothAxesSearchYXYXAndPostOnce) {
    card->SetLimitSwitches(AxisX, -50000, 50000);
    card->SetLimitSwitches(AxisY, -60000, 60000);
    card->SetZeroSignal(AxisX, -46000);
    card->SetZeroSignal(AxisY, -40000);
    ASSERT_TRUE(driver->StartZeroSearch(14));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evZeroDone, skZero}}));
    const TAxisCoor x = AxisFlagRecord(0, 1), y = AxisFlagRecord(1, 1), none{};
    // Each search watches its axis twice (search and fine search) and stops watching between.
    EXPECT_EQ(card->ZeroAxes, (std::vector<TAxisCoor>{y, none, y, x, none, x, y, none, y, x, none, x, none}));
    EXPECT_EQ(card->Position(), MakeAxisCoor(-46000, -40000, 0, 0, 0));
    expectZeroSearchEnded();

    // A failed first search ends the whole command.
    events.Clear();
    card->ZeroAxes.clear();
    // The mark is now 50000 from the Y switch at -60000, out of reach, so X is never watched.
    card->SetZeroSignal(AxisY, -10000);
    ASSERT_TRUE(driver->StartZeroSearch(14));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evZeroNotFound, skZero}}));
    EXPECT_EQ(card->ZeroAxes, (std::vector<TAxisCoor>{y, none}));
}

TEST_F(WdmDriverSetupTest, StopsOfAZeroSearchPostNothing) {
    const struct {
        const char *name;
        int code;
        // The exact record names the phase in which the stop arrives. The cases can share one card
        // because each search begins with its own run to the switch, wherever the last one was
        // stopped.
        TAxisCoor move;
    } cases[] = {
        {"run to the switch", 0, xMove(-2000000)},
        {"search", 0, xMove(5000)},
        {"back-off", 0, xMove(-200)},
        {"fine search", 0, xMove(400)},
        {"Z check move", 4, MakeAxisCoor(0, 0, 0, 0, 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        events.Clear();
        card->SetLimitSwitches(AxisX, -50000, 50000);
        card->SetLimitSwitches(AxisZ, -90000, 20000);
        card->SetZeroSignal(AxisX, -47000);
        card->AfterSending(IOCTL_SEND_MOVE, c.move, [this] { driver->StopZeroSearch(); });
        ASSERT_TRUE(driver->StartZeroSearch(uint8_t(c.code)));
        EXPECT_TRUE(finish().empty());
        // A stopped search posts nothing, but it still has to switch the limit check on again, or
        // later moves would run without it.
        expectZeroSearchEnded();
    }
}

TEST_F(WdmDriverSetupTest, AAxisZeroSearch) {
    // The zero signal comes after 3000 ms of test clock time. The upper bound of 3200 below leaves
    // 200 ms for the driver's polling, and the end is posted with the Z move kind, not the zero
    // kind.
    card->SetAZeroDelay(3000);
    const uint32_t start = GetTickCount();
    ASSERT_TRUE(driver->StartZeroSearch(5));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evZeroDone, skZMove}}));
    EXPECT_GE(GetTickCount() - start, 3000u);
    EXPECT_LT(GetTickCount() - start, 3200u);
    // Bit 0x40 is set while the search runs, as the second half of the test shows, and has to be
    // cleared on both ways out.
    EXPECT_EQ(card->OutputPort(0x22C) & 0x40, 0);
    EXPECT_EQ(card->Position(TSimulatedCard::AxisA), 0);
    expectZeroSearchEnded();

    // It polls until stopped: the stop is reported.
    events.Clear();
    // So long a delay that the search can end only by the stop.
    card->SetAZeroDelay(0x7FFFFFFF);
    ASSERT_TRUE(driver->StartZeroSearch(5));
    // Waits until the search has set its output bit; an earlier stop could arrive before there is
    // anything to stop.
    ASSERT_TRUE(eventually([&] { return (card->OutputPort(0x22C) & 0x40) != 0; }));
    driver->StopZeroSearch();
    // In contrast to the searches of the other axes, a stopped A search does post an event.
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evCutStopped, skZMove}}));
    EXPECT_EQ(card->OutputPort(0x22C) & 0x40, 0);
    EXPECT_EQ(endStatus, 0);
    expectZeroSearchEnded();
}

TEST_F(WdmDriverSetupTest, WithoutACardTheZeroSearchReportsTheMotorState) {
    // Replacing the driver destroys the opened one together with its card. The new one is never
    // opened, so finish() waits for the no-power marker.
    driver = std::make_unique<TWdmDriver>();
    driver->MainWindow = &events;
    ASSERT_TRUE(driver->StartZeroSearch(0));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evNoPower, skZero}}));
}

// ---- Move script ---------------------------------------------------------------------------

TEST_F(WdmDriverSetupTest, MoveScriptStepsItsAxisThroughMovesAndPauses) {
    // The 0.5 stands before any axis heading and moves nothing. Under [X, 1.5 is in millimetres
    // and becomes a step of 1500, and P2 is a pause of 2 seconds, posted as 2000. Under [Y, -0.001
    // becomes a step of -1.
    folder.Write("laser.txt", "0.5\r\n[X\r\n1.5\r\nP2\r\n[Y\r\n-0.001\r\n");
    std::vector<bool> watchArmed;
    // Looked at while the move is being sent, since the watch is armed only for the time of the
    // script. The vector is read after finish(), when the command can no longer write to it.
    card->AfterSending(IOCTL_SEND_MOVE, xMove(1500), [&] { watchArmed.push_back(IsCoorWatchArmed()); });
    ASSERT_TRUE(driver->StartMoveScript(folder.File("laser.txt"), 0));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{
                            {evScriptStep, 1500}, {evScriptPause, 2000}, {evMeasureEnd, skScript}}));
    EXPECT_EQ(clock.SleptTotal(), 2000u);
    EXPECT_EQ(card->Position(), xMove(1500));
    EXPECT_EQ(watchArmed, std::vector<bool>{true});
    EXPECT_FALSE(IsCoorWatchArmed());

    // Run for Y only the Y step moves; a file without a line for the axis ends at once.
    events.Clear();
    // The pause belongs to the X part and is left out as well. X keeps the 1500 of the first run,
    // because the steps are relative and the card is the same.
    ASSERT_TRUE(driver->StartMoveScript(folder.File("laser.txt"), 1));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evScriptStep, -1}, {evMeasureEnd, skScript}}));
    EXPECT_EQ(card->Position(), MakeAxisCoor(1500, -1, 0, 0, 0));
    events.Clear();
    ASSERT_TRUE(driver->StartMoveScript(folder.File("laser.txt"), 4));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evMeasureEnd, skScript}}));
}

TEST_F(WdmDriverSetupTest, MoveScriptStops) {
    folder.Write("laser.txt", "[X\n1\nP5\n2\n");
    // A stop in a pause ends the script, which still reports its end.
    events.SetOnPost([this](int code) {
        if (code == evScriptPause)
            driver->Stop();
    });
    ASSERT_TRUE(driver->StartMoveScript(folder.File("laser.txt"), 0));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{
                            {evScriptStep, 1000}, {evScriptPause, 5000}, {evMeasureEnd, skScript}}));
    EXPECT_EQ(card->Position().X, 1000);
    // The pause of 5 seconds is cut short instead of being slept to its end, and the step of 2
    // after it is never made.
    EXPECT_LT(clock.SleptTotal(), 5000u);

    // A stop in a move posts nothing more; a move ending otherwise posts its status.
    events.SetOnPost(nullptr);
    events.Clear();
    card->AfterSending(IOCTL_SEND_MOVE, xMove(1000), [this] { driver->Stop(); });
    ASSERT_TRUE(driver->StartMoveScript(folder.File("laser.txt"), 0));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evScriptStep, 1000}}));
    events.Clear();
    // Makes the card end the move with status 11, which the driver posts as the plus limit of X.
    card->ScriptStatus(11, 10);
    ASSERT_TRUE(driver->StartMoveScript(folder.File("laser.txt"), 0));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evScriptStep, 1000}, {evLimitPlusX, skScript}}));
    // The coordinate watch has to be off after a failed move too, not just after a complete
    // script.
    EXPECT_FALSE(IsCoorWatchArmed());
}

// ---- Taper calibration ---------------------------------------------------------------------

class TaperTestFixture : public WdmDriverSetupTest {
protected:
    // On top of the base set-up, the taper parameters start from known marker values and the card
    // gets guides and an edge to measure against.
    void SetUp() override {
        WdmDriverSetupTest::SetUp();
        SetTaperMode(false);
        SetTaperPar(before);
        // Lower guide to work 20 mm, work 50 mm high, guides 100 mm apart (HP 40 + HD 60).
        card->SetGuideGeometry(20000, 50000, 100000);
        card->SetWorkEdge(AxisX, 5000, 1);
    }
    TTaperPar stored() {
        TTaperPar par;
        GetTaperPar(par);
        return par;
    }
    // Marker values that differ from each other, so any write shows. The 77 in GUR is not measured
    // and has to survive a successful calibration.
    const TTaperPar before{1, 2, 3, 4, 5, 77};
};

TEST_F(TaperTestFixture, MeasuresTheGuideGeometry) {
    // An angle with the tangent 0.2 keeps the numbers round: over 100000 between the guides, the
    // first tilt is exactly 20000.
    const double angle = std::atan(0.2) * 180.0 / M_PI;
    ASSERT_TRUE(driver->StartTaperTest(0, 0, 20, 50, 60, angle));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evTaperCalEnd, skTaperCal}}));
    const TTaperPar par = stored();
    // HA and HP are measured through contacts of whole micrometres, hence the tolerance of 1. HB
    // and HD are the height and length passed in, 50 and 60 mm, times 1000, so they must match
    // exactly.
    EXPECT_NEAR(par.HA, 20000, 1);
    EXPECT_NEAR(par.HP, 40000, 1);
    EXPECT_EQ(par.HB, 50000);
    EXPECT_EQ(par.HC, 0);
    EXPECT_EQ(par.HD, 60000);
    EXPECT_EQ(par.GUR, 77);
    EXPECT_EQ(endStatus, 107);
    // Straight again where the last edge find left the table, 0.8 of pass 1's tilt of
    // tan * (HP + HD) = 20000 behind the edge and the back distance.
    EXPECT_EQ(card->Position(), MakeAxisCoor(5000 - 16000 - 20, 0, 0, 0, 0));
    // Proves that the guides were really tilted along U by the calculated amount; the final
    // position alone would not show it.
    EXPECT_NE(std::find(card->Moves.begin(), card->Moves.end(), MakeAxisCoor(0, 0, 20000, 0, 0)),
              card->Moves.end());
}

TEST_F(TaperTestFixture, HeightIsHeldAndFailuresStoreNothing) {
    // The held height is the one measured with: on work of that height the guides come out right.
    // (On other work the second pass tilts by tens of millimetres, which the card runs step by
    // step: seconds of real time that a loaded machine stretches many times.)
    const struct { double asked, held; } heights[] = {{300, 270}, {5, 10}};
    // Heights are limited to 10 to 270 mm: 300 is held at 270 and 5 at 10.
    for (const auto &h : heights) {
        SCOPED_TRACE(h.asked);
        // Guides 40 mm above the work: HP = guides - HD.
        const double guides = 20000 + h.held * 1000 + 40000;
        // For 270 mm the guides are 20000 + 270000 + 40000 = 330000 apart, for 10 mm 70000. The
        // card gets the held height, not the asked one, so a calculation with the asked one would
        // miss the guides.
        card->SetGuideGeometry(20000, h.held * 1000, guides);
        card->SetPositionDirect(AxisX, 0);
        ASSERT_TRUE(driver->StartTaperTest(0, 0, 20, h.asked, 60, 2));
        EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evTaperCalEnd, skTaperCal}}));
        EXPECT_EQ(driver->ParamHeight.load(), h.held);
        const TTaperPar par = stored();
        EXPECT_EQ(par.HB, h.held * 1000);
        // Within 2 %: the 1 um contacts round, a height not held would be 11 % off or more.
        EXPECT_NEAR(par.HA, 20000, 0.02 * 20000);
        EXPECT_NEAR(par.HP + par.HD, guides, 0.02 * guides);
    }
    // Back to the usual geometry, which the failure cases expect.
    card->SetGuideGeometry(20000, 50000, 100000);

    struct TCase {
        const char *name;
        double length, angle;
        std::function<void(TSimulatedCard &)> machine;
        std::vector<TMachineEvent> expected;
        bool moves;
    };
    // `moves` tells how far a failure gets: angle 0 is refused before any motion, while an angle
    // of 90 and a length that is no number show up only after the table has moved.
    const TCase cases[] = {
        {"angle 0", 60, 0, nullptr, {{evStatusError, skTaperCal}}, false},
        {"angle 90: no finite tilt", 60, 90, nullptr, {{evStatusError, skTaperCal}}, true},
        {"length not a number", 60, 10, nullptr, {{evStatusError, skTaperCal}}, true},
        {"no edge: the edge find's status",
         60,
         10,
         [](TSimulatedCard &c) { c.ClearWorkEdge(); },
         {{evLimitPlusX, skEdge}},
         true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        events.Clear();
        ClearEventLog();
        // The successful runs above stored new values, so the markers are set again for the check
        // that a failure leaves them alone.
        SetTaperPar(before);
        card->SetPositionDirect(AxisX, 0);
        // Switches bound the run when there is no edge to meet; the approach then ends on the plus
        // one.
        card->SetLimitSwitches(AxisX, -100000, 100000);
        card->Moves.clear();
        if (c.machine)
            c.machine(*card);
        // The case is recognised by the word "number" in its name, so renaming it would silently
        // turn it into a run with the length 60.
        const double length =
            std::string(c.name).find("number") != std::string::npos ? std::nan("") : c.length;
        ASSERT_TRUE(driver->StartTaperTest(0, 0, 20, 50, length, c.angle));
        EXPECT_EQ(finish(), c.expected);
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(!card->Moves.empty(), c.moves);
        const std::vector<std::string> log = GetEventLog();
        const bool logged = std::find_if(log.begin(), log.end(), [](const std::string &line) {
                                return line.find("wdm : Taper test failed") != std::string::npos;
                            }) != log.end();
        // The log line belongs to failures of the calibration itself. An edge find that fails has
        // posted its own status and is not logged this way.
        EXPECT_EQ(logged, c.expected.front().Code == evStatusError);
        // One case removes the edge, and the next one would otherwise have nothing to touch.
        card->SetWorkEdge(AxisX, 5000, 1);
    }
}

// ---- Axis test -----------------------------------------------------------------------------

TEST_F(WdmDriverSetupTest, AxisTestRunsTheChosenAxesFromSwitchToSwitch) {
    card->SetPositionDirect(AxisX, 100);
    card->SetLimitSwitches(AxisX, -1000, 2000);
    card->SetLimitSwitches(AxisY, -3000, 1000);
    card->SetLimitSwitches(AxisU, -400, 400);
    card->SetLimitSwitches(AxisV, -500, 500);
    bool limitCheckOff = false;
    // Stopped in the second round, once every selected axis ran its course.
    card->AfterMoves(11, [&] {
        limitCheckOff = !card->LimitCheck();
        driver->Stop();
    });
    // Each decimal digit selects one axis in the order X, Y, U, V, Z: 11010 takes X, Y and V and
    // leaves out U, although it has switches too.
    ASSERT_TRUE(driver->StartAxisTest(11010));
    EXPECT_TRUE(finish().empty());
    auto on = [](int axis, int32_t d) { return AxisFlagRecord(axis, d); };
    // An axis runs to the minus switch, to the plus switch and back to where it started: X began
    // at 100 and stands at 2000, so it returns by -1900. Y and V began at 0 and return by the full
    // distance to their plus switch.
    EXPECT_EQ(card->Moves, (std::vector<TAxisCoor>{
                               xMove(-2000000), xMove(2000000), xMove(100 - 2000), // X
                               on(1, -2000000), on(1, 2000000), on(1, -1000),      // Y
                               on(3, -2000000), on(3, 2000000), on(3, -500),       // V
                               xMove(-2000000), xMove(2000000),                    // again
                           }));
    EXPECT_TRUE(limitCheckOff);
    EXPECT_TRUE(card->LimitCheck());

    // Z runs with its record inverted and goes back in the card's own terms.
    card->Moves.clear();
    // Z starts at 0 and its second run ends on the minus switch at -7000, so the way back is 7000,
    // sent without a change of sign.
    card->SetLimitSwitches(AxisZ, -7000, 9000);
    card->AfterMoves(3, [this] { driver->Stop(); });
    ASSERT_TRUE(driver->StartAxisTest(1));
    EXPECT_TRUE(finish().empty());
    EXPECT_EQ(card->Moves,
              (std::vector<TAxisCoor>{MakeAxisCoor(0, 0, 0, 0, 2000000), MakeAxisCoor(0, 0, 0, 0, -2000000),
                                      MakeAxisCoor(0, 0, 0, 0, 7000)}));
    EXPECT_TRUE(card->LimitCheck());
}

TEST_F(WdmDriverSetupTest, AxisTestRefusalsAndUnexpectedStatuses) {
    card->SetUVProtectOpen(true);
    // 100 selects U alone, which the open UV protection forbids; the refusal comes before any
    // move.
    ASSERT_TRUE(driver->StartAxisTest(100));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evUVProtect, skMove}}));
    EXPECT_TRUE(card->LimitCheck());
    EXPECT_TRUE(card->Moves.empty());
    card->SetUVProtectOpen(false);

    events.Clear();
    // Status 16 is neither a limit nor a stop, so it ends the test and is posted as an overload of
    // X.
    card->ScriptStatus(16, 5);
    ASSERT_TRUE(driver->StartAxisTest(10000));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evOverloadX, skMove}}));
    EXPECT_TRUE(card->LimitCheck());

    events.Clear();
    // The counter covers the whole life of the card, so it is compared with its value just before.
    // With no axis chosen, the limit check must not be touched at all.
    const int limitChecks = card->CallCount(IOCTL_SET_LIMIT_CHECK);
    ASSERT_TRUE(driver->StartAxisTest(0));
    EXPECT_TRUE(finish().empty());
    EXPECT_EQ(card->CallCount(IOCTL_SET_LIMIT_CHECK), limitChecks);
}

// ---- The machine of the program folder that scripts/run prepares ------------------------------

// That folder's settings, the card opened from them as the program opens it; immediate, as every test.
class PreparedFolderTest : public WdmDriverSetupTest {
protected:
    // The base set-up runs first for the shared state, then its driver is replaced by one that
    // builds its card from the prepared settings. The folder holds a copy, so the tests never
    // write to the original file.
    void SetUp() override {
        WdmDriverSetupTest::SetUp();
        driver.reset();
        // The base's card went with its driver. Tests of this fixture use `sim`, and helpers that
        // read `card` must not be called.
        card = nullptr;
        // Found relative to this source file, so the source tree has to be in place when the tests
        // run.
        const auto prepared =
            std::filesystem::path(__FILE__).parent_path() / "../../scripts/program/JQVidu.ini";
        std::ifstream in(prepared, std::ios::binary);
        const std::string settings{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A file that can't be opened reads as empty text and fails here, with a clear cause,
        // instead of later when the driver is opened.
        ASSERT_NE(settings.find("Simulated=1"), std::string::npos);
        folder.Write("JQVidu.ini", settings + "\n[Ports]\nCOM1=" + folder.File("no-such-port") + "\n");
        LoadGlobalSettings(folder.Path());
        driver = std::make_unique<TWdmDriver>();
        driver->MainWindow = &events;
        ASSERT_TRUE(driver->Open(folder.Path()));
        sim = dynamic_cast<TSimulatedCard *>(driver->Device());
        ASSERT_NE(sim, nullptr);
        EXPECT_EQ(sim->Pace(), 1) << "the prepared folder runs at a machine's pace";
        // At pace 0 the moves end at once; at pace 1 the tests would take as long as a machine
        // does.
        sim->SetPace(0);
        ASSERT_TRUE(driver->UploadSettings(folder.Path()));
    }
    void TearDown() override {
        // The driver is destroyed by the base before the globals loaded from the folder are
        // cleared, so it does not see them vanish.
        WdmDriverSetupTest::TearDown();
        globaldata::ClearAll();
    }
    void standAt(int32_t x, int32_t y) {
        sim->SetPositionDirect(AxisX, x);
        sim->SetPositionDirect(AxisY, y);
    }

    TSimulatedCard *sim = nullptr;
};

TEST_F(PreparedFolderTest, EdgeFindingAndCentringTouchTheBlockAndItsHole) {
    // The wire stands in the hole (radius 5 mm at 100, 100 mm) of the block 50..150 mm.
    EXPECT_EQ(sim->Position(), MakeAxisCoor(100000, 100000, 0, 0, 0));
    // From the centre at 100000 the wall of the hole is 5000 away, so the contact is at 105000 and
    // the axis ends 20 before it.
    ASSERT_TRUE(driver->StartAlign(0, 0, 3, 1, 20));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evAlignEnd, skEdge}}));
    EXPECT_EQ(sim->Position(AxisX), 105000 - 20);

    // From outside, towards the block's left and lower edges.
    standAt(40000, 120000);
    ASSERT_TRUE(driver->StartAlign(0, 0, 3, 1, 20));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evAlignEnd, skEdge}}));
    EXPECT_EQ(sim->Position(AxisX), 50000 - 20);
    standAt(80000, 30000);
    // At X 80000 the way up meets the lower edge of the block, well to the left of the hole.
    ASSERT_TRUE(driver->StartAlign(1, 0, 3, 1, 20));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evAlignEnd, skEdge}}));
    EXPECT_EQ(sim->Position(AxisY), 50000 - 20);

    // Centring from off the hole's centre finds it.
    standAt(102000, 97000);
    // The start is 2 mm and 3 mm off the centre, about 3.6 mm away and so still inside the radius
    // of 5 mm.
    ASSERT_TRUE(driver->StartCentre(0, 0, 1, 0, 100));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evCenterEnd, skCenter}}));
    EXPECT_EQ(sim->Position(), MakeAxisCoor(100000, 100000, 0, 0, 0));
}

TEST_F(PreparedFolderTest, ZeroVerificationFindsTheMarksWhereTheCorrectionPutsTheAxes) {
    for (int axis : {AxisX, AxisY}) {
        ASSERT_TRUE(driver->StartZeroSearch(uint8_t(axis)));
        EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evZeroDone, skZero}})) << axis;
        // Setting the zero there changes no machine coordinate.
        EXPECT_EQ(sim->Position(axis), ReadZeroCoor(axis)) << axis;
        // Without this, a zero coordinate that reads as 0 could match an axis that simply stopped
        // at the end of its travel.
        EXPECT_GT(sim->Position(axis), 0) << axis;
    }
    // Both in one command.
    standAt(100000, 100000);
    ASSERT_TRUE(driver->StartZeroSearch(14));
    EXPECT_EQ(finish(), (std::vector<TMachineEvent>{{evZeroDone, skZero}}));
    EXPECT_EQ(sim->Position(), MakeAxisCoor(ReadZeroCoor(0), ReadZeroCoor(1), 0, 0, 0));
}

TEST_F(PreparedFolderTest, AMoveThatMeetsNoWorkStopsAtTheTravelsEnd) {
    // X toward plus is left out, since from 40000 it would meet the block at 50000. The other ways
    // are free, so each ends at a limit of the travel and posts that limit with the edge-find
    // kind.
    const struct {
        int axis, direction;
        TMachineEvent posted;
        int32_t end;
    } cases[] = {
        {AxisX, 1, {evLimitMinusX, skEdge}, 0},
        {AxisY, 0, {evLimitPlusY, skEdge}, 320000},
        {AxisY, 1, {evLimitMinusY, skEdge}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " direction " << c.direction);
        standAt(40000, 120000); // left of the block: nothing on these roads
        ASSERT_TRUE(driver->StartAlign(uint8_t(c.axis), uint8_t(c.direction), 3, 1, 20));
        EXPECT_EQ(finish(), std::vector<TMachineEvent>{c.posted});
        EXPECT_EQ(sim->Position(c.axis), c.end);
    }
}

} // namespace
