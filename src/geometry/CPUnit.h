// Object snap: the characteristic point of an entity (end, middle, centre, quadrant, isolated
// point, the origin, a crossing) inside a small square about the mouse. The first candidate of an
// entity inside the square decides: its coordinates are handed back, and when its kind is on in the
// snap mode the pointer is moved onto it. GUI thread only.
#pragma once

#include <cstdint>

#include "geometry/DoubleList.h"
#include "geometry/GraphList.h"
#include "geometry/GraphNode.h"

// Snap mode bits.
enum : uint8_t {
    cpIntersection = 1,
    cpMidPoint = 2,
    cpEndPoint = 4, // also quadrant points and the first and last fit points of splines
    cpCentre = 8,
    cpIsolated = 16,
    cpAll = 31,
};

// Moves the mouse pointer to a screen point. The drawing page's mover warps the pointer; a window
// system that refuses the warp answers False, and the caught point counts all the same.
class TCursorMover {
public:
    virtual ~TCursorMover() = default;
    virtual bool SetCursorPos(int X, int Y) = 0;
};

// Shared parameters: MX, MY the mouse in paint-box pixels; Tol the half size of the capture square in
// pixels; OffX, OffY the paint box's screen origin; Mode the snap bits; X, Y the world point caught
// (written for the deciding candidate even when its bit is off). Mover may be nullptr.
bool CaptureLine(const TLineNode &Line, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                 const TViewInfo &View, double &X, double &Y, TCursorMover *Mover);
bool CaptureArc(TArcNode &Arc, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                const TViewInfo &View, double &X, double &Y, TCursorMover *Mover);
bool CaptureCircle(const TCircleNode &Circle, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                   const TViewInfo &View, double &X, double &Y, TCursorMover *Mover);
bool CaptureEllipse(TEllipseNode &Ellipse, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                    const TViewInfo &View, double &X, double &Y, TCursorMover *Mover);
bool CaptureSpline(const TSplineNode &Spline, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                   const TViewInfo &View, double &X, double &Y, TCursorMover *Mover);
bool CapturePoint(const TPointNode &Point, int MX, int MY, double Tol, int OffX, int OffY, uint8_t Mode,
                  const TViewInfo &View, double &X, double &Y, TCursorMover *Mover);
// The world origin, whatever the mode.
bool CaptureOrigin(int MX, int MY, double Tol, int OffX, int OffY, const TViewInfo &View, double &X,
                   double &Y, TCursorMover *Mover);
// The first point of the list inside the square decides (bit 1).
bool CaptureIntersection(const TDoubleList &List, int MX, int MY, double Tol, int OffX, int OffY,
                         uint8_t Mode, const TViewInfo &View, double &X, double &Y, TCursorMover *Mover);

// Refills List with the isolated points and the crossings of the drawing's entities; empty for a
// drawing of more than 3000 slots.
void FindIntersections(const TGraphList &Graph, TDoubleList &List);
