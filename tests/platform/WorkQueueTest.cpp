#include "platform/WorkQueue.h"
#include "common/Eventually.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

TEST(WorkQueue, RunsJobsInOrderOnOneOtherThread) {
    TWorkQueue queue;
    std::mutex mutex;
    std::vector<int> order;
    std::vector<bool> onWorker;
    const std::thread::id caller = std::this_thread::get_id();
    for (int i = 0; i < 50; ++i)
        queue.Post([&, i] {
            std::lock_guard<std::mutex> lock(mutex);
            order.push_back(i);
            onWorker.push_back(std::this_thread::get_id() != caller && queue.IsWorkerThread());
        });
    ASSERT_TRUE(queue.WaitIdle(WaitBoundMs));
    EXPECT_EQ(queue.Pending(), 0u);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[i], i);
        EXPECT_TRUE(onWorker[i]);
    }
    EXPECT_FALSE(queue.IsWorkerThread());
}

TEST(WorkQueue, DestructionFinishesTheRunningJobAndDropsTheRest) {
    std::atomic<bool> release{false};
    std::atomic<bool> started{false};
    std::atomic<int> ran{0};
    auto queue = std::make_unique<TWorkQueue>();
    TWorkQueue *raw = queue.get();
    queue->Post([&] {
        started = true;
        while (!release.load())
            std::this_thread::yield();
        ++ran;
    });
    queue->Post([&] { ran += 10; });
    queue->Post({}); // an empty job is ignored
    // The worker may not have taken the first job yet on a loaded machine; the destructor would then
    // drop both and the wait below would never end.
    while (!started.load())
        std::this_thread::yield();
    EXPECT_FALSE(queue->WaitIdle(10));
    EXPECT_EQ(queue->Pending(), 2u);
    // The destructor drops the waiting job at once, then waits for the running one to end.
    std::thread destroyer([&] { queue.reset(); });
    while (raw->Pending() != 1)
        std::this_thread::yield();
    release = true;
    destroyer.join();
    EXPECT_EQ(ran.load(), 1);
}
