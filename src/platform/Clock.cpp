#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace {

class TRealClock : public TClock {
public:
    uint32_t Ticks() override {
        using namespace std::chrono;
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
    currentClock.load()->Sleep(ms);
}

TClock *SetClock(TClock *clock) {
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
