/*
 * Holds the corner factors of one height as text, steps them within 0 to 10, and reads and writes
 * them as an ini section named after the height index. Open loads a height for viewing; steps take
 * effect only after Unlock, which starts again at height 0. ChangeHeight and Close both go through
 * keepChanges, which settles unsaved edits before the cells are replaced or the dialog goes.
 * boxIndex_ is the selected item and shownHeight_ the section the cells came from; Open sets them
 * apart for an index outside the box.
 */
#include "dialogs/CornerSetUnit.h"

#include "dialogs/DialogPrompt.h"
#include "machine/PassStore.h"
#include "machine/SettingsTables.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <algorithm>

// The position is the section number in the file: item 0 is 5 mm, and item n from 1 on is n x 10
// mm, so 20 is 200 mm. Reordering would put saved factors under other heights.
const std::array<const char *, CornerHeights> CornerHeightTexts = {
    "0.19685 inch", "0.39370 inch", "0.78740 inch", "1.18110 inch", "1.57480 inch", "1.96850 inch",
    "2.36220 inch", "2.75591 inch", "3.14961 inch", "3.54331 inch", "3.93701 inch", "4.33071 inch",
    "4.72441 inch", "5.11811 inch", "5.51181 inch", "5.90551 inch", "6.29921 inch", "6.69291 inch",
    "7.08661 inch", "7.48031 inch", "7.87402 inch"};

// A boundary belongs to the lower class: a radius of 0.01181 falls in row 2.
const std::array<const char *, CornerRows> CornerRadiusTexts = {"0 < r<=0.00591",     "0.00591<r<=0.01181",
                                                                "0.01181<r<=0.01969", "0.01969<r<=0.03150",
                                                                "0.03150<r<=0.03937", "0.03937<r<=0.07874"};

namespace {

std::string cornerFile() {
    return ResolvePath("System\\Corner.ini");
}

// Row 2 gives "r2First" for column 1 and "r2Other" for column 2.
std::string cornerKey(int row, int column) {
    return "r" + std::to_string(row) + (column == 1 ? "First" : "Other");
}

// Guards the array accesses, which subtract one from row and column.
bool isCell(int row, int column) {
    return row >= 1 && row <= CornerRows && column >= 1 && column <= 2;
}

} // namespace

void TCornerSet::Open(int heightIndex) {
    // Index 25 selects no item, yet section "25" is loaded.
    boxIndex_ = heightIndex >= 0 && heightIndex < CornerHeights ? heightIndex : -1;
    shownHeight_ = heightIndex;
    modified_ = false;
    load(heightIndex);
}

bool TCornerSet::Unlock(std::string_view typed) {
    if (!CheckSetupPassword(UpperCase(typed)))
        return false;
    unlocked_ = true;
    boxIndex_ = 0;
    shownHeight_ = 0;
    load(0);
    return true;
}

const std::string &TCornerSet::Cell(int row, int column) const {
    // Static, because the caller receives a reference that must outlive this call.
    static const std::string none;
    return isCell(row, column) ? cells_[size_t(row - 1)][size_t(column - 1)] : none;
}

void TCornerSet::step(int row, int column, int delta) {
    if (!unlocked_ || !isCell(row, column))
        return;
    std::string &cell = cells_[size_t(row - 1)][size_t(column - 1)];
    const int64_t value = StrToIntDef(cell, 0);
    // Loading does not clamp, so a stored 15 becomes 10 on a step either way.
    cell = std::to_string(std::clamp<int64_t>(value + delta, 0, 10));
    shownHeight_ = boxIndex_;
    modified_ = true;
}

void TCornerSet::Save() {
    // After a failed write the table stays modified, so closing asks again.
    if (save(boxIndex_))
        modified_ = false;
}

bool TCornerSet::keepChanges(const char *question) {
    // The order matters: nothing is asked for an unchanged table, and nothing is written unless
    // the operator wants to keep the edits.
    if (modified_ && prompt_.KeepEdits(question) && !save(shownHeight_) &&
        !prompt_.DropEditsOnStop("Arc Corner Setting"))
        return false; // the edits stay, still to be saved
    modified_ = false;
    return true;
}

void TCornerSet::ChangeHeight(int index) {
    if (index < 0 || index >= CornerHeights)
        return;
    // Must come before the indexes change, since saving writes the old cells under shownHeight_.
    if (!keepChanges("要保存修改过的数据吗？"))
        return;
    boxIndex_ = index;
    shownHeight_ = index;
    load(index);
}

bool TCornerSet::Close() {
    return keepChanges("Save data？");
}

void TCornerSet::load(int heightIndex) {
    const std::unique_ptr<TIniFile> table = ReadSettingsTable(TSettingsTable::Corner, cornerFile());
    const TIniFile &ini = *table;
    const std::string section = std::to_string(heightIndex);
    // A missing key reads as 0, so a height without a section shows zeros.
    for (int row = 1; row <= CornerRows; ++row)
        for (int column = 1; column <= 2; ++column)
            cells_[size_t(row - 1)][size_t(column - 1)] =
                std::to_string(ini.ReadInteger(section, cornerKey(row, column), 0));
}

bool TCornerSet::save(int heightIndex) const {
    // With no item selected there is no section to write, which counts as success.
    if (heightIndex < 0)
        return true;
    ForceDirectories(ExtractFilePath(cornerFile()));
    TIniFile ini(cornerFile());
    RefuseDamagedTable(TSettingsTable::Corner, ini);
    const std::string section = std::to_string(heightIndex);
    // Rewritten whole, so the keys stand in their order whatever a hand edit left.
    ini.EraseSection(section);
    for (int row = 1; row <= CornerRows; ++row)
        for (int column = 1; column <= 2; ++column)
            ini.WriteInteger(section, cornerKey(row, column),
                             int(StrToIntDef(cells_[size_t(row - 1)][size_t(column - 1)], 0)));
    // A table that did not reach the disk must not pass for saved.
    return UpdateFileOrSay(ini, prompt_);
}
