// The inquiry window: the result lines of a distance, angle or property inquiry in a modal box
// with an "Ok" button. The lines can be selected and copied; editing them changes nothing outside
// the window. GUI thread only.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

class TQueryFrm : public QDialog {
public:
    explicit TQueryFrm(QWidget *Parent = nullptr);

    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *Button1 = nullptr;

    void Button1Click();

protected:
    // The window has no cancel button: Esc does not close it.
    void keyPressEvent(QKeyEvent *Event) override;
};

// Shows the lines (a copy) modally, centred on the active window; the window is freed when it
// closes.
void ShowQueryForm(const std::vector<std::string> &Lines);
