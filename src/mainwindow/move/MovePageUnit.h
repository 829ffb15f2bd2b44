// The program-move sheet's values and the Move page's button states: how a committed entry couples
// the absolute, work and distance targets of its axis pair, and which buttons each busy kind
// enables. Pure functions; the sheet itself lives in MainFrmMove.cpp.
#pragma once

#include "machine/WdmDef.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// Entry tags: 0-4 absolute, 5-9 work frame, 10-14 distance; the axis is tag % 5 (X, Y, U, V, Z).
enum class TMoveGroup { Absolute = 0, Work = 1, Distance = 2 };
constexpr int MoveEntryCount = 15;
constexpr TMoveGroup MoveGroupOf(int tag) {
    return TMoveGroup(tag / 5);
}
constexpr int MoveAxisOf(int tag) {
    return tag % 5;
}

// What a commit reads: the committed value, the machine position P, its work position W and the
// panels' values, all in micrometres, indexed by axis.
struct TMoveEntryInput {
    int Tag = 0;
    int32_t Value = 0;
    TAxisCoor Machine{}, Work{};
    std::array<int32_t, 5> Absolute{}, WorkPanel{}, Distance{};
};
// The values the other panels get; the committed panel keeps its value. Delta is the increment of
// the entry's axis (its distance panel turns red when it is not 0).
struct TMoveEntryCoupling {
    int32_t Delta = 0;
    std::array<std::optional<int32_t>, 5> Absolute, Work, Distance;
};
// Turns an (X, Y) or (U, V) increment: mode 1 machine to frame, 0 frame to machine; the window
// hands in the current frame's rotation.
using TPairRotation =
    std::function<void(uint8_t mode, int32_t first, int32_t second, int32_t &outFirst, int32_t &outSecond)>;
// Empty result for a tag outside 0..14.
TMoveEntryCoupling CoupleMoveEntry(const TMoveEntryInput &in, const TPairRotation &rotate);

// A move's vector: distances (turned into machine increments), absolute targets less the machine
// position, or U and V back to zero. Values in micrometres; false for an unknown mode.
enum : int { mmDistance = 0, mmAbsolute = 1, mmUVZero = 2 };
bool MoveVectorOf(int mode, const std::array<int32_t, 5> &distance, const std::array<int32_t, 5> &absolute,
                  const TAxisCoor &machine, const TPairRotation &rotate, TAxisCoor &vector);

// Enabled state of a Move-page button by its object name.
struct TButtonState {
    const char *Name;
    bool Enabled;
};
using TButtonStates = std::vector<TButtonState>;
enum class TMoveOperation { PrgMove, Align, ZeroVer, LaserTest };
// The busy or idle routine of one operation's buttons.
TButtonStates MoveOperationButtons(TMoveOperation op, bool busy);
// The Move page's buttons of a busy kind (0 idle, 1 program move, 2 align, 3 zero verification,
// 4 taper test, 6 laser test), in the order they are set; kinds 5 and above 6 set none.
TButtonStates MoveBusyButtons(int kind);
