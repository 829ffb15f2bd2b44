// TLabelEx: the coordinate read-out label. It paints a fixed-width number into character cells of
// an off-screen picture and repaints only the cells whose character changed, so the read-outs can be
// refreshed every 100 ms without flicker.
#pragma once

#include <QPixmap>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

// The cells (0-based) that a paint of `text` draws over a cache holding the last painted characters:
// those whose character differs, at most `cells` of them. Cells after a shorter text are kept.
std::vector<int> ChangedCells(const std::string &cache, const std::string &text, int cells);

class TLabelEx : public QWidget {
public:
    TLabelEx(const QString &name, QWidget *parent);

    void SetCaption(const std::string &text);
    const std::string &Caption() const { return caption_; }
    uint8_t Integral() const { return integral_; }
    uint8_t Decimal() const { return decimal_; }
    // A change resets the cache, so the next paint draws every cell.
    void SetIntegral(uint8_t value);
    void SetDecimal(uint8_t value);
    // Cache reset and an immediate repaint of every cell.
    void RedrawAll();
    // Integral + Decimal + sign and decimal point.
    int Cells() const { return integral_ + decimal_ + 2; }
    // The characters last painted ('*' for cells not painted since the last reset).
    const std::string &Cache() const { return cache_; }
    // How many cells the last paint drew.
    int LastPaintedCells() const { return lastPainted_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void resetCache();

    std::string caption_ = "LabelEx";
    std::string cache_ = "*********";
    uint8_t integral_ = 3;
    uint8_t decimal_ = 4;
    QPixmap bitmap_;
    int lastPainted_ = 0;
};
