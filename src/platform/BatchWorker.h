// TBatchWorker: hands items to one worker thread that takes them in the order they were pushed, in
// batches so that the hand-over costs little per item. For a pass that streams into the next one:
// both run side by side and the result is what one thread would give.
//
// Threads: Push, PushRun and Finish from the owner's thread only; `take` runs on the worker. What `take`
// writes belongs to the worker until Finish returns.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// The owner's and the worker's hot fields sit on cache lines of their own: a write by one thread to a
// line the other reads on every item stalls both.
constexpr size_t BatchWorkerLine = 64;

template <class T> class TBatchWorker {
public:
    // Hands the worker the items one by one.
    explicit TBatchWorker(std::function<void(const T &)> take, size_t batchSize = 2048, size_t maxBatches = 4)
        : TBatchWorker(
              [take = std::move(take)](const T *items, size_t count) {
                  for (size_t i = 0; i < count; ++i)
                      take(items[i]);
              },
              batchSize, maxBatches) {}
    // Hands the worker whole batches: runs pushed with PushRun are never split between two.
    explicit TBatchWorker(std::function<void(const T *, size_t)> takeBatch, size_t batchSize = 2048,
                          size_t maxBatches = 4)
        : take_(std::move(takeBatch)), batchSize_(batchSize < 1 ? 1 : batchSize),
          maxBatches_(maxBatches < 1 ? 1 : maxBatches) {
        batch_.reserve(batchSize_);
        thread_ = std::thread([this] { run(); });
    }
    // Takes what was pushed before it stops.
    ~TBatchWorker() { Finish(); }
    TBatchWorker(const TBatchWorker &) = delete;
    TBatchWorker &operator=(const TBatchWorker &) = delete;

    void Push(const T &item) {
        batch_.push_back(item);
        if (batch_.size() >= batchSize_)
            handOver();
    }
    // Pushes `count` items that the worker gets in one batch.
    void PushRun(const T *items, size_t count) {
        batch_.insert(batch_.end(), items, items + count);
        if (batch_.size() >= batchSize_)
            handOver();
    }
    // Returns when every pushed item has been taken; the worker is gone then.
    void Finish() {
        if (!thread_.joinable())
            return;
        handOver();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    void handOver() {
        if (batch_.empty())
            return;
        std::unique_lock<std::mutex> lock(mutex_);
        // A bounded queue: a fast producer waits instead of holding the whole stream.
        changed_.wait(lock, [this] { return full_.size() < maxBatches_; });
        full_.push_back(std::move(batch_));
        if (spare_.empty()) {
            batch_ = std::vector<T>();
            batch_.reserve(batchSize_);
        } else {
            batch_ = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        changed_.notify_all();
    }
    void run() {
        const std::function<void(const T *, size_t)> take = take_;
        std::vector<T> work;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return closed_ || !full_.empty(); });
                if (full_.empty())
                    return;
                work = std::move(full_.front());
                full_.pop_front();
            }
            changed_.notify_all();
            take(work.data(), work.size());
            work.clear();
            std::lock_guard<std::mutex> lock(mutex_);
            spare_.push_back(std::move(work));
        }
    }

    std::function<void(const T *, size_t)> take_;
    const size_t batchSize_, maxBatches_;
    alignas(BatchWorkerLine) std::vector<T> batch_; // being filled by the owner
    alignas(BatchWorkerLine) std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<T>> full_;
    std::vector<std::vector<T>> spare_;
    bool closed_ = false;
    std::thread thread_;
};
