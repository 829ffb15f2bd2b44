/*
 * Replaces the clock behind GetTickCount and Sleep for a scope, and records posted events across
 * threads. One test clock moves itself forward on each sleep, while the held one blocks the
 * sleeper until the test advances the time. The clock is declared before its scope object, so it
 * outlives its own installation.
 */
#include "platform/Clock.h"
#include "common/Eventually.h"
#include "platform/MachineEvent.h"

#include <gtest/gtest.h>

#include <thread>

TEST(Clock, TestClockRunsSleepsAtOnceAndCountsThem) {
    TTestClock clock(5000);
    {
        TScopedClock use(clock);
        EXPECT_EQ(GetTickCount(), 5000u);
        Sleep(3000);
        Sleep(3000);
        Sleep(100);
        EXPECT_EQ(GetTickCount(), 11100u);
        clock.Advance(50);
        EXPECT_EQ(GetTickCount(), 11150u);
    }
    EXPECT_EQ(clock.SleepCount(3000), 2u);
    EXPECT_EQ(clock.SleepCount(100), 1u);
    EXPECT_EQ(clock.SleepCount(500), 0u);
    // Only sleeps count here: 3000 + 3000 + 100 = 6100, without the 50 from Advance.
    EXPECT_EQ(clock.SleptTotal(), 6100u);
    // The real clock is back: a sleep no longer moves the test clock.
    Sleep(1);
    EXPECT_EQ(clock.Ticks(), 11150u);
}

TEST(Clock, TickCountWrapsLikeThirtyTwoBits) {
    // Sleeping 0x20 from here wraps the count to 0x10, yet the unsigned difference is still 0x20.
    TTestClock clock(0xFFFFFFF0u);
    TScopedClock use(clock);
    uint32_t start = GetTickCount();
    Sleep(0x20);
    EXPECT_EQ(uint32_t(GetTickCount() - start), 0x20u);
}

TEST(MachineEvent, NullTargetDropsAndRecorderKeepsOrderAcrossThreads) {
    PostMachineEvent(nullptr, 40, 1); // no window yet: nothing happens

    TRecordingEventTarget target;
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i)
            PostMachineEvent(&target, 79, i);
        PostMachineEvent(&target, 40, 2);
    });
    // The worker posts 40 last, so once it has arrived the hundred earlier events are recorded
    // too.
    EXPECT_TRUE(target.WaitFor(40));
    worker.join();
    auto events = target.Events();
    ASSERT_EQ(events.size(), 101u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(events[size_t(i)], (TMachineEvent{79, i}));
    EXPECT_EQ(events.back(), (TMachineEvent{40, 2}));
    EXPECT_FALSE(target.WaitFor(41, std::chrono::milliseconds(10)));
    target.Clear();
    EXPECT_EQ(target.Count(), 0u);
}

TEST(Clock, HeldClockKeepsASleeperUntilTheTimeHasPassed) {
    THeldClock clock(100);
    TScopedClock use(clock);
    std::atomic<bool> woke{false};
    std::thread sleeper([&] {
        Sleep(3000);
        woke = true;
    });
    // The sleeper must be waiting before time moves. If Advance ran first, its sleep would start
    // from a later tick and the join below could wait forever.
    ASSERT_TRUE(clock.WaitForSleepers(1, WaitBoundMs));
    EXPECT_EQ(clock.LongestSleep(), 3000u);
    // The sleep is due at 100 + 3000 = 3100, and this stops one tick short at 3099.
    clock.Advance(2999);
    EXPECT_FALSE(woke.load());
    EXPECT_EQ(clock.Sleepers(), 1);
    clock.Advance(1);
    sleeper.join();
    EXPECT_TRUE(woke.load());
    EXPECT_EQ(clock.Sleepers(), 0);
    EXPECT_EQ(GetTickCount(), 3100u);
    // Released, sleeps return at once and still move the time.
    clock.ReleaseAll();
    Sleep(50);
    EXPECT_EQ(GetTickCount(), 3150u);
}
