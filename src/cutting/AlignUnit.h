// Machine operations of the set-up pages: the start and stop routines of the driver's set-up
// commands (touch sensing with a weak fixed E-parameter set, the pendant locked meanwhile), the
// idle wire-break watch, and the base-point geometry of the Move page (edge lines, corners, circle
// centres, skew angles). Lengths are micrometres unless said otherwise.
// Main thread only; the commands themselves run in the driver thread. Every start routine does
// nothing while a cut runs. Touch sensing's outputs and pauses run in order on the unit's worker, so
// a routine returns at once: a start's command follows its preparation there, and a stop routine
// stops the driver and the generator at once, before the rest of its switch-off.
#pragma once

#include "machine/WdmDef.h"

#include <cstdint>
#include <functional>
#include <string>

namespace AlignUnit {

// ---- The Align page --------------------------------------------------------------------------
// The Align page's components as the main window fills them in. Empty members (the neutral
// default) read as empty texts, which give the defaults of the routines below.
struct TAlignPageHooks {
    std::function<std::string()> AlignBackDistEdit;
    std::function<std::string()> AlignBackDistPanel;
    std::function<std::string()> AlignNumEdit;
    std::function<std::string()> AlignErrorEdit;
    std::function<std::string()> IgnoreShortDistEdit;
    // Checks the radio button of that name ("AlignX1RadioButton" .. "AlignY2RadioButton").
    std::function<void(const char *name)> CheckRadioButton;
    // Runs a job on the page's thread (the pendant's lock and lamps after a switch-off); empty:
    // the worker runs it itself.
    std::function<void(std::function<void()>)> RunOnPage;
};
void SetAlignPageHooks(const TAlignPageHooks &hooks);
void ClearAlignPageHooks();

// The touch-sensing E-parameter set.
TEparRecord TouchSensingSet();

// ---- Start and stop routines ------------------------------------------------------------------
enum class TPendant { Disable, Keep };

// The numbers of a centring, in the order the set-up pages give them.
struct TCentring {
    int32_t BackDistance = 20;
    int Repeat = 1;
    int32_t Distance = 200; // moved away from the first edge before the second is sought
};

// Zero search of axis code 0-5 or 14 with the pendant disabled.
void StartZeroVerify(uint8_t axisCode);
void StopZeroVerify();
// Edge find on X (0) or Y (1), direction 0 plus, 1 minus, with touch sensing.
void StartEdgeAlign(uint8_t axis, uint8_t direction, int32_t backDistance, TPendant pendant, int tolerance,
                    int repeat);
// The Align page's values (inches in inch mode), its radio button of the edge checked, the pendant
// kept.
void StartAlignFromPage(uint8_t axis, uint8_t direction);
// Stops the edge find and ends touch sensing; also the stop of centring on one axis and of the
// taper calibration.
void StopAlign();
void StartMiddle(uint8_t axis, uint8_t direction, const TCentring &centring);
void StopMiddle();
void StartCenter(uint8_t axis, uint8_t direction, const TCentring &centring);
void StartCenterFromPage(uint8_t axis, uint8_t direction);
// As StopAlign, then the pendant's function mode and lamp off.
void StopCenter();
// A move script of an existing file: pendant disabled, the speed level set, the Move page busy with
// the laser test (6). A missing file starts nothing and leaves the page idle (0).
void StartLaserTest(const std::string &scriptFile, uint8_t axis, int speedLevel);
void AbortLaserTest();
void StartTaperTest(uint8_t axis, uint8_t direction, int32_t backDistance, double heightMm, double lengthMm,
                    double angleDeg);
void StopTaperTest();
// Waits (real time, bounded) until the worker has run every preparation and switch-off; true when
// it has. For the window's end and for tests.
bool WaitSetupOperations(uint32_t timeoutMs);
void StartAxisTest(int32_t axisMask);
void StopAxisTest();

// While no cut runs (the main window's 50 ms timer): a broken running wire is switched off and
// reported (37, or 38 when the machine is not ready), answering false; a pump left on by the pendant
// while the machine is not ready is switched off. True otherwise.
bool WatchIdleWireBreak();

// ---- Base points ------------------------------------------------------------------------------
// Kind 0 after an edge find ("Align", the edge of the Align page and its spread), 1 after centring
// ("Center"), 2 the current position ("Current", spread 0); empty for other kinds. X, Y, E in inches.
std::string FormatBasePointLine(int kind, int32_t x, int32_t y);
// X and Y back in micrometres and the edge code (1 "x+", 2 "x-", 3 "y+", 4 "y-", 0 none) in Z.
void ParseBasePointLine(const std::string &line, TAxisCoor &point);
// The edge's deviation from the nearest axis in degrees, in (-45, 45].
double EdgeSkewAngle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The centre of the circle through three touched points; (x3, y3) when they are on one line or two
// of them coincide.
void BasePointCircleCentre(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, int32_t &x,
                           int32_t &y);
// The corner of two touched edges: edge 1 through a and b, edge 2 through c and d (each point's edge
// code in Z), the wire centres moved onto the work by the wire radius and the Align page's back
// distance. Mode 1: edge 2 was touched once (c) and is taken square to edge 1. (0, 0) when the edges
// do not cross.
void CornerBasePoint(const TAxisCoor &a, const TAxisCoor &b, const TAxisCoor &c, const TAxisCoor &d, int mode,
                     double wireRadius, int32_t &x, int32_t &y);

} // namespace AlignUnit
