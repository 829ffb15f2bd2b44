// Driving a held clock from a test: the time moves on pause by pause.
#pragma once

#include "platform/Clock.h"

#include "common/Eventually.h"

#include <cstdint>
#include <future>

// Moves the time on, pause by pause, until some thread sleeps `ms`; false when no such sleep comes.
inline bool RunUntilSleep(THeldClock &held, uint32_t ms, int maxPauses = 50) {
    for (int i = 0; i < maxPauses; ++i) {
        if (!held.WaitForSleepers(1, WaitBoundMs))
            return false;
        if (held.LongestSleep() == ms)
            return true;
        const uint64_t woken = held.Woken();
        held.Advance(held.LongestSleep());
        if (!eventually([&] { return held.Woken() > woken; }))
            return false;
    }
    return false;
}

// Waits (real time, bounded) for a call under way on another thread; true when it returned without
// the time moving. When it did not, the held sleepers are let go so that the call can end.
template <class T> bool ReturnsWhileHeld(THeldClock &held, std::future<T> &call) {
    if (call.wait_for(WaitBound) == std::future_status::ready)
        return true;
    held.ReleaseAll();
    return false;
}
