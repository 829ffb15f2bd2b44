// The arithmetic of the Move page's base-point, laser-test and taper-test sheets and of the Z lift,
// apart from the window.
#pragma once

#include "machine/WdmDef.h"

#include <cstdint>
#include <optional>
#include <string>

// Base-point modes of the sheet's mode group.
enum TBasePointMode { bpXMiddle, bpYMiddle, bpOffsetAngle, bpCentre, bpCorner };

// The wire diameter (micrometres) of the sheet's wire list; 130 without a selection.
int BasePointWireDiameter(int index);
// The number of checked points a mode needs.
int BasePointsRequired(int mode, bool threePoints);
// The line type of a point's source: 0 (a plain point) "Current", 7 (centring) "Center", else an edge.
int BasePointLineType(int kind);
// The midpoint of two edges touched in a frame turned by `angle` degrees: P1's foot on the line
// through P2 along the frame's X, averaged with P2 (an X edge in P1) or with P1.
void RotatedMidpoint(const TAxisCoor &p1, const TAxisCoor &p2, double angle, TAxisCoor &point);

// A laser-test script step (93, micrometres) or pause (94, milliseconds) as the sheet shows it.
std::optional<std::string> LaserTestProgressText(int axisIndex, int code, intptr_t value);
// The taper-test angle kept within 0..30 degrees; nothing for a text that is no number.
std::optional<std::string> ClampedTaperAngle(const std::string &text);
// The Z lift (inches) no longer than the travel left (micrometres), never below zero.
double LimitedZLift(double inches, int32_t remaining);
