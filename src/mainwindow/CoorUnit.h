// The coordinate read-outs' numbers: a position in micrometres as inch text, and the frames the
// read-outs show (machine, work, cut-relative, program start).
#pragma once

#include "machine/WdmDef.h"

#include <string>

constexpr double MicrometresPerInch = 25400.0;

// "%10.5f" of the value in inches: -1234567 gives " -48.60500".
std::string FormatCoor(int32_t micrometres);

// The work position of a machine position in frame 1..5, with the frame's rotation.
TAxisCoor WorkPosition(const TAxisCoor &machine, int frame);
