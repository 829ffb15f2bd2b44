// Logic of the drawing page that needs no window: the accessors that the trace-parameter and
// drawing-option pages fill, the file names of the drawing and code dialogs, and the choices of the
// point and capture combos.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Cut-in mode items of the trace-parameter page: "Line", "Perpendicular", "Cut in point".
enum : int { ciLine = 0, ciPerpendicular = 1, ciCutInPoint = 2 };

// What the drawing page asks of its sibling sub-pages. Each has a neutral answer while unfilled.
struct TVexaPageHooks {
    // The item chosen in the trace-parameter page's cut-in mode group; unfilled: ciPerpendicular,
    // the group's start item.
    std::function<int()> CutInMode;
    // The drawing-option sub-page takes the controller's current options; unfilled: nothing.
    std::function<void()> SyncDrawOptionPage;
};

// The cut-in mode the hooks answer (the default while unfilled).
int VexaCutInMode(const TVexaPageHooks &hooks);

// The construction point of the point combo's item: 'S' for "Any" and "Smart", 'T' "Tangent",
// 'P' "Perpendicular".
char VexaPointKindOfItem(int item);
// The object-snap mask of the capture combo's item ("Intersection" ... "All"); "All" for others.
uint8_t VexaSnapModeOfItem(int item);
// The titles the controller gives a drawing that has no file yet.
bool IsUnnamedVexaTitle(const std::string &title);
