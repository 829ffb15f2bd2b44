// Crossing lists for trim, break and stretch: the crossings lying on one entity, free of
// duplicates and ordered along it; the angular sort they rely on; the drawing's selection; and
// which end of a picked entity the stretch command moves. GUI thread only; caller-owned lists.
#pragma once

#include "geometry/DoubleList.h"
#include "geometry/GraphList.h"

// List receives the index of every selected entity, ascending.
void GetSelectedIndexes(const TGraphList &Graph, TIntList &List);
// Points by their direction about (CX, CY), ascending (a shell sort; not stable).
void SortPointsByAngle(TDoubleList &List, double CX, double CY);
// Result receives the points lying on the entity (ends excluded for lines and arcs), without
// repeats, ordered along it; True when there is at least one.
bool LineCrossPoints(const TLineNode &Line, const TDoubleList &Points, TDoubleList &Result);
bool ArcCrossPoints(const TArcNode &Arc, const TDoubleList &Points, TDoubleList &Result);
bool CircleCrossPoints(const TCircleNode &Circle, const TDoubleList &Points, TDoubleList &Result);
// Which end of the entity at Index the stretch moves, picked at P: -1 line, start side (X, Y the end);
// 1 line (X, Y the start); 2 arc, end side (C, R, X, Y the start); -2 arc (X, Y the end);
// 3 circle (C); 0 any other entity.
int GetStretchData(const TGraphList &Graph, int Index, double PX, double PY, double &CX, double &CY,
                   double &R, double &X, double &Y);
