// The ranges of the values typed for a wire path (trace page, cut-in length), in the drawing unit:
// inches in inch mode, else millimetres; and the check of a typed text against one. A value outside
// is refused with the program's out-of-range message, never changed into another.
// Main thread only (reads the inch mode of the global state).
#pragma once

#include <string>

enum class TTypedKind {
    Length,       // remain height, pause distances, same-radius radius: 0 .. the longest path
    SignedLength, // remain width (negative: over-cut)
    Step,         // scrapless step: the generator's smallest step up to the longest path
    CutIn,        // lead-in length of the automatic traces: above 0
    TaperDegrees, // taper angle
    OffsetAdjust, // offset adjustment: micrometres (whole), inches in inch mode
};

struct TTypedRange {
    double Low, High; // both taken
    bool Whole;       // only whole numbers
    std::string Text; // as the out-of-range message shows it ("0 .. 1000")
};

// The range of a kind in the unit of the inch mode given.
TTypedRange TypedRangeOf(TTypedKind Kind, bool Inch);
// The same in the unit of the drawing.
TTypedRange TypedRangeOf(TTypedKind Kind);

// The message for a typed text: empty, with Value set, when the range takes it; "Input data error!"
// for text that is no number (of the kind); the out-of-range message with the text as typed.
std::string CheckTypedText(const std::string &Text, const TTypedRange &Range, double &Value);

// The unit of the drawing as prompts name it: "mm" or "inch".
const char *DrawingUnitName();
