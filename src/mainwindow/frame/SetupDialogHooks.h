// The setup and test dialogs that the Set page opens. They live in the dialogs' library, which
// builds on this one, so each is reached through a hook that the program fills before the main
// window is made: a dialog's library sets its member of SetupDialogs() (from the program entry),
// and each window takes a copy when it is made. An empty hook is a dialog that is not there: it
// shows nothing and answers "not saved".
// Threads: the main thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

struct TSetupDialogHooks {
    // The saving dialogs answer true when they saved; the window then reloads what they changed.
    std::function<bool(const std::string &appFolder)> ShowPitchWin; // pitch tables
    std::function<bool(const std::string &appFolder)> ShowMotorWin; // machine parameters
    std::function<bool()> ShowCoorSetWin;                           // work coordinates
    std::function<void()> ShowInfoWin;
    std::function<void()> ShowInputWin;
    std::function<void()> ShowOutputWin;
    // Mode 0: opened from the Set page (test mode behind the service password).
    std::function<void(int mode)> ShowTestEparWin;
    std::function<void(bool zEnabled)> ShowTestAxisForm;
    std::function<void(const std::string &appFolder)> BackupFolder;
    std::function<void()> ShowExpendWin;
    // An item of the consumables with its alarm on has used up its life (checked by the cut start).
    std::function<bool()> ExpendableAlarmDue;
    // The cut statistics (opened from the Run page).
    std::function<void()> ShowCutInfoWin;
    std::function<void(int heightIndex)> ShowCornerSetWin;
    std::function<void()> ShowClearnLenSetWin;
    // The E-parameter library: parameter type, program folder, mode (0 program lines, 1 trace
    // parameters), inch flag, the lines for the caller. Answers 1 or 2 when a set was chosen (2:
    // the user library changed), 0 or -1 when closed (-1: the user library changed).
    std::function<int(int paramType, const std::string &appFolder, int mode, bool inch,
                      std::vector<std::string> &lines)>
        ShowEparLibrary;
};

// The program's dialogs (all empty until their libraries fill them).
TSetupDialogHooks &SetupDialogs();

// Opens the library of the machine's parameter type (0 for an empty hook) in the current inch mode;
// when the user library changed the machine's libraries are reloaded and their E-numbers listed
// again into numbers.
int ShowMachineEparLibrary(const TSetupDialogHooks &hooks, const std::string &appFolder, int mode,
                           std::vector<std::string> &lines, std::vector<std::string> &numbers);

// The answer of a saving dialog's hook; false for an empty one.
template <class... A, class... B> bool DialogSaved(const std::function<bool(A...)> &hook, B &&...args) {
    return hook && hook(std::forward<B>(args)...);
}
// Opens a dialog that answers nothing; nothing for an empty hook.
template <class... A, class... B> void OpenDialog(const std::function<void(A...)> &hook, B &&...args) {
    if (hook)
        hook(std::forward<B>(args)...);
}
