// Wire-offset compensation of the compiler: the offset pass that turns the programmed path of a code
// list into the path of the wire centre, with its corner joins, rapid-move wraps, corner-speed E
// blocks, clearance excursions at sharp corners, interfering arcs and cut-in corners.
// The routines are pure apart from the lists they are given; a TOffsetTrace belongs to the thread
// that compiles (the main thread) and reads the run options and settings tables of Global.
#pragma once

#include "cutting/CodeList.h"
#include "cutting/CutList.h"
#include "cutting/Offset.h"
#include "machine/EparList.h"
#include "machine/WdmDef.h"

// Blocks that the offset and the taper pass both copy as they are: dwell, A axis, G13-G15, G29, G98,
// work start, M and T. One list, so that what the offset pass keeps also survives the taper pass.
constexpr bool IsPassThroughKind(uint16_t kind) {
    switch (kind) {
    case CodeDwell:
    case CodeAxisA:
    case 13:
    case 14:
    case 15:
    case 29:
    case CodeMachineMove:
    case CodeWorkStart:
    case CodeM:
    case CodeT:
        return true;
    default:
        return false;
    }
}

// The ends of the previous motion, as programmed and as offset.
struct TTracePoints {
    Offset::TPoint Lower;       // programmed lower end
    Offset::TPoint Upper;       // programmed upper end (the lower end without an upper shape)
    Offset::TPoint OffsetLower; // where the offset path stands
    Offset::TPoint OffsetUpper;
};

// Open corners whose ends lie this close (x plus y, micrometres) count as met.
constexpr double JoinMeetTolerance = 2.0;
// Sharp open corners up to this gap (x plus y) are joined by a line, wider ones by an arc.
constexpr double JoinLineMaximum = 200.0;
// Clearance excursions need a corner of at least this opening (degrees).
constexpr double ClearMinimumAngle = 5.0;
// The cut-in corner lies this much farther out than the contour's offset (micrometres).
constexpr double CutInExtraOffset = 50.0;

// True for an upper kind 1, 2 or 3: the block moves the upper guide along a shape of its own.
constexpr bool HasUpperShapeKind(uint16_t upperKind) {
    return upperKind >= 1 && upperKind <= 3;
}

// The offset version of a motion (ending at the corner it shares with the offset next motion) and,
// when the offset elements do not meet, the block that joins them. `previous` gives the start of
// the block (its programmed ends). True when a join block is needed.
bool CornerJoin(const OffsetState &current, const OffsetState &next, const TCodeItem &block,
                const TCodeItem &nextBlock, const TTracePoints &previous, TCodeItem &offsetBlock,
                TCodeItem &joinBlock);

// An arc without upper shape whose offset radius (by the state's side and H) is 0 or less. The
// radius is taken at the arc's end: when the arc is reached for skipping, the block before it has
// been shortened to the crossing, which does not lie on the arc.
bool IsArcInterfering(const TCodeItem &block, const OffsetState &state);

// Cuts an interfering arc out of the path: `block` (starting at `start`) is ended where it crosses
// `after`, the motion that follows `arc`. False, and the block unchanged, when they do not cross.
bool ResolveArcInterference(TCodeItem &block, const Offset::TPoint &start, const TCodeItem &arc,
                            const TCodeItem &after);

// A rapid move as the sequence that stops cutting around it: M85 T81 T87 M03, a line to the block's
// end, T80 T86 M84 M03; all with the block's line.
void WrapRapidMove(const TCodeItem &block, TCodeSink &output);

// The clearance excursion at the offset corner `corner` between `block` (programmed from `start`)
// and `nextBlock`: when the corner's opening is at least 5 degrees and at most `maxAngle`, two
// generated lines go out along the outer bisector by the clearance length of `code` and back.
// True when they were written.
bool ClearCorner(const TCodeItem &block, const Offset::TPoint &start, const TCodeItem &nextBlock,
                 const Offset::TPoint &corner, int code, int maxAngle, TCodeSink &output);

// The corner of a closed contour's last block (programmed from `lastStart`) and its first block
// (from `junction`), both offset by `offset` on `side`. False when they do not meet in one point.
bool CutInCornerPoint(const TCodeItem &last, const Offset::TPoint &lastStart, const TCodeItem &first,
                      const Offset::TPoint &junction, uint8_t side, double offset, Offset::TPoint &point);

// The last motion after block `from` and before the next G40 block, with its start (the end of the
// motion before it, `from`'s end `fromEnd` for the first). False when no G40 follows or no motion
// comes before it.
bool FindContourEnd(const TCodeList &list, int from, const Offset::TPoint &fromEnd, TCodeItem &last,
                    Offset::TPoint &lastStart);

// The offset pass over one code list. Options are read at the start (clearance angle, size offset,
// arc interference) or at each use (cut-in corner, one-key clear); the program's E definitions come
// from "Temp\Eparam.txt", or "Temp\FEParam.txt" while a cut runs.
class TOffsetTrace {
public:
    // `input` is read with its cursors; `output` is cleared first.
    TOffsetTrace(TCodeList &input, TCodeList &output, bool hasUpperShape, bool hasTaper);
    // The same writing straight into the next pass.
    TOffsetTrace(TCodeList &input, TCodeSink &output, bool hasUpperShape, bool hasTaper);

    void Run();
    // The pass gives up at the block that would take the output past `maxItems` blocks (its
    // arcs with an upper shape become chords here); Fault() then names it.
    void SetItemLimit(int maxItems) { itemLimit_ = maxItems; }
    const TCompileFault &Fault() const { return fault_; }

    // Writes a motion as the offset path takes it: rapid moves wrapped, arcs with an upper shape as
    // chords, corner-speed E blocks before small arcs and the restore before the next line.
    // `lowerStart` and `upperStart` are where the offset path stands. `sweep`, when given, is the
    // true sweep of an arc (OffsetArcSweep): an arc that goes round more than its end points tell is
    // written as two halves.
    void EmitOffsetBlock(const TCodeItem &block, const Offset::TPoint &lowerStart,
                         const Offset::TPoint &upperStart, double sweep = NoSweep);
    // The offset block (with the true sweep of an arc) and, when given, its join block after it.
    void EmitJoinedBlocks(const TCodeItem &offsetBlock, const TCodeItem *joinBlock, double sweep = NoSweep);
    static constexpr double NoSweep = -1.0;
    // The last motion of the program, moved sideways at its end alone.
    void EmitLastBlock(const TCodeItem &block, const OffsetState &state);
    // A copy of the block ending at the point; the path then stands there.
    void EmitCutInMove(const TCodeItem &block, const Offset::TPoint &point);

private:
    struct TCutIn {
        int State = 0; // 0 idle, 1 entry moved, 2 exit pending, 3 off until G40
        Offset::TPoint Junction;
        Offset::TPoint Point;
        double Offset = 0.0;
    };

    void dispatch(const TCodeItem &block);
    void motion(TCodeItem block);
    void cutInCorner(const TCodeItem &block, TCodeItem &nextBlock, const OffsetState &next);
    void emitChords(const TCodeItem &block, const Offset::TPoint &lowerStart,
                    const Offset::TPoint &upperStart);
    void addEpar(int32_t line, int mode, double value);
    void addArc(const TCodeItem &arc, const Offset::TPoint &start, double sweep);
    bool vanishingArc(const TCodeItem &block, const TCodeItem &arc, const TCodeItem &after,
                      const OffsetState &arcState, const OffsetState &afterState) const;

    TCodeList &input_;
    TCodeSink &output_;
    bool hasUpperShape_;
    bool hasTaper_;

    int clearAngle_ = 135;
    int sizeOffset_ = 0;
    TEparList epars_;
    TEparRecord currentEpar_{};

    OffsetState current_{};
    TTracePoints previous_{};
    bool clearActive_ = false;
    int clearCode_ = 0;
    bool arcSpeed_ = false;
    int interference_ = 0; // 0 off, 1 on, 2 an interfering arc is being skipped
    bool skipArc_ = false; // the next motion is an arc that its offset neighbours leave no room
    TCutIn cutIn_;
    int itemLimit_ = MaxCompileElements;
    TCompileFault fault_;
};
