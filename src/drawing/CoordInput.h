// One line typed into the command edit of the drawing page, read as a point, a single value or
// nothing. GUI thread only (the empty line asks the operator to type again).
#pragma once

#include <string_view>

class TDrawDialogs;

// 2: the point (X, Y); 1: the single value X, Y = 0; -1: nothing to use. Relative: the text began
// with '@'. A part that is no plain number is evaluated as an arithmetic expression; a part that
// gives no finite number, or an '@' anywhere but at the start, answers -1 without a word. Only the
// empty line shows a warning.
int ParseCoordInput(double &X, double &Y, bool &Relative, std::string_view Text, TDrawDialogs &Dialogs);
