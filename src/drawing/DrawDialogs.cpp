#include "drawing/DrawDialogs.h"

void TDrawDialogs::ShowWarning(const std::string &) {}

bool TDrawDialogs::AskYesNo(const std::string &, TIcon) {
    return false;
}

std::string TDrawDialogs::InputBox(const std::string &, const std::string &, const std::string &Default) {
    return Default;
}

bool TDrawDialogs::SetCursorPos(int, int) {
    return false;
}

TDrawDialogs &NeutralDrawDialogs() {
    static TDrawDialogs neutral;
    return neutral;
}
