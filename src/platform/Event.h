// TEvent: a manual-reset event, the wake-up of a thread that waits for a motion end or a stop.
// Every event carries a process-unique handle number, so that a device can be given the number and
// signal the event later without holding a pointer that may dangle. Any thread may call anything.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

enum class TWaitResult { wrSignaled, wrTimeout };

class TEvent {
public:
    // Created not signalled.
    TEvent();
    ~TEvent();
    TEvent(const TEvent &) = delete;
    TEvent &operator=(const TEvent &) = delete;

    void SetEvent();
    void ResetEvent();
    bool IsSet() const;
    // Waits until the event is set or `timeoutMs` of real time passed; InfiniteWait waits for ever.
    TWaitResult WaitFor(uint32_t timeoutMs);
    static constexpr uint32_t InfiniteWait = 0xFFFFFFFF;

    // Never 0; never reused while the process runs.
    uint32_t Handle() const { return handle_; }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
    uint32_t handle_;
};

// Sets the event with this handle; false when no such event exists (any more).
bool SetEventByHandle(uint32_t handle);
