// The questions the drawing side puts to the operator, and the pointer warp that object snap hands
// to the capture routines. The drawing page installs its window-system implementation; the neutral
// base answers the way a box closed without a choice does, so the document works headless.
// Texts go through unchanged (UTF-8). GUI thread only.
#pragma once

#include <string>

#include "geometry/CPUnit.h"

class TDrawDialogs : public TCursorMover {
public:
    enum class TIcon { Information, Confirmation };

    // A box with a warning icon and an OK button. Neutral: dropped.
    virtual void ShowWarning(const std::string &Text);
    // A box with Yes and No; True only for Yes. Neutral: No.
    virtual bool AskYesNo(const std::string &Text, TIcon Icon);
    // The answer typed, or Default when the box is cancelled. Neutral: Default.
    virtual std::string InputBox(const std::string &Caption, const std::string &Prompt,
                                 const std::string &Default);
    // Neutral: the pointer stays (False).
    bool SetCursorPos(int X, int Y) override;
};

// The shared neutral instance.
TDrawDialogs &NeutralDrawDialogs();
