// 3B programs (one element a line: three B-separated numbers, the count direction and the element
// code) converted into ISO programs of the dialect the check accepts: incremental, integer words.
// Thread-safe: no shared state.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr uint8_t B3Unreadable = 12;

// One parsed 3B line.
struct T3BLine {
    int32_t X = 0, Y = 0; // line: direction (scaled to the count length); arc: start relative to the centre
    int32_t J = 0;        // count length
    uint8_t Kind = B3Unreadable; // 0-3 L1-L4, 4-7 SR1-SR4 (clockwise), 8-11 NR1-NR4, 12 unreadable
    uint8_t Stop = 0;            // 0 none, 1 program stop (D or P), 2 program end (E)
    uint8_t CountX = 1;          // 1 count direction X (GX, the default), 0 GY
    uint8_t Jump = 0;            // 1 when the line holds the letter J
};

// Unreadable (Kind 12): no element letter; not exactly three B's followed by one G and then the
// element; a quadrant outside 1-4; a number above 2147483647; a line whose component on the count
// axis is 0, or whose scaled direction has a component above 84546600; an arc of radius 0 or above
// 42273300 (so that every word of its ISO text, read as thousandths of an inch, fits 32 bits).
void Parse3BLine(std::string_view text, T3BLine &line);

// The ISO text of a readable line (empty for Kind 12); rapid makes a straight line a G00.
std::string Format3BLine(bool rapid, const T3BLine &line);
std::string Format3BLineMove(bool rapid, const T3BLine &line);
std::string Format3BArc(const T3BLine &line);

// Writes the ISO program of a 3B file beside it, with the extension ".ISO" (CR LF lines, whole or
// not at all). False, and nothing written, when a line is unreadable, the file cannot be read or
// written, or the source itself has the extension ".ISO".
bool ConvertBCodeToIso(std::string_view fileName);
