// Bounded waits on other threads. The bound is only a safety net against a hang, never a measure
// of speed: a loaded machine may run a thread many times slower, and ctest stops a test at 300 s.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <thread>

inline constexpr std::chrono::milliseconds WaitBound = std::chrono::seconds(120);
inline constexpr uint32_t WaitBoundMs = uint32_t(WaitBound.count());

// Polls a condition until it holds or the bound passes.
inline bool eventually(const std::function<bool()> &condition, std::chrono::milliseconds bound = WaitBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}
