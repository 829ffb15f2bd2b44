/*
 * Keeps a canvas image as large as the widget and passes redraws and mouse input to callbacks the
 * owner may leave unset.
 */
#include "cadcam/DrawBox.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

TDrawBox::TDrawBox(QWidget *Parent) : QWidget(Parent) {
    // The image covers the whole box: nothing behind it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    Canvas.Resize(width(), height());
}

void TDrawBox::Repaint() {
    Canvas.Clear();
    if (OnRedraw)
        OnRedraw();
    // Only queues the paint event, so repaints in quick succession can share one copy.
    update();
}

void TDrawBox::paintEvent(QPaintEvent *Event) {
    QPainter painter(this);
    painter.drawImage(Event->rect(), Canvas.Image(), Event->rect());
}

void TDrawBox::resizeEvent(QResizeEvent *Event) {
    // Must come before Repaint, so that the owner draws at the new size.
    Canvas.Resize(Event->size().width(), Event->size().height());
    Repaint();
}

void TDrawBox::mousePressEvent(QMouseEvent *Event) {
    if (OnMouseDown)
        OnMouseDown(Event);
}

void TDrawBox::mouseMoveEvent(QMouseEvent *Event) {
    if (OnMouseMove)
        OnMouseMove(Event);
}
