// The questions the drawing side puts to the operator, its file dialogs, the pointer warp that
// object snap hands to the capture routines, and the pointer's position and shape. The drawing page installs
// its window-system implementation; the neutral base answers the way a box closed without a choice does, so
// the document works headless. Texts go through unchanged (UTF-8). GUI thread only.
#pragma once

#include <string>

#include "geometry/CPUnit.h"

class TDrawDialogs : public TCursorMover {
public:
    enum class TIcon { Information, Confirmation };
    enum class TAnswer { Yes, No, Cancel };
    // Pointer shapes of the drawing box: none while the controller draws its own mark, and the
    // zoom-in, zoom-out and pan pointers of the view commands.
    enum : int { crNone = -1, crDefault = 0, crZoomIn = 5, crZoomOut = 6, crPan = 7 };

    // A file dialog. Filter holds pairs "description|patterns|..."; FilterIndex counts from 1 and
    // is the one shown first and, on OK, the one chosen; DefaultExt (no dot) is appended to a name
    // typed without extension.
    struct TFileRequest {
        std::string Title;
        std::string Filter;
        std::string DefaultExt;
        int FilterIndex = 1;
        std::string FileName; // proposed, and on OK the file chosen
        std::string Folder;   // shown first when no file is proposed; empty: the process's folder
    };

    // A box with a warning icon and an OK button. Neutral: dropped.
    virtual void ShowWarning(const std::string &Text);
    // A box with an information icon and an OK button. Neutral: dropped.
    virtual void ShowInformation(const std::string &Text);
    // A box with Yes and No; True only for Yes. Neutral: No.
    virtual bool AskYesNo(const std::string &Text, TIcon Icon);
    // A warning box with Yes, No and Cancel. Neutral: Cancel.
    virtual TAnswer AskYesNoCancel(const std::string &Text);
    // The answer typed, or Default when the box is cancelled. Neutral: Default.
    virtual std::string InputBox(const std::string &Caption, const std::string &Prompt,
                                 const std::string &Default);
    // True when the operator chose a file (Request then holds it). Neutral: cancelled (False).
    virtual bool OpenFileDialog(TFileRequest &Request);
    virtual bool SaveFileDialog(TFileRequest &Request);
    // Neutral: the pointer stays (False).
    bool SetCursorPos(int X, int Y) override;
    // The pointer's screen position. Neutral: False, X and Y untouched.
    virtual bool GetCursorPos(int &X, int &Y);
    // Pointer shape over the drawing box (crNone ... crPan). Neutral: nothing.
    virtual void SetCursorShape(int Shape);
};

// The shared neutral instance.
TDrawDialogs &NeutralDrawDialogs();
