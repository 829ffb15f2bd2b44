// The code list of the compiler: one block per motion and per word that matters to the later
// passes, as the load pass writes it and as the offset and taper passes rewrite it.
// A list belongs to one thread at a time (the compile runs in the main thread).
#pragma once

#include "machine/WdmDef.h"
#include "platform/LargeBlocks.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Block kinds. 0-3 are the motions G00-G03; the G codes 4, 13-15, 29-37, 40-42, 50-52 and 92, 98
// keep their numbers.
constexpr uint16_t CodeEmpty = 9999;     // an empty block, and the upper kind of a block without upper shape
constexpr uint16_t CodeDwell = 4;        // UpperKind = dwell value (the F number)
constexpr uint16_t CodeAxisA = 10;       // X = angle in degrees
constexpr uint16_t CodeStart = 92;       // X, Y = U, V = start point; UpperKind = work coordinate system
constexpr uint16_t CodeMachineMove = 98; // X, Y as written
constexpr uint16_t CodeWorkStart = 100;  // X, Y = new start values; U, V = path position; UpperKind = system
constexpr uint16_t CodeEpar = 300; // UpperKind = E number; X = mode (0 set, 1 override, 2 restore); Y = value
constexpr uint16_t CodeM = 400;    // UpperKind = 200 + M
constexpr uint16_t CodeT = 500;    // UpperKind = T number
constexpr uint16_t CodeOffsetMarker = 600; // UpperKind = 40, 41, 42; X = H
constexpr uint16_t CodeTaperMarker = 700;  // UpperKind = 50, 51, 52; X = A
constexpr uint16_t CodeClearLine = 800;    // a generated straight line, cut as kind 1
constexpr uint16_t CodeM02 = 202;          // UpperKind of the end-of-program block

constexpr bool IsMotionKind(uint16_t kind) {
    return kind <= 3;
}

// One block. Lengths are micrometres; the load pass writes absolute positions: X, Y the end, I, J
// the arc centre, U, V the upper end, UI, UJ the upper centre (equal to the lower ones when the
// block has no upper shape). In memory only: never written to a file.
struct TCodeItem {
    uint16_t Kind = CodeEmpty;
    uint16_t UpperKind = CodeEmpty;
    int32_t Line = 0; // source line, from 0
    double X = 0, Y = 0;
    double I = 0, J = 0;
    double U = 0, V = 0;
    double UI = 0, UJ = 0;
    bool operator==(const TCodeItem &) const = default;
};
static_assert(sizeof(TCodeItem) == 72, "TCodeItem is the 72-byte block record");

constexpr TCodeItem EmptyCodeItem{};

// The modal offset and taper state that the passes carry from block to block.
struct OffsetState {
    uint8_t OffsetSide = 0;  // 0 none, 1 left, 2 right
    uint8_t TaperSide = 0;   // 0 none, 1 left, 2 right
    double OffsetLength = 0; // H, micrometres
    double TaperAngle = 0;   // A, thousandths of a degree
    uint8_t G37Flag = 0;
    double G37Value = 0; // B, micrometres
    bool operator==(const OffsetState &) const = default;
};

// The preview's view of a list, set by the compiler object's fit and zoom.
struct TCodeListView {
    int32_t CentreX = 0, CentreY = 0;
    double Scale = 1.0, FitScale = 1.0;
    int32_t ScreenCentreX = 0, ScreenCentreY = 0;
    int32_t FitCentreX = 0, FitCentreY = 0;
};

struct TCodeListExtents {
    int32_t MinX = 9000000, MinY = 9000000;
    int32_t MaxX = -9000000, MaxY = -9000000;
};

// Where a pass writes its blocks: a code list, or the next pass block by block.
class TCodeSink {
public:
    virtual ~TCodeSink() = default;
    virtual void AddItem(const TCodeItem &item) = 0;
    // The blocks taken so far.
    virtual int Count() const = 0;
};

class TCodeList final : public TCodeSink {
public:
    static constexpr uint32_t DefaultPenColor = 0x00FFFFFF; // white, 0x00BBGGRR

    // Frees the blocks and resets the cursors, extents, view and the known start point.
    void Clear();
    void AddItem(const TCodeItem &item) override { items_.push_back(item); }
    // Room for this many blocks without growing.
    void Reserve(int count) { items_.reserve(size_t(std::max(count, 0))); }
    // Puts the block before the block at the index (at the end for an index past it).
    void InsertItem(int index, const TCodeItem &item);
    // Exchanges the blocks of two lists; cursors, view and start point are reset in both.
    void SwapItems(TCodeList &other);
    int Count() const override { return int(items_.size()); }
    // The block at the index; the empty block outside the list.
    void GetItem(int index, TCodeItem &item) const;
    TCodeItem GetItem(int index) const;

    // Iteration: First puts both cursors on block 0 (false for an empty list); Next advances the
    // cursor (false at the end).
    bool First(TCodeItem &item);
    bool Next(TCodeItem &item);
    int Cursor() const { return cursor_; }
    int LookCursor() const { return lookCursor_; }

    // The next motion (kind 0-3) after the cursor, or after the look-ahead cursor when
    // fromLookCursor. The G37 flag of the state is cleared first; the offset, taper, G37 and M02
    // blocks passed on the way update the state. True leaves the look-ahead cursor on the motion;
    // false (no motion up to the end) leaves it where it was.
    bool LookAhead(TCodeItem &next, OffsetState &state, bool fromLookCursor);

    // X and Y of the first start block (kind 92), rounded halves to even; zeros when there is none.
    // Found once and kept until Clear; the iteration cursors are not touched.
    void GetStartPoint(TAxisCoor &start);

    uint32_t PenColor() const { return penColor_; }
    void SetPenColor(uint32_t color) { penColor_ = color; }
    TCodeListExtents &Extents() { return extents_; }
    const TCodeListExtents &Extents() const { return extents_; }
    TCodeListView &View() { return view_; }
    const TCodeListView &View() const { return view_; }

private:
    std::vector<TCodeItem, TLargeAllocator<TCodeItem>> items_;
    int32_t cursor_ = 0;
    int32_t lookCursor_ = 0;
    uint32_t penColor_ = DefaultPenColor;
    int32_t startX_ = 0, startY_ = 0;
    bool startKnown_ = false;
    TCodeListExtents extents_;
    TCodeListView view_;
};
