/*
 * Draws a caption one character to a cell into a pixmap and copies the pixmap to the screen. The
 * setters request a paint; paintEvent then redraws the cells where caption_ and cache_ differ.
 * cache_ must describe what the pixmap holds, so a new pixmap resets it.
 */
#include "mainwindow/frame/LabelEx.h"

#include <QFontMetrics>
#include <QPainter>

std::vector<int> ChangedCells(const std::string &cache, const std::string &text, int cells) {
    std::vector<int> changed;
    // Characters beyond the last cell are left out. With cache "12.5", text "12.75" and 9 cells,
    // the result is 3 and 4: one differs, the other lies past the cache.
    const int count = std::min(int(text.size()), cells);
    for (int i = 0; i < count; ++i)
        if (size_t(i) >= cache.size() || cache[size_t(i)] != text[size_t(i)])
            changed.push_back(i);
    return changed;
}

TLabelEx::TLabelEx(const QString &name, QWidget *parent) : QWidget(parent) {
    setObjectName(name);
    // Qt no longer clears the background before a paint, so paintEvent has to fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLabelEx::SetCaption(const std::string &text) {
    if (text == caption_)
        return;
    caption_ = text;
    update();
}

void TLabelEx::SetIntegral(uint8_t value) {
    if (value == integral_)
        return;
    integral_ = value;
    resetCache();
    update();
}

void TLabelEx::SetDecimal(uint8_t value) {
    if (value == decimal_)
        return;
    decimal_ = value;
    resetCache();
    update();
}

void TLabelEx::RedrawAll() {
    resetCache();
    repaint();
}

void TLabelEx::resetCache() {
    // No shown character is '*', so every cell differs at the next paint.
    cache_ = "**" + std::string(size_t(integral_ + decimal_), '*');
}

void TLabelEx::paintEvent(QPaintEvent *) {
    const QFontMetrics metrics(font());
    const int w0 = metrics.horizontalAdvance(QLatin1Char('0'));
    const int cellWidth = w0 + 2;
    const int cells = Cells();
    const QSize size(cellWidth * cells, height());
    if (bitmap_.size() != size) {
        bitmap_ = QPixmap(size);
        bitmap_.fill(palette().color(QPalette::Window));
        resetCache();
    }
    // Writing cache_[i] below needs an entry for each cell.
    if (cache_.size() < size_t(cells))
        cache_.resize(size_t(cells), '*');

    QPainter canvas(&bitmap_);
    canvas.setFont(font());
    canvas.setPen(palette().color(QPalette::WindowText));
    // Centres the text: with height 40, ascent 20 and descent 6 the baseline is 27, so the text
    // spans 7 to 33.
    const int baseline = (height() + metrics.ascent() - metrics.descent()) / 2;
    const std::vector<int> changed = ChangedCells(cache_, caption_, cells);
    for (int i : changed) {
        const int x = cellWidth * i;
        canvas.fillRect(x, 0, cellWidth, height(), palette().color(QPalette::Window));
        const char c = caption_[size_t(i)];
        int dx = 0, dy = 0;
        if (c == '-') {
            dx = 2;
            dy = -(w0 / 8);
        } else if (c == '.') {
            dx = w0 / 3;
        }
        canvas.drawText(x + dx, baseline + dy, QString(QLatin1Char(c)));
        cache_[size_t(i)] = c;
    }
    // Painting on the pixmap must end before it is drawn to the widget.
    canvas.end();
    lastPainted_ = int(changed.size());

    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    // Right-aligned, as the read-outs are.
    painter.drawPixmap(std::max(0, width() - bitmap_.width()), 0, bitmap_);
}
