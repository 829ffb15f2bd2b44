/*
 * Lists the stored cuts whose start date lies in a range, totals them, corrects single records and
 * exports the result as text. Open loads the records and sets the first range; fill then builds
 * rows that pair the cell texts with a copy of the record and its position. sum adds up the cell
 * texts, not the records, so a correction must update both before store puts the record back and
 * sums again. Corrections stay in memory until Close writes the file.
 */
#include "dialogs/CutInfo.h"

#include "dialogs/DialogPrompt.h"
#include "dialogs/TableFile.h"
#include "mainwindow/frame/InterfaceUnit.h"
#include "platform/Paths.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Text longer than 63 characters is cut to fit the buffer.
template <class... A> std::string format(const char *fmt, A... args) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, args...);
    return buf;
}

// Strips spaces only, not tabs; text of nothing but spaces becomes empty.
std::string trimmed(const std::string &text) {
    const size_t b = text.find_first_not_of(' ');
    const size_t e = text.find_last_not_of(' ');
    return b == std::string::npos ? std::string() : text.substr(b, e - b + 1);
}

// from_chars skips no leading spaces, hence the trimming, and takes no plus sign, so "+5" is no
// number. Comparing p with the end refuses trailing text such as "12a".
bool parseInteger(const std::string &text, long long &value) {
    const std::string t = trimmed(text);
    const char *end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data(), end, value);
    return !t.empty() && ec == std::errc() && p == end;
}

// Digits too many for an integer are a number out of range, not text that is no number.
bool isLongInteger(const std::string &text) {
    const std::string t = trimmed(text);
    // Exactly one leading minus is skipped: "-5" has its digits from 1. "--5" and a lone "-" keep
    // 0, so the minus itself fails the digit test.
    const size_t digits = t.find_first_not_of('-') == 1 ? 1 : 0;
    return t.size() > digits && t.find_first_not_of("0123456789", digits) == std::string::npos;
}

bool parseFloat(const std::string &text, double &value) {
    const std::string t = trimmed(text);
    const char *end = t.data() + t.size();
    auto [p, ec] = std::from_chars(t.data(), end, value);
    // from_chars also reads "inf" and "nan", which would spoil every total; isfinite refuses them.
    return !t.empty() && ec == std::errc() && p == end && std::isfinite(value);
}

// A cell read as a number for the totals: 0 when it is none.
double cellValue(const std::string &text) {
    double v = 0;
    return parseFloat(text, v) ? v : 0.0;
}

// Same order as the values sum() puts into totals_, since the two are shown one above the other.
const std::array<std::string, TCutInfo::TotalCount> Captions = {
    "Total Number", "Total Run-Time", "Total Spark-Time", "Total Cut-Length", "Total Cut-Area"};

// The positions are fixed: sum() reads cells 2, 3, 4 and 7, and the corrections rewrite 5, 6 and
// 7.
std::array<std::string, 8> rowCells(const TCutFileInfo &r) {
    return {r.FileName,
            DateTimeToStr(r.StartTime),
            std::to_string(r.RunTime),
            std::to_string(r.SparkTime),
            format("%10.5f", r.CutLength),
            std::to_string(int(r.CutCount)),
            format("%10.5f", r.Thickness),
            format("%10.5f", r.CutArea)};
}

// Stored cuts of 0 count as one, so nothing divides by zero.
double areaOf(const TCutFileInfo &r) {
    // The length is shared among the cuts: thickness 2, length 30 and 3 cuts give 2 x 30 / 3 = 20.
    return r.Thickness * r.CutLength / (r.CutCount == 0 ? 1 : r.CutCount);
}

} // namespace

int DateKey(TDateTime value) {
    const TDateParts p = DecodeDateTime(value);
    return p.Year * 10000 + p.Month * 100 + p.Day;
}

const std::array<std::string, TCutInfo::TotalCount> &TCutInfo::TotalCaptions() const {
    return Captions;
}

void TCutInfo::Open(const std::string &fileName, TDateTime today) {
    fileName_ = ResolvePath(fileName);
    list_.LoadFromFile(fileName_);
    end_ = DateKey(today);
    // First moves the cursor, so a copy is walked here as in fill().
    TCutFileInfoList walk = list_;
    TCutFileInfo first;
    start_ = walk.First(first) ? DateKey(first.StartTime) : end_;
    fill();
}

bool TCutInfo::Close() {
    // Without an earlier Open there is no file name and nothing to write, which counts as success.
    return fileName_.empty() || list_.SaveToFile(fileName_);
}

// Both ends are included; a start after the end lists nothing.
void TCutInfo::SetRange(int startDate, int endDate) {
    start_ = startDate;
    end_ = endDate;
    fill();
}

void TCutInfo::fill() {
    rows_.clear();
    // The walk moves the list's cursor, which is saved with it: walk a copy, so a correction
    // changes nothing in the file but its record and the save time.
    TCutFileInfoList walk = list_;
    TCutFileInfo r;
    int position = 0;
    // The position also counts records outside the range, because store() needs the place in the
    // list, not the row: with three older records skipped, row 0 has position 3.
    for (bool more = walk.First(r); more; more = walk.Next(r), ++position) {
        const int date = DateKey(r.StartTime);
        if (date < start_ || date > end_)
            continue;
        rows_.push_back(TCutInfoRow{rowCells(r), r, position, date});
    }
    sum();
}

void TCutInfo::sum() {
    // An empty list shows bare zeros without units.
    if (rows_.empty()) {
        totals_ = {"0", "0", "0", "0", "0"};
        return;
    }
    double run = 0, spark = 0, length = 0, area = 0;
    for (const TCutInfoRow &row : rows_) {
        run += cellValue(row.Cells[2]);
        spark += cellValue(row.Cells[3]);
        length += cellValue(row.Cells[4]);
        area += cellValue(row.Cells[7]);
    }
    // Run and spark times are in minutes and shown in hours: 90 gives 1.50(h).
    totals_ = {std::to_string(rows_.size()), format("%8.2f(h)", run / 60), format("%8.2f(h)", spark / 60),
               format("%10.5f(in)", length), format("%10.5f(sq.in)", area)};
}

bool TCutInfo::store(TCutInfoRow &row) {
    // Position stays valid because records are replaced in place, not added or removed here.
    const bool stored = list_.PutAt(row.Record, row.Position);
    sum();
    return stored;
}

std::string TCutInfo::CutCountOutOfRange(const std::string &text) {
    long long count = 0;
    const bool number = parseInteger(text, count);
    // "300", "-1" and a number of thirty digits are out of range; "abc" gives an empty answer and
    // is left to CorrectCutCount. 0 passes and is stored as 1.
    return (number && (count < 0 || count > 255)) || (!number && isLongInteger(text))
               ? OutOfRangeText(text, "0 .. 255")
               : std::string();
}

std::string TCutInfo::HeightOutOfRange(const std::string &text) {
    double height = 0;
    return CheckTypedNumber(text, 0, CutInfoMaxHeight, height) == TTypedNumber::OutOfRange
               ? OutOfRangeText(text, RangeText(0, CutInfoMaxHeight, 5))
               : std::string();
}

bool TCutInfo::CorrectCutCount(int row, const std::string &text, TDialogPrompt &prompt) {
    if (row < 0 || row >= int(rows_.size()))
        return false;
    // The range comes first: a number too long for parseInteger would otherwise be reported as no
    // integer at all.
    if (const std::string refused = CutCountOutOfRange(text); !refused.empty()) {
        prompt.Warning(refused);
        return false;
    }
    long long count = 0;
    if (!parseInteger(text, count)) {
        prompt.Warning("'" + text + "' is not a valid integer value");
        return false;
    }
    TCutInfoRow &r = rows_[size_t(row)];
    r.Record.CutCount = uint8_t(count == 0 ? 1 : count);
    // The area depends on the count, so it is computed after the count is set.
    r.Record.CutArea = areaOf(r.Record);
    r.Cells[5] = std::to_string(int(r.Record.CutCount));
    r.Cells[7] = format("%10.5f", r.Record.CutArea);
    return store(r);
}

bool TCutInfo::CorrectHeight(int row, const std::string &text, TDialogPrompt &prompt) {
    if (row < 0 || row >= int(rows_.size()))
        return false;
    double height = 0;
    // height is used only after Ok; both other results leave the record and its cells untouched.
    switch (CheckTypedNumber(text, 0, CutInfoMaxHeight, height)) {
    case TTypedNumber::NoNumber:
        prompt.Warning(NoNumberText(text));
        return false;
    case TTypedNumber::OutOfRange:
        prompt.Warning(HeightOutOfRange(text));
        return false;
    case TTypedNumber::Ok:
        break;
    }
    TCutInfoRow &r = rows_[size_t(row)];
    r.Record.Thickness = height;
    r.Record.CutArea = areaOf(r.Record);
    // The cell keeps the text as typed, and the export writes it that way too, while the record
    // holds the parsed number.
    r.Cells[6] = text;
    r.Cells[7] = format("%8.3f", r.Record.CutArea);
    return store(r);
}

std::vector<std::string> TCutInfo::ExportLines() const {
    std::vector<std::string> lines = {"Filename,Start_Date,Run_time(min),Spark_time(min),cut_length(in),cut_"
                                      "num,height(in),cut_area(square in)"};
    // Takes arrays of different sizes, eight cells for a row and five for the totals. A comma
    // follows each cell, the last one included.
    auto line = [&lines](const auto &cells) {
        std::string text;
        for (const std::string &cell : cells)
            text += cell + ",";
        lines.push_back(text);
    };
    for (const TCutInfoRow &row : rows_)
        line(row.Cells);
    line(Captions);
    line(totals_);
    lines.emplace_back();
    return lines;
}

bool TCutInfo::Export(TDialogPrompt &prompt) const {
    // Serves as the suggested name and receives the chosen one.
    std::string path = "CutInfo.txt";
    if (!prompt.SaveFile("Save as", "Text (*.txt)", "txt", path))
        return false;
    std::error_code ec;
    // With an error code exists does not throw; a path that cannot be examined counts as absent,
    // and the write below reports the failure.
    if (std::filesystem::exists(path, ec) &&
        !prompt.Question(path + "already exists and needs to be replaced?"))
        return false;
    if (!SaveTableFile(path, ExportLines())) {
        prompt.Warning(CannotWriteFileText(path));
        return false;
    }
    return true;
}
