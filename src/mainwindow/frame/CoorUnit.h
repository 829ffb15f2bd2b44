// The coordinate read-outs' numbers: a position in micrometres as inch text, and the frames the
// read-outs show it in (machine, work, cut-relative, program start).
#pragma once

#include "machine/WdmDef.h"

#include <string>

constexpr double MicrometresPerInch = 25400.0;

// "%10.5f" of the value in inches: -1234567 gives " -48.60500".
std::string FormatCoor(int32_t micrometres);

// The work position of a machine position in frame 1..5, with the frame's rotation.
TAxisCoor WorkPosition(const TAxisCoor &machine, int frame);

// What the cut-relative read-outs need of the running cut.
struct TCutReadoutSource {
    bool Running = false; // a cut runs and its thread exists
    TAxisCoor StartRecord{};
    int32_t StartX = 0, StartY = 0; // the thread's start point X, Y
    int32_t StartU = 0, StartV = 0; // its second pair
};

// The position relative to the cut's start record; X and Y less the second start pair, and with
// `withStart` plus the first.
TAxisCoor CutRelativePosition(const TAxisCoor &pos, const TCutReadoutSource &cut, bool withStart);

enum class TReadoutFrame {
    Machine,
    Work,
    CutWithStart,    // or the program start when no cut runs
    CutWithoutStart, // or zero when no cut runs
    Unchanged,       // the read-outs keep what they show
};

// Everything a read-out frame may be computed from.
struct TReadoutSources {
    TAxisCoor Position{};
    int WorkFrame = 1;
    TCutReadoutSource Cut;
    TAxisCoor ProgramStart{};
};
TAxisCoor ReadoutValues(TReadoutFrame frame, const TReadoutSources &sources);

// The frame of the Run page's cut read-outs by `CoorTypeSwitchButton`'s tag (1 machine, 2 with
// start, 3 without, 4-8 work) and of its large read-outs by `LargeCoorTypeLabel`'s tag (1 machine,
// 2 without start, 3 with, 4 work); other tags leave them unchanged.
TReadoutFrame RunCutFrameOfTag(int tag);
TReadoutFrame RunLargeFrameOfTag(int tag);

// The simulated run's position in program coordinates: X, Y less the preview's second start pair
// plus its first.
TAxisCoor SimulationReadout(const TAxisCoor &pos, int32_t startX, int32_t startY, int32_t startU,
                            int32_t startV);

// The rotation angle shown in the title bar: within 0.001 of 0 (or 360) none (false); above 270
// shown less 360.
bool ShownRotateAngle(double angle, double &shown);
