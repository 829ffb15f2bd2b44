#include "geometry/DoubleList.h"

#include <utility>

void MakeDoubleItem(int Tag, TDoubleItem &Item, double X, double Y) {
    Item.X = X;
    Item.Y = Y;
    Item.Tag = Tag;
}

TDoubleBaseList::~TDoubleBaseList() {
    TDoubleBaseList::Clear();
}

void TDoubleBaseList::Add(int Tag, double X, double Y) {
    auto item = std::make_unique<TDoubleItem>();
    MakeDoubleItem(Tag, *item, X, Y);
    items_.push_back(std::move(item));
}

void TDoubleBaseList::Get(int Index, TDoubleItem &Item) const {
    if (validIndex(Index))
        Item = *items_[size_t(Index)];
    else
        Item = TDoubleItem{};
}

TDoubleItem *TDoubleBaseList::GetItem(int Index) {
    return validIndex(Index) ? items_[size_t(Index)].get() : nullptr;
}

const TDoubleItem *TDoubleBaseList::GetItem(int Index) const {
    return validIndex(Index) ? items_[size_t(Index)].get() : nullptr;
}

void TDoubleBaseList::SetItem(int Index, int Tag, double X, double Y) {
    if (validIndex(Index))
        MakeDoubleItem(Tag, *items_[size_t(Index)], X, Y);
}

void TDoubleBaseList::First(TDoubleItem &Item) const {
    Get(0, Item);
}

void TDoubleBaseList::Last(TDoubleItem &Item) const {
    Get(Count() - 1, Item);
}

void TDoubleBaseList::Clear() {
    // Last to first, so nothing is moved while the blocks are released.
    while (!items_.empty())
        items_.pop_back();
    items_.shrink_to_fit();
}

void TDoubleBaseList::Delete(int Index) {
    if (validIndex(Index))
        items_.erase(items_.begin() + Index);
}

void TDoubleBaseList::Exchange(int Index1, int Index2) {
    if (validIndex(Index1) && validIndex(Index2))
        std::swap(items_[size_t(Index1)], items_[size_t(Index2)]);
}

void TDoubleBaseList::SetCapacity(int NewCapacity) {
    if (NewCapacity > Count())
        items_.reserve(size_t(NewCapacity));
}

TIntList::~TIntList() {
    TIntList::Clear();
}

int TIntList::Add(int Value) {
    items_.push_back(Value);
    return Count() - 1;
}

void TIntList::Delete(int Index) {
    if (Index >= 0 && Index < Count())
        items_.erase(items_.begin() + Index);
}

int TIntList::Get(int Index) const {
    return Index >= 0 && Index < Count() ? items_[size_t(Index)] : -1;
}

int TIntList::IndexOf(int Value) const {
    for (int i = 0; i < Count(); ++i)
        if (items_[size_t(i)] == Value)
            return i;
    return -1;
}

void TIntList::Clear() {
    items_.clear();
    items_.shrink_to_fit();
}

void TIntList::SetCapacity(int NewCapacity) {
    if (NewCapacity > Count())
        items_.reserve(size_t(NewCapacity));
}
