#include "platform/BatchWorker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

// Every item is taken once, in order, on another thread, also when the producer outruns the worker
// (small batches, a queue of one) and when the worker is only stopped by its destructor.
TEST(BatchWorker, TakesEveryItemInOrderOnItsThread) {
    struct Case {
        size_t Items, BatchSize, MaxBatches;
        bool FinishCalled;
    };
    for (const Case c :
         {Case{0, 16, 4, true}, Case{5, 16, 4, true}, Case{10000, 7, 1, true}, Case{10000, 2048, 4, false}}) {
        std::vector<int> taken;
        bool elsewhere = true;
        const std::thread::id owner = std::this_thread::get_id();
        {
            TBatchWorker<int> worker(
                [&](const int &v) {
                    taken.push_back(v);
                    elsewhere = elsewhere && std::this_thread::get_id() != owner;
                },
                c.BatchSize, c.MaxBatches);
            for (int i = 0; i < int(c.Items); ++i)
                worker.Push(i * 3);
            if (c.FinishCalled) {
                worker.Finish();
                ASSERT_EQ(taken.size(), c.Items);
            }
        }
        ASSERT_EQ(taken.size(), c.Items) << c.Items << " " << c.BatchSize;
        for (size_t i = 0; i < taken.size(); ++i)
            ASSERT_EQ(taken[i], int(i) * 3);
        EXPECT_TRUE(elsewhere);
    }
}

// Runs pushed whole reach the worker whole: each batch parses as complete runs (a length, then that
// many values), in the order pushed, also for runs longer than a batch.
TEST(BatchWorker, RunsArriveWholeInOrder) {
    std::vector<int> values;
    bool whole = true;
    {
        TBatchWorker<int> worker(
            [&](const int *items, size_t count) {
                size_t i = 0;
                while (i < count) {
                    const size_t length = size_t(items[i]);
                    whole = whole && i + 1 + length <= count;
                    values.insert(values.end(), items + i + 1, items + std::min(count, i + 1 + length));
                    i += 1 + length;
                }
            },
            64, 2);
        int next = 0;
        for (int run = 0; run < 2000; ++run) {
            std::vector<int> packet{run % 97};
            for (int k = 0; k < run % 97; ++k)
                packet.push_back(next++);
            worker.PushRun(packet.data(), packet.size());
        }
        worker.Finish();
        ASSERT_EQ(values.size(), size_t(next));
    }
    EXPECT_TRUE(whole);
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(values[i], int(i));
}
