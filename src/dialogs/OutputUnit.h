// The output test's logic without widgets: twelve output registers shown bit by bit, single bits
// inverted by the operator, and every register given back its value from the opening on close.
#pragma once

#include <array>
#include <cstdint>
#include <string>

class TWdmDriver;

constexpr int OutputRowCount = 12;

extern const std::array<uint16_t, OutputRowCount> OutputRegisters;
// Name of bit k of row r at 8 * r + k.
extern const std::array<const char *, OutputRowCount * 8> OutputBitNames;

// The value with the bit inverted.
uint8_t ToggleOutputBit(uint8_t value, int bit);

class TOutputTest {
public:
    // Shows the registers' shadows. `driver` may be null (no card): reads give 0, writes nothing.
    explicit TOutputTest(TWdmDriver *driver);

    void SaveOutputRegisters();
    // Writes the kept values back, rows 0 .. 11 in order, keeping the shadow.
    void RestoreOutputRegisters();
    void ShowOutputRegisters();
    void ShowOutputBits(int row, uint8_t value);
    // The " 0/1" button on the selected cell: on a value column the bit is inverted and written;
    // the row then shows the shadow read back, so a refused write leaves the old value. False when
    // nothing was written (name column or a cell outside the grid).
    bool ToggleCell(int row, int column);

    const std::string &CellText(int row, int column) const;
    uint8_t KeptValue(int row) const { return kept_.at(static_cast<size_t>(row)); }

private:
    uint8_t readShadow(uint16_t address) const;

    TWdmDriver *driver_;
    std::array<std::array<std::string, 16>, OutputRowCount> cells_;
    std::array<uint8_t, OutputRowCount> kept_{};
};
