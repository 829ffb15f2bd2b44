/*
 * Watches nine input registers bit by bit and keeps a text grid of bit names and values. Each read
 * goes through ShowInputBits, which compares the byte with the row's previous one and marks the
 * cells that changed. The marks sit in a fixed ring until TakeChangedCell consumes them, so a
 * reader that falls behind loses the oldest.
 */
#include "dialogs/InputUnit.h"

#include "machine/WdmDriver.h"

// Grid rows follow this order, which is not numeric. InputBitNames is laid out to match, so the
// two must change together.
const std::array<uint16_t, InputRowCount> InputRegisters = {0x220, 0x221, 0x22A, 0x22B, 0x228,
                                                            0x229, 0x222, 0x223, 0x224};

// Eight names per row, lowest bit first: bit k of row r is at 8 * r + k. Bit 0 of 0x22A, row 2, is
// entry 16, "X_Zero".
const std::array<const char *, InputRowCount * 8> InputBitNames = {
    "YLim-", "XLim+",  "YLim+",  "XLim-", "ZLim+",  "ZLim-",  "UVZ_P", "NULL",   "VLim-", "ULim+", "VLim+",
    "ULim-", "Z_Zero", "Z_Mot",  "ZIM+",  "ZIM-",   "X_Zero", "X_Mot", "Y_Zero", "Y_Mot", "XIM+",  "XIM-",
    "YIM+",  "YIM-",   "U_Zero", "U_Mot", "V_Zero", "V_Mot",  "UIM+",  "UIM-",   "VIM+",  "VIM-",  "HV_D0",
    "HV_D1", "HV_D2",  "PreW",   "NULL",  "Jump1",  "Jump2",  "Jump3", "RESV",   "NULL",  "Pdown", "NULL",
    "W_Brk", "W_Dir",  "Short",  "Hard",  "222D0",  "222D1",  "222D2", "222D3",  "222D4", "222D5", "222D6",
    "222D7", "223D0",  "223D1",  "223D2", "223D3",  "223D4",  "223D5", "223D6",  "223D7", "224D0", "224D1",
    "224D2", "224D3",  "224D4",  "224D5", "224D6",  "224D7",
};

namespace {
// CellText returns a reference, so its empty answer has to be an object that outlives the call.
const std::string NoText;
}

TInputMonitor::TInputMonitor(TWdmDriver *driver) : driver_(driver) {
    for (int row = 0; row < InputRowCount; ++row)
        for (int k = 0; k < 8; ++k)
            cells_[row][2 * k] = InputBitNames[static_cast<size_t>(8 * row + k)];
    ReadInputRegisters();
    // The first read compares against zeros: those are no changes.
    ClearMarks();
}

void TInputMonitor::ClearMarks() {
    marks_.fill(std::nullopt);
    nextSlot_ = 0;
}

void TInputMonitor::ReadInputRegisters() {
    for (int row = 0; row < InputRowCount; ++row) {
        // Without a driver every bit reads as 0. Only the low eight bits of the value are used.
        const int value = driver_ ? driver_->ReadPort(InputRegisters[static_cast<size_t>(row)]) : 0;
        ShowInputBits(static_cast<uint8_t>(value), row);
    }
}

void TInputMonitor::ShowInputBits(uint8_t value, int row) {
    if (row < 0 || row >= InputRowCount)
        return;
    for (int k = 0; k < 8; ++k) {
        const uint8_t mask = static_cast<uint8_t>(1u << k);
        cells_[row][2 * k + 1] = (value & mask) ? "1" : "0";
        // With the last value 0x04 and the new one 0x05 only bit 0 differs, so column 1 is marked.
        if ((value & mask) != (last_[row] & mask)) {
            // The oldest mark gives way.
            marks_[static_cast<size_t>(nextSlot_)] = std::make_pair(row, 2 * k + 1);
            nextSlot_ = (nextSlot_ + 1) % InputChangeSlots;
        }
    }
    // Stored after the loop, since each bit is compared with the old byte.
    last_[row] = value;
}

// Reports a change once: the mark is removed as it is found. A cell that changed twice may hold
// two marks and then answers true twice.
bool TInputMonitor::TakeChangedCell(int row, int column) {
    for (auto &mark : marks_)
        if (mark && mark->first == row && mark->second == column) {
            mark.reset();
            return true;
        }
    return false;
}

const std::string &TInputMonitor::CellText(int row, int column) const {
    if (row < 0 || row >= InputRowCount || column < 0 || column >= BitGridColumns)
        return NoText;
    return cells_[row][column];
}

// Counts marks, not cells, so a cell marked twice counts twice.
int TInputMonitor::MarkCount() const {
    int count = 0;
    for (const auto &mark : marks_)
        count += mark ? 1 : 0;
    return count;
}
