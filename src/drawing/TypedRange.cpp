/*
 * Gives the permitted range for each kind of typed value and checks typed text against it. The
 * range carries its bounds, its display text and whether only whole numbers count; CheckTypedText
 * parses by that flag, then compares, and writes Value only on success.
 */
#include "drawing/TypedRange.h"

#include <cmath>

#include "machine/Global.h"
#include "platform/RangeText.h"
#include "platform/SysUtils.h"

namespace {

// The longest distance a wire path takes on any table, with room to spare.
constexpr double LongestMm = 1000.0, LongestInch = 40.0;

} // namespace

TTypedRange TypedRangeOf(TTypedKind Kind, bool Inch) {
    const double longest = Inch ? LongestInch : LongestMm;
    // Repeats LongestInch and LongestMm as text; a change to either constant must be made here
    // too, or the message shows another range than the one checked.
    const std::string l = Inch ? "40" : "1000";
    switch (Kind) {
    case TTypedKind::Length:
        return {0, longest, false, "0 .. " + l};
    case TTypedKind::SignedLength:
        return {-longest, longest, false, "-" + l + " .. " + l};
    case TTypedKind::Step:
        // The generator steps no finer than 0.1 mm.
        return Inch ? TTypedRange{0.004, longest, false, "0.004 .. " + l}
                    : TTypedRange{0.1, longest, false, "0.1 .. " + l};
    case TTypedKind::CutIn:
        // Both bounds are accepted, so "above 0" is expressed as a smallest positive length.
        return Inch ? TTypedRange{0.0001, longest, false, "0.0001 .. " + l}
                    : TTypedRange{0.001, longest, false, "0.001 .. " + l};
    case TTypedKind::TaperDegrees:
        return {0, 45, false, "0 .. 45"};
    case TTypedKind::OffsetAdjust:
        // A wire offset lies well within a millimetre.
        return Inch ? TTypedRange{-0.03937, 0.03937, false, "-0.03937 .. 0.03937"}
                    : TTypedRange{-1000, 1000, true, "-1000 .. 1000"};
    }
    // Reached only by a value outside the enumeration; the range then takes 0 alone.
    return {0, 0, false, "0"};
}

TTypedRange TypedRangeOf(TTypedKind Kind) {
    return TypedRangeOf(Kind, GetInchMode());
}

std::string CheckTypedText(const std::string &Text, const TTypedRange &Range, double &Value) {
    double parsed = 0;
    bool number = false;
    if (Range.Whole) {
        int64_t whole = 0;
        // "0.5" is no whole number, so it ends as a data error and not as out of range.
        number = TryStrToInt(Text, whole);
        parsed = double(whole);
    } else {
        number = TryStrToFloat(Text, parsed) && std::isfinite(parsed);
    }
    if (!number)
        return "Input data error!";
    if (!(parsed >= Range.Low && parsed <= Range.High))
        return OutOfRangeText(Text, Range.Text);
    Value = parsed;
    return {};
}

const char *DrawingUnitName() {
    return GetInchMode() ? "inch" : "mm";
}
