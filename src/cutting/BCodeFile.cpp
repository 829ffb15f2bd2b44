/*
 * Turns 3B elements into ISO text in two steps. Parse3BLine reduces a line to a T3BLine with
 * unsigned coordinates and a Kind carrying shape, direction and quadrant; the Format functions put
 * the signs back and, for an arc, derive the end point from the count length. ConvertBCodeToIso
 * runs both over a whole program and carries the rapid switch from line to line. Range limits are
 * enforced while parsing, and an unreadable line formats to an empty string, so Kind has to be
 * tested before the text is used.
 */
#include "cutting/BCodeFile.h"

#include "cutting/IsoAnalyser.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int64_t MaxField = 2147483647;
// The check reads a word without a decimal point as thousandths of an inch: 25.4 micrometres each
// must still fit 32 bits, or the converted program would fail the check.
constexpr int64_t MaxWord = 84546600;
constexpr int64_t MaxArcRadius = MaxWord / 2; // end minus start of an arc stays a valid word

// Quadrant signs: 1 (+,+), 2 (-,+), 3 (-,-), 4 (+,-).
int signX(int quadrant) {
    return quadrant == 1 || quadrant == 4 ? 1 : -1;
}
int signY(int quadrant) {
    return quadrant <= 2 ? 1 : -1;
}

// Quadrants are numbered counter-clockwise, so a clockwise arc leaving 1 enters 4.
int nextQuadrant(int quadrant, bool clockwise) {
    if (clockwise)
        return quadrant == 1 ? 4 : quadrant - 1;
    return quadrant == 4 ? 1 : quadrant + 1;
}

// a * b / c for non-negative values, rounded half up; -1 when it does not fit 32 bits.
int64_t scaledRounded(int64_t a, int64_t b, int64_t c) {
    const int64_t product = a * b; // both below 2^31
    int64_t result = product / c;
    if ((product % c) * 2 >= c)
        ++result;
    return result > MaxField ? -1 : result;
}

bool isArc(const T3BLine &line) {
    return line.Kind >= 4 && line.Kind <= 11;
}

} // namespace

// A number is gathered digit by digit and claimed by the letter after it. Kind stays B3Unreadable
// until the shape has passed its checks, so an early return reports the line unreadable even
// though Stop, CountX or Jump may already be set.
void Parse3BLine(std::string_view text, T3BLine &line) {
    line = T3BLine{};
    int bCount = 0;
    int gCount = 0;
    char element = 0;
    bool inOrder = true;
    bool digits = false;
    int64_t number = 0;
    int64_t x = 0, y = 0, j = 0;
    auto take = [&]() {
        const int64_t value = number;
        number = 0;
        digits = false;
        return value;
    };
    for (const char raw : text) {
        const char c = char(raw >= 'a' && raw <= 'z' ? raw - 'a' + 'A' : raw);
        if (c >= '0' && c <= '9') {
            digits = true;
            // Once past MaxField the number stops growing: it cannot overflow 64 bits, yet stays
            // too large and is refused below.
            if (number <= MaxField)
                number = number * 10 + (c - '0');
            continue;
        }
        switch (c) {
        case 'B':
            ++bCount;
            if (gCount > 0 || element)
                inOrder = false;
            // In B3B4B6GXL1 the second B claims 3 as x, the third claims 4 as y, and G claims 6 as
            // j. Digits before the first B are dropped.
            if (bCount == 2)
                x = take();
            else if (bCount == 3)
                y = take();
            else
                take();
            break;
        case 'G':
            ++gCount;
            if (bCount != 3 || element)
                inOrder = false;
            j = take();
            break;
        case 'Y':
            line.CountX = 0;
            break;
        case 'L':
        case 'S':
        case 'N':
            if (element || gCount != 1)
                inOrder = false;
            element = c;
            take(); // the digits from here on are the quadrant
            break;
        case 'D':
        case 'P':
            line.Stop = 1;
            break;
        case 'E':
            line.Stop = 2;
            break;
        case 'J':
            line.Jump = 1;
            break;
        // Other characters, such as the X of GX, the R of SR or a blank, are skipped without
        // ending a number.
        default:
            break;
        }
    }
    // An element letter without digits after it means quadrant 1.
    const int64_t quadrant = digits ? number : 1;
    if (!element || !inOrder || bCount != 3 || gCount != 1 || quadrant < 1 || quadrant > 4 || x > MaxField ||
        y > MaxField || j > MaxField)
        return;
    line.J = int32_t(j);
    if (element == 'L') {
        // The direction is scaled to the count length along the count axis.
        int64_t &counted = line.CountX ? x : y;
        int64_t &other = line.CountX ? y : x;
        if (counted == 0)
            return;
        if (j != counted) {
            // The other axis must be scaled before the counted one is overwritten: x 3, y 4 with
            // count 6 along X gives y = 4 * 6 / 3 = 8, then x = 6.
            other = scaledRounded(other, j, counted);
            counted = j;
            if (other < 0)
                return;
        }
        if (x > MaxWord || y > MaxWord)
            return;
        line.Kind = uint8_t(quadrant - 1);
    } else {
        const double r = std::sqrt(double(x) * double(x) + double(y) * double(y));
        const int64_t radius = int64_t(std::floor(r + 0.5));
        if (radius == 0 || radius > MaxArcRadius)
            return;
        line.Kind = uint8_t(element == 'S' ? quadrant + 3 : quadrant + 7);
    }
    line.X = int32_t(x);
    line.Y = int32_t(y);
}

std::string Format3BLineMove(bool rapid, const T3BLine &line) {
    const int quadrant = line.Kind + 1;
    return Format(rapid ? "G00 X%8d Y%8d" : "G01 X%8d Y%8d", int64_t(signX(quadrant)) * line.X,
                  int64_t(signY(quadrant)) * line.Y);
}

// Follows the count length along the count axis, quadrant by quadrant. Example: start (1000, 0),
// counter-clockwise in quadrant 1, count 1500 along X. Reaching the Y axis uses 1000, the other
// 500 lie in quadrant 2, so the end is (-500, 866) and the words are X -1500 Y 866 I -1000 J 0.
std::string Format3BArc(const T3BLine &line) {
    if (!isArc(line))
        return {};
    const bool clockwise = line.Kind <= 7;
    const int quadrant = clockwise ? line.Kind - 3 : line.Kind - 7;
    const int64_t ax = line.X, ay = line.Y;
    const double r = std::sqrt(double(ax) * double(ax) + double(ay) * double(ay));
    const int64_t radius = int64_t(std::floor(r + 0.5));
    if (radius <= 0)
        return {};
    const int64_t sx = signX(quadrant) * ax, sy = signY(quadrant) * ay;

    // Count inside the start quadrant: from the start to the quadrant's boundary along the count axis.
    const bool odd = quadrant % 2 == 1;
    // Tells whether the counted coordinate shrinks to 0 or grows to the radius before the arc
    // leaves its start quadrant.
    const bool towardsZero = line.CountX ? (clockwise ? !odd : odd) : (clockwise ? odd : !odd);
    const int64_t counted = line.CountX ? ax : ay;
    int64_t remaining = int64_t(line.J) - (towardsZero ? counted : radius - counted);

    // Whole quadrants passed, computed at once so that a long count with a tiny radius cannot stall.
    int endQuadrant = quadrant;
    if (remaining >= 0) {
        // A full quadrant spans exactly one radius on either axis. A count ending exactly on a
        // boundary is taken into the next quadrant, with m 0.
        const int64_t passed = remaining / radius + 1;
        for (int64_t k = passed % 4; k > 0; --k)
            endQuadrant = nextQuadrant(endQuadrant, clockwise);
        // Now between -radius and -1, as it also is when the arc never left its start quadrant, so
        // the same formula for m serves both cases.
        remaining -= passed * radius;
    }
    // Count inside the end quadrant, from the boundary where the arc enters it.
    const int64_t m = ((remaining % radius) + radius) % radius;
    const bool fromAxisY =
        clockwise ? (endQuadrant == 1 || endQuadrant == 3) : (endQuadrant == 2 || endQuadrant == 4);
    auto other = [r](int64_t v) {
        // The rounded radius can exceed r, so the difference may be slightly negative; the clamp
        // keeps the square root defined.
        return int64_t(std::floor(std::sqrt(std::max(0.0, r * r - double(v) * double(v))) + 0.5));
    };
    int64_t ex = 0, ey = 0;
    if (line.CountX) {
        ex = fromAxisY ? m : radius - m;
        ey = other(ex);
    } else {
        ey = fromAxisY ? radius - m : m;
        ex = other(ey);
    }
    ex *= signX(endQuadrant);
    ey *= signY(endQuadrant);
    return Format(clockwise ? "G02 X%8d Y%8d I%8d J%8d" : "G03 X%8d Y%8d I%8d J%8d", ex - sx, ey - sy, -sx,
                  -sy);
}

std::string Format3BLine(bool rapid, const T3BLine &line) {
    if (line.Kind <= 3)
        return Format3BLineMove(rapid, line);
    // Kind 12 also comes here and gives an empty text.
    return Format3BArc(line);
}

bool ConvertBCodeToIso(std::string_view fileName) {
    const std::string source = ResolvePath(fileName);
    const std::string target = ResolvePath(ChangeFileExt(fileName, ".ISO"));
    // An ISO program would be replaced by its own conversion.
    if (SameText(ExtractFileExt(fileName), ".ISO") || target == source)
        return false;
    // The output is gathered in memory and saved last, so an unreadable line halfway leaves an
    // existing target untouched.
    std::vector<std::string> lines;
    if (LoadProgramLines(source, lines) != TProgramLoad::Ok)
        return false;
    std::vector<std::string> output{"G92X0Y0", "G91"};
    bool rapid = false;
    for (const std::string &raw : lines) {
        const std::string text = Trim(UpperCase(raw));
        int stop = 0;
        // Lines holding only E, P, D or J are taken here, because Parse3BLine would find no
        // element in them and fail the conversion.
        if (text == "E") {
            stop = 2;
        } else if (text == "P" || text == "D") {
            stop = 1;
        } else if (text == "J") {
            rapid = !rapid;
        } else if (!text.empty()) {
            T3BLine line;
            Parse3BLine(text, line);
            if (line.Kind == B3Unreadable)
                return false;
            output.push_back(Format3BLine(rapid, line));
            // The switch takes effect after this line's own move, which still uses the former
            // mode.
            if (line.Jump)
                rapid = !rapid;
            stop = line.Stop;
        }
        if (stop == 1)
            output.emplace_back("M00");
        else if (stop == 2)
            output.emplace_back("M02");
    }
    return SaveTextLines(target, output, true);
}
