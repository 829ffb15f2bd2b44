/*
 * Decides on a key press before the line edit sees it. Install hangs the filter on the edit;
 * eventFilter reduces the press to one character, asks the InterfaceUnit filter for its kind, and
 * returns true to swallow the press or false to let the edit have it.
 */
#include "mainwindow/frame/KeyFilter.h"

#include "mainwindow/frame/InterfaceUnit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

TKeyFilter::TKeyFilter(TKind kind, std::function<void()> onEnter, QObject *parent)
    : QObject(parent), kind_(kind), onEnter_(std::move(onEnter)) {}

TKeyFilter *TKeyFilter::Install(QLineEdit *edit, TKind kind, std::function<void()> onEnter) {
    // The edit is the filter's parent, so the filter is deleted with it.
    auto *filter = new TKeyFilter(kind, std::move(onEnter), edit);
    edit->installEventFilter(filter);
    return filter;
}

bool TKeyFilter::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    char key = 0;
    switch (keyEvent->key()) {
    case Qt::Key_Backspace:
        key = KeyBackspace;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        key = KeyEnter;
        break;
    default: {
        const QString text = keyEvent->text();
        // Keys that type nothing (arrows, Delete, Home, ...) keep their editing work.
        if (text.isEmpty() || !text[0].isPrint())
            return false;
        // A character beyond ASCII becomes '\x7f', which none of the filters passes; a plain cast
        // could turn it into a digit.
        key = text[0].unicode() < 128 ? char(text[0].unicode()) : '\x7f';
    }
    }
    bool passed = false;
    switch (kind_) {
    case Number:
        passed = FilterNumberKey(key, false);
        break;
    case PositiveNumber:
        passed = FilterNumberKey(key, true);
        break;
    case Integer:
        passed = FilterIntegerKey(key, false);
        break;
    case UnsignedInteger:
        passed = FilterIntegerKey(key, true);
        break;
    case Epar:
        passed = FilterEparKey(key);
        break;
    }
    if (!passed) {
        QApplication::beep();
        return true;
    }
    // Without an onEnter_ action Enter goes on to the edit.
    if (key == KeyEnter && onEnter_) {
        onEnter_();
        return true;
    }
    return false;
}
