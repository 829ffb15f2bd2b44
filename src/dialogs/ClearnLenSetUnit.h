// The clearance length table: by corner angle class (and one pair for G31), the clearance of the
// first cut (wire speed above 3) and of the other cuts, in section `Len` of "System\ClearnLen.ini"
// as integer micrometres, shown and edited in inches (0-0.03937).
// The dialog shows and saves 0 for a missing key, while the cutting side reads a missing key as
// 100 um; saving writes every key, so a saved table holds no missing keys.
// TClearnLenSet is the dialog's logic without widgets; TClearnLenSetWin the form over it.
// Threads: the main thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>

class TDialogPrompt;

constexpr int ClearnLenRows = 19; // grid rows 1-19: G31, then 18 angle classes
std::string ClearnLenRowText(int row);

class TClearnLenSet {
public:
    explicit TClearnLenSet(TDialogPrompt &prompt) : prompt_(prompt) {}

    // Loads the table; the entry takes the text of cell (1,1).
    void Open();
    // The typed text, upper-cased, against the setup password.
    bool Unlock(std::string_view typed);
    bool Unlocked() const { return unlocked_; }

    // Row 1-19, column 1-2: the entry takes the cell's text. Other cells take no part.
    void Select(int row, int column);
    void SetEntry(std::string text) { entry_ = std::move(text); }
    const std::string &Entry() const { return entry_; }
    // The entry as inches, 0-0.03937, into the selected cell.
    void Edit();
    void Save();
    // Asks to keep a changed table; the dialog closes after, unless the table could not be written.
    // A stop signal's close keeps the edits without asking (those that cannot be written are
    // dropped with a line in the event log).
    bool Close();

    const std::string &Cell(int row, int column) const;
    int SelectedRow() const { return row_; }
    int SelectedColumn() const { return column_; }
    bool Modified() const { return modified_; }

private:
    // False, said to the operator, when the table did not reach the disk.
    bool save();

    TDialogPrompt &prompt_;
    std::array<std::array<std::string, 2>, ClearnLenRows> cells_{};
    std::string entry_;
    int row_ = 1, column_ = 1;
    bool modified_ = false, unlocked_ = false;
};

void ShowClearnLenSetWin();
