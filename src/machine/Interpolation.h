// TInterpolation: the step generator of a cut. It turns a straight five-axis move into step codes of
// at most one micrometre step per axis each (a digital differential analyser), and in taper mode
// puts in the correction steps that keep the wire's geometry right while the upper guide (U, V)
// tilts the wire. Step code: one base-3 digit per axis with the weights 81 (X), 27 (Y), 9 (U),
// 3 (V), 1 (Z); digit 2 = a step plus, 1 = a step minus; 0 = no step, the end of the move.
//
// Not shared between threads: each owner (the cutting thread, an edge find) keeps its own instance.
// Calling order: Reset once (the constructor does it), then per move SetMove and NextStep until it
// answers 0. The U/V position and the applied taper correction carry over from move to move.
#pragma once

#include "machine/WdmDef.h"

#include <array>
#include <cstdint>

// The four correction values of the guide geometry, whole micrometres.
struct TTaperCorrection {
    int32_t O0 = 0, O1 = 0, O2 = 0, O3 = 0;
    bool operator==(const TTaperCorrection &) const = default;
};

class TInterpolation {
public:
    static constexpr int AxisCount = 5; // X, Y, U, V, Z

    TInterpolation();

    // Clears the move, the counters, the U/V position and the applied correction; weights 81, 27,
    // 9, 3, 1; taper mode off, TaperHeight 0, TaperConst 14.
    void Reset();
    // A new straight move: each increment times `factor`. Increments beyond 32 bits are held at
    // the 32-bit limit.
    void SetMove(const TAxisCoor &increments, int32_t factor);
    // In taper mode a due correction comes first (LastWasTaper true); else the next step of the move.
    uint8_t NextStep();
    // The next code of the straight move; 0 when it is finished (the counters are then cleared,
    // and a further call answers 0 again).
    uint8_t LinearStep();
    // The next correction code, 0 when none is due: due once after each change of the U/V position
    // away from (0, 0). At most one step per axis, never a Z step.
    uint8_t TaperStep();
    // Re-bases the U/V position (a program's start point).
    void SetUVPosition(const TAxisCoor &position);
    // Moves the U/V position without steps (a resumed cut skipping elements).
    void AddUV(int32_t dU, int32_t dV);

    // The guide geometry for the guide constant C, height H and the wire tilt (p, q), millimetres.
    // False, with `out` unchanged, when the geometry has no finite answer (H or D zero, an arcsine
    // argument beyond 1) or a value leaves the range of the applied correction (+-32767 um).
    static bool CalcTaperGeometry(double C, double H, double p, double q, TTaperCorrection &out);

    // Settings of the cut (set by the cutting thread).
    double TaperHeight = 0.0; // micrometres
    double TaperConst = 14.0; // guide constant
    bool TaperMode = false;

    // State.
    int32_t LongAxis() const { return LongAxis_; }
    int64_t TotalSteps() const { return TotalSteps_; }
    // Unit steps emitted so far in the current move (one per axis per code).
    int64_t StepsDone() const { return StepsDone_; }
    int64_t UPos() const { return UPos_; }
    int64_t VPos() const { return VPos_; }
    // The correction applied so far on X, Y, U, V (micrometres).
    std::array<int16_t, 4> TaperAccum() const { return TaperAccum_; }
    bool LastWasTaper() const { return LastWasTaper_; }

private:
    int32_t LongAxis_ = 0;
    int64_t TotalSteps_ = 0;
    int64_t StepsDone_ = 0;
    std::array<int8_t, AxisCount> Sign_{};
    std::array<uint8_t, AxisCount> Weight_{};
    std::array<int32_t, AxisCount> Delta_{};
    std::array<int64_t, AxisCount> Accum_{};
    int64_t UPos_ = 0, VPos_ = 0;
    int64_t LastU_ = 0, LastV_ = 0;
    std::array<int16_t, 4> TaperAccum_{};
    bool LastWasTaper_ = false;
};
