/*
 * Drives the input monitor and the output test through a recording card, whose ports the tests set
 * and whose writes they read back. Both grids show one register a row, with bit n named in column
 * 2n and its value in column 2n + 1. The monitor compares each read with the one before and keeps
 * marks for changed cells until the paint takes them. The output test saves the registers, toggles
 * single bits and writes the saved values back at the end.
 */
#include "dialogs/InputUnit.h"
#include "dialogs/OutputUnit.h"

#include "machine/RecordingCard.h"

#include <gtest/gtest.h>

namespace {

using InputMonitorTest = TCardFixture;

// Counts the marks by taking them, so a call also uses them up and a second one would find none.
// Only odd columns are asked, as the even ones hold names.
int markedCells(TInputMonitor &monitor) {
    int marked = 0;
    for (int row = 0; row < InputRowCount; ++row)
        for (int column = 1; column < BitGridColumns; column += 2)
            marked += monitor.TakeChangedCell(row, column) ? 1 : 0;
    return marked;
}

TEST_F(InputMonitorTest, OpeningShowsTheCardAndMarksNothing) {
    // 0x81 sets bits 0 and 7, seen in columns 1 and 15 of row 2. 0x02 sets bit 1, seen in column 3
    // of row 8.
    card_->SetInputPort(0x22A, 0x81);
    card_->SetInputPort(0x224, 0x02);
    TInputMonitor monitor(&driver_);
    EXPECT_EQ(monitor.CellText(2, 0), "X_Zero");
    EXPECT_EQ(monitor.CellText(2, 1), "1");
    EXPECT_EQ(monitor.CellText(2, 14), "YIM-");
    EXPECT_EQ(monitor.CellText(2, 15), "1");
    EXPECT_EQ(monitor.CellText(2, 3), "0");
    EXPECT_EQ(monitor.CellText(8, 3), "1");
    EXPECT_EQ(monitor.CellText(8, 2), "224D1");
    EXPECT_EQ(monitor.MarkCount(), 0);
    EXPECT_EQ(monitor.CellText(9, 0), "");
    EXPECT_EQ(monitor.CellText(-1, 16), "");
}

TEST_F(InputMonitorTest, OneFlippedBitIsMarkedOnceAtTheNextPaint) {
    TInputMonitor monitor(&driver_);
    // Bit 6 has its value in column 2 * 6 + 1 = 13; its name in column 12 must stay unmarked.
    card_->SetInputPort(0x222, 0x40); // "222D6"
    monitor.ReadInputRegisters();
    EXPECT_EQ(monitor.CellText(6, 13), "1");
    EXPECT_FALSE(monitor.TakeChangedCell(6, 12));
    EXPECT_TRUE(monitor.TakeChangedCell(6, 13));
    EXPECT_FALSE(monitor.TakeChangedCell(6, 13)); // taken by the paint
    EXPECT_EQ(markedCells(monitor), 0);
    // Back again: one more mark; a bit flipped twice between reads gives none.
    card_->SetInputPort(0x222, 0x00);
    // Port 0x223 is back at its old value before the read, so comparing the two reads finds no
    // change in it.
    card_->SetInputPort(0x223, 0x01);
    card_->SetInputPort(0x223, 0x00);
    monitor.ReadInputRegisters();
    EXPECT_EQ(monitor.MarkCount(), 1);
    EXPECT_TRUE(monitor.TakeChangedCell(6, 13));
}

// One read finds ten changes but only eight marks are kept, so the two oldest are pushed out and
// their cells are not repainted as changed.
TEST_F(InputMonitorTest, TenChangesKeepTheLastEightMarks) {
    TInputMonitor monitor(&driver_);
    card_->SetInputPort(0x222, 0x03); // row 6, bits 0 and 1: the first two marks
    card_->SetInputPort(0x223, 0xFF); // row 7, all eight: the last eight
    monitor.ReadInputRegisters();
    EXPECT_EQ(monitor.MarkCount(), 8);
    EXPECT_FALSE(monitor.TakeChangedCell(6, 1));
    EXPECT_FALSE(monitor.TakeChangedCell(6, 3));
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(monitor.TakeChangedCell(7, 2 * k + 1)) << k;
}

TEST_F(InputMonitorTest, WithoutACardEveryBitReadsZero) {
    TInputMonitor monitor(nullptr);
    monitor.ReadInputRegisters();
    EXPECT_EQ(monitor.CellText(0, 1), "0");
    EXPECT_EQ(monitor.MarkCount(), 0);
    // There is no row 42; the call only has to return without touching anything outside the table.
    monitor.ShowInputBits(0xFF, 42); // out of range: ignored
}

using OutputTestTest = TCardFixture;

TEST_F(OutputTestTest, TogglingAValueCellInvertsItsBitAndBack) {
    // 0x20 is bit 5, shown in column 11. Toggling column 5 flips bit 2, so 0x20 becomes 0x24 and
    // the pump bit is left alone.
    Preset(0x229, 0x20);
    TOutputTest test(&driver_);
    test.SaveOutputRegisters();
    EXPECT_EQ(test.CellText(0, 4), "WIRE");
    EXPECT_EQ(test.CellText(0, 11), "1"); // PUMP
    ASSERT_TRUE(test.ToggleCell(0, 5));
    EXPECT_EQ(card_->OutputPort(0x229), 0x24);
    EXPECT_EQ(driver_.ReadShadowPort(0x229), 0x24);
    EXPECT_EQ(test.CellText(0, 5), "1");
    ASSERT_TRUE(test.ToggleCell(0, 5));
    EXPECT_EQ(card_->OutputPort(0x229), 0x20);
    EXPECT_EQ(test.CellText(0, 5), "0");
}

TEST_F(OutputTestTest, NameColumnsAndCellsOutsideWriteNothing) {
    TOutputTest test(&driver_);
    // The pairs cover name columns (even), rows just past either end and columns just past either
    // end.
    for (auto [row, column] : {std::pair{0, 4}, {3, 0}, {12, 1}, {-1, 1}, {0, 16}, {0, -1}})
        EXPECT_FALSE(test.ToggleCell(row, column)) << row << "," << column;
    EXPECT_TRUE(card_->Calls(IOCTL_WRITE_PORT).empty());
}

TEST_F(OutputTestTest, ClosingWritesTheKeptValuesInRowOrder) {
    // A different value in each register makes a swapped or skipped row show up in the comparison
    // below.
    for (size_t row = 0; row < OutputRowCount; ++row)
        Preset(OutputRegisters[row], static_cast<uint8_t>(0x10 + row));
    TOutputTest test(&driver_);
    test.SaveOutputRegisters();
    test.ToggleCell(0, 15);
    test.ToggleCell(7, 1);
    test.ToggleCell(11, 9);
    // Drops the writes made by the three toggles, so that the log holds those of the restore
    // alone.
    card_->ClearLog();
    test.RestoreOutputRegisters();
    const auto writes = card_->Calls(IOCTL_WRITE_PORT);
    ASSERT_EQ(writes.size(), size_t(OutputRowCount));
    for (size_t row = 0; row < OutputRowCount; ++row) {
        EXPECT_EQ(writes[row].Port, OutputRegisters[row]) << row;
        EXPECT_EQ(writes[row].Value, int(0x10 + row)) << row;
        EXPECT_EQ(driver_.ReadShadowPort(OutputRegisters[row]), 0x10 + row) << row;
    }
}

TEST_F(OutputTestTest, ARefusedWriteShowsTheOldValue) {
    Preset(0x230, 0x01);
    TOutputTest test(&driver_);
    card_->FailCode(IOCTL_WRITE_PORT);
    // True means that a value cell was hit, not that the card took the write; the shadow keeps
    // 0x01, and the cell follows the shadow.
    EXPECT_TRUE(test.ToggleCell(1, 1));
    EXPECT_EQ(test.CellText(1, 1), "1");
    EXPECT_EQ(driver_.ReadShadowPort(0x230), 0x01);
}

TEST(OutputBits, ToggleAndNoCard) {
    EXPECT_EQ(ToggleOutputBit(0x04, 2), 0x00);
    EXPECT_EQ(ToggleOutputBit(0x00, 7), 0x80);
    // A byte has no bit 9, so the value comes back unchanged.
    EXPECT_EQ(ToggleOutputBit(0x5A, 9), 0x5A);
    TOutputTest test(nullptr);
    test.SaveOutputRegisters();
    EXPECT_TRUE(test.ToggleCell(0, 1));
    EXPECT_EQ(test.CellText(0, 1), "0");
    test.RestoreOutputRegisters();
}

} // namespace
