#include "drawing/CoordInput.h"

#include <cmath>

#include "drawing/CalExpUnit.h"
#include "drawing/DrawDialogs.h"
#include "platform/SysUtils.h"

namespace {

// A plain number first (decimal point whatever the locale), then an expression in an evaluator
// of its own, so that no error of an earlier line carries over.
bool partValue(std::string_view part, double &value) {
    double v = 0;
    if (!TryStrToFloat(part, v)) {
        TExpress e;
        e.SetExpression(part);
        v = e.Evaluate();
        if (e.HasError())
            return false;
    }
    if (!std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

int ParseCoordInput(double &X, double &Y, bool &Relative, std::string_view Text, TDrawDialogs &Dialogs) {
    Relative = false;
    const std::string text = Trim(Text);
    X = Y = 0;
    if (text.empty()) {
        Dialogs.ShowWarning("Input error, please try again.");
        return -1;
    }
    std::string_view rest = text;
    if (rest.front() == '@') {
        Relative = true;
        rest.remove_prefix(1);
    }
    const size_t comma = rest.find(',');
    if (rest.find('@') != std::string_view::npos)
        return -1;
    if (comma == std::string_view::npos) {
        if (!partValue(rest, X)) {
            X = 0;
            return -1;
        }
        return 1;
    }
    if (!partValue(rest.substr(0, comma), X) || !partValue(rest.substr(comma + 1), Y)) {
        X = Y = 0;
        return -1;
    }
    return 2;
}
