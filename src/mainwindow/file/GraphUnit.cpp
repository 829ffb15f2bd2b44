/*
 * Works out which labels one simulation step changes and with what text, and keeps the speed
 * number within its limits for the caption and the stepping.
 */
#include "mainwindow/file/GraphUnit.h"

#include "cutting/CutList.h"
#include "platform/SysUtils.h"

#include <algorithm>

// Clamped before 1 is added: 0 gives 1X, 3 gives 4X, and 9 gives 4X as well.
std::string SimSpeedCaption(int speed) {
    return Format("SIM Speed : %dX", std::clamp(speed, SimSpeedMin, SimSpeedMax) + 1);
}

// At a limit a press changes nothing: 3 up stays 3, 0 down stays 0.
int StepSimSpeed(int speed, bool up) {
    return std::clamp(speed + (up ? 1 : -1), SimSpeedMin, SimSpeedMax);
}

TSimStepTexts SimulationStepTexts(int type, const TAxisCoor &position, const TEparRecord &epar,
                                  int coorSystem) {
    TSimStepTexts texts;
    const int code = position.X, value = position.Y;
    switch (type) {
    case 99:
        texts.Message = "Simulation end.";
        texts.SelectLine = false;
        break;
    case ckT:
        // Other codes leave the pump label as it is.
        if (code == 84)
            texts.Pump = "High";
        else if (code == 85)
            texts.Pump = "Low";
        break;
    case ckEpar:
        // The precision pads the E number with zeros: 7 shows as 007.
        texts.Epar = std::array<std::string, 8>{Format("%0.3d", position.X),  Format("%d", epar.W_Sp),
                                                Format("%d", epar.I_Max),     Format("%d", epar.Pul_On),
                                                Format("%d", epar.P_Ratio),   Format("%d", epar.Voltage),
                                                Format("%d", epar.Auxiliary), Format("%d", epar.Speed)};
        break;
    case ckWorkStart:
        texts.Coor = Format("Coor(G%d)", coorSystem);
        texts.Readout = true;
        break;
    case ckOffset:
        // A value of 5080 with code 41 gives 5080 / 25400 = 0.2, shown as "G41 H0.20000".
        if (code == 40)
            texts.Offset = "G40";
        else if (code == 41 || code == 42)
            texts.Offset = Format(code == 41 ? "G41 H%.5f" : "G42 H%.5f", value / 25400.0);
        break;
    case ckTaper:
        // A value of 1500 becomes 1.500, padded to eight characters after the A.
        if (code == 50)
            texts.Taper = "Taper off";
        else if (code == 51 || code == 52)
            texts.Taper = std::string(code == 51 ? "Taper Left" : "Taper Right") + " A" +
                          Format("%8.3f", value / 1000.0);
        break;
    default:
        texts.Readout = texts.Marker = true;
        texts.Message = "";
        break;
    }
    return texts;
}
