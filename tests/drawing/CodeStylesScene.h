// Traces made by the trace maker on a 1 x 0.5 rectangle and generated through the code command,
// for the end-to-end checks of the code styles (kept apart from the cutting side's headers).
#pragma once

#include <string>

enum class TStyleScene {
    Partitioned, // split at a partition point with a trip to a wire end point
    RemainLine,  // closed with a remain width
    Scrapless,   // closed, no remain
    BlankingDie, // closed, no remain
};

// Makes the trace with the scene's trace values and writes the program; False when the trace
// maker or the code command failed.
bool MakeStyleProgram(TStyleScene Scene, const std::string &FileName, const std::string &AppPath);
