// Shared definitions of the drawing controller: command codes, the marks it draws in XOR on the
// drawing box, and the polygon it builds from two points. The unit values the drawing document
// reads (VexaAppPath and the trace values) live with the document and are re-exported here.
// GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/VexaGlobals.h"
#include "geometry/Canvas.h"
#include "geometry/DoubleList.h"
#include "geometry/GraphNode.h"

// Command codes of the controller.
enum : uint8_t {
    cmNone = 0,
    cmLine = 1,
    cmArc = 2,
    cmCircle = 3,
    cmRect = 4,
    cmCenterMark = 5,
    cmPolygon = 8,
    cmClip = 12,
    cmCorner = 13,
    cmBreak = 14,
    cmStretch = 15,
    cmRotate = 16,
    cmMove = 17,
    cmMirror = 18,
    cmArray = 19,
    cmInquiry = 20,
    cmZoomWindow = 22,
    cmPan = 23,
    cmZoomIn = 24,
    cmZoomOut = 25,
    cmDelete = 26,
    cmTrace = 27,
    cmUpDownTrace = 29,
    cmCode = 30,
    cmSpecialPoint = 31,
    cmCopy = 32,
    cmPaste = 33,
};

// The buttons of a mouse-down on the drawing box.
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };

// The transient view commands, which interrupt another command and give it back.
inline bool IsViewCommand(uint8_t Command) {
    return Command >= cmZoomWindow && Command <= cmZoomOut;
}

// Two clicks on one point: neither coordinate differs by 0.0001 or more.
bool SameClickPoint(const TDoublePoint &A, const TDoublePoint &B);

// World value meaning "no point" for the pick mark and the snap point.
constexpr double NoPoint = -999999.0;

// The pick mark: a square of the aperture (rounded to whole pixels) and a 60-pixel cross in white.
// While Shown is 0 the call only sets it to 1 (nothing of it is on the screen to erase). Drawn only
// where the screen point lies inside the 16-bit range.
void DrawPickMark(TCanvas &Canvas, const TViewInfo &View, int PenMode, uint8_t &Shown, double Aperture,
                  double X, double Y);
// The snap mark: the pick mark's square in yellow, without the cross.
void DrawSnapMark(TCanvas &Canvas, const TViewInfo &View, int PenMode, double Aperture, double X, double Y);
// A yellow circle of 3 pixels about a point of the trace being made (copy mode).
void DrawTracePointMark(TCanvas &Canvas, const TViewInfo &View, double X, double Y);

// The Sides + 1 vertices (the last repeats the first) of the regular polygon given by two points:
// Position 0 centre P0 and a point P1 of the circumcircle (or with Circumscribed and not SideInput,
// of the inscribed circle); Position 1 the bottom side starting at P0 towards P1. Angle in degrees.
// Empty for fewer than 3 sides or more than 10000.
std::vector<TDoublePoint> PolygonVertices(const TDoublePoint &P0, const TDoublePoint &P1, int Sides,
                                          int Position, bool SideInput, bool Circumscribed, double Angle);
