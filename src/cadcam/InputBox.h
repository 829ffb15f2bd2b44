// Text input boxes and dialog captions that show inside the dialog: the operator's screen has no
// window manager, so a window title is never seen. GUI thread only.
#pragma once

#include <string>

class QLabel;
class QString;
class QWidget;

// The caption as a bold heading of `dialog` ("CaptionLabel"), wrapped when it is long.
QLabel *MakeCaptionLabel(const QString &caption, QWidget *dialog);

// The modal input box: `caption` as its heading (and title), `prompt` above the edit, which starts
// with `value`. True on OK, with the typed text in `value`; Cancel leaves `value` as it was.
bool ShowInputBox(QWidget *parent, const std::string &caption, const std::string &prompt, std::string &value);
