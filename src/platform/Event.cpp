#include "platform/Event.h"

#include <chrono>
#include <map>

namespace {

// The registry lock is held while an event is set through its handle and while an event leaves the
// registry, so a handle never reaches an event that is being destroyed.
std::mutex &registryMutex() {
    static std::mutex mutex;
    return mutex;
}
std::map<uint32_t, TEvent *> &registry() {
    static std::map<uint32_t, TEvent *> events;
    return events;
}
uint32_t nextHandle = 1;

} // namespace

TEvent::TEvent() {
    std::lock_guard<std::mutex> lock(registryMutex());
    handle_ = nextHandle++;
    if (nextHandle == 0)
        nextHandle = 1;
    registry()[handle_] = this;
}

TEvent::~TEvent() {
    std::lock_guard<std::mutex> lock(registryMutex());
    registry().erase(handle_);
}

void TEvent::SetEvent() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

void TEvent::ResetEvent() {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = false;
}

bool TEvent::IsSet() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return set_;
}

TWaitResult TEvent::WaitFor(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (timeoutMs == InfiniteWait) {
        changed_.wait(lock, [this] { return set_; });
        return TWaitResult::wrSignaled;
    }
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; })
               ? TWaitResult::wrSignaled
               : TWaitResult::wrTimeout;
}

bool SetEventByHandle(uint32_t handle) {
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(handle);
    if (it == registry().end())
        return false;
    it->second->SetEvent();
    return true;
}
