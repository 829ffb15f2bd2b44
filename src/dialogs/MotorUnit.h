// The machine-parameter dialog: the machine's fixed set-up in "JQVidu.ini" (machine type, motors,
// travel limits, zero search, jog speeds, meter calibration). The logic works on TMotorWinData
// without widgets; the form binds its controls to it. Editing is saved only after the setup
// password unlocked the save page; the dialog sends nothing to the machine itself.
// Threads: the main thread only.
#pragma once

#include <array>
#include <string>
#include <vector>

class QWidget;

// The drop-down lists of the form, each with its stored value of item 0 and item count.
enum class TMotorList { MachineType, ZSpeed, ClockDir, Pulse, IntOffset, Overload, ZMode };
const std::vector<std::string> &MotorListItems(TMotorList list);
// Item index of a stored value, -1 when it lies outside the list (the box shows no selection).
int MotorListIndex(TMotorList list, int value);
// Stored value of an item index.
int MotorListValue(TMotorList list, int index);

constexpr int kMachineKW31 = 3;

// What the dialog shows. Choices hold stored values, so a value outside its list is kept as it is;
// texts are those of the edits.
struct TMotorWinData {
    int machine = 0;
    bool axisExchange = false;
    bool axisExchangeEnabled = true;
    bool moveSpeedUp = false;
    int zSpeed = 6;
    std::array<int, 5> clockDir{0, 1, 0, 0, 0}; // X, Y, U, V, Z
    std::array<int, 5> pulse{1, 1, 2, 2, 1};
    std::array<int, 5> intOffset{};
    std::array<int, 5> overload{};
    int zMode = 0;
    std::array<std::string, 5> travelFor, travelBack; // mm
    std::string zeroX, zeroY, searchSpeed, searchDist, backDist, zBackDist;
    std::array<int, 3> moveSpeed{0, 6, 15};
    std::array<std::string, 4> meter; // A_SCALE, V_SCALE, A_OFF, V_OFF
    bool uBackUnitEnabled = false;    // the "(mm)" label beside the U backward travel

    int loadedMachine = 0;
    bool axisExchangeChanged = false;
};

// Reads "JQVidu.ini" of the folder (trailing separator) with the dialog's defaults.
void LoadMotorWin(const std::string &folder, TMotorWinData &data);
// Checks every text; on a bad one answers false with the message and writes nothing. Otherwise
// writes all keys in one file write, sets the jog ramp flag and writes the log lines.
bool SaveMotorWin(const std::string &folder, const TMotorWinData &data, std::string &message);
// The operator picked a machine type: its travel and pulse-unit defaults.
void MachineTypAndInchChange(TMotorWinData &data, int machine);
// The axis-exchange box changed to `checked`.
void AxisExchangeChange(TMotorWinData &data, bool checked);

// The modal dialog; true when it was saved.
bool ShowMotorWin(const std::string &folder, QWidget *parent = nullptr);
