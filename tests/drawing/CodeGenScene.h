// The drawing of the end-to-end code tests: a unit square of four lines with a circle of radius
// 0.25 inside, an outside trace on the square and an inside trace on the circle, generated as one
// program through the code command (the multi-trace question answered Yes).
#pragma once

#include <string>

struct TSceneProgram {
    bool Made = false;
    int Questions = 0;
};

TSceneProgram MakeSceneProgram(const std::string &FileName, const std::string &AppPath, bool WithCircle);

// An open trace (cut-in, two contour lines, a cut-out) whose corner before the cut-out the
// document's corner operation has rounded with radius 0.1; Made is also false when nothing was rounded.
TSceneProgram MakeRoundedExitProgram(const std::string &FileName, const std::string &AppPath);
