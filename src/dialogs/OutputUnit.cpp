/*
 * Shows the shadow of twelve output ports as a text grid and lets single bits be inverted on the
 * card. The table of addresses sets the row order, and the names, grid rows and kept values all
 * use the same row index. Changes go out through the driver, and the grid is filled from the
 * shadow read back, not from the value sent. SaveOutputRegisters has to run before the first
 * toggle and before RestoreOutputRegisters, because the kept values start at zero and would be
 * written as such.
 */
#include "dialogs/OutputUnit.h"

#include "dialogs/InputUnit.h"
#include "machine/WdmDriver.h"

const std::array<uint16_t, OutputRowCount> OutputRegisters = {0x229, 0x230, 0x231, 0x232, 0x233, 0x234,
                                                              0x237, 0x238, 0x224, 0x226, 0x22C, 0x222};

const std::array<const char *, OutputRowCount * 8> OutputBitNames = {
    "NULL",  "NULL",  "WIRE",   "NULL",  "NULL",   "PUMP",  "NULL",  "TENS",  "S_Ti1", "S_Ti2", "S_Ti3",
    "S_Ti4", "S_Ti5", "S_Ti6",  "S_Ti7", "S_Ti8",  "S_SP1", "S_SP2", "S_SP3", "S_SP4", "S_SP5", "S_SP6",
    "S_SP7", "S_SP8", "PUL1",   "PUL2",  "PUL3",   "PUL4",  "PUL5",  "PUL6",  "PUL7",  "PUL8",  "P_RA1",
    "P_RA2", "P_RA3", "P_RA4",  "P_RA5", "P_RA6",  "P_RA7", "P_RA8", "GR_P1", "GR_P2", "GR_P3", "GR_P4",
    "GR_P5", "GR_P6", "GR_P7",  "GR_P8", "GR_R1",  "GR_R2", "GR_R3", "GR_R4", "GR_R5", "GR_R6", "GR_R7",
    "GR_R8", "Z_For", "Z_Back", "K3",    "Source", "UPS",   "NULL",  "NULL",  "NULL",  "224",   "224",
    "224",   "224",   "224",    "224",   "224",    "224",   "226",   "226",   "226",   "226",   "226",
    "226",   "226",   "226",    "22C",   "22C",    "22C",   "22C",   "22C",   "22C",   "22C",   "22C",
    "222",   "222",   "222",    "222",   "222",    "222",   "222",   "222",
};

namespace {
const std::string NoText;
}

uint8_t ToggleOutputBit(uint8_t value, int bit) {
    // A bit outside 0 .. 7 leaves the value as it is. With value 0x05, bit 1 gives 0x07 and bit 0
    // gives 0x04.
    if (bit < 0 || bit > 7)
        return value;
    return static_cast<uint8_t>(value ^ (1u << bit));
}

TOutputTest::TOutputTest(TWdmDriver *driver) : driver_(driver) {
    // Bit k takes two columns, its name at 2 * k and its value at 2 * k + 1. Names are set once
    // here; later calls touch only the odd columns.
    for (int row = 0; row < OutputRowCount; ++row)
        for (int k = 0; k < 8; ++k)
            cells_[row][2 * k] = OutputBitNames[static_cast<size_t>(8 * row + k)];
    ShowOutputRegisters();
}

uint8_t TOutputTest::readShadow(uint16_t address) const {
    return driver_ ? driver_->ReadShadowPort(address) : 0;
}

void TOutputTest::SaveOutputRegisters() {
    for (int row = 0; row < OutputRowCount; ++row)
        kept_[row] = readShadow(OutputRegisters[static_cast<size_t>(row)]);
}

void TOutputTest::RestoreOutputRegisters() {
    // Without a driver there is nothing to write to.
    if (!driver_)
        return;
    for (int row = 0; row < OutputRowCount; ++row)
        driver_->WritePort(OutputRegisters[static_cast<size_t>(row)], kept_[row], 1);
}

void TOutputTest::ShowOutputRegisters() {
    for (int row = 0; row < OutputRowCount; ++row)
        ShowOutputBits(row, readShadow(OutputRegisters[static_cast<size_t>(row)]));
}

void TOutputTest::ShowOutputBits(int row, uint8_t value) {
    if (row < 0 || row >= OutputRowCount)
        return;
    for (int k = 0; k < 8; ++k)
        cells_[row][2 * k + 1] = (value & (1u << k)) ? "1" : "0";
}

bool TOutputTest::ToggleCell(int row, int column) {
    if (row < 0 || row >= OutputRowCount || column < 0 || column >= BitGridColumns || column % 2 == 0)
        return false;
    const uint16_t address = OutputRegisters[static_cast<size_t>(row)];
    // Odd columns map back to bits: column 5 is bit (5 - 1) / 2 = 2.
    const uint8_t value = ToggleOutputBit(readShadow(address), (column - 1) / 2);
    if (driver_)
        driver_->WritePort(address, value, 1);
    ShowOutputBits(row, readShadow(address));
    return true;
}

const std::string &TOutputTest::CellText(int row, int column) const {
    // A cell outside the grid yields a reference to the static empty text, so the returned
    // reference stays valid after the call.
    if (row < 0 || row >= OutputRowCount || column < 0 || column >= BitGridColumns)
        return NoText;
    return cells_[row][column];
}
