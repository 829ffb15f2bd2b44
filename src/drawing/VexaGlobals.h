// Values of the CAD/CAM front end that the drawing side reads: the front end sets them (the program
// folder at start-up, the trace parameters when their page is confirmed, the partition index while
// a trace is made) and the document reads them at every call. Lengths are drawing units.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The program folder, with its trailing separator; empty means the program folder of GetAppPath.
extern std::string VexaAppPath;
extern double TraceRemainHeight;
extern double TraceRemainWidth; // may be negative
extern double TraceOverCutPause;
extern double TraceCutPause;
// Chain position of the entity picked for a partitioned trace; -1 for none.
extern int TracePartitionIndex;

// The real path of "system\Option.ini" under VexaAppPath.
std::string OptionFileName();

// The snap bits (cpIntersection ... cpAll of the object snap) of an item of the front end's snap
// list ("Intersection", "Endpoint", "Circle", "Midpoint", "Isolated", "All"); 0 for any other text.
uint8_t SnapModeOfItem(std::string_view Item);
