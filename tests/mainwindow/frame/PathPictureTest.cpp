// The Run page's painter against a plain one that draws every shape on its own: the short cuts it
// takes for a large program (pixels set directly, steps within one pixel left out, the painter's
// pen kept) must leave the same picture, pixel for pixel.
#include "cutting/IsoPath.h"
#include "mainwindow/frame/QtPathPainter.h"
#include "mainwindow/frame/QtUtil.h"

#include "common/TempFolder.h"
#include "cutting/CompileFixture.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Every shape with a painter and pen of its own; a solid step of up to 16 pixels each way set pixel
// by pixel, halves rounded away from the start, as the Run page has always drawn it.
class TPlainPainter : public TPathPainter {
public:
    TPlainPainter(int width, int height) : picture_(width, height, QImage::Format_RGB32) {
        picture_.fill(Qt::black);
    }
    const QImage &Picture() {
        open_.reset();
        return picture_;
    }

    void SetPen(uint32_t color, TPenStyle style = TPenStyle::Solid) override {
        color_ = color;
        style_ = style;
    }
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color) override {
        open_.reset();
        QPainter(&picture_).fillRect(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)),
                                     VclColor(color));
    }
    void Line(TPixel from, TPixel to) override {
        const int64_t dx = int64_t(to.X) - from.X, dy = int64_t(to.Y) - from.Y;
        if (style_ == TPenStyle::Solid && std::llabs(dx) <= 16 && std::llabs(dy) <= 16) {
            open_.reset();
            const int64_t steps = std::max(std::llabs(dx), std::llabs(dy));
            for (int64_t i = 0; i <= steps; ++i) {
                const int64_t x =
                    from.X + (steps ? (2 * dx * i + (dx >= 0 ? steps : -steps)) / (2 * steps) : 0);
                const int64_t y =
                    from.Y + (steps ? (2 * dy * i + (dy >= 0 ? steps : -steps)) / (2 * steps) : 0);
                if (x >= 0 && y >= 0 && x < picture_.width() && y < picture_.height())
                    picture_.setPixel(int(x), int(y), VclColor(color_).rgb());
            }
            return;
        }
        pen().drawLine(from.X, from.Y, to.X, to.Y);
    }
    void Arc(TPixel centre, int32_t radius, TPixel from, TPixel to) override {
        // Drawn by the same code on both sides: placed here only so that it lies in the order.
        TQtPathPainter arc;
        arc.Resize(picture_.width(), picture_.height());
        arc.DrawPicture(store());
        arc.SetPen(color_, style_);
        arc.Arc(centre, radius, from, to);
        picture_ = arc.Picture().copy();
    }
    void Square(TPixel centre, int32_t half) override {
        pen().drawRect(centre.X - half, centre.Y - half, 2 * half, 2 * half);
    }
    void SelectOverlay(bool) override {}
    void ClearOverlay() override {}

private:
    struct TPen {
        QPainter Painter;
        explicit TPen(QImage &image, uint32_t color, TPenStyle style) : Painter(&image) {
            QPen pen(VclColor(color));
            pen.setStyle(style == TPenStyle::Dashed ? Qt::DashLine : Qt::SolidLine);
            pen.setWidth(1);
            Painter.setPen(pen);
            Painter.setBrush(Qt::NoBrush);
        }
    };
    QPainter &pen() {
        open_.reset();
        open_ = std::make_unique<TPen>(picture_, color_, style_);
        return open_->Painter;
    }
    std::vector<uint8_t> store() {
        open_.reset();
        std::vector<uint8_t> bytes(8 + size_t(picture_.sizeInBytes()));
        const int32_t size[2] = {picture_.width(), picture_.height()};
        std::memcpy(bytes.data(), size, 8);
        std::memcpy(bytes.data() + 8, picture_.constBits(), size_t(picture_.sizeInBytes()));
        return bytes;
    }

    QImage picture_;
    std::unique_ptr<TPen> open_;
    uint32_t color_ = clWhite;
    TPenStyle style_ = TPenStyle::Solid;
};

// Where two pictures differ first, or "" when they are the same.
std::string firstDifference(const QImage &a, const QImage &b) {
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y);
    return {};
}

int lit(const QImage &image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) != QColor(Qt::black).rgb();
    return count;
}

TEST(PathPictureTest, AnyRunOfShapesGivesThePlainPicture) {
    constexpr int W = 60, H = 40;
    TQtPathPainter painter;
    painter.Resize(W, H);
    TPlainPainter plain(W, H);
    std::mt19937 random(50);
    const auto in = [&](int from, int to) { return std::uniform_int_distribution<int>(from, to)(random); };
    const uint32_t colors[] = {clGreen, clRed, clYellow, clWhite};
    TPixel at{in(0, W - 1), in(0, H - 1)};
    for (int i = 0; i < 20'000; ++i) {
        const int what = in(0, 99);
        if (what < 8) {
            const uint32_t color = colors[in(0, 3)];
            const TPenStyle style = in(0, 3) == 0 ? TPenStyle::Dashed : TPenStyle::Solid;
            painter.SetPen(color, style);
            plain.SetPen(color, style);
        } else if (what < 12) {
            // Squares inside, across the border and beyond it.
            const TPixel centre{in(-6, W + 5), in(-6, H + 5)};
            const int half = in(1, 5);
            painter.Square(centre, half);
            plain.Square(centre, half);
        } else {
            // Steps within one pixel, short ones (some leaving the picture and coming back), long ones.
            const int reach = what < 60 ? 0 : what < 96 ? 17 : 60;
            TPixel to{at.X + in(-reach, reach), at.Y + in(-reach, reach)};
            if (to.X < -20 || to.X > W + 20 || to.Y < -20 || to.Y > H + 20)
                to = {in(0, W - 1), in(0, H - 1)};
            painter.Line(at, to);
            plain.Line(at, to);
            at = to;
        }
        // After each shape: a pixel left out is often drawn again by the next one.
        if (painter.Picture() != plain.Picture()) {
            ASSERT_EQ(firstDifference(painter.Picture(), plain.Picture()), "") << "after shape " << i;
        }
    }
    EXPECT_GT(lit(plain.Picture()), W * H / 4);
}

TEST(PathPictureTest, AnyShortStepAndSquareGivesThePlainPixels) {
    // Every step of up to 16 pixels each way from points inside and outside the picture, and every
    // square of those sizes across the whole picture and its border.
    constexpr int W = 24, H = 20;
    for (int fx : {-3, 0, 5, 11, 23, 26})
        for (int fy : {-2, 0, 7, 19, 21}) {
            TQtPathPainter painter;
            painter.Resize(W, H);
            TPlainPainter plain(W, H);
            for (int dx = -16; dx <= 16; ++dx)
                for (int dy = -16; dy <= 16; ++dy) {
                    const uint32_t color = (dx + dy) % 2 ? clGreen : clRed;
                    painter.SetPen(color);
                    plain.SetPen(color);
                    painter.Line({fx, fy}, {fx + dx, fy + dy});
                    plain.Line({fx, fy}, {fx + dx, fy + dy});
                }
            ASSERT_EQ(firstDifference(painter.Picture(), plain.Picture()), "") << "from " << fx << "," << fy;
        }
    for (int half = 1; half <= 5; ++half)
        for (int y = -half - 1; y <= H + half; ++y) {
            TQtPathPainter painter;
            painter.Resize(W, H);
            TPlainPainter plain(W, H);
            for (int x = -half - 1; x <= W + half; x += 3) {
                painter.Square({x, y}, half);
                plain.Square({x, y}, half);
            }
            ASSERT_EQ(firstDifference(painter.Picture(), plain.Picture()), "") << half << " at row " << y;
        }
}

class PathPicture : public ::testing::Test {
protected:
    bool compile(const std::string &program) {
        folder.Write("Jobs/prog.iso", program);
        return path.Compile(folder.File("Jobs/prog.iso"));
    }
    // The compiled program seen whole, then zoomed in and out: both painters give one picture.
    void expectThePlainPicture(int width, int height) {
        path.FitView(width, height - 40);
        for (int zoom : {0, 1, 4, 9, -2}) {
            path.ZoomReset();
            for (int i = 0; i < zoom; ++i)
                path.ZoomIn();
            for (int i = 0; i > zoom; --i)
                path.ZoomOut();
            TQtPathPainter painter;
            painter.Resize(width, height);
            path.Paint(painter, width, height);
            TPlainPainter plain(width, height);
            path.Paint(plain, width, height);
            EXPECT_EQ(firstDifference(painter.Picture(), plain.Picture()), "") << "zoom " << zoom;
            if (zoom <= 4) {
                EXPECT_GT(lit(plain.Picture()), 0) << "zoom " << zoom;
            }
        }
    }

    TCompileOptionsGuard options;
    TTempFolder folder;
    TIsoPath path;
};

// Parts of 0.2 inch, lines and an arc with a lead-in and offset, joined by rapid moves.
std::string parts(int count, int pitch) {
    std::string text = "H1=0.005\nG92X0Y0\nG90\n";
    for (int k = 0; k < count; ++k) {
        const auto inch = [](int thousandths) { return std::to_string(thousandths / 1000.0); };
        const int ox = (k % 20) * pitch, oy = (k / 20) * pitch;
        text += "G41H1G01X" + inch(ox + 100) + "Y" + inch(oy + 100) + "\n";
        text += "G01X" + inch(ox + 300) + "\nG01Y" + inch(oy + 250) + "\n";
        text += "G03X" + inch(ox + 250) + "Y" + inch(oy + 300) + "I-.05J0\n";
        text += "G01X" + inch(ox + 100) + "\nG01Y" + inch(oy + 100) + "\nG40\n";
        text += "G00X" + inch(((k + 1) % 20) * pitch) + "Y" + inch(((k + 1) / 20) * pitch) + "\n";
    }
    return text + "M02\n";
}

TEST_F(PathPicture, AProgramOfManyPartsIsDrawnAsShapeByShape) {
    ASSERT_TRUE(compile(parts(200, 500)));
    ASSERT_GT(path.GetCutList().Count(), 5'000);
    expectThePlainPicture(430, 292);
    // Parts far apart: long rapid moves and steps of many pixels.
    ASSERT_TRUE(compile(parts(30, 4000)));
    expectThePlainPicture(300, 200);
}

TEST_F(PathPicture, ArcsStopsAndATaperAreDrawnAsShapeByShape) {
    SetTaperPar({0, 10000, 50000, 60000, 0, 14});
    ASSERT_TRUE(compile("G92X0Y0\nG01X.1\nG03X.3Y0I.1J0\nM00\nG02X.5Y0I.1J0\nG00X0Y.5\nG01Y.1\nM01\n"
                        "G01X.05Y.05\nM02\n"));
    expectThePlainPicture(300, 200);
    // Tapered: the upper path apart from the lower one, in red.
    ASSERT_TRUE(compile("H1=0.005\nG92X0Y0\nG51A1.\nG41H1\nG01X.4\nG03X.5Y.1I0J.1\nG01Y.4\nG40\nG50\n"
                        "G01X0Y0\nM02\n"));
    expectThePlainPicture(300, 200);
}

} // namespace
