// Small helpers of the forms: the platform's colour values and named widgets.
#pragma once

#include "platform/SysUtils.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

// A colour value with blue in the high byte ($B0FFFF) as a Qt colour.
inline QColor VclColor(uint32_t value) {
    const uint32_t rgb = ColorToRgb(value);
    return QColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

// The background of a widget (it paints it).
inline void SetWidgetColor(QWidget *widget, uint32_t vclColor) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, VclColor(vclColor));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

inline QColor WidgetColor(const QWidget *widget) {
    return widget->palette().color(QPalette::Window);
}

inline void SetTextColor(QWidget *widget, uint32_t vclColor) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, VclColor(vclColor));
    palette.setColor(QPalette::ButtonText, VclColor(vclColor));
    widget->setPalette(palette);
}

// Creates a child widget with its component name.
template <class W, class... A> W *MakeNamed(const char *name, QWidget *parent, A &&...args) {
    W *widget = new W(std::forward<A>(args)..., parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}
