#include "platform/StallWatch.h"

#include "common/Eventually.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// The watched thread's "event loop": jobs wait until the test turns it.
class TTestLoop {
public:
    TStallWatch::TPoster Poster() {
        return [this](std::function<void()> job) {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs_.push_back(std::move(job));
        };
    }
    void Turn() {
        std::deque<std::function<void()>> jobs;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            jobs.swap(jobs_);
        }
        for (auto &job : jobs)
            job();
    }

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> jobs_;
};

struct StallWatchTest : ::testing::Test {
    TTestClock clock;
    TScopedClock scoped{clock};
    TTestLoop loop;
    TStallWatch watch{loop.Poster(), 1};

    // One stall: a heartbeat is outstanding, the body runs, then the loop turns.
    template <class F> void stall(F body) {
        ASSERT_TRUE(watch.WaitPosted(WaitBoundMs));
        body();
        loop.Turn();
    }
};

} // namespace

TEST_F(StallWatchTest, LongestGapNamesTheMarkedCallsThatTookIt) {
    watch.Start();
    stall([&] {
        TStallMark outer("SystemTimer");
        clock.Advance(40);
        {
            TStallMark inner("Apply");
            Sleep(200); // the clock's own mark is the innermost call
        }
        clock.Advance(10);
    });
    EXPECT_EQ(watch.Turns(), 1u);
    EXPECT_EQ(watch.LongestGap(), 250u);
    EXPECT_EQ(watch.LongestCall(), "SystemTimer > Apply > Sleep");

    // A shorter stall leaves the longest one alone; a short inner call is not named.
    stall([&] {
        TStallMark outer("TmpTimer");
        clock.Advance(30);
    });
    EXPECT_EQ(watch.Turns(), 2u);
    EXPECT_EQ(watch.LongestGap(), 250u);
    stall([&] {
        TStallMark outer("KeyPress");
        clock.Advance(290);
        TStallMark inner("Pendant");
        clock.Advance(10);
    });
    EXPECT_EQ(watch.LongestGap(), 300u);
    EXPECT_EQ(watch.LongestCall(), "KeyPress");
}

TEST_F(StallWatchTest, MarksOfOtherThreadsAndAfterStopDoNotCount) {
    watch.Start();
    stall([&] {
        std::thread other([&] {
            TStallMark mark("CutThread");
            clock.Advance(500);
        });
        other.join();
    });
    EXPECT_EQ(watch.LongestGap(), 500u);
    EXPECT_EQ(watch.LongestCall(), "");

    watch.Reset();
    EXPECT_EQ(watch.LongestGap(), 0u);
    watch.Stop();
    {
        TStallMark mark("Late");
        clock.Advance(100);
    }
    loop.Turn();
    EXPECT_EQ(watch.LongestGap(), 0u);
    EXPECT_EQ(watch.LongestCall(), "");
}
