// The warning for a typed number a field does not take, shared by the dialogs and the drawing side.
#pragma once

#include <string>

// The text as typed and the range the field takes ("0 .. 255", "0 or more").
std::string OutOfRangeText(const std::string &text, const std::string &range);
