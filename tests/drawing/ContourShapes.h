// Drawings shared by the chaining and trace-making tests.
#pragma once

#include "drawing/DrawUnit.h"

// A 10 x 5 rectangle with its corner at the origin. Slots: bottom 0, top 1, left 2, right 3; top
// and left drawn against the cutting order of a counter-clockwise cut.
struct TRectangle {
    TDraw d;
    int bottom = d.AddLine(1, 0, 0, 10, 0);
    int top = d.AddLine(1, 0, 5, 10, 5);
    int left = d.AddLine(1, 0, 0, 0, 5);
    int right = d.AddLine(1, 10, 0, 10, 5);
};
