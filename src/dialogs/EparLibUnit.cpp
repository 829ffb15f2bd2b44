/*
 * Turns the six box selections into a 12-character key, shows the active library's matching
 * records as one grid row per cut, and carries edits of those cells back into the user list. Open
 * must succeed first, as it fills the tables that the selection indices refer to. After that
 * fillGrid is the centre: it rebuilds the cells, the row-to-record indices, the found flag and
 * most enables from the key and the active list, so each action that changes the selection, the
 * library or its records ends with it. Adding, copying, saving and deleting change only the user
 * list in memory. The disk is written by saveFiles, reached through Close or, failing that,
 * Finish.
 */
#include "dialogs/EparLibUnit.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/TableFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr const char *DataErrorText = "Data error, please input again.";

// Key positions (from 0) a record must share with the current key for a box's candidates, and the
// positions of the box's own code.
struct TBoxPositions {
    // Character n stands for key position n. In the material row, "000001111111" compares
    // positions 5-11 and skips 0-2 as well as the code itself at 3-4.
    const char *compared; // '1' at a compared position
    int codeStart, codeSize;
};
// Indexed by TEparLibBox, so the rows must keep the order of that enum.
constexpr TBoxPositions BoxPositions[lbBoxCount] = {
    {"000001111111", 3, 2},  // material
    {"000110001111", 5, 3},  // thickness
    {"111111110111", 8, 1},  // wire
    {"111111111011", 9, 1},  // flushing
    {"111111111101", 10, 1}, // mode
    {"111111111110", 11, 1}, // roughness
};

// Indexed by grid column minus 1, while CLabels is indexed by field number, which is already one
// less than the column.
const char *const CHeaders[12] = {"  ON", "  OFF", "  IPM", "  HP", "  MA", "  SV",
                                  "   V", "  SF",  "  RC",  "  WS", "  WT", "  LP"};
const char *const CLabels[14] = {"ON", "OFF", "IPM", "HP", "MA", "SV",     "V",
                                 "SF", "RC",  "WS",  "WT", "LP", "Offset", "tap-offset"};

// Takes 64 bits so that the range is tested before a value is narrowed to a record's 16-bit field.
bool fitsInt16(int64_t v) {
    return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
}

// Gives each new user row the next free E number; nothing is added when numbers run out.
bool appendUserRows(TEparLibList &user, std::vector<TEparLibRecord> rows, int &userDef, int type,
                    TDialogPrompt &prompt) {
    // Working on a copy makes the batch all or nothing: when numbers run out at the third row,
    // neither the list nor userDef has changed. Adding each row to the copy at once also lets the
    // search for the next number see those just given out.
    TEparLibList grown = user;
    int next = userDef;
    for (TEparLibRecord &r : rows) {
        r.ENo = int16_t(NextUserENumber(next, type, grown));
        if (r.ENo == 0) {
            prompt.Warning("No free E number!");
            return false;
        }
        grown.Add(r);
    }
    user = std::move(grown);
    userDef = next;
    return !rows.empty();
}

// Columns 1-12 hold 16-bit integers, 13 the offset (inches or micrometres, rounded to 16-bit
// micrometres) and 14 the taper in degrees.
bool cellValid(int column, const std::string &text, bool inch) {
    // Save converts with defaults instead of reporting errors, so a cell has to pass here before
    // it is stored.
    if (column <= 12) {
        int64_t v = 0;
        return TryStrToInt(text, v) && fitsInt16(v);
    }
    double v = 0;
    if (!TryStrToFloat(text, v) || !std::isfinite(v))
        return false;
    // The 1e9 bound comes first to keep the product small enough for 64 bits (at most 2.54e13)
    // before it is rounded. In inches 1.29 gives 32766 micrometres and passes; 1.3 gives 33020 and
    // is refused.
    if (column == 13)
        return std::abs(v) < 1e9 && fitsInt16(Round(inch ? v * 25400 : v));
    return std::abs(v) <= 1e6;
}

} // namespace

bool TEparLib::Open(int paramType, const std::string &folder, int mode, bool inch, std::string &missing) {
    type_ = std::clamp(paramType, 0, 7);
    folder_ = folder;
    mode_ = mode;
    inch_ = inch;
    // Tables come before the stored choice because its indices are checked against their sizes. A
    // failure leaves before any library is read.
    if (!LoadEparLibTables(folder_, type_, inch_, tables_, missing))
        return false;
    const TEparLibFiles files = EparLibFilesOf(type_);
    materialFile_ = files.Material;
    // LoadFromFile appends, so without clearing, a second Open would double the records. Its
    // result is not used: a missing library simply leaves an empty list.
    standard_.Clear();
    user_.Clear();
    standard_.LoadFromFile(folder_ + files.Library);
    user_.LoadFromFile(folder_ + UserLibraryFile);
    const TEparLibChoice choice = ReadEparLibChoice(folder_, type_);
    const TEparLibSelection &s = choice.Selection;
    const int stored[lbBoxCount] = {s.Mate, s.Thick, s.Wire, s.Flush, s.Con, s.Rou};
    for (int b = 0; b < lbBoxCount; ++b) {
        const int count = int(Items(TEparLibBox(b)).size());
        // A stored index that no longer fits its table falls back to the first item, or to -1 when
        // the table is empty. With 5 items, a stored 7 becomes 0.
        sel_[size_t(b)] = stored[b] >= 0 && stored[b] < count ? stored[b] : count > 0 ? 0 : -1;
    }
    userDef_ = choice.UserDef;
    fillGrid();
    return true;
}

const std::vector<std::string> &TEparLib::Items(TEparLibBox box) const {
    switch (box) {
    case lbMaterial:
        return tables_.Material;
    case lbThickness:
        return tables_.Thickness;
    case lbWire:
        return tables_.Wire;
    case lbFlush:
        return tables_.Flush;
    case lbMode:
        return tables_.Mode;
    default:
        return tables_.Roughness;
    }
}

int TEparLib::Selected(TEparLibBox box) const {
    return sel_[size_t(box)];
}

// Gives nothing when the thickness code does not fit three digits; callers then treat the
// condition as having no records. An unselected thickness is passed on as -1 with empty text.
std::optional<std::string> TEparLib::key() const {
    TEparLibSelection s;
    s.Mate = sel_[lbMaterial];
    s.Thick = sel_[lbThickness];
    s.Wire = sel_[lbWire];
    s.Flush = sel_[lbFlush];
    s.Con = sel_[lbMode];
    s.Rou = sel_[lbRoughness];
    const int t = sel_[lbThickness];
    return BuildEparLibKey(s, t >= 0 ? std::string_view(tables_.Thickness[size_t(t)]) : std::string_view(),
                           inch_);
}

// The code must be spelled exactly as in the key, since it is looked up among pieces cut out of
// record keys: material item 4 is "04", not "4". A thickness that does not fit gives an empty
// code, which ItemAvailable takes as unavailable.
std::string TEparLib::itemCode(TEparLibBox box, int item) const {
    switch (box) {
    case lbMaterial:
        return Format("%0.2d", item);
    case lbThickness:
        return ThicknessCodeText(ThicknessCode(item, tables_.Thickness[size_t(item)], inch_)).value_or("");
    case lbRoughness:
        return std::string(1, RoughnessCode(item));
    default:
        return Format("%d", item);
    }
}

// Collects the codes a box could take while the other boxes stay as they are: a record counts when
// it agrees with the current key at the compared positions, and its own code is then cut out. This
// scans the whole active list, and ItemAvailable repeats the scan for each item asked about.
std::set<std::string> TEparLib::candidates(TEparLibBox box) const {
    std::set<std::string> codes;
    const auto k = key();
    if (!k)
        return codes;
    const TBoxPositions &p = BoxPositions[box];
    const TEparLibList &list = active();
    TEparLibRecord r;
    for (int i = 0; i < list.Count(); ++i) {
        list.Get(i, r);
        bool agrees = true;
        for (size_t pos = 0; pos < 12 && agrees; ++pos)
            agrees = p.compared[pos] == '0' || r.Key[pos] == (*k)[pos];
        if (agrees)
            codes.insert(std::string(r.Key + p.codeStart, size_t(p.codeSize)));
    }
    return codes;
}

bool TEparLib::ItemAvailable(TEparLibBox box, int item) const {
    if (item < 0 || item >= int(Items(box).size()))
        return false;
    const std::string code = itemCode(box, item);
    return !code.empty() && candidates(box).count(code) > 0;
}

std::string TEparLib::Header(int column) const {
    if (column == 0)
        return "   ENo.";
    // The offset column is handled before the parameter type because both sets share it. For E
    // sets, columns 8-12 and 14 are headed "*".
    if (column == 13)
        return inch_ ? "Offset(in)" : "Offset(um)";
    if (!IsESetType(type_))
        return column == 14 ? "Tap_Off（deg）" : CHeaders[column - 1];
    static const char *const type5[7] = {"W_SP", "I_MAX", "PUL_O", "P_RAT", "GRP_O", "G_RAT", "SPEED"};
    static const char *const type7[7] = {"W_SP", "I_MAX", "PUL_O", "P_RAT", "V", "AUX", "SPEED"};
    if (column > 7)
        return "*";
    return (type_ == 5 ? type5 : type7)[column - 1];
}

std::string TEparLib::FieldLabel(int index) const {
    if (index == 14)
        return IsESetType(type_) ? "E_No." : "ENo.";
    if (!IsESetType(type_) || index >= 12)
        return CLabels[index];
    static const char *const type5[7] = {"W_Sp", "I_Max", "Pul_On", "P_Ratio", "GRP_O", "G_RAT", "Speed"};
    static const char *const type7[7] = {"W_Sp",    "I_Max",     "Pul_On", "P_Ratio",
                                         "Voltage", "Auxiliary", "Speed"};
    if (index >= 7)
        return "*";
    return (type_ == 5 ? type5 : type7)[index];
}

std::string TEparLib::offsetText(int16_t offset) const {
    // Five decimals are enough to survive a save: the text is off by at most 0.000005 inch, or
    // 0.127 micrometre, so rounding returns the same whole number. For example 1 micrometre shows
    // as 0.00004, which reads back as 1.016 and rounds to 1.
    return inch_ ? Format("%.5f", offset / 25400.0) : IntToStr(offset);
}

std::string TEparLib::rowLabel(int cut) const {
    return Format(IsESetType(type_) ? "  E00%d" : "  C00%d", cut);
}

// Rebuilds everything from the records, so text typed but not yet saved is lost. Save, ItemGroup,
// Condition and Library are left alone here; Modify and Save switch those.
void TEparLib::fillGrid() {
    for (auto &row : cells_)
        row.fill(std::string());
    rowIndex_.fill(-1);
    rowENo_.fill(0);
    found_ = false;
    const auto k = key();
    // The last key character is the roughness code, which also fixes the number of cuts: '3' gives
    // three rows, '7' gives two.
    const int cuts = k ? CutsOfCode((*k)[11]) : 1;
    const TEparLibList &list = active();
    TEparLibRecord r;
    for (int i = 0; k && i < list.Count(); ++i) {
        list.Get(i, r);
        const int cut = r.CutNum - '0';
        // Cut numbers outside the condition are skipped, which also keeps the index within cells_.
        // If two records share a cut, the later one in the list fills the row and is the one Save
        // writes to.
        if (!RecordMatchesKey(r, *k) || cut < 1 || cut > cuts)
            continue;
        found_ = true;
        auto &row = cells_[size_t(cut)];
        for (int p = 0; p < 12; ++p)
            row[size_t(p) + 1] = IntToStr(r.P[p]);
        row[13] = offsetText(r.Offset);
        row[14] = Format("%6.4f", double(r.TapOffset));
        rowIndex_[size_t(cut)] = i;
        rowENo_[size_t(cut)] = r.ENo;
    }
    en_.Add = !found_;
    en_.Delete = en_.Modify = en_.Confirm = found_;
    en_.AddToUser = found_ && !custom_;
    en_.Edit = found_ && custom_;
    if (!found_) {
        rowCount_ = 1;
        clearFields();
        return;
    }
    // The row count follows the condition, not the records found. A cut without a record still
    // gets a labelled row, with blank cells and index -1.
    rowCount_ = cuts;
    for (int row = 1; row <= rowCount_; ++row)
        cells_[size_t(row)][0] = rowLabel(row);
    currentRow_ = std::clamp(currentRow_, 1, rowCount_);
    showRow(currentRow_);
}

void TEparLib::clearFields() {
    fields_.fill(std::string());
    shown_.fill(std::string());
}

void TEparLib::showRow(int row) {
    if (!found_)
        return;
    if (row <= 0 || row > rowCount_) {
        clearFields();
        return;
    }
    const auto &cells = cells_[size_t(row)];
    for (size_t f = 0; f < 14; ++f)
        fields_[f] = cells[f + 1];
    if (IsESetType(type_))
        std::fill(fields_.begin() + 7, fields_.begin() + 12, "0");
    fields_[14] = rowENo_[size_t(row)] >= 1 ? IntToStr(rowENo_[size_t(row)]) : "";
    TEparLibRecord r;
    // A row without a record has index -1, which Get refuses, so its shown-only fields become
    // blank.
    if (active().Get(rowIndex_[size_t(row)], r))
        shown_ = {IntToStr(r.WireSpeed), IntToStr(r.Tension), EparLibSpeedText(r), IntToStr(r.Voltage),
                  Format("%3.3f", double(r.Current))};
    else
        shown_.fill(std::string());
}

void TEparLib::Select(TEparLibBox box, int item) {
    if (item < 0 || item >= int(Items(box).size()))
        return;
    sel_[size_t(box)] = item;
    fillGrid();
}

void TEparLib::SetLibrary(bool custom) {
    custom_ = custom;
    fillGrid();
}

void TEparLib::SelectRow(int row) {
    if (row < 1 || row > rowCount_)
        return;
    currentRow_ = row;
    showRow(row);
}

void TEparLib::CopyToUser() {
    const auto k = key();
    if (custom_ || !found_ || !k)
        return;
    const size_t cuts = size_t(CutsOfCode((*k)[11]));
    // The rows are gathered from the standard library before the switch below, because fillGrid
    // then resets found_ to tell whether the user library already has this condition. The view
    // stays on the user library even when the copy is refused.
    std::vector<TEparLibRecord> rows;
    TEparLibRecord r;
    for (int i = 0; i < standard_.Count() && rows.size() < cuts; ++i)
        if (standard_.Get(i, r) && RecordMatchesKey(r, *k))
            rows.push_back(r);
    SetLibrary(true);
    if (found_) {
        prompt_.Warning("Paramater has been existed!");
        currentRow_ = 1;
    } else if (appendUserRows(user_, rows, userDef_, type_, prompt_)) {
        changed_ = true;
    }
    fillGrid();
}

void TEparLib::AddRows() {
    const auto k = key();
    if (!custom_ || found_ || !k)
        return;
    std::vector<TEparLibRecord> rows;
    for (int cut = 1; cut <= CutsOfCode((*k)[11]); ++cut) {
        TEparLibRecord r;
        // Key has room for exactly the 12 characters of the key and takes no terminator; the cut
        // number goes in its own field.
        std::copy(k->begin(), k->end(), r.Key);
        r.CutNum = char('0' + cut);
        // The speed text is blank padded in the file, while a new record starts with NULs.
        std::fill(std::begin(r.Speed), std::end(r.Speed), ' ');
        rows.push_back(r);
    }
    if (appendUserRows(user_, rows, userDef_, type_, prompt_))
        changed_ = true;
    fillGrid();
}

void TEparLib::Modify() {
    if (!custom_ || !found_)
        return;
    en_.Save = en_.ItemGroup = true;
    // Selection and library are locked during editing because changing either refills the grid
    // over the typed text. Save unlocks them.
    en_.Condition = en_.Library = en_.Delete = false;
}

bool TEparLib::CheckField(int index) {
    badColumn_ = 0;
    if (index < 0 || index > 13 || cellValid(index + 1, fields_[size_t(index)], inch_))
        return true;
    badColumn_ = index + 1;
    prompt_.Warning(DataErrorText);
    return false;
}

void TEparLib::FieldEdited(int index, const std::string &text) {
    if (!en_.ItemGroup || index < 0 || index > 13)
        return;
    // The cell is updated along with the field, unchecked, since Save works from the cells and the
    // text may be half typed.
    fields_[size_t(index)] = text;
    if (currentRow_ >= 1 && currentRow_ <= rowCount_)
        cells_[size_t(currentRow_)][size_t(index) + 1] = text;
}

bool TEparLib::Save() {
    if (!en_.Save)
        return false;
    badColumn_ = 0;
    // All rows are checked before any is stored, so one bad cell leaves the user list as it was
    // and editing stays on. Rows without a record are passed over, as their blank cells would fail
    // the check.
    for (int row = 1; row <= rowCount_; ++row) {
        if (rowIndex_[size_t(row)] < 0)
            continue;
        for (int column = 1; column < EparLibColumns; ++column) {
            if (!cellValid(column, cells_[size_t(row)][size_t(column)], inch_)) {
                currentRow_ = row;
                showRow(row);
                badColumn_ = column;
                prompt_.Warning(DataErrorText);
                return false;
            }
        }
    }
    for (int row = 1; row <= rowCount_; ++row) {
        TEparLibRecord r;
        // Reading the record first keeps what the grid does not edit: key, cut number, speed text
        // and the shown-only values.
        if (!user_.Get(rowIndex_[size_t(row)], r))
            continue;
        const auto &cells = cells_[size_t(row)];
        r.ENo = int16_t(rowENo_[size_t(row)]);
        for (size_t p = 0; p < 12; ++p)
            r.P[p] = int16_t(StrToIntDef(cells[p + 1], 0));
        const double offset = StrToFloatDef(cells[13], 0);
        // The inverse of offsetText: 0.005 inch becomes 127 micrometres.
        r.Offset = int16_t(Round(inch_ ? offset * 25400 : offset));
        r.TapOffset = float(StrToFloatDef(cells[14], 0));
        user_.Put(rowIndex_[size_t(row)], r);
    }
    changed_ = true;
    en_.Save = en_.ItemGroup = false;
    en_.Condition = en_.Library = true;
    fillGrid();
    return true;
}

void TEparLib::Delete() {
    const auto k = key();
    if (!custom_ || !found_ || !k || !prompt_.Question("Delete item, are you sure?"))
        return;
    const int cuts = CutsOfCode((*k)[11]);
    int removed = 0;
    TEparLibRecord r;
    // The index moves on only when nothing was deleted, because a deletion shifts the next record
    // into the same place. At most as many records go as the condition has cuts.
    for (int i = 0; i < user_.Count() && removed < cuts;) {
        if (user_.Get(i, r) && RecordMatchesKey(r, *k)) {
            user_.Delete(i);
            ++removed;
        } else {
            ++i;
        }
    }
    if (removed > 0)
        changed_ = true;
    fillGrid();
}

void TEparLib::AddMaterial() {
    std::string text;
    if (!prompt_.InputBox("Add material", "Input material:", text))
        return;
    // Cleaned before the duplicate test and before storing, as the name later stands inside a
    // program comment, where a parenthesis would end it early.
    text = CleanCommentText(text);
    auto &list = tables_.Material;
    if (text.empty() || list.size() >= MaxMaterialItems ||
        std::find(list.begin(), list.end(), text) != list.end())
        return;
    // A material's position is its code in the key, so new ones go at the end; inserting one
    // earlier would tie existing records to the wrong material. The size limit keeps the last
    // index at 99, two digits.
    list.push_back(text);
    materialsAdded_ = true;
}

std::vector<std::string> TEparLib::OutputLines() const {
    std::vector<std::string> lines;
    const auto text = [this](TEparLibBox b) {
        const int i = sel_[size_t(b)];
        return i >= 0 && i < int(Items(b).size()) ? CleanCommentText(Items(b)[size_t(i)]) : std::string();
    };
    lines.push_back("(MATERIAL:" + text(lbMaterial) + " THICKNESS:" + text(lbThickness) +
                    " WIRE:" + text(lbWire) + " FLUSH:" + text(lbFlush) + " MODE:" + text(lbMode) +
                    " CUTNUM:" + text(lbRoughness) + ")");
    const bool vq = type_ == 1 || type_ == 2;
    const bool eSet = IsESetType(type_);
    if (vq) {
        lines.push_back("(     ON   OFF  IPM   HP   MA   SV   V    SF   RC   WS   WT  LP)");
        lines.push_back("C000= 000  020  116  000  035  040  003  060  000  000  000  000");
    } else if (type_ == 5) {
        lines.push_back("(     丝速   电流   脉宽  间隔比  分组宽  分组比 速度)");
        lines.push_back("E000=  001    002    012    006    000    001    007");
    } else if (type_ == 7) {
        lines.push_back("(     W_Sp   I_Max   Pul_On    P_Ratio   Voltage   Auxiliary  Speed)");
        lines.push_back("E000= 001    002    012    006    000    001   007");
    } else {
        lines.push_back("(     ON   OFF  IPM   HP   MA   SV   V    SF   RC   WS   WT)");
        lines.push_back("C000= 001  020  016  000  035  005  003  060  000  000  000");
    }
    // The number of values per row must match the heading lines chosen above: 12, 7 or 11.
    const int columns = vq ? 12 : eSet ? 7 : 11;
    std::string offsets;
    for (int row = 1; row <= rowCount_; ++row) {
        const auto &cells = cells_[size_t(row)];
        std::string line = Trim(cells[0]) + "= ";
        // Values are padded to three digits, so 5 is written as 005. A blank or unreadable cell is
        // written as 000.
        for (int c = 1; c <= columns; ++c)
            line += Format(eSet ? "  %0.3d" : "%0.3d", StrToIntDef(cells[size_t(c)], 0)) + "  ";
        lines.push_back(line);
        offsets += Format("H%0.3d=", row) + cells[13] + "   ";
    }
    lines.push_back(offsets);
    lines.push_back("");
    if (mode_ != 1)
        return lines;
    // Mode 1 adds the bare offset of each row on its own line, followed for types 1 and 2 by its
    // taper.
    for (int row = 1; row <= rowCount_; ++row) {
        lines.push_back(cells_[size_t(row)][13]);
        if (vq)
            lines.push_back(cells_[size_t(row)][14]);
    }
    const auto k = key();
    if (!vq || !k)
        return lines;
    std::array<std::string, MaxEparLibRows + 1> places;
    bool matched = false;
    for (const TVqCparRecord &r : LoadVqCparFile(folder_ + VqCparFile)) {
        const int cut = r.CutNum - '0';
        // Only the first 11 key positions are compared, so a clearance record applies whatever the
        // roughness code. Storing by cut puts the lines in cut order regardless of the file's
        // order; a later duplicate replaces an earlier one.
        if (std::string_view(r.Key, 11) != std::string_view(*k).substr(0, 11) || cut < 1 ||
            cut > MaxEparLibRows)
            continue;
        matched = true;
        places[size_t(cut)] = Format("%d,%d,%d,%d", r.Values[0], r.Values[1], r.Values[2], r.Values[3]);
    }
    if (matched)
        lines.push_back("ConcaveClearPara");
    for (const std::string &place : places)
        if (!place.empty())
            lines.push_back(place);
    return lines;
}

bool TEparLib::saveFiles() {
    // Holds the first file that failed. The others are still tried, and the operator gets a single
    // warning.
    std::string failed;
    if (changed_) {
        if (user_.SaveToFile(folder_ + UserLibraryFile))
            userSaved_ = true;
        else
            failed = folder_ + UserLibraryFile;
    }
    TEparLibChoice choice;
    choice.Selection = {sel_[lbMaterial], sel_[lbThickness], sel_[lbWire],
                        sel_[lbFlush],    sel_[lbMode],      sel_[lbRoughness]};
    choice.UserDef = userDef_;
    // The write stands before the test of failed so that it runs even after an earlier failure;
    // swapped, the short circuit would skip it. The material table below follows the same order.
    if (!WriteEparLibChoice(folder_, choice) && failed.empty())
        failed = folder_ + EparLibIniFile;
    if (materialsAdded_ && !SaveTableFile(ResolvePath(folder_ + materialFile_), tables_.Material) &&
        failed.empty())
        failed = folder_ + materialFile_;
    if (failed.empty())
        return true;
    prompt_.Warning(CannotWriteFileText(ResolvePath(failed)));
    return false;
}

bool TEparLib::Close(bool confirm) {
    // Set before the files are written and taken back on failure, so a failed confirmation does
    // not count as confirmed.
    confirmed_ = confirm;
    if (saveFiles()) {
        closed_ = true;
        return true;
    }
    confirmed_ = false;
    // Uses saveFailed_ from earlier attempts, before it is set below. A first failed close answers
    // false and a second unconfirmed one true, while confirming keeps answering false until the
    // files can be written.
    const bool giveUp = saveFailed_ && !confirm;
    saveFailed_ = true;
    closed_ = giveUp;
    return giveUp;
}

int TEparLib::Finish(std::vector<std::string> &lines) {
    lines.clear();
    // Without a completed Close the files are written now. A failure here shows the warning but
    // leaves confirmed_ as it is, so a confirmed dialog still returns its lines.
    if (!closed_)
        saveFiles();
    // Callers reload the machine's libraries on "changed": only a library on the disk counts.
    const bool changed = changed_ && userSaved_;
    int result = changed ? -1 : 0;
    if (confirmed_) {
        lines = OutputLines();
        result = changed ? 2 : 1;
    }
    return result;
}
