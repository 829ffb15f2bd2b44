// Cut statistics: the finished cuts of "Note\CutInfo.dat" between two dates, their totals, the
// correction of a cut's number of cuts and workpiece height, and the export as comma-separated text.
// TCutInfo holds the logic without widgets; TCutInfoWin shows it.
// Threads: the main thread only.
#pragma once

#include "cutting/CutFileInfo.h"

#include <array>
#include <string>
#include <vector>

class TDialogPrompt;

// Year x 10000 + month x 100 + day: dates compared without their time of day.
int DateKey(TDateTime value);

struct TCutInfoRow {
    std::array<std::string, 8> Cells;
    TCutFileInfo Record; // as stored, so a correction changes only its own fields
    int Position = 0;    // in the ring, counted from the oldest record
    int Date = 0;        // DateKey of the start
};

class TCutInfo {
public:
    static constexpr int ColumnCount = 8;
    static constexpr int TotalCount = 5;

    // Loads the records; the range runs from the oldest record's date (today without one) to today.
    void Open(const std::string &fileName, TDateTime today);
    // Writes the records back when one was corrected; false when that write failed.
    bool Close();

    // Lists the records whose start date lies in [start, end] (DateKey values) and sums them.
    void SetRange(int startDate, int endDate);
    int StartDate() const { return start_; }
    int EndDate() const { return end_; }

    const std::vector<TCutInfoRow> &Rows() const { return rows_; }
    // The totals' two rows: captions, values.
    const std::array<std::string, TotalCount> &TotalCaptions() const;
    const std::array<std::string, TotalCount> &Totals() const { return totals_; }

    // Corrections of column 5 (number of cuts) and 6 (height) with the keypad's text; a refused
    // text is warned about through `prompt` and changes nothing. False when nothing was stored.
    bool CorrectCutCount(int row, const std::string &text, TDialogPrompt &prompt);
    bool CorrectHeight(int row, const std::string &text, TDialogPrompt &prompt);
    // The out-of-range warning for a keypad entry of column 5 or 6; empty for a value in range or
    // text that is no number.
    static std::string CutCountOutOfRange(const std::string &text);
    static std::string HeightOutOfRange(const std::string &text);

    // The lines of the export: header, rows, both totals rows, an empty last line.
    std::vector<std::string> ExportLines() const;
    // Asks for the file ("Save as"), for leave to replace an existing one, and writes it.
    bool Export(TDialogPrompt &prompt) const;

    TCutFileInfoList &List() { return list_; }

private:
    void fill();
    void sum();
    bool store(TCutInfoRow &row);

    std::string fileName_;
    TCutFileInfoList list_;
    std::vector<TCutInfoRow> rows_;
    std::array<std::string, TotalCount> totals_{"0", "0", "0", "0", "0"};
    int start_ = 0, end_ = 0;
};

#include <QDialog>

class QDateEdit;
class QPushButton;
class QTableWidget;

class TCutInfoWin : public QDialog {
public:
    // The records are opened already; the form shows them and forwards the operator's actions.
    TCutInfoWin(TCutInfo &info, TDialogPrompt &prompt, QWidget *parent = nullptr);

    QDateEdit *StartDatePicker = nullptr, *EndDatePicker = nullptr;
    QTableWidget *ListGrid = nullptr, *TotalGrid = nullptr;
    QPushButton *ExportButton = nullptr, *CloseButton = nullptr;

    // A double click on a listed cell: the keypad for columns 5 and 6.
    void CellDoubleClicked(int row, int column);
    void ShowList();

private:
    void showTotals();
    void rangeChanged();
    TCutInfo &info_;
    TDialogPrompt &prompt_;
};

// Opens the dialog over "Note\CutInfo.dat" of the program folder; writes back corrected records.
void ShowCutInfoWin();
