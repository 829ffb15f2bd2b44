#include "cadcam/QtCanvas.h"

#include <gtest/gtest.h>

#include <functional>

#include "cadcam/QtDrawDialogs.h"
#include "cadcam/VexaUnit.h"

namespace {

bool sameBytes(const QImage &a, const QImage &b) {
    return a.size() == b.size() && a.format() == b.format() &&
           std::equal(a.constBits(), a.constBits() + a.sizeInBytes(), b.constBits());
}

} // namespace

TEST(QtCanvas, CopyModeTakesThePlatformColoursAndTheBackgroundIsBlack) {
    TQtCanvas canvas(40, 30);
    EXPECT_EQ(canvas.Image().pixel(5, 5), qRgb(0, 0, 0));
    canvas.Pen.Color = clRed; // 0x0000FF: red in the low byte
    canvas.Pen.Mode = pmCopy;
    canvas.MoveTo(2, 10);
    canvas.LineTo(30, 10);
    EXPECT_EQ(canvas.Image().pixel(15, 10), qRgb(255, 0, 0));
    canvas.Brush.Color = 0xFF8040;
    canvas.FillRect(0, 20, 10, 30);
    EXPECT_EQ(canvas.Image().pixel(5, 25), qRgb(0x40, 0x80, 0xFF));
    EXPECT_EQ(canvas.Image().pixel(10, 25), qRgb(0, 0, 0)); // the right edge is left out
}

// Every figure of the band is drawn once over a painted drawing and once more: the first draw
// shows, the second leaves the image as it was, byte for byte.
TEST(QtCanvas, ABandDrawnTwiceInXorLeavesTheImageAsItWas) {
    TQtCanvas canvas(800, 600);
    TVexa v;
    v.Canvas = &canvas;
    v.Init(600, 800);
    v.Draw->AddLine(0, -40, -30, 40, 30);
    v.Draw->AddCircle(10, 5, 20);
    v.Draw->AddArc(30, 0, 0, 30, 0, 0, 30);
    v.Redraw();
    const struct {
        const char *Name;
        std::function<void(TVexa &)> Setup;
    } cases[] = {
        {"line",
         [](TVexa &t) {
             t.Command = cmLine, t.P0 = {-10, -10}, t.P1 = {25, 18};
         }},
        {"window",
         [](TVexa &t) {
             t.Command = cmNone, t.P0 = {-20, -5}, t.P1 = {15, 22}, t.P2 = {15, -5}, t.P3 = {-20, 22};
         }},
        {"circle",
         [](TVexa &t) {
             t.Command = cmCircle, t.P0 = {-5, 25}, t.P1 = {25, -5};
         }},
        {"arc",
         [](TVexa &t) {
             t.Command = cmArc, t.ArcType = 1, t.P0 = {-12, 12}, t.P1 = {12, -12}, t.P2 = {12, 0},
             t.P3 = {-3, -10};
         }},
        {"rectangle",
         [](TVexa &t) {
             t.Command = cmRect, t.RectType = 1, t.P0 = {0, 0}, t.P1 = {20, 10}, t.P2 = {20, 0},
             t.P3 = {0, 10};
         }},
        {"polygon",
         [](TVexa &t) {
             t.Command = cmPolygon, t.P0 = {3, 3}, t.P1 = {3, 30};
         }},
        {"centre mark",
         [](TVexa &t) {
             t.Command = cmCenterMark, t.P0 = {-25, 0}, t.P1 = {25, 0}, t.P2 = {0, -25}, t.P3 = {0, 25};
         }},
    };
    const QImage drawing = canvas.Image().copy();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Setup(v);
        v.PreviewOn = 1;
        v.EraseSkip = 1;
        v.DrawPreview(v.P0, v.P1, pmXor);
        EXPECT_FALSE(sameBytes(canvas.Image(), drawing));
        v.DrawPreview(v.P0, v.P1, pmXor);
        EXPECT_TRUE(sameBytes(canvas.Image(), drawing));
    }
    EXPECT_EQ(v.NodeCount(), 3); // a band makes nothing

    // The pick mark and the snap mark as well.
    uint8_t shown = 1;
    DrawPickMark(canvas, v.Draw->View, pmXor, shown, 7, 2, 2);
    DrawSnapMark(canvas, v.Draw->View, pmXor, 7, 2, 2);
    EXPECT_FALSE(sameBytes(canvas.Image(), drawing));
    DrawSnapMark(canvas, v.Draw->View, pmXor, 7, 2, 2);
    DrawPickMark(canvas, v.Draw->View, pmXor, shown, 7, 2, 2);
    EXPECT_TRUE(sameBytes(canvas.Image(), drawing));
}

TEST(QtDrawDialogs, FileFiltersListEachKindInBothLetterCases) {
    EXPECT_EQ(QtNameFilters("VXA Files  (*.vxa)|*.VXA|DXF Files  (*.dxf)|*.DXF"),
              (QStringList{"VXA Files (*.VXA *.vxa)", "DXF Files (*.DXF *.dxf)"}));
    EXPECT_EQ(QtNameFilters("Iso Files  (*.ISO)|*.ISO;*.NC"),
              (QStringList{"Iso Files (*.ISO *.iso *.NC *.nc)"}));
    EXPECT_TRUE(QtNameFilters("").isEmpty());
    EXPECT_TRUE(QtNameFilters("only a description").isEmpty());
}
