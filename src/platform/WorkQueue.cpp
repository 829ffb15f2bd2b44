/*
 * Runs posted jobs one at a time on a worker thread, with mutex_ guarding the queue and both
 * flags. One condition variable serves the worker and the WaitIdle callers alike, so each change
 * notifies all of them.
 */
#include "platform/WorkQueue.h"

#include <chrono>

TWorkQueue::~TWorkQueue() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void TWorkQueue::Post(std::function<void()> job) {
    if (!job)
        return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_)
            return;
        jobs_.push_back(std::move(job));
        // Started under the lock, so concurrent first posts create just one worker.
        if (!worker_.joinable())
            worker_ = std::thread([this] { run(); });
    }
    changed_.notify_all();
}

bool TWorkQueue::WaitIdle(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [this] { return jobs_.empty() && !running_; });
}

size_t TWorkQueue::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return jobs_.size() + (running_ ? 1 : 0);
}

bool TWorkQueue::IsWorkerThread() const {
    return std::this_thread::get_id() == workerId_.load();
}

void TWorkQueue::run() {
    workerId_ = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_)
            return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set in the same locked step as the pop, so WaitIdle cannot see an empty queue and take
        // it for idle.
        running_ = true;
        // The job runs unlocked, so it may itself call Post or Pending.
        lock.unlock();
        job();
        lock.lock();
        running_ = false;
        changed_.notify_all();
    }
}
