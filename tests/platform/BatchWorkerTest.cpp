#include "platform/BatchWorker.h"

#include <gtest/gtest.h>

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
