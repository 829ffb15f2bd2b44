// The taper pass of the compiler: gives every motion of the wire-offset code list an upper shape,
// the lower path offset sideways by the taper offset tan(A) x h, with the corner joins of the wire
// offset and the G37 round corners. The upper path becomes U/V guide motion in the cut list.
// Pure functions over code lists; the compile runs them in the main thread.
#pragma once

#include "cutting/CodeList.h"
#include "cutting/CutList.h"
#include "cutting/Offset.h"

// The taper state of a pass: the offset side and length become the taper side and offset
// tan(pi * A / 180000) x height (0 when the side is 0).
void TaperOffsetState(OffsetState &state, double taperHeight);

// The previous points of a pass: the programmed (uncompensated) lower and upper ends of the last
// motion and where the written path stands (lower and upper).
struct TTaperPoints {
    Offset::TPoint Lower, Upper;
    Offset::TPoint OffsetLower, OffsetUpper;
};

// The upper corner at the end of `current` (its lower shape stays): `offset` is the block with
// UpperKind := Kind, its upper end the corner A' of the two upper elements and its upper centre
// its lower centre. True when the upper ends do not meet: `join` then turns the wire about the
// lower corner from A' to B' (kind 1, upper kind 1). States carry the taper side and offset.
bool TaperCornerJoin(const OffsetState &currentState, const OffsetState &nextState, const TCodeItem &current,
                     const TCodeItem &next, const TTaperPoints &previous, TCodeItem &offset, TCodeItem &join);

// The upper corner arc of a G37 round corner (a line, an arc, a line).
struct TTaperCircle {
    Offset::TPoint Centre;
    double Radius = 0.0;
};

// The same at a corner of a G37 round corner: for the line before the arc (`next` is the arc) the
// line's upper offset meets the corner circle; for the arc (`current`) the upper shape follows the
// circle and meets the upper offset of the line after it. A join wider than 200 micrometres of a
// turn sharper than a right angle is an upper arc about the midpoint of A' and B'.
bool TaperCornerJoinG37(const OffsetState &currentState, const OffsetState &nextState,
                        const TCodeItem &current, const TCodeItem &next, const TTaperPoints &previous,
                        const TTaperCircle &circle, TCodeItem &offset, TCodeItem &join);

// Runs the pass from `input` (the offset pass's list) into `output` (cleared first). The height
// is h = HC - HB of the taper geometry; `arcIgnore` is the "Arc Interfere" run option. False, with
// the block in `fault`, when its chords would take the output past `maxItems` blocks.
bool TaperPass(TCodeList &input, TCodeList &output, double taperHeight, bool arcIgnore,
               int maxItems = MaxCompileElements, TCompileFault *fault = nullptr);
// The same writing straight into the next pass.
bool TaperPass(TCodeList &input, TCodeSink &output, double taperHeight, bool arcIgnore,
               int maxItems = MaxCompileElements, TCompileFault *fault = nullptr);
