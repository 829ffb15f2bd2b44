// Small builders of trace elements shared by the trace tests.
#pragma once

#include "geometry/TraceList.h"

inline TTraceElement lineElem(double sx, double sy, double ex, double ey, uint8_t cutKind = 1,
                              uint8_t flag = 0) {
    TTraceElement e;
    e.Kind = tkLine;
    e.XYSense = 1;
    e.Sx = sx;
    e.Sy = sy;
    e.Ex = ex;
    e.Ey = ey;
    e.CutKind = cutKind;
    e.Flag = flag;
    return e;
}
