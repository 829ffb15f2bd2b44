/*
 * Hands a code and a value from a posting thread to a replaceable target, and implements a target
 * that records them. The slot posts and swaps its target under one mutex, so the two exclude each
 * other. The recorder appends under its own mutex, then wakes waiters to recheck the record.
 */
#include "platform/MachineEvent.h"

#include <algorithm>

void PostMachineEvent(TMachineEventTarget *target, int code, intptr_t value) {
    if (target)
        target->PostEvent(code, value);
}

TMachineEventSlot &TMachineEventSlot::operator=(TMachineEventTarget *target) {
    std::lock_guard<std::mutex> lock(mutex_);
    target_ = target;
    return *this;
}

TMachineEventTarget *TMachineEventSlot::load() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The lock ends here, so the returned pointer may be replaced at once and does not hold off
    // its target's destruction.
    return target_;
}

void TMachineEventSlot::Post(int code, intptr_t value) {
    // Held across the post: a replacement must not return while the old target is still in use.
    std::lock_guard<std::mutex> lock(mutex_);
    PostMachineEvent(target_, code, value);
}

void TRecordingEventTarget::PostEvent(int code, intptr_t value) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({code, value});
    }
    // Wakes all, since waiters may want different codes or counts.
    changed_.notify_all();
}

std::vector<TMachineEvent> TRecordingEventTarget::Events() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_;
}

size_t TRecordingEventTarget::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
}

void TRecordingEventTarget::Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
}

bool TRecordingEventTarget::WaitFor(int code, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Tested before sleeping, so an event already recorded answers at once.
    return changed_.wait_for(lock, timeout, [&] {
        return std::any_of(events_.begin(), events_.end(),
                           [&](const TMachineEvent &e) { return e.Code == code; });
    });
}

bool TRecordingEventTarget::WaitForCount(size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mutex_);
    // Clear restarts the count: two events, Clear, then one more leaves n = 2 waiting.
    return changed_.wait_for(lock, timeout, [&] { return events_.size() >= n; });
}
