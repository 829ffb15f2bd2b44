/*
 * Holds the pitch correction tables behind the dialog, imports laser calibration files into them
 * and writes the text report. One axis is loaded at a time: TPitch reads its entries from
 * Pitch.ini, edits them in memory and writes them back when another axis is picked or the dialog
 * closes. Separate change flags for the table, the switches and the verify values decide what is
 * saved, and editing, saving, import and export need a successful Unlock first. The import writes
 * straight to the ini file, after which the shown table is read again. The report mixes the file's
 * tables with the one on the screen.
 */
#include "dialogs/PitchUnit.h"

#include "dialogs/DialogPrompt.h"
#include "machine/Global.h"
#include "machine/LogUnit.h"
#include "machine/PassStore.h"
#include "machine/SettingsTables.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>

const std::array<int, PitchSwitches> PitchAxisCodes = {PitchAxisX,    PitchAxisY,    PitchAxisU,   PitchAxisV,
                                                       PitchAxisVerX, PitchAxisVerY, PitchAxisVerZ};

namespace {

// The name arrays below follow the order of PitchAxisCodes, and PitchSwitchIndex gives the index
// for all of them. StateKeys and Prefixes are keys in the ini file, so changing one loses the
// values stored under it.
const char *const StateKeys[PitchSwitches] = {"AxisX",    "AxisY",    "AxisU",   "AxisV",
                                              "AxisVerX", "AxisVerY", "AxisVerZ"};
const char *const SwitchNames[PitchSwitches] = {"X", "Y", "U", "V", "Ver X", "Ver Y", "Ver Z"};
const char *const LogNames[PitchSwitches] = {"X", "Y", "U", "V", "VER_X", "VER_Y", "VER_Z"};
const char *const Prefixes[PitchSwitches] = {"X", "Y", "U", "V", "Ver_X", "Ver_Y", "Ver_Z"};
const char *const Captions[PitchSwitches] = {
    "Current Axis : X",    "Current Axis : Y",    "Current Axis : U",   "Current Axis : V",
    "Current Straight：X", "Current Straight：Y", "Current Straight：Z"};
// The range of a signed byte, which is what a table entry holds.
constexpr int MinEntry = -128, MaxEntry = 127;
const char *const RtlError = "RTL file error!！";

std::string pitchFile(const std::string &folder) {
    return folder + "Pitch.ini";
}

bool isStraight(int code) {
    // Relies on the straight axes having the codes from PitchAxisVerX upward and the plain ones
    // lying below.
    return code >= PitchAxisVerX;
}

// A stored entry as the driver sends it: its low 8 bits, signed.
int8_t lowByte(int value) {
    // A stored 200 (0xC8) becomes -56 and 300 becomes 44, while -128 .. 127 pass unchanged.
    return static_cast<int8_t>(static_cast<uint8_t>(static_cast<unsigned>(value) & 0xFF));
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    // A carriage return is dropped at the end only, where a line with CR LF ending leaves it.
    while (!s.empty() && (isBlank(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

bool parseFinite(std::string_view text, double &value, std::string &error) {
    // Infinity and NaN are refused along with plain text, since later rounding and casts need a
    // finite number. `error` is written on failure only.
    if (!TryStrToFloat(text, value) || !std::isfinite(value)) {
        error = NotAFloatText(text);
        return false;
    }
    return true;
}

int axisTravelUnits(char axis) {
    // Number of table entries the axis travel covers: forward plus backward travel over 1000,
    // tenfold for U and V. 350000 and 50000 give 400 for X; 20000 and 20000 give 40 * 10 = 400 for
    // U. The sum is formed in 64 bits and the result is held within the table, so callers may
    // index with it.
    TAxisCoor forth, back;
    GetTravelFor(forth);
    GetTravelBack(back);
    int64_t sum = 0;
    switch (axis) {
    case 'X':
        sum = int64_t(forth.X) + back.X;
        break;
    case 'Y':
        sum = int64_t(forth.Y) + back.Y;
        break;
    case 'U':
        sum = int64_t(forth.U) + back.U;
        break;
    case 'V':
        sum = int64_t(forth.V) + back.V;
        break;
    default:
        break;
    }
    int64_t count = sum / 1000;
    if (axis == 'U' || axis == 'V')
        count *= 10;
    return int(std::clamp<int64_t>(count, 0, PitchEntries));
}

} // namespace

int PitchSwitchIndex(int code) {
    for (int i = 0; i < PitchSwitches; ++i)
        if (PitchAxisCodes[size_t(i)] == code)
            return i;
    // Callers test for -1 before using the result as an index.
    return -1;
}

std::string PitchKeyPrefix(int code) {
    const int i = PitchSwitchIndex(code);
    return i < 0 ? std::string() : Prefixes[i];
}

std::string PitchAxisCaption(int code) {
    const int i = PitchSwitchIndex(code);
    return i < 0 ? std::string() : Captions[i];
}

std::string NotAFloatText(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}

// Spreads a linear error over the table in steps of one. acc sums the steps already given, and a
// new one is set when the rest passes half a unit. Length 100 and offset 0.02 make the error grow
// by 0.2 an entry: entry 3 reaches 0.6 and gets -1, entry 8 has 1.6 - 1 = 0.6 and gets the next.
// The sign of the length is ignored.
void ComputeVerifyOffset(double lengthMm, double offsetMm, TPitchTable &table) {
    table.fill(0);
    const double l = double(Round(lengthMm * 1000)), o = double(Round(offsetMm * 1000));
    // A length that rounds to zero would divide by zero; the table stays all zeros.
    if (l == 0)
        return;
    double acc = 0;
    for (int i = 1; i <= PitchEntries; ++i) {
        const double e = o / std::fabs(l) * i * 1000 + acc;
        const int8_t step = e > 0.5 ? -1 : e < -0.5 ? 1 : 0;
        table[size_t(i - 1)] = step;
        acc += step;
    }
}

// ---- TPitch ---------------------------------------------------------------------------------------

void TPitch::Open(const std::string &folder) {
    LoadPitchState(folder);
    LoadPitchAxis(PitchAxisX, folder);
    // Set before showCellData, which words its label by the current axis.
    axis_ = PitchAxisX;
    SetupPitchPages(PitchAxisX);
    selRow_.fill(1);
    selCol_.fill(1);
    page_ = 0;
    showCellData(0, 1, 1);
}

void TPitch::LoadPitchState(const std::string &folder) {
    const std::unique_ptr<TIniFile> table = ReadSettingsTable(TSettingsTable::Pitch, pitchFile(folder));
    const TIniFile &ini = *table;
    // Any stored number other than 1 counts as off.
    for (int i = 0; i < PitchSwitches; ++i)
        switches_[size_t(i)] = ini.ReadInteger("State", StateKeys[i], 0) == 1 ? 1 : 0;
    // The baseline against which SavePitchState decides which switches to log.
    loadedSwitches_ = switches_;
    double v = 0;
    // A missing, unreadable or infinite value falls back to the default, and a good one is shown
    // with three decimals.
    lengthText_ = TryStrToFloat(ini.ReadString("PITCH_LEN", "Length", "100.000"), v) && std::isfinite(v)
                      ? Format("%.3f", v)
                      : "100.000";
    offsetText_ = TryStrToFloat(ini.ReadString("PITCH_LEN", "OffSetLength", "0.000"), v) && std::isfinite(v)
                      ? Format("%.3f", v)
                      : "0.000";
    lengthModified_ = offsetModified_ = false;
}

bool TPitch::SavePitchState(const std::string &folder) {
    TIniFile ini(pitchFile(folder));
    RefuseDamagedTable(TSettingsTable::Pitch, ini);
    for (int i = 0; i < PitchSwitches; ++i)
        ini.WriteInteger("State", StateKeys[i], switches_[size_t(i)]);
    // On failure the change flag and the baseline stay, so a later Close tries the same save
    // again.
    if (!UpdateFileOrSay(ini, prompt_))
        return false;
    result_ = 1;
    for (int i = 0; i < PitchSwitches; ++i)
        if (switches_[size_t(i)] != loadedSwitches_[size_t(i)])
            WriteLog(std::string("pitch : Switch ") + SwitchNames[i] + " change");
    // What is on the disk now: a second save logs only what changes after it.
    loadedSwitches_ = switches_;
    switchChanged_ = false;
    return true;
}

// Fills table_ only. The callers set axis_ themselves, and whatever table_ held before is
// replaced, so edits have to be saved first. A missing key reads as 0.
void TPitch::LoadPitchAxis(int code, const std::string &folder) {
    const std::string prefix = PitchKeyPrefix(code);
    const std::unique_ptr<TIniFile> table = ReadSettingsTable(TSettingsTable::Pitch, pitchFile(folder));
    const TIniFile &ini = *table;
    for (int p = 1; p <= PitchEntries; ++p)
        table_[size_t(p - 1)] = lowByte(ini.ReadInteger("PITCH", prefix + std::to_string(p), 0));
}

// Writes table_ under the prefix of `code`, so `code` has to be the axis that table_ was loaded
// for.
bool TPitch::SavePitchAxis(int code, const std::string &folder) {
    const int index = PitchSwitchIndex(code);
    // An unknown axis has nothing to save, which is not a failure.
    if (index < 0)
        return true;
    TIniFile ini(pitchFile(folder));
    RefuseDamagedTable(TSettingsTable::Pitch, ini);
    for (int p = 1; p <= PitchEntries; ++p)
        ini.WriteInteger("PITCH", Prefixes[index] + std::to_string(p), table_[size_t(p - 1)]);
    if (!UpdateFileOrSay(ini, prompt_))
        return false;
    WriteLog(std::string("pitch : Axis ") + LogNames[index] + " data change");
    result_ = 2;
    return true;
}

void TPitch::SetupPitchPages(int code) {
    pageVisible_.fill(true);
    if (!isStraight(code)) {
        // Captions run from "1-200mm" on page 0 to "201-400mm" on page 1 and so on.
        for (int k = 0; k < PitchPages; ++k)
            pageCaption_[size_t(k)] = Format("%d-%dmm", 200 * k + 1, 200 * (k + 1));
        return;
    }
    const int shown = code == PitchAxisVerZ ? 2 : 1;
    for (int k = 0; k < PitchPages; ++k)
        pageVisible_[size_t(k)] = k < shown;
    if (code == PitchAxisVerZ) {
        pageCaption_[0] = "U_PITCH";
        pageCaption_[1] = "V_PITCH";
    } else {
        pageCaption_[0] = "1-2000mm";
    }
}

std::string TPitch::ColumnHeader(int column) const {
    // A straight axis has ten times the spacing. Row 2, column 3 on page 0 is headed 10 and 3 for
    // a plain axis, position 13, but 100 and 30 for a straight one, position 130.
    return std::to_string(isStraight(axis_) ? column * 10 : column);
}

std::string TPitch::RowHeader(int page, int row) const {
    return std::to_string(isStraight(axis_) ? (row - 1) * 100 : (row - 1) * 10 + 200 * page);
}

std::string TPitch::CellText(int page, int row, int column) const {
    return std::to_string(int(table_[size_t(CellPosition(page, row, column) - 1)]));
}

bool TPitch::SaveVerifyOffset(const std::string &folder) {
    double length = 0, offset = 0;
    std::string error;
    // Both texts are parsed before the file is opened, so a bad one writes nothing.
    if (!parseFinite(lengthText_, length, error) || !parseFinite(offsetText_, offset, error)) {
        prompt_.Warning(error);
        return false;
    }
    ComputeVerifyOffset(length, offset, verify_);
    TIniFile ini(pitchFile(folder));
    RefuseDamagedTable(TSettingsTable::Pitch, ini);
    ini.WriteString("PITCH_LEN", "Length", lengthText_);
    ini.WriteString("PITCH_LEN", "OffSetLength", offsetText_);
    for (int i = 1; i <= PitchEntries; ++i)
        ini.WriteInteger("VerYPitch", "X" + std::to_string(i), verify_[size_t(i - 1)]);
    if (!UpdateFileOrSay(ini, prompt_))
        return false;
    // Cleared only once the file is updated; after a failed write the values still count as
    // modified.
    lengthModified_ = offsetModified_ = false;
    result_ = 1;
    return true;
}

bool TPitch::Unlock(const std::string &typed) {
    std::string upper = typed;
    for (char &c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    const bool ok = CheckSetupPassword(upper);
    std::fill(upper.begin(), upper.end(), '\0');
    if (ok)
        unlocked_ = true;
    return ok;
}

bool TPitch::PickAxis(int code, const std::string &folder) {
    // False means that nothing was switched, either because the axis is already loaded or unknown,
    // or because its save failed below. The form uses the result to decide whether to return to
    // the first page.
    if (code == axis_ || PitchSwitchIndex(code) < 0)
        return false;
    // A table that could not be saved stays on the screen with its edits.
    if (tableChanged_ && !SavePitchAxis(axis_, folder))
        return false;
    // From here the old edits are on the disk, and the flag must not carry over to the table of
    // the new axis.
    tableChanged_ = false;
    axis_ = code;
    SetupPitchPages(code);
    LoadPitchAxis(code, folder);
    showCellData(0, selRow_[0], selCol_[0]);
    return true;
}

void TPitch::SetSwitch(int index, bool on) {
    if (index < 0 || index >= PitchSwitches)
        return;
    switches_[size_t(index)] = on ? 1 : 0;
    // Set even when the state is the same as before. The save then writes the file, but logs only
    // the switches that differ from the loaded ones.
    switchChanged_ = true;
}

void TPitch::SetPage(int page) {
    if (page < 0 || page >= PitchPages)
        return;
    page_ = page;
    const int p = CellPosition(page, selRow_[size_t(page)], selCol_[size_t(page)]);
    dataLabel_ = Format("%dmm Data ：%s", p, std::to_string(int(table_[size_t(p - 1)])));
}

void TPitch::SelectCell(int page, int row, int column) {
    // Row 0 and column 0 are headers and cannot be selected. The stored selection therefore always
    // suits CellPosition.
    if (page < 0 || page >= PitchPages || row < 1 || row >= PitchGridRows || column < 1 ||
        column >= PitchGridColumns)
        return;
    selRow_[size_t(page)] = row;
    selCol_[size_t(page)] = column;
    showCellData(page, row, column);
}

void TPitch::showCellData(int page, int row, int column) {
    const int p = CellPosition(page, row, column);
    // Pages that a straight axis shows are labelled by distance, the others by table position. Row
    // 2, column 3 of a straight axis reads 1 * 100 + 3 * 10 = 130mm.
    const bool mm = isStraight(axis_) && (page == 0 || (page == 1 && axis_ == PitchAxisVerZ));
    dataLabel_ = Format("%dmm Data ：%s", mm ? (row - 1) * 100 + column * 10 : p,
                        std::to_string(int(table_[size_t(p - 1)])));
}

void TPitch::AdjustPitchCell(int delta) {
    if (!unlocked_)
        return;
    const int p = CellPosition(page_, selRow_[size_t(page_)], selCol_[size_t(page_)]);
    int8_t &entry = table_[size_t(p - 1)];
    // The sum is formed as int and clamped before it goes back into a byte, so 127 plus 1 stays
    // 127 instead of wrapping to -128.
    entry = int8_t(std::clamp(entry + delta, MinEntry, MaxEntry));
    tableChanged_ = true;
    showCellData(page_, selRow_[size_t(page_)], selCol_[size_t(page_)]);
}

void TPitch::SetLengthText(const std::string &text) {
    // Kept as typed, valid or not, while the operator is still writing. Close checks it.
    lengthText_ = text;
    lengthModified_ = true;
}

void TPitch::SetOffsetText(const std::string &text) {
    offsetText_ = text;
    offsetModified_ = true;
}

// Saves the changed parts in the order table, switches, verify values, and returns true when the
// dialog may close. Without the password nothing can have been edited through the form, so it
// closes at once.
bool TPitch::Close(const std::string &folder) {
    if (!unlocked_)
        return true;
    const bool verify = lengthModified_ || offsetModified_;
    if (verify) {
        // A bad verify text keeps the dialog open before anything is written.
        double v = 0;
        std::string error;
        if (!parseFinite(lengthText_, v, error) || !parseFinite(offsetText_, v, error)) {
            prompt_.Warning(error);
            return false;
        }
    }
    // What could not be saved keeps the dialog open with its edits; what was saved stays saved.
    if (tableChanged_ && !SavePitchAxis(axis_, folder))
        return false;
    // Cleared here because SavePitchAxis leaves the flag alone, while the two other saves clear
    // their own. A failure further down then does not write the table again on the next try.
    tableChanged_ = false;
    if (switchChanged_ && !SavePitchState(folder))
        return false;
    return !verify || SaveVerifyOffset(folder);
}

void TPitch::KeepOnStop(const std::string &folder) {
    // Does something only while the program is being stopped.
    if (!unlocked_ || !prompt_.Stopping())
        return;
    // Three separate results instead of one && chain, so that a failed save does not keep the
    // others from being tried.
    const bool table = !tableChanged_ || SavePitchAxis(axis_, folder);
    const bool state = !switchChanged_ || SavePitchState(folder);
    const bool verify = !(lengthModified_ || offsetModified_) || SaveVerifyOffset(folder);
    // Cleared even after a failure, so a second call during the same stop does not repeat the
    // saves.
    tableChanged_ = switchChanged_ = lengthModified_ = offsetModified_ = false;
    if (!table || !state || !verify)
        prompt_.DropEditsOnStop("Pitch Setting");
}

void TPitch::LoadRtl(const std::string &folder) {
    // Import exists for the four plain axes only. The test also protects the lookup of the letter
    // below, which uses the axis code as an index into "XYUV".
    if (!unlocked_ || axis_ > PitchAxisV)
        return;
    const char letter = "XYUV"[axis_];
    const char lower = char(std::tolower(static_cast<unsigned char>(letter)));
    if (!prompt_.Question(std::string("Load ") + lower + "-rtl file, are you sure?"))
        return;
    std::string file;
    if (!prompt_.OpenFile("Open", "Rtl file (*.rtl);;Raster Files (*.ras)", file))
        return;
    std::string error;
    if (!ImportRtlFile(file, folder, letter, error)) {
        prompt_.Warning(error);
        return;
    }
    prompt_.Information("RTL file has been opened!!");
    // The import has written to the file, not to table_. Reading it back also brings in the
    // entries beyond the axis travel, which the import leaves as they were.
    LoadPitchAxis(axis_, folder);
    showCellData(page_, selRow_[size_t(page_)], selCol_[size_t(page_)]);
    result_ = 3;
    WriteLog("pitch : Load rtl file");
}

void TPitch::ExportReport(const std::string &folder) {
    if (!unlocked_)
        return;
    // The table on the screen is saved only at Close or at the next axis: the report takes it as shown.
    if (PitchReportLines(folder, "", axis_, &table_).empty()) {
        prompt_.Warning("Nothing to export: the X, Y, U and V tables hold no correction.");
        return;
    }
    std::string number;
    // A cancelled input box does not cancel the export; the report then goes out with an empty
    // machine number.
    if (!prompt_.InputBox("Please input machine number：", "Machine No.：", number))
        number.clear();
    std::string file = PitchReportFileName(number);
    if (!prompt_.SaveFile("Save As", "Text Files  (*.txt)", "txt", file))
        return;
    // With the error code the test does not throw; a path that cannot be examined counts as not
    // existing, and the write below reports the trouble.
    std::error_code ec;
    if (std::filesystem::exists(file, ec) &&
        !prompt_.Question(file + " already exists.\nDo you want to replace it?"))
        return;
    if (!SavePitchReport(file, PitchReportLines(folder, number, axis_, &table_)))
        prompt_.Warning(CannotWriteFileText(file));
}

// ---- Laser-calibration import -------------------------------------------------------------------

bool ParseTargetSpacing(std::string_view line, char axis, int &spacing, std::string &error) {
    // Takes the distance between the first two numbers of a target line, in whole units for X and
    // Y and in tenths for U and V. "0 10 20" gives 10 for X and "0 1 2" gives 10 for U. The line
    // is trimmed, so its last number has no blank after it and does not count: "0 10" leaves the
    // second number at 0 and the spacing becomes 0.
    line = trimmed(line);
    double numbers[2] = {0, 0};
    int found = 0;
    // A number counts only when a blank follows it.
    size_t start = 0;
    while (found < 2) {
        while (start < line.size() && isBlank(line[start]))
            ++start;
        size_t end = start;
        while (end < line.size() && !isBlank(line[end]))
            ++end;
        if (end >= line.size())
            break;
        if (!parseFinite(line.substr(start, end - start), numbers[found], error))
            return false;
        ++found;
        start = end;
    }
    // Far beyond any travel: kept within a range where the difference fits.
    const double a = std::clamp(numbers[0], -1e8, 1e8), b = std::clamp(numbers[1], -1e8, 1e8);
    // With the limit of 1e8 the tenths reach at most 1e9 and their difference 2e9, still below the
    // int maximum of 2147483647.
    if (axis == 'X' || axis == 'Y')
        spacing = int(Round(b) - Round(a));
    else if (axis == 'U' || axis == 'V')
        spacing = int(Round(b * 10) - Round(a * 10));
    else
        spacing = 0;
    return true;
}

bool ParseLastNumber(std::string_view line, double &value, std::string &error) {
    line = trimmed(line);
    value = 0;
    // An empty line is not an error and reads as 0.
    if (line.empty())
        return true;
    // Walks back to just after the last blank. Without one it ends at 0 and the whole line is the
    // number.
    size_t blank = line.size();
    while (blank > 0 && !isBlank(line[blank - 1]))
        --blank;
    return parseFinite(line.substr(blank), value, error);
}

// Divides a correction of several units over the `spacing` entries that end at `position`, so that
// they add up to `step` again.
void SpreadPitchStep(std::vector<int> &table, int step, int position, int spacing) {
    // Leaves the table alone when there is nothing to spread or when the span would reach outside
    // it. A negative position turns into a huge size_t and is caught by the last test.
    if (step == 0 || spacing <= 0 || position - spacing + 1 < 0 || size_t(position) >= table.size())
        return;
    const int size = std::abs(step), sign = step > 0 ? 1 : -1;
    if (size < spacing) {
        for (int p = position - spacing + 1; p < position; ++p)
            table[size_t(p)] = 0;
        // Fewer units than entries: single units are set at even distances and the last one falls
        // on `position`. Step 3 over spacing 10 at position 20 gives d = 3 and units at 13, 16 and
        // 20.
        const int d = spacing / size;
        for (int j = 1; j <= size - 1; ++j)
            table[size_t(position - spacing + d * j)] = sign;
        table[size_t(position)] = sign;
    } else {
        // At least one unit for each entry; the remainder goes to the last. Step 25 over 10
        // entries gives nine times 2 and then 2 + 5 = 7. Division truncates toward zero, so -25
        // gives the same numbers negated.
        for (int p = position - spacing + 1; p < position; ++p)
            table[size_t(p)] = step / spacing;
        table[size_t(position)] = step / spacing + step % spacing;
    }
}

bool ImportRtlFile(const std::string &file, const std::string &folder, char axis, std::string &error) {
    // Set in advance, so the plain `return false` lines below report a damaged file without
    // setting a text themselves.
    error = RtlError;
    if (axis != 'X' && axis != 'Y' && axis != 'U' && axis != 'V')
        return false;
    std::vector<std::string> lines;
    if (LoadProgramLines(file, lines, 16u << 20, 1'000'000) != TProgramLoad::Ok)
        return false;
    const int count = axisTravelUnits(axis);

    int spacing = 1;
    size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string_view line = trimmed(lines[i]);
        if (line == "Run Target Data:")
            break;
        if (line == "Targets :" && i + 1 < lines.size()) {
            // The numbers stand on the line after the heading, and ++i consumes it so that the
            // loop does not look at it again. Without such a heading the spacing stays 1.
            if (!ParseTargetSpacing(lines[++i], axis, spacing, error))
                return false;
            error = RtlError;
        }
    }
    // With no spacing neither the reading index nor the target position would move on.
    if (spacing == 0)
        return false;

    std::vector<double> readings(PitchEntries + 1, 0.0);
    if (i < lines.size() && spacing > 0) {
        // Readings are taken a little past the travel, one spacing for X and Y or 10 entries for U
        // and V. With count 400 and spacing 10 reading ends once the index passes 410.
        const int64_t limit = int64_t(count) + ((axis == 'X' || axis == 'Y') ? spacing : 10);
        int64_t index = 0;
        for (++i; i < lines.size(); ++i) {
            const std::string_view line = trimmed(lines[i]);
            if (line.empty())
                break;
            // Lines starting with '2' are passed over and those starting with '1' give one reading
            // each; an empty line or any other start ends the data.
            if (line[0] == '2')
                continue;
            if (line[0] != '1')
                break;
            double value = 0;
            if (!ParseLastNumber(line, value, error))
                return false;
            // The first reading belongs to position 0 and later ones follow at multiples of the
            // spacing. Those beyond the table are still parsed, so a bad number there also refuses
            // the file.
            if (index <= PitchEntries)
                readings[size_t(index)] = value;
            index += spacing;
            if (index > limit)
                break;
        }
    }

    // Entries of positions 1 .. count (index 0 unused); every entry must fit the table's range.
    std::vector<int> table(size_t(count) + 1, 0);
    // acc is the sum of the corrections given so far. The readings are cumulative, so each target
    // is judged by its reading plus acc, and a fraction that is cut off shows up again at the next
    // one.
    int64_t acc = 0;
    int64_t target = spacing;
    for (int p = 1; p <= count; ++p) {
        if (p != target)
            continue;
        const double e = double(acc) + readings[size_t(p)];
        // Beyond what `spacing` entries of the range can take back: refused below anyway.
        if (std::fabs(e) > 1e7)
            return error = RtlError, false;
        // Readings 1.4 at 10 and 3.7 at 20 give c = -1 at 10. At 20, e = 3.7 - 1 = 2.7 gives c =
        // -2, which is spread as -1 at 15 and -1 at 20.
        const int c = -int(std::trunc(e));
        if (std::abs(c) >= 2 && spacing > 1)
            SpreadPitchStep(table, c, p, spacing);
        else
            table[size_t(p)] = c;
        acc += c;
        target += spacing;
    }
    // Checked over the whole table before the ini file is opened, so a refused import leaves the
    // stored corrections untouched.
    for (int p = 1; p <= count; ++p)
        if (table[size_t(p)] < MinEntry || table[size_t(p)] > MaxEntry)
            return error = RtlError, false;

    TIniFile ini(pitchFile(folder));
    RefuseDamagedTable(TSettingsTable::Pitch, ini);
    const std::string prefix(1, axis);
    for (int p = 1; p <= count; ++p)
        ini.WriteInteger("PITCH", prefix + std::to_string(p), table[size_t(p)]);
    // The total of all corrections is stored beside the entries under the axis letter.
    ini.WriteInteger("PitchAdd", prefix, int(acc));
    if (!ini.UpdateFile()) {
        error = CannotWriteFileText(ini.FileName()); // the calibration file is fine
        return false;
    }
    error.clear();
    return true;
}

// ---- Report ---------------------------------------------------------------------------------------

std::vector<std::string> PitchReportLines(const std::string &folder, const std::string &machineNumber,
                                          int shownAxis, const TPitchTable *shown) {
    TIniFile ini(pitchFile(folder));
    std::vector<std::string> rows;
    for (int p = 1; p <= PitchEntries; ++p) {
        const std::string n = std::to_string(p);
        // The table passed in replaces the stored one for its own axis, so unsaved edits appear in
        // the report. The other axes come from the file. A straight axis is not asked for below,
        // and its table has no effect.
        const auto entry = [&](int code) {
            return shown && code == shownAxis ? int((*shown)[size_t(p - 1)])
                                              : ini.ReadInteger("PITCH", PitchKeyPrefix(code) + n, 0);
        };
        const int x = entry(PitchAxisX), y = entry(PitchAxisY), u = entry(PitchAxisU), v = entry(PitchAxisV);
        // A row is printed when X or Y has a correction. U and V alone bring in a row only up to
        // position 100, though their values appear in any row that is printed.
        if ((x != 0 || y != 0) || (p <= 100 && (u != 0 || v != 0)))
            rows.push_back(Format("  %3d (mm)  :    %2d         %2d         %2d         %2d", p, x, y, u, v));
    }
    // No header without rows: the empty result is how callers learn that there is nothing to
    // export.
    if (rows.empty())
        return {};
    std::string model;
    GetMachineModelName(model);
    const std::string rule(57, '-');
    std::vector<std::string> lines = {Format("  Mach Num： %s        Mach Mode： %s", machineNumber, model),
                                      rule, "                  X          Y          U          V", rule};
    lines.insert(lines.end(), rows.begin(), rows.end());
    lines.push_back(rule);
    return lines;
}

bool SavePitchReport(const std::string &file, std::vector<std::string> lines) {
    // `lines` is a copy, so the caller's text stays UTF-8 while the file is written as GBK.
    for (std::string &line : lines)
        line = Utf8ToGbk(line);
    return SaveTextLines(file, lines, true);
}

bool ExportPitchReport(const std::string &file, const std::string &folder, const std::string &machineNumber) {
    // No shown table is passed, so this report holds the saved values alone. False stands both for
    // an empty report and for a failed write.
    const std::vector<std::string> lines = PitchReportLines(folder, machineNumber);
    return !lines.empty() && SavePitchReport(file, lines);
}

std::string PitchReportFileName(std::string machineNumber) {
    std::string out;
    for (char c : machineNumber)
        if (c != '/' && c != '\\' && c != '\0')
            out.push_back(c);
    // Runs after the slashes are gone, because "./." only then turns into "..". Pairs are removed
    // until none is left: "a..b" becomes "ab" and "..." becomes ".".
    for (size_t at; (at = out.find("..")) != std::string::npos;)
        out.erase(at, 2);
    return out;
}
