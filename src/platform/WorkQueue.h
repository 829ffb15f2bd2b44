// TWorkQueue: one worker thread that runs posted jobs in the order they were posted, so that a
// caller that must not wait (the main thread) hands over work that pauses or waits for a device.
//
// Threads: Post, WaitIdle and Pending from any thread. The worker starts with the first Post.
// The destructor lets the running job finish, drops the jobs not yet started and joins the worker;
// a job must therefore not wait for anything that only its owner's destructor would end.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class TWorkQueue {
public:
    TWorkQueue() = default;
    ~TWorkQueue();
    TWorkQueue(const TWorkQueue &) = delete;
    TWorkQueue &operator=(const TWorkQueue &) = delete;

    void Post(std::function<void()> job);
    // Waits (real time, bounded) until no job is queued or running; true when idle.
    bool WaitIdle(uint32_t timeoutMs);
    // Jobs queued or running.
    size_t Pending() const;
    // True when the caller is the worker (a job).
    bool IsWorkerThread() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread worker_;
    std::atomic<std::thread::id> workerId_{};
};
