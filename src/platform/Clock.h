// The one clock of the program: GetTickCount and Sleep, injectable so tests run long waits at once.
// Any thread may call GetTickCount and Sleep; install a clock only while no other thread runs.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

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
