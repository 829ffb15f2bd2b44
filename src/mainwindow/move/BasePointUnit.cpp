/*
 * Small calculations behind the base-point, laser-test and taper-test sheets and the Z lift. Each
 * function works from its arguments alone, so they can be called in any order. Selections outside
 * the listed cases fall to a default, while unusable text or an unknown script code gives an empty
 * optional.
 */
#include "mainwindow/move/BasePointUnit.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>

int BasePointWireDiameter(int index) {
    static constexpr int Diameters[] = {100, 130, 180, 200, 250};
    return index >= 0 && index < 5 ? Diameters[index] : 130;
}

int BasePointsRequired(int mode, bool threePoints) {
    switch (mode) {
    case bpCentre:
        return 3;
    case bpCorner:
        return threePoints ? 3 : 4;
    default:
        return 2;
    }
}

int BasePointLineType(int kind) {
    switch (kind) {
    case 0:
        return 2;
    case 7:
        return 1;
    default:
        return 0;
    }
}

// With angle 0, p1 (0, 0) and p2 (100, 40), t is -100 and the foot is (0, 40). If p1.Z is 1 or 2
// the result is (50, 40), otherwise (0, 20). Here p1.Z selects the case and is not a height;
// point.Z is left alone.
void RotatedMidpoint(const TAxisCoor &p1, const TAxisCoor &p2, double angle, TAxisCoor &point) {
    // Projection on the direction vector: no slope, so no overflow near a quarter turn.
    const double a = angle * M_PI / 180.0;
    const double ux = std::cos(a), uy = std::sin(a);
    const double t = (double(p1.X) - p2.X) * ux + (double(p1.Y) - p2.Y) * uy;
    const double xi = p2.X + t * ux, yi = p2.Y + t * uy;
    const TAxisCoor &base = (p1.Z == 1 || p1.Z == 2) ? p2 : p1;
    point.X = int32_t(std::lround((base.X + xi) / 2));
    point.Y = int32_t(std::lround((base.Y + yi) / 2));
}

std::optional<std::string> LaserTestProgressText(int axisIndex, int code, intptr_t value) {
    static const char *const Prefixes[] = {"X轴移动 ", "Y轴移动 ", "U轴移动 ", "V轴移动 "};
    const std::string prefix = axisIndex >= 0 && axisIndex < 4 ? Prefixes[axisIndex] : "";
    if (code == 93)
        return prefix + Format("%10.5f (mm)", double(value) / 1000);
    // Whole seconds only: 1500 shows as 1.
    if (code == 94)
        return Format("Pause %d (s)", int64_t(value / 1000));
    return std::nullopt;
}

std::optional<std::string> ClampedTaperAngle(const std::string &text) {
    double value = 0;
    if (!TryStrToFloat(text, value) || !std::isfinite(value))
        return std::nullopt;
    if (value < 0)
        return "0.00000";
    if (value > 30)
        return "30.00000";
    return text;
}

double LimitedZLift(double inches, int32_t remaining) {
    // Compared in rounded micrometres, so a fraction from the inch conversion does not shorten a
    // lift that just fits.
    if (std::llround(inches * MicronsPerInch) > remaining)
        inches = std::max<int32_t>(remaining, 0) / MicronsPerInch;
    return inches;
}
