/*
 * Builds and picks apart five-axis positions, turns them into bytes and back, unpacks step codes
 * and screens typed numbers. The byte forms are made with shifts, so they do not depend on the
 * byte order of the host, and each direction undoes the other.
 */
#include "machine/WdmDef.h"

#include "platform/SysUtils.h"

void MakeAxisCoor(int32_t x, int32_t y, int32_t u, int32_t v, int32_t z, TAxisCoor &coor) {
    coor.X = x;
    coor.Y = y;
    coor.U = u;
    coor.V = v;
    coor.Z = z;
}

TAxisCoor MakeAxisCoor(int32_t x, int32_t y, int32_t u, int32_t v, int32_t z) {
    TAxisCoor coor;
    MakeAxisCoor(x, y, u, v, z, coor);
    return coor;
}

int32_t GetAxisValue(int axis, const TAxisCoor &coor) {
    switch (axis) {
    case AxisX:
        return coor.X;
    case AxisY:
        return coor.Y;
    case AxisU:
        return coor.U;
    case AxisV:
        return coor.V;
    case AxisZ:
        return coor.Z;
    default:
        return 0;
    }
}

void AxisCoorToBytes(const TAxisCoor &coor, uint8_t bytes[AxisCoorBytes]) {
    const int32_t values[5] = {coor.X, coor.Y, coor.U, coor.V, coor.Z};
    for (int i = 0; i < 5; ++i) {
        uint32_t v = uint32_t(values[i]);
        for (int b = 0; b < 4; ++b)
            bytes[i * 4 + b] = uint8_t(v >> (8 * b));
    }
}

TAxisCoor AxisCoorFromBytes(const uint8_t bytes[AxisCoorBytes]) {
    int32_t values[5];
    for (int i = 0; i < 5; ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b)
            v |= uint32_t(bytes[i * 4 + b]) << (8 * b);
        values[i] = int32_t(v);
    }
    return MakeAxisCoor(values[0], values[1], values[2], values[3], values[4]);
}

namespace {
int StepOfDigit(int digit) {
    return digit == 2 ? 1 : digit == 1 ? -1 : 0;
}
} // namespace

// Example: 196 = 2*81 + 1*27 + 0*9 + 2*3 + 1 has the digits 2, 1, 0, 2 and gives X +1, Y -1, U 0,
// V +1. Codes from 243 up give a first digit of 3, which StepOfDigit turns into no step.
void DecodeStepCode(uint8_t code, TAxisCoor &steps) {
    MakeAxisCoor(StepOfDigit(code / 81), StepOfDigit((code / 27) % 3), StepOfDigit((code / 9) % 3),
                 StepOfDigit((code / 3) % 3), 0, steps);
}

// Only the number of signs and dots is tested, not their place: "5-" passes here and is left to
// the parser in TextToFloatDef. An exponent or a comma is refused.
void CheckNumberText(std::string_view text, std::string &result) {
    result.clear();
    std::string trimmed = Trim(text);
    if (trimmed.empty())
        return;
    int plus = 0, minus = 0, dots = 0;
    for (char c : trimmed) {
        if (c >= '0' && c <= '9')
            continue;
        if (c == '+')
            ++plus;
        else if (c == '-')
            ++minus;
        else if (c == '.')
            ++dots;
        else
            return;
    }
    if (plus > 1 || minus > 1 || dots > 1)
        return;
    result = trimmed;
}

double TextToFloatDef(std::string_view text, double def) {
    std::string checked;
    CheckNumberText(text, checked);
    double value = 0;
    if (checked.empty() || !TryStrToFloat(checked, value))
        return def;
    return value;
}
