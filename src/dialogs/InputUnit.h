// The input monitor's logic without widgets: the nine input registers shown bit by bit, and a
// ring of eight marks for bits that changed since the last read. The form polls ReadInputRegisters
// and asks TakeChangedCell while it paints each value cell.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class TWdmDriver;

constexpr int InputRowCount = 9;
constexpr int BitGridColumns = 16; // name in column 2k, value in column 2k + 1
constexpr int InputChangeSlots = 8;

extern const std::array<uint16_t, InputRowCount> InputRegisters;
// Name of bit k of row r at 8 * r + k.
extern const std::array<const char *, InputRowCount * 8> InputBitNames;

class TInputMonitor {
public:
    // Reads the registers once and forgets the marks of that first read. `driver` may be null
    // (no card): every register then reads 0.
    explicit TInputMonitor(TWdmDriver *driver);

    void ReadInputRegisters();
    void ShowInputBits(uint8_t value, int row);
    // True when the cell holds a change mark; the mark is taken.
    bool TakeChangedCell(int row, int column);

    // Out-of-range cells give an empty text.
    const std::string &CellText(int row, int column) const;
    int MarkCount() const;

private:
    void ClearMarks();

    TWdmDriver *driver_;
    std::array<std::array<std::string, BitGridColumns>, InputRowCount> cells_;
    std::array<uint8_t, InputRowCount> last_{};
    std::array<std::optional<std::pair<int, int>>, InputChangeSlots> marks_;
    int nextSlot_ = 0; // zero-based
};
