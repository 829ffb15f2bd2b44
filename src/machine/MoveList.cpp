/*
 * Turns the lines of a script into a flat list of moves and pauses, each stamped with the axis
 * selected last. The constructor loads the file and hands its lines to Parse, which appends what
 * it can use through AddItem.
 */
#include "machine/MoveList.h"

#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Checked before the casts, because converting an out-of-range double to int32_t is undefined.
bool fitsInt32(double value) {
    return std::isfinite(value) && value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

} // namespace

TMoveList::TMoveList(const std::string &fileName) {
    std::vector<std::string> lines;
    if (LoadTextLines(fileName, lines))
        Parse(lines);
}

// Items already in the list stay; Clear empties it first.
void TMoveList::Parse(const std::vector<std::string> &lines) {
    static const char axisLetters[] = "XYUVZ";
    int axis = -1; // none selected yet: steps are dropped
    for (const std::string &raw : lines) {
        const std::string line = UpperCase(Trim(raw));
        if (line.empty())
            continue;
        const char first = line[0];
        if (first == '[') {
            // strchr also matches the table's terminating zero, hence the test of *letter below.
            // An unknown letter keeps the previous axis.
            const char *letter = line.size() > 1 ? std::strchr(axisLetters, line[1]) : nullptr;
            if (letter && *letter)
                axis = int(letter - axisLetters);
        } else if (first == 'P') {
            // The whole seconds after the P; absent or not a whole number is a pause of 0.
            const int64_t value = StrToIntDef(Trim(line.substr(1)), 0);
            // "P5" gives 5000 ms; "P3000000" exceeds 32 bits and is dropped.
            const double ms = double(value) * 1000.0;
            if (axis >= 0 && fitsInt32(ms))
                AddItem({KindPause, int32_t(ms), uint8_t(axis)});
        } else if ((first >= '0' && first <= '9') || first == '+' || first == '-') {
            double mm = 0;
            if (!TryStrToFloat(line, mm))
                continue;
            const double um = mm * 1000.0;
            if (axis >= 0 && fitsInt32(std::nearbyint(um)))
                AddItem({KindMove, int32_t(Round(um)), uint8_t(axis)});
        }
    }
}

void TMoveList::GetItem(int index, TMoveItem &item) const {
    item = index >= 0 && index < Count() ? items_[size_t(index)] : TMoveItem{};
}

void TMoveList::AddItem(const TMoveItem &item) {
    items_.push_back(item);
}
