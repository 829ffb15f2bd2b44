// The application's hints (tool tips): the pause before a hint, how long a shown hint stays, the
// pause before the next one while a hint shows, and their colour. Installed once per application;
// a second call changes nothing.
#pragma once

#include <cstdint>

struct THintTimes {
    int HintPause = 0;        // ms before a hint shows
    int HintHidePause = 2000; // ms a shown hint stays
    int HintShortPause = 100; // ms before the next hint while one shows
};

void InstallHints(const THintTimes &times, uint32_t vclColor);

// The installed times (the defaults before InstallHints).
THintTimes InstalledHintTimes();
