// The modal boxes asked inside dialogs: a Yes/No question, a warning or information with OK, the
// input box and the file dialogs. Dialogs ask through this interface, so tests answer with a
// scripted prompt instead of blocking in a modal loop.
// Threads: the main thread only.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "platform/RangeText.h"

class QWidget;
class TIniFile;

class TDialogPrompt;

// Writes the settings file; false, with "Cannot write file ..." shown, when it did not reach the
// disk (the file is then as it was).
bool UpdateFileOrSay(TIniFile &ini, TDialogPrompt &prompt);

class TDialogPrompt {
public:
    virtual ~TDialogPrompt() = default;
    // True for Yes.
    virtual bool Question(const std::string &text) = 0;
    virtual void Warning(const std::string &text) = 0;
    virtual void Information(const std::string &text) = 0;
    // False when cancelled; `value` holds the default on entry.
    virtual bool InputBox(const std::string &title, const std::string &prompt, std::string &value) = 0;
    // `filter` as Qt's ("Text (*.txt)"); false when cancelled.
    virtual bool OpenFile(const std::string &title, const std::string &filter, std::string &path) = 0;
    // The save dialog; a name chosen without an extension gets `defaultExt` ("txt"). It does not
    // ask about replacing a file: the caller asks once, for the name it writes. False when
    // cancelled or nothing was chosen.
    bool SaveFile(const std::string &title, const std::string &filter, const std::string &defaultExt,
                  std::string &path);

protected:
    virtual bool chooseSaveFile(const std::string &title, const std::string &filter, std::string &path) = 0;
};

// The boxes on the screen, over `parent`.
class TQtPrompt : public TDialogPrompt {
public:
    explicit TQtPrompt(QWidget *parent) : parent_(parent) {}
    void SetParent(QWidget *parent) { parent_ = parent; }
    bool Question(const std::string &text) override;
    void Warning(const std::string &text) override;
    void Information(const std::string &text) override;
    bool InputBox(const std::string &title, const std::string &prompt, std::string &value) override;
    bool OpenFile(const std::string &title, const std::string &filter, std::string &path) override;

protected:
    bool chooseSaveFile(const std::string &title, const std::string &filter, std::string &path) override;

private:
    QWidget *parent_;
};

// Answers from a script and records what was shown. An empty script answers No / cancel.
class TScriptedPrompt : public TDialogPrompt {
public:
    std::deque<bool> Answers;       // questions
    std::deque<std::string> Inputs; // input boxes and file dialogs; each also answers OK
    std::vector<std::string> Shown; // every text shown, in order

    bool Question(const std::string &text) override;
    void Warning(const std::string &text) override;
    void Information(const std::string &text) override;
    bool InputBox(const std::string &title, const std::string &prompt, std::string &value) override;
    bool OpenFile(const std::string &title, const std::string &filter, std::string &path) override;

protected:
    bool chooseSaveFile(const std::string &title, const std::string &filter, std::string &path) override;

private:
    bool nextInput(std::string &value);
};
