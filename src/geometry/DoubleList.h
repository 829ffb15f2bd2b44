// Small value types and owning lists of the geometry and drawing code: points, tagged points
// (polylines, crossing points, capture points) and integers (entity indexes).
// Main thread only. Reads out of range answer neutral values and writes out of range do nothing:
// no operation here raises or crashes on a bad index.
#pragma once

#include <memory>
#include <vector>

struct TDoublePoint {
    double X = 0.0;
    double Y = 0.0;
};

// A point with a value the caller stores with it (0 when it has none).
struct TDoubleItem {
    double X = 0.0;
    double Y = 0.0;
    int Tag = 0;
};

void MakeDoubleItem(int Tag, TDoubleItem &Item, double X, double Y);

// Owning list of tagged points. Every item lives in its own heap block, so a pointer from GetItem
// stays valid until that entry is deleted or the list is cleared.
class TDoubleBaseList {
public:
    TDoubleBaseList() = default;
    TDoubleBaseList(const TDoubleBaseList &) = delete;
    TDoubleBaseList &operator=(const TDoubleBaseList &) = delete;
    virtual ~TDoubleBaseList();

    void Add(int Tag, double X, double Y);
    // Copies the item; an index outside 0..Count-1 gives the zero item.
    void Get(int Index, TDoubleItem &Item) const;
    // The item itself, for changing it in place; nullptr outside 0..Count-1.
    TDoubleItem *GetItem(int Index);
    const TDoubleItem *GetItem(int Index) const;
    // Overwrites an existing item; nothing outside 0..Count-1.
    void SetItem(int Index, int Tag, double X, double Y);
    void First(TDoubleItem &Item) const;
    void Last(TDoubleItem &Item) const;
    virtual void Clear();

    int Count() const { return int(items_.size()); }
    // Removes and frees one entry; nothing outside 0..Count-1.
    void Delete(int Index);
    // Swaps two entries; nothing when either index lies outside 0..Count-1.
    void Exchange(int Index1, int Index2);
    int Capacity() const { return int(items_.capacity()); }
    void SetCapacity(int NewCapacity);

private:
    bool validIndex(int index) const { return index >= 0 && index < Count(); }

    std::vector<std::unique_ptr<TDoubleItem>> items_;
};

// Point list of the drawing code, with the searches for the two crossings on either side of a pick
// point (trim). I1 and I2 are list indexes, -1 for none.
class TDoubleList : public TDoubleBaseList {
public:
    // Crossings on one line, P on it: I1 the nearest, I2 the nearest on P's other side.
    void FindBracketOnLine(double PX, double PY, int &I1, int &I2) const;
    // Crossings on an arc about C, measured along the sweep that avoids M (a point off the arc).
    void FindBracketOnArc(double PX, double PY, double CX, double CY, double MX, double MY, int &I1,
                          int &I2) const;
    // Crossings on a full circle: I1 the first met counter-clockwise from P, I2 clockwise.
    void FindBracketOnCircle(double PX, double PY, double CX, double CY, int &I1, int &I2) const;
    // As FindBracketOnArc, with the pick and the avoided side given as angles (degrees) about C.
    void FindBracketByAngle(double PickAngle, double CX, double CY, double RefAngle, int &I1, int &I2) const;
};

// Owning list of integers (indexes of drawing entities).
class TIntList {
public:
    TIntList() = default;
    TIntList(const TIntList &) = delete;
    TIntList &operator=(const TIntList &) = delete;
    virtual ~TIntList();

    // Appends Value and returns its index.
    int Add(int Value);
    // Removes one entry; nothing outside 0..Count-1.
    void Delete(int Index);
    // The stored value; -1 outside 0..Count-1 (so a stored -1 looks like a miss).
    int Get(int Index) const;
    // First index holding Value; -1 when there is none.
    int IndexOf(int Value) const;
    virtual void Clear();

    int Count() const { return int(items_.size()); }
    int Capacity() const { return int(items_.capacity()); }
    void SetCapacity(int NewCapacity);

private:
    std::vector<int> items_;
};
