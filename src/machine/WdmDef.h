// Machine-side records and small conversions: five-axis positions in micrometres, step codes,
// E-parameter sets and the checks of numeric text typed by the operator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A five-axis position in micrometres: X, Y (table), U, V (wire tilt), Z (upper head).
// In files: 20 bytes, five little-endian signed 32-bit integers in this order.
struct TAxisCoor {
    int32_t X = 0, Y = 0, U = 0, V = 0, Z = 0;
    bool operator==(const TAxisCoor &) const = default;
};

constexpr int AxisX = 0, AxisY = 1, AxisU = 2, AxisV = 3, AxisZ = 4;
constexpr int AxisCoorBytes = 20;
constexpr double MicronsPerInch = 25400.0;

void MakeAxisCoor(int32_t x, int32_t y, int32_t u, int32_t v, int32_t z, TAxisCoor &coor);
TAxisCoor MakeAxisCoor(int32_t x, int32_t y, int32_t u, int32_t v, int32_t z);
// 0 for an axis outside 0..4.
int32_t GetAxisValue(int axis, const TAxisCoor &coor);
// Little-endian 20-byte form, field by field.
void AxisCoorToBytes(const TAxisCoor &coor, uint8_t bytes[AxisCoorBytes]);
TAxisCoor AxisCoorFromBytes(const uint8_t bytes[AxisCoorBytes]);

// A step code of the step interpolation as unit steps (-1, 0, +1) on X, Y, U, V; Z is always 0.
// Base-3 digits from X down; digit 2 is +1, 1 is -1; the last digit is not used.
void DecodeStepCode(uint8_t code, TAxisCoor &steps);

// The text trimmed of blanks and control characters, when it is not empty and holds only digits
// and at most one each of '+', '-' and '.'; otherwise empty.
void CheckNumberText(std::string_view text, std::string &result);
// The number in the text when CheckNumberText accepts it and it parses; otherwise the default.
double TextToFloatDef(std::string_view text, double def);

// One E-parameter set. E number 999 means none.
struct TEparRecord {
    int16_t ENumber = 0;
    uint16_t W_Sp = 0;    // wire speed
    uint16_t I_Max = 0;   // current
    uint16_t Pul_On = 0;  // pulse-on time
    uint16_t P_Ratio = 0; // pulse ratio
    uint16_t Voltage = 0;
    uint16_t Auxiliary = 0;
    uint16_t Speed = 0;
    bool operator==(const TEparRecord &) const = default;
};

constexpr int16_t NoENumber = 999;
