/*
 * Passes requests from the machine and cutting sides on to callbacks of the main window, and does
 * nothing where a callback is empty. The cloud period and mode are kept apart in atomics, so
 * replacing or clearing the hooks leaves them as they are.
 */
#include "machine/MainHooks.h"

#include <atomic>
#include <limits>

namespace {
TMainWindowHooks hooks;
std::atomic<uint32_t> cloudTicks{0};
std::atomic<uint8_t> cloudMode{0};
constexpr uint32_t TicksPerMinute = 1200;
} // namespace

void SetMainWindowHooks(const TMainWindowHooks &newHooks) {
    hooks = newHooks;
}
void ClearMainWindowHooks() {
    hooks = TMainWindowHooks{};
}

void EnableHandPanel(bool enabled) {
    if (hooks.EnableHandPanel)
        hooks.EnableHandPanel(enabled);
}

void ShowControllerModel() {
    if (hooks.ShowControllerModel)
        hooks.ShowControllerModel("PVM2");
}

void ShowCutRunTime(bool useValue, int minutes) {
    if (hooks.ShowCutRunTime)
        hooks.ShowCutRunTime(useValue, minutes);
}

void ShowCutSparkTime(bool useValue, int minutes) {
    if (hooks.ShowCutSparkTime)
        hooks.ShowCutSparkTime(useValue, minutes);
}

// Without a hook both references keep the caller's values, so the caller must set them beforehand.
void GetAlignDirection(uint8_t &axis, uint8_t &flag) {
    if (hooks.GetAlignDirection)
        hooks.GetAlignDirection(axis, flag);
}

void SetMoveBusyState(int kind) {
    if (hooks.SetMoveBusyState)
        hooks.SetMoveBusyState(kind);
}

void ShowUserCoor(int frame) {
    if (hooks.ShowUserCoor)
        hooks.ShowUserCoor(frame);
}

void ShowWarningMessage(int messageNumber, const char *text) {
    if (hooks.ShowWarningMessage)
        hooks.ShowWarningMessage(messageNumber, text ? text : "");
}

void SetCloudTime(uint32_t minutes) {
    // The cap is 3579139 minutes, or 4294966800 ticks; one minute more would wrap in 32 bits to
    // 704 ticks.
    const uint32_t limit = std::numeric_limits<uint32_t>::max() / TicksPerMinute;
    cloudTicks = (minutes > limit ? limit : minutes) * TicksPerMinute;
}

uint32_t GetCloudTime() {
    return cloudTicks.load();
}
void SetCloudMode(uint8_t mode) {
    cloudMode = mode;
}
uint8_t GetCloudMode() {
    return cloudMode.load();
}
