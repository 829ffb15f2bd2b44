// The variables behind the global state. Only the files of the global-state unit include this;
// everyone else goes through the routines of Global.h and its companions.
#pragma once

#include "machine/Global.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>

namespace globaldata {

struct TAppInformation {
    std::string MdiFileName;
    TTaperPar TaperParH;
    TTaperPar TaperParL;
    TTaperGeometry TaperGeometry;
    uint16_t ClearLen = 0;
    uint16_t SizeOffset = 0;
    float OffRotateAngle = 0;
    uint8_t MachineType = 0;
    uint8_t ClearAngle = 0;
    uint8_t PumpTime = 0;
    uint8_t JumpSpeed = 0;
    uint16_t ShortBackSpeed = 0;
    std::atomic<uint8_t> OptionFlags1{0};
    std::atomic<uint8_t> OptionFlags2{0};
    std::atomic<uint8_t> OptionFlags3{0};
    std::atomic<uint8_t> OptionFlags4{0};
    std::array<uint8_t, 3> MoveSpeed{};
    uint8_t G04Time = 0;
    TEparRecord InitEpar;
    int32_t KWCutHeight = 0;
};

struct TCutInformation {
    std::string FileName; // guarded by TextMutex
    std::atomic<uint8_t> CutType{0};
    std::atomic<uint8_t> RunFlags{0};
    std::atomic<float> PathScale{0};
    std::atomic<float> PathAngle{0};
    std::atomic<uint32_t> Ticks{0}; // system-timer ticks
};

struct TMeterCalibration {
    uint16_t V_OFF = 0, A_OFF = 0, V_SCALE = 0, A_SCALE = 0;
};

extern TAppInformation AppInformation;
extern TCutInformation CutInformation;
extern std::array<std::string, 5> RecentFileNames; // guarded by TextMutex
extern TAxisCoor TravelFor;
extern TAxisCoor TravelBack;
extern float RunHours, CutHours, SparkHours;
extern uint32_t RunTickBase;
extern TMeterCalibration MeterCalibration;
// Guards the text values, which the cutting thread reads while the main thread may set them.
extern std::mutex TextMutex;

// Option bit positions.
enum : unsigned {
    F1CutInCorner = 0,
    F1WireRollRight = 1,
    F1ArcIgnore = 2,
    F1WireCutUp = 4,
    F1WireRollAtOnce = 5,
    F1WireCutOff = 6,
    F1AutoLink = 7,
    F2TaperMode = 0,
    F2CutEndPause = 1,
    F2CutEndG04 = 2,
    F2MoveSpeedUp = 3,
    F2CloudSwitch = 4,
    F2OneKeyClear = 5,
    F2ArcCornerSwitch = 6,
    F2AutoSet2 = 7,
    F3InchMode = 0,
    F3M00RollAtOnce = 1,
    F3M00RollRight = 2,
    F3G00Flush = 3,
    F3AxisAZero = 4,
    F3CutPowerOn = 5,
    F3AutoSet1 = 6,
    F4FanModeZero = 0,
    RFG00Ignore = 0,
    RFM01Ignore = 1,
    RFCutForward = 2,
    RFSoftLimitOn = 3,
    RFCutRunning = 4,
    RFOffAngleOn = 5,
    RFMirrorLow = 6,
    RFMirrorHigh = 7,
};

// Every variable back to zero, as before the start-up load (tests use it).
void ClearAll();

} // namespace globaldata
