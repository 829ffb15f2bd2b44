// Services of the main window that the machine and cutting sides call. The main window fills the
// hooks at start-up; until then each call has a neutral default, so these libraries work alone.
// Hooks are set before the worker threads start; the forwarding routines may be called from the
// main thread only, except where noted.
#pragma once

#include <cstdint>
#include <functional>

struct TMainWindowHooks {
    // Pendant on or off around set-up commands.
    std::function<void(bool enabled)> EnableHandPanel;
    // Shows work frame 1..5 as current (the frame state itself is set by SelectUserCoor).
    std::function<void(int frame)> ShowUserCoor;
    // Puts the controller model text into the main window.
    std::function<void(const char *model)> ShowControllerModel;
    std::function<void(bool useValue, int minutes)> ShowCutRunTime;
    std::function<void(bool useValue, int minutes)> ShowCutSparkTime;
    // The edge chosen on the Align sheet; leaves both values alone when none is chosen.
    std::function<void(uint8_t &axis, uint8_t &flag)> GetAlignDirection;
    // Move page buttons for the move kind (0 idle, 1 program move, 2 align, 3 zero verification,
    // 4 taper test, 6 laser test).
    std::function<void(int kind)> SetMoveBusyState;
    // A message box with a warning icon and an OK button; the number identifies the message.
    std::function<void(int messageNumber, const char *text)> ShowWarningMessage;
};

// Installs the hooks (empty members keep their neutral default).
void SetMainWindowHooks(const TMainWindowHooks &hooks);
void ClearMainWindowHooks();

void EnableHandPanel(bool enabled);
void ShowControllerModel();
void ShowCutRunTime(bool useValue, int minutes);
void ShowCutSparkTime(bool useValue, int minutes);
void GetAlignDirection(uint8_t &axis, uint8_t &flag);
void SetMoveBusyState(int kind);
// Calls the display hook for frame 1..5; the frame's state is changed by the work-frame unit.
void ShowUserCoor(int frame);
// Warns the operator and returns when the box is closed; nothing without a window.
void ShowWarningMessage(int messageNumber, const char *text);

// The status-file period, held in ticks of the 50 ms timer (minutes x 1200) in 32 bits, so that
// periods above 54 minutes do not wrap. Any thread may read it.
void SetCloudTime(uint32_t minutes);
uint32_t GetCloudTime();
// The status output mode (0 after start-up).
void SetCloudMode(uint8_t mode);
uint8_t GetCloudMode();
