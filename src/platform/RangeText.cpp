/*
 * Quotes the input unchanged: "300" and "0 .. 255" give '300' is out of range (0 .. 255).
 */
#include "platform/RangeText.h"

std::string OutOfRangeText(const std::string &text, const std::string &range) {
    return "'" + text + "' is out of range (" + range + ")";
}
