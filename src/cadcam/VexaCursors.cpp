/*
 * Draws three 32 by 32 pointers in code and hands them out by number. They are made on the first
 * registration or request and kept in one store, where the slot is the number minus 5. The order
 * in RegisterVexaCursors and the range check in VexaCursor therefore have to change together.
 */
#include "cadcam/VexaCursors.h"

#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include <array>
#include <functional>
#include <optional>

namespace {

// Black lines with a white rim, so the pointer shows on the black draw box and on light pages.
void strokeOutlined(QPainter &painter, const std::function<void()> &draw) {
    // The whole shape is drawn twice, so that white never covers black where lines cross; 4 pixels
    // under 2 leave a rim of one on each side.
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    draw();
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::RoundCap));
    draw();
}

QCursor zoomCursor(bool plus) {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    strokeOutlined(painter, [&] {
        painter.drawEllipse(QRect(3, 3, 17, 17));
        painter.drawLine(18, 18, 28, 28);
        painter.drawLine(7, 11, 16, 11);
        if (plus)
            painter.drawLine(11, 7, 11, 16);
    });
    painter.end();
    // The hot spot is where the bars of the plus cross, inside the lens.
    return QCursor(pixmap, 11, 11);
}

QCursor panCursor() {
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    strokeOutlined(painter, [&] {
        painter.drawLine(16, 4, 16, 28);
        painter.drawLine(4, 16, 28, 16);
        // The four arrow heads.
        painter.drawPolyline(QPolygon({{12, 8}, {16, 4}, {20, 8}}));
        painter.drawPolyline(QPolygon({{12, 24}, {16, 28}, {20, 24}}));
        painter.drawPolyline(QPolygon({{8, 12}, {4, 16}, {8, 20}}));
        painter.drawPolyline(QPolygon({{24, 12}, {28, 16}, {24, 20}}));
    });
    painter.end();
    return QCursor(pixmap, 16, 16);
}

std::optional<std::array<QCursor, 3>> &cursors() {
    // Starts empty because a QPixmap needs the running application, which does not exist yet
    // during static initialisation.
    static std::optional<std::array<QCursor, 3>> made;
    return made;
}

} // namespace

void RegisterVexaCursors() {
    if (!cursors())
        cursors() = std::array<QCursor, 3>{zoomCursor(true), zoomCursor(false), panCursor()};
}

QCursor VexaCursor(int Shape) {
    if (Shape < 5 || Shape > 7)
        return QCursor(Qt::ArrowCursor);
    RegisterVexaCursors();
    // Numbers 5, 6 and 7 go to slots 0, 1 and 2.
    return (*cursors())[size_t(Shape - 5)];
}
