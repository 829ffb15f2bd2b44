/*
 * Default bodies for the dialog interface: each returns at once and leaves the caller's arguments
 * alone, so a caller simply follows its refusal or cancel path.
 */
#include "drawing/DrawDialogs.h"

void TDrawDialogs::ShowWarning(const std::string &) {}

void TDrawDialogs::ShowInformation(const std::string &) {}

bool TDrawDialogs::AskYesNo(const std::string &, TIcon) {
    return false;
}

TDrawDialogs::TAnswer TDrawDialogs::AskYesNoCancel(const std::string &) {
    return TAnswer::Cancel;
}

std::string TDrawDialogs::InputBox(const std::string &, const std::string &, const std::string &Default) {
    return Default;
}

bool TDrawDialogs::OpenFileDialog(TFileRequest &) {
    return false;
}

bool TDrawDialogs::SaveFileDialog(TFileRequest &) {
    return false;
}

bool TDrawDialogs::SetCursorPos(int, int) {
    return false;
}

bool TDrawDialogs::GetCursorPos(int &, int &) {
    return false;
}

void TDrawDialogs::SetCursorShape(int) {}

// Built on the first call and shared by reference, so a caller must not delete it.
TDrawDialogs &NeutralDrawDialogs() {
    static TDrawDialogs neutral;
    return neutral;
}
