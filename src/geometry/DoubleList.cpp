/*
 * Implements the owning lists of tagged points and of integers, and the searches for the two
 * crossings on either side of a pick point. Index checks sit in the accessors, so the searches can
 * read items by index without testing them. Each search starts from the first two points and then
 * improves its pair of indexes point by point, so the list needs no sorting. The searches along
 * arcs share one template and differ in how they decide that a point lies between two others.
 */
#include "geometry/DoubleList.h"

#include <utility>

#include "geometry/FigureUnit.h"

void MakeDoubleItem(int Tag, TDoubleItem &Item, double X, double Y) {
    Item.X = X;
    Item.Y = Y;
    Item.Tag = Tag;
}

TDoubleBaseList::~TDoubleBaseList() {
    // The qualified call runs this class's own Clear; by the time a base destructor runs, an
    // override in a derived class could no longer be reached.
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
    // An empty list asks for index -1 here, which Get answers with the zero item.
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
    // The owning pointers change places, not the items, so a pointer from GetItem still leads to
    // the same point, now at the other index.
    if (validIndex(Index1) && validIndex(Index2))
        std::swap(items_[size_t(Index1)], items_[size_t(Index2)]);
}

void TDoubleBaseList::SetCapacity(int NewCapacity) {
    // Only growth is requested; a smaller capacity leaves the storage as it is.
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

// ---- Crossing brackets ----

namespace {

TDoubleItem itemAt(const TDoubleList &list, int index) {
    TDoubleItem item;
    list.Get(index, item);
    return item;
}

// The bracket along an arc, with betweenness given by the caller: between(q, a, b) is True when
// point q lies on the sweep from point a to point b that avoids the reference.
template <class Between> void arcBracket(int count, Between between, int &i1, int &i2) {
    i1 = i2 = -1;
    if (count == 0)
        return;
    i1 = 0;
    if (count == 1)
        return;
    const int pick = -1; // the pick point in the calls below
    // Settles the first two points. If the pick is not between them both lie on one side of it,
    // and the one met first from the pick becomes i1.
    bool bracket = between(pick, 0, 1);
    if (bracket)
        i2 = 1;
    else
        i1 = between(0, pick, 1) ? 0 : 1;
    // Until a bracket exists, i1 is the nearest point so far on its side of the pick. With pick
    // 50, reference 200 and points at 10, 30 and 80 degrees, 30 replaces 10, and 80 then closes
    // the bracket 30..80. After that, a point inside the bracket can still narrow it.
    for (int i = 2; i < count; ++i) {
        if (bracket) {
            if (between(i, i1, i2)) {
                if (between(pick, i1, i))
                    i2 = i;
                else
                    i1 = i;
            }
        } else if (between(pick, i1, i)) {
            i2 = i;
            bracket = true;
        } else if (between(i, pick, i1)) {
            i1 = i;
        }
    }
}

} // namespace

void TDoubleList::FindBracketOnLine(double PX, double PY, int &I1, int &I2) const {
    I1 = I2 = -1;
    if (Count() == 0)
        return;
    I1 = 0;
    if (Count() == 1)
        return;
    auto dist = [&](int i) {
        TDoubleItem p = itemAt(*this, i);
        return Distance(p.X, p.Y, PX, PY);
    };
    // P lies between point a and point b.
    auto between = [&](int a, int b) {
        TDoubleItem pa = itemAt(*this, a), pb = itemAt(*this, b);
        return InSegmentRange(PX, PY, pa.X, pa.Y, pb.X, pb.Y, true);
    };
    I1 = dist(1) < dist(0) ? 1 : 0;
    if (between(0, 1))
        I2 = 1 - I1;
    // Keeps I1 as the nearest point so far and I2, once found, as the nearest on P's other side.
    // For P at 0 and points at 5, 3 and -2, I1 is first 3; then -2 lies across P and is nearer, so
    // it becomes I1 and 3 becomes I2.
    for (int i = 2; i < Count(); ++i) {
        double d = dist(i);
        if (I2 < 0) {
            if (between(i, I1)) {
                if (d < dist(I1)) {
                    I2 = I1;
                    I1 = i;
                } else {
                    I2 = i;
                }
            } else if (d < dist(I1)) {
                I1 = i;
            }
        } else if (between(i, I1)) {
            if (d < dist(I2)) {
                I2 = i;
                if (d < dist(I1))
                    std::swap(I1, I2);
            }
        } else if (d < dist(I1)) {
            I1 = i;
        }
    }
}

void TDoubleList::FindBracketOnArc(double PX, double PY, double CX, double CY, double MX, double MY, int &I1,
                                   int &I2) const {
    auto point = [&](int i) { return i < 0 ? TDoubleItem{PX, PY, 0} : itemAt(*this, i); };
    arcBracket(
        Count(),
        [&](int q, int a, int b) {
            TDoubleItem pq = point(q), pa = point(a), pb = point(b);
            return PointInArcVia(pq.X, pq.Y, CX, CY, MX, MY, pa.X, pa.Y, pb.X, pb.Y, false);
        },
        I1, I2);
}

void TDoubleList::FindBracketByAngle(double PickAngle, double CX, double CY, double RefAngle, int &I1,
                                     int &I2) const {
    auto angle = [&](int i) {
        if (i < 0)
            return PickAngle;
        TDoubleItem p = itemAt(*this, i);
        return LineAngle(p.X, p.Y, CX, CY);
    };
    arcBracket(
        Count(),
        [&](int q, int a, int b) { return AngleBetweenExcluding(angle(q), angle(a), angle(b), RefAngle); },
        I1, I2);
}

void TDoubleList::FindBracketOnCircle(double PX, double PY, double CX, double CY, int &I1, int &I2) const {
    I1 = I2 = -1;
    if (Count() < 2)
        return;
    auto angle = [&](int i) {
        TDoubleItem p = itemAt(*this, i);
        return LineAngle(p.X, p.Y, CX, CY);
    };
    const double pick = LineAngle(PX, PY, CX, CY);
    // P stays on the counter-clockwise sweep from point I2 to point I1.
    I1 = 0;
    I2 = 1;
    if (AngleInArc(pick, angle(0), angle(1)))
        std::swap(I1, I2);
    for (int i = 2; i < Count(); ++i) {
        double a = angle(i);
        // A point outside the sweep that holds P cannot narrow it. One inside replaces the end on
        // its own side of P: with P at 0 and points at 90, 180 and 300 degrees the sweep 180 to 90
        // shrinks to 300 to 90.
        if (!AngleInArc(a, angle(I2), angle(I1)))
            continue;
        if (AngleInArc(pick, angle(I2), a))
            I1 = i;
        else
            I2 = i;
    }
}
