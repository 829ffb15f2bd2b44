/*
 * Holds the clearance table as inch texts and converts them to and from whole micrometres in the
 * ini file. Open fills the cells, Select copies one into the entry, and Edit writes the entry back
 * once Unlock has succeeded. Edits stay in memory until Save or Close writes the file; modified_
 * tells Close whether there is anything to ask about.
 */
#include "dialogs/ClearnLenSetUnit.h"

#include "dialogs/DialogPrompt.h"
#include "machine/PassStore.h"
#include "machine/SettingsTables.h"
#include "machine/WdmDef.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// The upper limit of an entry, one millimetre in inches: 0.03937 x 25400 = 999.998, saved as 1000
// micrometres.
constexpr double MaxClearInch = 0.03937;

std::string clearnLenFile() {
    return ResolvePath("System\\ClearnLen.ini");
}

// Row 1 gives G31First and G31Other; the angle rows count from a1, so row 2 gives a1First and row
// 19 a18Other. Open and save both use these names, so a change here loses the values already
// stored.
std::string clearnLenKey(int row, int column) {
    const std::string name = row == 1 ? "G31" : "a" + std::to_string(row - 1);
    return name + (column == 1 ? "First" : "Other");
}

bool isCell(int row, int column) {
    return row >= 1 && row <= ClearnLenRows && column >= 1 && column <= 2;
}

// Five decimals are steps of 0.254 micrometres, fine enough for a whole micrometre to survive
// loading and saving: 100 is shown as 0.00394 and saves as 100.076, rounded to 100.
std::string inchText(double inch) {
    return Format("%.5f", inch);
}

} // namespace

std::string ClearnLenRowText(int row) {
    if (row == 1)
        return "G31";
    if (row == 2)
        return "0< a <= 10Degree";
    if (row == ClearnLenRows)
        return "170 < a < 180Degree";
    // Row 3 gives an upper bound of 20 and the text "10 < a <= 20Degree".
    const int upper = (row - 1) * 10;
    return std::to_string(upper - 10) + " < a <= " + std::to_string(upper) + "Degree";
}

void TClearnLenSet::Open() {
    const std::unique_ptr<TIniFile> table = ReadSettingsTable(TSettingsTable::ClearnLen, clearnLenFile());
    const TIniFile &ini = *table;
    for (int row = 1; row <= ClearnLenRows; ++row)
        for (int column = 1; column <= 2; ++column)
            cells_[size_t(row - 1)][size_t(column - 1)] =
                inchText(ini.ReadInteger("Len", clearnLenKey(row, column), 0) / MicronsPerInch);
    modified_ = false;
    row_ = column_ = 1;
    entry_ = Cell(1, 1);
}

bool TClearnLenSet::Unlock(std::string_view typed) {
    if (!CheckSetupPassword(UpperCase(typed)))
        return false;
    unlocked_ = true;
    return true;
}

const std::string &TClearnLenSet::Cell(int row, int column) const {
    // Static, so that the reference returned for a place outside the table stays valid.
    static const std::string none;
    return isCell(row, column) ? cells_[size_t(row - 1)][size_t(column - 1)] : none;
}

void TClearnLenSet::Select(int row, int column) {
    if (!isCell(row, column))
        return;
    row_ = row;
    column_ = column;
    entry_ = Cell(row, column);
}

void TClearnLenSet::Edit() {
    if (!unlocked_)
        return;
    // Text that is not a number counts as 0, and values outside the range move to its nearer end.
    const double inch = std::clamp(TextToFloatDef(entry_, 0), 0.0, MaxClearInch);
    cells_[size_t(row_ - 1)][size_t(column_ - 1)] = inchText(inch);
    modified_ = true;
}

void TClearnLenSet::Save() {
    if (save())
        modified_ = false;
}

bool TClearnLenSet::Close() {
    // The order matters: save() runs only when the edits are to be kept, and DropEditsOnStop is
    // asked only after it has failed. Declining to keep them drops the modified mark and lets the
    // dialog close.
    if (modified_ && prompt_.KeepEdits("Save data?") && !save() && !prompt_.DropEditsOnStop("Clear Setting"))
        return false; // the edits stay, still to be saved
    modified_ = false;
    return true;
}

bool TClearnLenSet::save() {
    ForceDirectories(ExtractFilePath(clearnLenFile()));
    TIniFile ini(clearnLenFile());
    RefuseDamagedTable(TSettingsTable::ClearnLen, ini);
    // Rewritten whole, so the keys stand in their order whatever a hand edit left.
    ini.EraseSection("Len");
    for (int row = 1; row <= ClearnLenRows; ++row)
        for (int column = 1; column <= 2; ++column) {
            const double inch = TextToFloatDef(cells_[size_t(row - 1)][size_t(column - 1)], 0);
            // Open does not limit what it loads, so a cell may lie outside the range of Edit; the
            // clamp keeps the narrowing to int within bounds.
            const long long microns =
                std::llround(std::clamp(inch * MicronsPerInch, double(INT32_MIN), double(INT32_MAX)));
            ini.WriteInteger("Len", clearnLenKey(row, column), int(microns));
        }
    // A table that did not reach the disk must not pass for saved.
    return UpdateFileOrSay(ini, prompt_);
}
