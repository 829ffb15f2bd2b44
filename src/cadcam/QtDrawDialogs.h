// The drawing side's questions, file dialogs and pointer services on the screen: modal boxes over
// the main window, Qt's own file dialogs (the same on every desktop), and the pointer of the
// drawing box. The drawing page installs it on the controller when it starts. GUI thread only.
#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "drawing/DrawDialogs.h"

class TQtDrawDialogs : public TDrawDialogs {
public:
    // Parent: the window the boxes belong to; Box: the widget whose pointer shape is set (either
    // may be nullptr).
    TQtDrawDialogs(QWidget *Parent, QWidget *Box);

    void ShowWarning(const std::string &Text) override;
    void ShowInformation(const std::string &Text) override;
    bool AskYesNo(const std::string &Text, TIcon Icon) override;
    TAnswer AskYesNoCancel(const std::string &Text) override;
    std::string InputBox(const std::string &Caption, const std::string &Prompt,
                         const std::string &Default) override;
    bool OpenFileDialog(TFileRequest &Request) override;
    bool SaveFileDialog(TFileRequest &Request) override;
    // False where the window system does not let the program move the pointer.
    bool SetCursorPos(int X, int Y) override;
    bool GetCursorPos(int &X, int &Y) override;
    void SetCursorShape(int Shape) override;

private:
    bool fileDialog(TFileRequest &request, bool save);

    QPointer<QWidget> parent_;
    QPointer<QWidget> box_;
};

// The pairs "description|patterns|..." as Qt name filters. Patterns match either letter case
// ("*.VXA" also lists "part.vxa"), since the files come from systems that ignore it.
QStringList QtNameFilters(const std::string &Filter);
