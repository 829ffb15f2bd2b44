/*
 * Implements the boxes a dialog asks with, once on the screen through Qt and once from a script.
 * Both classes supply the same virtual calls, and SaveFile in the base adds the extension rule on
 * top of whichever chooseSaveFile runs. The scripted prompt records each text in Shown and takes
 * its replies from the front of Answers or Inputs, so a script must list them in the order they
 * are asked.
 */
#include "dialogs/DialogPrompt.h"

#include "cadcam/InputBox.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

#include <QFileDialog>
#include <QMessageBox>

namespace {

QString q(const std::string &s) {
    return QString::fromStdString(s);
}

} // namespace

bool UpdateFileOrSay(TIniFile &ini, TDialogPrompt &prompt) {
    if (ini.UpdateFile())
        return true;
    prompt.Warning(CannotWriteFileText(ini.FileName()));
    return false;
}

// No is the default button and anything but Yes counts as No, so a stray Enter or Escape never
// confirms.
bool TQtPrompt::Question(const std::string &text) {
    return QMessageBox::warning(parent_, QString(), q(text), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No) == QMessageBox::Yes;
}

void TQtPrompt::Warning(const std::string &text) {
    QMessageBox::warning(parent_, QString(), q(text), QMessageBox::Ok);
}

void TQtPrompt::Information(const std::string &text) {
    QMessageBox::information(parent_, QString(), q(text), QMessageBox::Ok);
}

bool TQtPrompt::InputBox(const std::string &title, const std::string &prompt, std::string &value) {
    return ShowInputBox(parent_, title, prompt, value);
}

// On entry `path` is where the file dialog starts; it stays unchanged on cancel.
bool TQtPrompt::OpenFile(const std::string &title, const std::string &filter, std::string &path) {
    const QString chosen = QFileDialog::getOpenFileName(parent_, q(title), q(path), q(filter));
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool TDialogPrompt::SaveFile(const std::string &title, const std::string &filter,
                             const std::string &defaultExt, std::string &path) {
    if (!chooseSaveFile(title, filter, path) || path.empty())
        return false;
    // Only the part after the last slash of either kind is searched for a dot, so a dotted folder
    // does not count as an extension: "D:/a.b/part" with "txt" becomes "D:/a.b/part.txt". A path
    // ending in a slash has no name and gets nothing added.
    const size_t slash = path.find_last_of("/\\");
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    if (!defaultExt.empty() && name < path.size() && path.find('.', name) == std::string::npos)
        path += "." + defaultExt;
    return true;
}

bool TQtPrompt::chooseSaveFile(const std::string &title, const std::string &filter, std::string &path) {
    // The question before replacing a file is the caller's, asked for the name it writes.
    const QString chosen = QFileDialog::getSaveFileName(parent_, q(title), q(path), q(filter), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool TScriptedPrompt::Question(const std::string &text) {
    // The text is recorded before the script is looked at, so a question without a scripted answer
    // still appears in Shown.
    Shown.push_back(text);
    if (Answers.empty())
        return false;
    const bool yes = Answers.front();
    Answers.pop_front();
    return yes;
}

void TScriptedPrompt::Warning(const std::string &text) {
    Shown.push_back(text);
}

void TScriptedPrompt::Information(const std::string &text) {
    Shown.push_back(text);
}

// Input boxes and both file dialogs draw from this one queue. When it is empty, `value` keeps the
// caller's default.
bool TScriptedPrompt::nextInput(std::string &value) {
    if (Inputs.empty())
        return false;
    value = Inputs.front();
    Inputs.pop_front();
    return true;
}

bool TScriptedPrompt::InputBox(const std::string &, const std::string &prompt, std::string &value) {
    Shown.push_back(prompt);
    return nextInput(value);
}

bool TScriptedPrompt::OpenFile(const std::string &title, const std::string &, std::string &path) {
    Shown.push_back(title);
    return nextInput(path);
}

bool TScriptedPrompt::chooseSaveFile(const std::string &title, const std::string &, std::string &path) {
    Shown.push_back(title);
    return nextInput(path);
}
