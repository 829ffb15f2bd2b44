// Small helpers shared by the dialogs' forms.
// Threads: the main thread only.
#pragma once

#include <QString>
#include <QWidget>

#include <string>
#include <utility>

inline QString q(const std::string &s) {
    return QString::fromStdString(s);
}

// A widget with the object name the tests and the layout refer to.
template <class W, class... A> W *named(const char *name, QWidget *parent, A &&...args) {
    auto *w = new W(std::forward<A>(args)..., parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}
