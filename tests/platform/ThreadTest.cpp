#include "platform/Thread.h"
#include "common/Eventually.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A worker that counts its rounds, suspends after each one and tells a waiter about it only after
// it has marked itself suspended (as the driver posts its result).
class TCountingThread : public TThread {
public:
    ~TCountingThread() override {
        Terminate();
        WaitFor();
    }
    // Waits (bounded, real time) until at least n rounds were reported.
    bool WaitForRounds(int n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, WaitBound, [&] { return reported_ >= n; });
    }
    int Rounds() const { return rounds_.load(); }
    bool SuspendedWhenReported() const { return suspendedWhenReported_.load(); }

protected:
    void Execute() override {
        while (!Terminated()) {
            ++rounds_;
            MarkSuspended();
            // The one who hears of the round may resume us at once; that must not be lost.
            suspendedWhenReported_ = suspendedWhenReported_ && Suspended();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                ++reported_;
            }
            changed_.notify_all();
            WaitWhileSuspended();
        }
    }

private:
    std::atomic<int> rounds_{0};
    std::atomic<bool> suspendedWhenReported_{true};
    std::mutex mutex_;
    std::condition_variable changed_;
    int reported_ = 0;
};

TEST(ThreadTest, CreatedSuspendedAndStartedByTheFirstResume) {
    TCountingThread thread;
    EXPECT_TRUE(thread.Suspended());
    EXPECT_EQ(thread.Rounds(), 0);
    EXPECT_FALSE(thread.IsCurrentThread());
    thread.Resume();
    ASSERT_TRUE(thread.WaitForRounds(1));
    EXPECT_TRUE(thread.SuspendedWhenReported());
    thread.Resume();
    ASSERT_TRUE(thread.WaitForRounds(2));
    EXPECT_EQ(thread.Rounds(), 2);
}

TEST(ThreadTest, ResumeOnTheReportIsNeverLost) {
    // Every report is answered by a resume at once, often before the thread waits: each one must
    // lead to exactly one further round.
    TCountingThread thread;
    thread.Resume();
    for (int round = 1; round <= 2000; ++round) {
        ASSERT_TRUE(thread.WaitForRounds(round)) << "round " << round;
        thread.Resume();
    }
    ASSERT_TRUE(thread.WaitForRounds(2001));
    EXPECT_EQ(thread.Rounds(), 2001);
    EXPECT_TRUE(thread.SuspendedWhenReported());
}

TEST(ThreadTest, ResumeOfARunningThreadIsANoOp) {
    class TBlockingThread : public TThread {
    public:
        ~TBlockingThread() override {
            release();
            Terminate();
            WaitFor();
        }
        std::atomic<int> rounds{0};
        std::atomic<bool> inside{false};
        void release() {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
            changed.notify_all();
        }
        bool waitInside() {
            std::unique_lock<std::mutex> lock(mutex);
            return changed.wait_for(lock, WaitBound, [&] { return inside.load(); });
        }
        std::mutex mutex;
        std::condition_variable changed;
        bool released = false;

    protected:
        void Execute() override {
            while (!Terminated()) {
                ++rounds;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    inside = true;
                    changed.notify_all();
                    changed.wait_for(lock, WaitBound, [&] { return released; });
                    released = false;
                    inside = false;
                }
                Suspend();
            }
        }
    };
    TBlockingThread thread;
    thread.Resume();
    ASSERT_TRUE(thread.waitInside());
    thread.Resume(); // running: no effect
    thread.Resume();
    EXPECT_FALSE(thread.Suspended());
    thread.release();
    // The thread suspends after its one round; nothing queued another.
    EXPECT_TRUE(eventually([&] { return thread.Suspended(); }));
    EXPECT_EQ(thread.rounds.load(), 1);
    // One resume now gives exactly one more round.
    thread.Resume();
    ASSERT_TRUE(thread.waitInside());
    EXPECT_EQ(thread.rounds.load(), 2);
}

TEST(ThreadTest, TerminateWakesASuspendedThreadAndWaitForJoins) {
    TCountingThread thread;
    thread.Resume();
    ASSERT_TRUE(thread.WaitForRounds(1));
    thread.Terminate();
    EXPECT_TRUE(thread.Terminated());
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    thread.WaitFor(); // a second join is harmless
    thread.Resume();  // after the end: nothing
    EXPECT_EQ(thread.Rounds(), 1);
}

TEST(ThreadTest, NeverStartedThreadEndsCleanly) {
    TCountingThread thread;
    thread.Terminate();
    thread.Resume(); // terminated before it started: it never starts
    thread.WaitFor();
    EXPECT_EQ(thread.Rounds(), 0);
    EXPECT_FALSE(thread.Finished());
}

TEST(ThreadTest, DestroyingASuspendedThreadJoins) {
    for (int i = 0; i < 50; ++i) {
        TCountingThread thread;
        thread.Resume();
        ASSERT_TRUE(thread.WaitForRounds(1));
    } // each destructor terminates and joins
}

// The nice value the kernel holds for a thread (Linux schedules each thread by its own).
int niceOf(int tid) {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, id_t(tid));
    EXPECT_EQ(errno, 0) << tid;
    return nice;
}

TEST(ThreadTest, BelowNormalRunsAtAHigherNiceValueThanItsStarter) {
    const int own = niceOf(int(gettid()));
    const int below = std::min(own + 5, 19);
    TCountingThread before, later, normal;
    EXPECT_EQ(before.SystemId(), 0); // not started yet
    before.SetPriority(TThreadPriority::BelowNormal);
    for (TCountingThread *t : {&before, &later, &normal}) {
        t->Resume();
        ASSERT_TRUE(t->WaitForRounds(1));
        ASSERT_NE(t->SystemId(), 0);
    }
    EXPECT_EQ(niceOf(before.SystemId()), below);
    EXPECT_EQ(niceOf(normal.SystemId()), own);
    later.SetPriority(TThreadPriority::BelowNormal); // suspended, already started: at once
    EXPECT_EQ(niceOf(later.SystemId()), below);
    EXPECT_EQ(niceOf(int(gettid())), own); // the starter keeps its own
    before.Terminate();
    before.WaitFor();
    EXPECT_EQ(before.SystemId(), 0);
}

TEST(ThreadTest, AThrowingBodyEndsOnlyItsThread) {
    class TThrowingThread : public TThread {
    public:
        ~TThrowingThread() override {
            Terminate();
            WaitFor();
        }

    protected:
        void Execute() override { throw 1; }
    };
    TThrowingThread thread;
    thread.Resume();
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
}

} // namespace
