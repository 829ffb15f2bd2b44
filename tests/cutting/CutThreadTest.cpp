// The cutting thread on the simulated card: a whole compiled part, stops by the controller and by
// the wire watch, the program's pauses and dwells, the speed reading and damaged element lines.
#include "cutting/CutThread.h"

#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/MachineObjects.h"
#include "platform/Clock.h"

#include "CutThreadFixture.h"
#include "common/HeldClockSteps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using CutThreadTest = CutThreadFixture;

// Step codes of the offset square: one per micrometre of the longer axis of each side.
constexpr int64_t SquareSteps = 25527 + 25654 + 25654 + 25527;

TEST_F(CutThreadTest, CutsTheOffsetSquareToItsEnd) {
    WriteElements(CuttingData("compile_square.inter.txt"));
    folder.Write("ExitCut/part.DAT", std::string(1281, '\0'));
    card->StepMs = 100; // 30 step codes take 3000 ms of test time
    StartNew();
    const int end = RunToEnd();
    ASSERT_EQ(FinalCode(end), evCutEnd);
    const std::vector<TStampedEvent> all = events.Events();
    EXPECT_EQ(all[end].Value, skCut);
    EXPECT_EQ(size_t(end), all.size() - 1) << "the end is the last event";

    EXPECT_EQ(card->Position(), Offset(0, -127));
    EXPECT_EQ(card->SentCodes.load(), SquareSteps);
    EXPECT_EQ(events.Values(evLineChanged), (std::vector<intptr_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(events.Values(evOffsetLeft), (std::vector<intptr_t>{127}));
    EXPECT_EQ(events.Values(evOffsetOff), (std::vector<intptr_t>{127}));
    // The first tick comes with the first turn, then one after every 30 step codes (3000 ms).
    std::vector<int64_t> ticks;
    for (const TStampedEvent &e : all)
        if (e.Code == evCutTick)
            ticks.push_back(e.Steps);
    ASSERT_EQ(int64_t(ticks.size()), 1 + SquareSteps / 30);
    for (size_t i = 1; i < ticks.size(); ++i)
        ASSERT_EQ(ticks[i] - ticks[i - 1], 30) << "tick " << i;

    EXPECT_NEAR(thread->GetCutLength(), std::hypot(127.0, 25527.0) + 25654 + 25654 + 25527, 0.01);
    EXPECT_FALSE(folder.Exists("ExitCut/part.CUT"));
    EXPECT_FALSE(folder.Exists("ExitCut/part.DAT"));
    EXPECT_FALSE(IsCutRunning());
    EXPECT_FALSE(thread->IsRunning());
}

TEST_F(CutThreadTest, ControllerStatusStopsAtItsStepAndTheCutContinues) {
    // First step, the step that ends the first side, one in the middle, the very last.
    for (int64_t k : {int64_t(1), int64_t(25527), int64_t(60000), SquareSteps}) {
        SCOPED_TRACE(k);
        TearDown();
        SetUp();
        WriteElements(CuttingData("compile_square.inter.txt"));
        card->ScriptStatus(evTouch, int(k));
        StartNew();
        const int stopped = events.WaitFor({evTouch, evCutEnd}, 0);
        ASSERT_GE(stopped, 0);
        ASSERT_EQ(events.Events()[stopped].Code, evTouch);
        EXPECT_EQ(events.Events()[stopped].Value, skCut);
        EXPECT_EQ(card->SentCodes.load(), k);
        EXPECT_EQ(thread->GetState(), evTouch);
        TAxisCoor stop;
        thread->GetStopPosition(stop);
        EXPECT_EQ(stop, card->Position());

        thread->StartCut();
        ASSERT_EQ(FinalCode(RunToEnd(size_t(stopped) + 1)), evCutEnd);
        EXPECT_EQ(card->Position(), Offset(0, -127));
        EXPECT_EQ(card->SentCodes.load(), SquareSteps);
        EXPECT_EQ(int64_t(card->ExecutedSteps().size()), SquareSteps);
    }
}

TEST_F(CutThreadTest, WireBreakNeedsThirtyOneReadsInARow) {
    struct Case {
        int broken;
        bool stops;
    } cases[] = {{30, false}, {31, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.broken);
        TearDown();
        SetUp();
        WriteElements(Element(0, 0, 0, 0, 0, 0, 1) + Element(200, 0, 0, 0, 10, 100, 2) +
                      Element(202, 0, 0, 0, 5, 0, 3));
        card->BrokenFrom = 5;
        card->BrokenReads = c.broken;
        StartNew();
        const int first = events.WaitFor({evWireBreak, evCutEnd}, 0);
        ASSERT_GE(first, 0);
        EXPECT_EQ(events.Events()[first].Code, c.stops ? evWireBreak : evCutEnd);
        if (c.stops) {
            EXPECT_TRUE(thread->IsWireBreakStop());
            thread->StartCut();
            ASSERT_EQ(FinalCode(RunToEnd(size_t(first) + 1)), evCutEnd);
            EXPECT_FALSE(thread->IsWireBreakStop());
        }
        EXPECT_EQ(card->Position(), Offset(200, 0));
    }
}

TEST_F(CutThreadTest, ProgramPausesDwellsAndCavityChanges) {
    const std::string start = Element(0, 0, 0, 0, 0, 0, 1) + Element(100, 0, 0, 0, 10, 100, 2);
    const std::string rest = Element(100, 100, 0, 0, 10, 100, 4) + Element(202, 0, 0, 0, 5, 0, 5);
    struct Case {
        const char *name;
        std::string middle;
        bool m01Ignore;
        int pauses;
        int dwells;
        size_t returnPoints;
    } cases[] = {
        {"M00", Element(200, 0, 0, 0, 5, 0, 3), false, 1, 0, 0},
        {"M01", Element(201, 0, 0, 0, 5, 0, 3), false, 1, 0, 0},
        {"M01 ignored", Element(201, 0, 0, 0, 5, 0, 3), true, 0, 0, 0},
        {"M03 pair",
         Element(203, 0, 0, 0, 5, 0, 3) + Element(100, 50, 0, 0, 10, 100, 3) + Element(203, 0, 0, 0, 5, 0, 3),
         false, 2, 0, 1},
        {"G04", Element(2, 0, 0, 0, 8, 0, 3), false, 0, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SetM01Ignore(c.m01Ignore);
        WriteElements(start + c.middle + rest);
        StartNew();
        int pauses = 0, dwells = 0;
        ASSERT_EQ(FinalCode(RunToEnd(0, &pauses, &dwells)), evCutEnd);
        EXPECT_EQ(pauses, c.pauses);
        EXPECT_EQ(dwells, c.dwells);
        EXPECT_EQ(events.Values(evReturnPointStored).size(), c.returnPoints);
        if (c.dwells > 0) {
            EXPECT_EQ(GetG04Time(), 2);
        }
        EXPECT_EQ(card->Position(), Offset(100, 100));
    }
}

TEST_F(CutThreadTest, WorkFrameAbsoluteMoveAndAxisAStops) {
    WriteElements(Element(0, 0, 0, 0, 0, 0, 1) + Element(1000, 2000, 30, 40, 17, 55, 2) +
                  Element(120000, 40000, 0, 0, 20, 0, 3) + Element(3600, 0, 0, 0, 21, 0, 4) +
                  Element(202, 0, 0, 0, 5, 0, 5));
    StartNew();
    const int absMove = events.WaitFor({evAbsMove, evCutEnd}, 0);
    ASSERT_GE(absMove, 0);
    ASSERT_EQ(events.Events()[absMove].Code, evAbsMove);
    EXPECT_EQ(events.Values(evWorkCoordChanged), (std::vector<intptr_t>{55}));
    int32_t a = 0, b = 0;
    thread->GetStartXY(a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(1000, 2000));
    thread->GetStartUV(a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(30, 40));
    thread->GetAbsMoveDelta(a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(120000 - CutStart.X, 40000 - CutStart.Y));
    TAxisCoor stop;
    thread->GetStopPosition(stop);
    EXPECT_EQ(stop, MakeAxisCoor(120000, 40000, CutStart.U, CutStart.V, CutStart.Z));

    thread->StartCut();
    const int axisA = events.WaitFor({evAxisAMove, evCutEnd}, size_t(absMove) + 1);
    ASSERT_GE(axisA, 0);
    EXPECT_EQ(events.Events()[axisA].Code, evAxisAMove);
    EXPECT_EQ(events.Events()[axisA].Value, 3600) << "the A value, not a kind";
    thread->StartCut();
    ASSERT_EQ(FinalCode(RunToEnd(size_t(axisA) + 1)), evCutEnd);
    thread->GetStartXY(a, b);
    EXPECT_EQ(std::make_pair(a, b), std::make_pair(0, 0)) << "the work frame record ends with the cut";
}

TEST_F(CutThreadTest, TakeCutSpeedGivesInchesPerMinuteOfThreeSeconds) {
    struct Case {
        int ratio;
        double speed;
    } cases[] = {{100, 1.0}, {0, 1.0}, {50, 2.0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ratio);
        TearDown();
        SetUp();
        WriteElements(Element(0, 0, 0, 0, 0, 0, 1) + Element(1270, 0, 0, 0, 10, c.ratio, 2) +
                      Element(202, 0, 0, 0, 5, 0, 3));
        StartNew();
        ASSERT_EQ(FinalCode(RunToEnd()), evCutEnd);
        EXPECT_DOUBLE_EQ(thread->TakeCutSpeed(), c.speed);
        EXPECT_DOUBLE_EQ(thread->GetCutSpeed(), c.speed) << "the last reading stays readable";
        EXPECT_DOUBLE_EQ(thread->TakeCutSpeed(), 0.0) << "a new interval starts";
    }
}

// A paced card cuts at the feed of the generator's speed level: at level 7 the divisor is 6 - 1,
// a step code every 6 ms, so a 1-inch square (101600 codes) takes 609.6 s, a tenth at pace 10.
TEST_F(CutThreadTest, APacedCardCutsAtTheFeedOfTheSpeedLevel) {
    const struct {
        int pace;
        double seconds;
    } cases[] = {{1, 609.6}, {10, 60.96}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pace);
        TearDown();
        SetUp();
        MachineEparPort()->SetParam(6, 7);
        card->SetPace(c.pace);
        WriteElements(Element(0, 0, 0, 0, 0, 0, 1) + Element(25400, 0, 0, 0, 10, 100, 2) +
                      Element(25400, 25400, 0, 0, 10, 100, 3) + Element(0, 25400, 0, 0, 10, 100, 4) +
                      Element(0, 0, 0, 0, 10, 100, 5) + Element(202, 0, 0, 0, 5, 0, 6));
        std::atomic<uint32_t> first{0}, last{0};
        card->OnStep = [&](int64_t sent) {
            if (sent == 1)
                first = clock.Ticks();
            last = clock.Ticks();
        };
        StartNew();
        ASSERT_EQ(FinalCode(RunToEnd()), evCutEnd);
        EXPECT_EQ(card->SentCodes.load(), 4 * 25400);
        EXPECT_EQ(card->Position(), Offset(0, 0));
        EXPECT_NEAR((last - first) / 1000.0, c.seconds, c.seconds * 0.002);
    }
}

// Stopped at M00 with the wire running, the thread waits for the drum to reach its end and leave
// it: the simulated drum does within two traverses; a held one only lets the 200 s bound end it.
TEST_F(CutThreadTest, AStopWaitsForTheDrumOnlyUntilItReverses) {
    const struct {
        uint32_t traverseMs;
        uint32_t atLeast, atMost;
    } cases[] = {
        {TSimulatedCard::DefaultDrumTraverseMs, 250, 2 * TSimulatedCard::DefaultDrumTraverseMs + 300},
        {1000, 250, 2300},
        {0, 200000, 200300}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.traverseMs);
        TearDown();
        SetUp();
        card->SetDrumTraverse(c.traverseMs);
        WriteElements(Element(0, 0, 0, 0, 0, 0, 1) + Element(100, 0, 0, 0, 10, 100, 2) +
                      Element(200, 0, 0, 0, 5, 0, 3) + Element(100, 100, 0, 0, 10, 100, 4) +
                      Element(202, 0, 0, 0, 5, 0, 5));
        StartNew();
        const int pause = events.WaitFor({evPause}, 0);
        ASSERT_GE(pause, 0);
        const std::vector<TStampedEvent> all = events.Events();
        const auto drum = std::find_if(all.begin(), all.begin() + pause,
                                       [](const TStampedEvent &e) { return e.Code == evDrumReturn; });
        ASSERT_NE(drum, all.begin() + pause) << "the wire ran into the stop";
        const uint32_t waited = all[pause].Tick - drum->Tick;
        EXPECT_GE(waited, c.atLeast);
        EXPECT_LE(waited, c.atMost);
        thread->StartCut();
        ASSERT_EQ(FinalCode(RunToEnd(size_t(pause) + 1)), evCutEnd);
    }
}

TEST_F(CutThreadTest, DamagedOrMissingElementFilesEndWithoutMotion) {
    const std::string cases[] = {
        "",                                                            // no file at all
        "\r\n",                                                        // an empty line
        "garbage 99999999999 -x\r\n",                                  // unreadable numbers give 0
        Element(0, 0, 0, 0, 0, 0, 1) + "       77\r\n",                // an unknown kind
        Element(0, 0, 0, 0, 0, 0, 1) + Element(90, 0, 0, 0, 18, 0, 2), // a marker out of range
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        TearDown();
        SetUp();
        if (i > 0)
            WriteElements(cases[i]);
        StartNew();
        ASSERT_EQ(FinalCode(RunToEnd()), evCutEnd);
        EXPECT_EQ(card->Position(), CutStart);
        EXPECT_TRUE(events.Values(evOffsetOff).empty());
        EXPECT_EQ(events.Codes().back(), evCutEnd);
    }
}

TEST(CutElement, ParsesSevenNumbersWithDefaults) {
    const TCutElement full = ParseCutElement("  1 -2 3 -4 10 71 9");
    EXPECT_EQ((std::vector<int32_t>{full.D0, full.D1, full.D2, full.D3, full.Kind, full.Ratio, full.Line}),
              (std::vector<int32_t>{1, -2, 3, -4, 10, 71, 9}));
    const TCutElement shortLine = ParseCutElement("5 6");
    EXPECT_EQ(shortLine.Ratio, 100);
    EXPECT_EQ(shortLine.Kind, 0);
    const TCutElement bad = ParseCutElement("x 4294967296 1.5 3");
    EXPECT_EQ(bad.D0, 0);
    EXPECT_EQ(bad.D1, 0);
    EXPECT_EQ(bad.D2, 0);
    EXPECT_EQ(bad.D3, 3);
}

TEST_F(CutThreadTest, APauseHaltsTheCardAtOnceWhileTheCuttingThreadIsHeldElsewhere) {
    // The cutting thread stands inside a device call (as behind another thread's E-parameter
    // output): the pause must not wait for it to reach the card.
    WriteElements(CuttingData("compile_square.inter.txt"));
    MachineEparPort()->SetParam(4, TEparPort::HighVoltage);
    std::mutex gate;
    std::condition_variable opened;
    bool open = false;
    std::atomic<bool> holding{false};
    card->OnStep = [&](int64_t sent) {
        if (sent != 500)
            return;
        std::unique_lock<std::mutex> lock(gate);
        holding = true;
        opened.wait_for(lock, WaitBound, [&] { return open; });
    };
    StartNew();
    ASSERT_TRUE(eventually([&] { return holding.load(); }));
    ASSERT_EQ(card->MotionMode(), 2);
    ASSERT_NE(card->OutputPort(0x226) & 0x80, 0); // the high voltage is on
    const uint32_t asked = GetTickCount();
    thread->RequestPause();
    EXPECT_EQ(card->MotionMode(), 0);
    EXPECT_EQ(card->OutputPort(0x226) & 0x80, 0);
    EXPECT_EQ(GetTickCount(), asked);
    {
        std::lock_guard<std::mutex> lock(gate);
        open = true;
    }
    opened.notify_all();
    const int paused = events.WaitFor({evPause, evCutEnd}, 0);
    ASSERT_GE(paused, 0);
    EXPECT_EQ(events.Events()[paused].Code, evPause);
    EXPECT_LE(events.Events()[paused].Steps, 501);
}

// ---- The start sequence and the operator's pause -------------------------------------------

// A clock that holds every sleep until the test moves it, for looking at the machine while the
// cutting thread sits in a pause of its start; installed once the machine is up.
class CutThreadHeldTest : public CutThreadFixture {
protected:
    void SetUp() override {
        CutThreadFixture::SetUp();
        scopedHeld = std::make_unique<TScopedClock>(held);
    }
    void TearDown() override {
        held.ReleaseAll();
        CutThreadFixture::TearDown();
        scopedHeld.reset();
    }
    // Runs `call` on another thread: true when it returned while the clock stood still.
    bool ReturnsAtOnce(const std::function<void()> &call) {
        auto done = std::async(std::launch::async, call);
        const bool quick = done.wait_for(WaitBound) == std::future_status::ready;
        if (!quick)
            held.ReleaseAll();
        done.wait();
        return quick;
    }

    THeldClock held{5000};
    std::unique_ptr<TScopedClock> scopedHeld;
};

TEST_F(CutThreadHeldTest, TheStartRunsInTheCuttingThreadAndAPauseEndsItsSwitchOverAtOnce) {
    WriteElements(Element(0, 0, 0, 0, 0, 0, 1) + Element(200, 0, 0, 0, 10, 100, 2) +
                  Element(202, 0, 0, 0, 5, 0, 3));
    TEparPort &epar = *MachineEparPort();
    epar.SetParam(4, TEparPort::HighVoltage);
    // The caller is back while the cutting thread switches over to the high voltage.
    ASSERT_TRUE(ReturnsAtOnce([this] { StartNew(); }));
    ASSERT_TRUE(RunUntilSleep(held, TEparPort::SwitchOverMs));
    EXPECT_FALSE(thread->Suspended());

    // The operator's pause reaches the card with no clock time passed: voltage output off.
    const uint32_t asked = GetTickCount();
    ASSERT_TRUE(ReturnsAtOnce([this] { thread->RequestPause(); }));
    EXPECT_EQ(card->OutputPort(0x226) & 0x80, 0);
    EXPECT_EQ(GetTickCount(), asked);

    // The rest of the start is skipped: the cut stops with 50 before any step, generator off.
    held.ReleaseAll();
    const int paused = events.WaitFor({evPause, evCutEnd}, 0);
    ASSERT_GE(paused, 0);
    EXPECT_EQ(events.Events()[paused].Code, evPause);
    EXPECT_EQ(events.Events()[paused].Steps, 0);
    EXPECT_EQ(card->OutputPort(0x236) & 0x30, 0);
    EXPECT_EQ(card->SentCodes.load(), 0);

    // Continued, the start runs whole and the cut ends.
    thread->StartCut();
    ASSERT_EQ(FinalCode(RunToEnd(size_t(paused) + 1)), evCutEnd);
    EXPECT_EQ(card->Position(), Offset(200, 0));
}

TEST_F(CutThreadTest, TheStartKeepsThePumpAndWireTimesBeforeTheFirstStep) {
    WriteElements(Element(0, 0, 0, 0, 0, 0, 1) + Element(200, 0, 0, 0, 10, 100, 2) +
                  Element(202, 0, 0, 0, 5, 0, 3));
    SetPumpTime(2);
    std::atomic<uint32_t> firstStep{0};
    card->OnStep = [&](int64_t sent) {
        if (sent == 1)
            firstStep = GetTickCount();
    };
    const uint32_t start = GetTickCount();
    StartNew();
    ASSERT_EQ(FinalCode(RunToEnd()), evCutEnd);
    // 500 ms after the pump, the pump time after the wire, in slices that a pause can end.
    EXPECT_GE(firstStep.load() - start, 500u + 2000u);
    EXPECT_GE(clock.SleepCount(TCutThread::StartSliceMs), (500u + 2000u) / TCutThread::StartSliceMs);
}

TEST_F(CutThreadTest, APauseDuringTheRunStopsBeforeTheNextStepCode) {
    WriteElements(CuttingData("compile_square.inter.txt"));
    card->StepMs = 10;
    StartNew();
    ASSERT_TRUE(eventually([&] { return card->SentCodes.load() >= 1000; }));
    thread->RequestPause();
    const int64_t asked = card->SentCodes.load();
    const int paused = events.WaitFor({evPause, evCutEnd}, 0);
    ASSERT_GE(paused, 0);
    ASSERT_EQ(events.Events()[paused].Code, evPause);
    // At most the step code already on its way: one step of the card's time.
    EXPECT_LE(events.Events()[paused].Steps - asked, 1);
    EXPECT_EQ(MachineDriver()->Device() ? card->MotionMode() : -1, 0);
    thread->StartCut();
    ASSERT_EQ(FinalCode(RunToEnd(size_t(paused) + 1)), evCutEnd);
}

} // namespace
