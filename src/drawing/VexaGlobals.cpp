/*
 * Holds the values the front end shares with the drawing side, and derives the options path and
 * the snap bits from what it is given.
 */
#include "drawing/VexaGlobals.h"

#include "geometry/CPUnit.h"
#include "platform/Paths.h"

std::string VexaAppPath;
double TraceRemainHeight = 0.0;
double TraceRemainWidth = 0.0;
double TraceOverCutPause = 0.0;
double TraceCutPause = 0.0;
int TracePartitionIndex = -1;

std::string OptionFileName() {
    // Built anew at each call, so a changed VexaAppPath counts from the next call on.
    return ResolvePath(VexaAppPath + "system\\Option.ini");
}

uint8_t SnapModeOfItem(std::string_view Item) {
    struct TEntry {
        std::string_view Text;
        uint8_t Mode;
    };
    static constexpr TEntry items[] = {
        {"Intersection", cpIntersection}, {"Endpoint", cpEndPoint}, {"Circle", cpCentre},
        {"Midpoint", cpMidPoint},         {"Isolated", cpIsolated}, {"All", cpAll},
    };
    for (const TEntry &e : items)
        if (e.Text == Item)
            return e.Mode;
    return 0;
}
