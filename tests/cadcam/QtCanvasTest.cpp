#include "cadcam/QtCanvas.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cadcam/DrawBox.h"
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

// A curve is painted by shortcuts where it lies wholly inside the image and with clipping where it
// crosses an edge: moved across any edge, it keeps every pixel that stays in the image.
TEST(QtCanvas, ACurveMovedAcrossTheImagesEdgeKeepsItsPixels) {
    constexpr int Size = 300;
    struct TFigure {
        const char *Name;
        int W, H;
        bool IsArc;
        int X3, Y3, X4, Y4; // arc ends, relative to the box
    };
    const TFigure figures[] = {
        {"circle", 40, 40, false, 0, 0, 0, 0},
        {"odd ellipse", 41, 27, false, 0, 0, 0, 0},
        {"small circle", 7, 7, false, 0, 0, 0, 0},
        {"large ellipse", 200, 120, false, 0, 0, 0, 0},
        {"quarter arc", 60, 60, true, 60, 30, 30, 0},
        {"three-quarter arc", 60, 60, true, 30, 0, 60, 30},
        {"arc across the axes", 60, 60, true, 0, 10, 60, 50},
        {"odd elliptic arc", 51, 33, true, 0, 20, 51, 10},
        {"large arc", 180, 180, true, 0, 90, 180, 60},
    };
    auto paint = [](TQtCanvas &canvas, const TFigure &f, int x, int y, int mode) {
        canvas.Pen.Mode = mode;
        canvas.Pen.Color = 0x40C080;
        canvas.Brush.Style = bsClear;
        if (f.IsArc)
            canvas.Arc(x, y, x + f.W, y + f.H, x + f.X3, y + f.Y3, x + f.X4, y + f.Y4);
        else
            canvas.Ellipse(x, y, x + f.W, y + f.H);
    };
    for (const TFigure &f : figures)
        for (int mode : {pmCopy, pmXor}) {
            SCOPED_TRACE(std::string(f.Name) + (mode == pmXor ? " xor" : " copy"));
            TQtCanvas inside(Size, Size);
            const QPoint at((Size - f.W) / 2, (Size - f.H) / 2);
            paint(inside, f, at.x(), at.y(), mode);
            // Across the top left corner, then the bottom right one.
            for (const QPoint moved :
                 {QPoint(-f.W / 4, -f.H / 4), QPoint(Size - 3 * f.W / 4, Size - 3 * f.H / 4)}) {
                TQtCanvas across(Size, Size);
                paint(across, f, moved.x(), moved.y(), mode);
                int compared = 0, lit = 0, differ = 0;
                for (int y = 0; y < Size; ++y)
                    for (int x = 0; x < Size; ++x) {
                        const QPoint in = QPoint(x, y) - moved + at;
                        if (!inside.Image().valid(in))
                            continue;
                        ++compared;
                        lit += across.Image().pixel(x, y) != QtColorOf(clBlack);
                        differ += across.Image().pixel(x, y) != inside.Image().pixel(in);
                    }
                EXPECT_EQ(differ, 0) << "moved to " << moved.x() << "," << moved.y();
                EXPECT_GT(lit, 0);
                EXPECT_GT(compared, Size * Size / 4);
            }
        }
}

// A patterned line that starts outside the image keeps its dashes where they were: the steps
// outside are skipped with the pattern moved on as if they had been drawn.
TEST(QtCanvas, APatternedLineFromOutsideTheImageKeepsItsDashes) {
    constexpr int Size = 200;
    const struct {
        int X0, Y0, X1, Y1;
    } lines[] = {{20, 30, 180, 70}, {30, 20, 60, 190}, {180, 150, 10, 40}, {100, 10, 100, 190}};
    for (uint8_t style : {psDash, psDot, psDashDot, psDashDotDot})
        for (const auto &l : lines) {
            SCOPED_TRACE("style " + std::to_string(style) + " from " + std::to_string(l.X0) + "," +
                         std::to_string(l.Y0));
            auto paint = [&](TQtCanvas &canvas, QPoint by) {
                canvas.Pen.Style = style;
                canvas.Pen.Color = clYellow;
                canvas.MoveTo(l.X0 + by.x(), l.Y0 + by.y());
                canvas.LineTo(l.X1 + by.x(), l.Y1 + by.y());
            };
            TQtCanvas inside(Size, Size);
            paint(inside, QPoint(0, 0));
            // Moved so that its first third or so lies beyond the left or top edge.
            const QPoint by(-std::min(l.X0, l.X1) - std::abs(l.X1 - l.X0) / 3,
                            -std::min(l.Y0, l.Y1) - std::abs(l.Y1 - l.Y0) / 3);
            TQtCanvas across(Size, Size);
            paint(across, by);
            int lit = 0, differ = 0;
            for (int y = 0; y < Size; ++y)
                for (int x = 0; x < Size; ++x) {
                    const QPoint in = QPoint(x, y) - by;
                    if (!inside.Image().valid(in))
                        continue;
                    lit += across.Image().pixel(x, y) != QtColorOf(clBlack);
                    differ += across.Image().pixel(x, y) != inside.Image().pixel(in);
                }
            EXPECT_EQ(differ, 0);
            EXPECT_GT(lit, 10);
        }
}

// The origin's letters are painted on the image as it is, whatever brush an earlier paint left:
// a circle's centre mark leaves it solid in the circle's colour, and the next repaint starts with
// the origin.
TEST(QtCanvas, TheOriginsLettersHaveNoBackWhateverBrushWasLeft) {
    TQtCanvas canvas(400, 300);
    TVexa v;
    v.Canvas = &canvas;
    v.Init(300, 400);
    const TColor brushes[] = {clWhite, clAqua, 0x8040C0};
    for (TColor brush : brushes) {
        SCOPED_TRACE(brush);
        canvas.Clear();
        canvas.Brush.Style = bsSolid;
        canvas.Brush.Color = brush;
        v.Draw->DrawOrigin(canvas, pmCopy);
        int ox = 0, oy = 0;
        WorldToScreen(ox, oy, v.Draw->View, 0.0, 0.0);
        // Around the three letters (from above "y" to below "o"), clear of the arrows' lines.
        int backs = 0, letters = 0;
        for (int y = oy - 40; y <= oy + 14; ++y)
            for (int x = ox - 8; x <= ox + 40; ++x) {
                const QRgb p = canvas.Image().pixel(x, y);
                backs += p == QtColorOf(brush) && brush != clWhite;
                // White letters, their edges grey; the arrows are coloured.
                letters += p != QtColorOf(clBlack) && qRed(p) == qGreen(p) && qGreen(p) == qBlue(p);
            }
        EXPECT_EQ(backs, 0);
        EXPECT_GT(letters, 10); // the letters are there
        // Nothing of a white back either: far more of the box stays black than the letters take.
        int black = 0;
        for (int y = oy - 36; y <= oy - 26; ++y)
            for (int x = ox + 6; x <= ox + 16; ++x)
                black += canvas.Image().pixel(x, y) == QtColorOf(clBlack);
        EXPECT_GT(black, 60);
    }
}

namespace {

std::vector<QPoint> pixelsOf(const QImage &image, TColor color) {
    std::vector<QPoint> found;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == QtColorOf(color))
                found.emplace_back(x, y);
    return found;
}

int chebyshev(QPoint a, QPoint b) {
    return std::max(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()));
}

QPoint nearestOf(const std::vector<QPoint> &pixels, QPoint to) {
    return *std::min_element(pixels.begin(), pixels.end(),
                             [&](QPoint a, QPoint b) { return chebyshev(a, to) < chebyshev(b, to); });
}

} // namespace

// Lines in lime meet arcs and circles in yellow at the listed points: at every scale the line's end
// pixel has a curve pixel beside it (within one pixel), and no curve pixel strays from the true
// circle on the screen by more than its box's rounding to whole pixels and the raster's own step.
TEST(QtCanvas, ArcsAndCirclesMeetTheirLinesWithinOnePixel) {
    struct TCurve {
        double Cx, Cy, R;
        bool Whole;
        double Sx = 0, Sy = 0, Ex = 0, Ey = 0;
    };
    const struct {
        const char *Name;
        int OffX, OffY;
        std::vector<std::array<double, 4>> Lines;
        TCurve Curve;
        std::vector<std::array<double, 2>> Meets;
    } figures[] = {
        {"fillet R2 of a corner",
         39,
         9,
         {{40, 0, 40, 8}, {38, 10, 0, 10}},
         {38, 8, 2, false, 40, 8, 38, 10},
         {{40, 8}, {38, 10}}},
        {"slot end below its centre",
         0,
         0,
         {{-3, 10, -3, 0}, {3, 0, 3, 10}},
         {0, 0, 3, false, -3, 0, 3, 0},
         {{-3, 0}, {3, 0}}},
        {"circle between four tangents",
         0,
         0,
         {{5, -8, 5, 0}, {-5, 0, -5, 8}, {0, -5, -8, -5}, {0, 5, 8, 5}},
         {0, 0, 5, true},
         {{5, 0}, {-5, 0}, {0, -5}, {0, 5}}},
    };
    TQtCanvas canvas(900, 700);
    for (const auto &f : figures)
        for (double scale : {2.5, 6.0, 11.3, 25.0}) {
            SCOPED_TRACE(std::string(f.Name) + " at scale " + std::to_string(scale));
            TVexa v;
            v.Canvas = &canvas;
            v.Init(700, 900);
            v.Draw->SetColor(clLime);
            for (const auto &l : f.Lines)
                v.Draw->AddLine(0, l[0], l[1], l[2], l[3]);
            v.Draw->SetColor(clYellow);
            const TCurve &c = f.Curve;
            if (c.Whole)
                v.Draw->AddCircle(c.Cx, c.Cy, c.R);
            else
                v.Draw->AddArc(c.Sx, c.Sy, c.Ex, c.Ey, c.Cx, c.Cy, c.R);
            TViewInfo &view = v.Draw->View;
            view.Scale = scale, view.OrgX = 450, view.OrgY = 350, view.OffX = f.OffX, view.OffY = f.OffY;
            canvas.Clear();
            canvas.Brush.Style = bsClear; // the origin's letters without a back
            v.Redraw();
            const QImage &image = canvas.Image();
            if (qEnvironmentVariableIsSet("CANVAS_DUMP"))
                image.save(QString("/tmp/canvas-x/meet-%1-%2.png").arg(f.OffX).arg(scale));
            const std::vector<QPoint> lines = pixelsOf(image, clLime), curve = pixelsOf(image, clYellow);
            ASSERT_FALSE(lines.empty());
            ASSERT_FALSE(curve.empty());
            for (const auto &m : f.Meets) {
                int sx = 0, sy = 0;
                WorldToScreen(sx, sy, view, m[0], m[1]);
                const QPoint lineEnd = nearestOf(lines, QPoint(sx, sy));
                EXPECT_LE(chebyshev(nearestOf(curve, lineEnd), lineEnd), 1)
                    << "line ends at " << lineEnd.x() << "," << lineEnd.y();
            }
            // The true circle: its centre and radius in screen units, unrounded.
            const double cx = view.OrgX + (c.Cx - view.OffX) * scale,
                         cy = view.OrgY - (c.Cy - view.OffY) * scale;
            for (QPoint p : curve) {
                const double d = std::hypot(p.x() - cx, p.y() - cy);
                if (d > 3) { // the centre mark
                    EXPECT_LE(std::abs(d - c.R * scale), 1.5) << "at " << p.x() << "," << p.y();
                }
            }
        }
}

TEST(QtDrawDialogs, FileFiltersListEachKindInBothLetterCases) {
    EXPECT_EQ(QtNameFilters("VXA Files  (*.vxa)|*.VXA|DXF Files  (*.dxf)|*.DXF"),
              (QStringList{"VXA Files (*.VXA *.vxa)", "DXF Files (*.DXF *.dxf)"}));
    EXPECT_EQ(QtNameFilters("Iso Files  (*.ISO)|*.ISO;*.NC"),
              (QStringList{"Iso Files (*.ISO *.iso *.NC *.nc)"}));
    EXPECT_TRUE(QtNameFilters("").isEmpty());
    EXPECT_TRUE(QtNameFilters("only a description").isEmpty());
}

namespace {

// Runs Act on the first dialog of the kind shown once the event loop turns (inside its exec).
template <class Dialog> void whenShown(std::function<void(Dialog &)> act) {
    QTimer::singleShot(0, [act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<Dialog *>(w); d && d->isVisible()) {
                act(*d);
                return;
            }
    });
}

} // namespace

TEST(QtDrawDialogs, ThreeWayQuestionAnswersTheButtonPressed) {
    TQtDrawDialogs dialogs(nullptr, nullptr);
    using A = TDrawDialogs::TAnswer;
    const struct {
        QMessageBox::StandardButton Button;
        A Answer;
    } cases[] = {{QMessageBox::Yes, A::Yes}, {QMessageBox::No, A::No}, {QMessageBox::Cancel, A::Cancel}};
    for (const auto &c : cases) {
        QString shown;
        whenShown<QMessageBox>([&](QMessageBox &box) {
            shown = box.text();
            box.button(c.Button)->click();
        });
        EXPECT_EQ(dialogs.AskYesNoCancel("File has been changed, should save?"), c.Answer);
        EXPECT_EQ(shown, "File has been changed, should save?");
    }
}

TEST(QtDrawDialogs, SaveDialogGivesTheFileWithItsDefaultExtensionAndTheFilterChosen) {
    QTemporaryDir dir;
    TQtDrawDialogs dialogs(nullptr, nullptr);
    TDrawDialogs::TFileRequest request;
    request.Filter = "VXA Files  (*.vxa)|*.VXA|DXF Files  (*.dxf)|*.DXF";
    request.DefaultExt = "VXA";
    request.FilterIndex = 2;
    request.Folder = dir.path().toStdString();
    QString filterShown;
    QString folderShown;
    whenShown<QFileDialog>([&](QFileDialog &d) {
        filterShown = d.selectedNameFilter();
        folderShown = d.directory().path();
        d.selectFile(dir.filePath("part"));
        QMetaObject::invokeMethod(&d, "accept");
    });
    ASSERT_TRUE(dialogs.SaveFileDialog(request));
    EXPECT_EQ(filterShown, "DXF Files (*.DXF *.dxf)");
    EXPECT_EQ(folderShown, dir.path());
    EXPECT_EQ(request.FileName, dir.filePath("part.VXA").toStdString());
    EXPECT_EQ(request.FilterIndex, 2);

    whenShown<QFileDialog>([](QFileDialog &d) { d.reject(); });
    EXPECT_FALSE(dialogs.OpenFileDialog(request));
}

TEST(QtDrawDialogs, PointerShapesOfTheDrawingBox) {
    QWidget box;
    TQtDrawDialogs dialogs(nullptr, &box);
    dialogs.SetCursorShape(TDrawDialogs::crNone);
    EXPECT_EQ(box.cursor().shape(), Qt::BlankCursor);
    // The three view pointers are pictures of their own, each a different one.
    std::vector<QImage> pictures;
    for (int shape : {TDrawDialogs::crZoomIn, TDrawDialogs::crZoomOut, TDrawDialogs::crPan}) {
        dialogs.SetCursorShape(shape);
        EXPECT_EQ(box.cursor().shape(), Qt::BitmapCursor);
        pictures.push_back(box.cursor().pixmap().toImage());
        EXPECT_FALSE(pictures.back().isNull());
    }
    EXPECT_NE(pictures[0], pictures[1]);
    EXPECT_NE(pictures[0], pictures[2]);
    EXPECT_NE(pictures[1], pictures[2]);
    dialogs.SetCursorShape(TDrawDialogs::crDefault);
    EXPECT_EQ(box.cursor().shape(), Qt::ArrowCursor);
}

TEST(DrawBox, OnlyAResizeOrAnAskedRepaintRedrawsTheImage) {
    TDrawBox box;
    int redraws = 0;
    box.OnRedraw = [&] {
        ++redraws;
        box.Canvas.Pen.Color = clWhite;
        box.Canvas.MoveTo(0, 0);
        box.Canvas.LineTo(10, 0);
    };
    box.resize(120, 80);
    box.show();
    QApplication::processEvents();
    EXPECT_EQ(box.Canvas.Image().size(), QSize(120, 80));
    const int afterShow = redraws;
    EXPECT_GE(afterShow, 1);

    box.update(); // an exposed box is only copied from the image
    box.repaint();
    EXPECT_EQ(redraws, afterShow);

    // A band left on the image goes with the next asked repaint.
    box.Canvas.Pen.Mode = pmXor;
    box.Canvas.Pen.Color = clLime;
    box.Canvas.MoveTo(5, 40);
    box.Canvas.LineTo(100, 40);
    box.Repaint();
    EXPECT_EQ(redraws, afterShow + 1);
    EXPECT_EQ(box.Canvas.Image().pixel(50, 40), qRgb(0, 0, 0));
    EXPECT_EQ(box.Canvas.Image().pixel(5, 0), qRgb(255, 255, 255));
}
