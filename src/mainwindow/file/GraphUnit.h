// The Graph page's rules without a window: what one step of the simulated run shows, and the
// simulation speed. Pure routines; main thread only.
#pragma once

#include "machine/WdmDef.h"

#include <array>
#include <optional>
#include <string>

// The simulation speeds (the speed argument of the compiler object's step): 0 one element, 1 up to
// 10 chords, 2 up to 20 chords, 3 one source line.
constexpr int SimSpeedMin = 0;
constexpr int SimSpeedMax = 3;
// "SIM Speed : 1X" .. "SIM Speed : 4X".
std::string SimSpeedCaption(int speed);
// The speed one press of "Speed Add" (up) or "Speed Dec" gives, held to 0..3.
int StepSimSpeed(int speed, bool up);

// The texts one simulation step puts on the page; a field without a value leaves its label alone.
struct TSimStepTexts {
    std::optional<std::string> Message; // SimRunMessPanel ("" clears it)
    std::optional<std::string> Pump;
    std::optional<std::string> Offset;
    std::optional<std::string> Taper;
    std::optional<std::string> Coor;                // SimRunCoorBox's caption
    std::optional<std::array<std::string, 8>> Epar; // E number, W_Sp .. Speed
    bool Readout = false;                           // the position read-out follows the position
    bool Marker = false;                            // and the marker on the drawing too
    bool SelectLine = true;                         // the program list shows the step's line
};
// The step's element type, its record (E number, or code and value for types 6, 18 and 19), the
// E-parameters in force and the work coordinate system (54-61) of the simulation.
TSimStepTexts SimulationStepTexts(int type, const TAxisCoor &position, const TEparRecord &epar,
                                  int coorSystem);
