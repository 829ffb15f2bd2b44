// The corner speed table: per workpiece height (section "0"-"20" of "System\Corner.ini") and arc
// radius class, the speed factor of the first cut (wire speed above 3) and of the other cuts, 0-10.
// TCornerSet holds the dialog's logic without widgets; TCornerSetWin is the form over it.
// Threads: the main thread only.
#pragma once

#include <array>
#include <string>
#include <string_view>

class TDialogPrompt;

constexpr int CornerRows = 6;     // radius classes: grid rows 1-6
constexpr int CornerHeights = 21; // 5 mm, then 10-200 mm
extern const std::array<const char *, CornerHeights> CornerHeightTexts;
extern const std::array<const char *, CornerRows> CornerRadiusTexts;

class TCornerSet {
public:
    explicit TCornerSet(TDialogPrompt &prompt) : prompt_(prompt) {}

    // Shows the section of the height index (the Run page's; one beyond the box's items is shown
    // as well, with no item selected).
    void Open(int heightIndex);
    // The typed text, upper-cased, against the setup password; unlocking selects the first height.
    bool Unlock(std::string_view typed);
    bool Unlocked() const { return unlocked_; }

    // Row 1-6, column 1 (first cut) or 2 (other cuts); other cells take no part.
    void Add(int row, int column) { step(row, column, +1); }
    void Dec(int row, int column) { step(row, column, -1); }
    void Save();
    // Asks to keep a changed table, then shows the new height's; a table that cannot be written
    // stays shown with its edits.
    void ChangeHeight(int index);
    // Asks to keep a changed table; the dialog closes after, unless the table could not be written.
    // A stop signal's close keeps the edits without asking (those that cannot be written are
    // dropped with a line in the event log).
    bool Close();

    const std::string &Cell(int row, int column) const;
    int BoxIndex() const { return boxIndex_; } // -1: no item selected
    int ShownHeight() const { return shownHeight_; }
    bool Modified() const { return modified_; }

private:
    void step(int row, int column, int delta);
    void load(int heightIndex);
    // False, said to the operator, when the table did not reach the disk.
    bool save(int heightIndex) const;
    bool keepChanges(const char *question);

    TDialogPrompt &prompt_;
    std::array<std::array<std::string, 2>, CornerRows> cells_{};
    int boxIndex_ = -1, shownHeight_ = 0;
    bool modified_ = false, unlocked_ = false;
};

// Opens the dialog over the table of the height index, modally.
void ShowCornerSetWin(int heightIndex);
