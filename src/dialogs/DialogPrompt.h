// The modal boxes asked inside dialogs: a Yes/No question, a warning or information with OK, the
// input box and the file dialogs. Dialogs ask through this interface, so tests answer with a
// scripted prompt instead of blocking in a modal loop.
// Threads: the main thread only.
#pragma once

// OutOfRangeText, the warning for a number a field does not take, is shared with the pages.
#include "platform/RangeText.h"

#include <deque>
#include <string>
#include <vector>

class QWidget;
class TIniFile;

// A typed value (in the key's stored unit) against the key's range in the settings table
// (SettingRange, shown divided by `unit`): false, with OutOfRangeText in `message`, beyond it.
// A key without a range takes every value.
bool InSettingRange(const std::string &text, double value, const char *section, const char *key, int unit,
                    std::string &message);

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

    // True while a stop signal closes the program: nothing is shown and nothing waits for an
    // answer (questions answer No, warnings go to the event log).
    virtual bool Stopping() const = 0;
    // Asks whether to keep a dialog's changed data. A stop signal keeps it without asking, also
    // when it ends the question on the screen: an operator's edit is data.
    bool KeepEdits(const std::string &question);
    // After a save of a dialog's edits failed (and was said): false while the operator can still
    // act on it. On a stop signal the edits are dropped, with a line in the event log naming the
    // dialog, and true: the dialog closes.
    bool DropEditsOnStop(const std::string &dialog);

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
    bool Stopping() const override;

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
    bool Stop = false;              // a stop signal's close: nothing is shown or asked

    bool Question(const std::string &text) override;
    void Warning(const std::string &text) override;
    void Information(const std::string &text) override;
    bool InputBox(const std::string &title, const std::string &prompt, std::string &value) override;
    bool OpenFile(const std::string &title, const std::string &filter, std::string &path) override;
    bool Stopping() const override { return Stop; }

protected:
    bool chooseSaveFile(const std::string &title, const std::string &filter, std::string &path) override;

private:
    bool nextInput(std::string &value);
};
