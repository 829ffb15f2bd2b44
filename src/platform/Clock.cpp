/*
 * Routes GetTickCount and Sleep through one atomic clock pointer, which starts at the real clock
 * and which SetClock swaps. The test clock turns a sleep into an addition to its time. The held
 * clock parks sleepers on a condition variable that Advance, ReleaseAll and WaitForSleepers also
 * use, with one mutex over all its state.
 */
#include "platform/Clock.h"

#include "platform/StallWatch.h"

#include <chrono>
#include <thread>

namespace {

class TRealClock : public TClock {
public:
    uint32_t Ticks() override {
        using namespace std::chrono;
        // The cast keeps the low 32 bits, so the count restarts after about 49.7 days.
        return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

TRealClock realClock;
std::atomic<TClock *> currentClock{&realClock};

} // namespace

uint32_t GetTickCount() {
    return currentClock.load()->Ticks();
}

void Sleep(uint32_t ms) {
    TStallMark mark("Sleep");
    currentClock.load()->Sleep(ms);
}

TClock *SetClock(TClock *clock) {
    // The real clock goes out as nullptr, which installs it again when handed back, as
    // TScopedClock does.
    TClock *previous = currentClock.exchange(clock ? clock : &realClock);
    return previous == &realClock ? nullptr : previous;
}

void TTestClock::Sleep(uint32_t ms) {
    now_ += ms;
    slept_ += ms;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++counts_[ms];
    }
    // Let other threads run, as a real sleep would.
    std::this_thread::yield();
}

uint64_t TTestClock::SleepCount(uint32_t ms) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = counts_.find(ms);
    return it == counts_.end() ? 0 : it->second;
}

uint32_t THeldClock::Ticks() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void THeldClock::Sleep(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (released_) {
        now_ += ms;
        return;
    }
    const uint32_t end = now_ + ms;
    // Kept as an iterator so that the erase removes this sleep alone, not others of equal length.
    const auto slot = sleeping_.insert(ms);
    // Wakes WaitForSleepers, whose count has just grown.
    changed_.notify_all();
    // The signed difference survives the wrap: from 0xFFFFFFF0 a sleep of 32 ends at 0x10, and the
    // difference starts at -32.
    changed_.wait(lock, [&] { return released_ || int32_t(now_ - end) >= 0; });
    sleeping_.erase(slot);
    ++woken_;
    changed_.notify_all();
}

void THeldClock::Advance(uint32_t ms) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += ms;
    }
    changed_.notify_all();
}

void THeldClock::ReleaseAll() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
    }
    changed_.notify_all();
}

bool THeldClock::WaitForSleepers(int count, uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return int(sleeping_.size()) >= count; });
}

int THeldClock::Sleepers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return int(sleeping_.size());
}

uint32_t THeldClock::LongestSleep() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sleeping_.empty() ? 0 : *sleeping_.rbegin();
}

uint64_t THeldClock::Woken() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return woken_;
}
