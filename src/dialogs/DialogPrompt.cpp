#include "dialogs/DialogPrompt.h"

#include "cadcam/FileDialogs.h"
#include "cadcam/InputBox.h"
#include "machine/LogUnit.h"
#include "machine/SettingRanges.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/StopSignals.h"

#include <QMessageBox>

namespace {

QString q(const std::string &s) {
    return QString::fromStdString(s);
}

} // namespace

bool InSettingRange(const std::string &text, double value, const char *section, const char *key, int unit,
                    std::string &message) {
    const TSettingRange *range = SettingRange(section, key);
    if (!range || (value >= range->Low && value <= range->High))
        return true;
    message = OutOfRangeText(text, SettingRangeText(*range, unit));
    return false;
}

bool UpdateFileOrSay(TIniFile &ini, TDialogPrompt &prompt) {
    if (ini.UpdateFile())
        return true;
    prompt.Warning(CannotWriteFileText(ini.FileName()));
    return false;
}

bool TDialogPrompt::KeepEdits(const std::string &question) {
    // Asked again after the question: a stop signal may have ended it.
    return Stopping() || Question(question) || Stopping();
}

bool TDialogPrompt::DropEditsOnStop(const std::string &dialog) {
    if (!Stopping())
        return false;
    WriteLog("system : " + dialog + ", edits not saved at the close");
    return true;
}

bool TQtPrompt::Stopping() const {
    return StopClosing();
}

bool TQtPrompt::Question(const std::string &text) {
    if (Stopping())
        return false;
    return ShowMessageBox(parent_, QMessageBox::Warning, QString(), text, QMessageBox::Yes | QMessageBox::No,
                          QMessageBox::No) == QMessageBox::Yes;
}

void TQtPrompt::Warning(const std::string &text) {
    if (Stopping()) {
        WriteLog("system : " + text);
        return;
    }
    ShowMessageBox(parent_, QMessageBox::Warning, QString(), text);
}

void TQtPrompt::Information(const std::string &text) {
    if (Stopping()) {
        WriteLog("system : " + text);
        return;
    }
    ShowMessageBox(parent_, QMessageBox::Information, QString(), text);
}

bool TQtPrompt::InputBox(const std::string &title, const std::string &prompt, std::string &value) {
    if (Stopping())
        return false;
    return ShowInputBox(parent_, title, prompt, value);
}

bool TQtPrompt::OpenFile(const std::string &title, const std::string &filter, std::string &path) {
    if (Stopping())
        return false;
    const QString chosen = ChooseOpenFileName(parent_, q(title), q(path), q(filter));
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool TDialogPrompt::SaveFile(const std::string &title, const std::string &filter,
                             const std::string &defaultExt, std::string &path) {
    if (!chooseSaveFile(title, filter, path) || path.empty())
        return false;
    const size_t slash = path.find_last_of("/\\");
    const size_t name = slash == std::string::npos ? 0 : slash + 1;
    if (!defaultExt.empty() && name < path.size() && path.find('.', name) == std::string::npos)
        path += "." + defaultExt;
    return true;
}

bool TQtPrompt::chooseSaveFile(const std::string &title, const std::string &filter, std::string &path) {
    // The question before replacing a file is the caller's, asked for the name it writes.
    if (Stopping())
        return false;
    const QString chosen =
        ChooseSaveFileName(parent_, q(title), q(path), q(filter), QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return false;
    path = chosen.toStdString();
    return true;
}

bool TScriptedPrompt::Question(const std::string &text) {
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
