// Move scripts for laser measurement: one axis stepped through moves and pauses read from a text
// file (lines "[X".."[Z" select the axis, "P<s>" pauses, a number in millimetres moves).
// A list belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TMoveItem {
    uint8_t Kind = 0;  // 0 move, 1 pause
    int32_t Value = 0; // micrometres or milliseconds
    uint8_t Axis = 0;  // 0 X, 1 Y, 2 U, 3 V, 4 Z
    bool operator==(const TMoveItem &) const = default;
};

class TMoveList {
public:
    static constexpr uint8_t KindMove = 0, KindPause = 1;

    TMoveList() = default;
    // Loads and parses the file; a file that cannot be read gives an empty list. Lines before the
    // first axis line, unknown lines and numbers that are no number or do not fit in 32 bits are
    // left out.
    explicit TMoveList(const std::string &fileName);
    void Parse(const std::vector<std::string> &lines);

    // A copy of the item; all zero for an index outside the list.
    void GetItem(int index, TMoveItem &item) const;
    void AddItem(const TMoveItem &item);
    int Count() const { return int(items_.size()); }
    void Clear() { items_.clear(); }

private:
    std::vector<TMoveItem> items_;
};
