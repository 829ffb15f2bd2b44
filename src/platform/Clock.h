// The one clock of the program: GetTickCount and Sleep, injectable so tests run long waits at once.
// Any thread may call GetTickCount and Sleep; install a clock only while no other thread runs.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>

class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds of a steady clock; wraps like the 32-bit tick count.
    virtual uint32_t Ticks() = 0;
    virtual void Sleep(uint32_t ms) = 0;
};

uint32_t GetTickCount();
void Sleep(uint32_t ms);

// Installs a clock (nullptr puts the real one back); answers the one it replaces.
TClock *SetClock(TClock *clock);

// Test clock: time moves only when told or when someone sleeps, and a sleep returns at once.
class TTestClock : public TClock {
public:
    explicit TTestClock(uint32_t start = 1000) : now_(start) {}
    uint32_t Ticks() override { return now_.load(); }
    void Sleep(uint32_t ms) override;
    void Advance(uint32_t ms) { now_ += ms; }
    // Total milliseconds slept since creation, and how many sleeps lasted exactly `ms`.
    uint64_t SleptTotal() const { return slept_.load(); }
    uint64_t SleepCount(uint32_t ms) const;

private:
    std::atomic<uint32_t> now_;
    std::atomic<uint64_t> slept_{0};
    mutable std::mutex mutex_;
    std::map<uint32_t, uint64_t> counts_;
};

// Installs a clock for a scope and puts the previous one back.
class TScopedClock {
public:
    explicit TScopedClock(TClock &clock) : previous_(SetClock(&clock)) {}
    ~TScopedClock() { SetClock(previous_); }
    TScopedClock(const TScopedClock &) = delete;
    TScopedClock &operator=(const TScopedClock &) = delete;

private:
    TClock *previous_;
};

// Held clock: a sleep blocks its thread until the test moves the time past the sleep's end, so a
// test can look at the machine while another thread is inside a long pause.
class THeldClock : public TClock {
public:
    explicit THeldClock(uint32_t start = 1000) : now_(start) {}
    // Lets every sleeper go: no thread may be left blocked when the clock goes away.
    ~THeldClock() override { ReleaseAll(); }
    uint32_t Ticks() override;
    void Sleep(uint32_t ms) override;
    void Advance(uint32_t ms);
    // From now on sleeps return at once, moving the time as the test clock does.
    void ReleaseAll();
    // Waits (real time, bounded) until `count` threads sleep; true when they do.
    bool WaitForSleepers(int count, uint32_t timeoutMs);
    int Sleepers() const;
    // Length of the longest sleep in progress, 0 when nobody sleeps.
    uint32_t LongestSleep() const;
    // Sleeps that have ended so far.
    uint64_t Woken() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t now_;
    bool released_ = false;
    std::multiset<uint32_t> sleeping_; // lengths of the sleeps in progress
    uint64_t woken_ = 0;
};
