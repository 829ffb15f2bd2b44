// Message boxes, text input boxes and dialog captions that show inside the dialog: the operator's screen has
// no window manager, so a window title is never seen. GUI thread only.
#pragma once

#include <QMessageBox>

#include <string>

class QLabel;
class QString;
class QWidget;

// The program's modal message box over `parent`: the text as plain text with break chances in long
// names (BreakableText), so that it wraps within the screen. Answers the button pressed.
QMessageBox::StandardButton ShowMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                           const std::string &text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

// The caption as a bold heading of `dialog` ("CaptionLabel"), wrapped when it is long.
QLabel *MakeCaptionLabel(const QString &caption, QWidget *dialog);

// The modal input box: `caption` as its heading (and title), `prompt` above the edit, which starts
// with `value`. True on OK, with the typed text in `value`; Cancel leaves `value` as it was.
bool ShowInputBox(QWidget *parent, const std::string &caption, const std::string &prompt, std::string &value);
