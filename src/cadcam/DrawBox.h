// The drawing box: a widget that shows the backing image of its canvas. Its paint event only
// copies the image to the screen; a repaint (asked for by the page, or after a resize) clears the
// image and has the owner draw it afresh, so what the controller knows of its band and marks
// always matches the image, whatever the window system exposes. GUI thread only.
#pragma once

#include <QWidget>
#include <functional>

#include "cadcam/QtCanvas.h"

class TDrawBox : public QWidget {
public:
    explicit TDrawBox(QWidget *Parent = nullptr);

    TQtCanvas Canvas;
    // Draws the drawing on Canvas after the image was cleared (the controller's Redraw).
    std::function<void()> OnRedraw;

    // A mouse button pressed on the box, and the mouse moved over it (tracked without a button too).
    std::function<void(QMouseEvent *Event)> OnMouseDown;
    std::function<void(QMouseEvent *Event)> OnMouseMove;

    // Clears the image, redraws it and schedules the copy to the screen.
    void Repaint();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
};
