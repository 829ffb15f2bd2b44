// Machine events from worker threads to the main window (in place of a posted window message).
// PostMachineEvent may be called from any thread; the target turns it into work on its own thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

class TMachineEventTarget {
public:
    virtual ~TMachineEventTarget() = default;
    // Must not block for long: it is called from the driver and cutting threads.
    virtual void PostEvent(int code, intptr_t value) = 0;
};

// Posts to the target; a null target (no window yet) drops the event.
void PostMachineEvent(TMachineEventTarget *target, int code, intptr_t value);

// The target of a worker's events, replaced by the owner while the worker may be posting. A
// replacement waits for a post in progress, so once `slot = nullptr` returned the old target may go:
// nothing reaches it any more. The target's PostEvent must not replace the target of its own slot.
class TMachineEventSlot {
public:
    TMachineEventSlot() = default;
    TMachineEventSlot(const TMachineEventSlot &) = delete;
    TMachineEventSlot &operator=(const TMachineEventSlot &) = delete;

    TMachineEventSlot &operator=(TMachineEventTarget *target);
    TMachineEventTarget *load() const;
    // Posts to the current target; dropped without one.
    void Post(int code, intptr_t value);

private:
    mutable std::mutex mutex_;
    TMachineEventTarget *target_ = nullptr;
};

struct TMachineEvent {
    int Code = 0;
    intptr_t Value = 0;
    bool operator==(const TMachineEvent &) const = default;
};

// Test target: records every event in order. Its waits are bounded by real time only as a safety
// net against a hang: a loaded machine may run the posting thread many times slower.
class TRecordingEventTarget : public TMachineEventTarget {
public:
    void PostEvent(int code, intptr_t value) override;
    std::vector<TMachineEvent> Events() const;
    size_t Count() const;
    void Clear();
    // Waits until an event with this code was posted (or the time-out passes); answers whether it was.
    bool WaitFor(int code, std::chrono::milliseconds timeout = std::chrono::seconds(120)) const;
    // Waits until at least n events were posted.
    bool WaitForCount(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(120)) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<TMachineEvent> events_;
};
