/*
 * Holds a program's blocks in order and lets callers walk, look ahead in, edit and exchange them.
 * First and Next move the main cursor; LookAhead searches from either cursor for the next motion
 * and folds the modal blocks it passes into the caller's state. First has to come before Next,
 * which steps on before it reads and would otherwise pass over block 0.
 */
#include "cutting/CodeList.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Non-finite input gives 0. The limits are applied to the 64-bit result, so 3e9 is held at
// 2147483647 instead of wrapping.
int32_t roundedCoordinate(double value) {
    if (!std::isfinite(value))
        return 0;
    int64_t r = Round(value);
    if (r > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (r < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return int32_t(r);
}

} // namespace

void TCodeList::Clear() {
    items_.clear();
    cursor_ = 0;
    lookCursor_ = 0;
    startX_ = 0;
    startY_ = 0;
    startKnown_ = false;
    extents_ = TCodeListExtents{};
    view_ = TCodeListView{};
}

void TCodeList::InsertItem(int index, const TCodeItem &item) {
    // A negative index is raised to 0 before the cast; as size_t, -1 would become huge and put the
    // block at the end.
    const size_t at = std::min(size_t(std::max(index, 0)), items_.size());
    items_.insert(items_.begin() + std::ptrdiff_t(at), item);
}

void TCodeList::SwapItems(TCodeList &other) {
    // The local keeps the other list's blocks, because each Clear empties the list it is called
    // on.
    decltype(items_) items;
    items.swap(other.items_);
    other.Clear();
    other.items_.swap(items_);
    Clear();
    items_.swap(items);
}

void TCodeList::GetItem(int index, TCodeItem &item) const {
    item = GetItem(index);
}

TCodeItem TCodeList::GetItem(int index) const {
    return index >= 0 && index < Count() ? items_[size_t(index)] : EmptyCodeItem;
}

bool TCodeList::First(TCodeItem &item) {
    cursor_ = 0;
    lookCursor_ = 0;
    if (items_.empty())
        return false;
    item = items_.front();
    return true;
}

bool TCodeList::Next(TCodeItem &item) {
    if (cursor_ < Count())
        ++cursor_;
    if (cursor_ >= Count())
        return false;
    item = items_[size_t(cursor_)];
    return true;
}

bool TCodeList::LookAhead(TCodeItem &next, OffsetState &state, bool fromLookCursor) {
    state.G37Flag = 0;
    for (int i = (fromLookCursor ? lookCursor_ : cursor_) + 1; i < Count(); ++i) {
        const TCodeItem &item = items_[size_t(i)];
        switch (item.Kind) {
        case 0:
        case 1:
        case 2:
        case 3:
            next = item;
            lookCursor_ = i;
            return true;
        case 40:
        case 41:
        case 42:
            // The side is the distance from G40: kind 42 gives 2, right.
            state.OffsetSide = uint8_t(item.Kind - 40);
            state.OffsetLength = item.X;
            break;
        case 50:
        case 51:
        case 52:
            state.TaperSide = uint8_t(item.Kind - 50);
            state.TaperAngle = item.X;
            break;
        case 37:
            state.G37Flag = 1;
            state.G37Value = item.X;
            break;
        case CodeM:
            // The end of the program cancels offset and taper but leaves the G37 fields alone.
            if (item.UpperKind == CodeM02) {
                state.OffsetSide = 0;
                state.TaperSide = 0;
                state.OffsetLength = 0;
                state.TaperAngle = 0;
            }
            break;
        default:
            break;
        }
    }
    // The state keeps what the passed blocks changed, although next is not set.
    return false;
}

void TCodeList::GetStartPoint(TAxisCoor &start) {
    // A miss is not cached: without a start block the next call searches again.
    if (!startKnown_) {
        for (const TCodeItem &item : items_) {
            if (item.Kind == CodeStart) {
                startX_ = roundedCoordinate(item.X);
                startY_ = roundedCoordinate(item.Y);
                startKnown_ = true;
                break;
            }
        }
    }
    start = TAxisCoor{};
    if (startKnown_) {
        start.X = startX_;
        start.Y = startY_;
    }
}
