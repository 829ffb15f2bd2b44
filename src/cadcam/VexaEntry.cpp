// The entry methods of the tool-bar actions: each sets up its command and shows its prompt.
#include "cadcam/VexaUnit.h"

void TVexa::startCommand(uint8_t code, const char *word) {
    Command = code;
    // A null word keeps the word of the command before, as paste and copy do.
    if (word)
        CommandWord = word;
}

void TVexa::CmdLine() {
    startCommand(cmLine, "line");
    PreviewOn = 0;
    Step = 0;
    // Clears the points of the command before, so that none of them reaches the new line.
    P0 = P1 = {};
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdArc() {
    startCommand(cmArc, "arc");
    Step = 0;
    PreviewOn = 0;
    if (ArcType == 3 || ArcType == 5) {
        // One click places the arc: the band follows the mouse from the start, not yet drawn.
        PreviewOn = 1;
        EraseSkip = 0;
        P0 = P1 = {};
    }
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdCircle() {
    startCommand(cmCircle, "cir");
    Step = 0;
    PreviewOn = 0;
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdRect() {
    startCommand(cmRect, "rect");
    Step = 0;
    PreviewOn = 0;
    // As with the one-click arcs, the band follows the mouse before any click; the points start at
    // zero and nothing is drawn yet to erase.
    if (RectType == 1) {
        PreviewOn = 1;
        EraseSkip = 0;
        P0 = P1 = P2 = P3 = {};
    }
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdCenterMark() {
    startCommand(cmCenterMark, "center");
    P0 = P1 = P2 = P3 = {};
    PreviewOn = 1;
    EraseSkip = 0;
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdPolygon() {
    startCommand(cmPolygon, "poly");
    Step = 0;
    PreviewOn = 0;
    SetPrompt(Command, Step, Prompt);
}

// The editing commands end whatever runs, without making anything of its band.
void TVexa::startEditCommand(uint8_t code, const char *word) {
    // Has to come first: it sets Command to none and writes its own prompt, which would undo the
    // two calls below. It also drops the current selection, so editing commands gather their
    // entities anew.
    CancelCommand();
    startCommand(code, word);
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdCorner() {
    startEditCommand(cmCorner, "corner");
}

void TVexa::CmdBreak() {
    startEditCommand(cmBreak, "break");
}

void TVexa::CmdStretch() {
    startEditCommand(cmStretch, "stretch");
}

void TVexa::CmdRotate() {
    startEditCommand(cmRotate, "rotate");
}

void TVexa::CmdMove() {
    startEditCommand(cmMove, "move");
}

void TVexa::CmdMirror() {
    startEditCommand(cmMirror, "mirror");
}

void TVexa::CmdArray() {
    startEditCommand(cmArray, "array");
}

void TVexa::CmdPaste() {
    startEditCommand(cmPaste, nullptr);
}

void TVexa::CmdClip() {
    startEditCommand(cmClip, "clip");
    RepaintRequest = 1;
}

void TVexa::CmdCopy() {
    // Emptied at the start, so a copy that is given up before its right click leaves nothing from
    // an earlier one to paste.
    Clipboard.Clear();
    startEditCommand(cmCopy, nullptr);
}

void TVexa::CmdDistance() {
    startCommand(cmInquiry, "dist");
    // The three inquiries share one command code, and inquiryClick tells them apart by this
    // number: 1 distance, 2 angle, 3 properties.
    InquiryMode = 1;
    Step = 0;
    PreviewOn = 0;
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdAngle() {
    startCommand(cmInquiry, "angle");
    InquiryMode = 2;
    Step = 0;
    PreviewOn = 0;
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdProperty() {
    startCommand(cmInquiry, "property");
    // The entities selected so far are not dropped here, so a right click can list them without
    // new picks.
    InquiryMode = 3;
    Step = 0;
    PreviewOn = 0;
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdDelete() {
    // With entities already selected the command is over in one go. Otherwise it becomes a picking
    // command, whose right click deletes what was gathered.
    if (Draw->DeleteSelected(canvas())) {
        // The selected entities are gone at once: nothing is left to pick.
        Command = cmNone;
        dropStaleClipboard();
    } else {
        // Cancelled before the start, since cancelling sets Command to none.
        CancelCommand();
        startCommand(cmDelete, "del");
    }
    SetPrompt(Command, Step, Prompt);
    RepaintRequest = 1;
}

void TVexa::CmdTrace() {
    startCommand(cmTrace, "trace");
    Draw->UnselectAll();
    Step = 0;
    PreviewOn = 0;
    TracePartitionIndex = -1;
    SetPrompt(Command, Step, Prompt);
}

// The trace picks start afresh: a step or band left by the command before would ask the wrong
// question.
void TVexa::CmdUpDownTrace() {
    startCommand(cmUpDownTrace, "ud");
    Draw->UnselectAll();
    Step = 0;
    PreviewOn = 0;
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdCode() {
    startCommand(cmCode, "code");
    // Selection is a list of its own beside the entities marked in the drawing, so both are
    // emptied.
    Selection.Clear();
    Draw->UnselectAll();
    Step = 0;
    PreviewOn = 0;
    SetPrompt(Command, Step, Prompt);
}

void TVexa::CmdSpecialPoint() {
    startCommand(cmSpecialPoint, "spoint");
    Draw->UnselectAll();
    Step = 0;
    PreviewOn = 0;
    SetPrompt(Command, Step, Prompt);
}

void TVexa::startViewCommand(uint8_t code) {
    // A view command started from another one keeps the command interrupted first.
    if (!IsViewCommand(Command)) {
        // EndViewCommand puts these values back. If a line is interrupted by zoom in and then by
        // pan, the second call finds a view command running and skips this block, so the line is
        // what returns. No prompt is set here.
        SavedPreview = PreviewOn;
        PrevCommand = Command;
        SavedStep = Step;
        P7 = P0;
        P8 = P1;
        P9 = P2;
        P10 = P3;
    }
    // The first click of a zoom window must find no band running, or it would be taken for the
    // second corner.
    PreviewOn = 0;
    Command = code;
}

void TVexa::CmdZoomWindow() {
    startViewCommand(cmZoomWindow);
}

void TVexa::CmdPan() {
    startViewCommand(cmPan);
}

void TVexa::CmdZoomIn() {
    startViewCommand(cmZoomIn);
}

void TVexa::CmdZoomOut() {
    startViewCommand(cmZoomOut);
}

void TVexa::CancelCommand() {
    Command = cmNone;
    PreviewOn = 0;
    Step = 0;
    Prompt = "Command:";
    // Selected entities are let go as well, so the next command starts with nothing marked.
    ClearPicks();
    Draw->UnselectAll();
}

void TVexa::SuspendCommand() {
    // Uses the same two fields as the view commands, so one interrupted command is held at a time.
    // The points and the preview state are not stored; a band that was running is given up.
    PrevCommand = Command;
    SavedStep = Step;
    Command = cmNone;
    Step = 0;
    PreviewOn = 0;
}
