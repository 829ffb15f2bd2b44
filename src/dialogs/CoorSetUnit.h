// The work-coordinate dialog: for the five work frames the work position of each axis, the
// frame's origin (an absolute machine position) and its rotation angle, plus the U/V zero request.
// TCoorSet holds what the 55 value panels show and does the dialog's work without widgets; nothing
// reaches the frames or the machine before Apply.
// Threads: the main thread only.
#pragma once

#include "machine/WdmDef.h"

#include <array>
#include <string>

class QWidget;

constexpr int kCoorSetPanels = 55; // tags 1..25 work, 26..50 origin, 51..55 angle

// An angle text limited to -90 .. 90; text that is no number warns "Input data error!", gives 0
// and false.
bool ParseAngle90(const std::string &text, double &angle);

class TCoorSet {
public:
    // Reads the frames (LoadCoorSetWin), also the Undo of the form.
    void Load();
    // Text of the panel with the tag (1..55); empty for another tag.
    const std::string &PanelText(int tag) const;
    // The edit over a panel: opened with the panel's text; 0 when none is open.
    void StartCellEdit(int tag);
    int EditingTag() const { return editing_; }
    std::string EditText;
    // Enter (13) or leaving the edit commits it once; other keys only edit. An angle left as it
    // was shown is kept, not limited.
    void CommitCellEdit(char key, int tag);

    // The 300 ms poll: true when the machine position differs from the one shown (it is taken).
    bool PollAbsPosition();
    const TAxisCoor &AbsPosition() const { return abs_; }

    // "UV Set Zero": asks for the request unless U and V are at 0 already.
    void UVSetZero();
    bool UVMarksShown() const { return uvMarks_; }
    void Undo();

    void ReadWorkOrigin(int frame, TAxisCoor &origin) const;
    // Confirmed: origins and angles to the frames, then the U/V zero when requested.
    void ApplyCoorSetWin() const;

private:
    std::array<std::string, kCoorSetPanels + 1> panels_;
    int editing_ = 0;
    bool uvMarks_ = false;
    TAxisCoor abs_{};
};

// Two-axis angle text as shown ("%9.3f", 270 and above shown minus 360).
std::string CoorSetAngleText(double degrees);

// The modal dialog; true when it was confirmed.
bool ShowCoorSetWin(QWidget *parent = nullptr);
