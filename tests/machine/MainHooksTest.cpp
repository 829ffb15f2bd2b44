/*
 * Checks the hooks through which machine code reaches the main window, and the cloud time kept in
 * the same unit. With no hooks set the calls do nothing; with hooks set each passes its arguments
 * on.
 */
#include "machine/MainHooks.h"

#include <gtest/gtest.h>

#include <string>

TEST(MainHooks, NeutralWithoutAWindow) {
    ClearMainWindowHooks();
    uint8_t axis = 7, flag = 8;
    GetAlignDirection(axis, flag);
    // Without a hook the two outputs keep what the caller put in.
    EXPECT_EQ(axis, 7);
    EXPECT_EQ(flag, 8);
    EnableHandPanel(true);
    ShowControllerModel();
    SetMoveBusyState(2);
    ShowCutRunTime(true, 5);
}

TEST(MainHooks, ForwardToTheWindow) {
    std::string model;
    int busy = -1, runMinutes = -1;
    bool enabled = false;
    TMainWindowHooks hooks;
    hooks.ShowControllerModel = [&](const char *m) { model = m; };
    hooks.SetMoveBusyState = [&](int kind) { busy = kind; };
    hooks.EnableHandPanel = [&](bool on) { enabled = on; };
    hooks.ShowCutRunTime = [&](bool use, int minutes) { runMinutes = use ? minutes : 0; };
    hooks.GetAlignDirection = [](uint8_t &a, uint8_t &f) { a = 1, f = 0; };
    SetMainWindowHooks(hooks);
    ShowControllerModel();
    SetMoveBusyState(4);
    EnableHandPanel(true);
    ShowCutRunTime(true, 12);
    uint8_t axis = 9, flag = 9;
    GetAlignDirection(axis, flag);
    // The hooks hold references to locals of this test, so they must be gone before it returns.
    ClearMainWindowHooks();
    EXPECT_EQ(model, "PVM2");
    EXPECT_EQ(busy, 4);
    EXPECT_TRUE(enabled);
    EXPECT_EQ(runMinutes, 12);
    EXPECT_EQ(axis, 1);
    EXPECT_EQ(flag, 0);
}

TEST(MainHooks, CloudTimeHoldsLongPeriods) {
    struct Case {
        // A minute is 1200 ticks, so 55 minutes give 66000, more than 16 bits hold.
        uint32_t minutes, ticks;
    } cases[] = {{0, 0}, {1, 1200}, {3, 3600}, {55, 66000}, {600, 720000}};
    for (const Case &c : cases) {
        SetCloudTime(c.minutes);
        EXPECT_EQ(GetCloudTime(), c.ticks);
        EXPECT_EQ(GetCloudTime() / 1200, c.minutes);
    }
    SetCloudTime(0xFFFFFFFFu); // saturates instead of wrapping
    // The largest 32-bit tick count still gives about 3579139 minutes.
    EXPECT_GE(GetCloudTime() / 1200, 3000000u);
    SetCloudMode(2);
    EXPECT_EQ(GetCloudMode(), 2);
    SetCloudMode(0);
}
