// The key filters of numeric edits on the screen: keys that the filter drops are swallowed with a
// beep; Enter runs the edit's own action.
#pragma once

#include <QObject>

#include <functional>

class QLineEdit;

class TKeyFilter : public QObject {
public:
    enum TKind { Number, PositiveNumber, Integer, UnsignedInteger, Epar };

    TKeyFilter(TKind kind, std::function<void()> onEnter, QObject *parent);
    // Installs a filter owned by the edit.
    static TKeyFilter *Install(QLineEdit *edit, TKind kind, std::function<void()> onEnter = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TKind kind_;
    std::function<void()> onEnter_;
};
