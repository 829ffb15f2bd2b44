// Page navigation of the main and sub-buttons, and the screen painter of the compiler object.
#include "mainwindow/MainFrmFixture.h"

#include "mainwindow/frame/InterfaceUnit.h"
#include "mainwindow/frame/QtPathPainter.h"
#include "mainwindow/frame/QtUtil.h"

#include <QSlider>
#include <QImage>
#include <QLabel>

#include <cmath>
#include <QToolButton>

namespace {

// Checks the choice as a pure function, without a window. A pressed button picks its sub-button
// sheet and main page, a released one goes back to pgMainWin with no sub-button sheet, and tags 0,
// 6 and 8 report no change at all.
TEST(InterfaceUnitTest, MainPageChoiceTable) {
    struct TCase {
        int tag;
        bool down;
        TMainPageChoice want;
    };
    // Each expected value lists Changes, SubSheet, MainSheet. NoSheet in one place is a real
    // result: tag 3 opens a main page without sub-buttons, tag 4 sub-buttons without a main page.
    const TCase cases[] = {
        {1, true, {true, sbFile, pgFileWin}},   {2, true, {true, sbMove, pgMoveWin}},
        {3, true, {true, NoSheet, pgSetWin}},   {4, true, {true, sbTest, NoSheet}},
        {5, true, {true, sbVexa, pgVexaWin}},   {7, true, {true, sbRun, pgRunWin}},
        {1, false, {true, NoSheet, pgMainWin}}, {7, false, {true, NoSheet, pgMainWin}},
        {6, true, {false, NoSheet, NoSheet}},   {0, true, {false, NoSheet, NoSheet}},
        {8, false, {false, NoSheet, NoSheet}},
    };
    for (const TCase &c : cases) {
        const TMainPageChoice got = ChooseMainPage(c.tag, c.down);
        EXPECT_EQ(got.Changes, c.want.Changes) << c.tag;
        EXPECT_EQ(got.SubSheet, c.want.SubSheet) << c.tag << c.down;
        EXPECT_EQ(got.MainSheet, c.want.MainSheet) << c.tag << c.down;
    }
}

TEST(InterfaceUnitTest, MoveSheetsAndTrackBarLevels) {
    // The index is the tag. Tags 0 and 4 have no sheet, so the numbering slips by one more after
    // the gap: tag 3 gives sheet 2, but tag 5 gives sheet 3.
    const int sheets[8] = {NoMoveSheet, 0, 1, 2, NoMoveSheet, 3, 4, 5};
    for (int tag = 0; tag < 8; ++tag)
        EXPECT_EQ(MoveSheetOfTag(tag), sheets[tag]) << tag;
    // With 0 as first argument the bar counts backwards, position 0 giving 15 and position 15
    // giving 0; with 1 the position is the level.
    EXPECT_EQ(TrackBarLevel(0, 0), 15);
    EXPECT_EQ(TrackBarLevel(0, 15), 0);
    EXPECT_EQ(TrackBarLevel(1, 4), 4);
}

TEST_F(MainFrmTest, MainButtonsSwitchPagesAndASecondPressGoesHome) {
    WriteIni(false);
    Start();
    QTest::mouseClick(frm->MoveButton, Qt::LeftButton);
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("MoveWinTabSheet"));
    EXPECT_EQ(frm->SubButtonPageControl->ActivePage(),
              frm->SubButtonPageControl->Sheet("MoveButtonTabSheet"));

    // Another button takes over: the first goes up.
    QTest::mouseClick(frm->RunButton, Qt::LeftButton);
    EXPECT_FALSE(frm->MoveButton->isChecked());
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("RunWinTabSheet"));

    // The button is still down, so this click releases it, which is the {7, false} row of the
    // choice table: main page, and no active sub-button sheet.
    QTest::mouseClick(frm->RunButton, Qt::LeftButton);
    EXPECT_FALSE(frm->RunButton->isChecked());
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("MainWinTabSheet"));
    EXPECT_EQ(frm->SubButtonPageControl->ActivePage(), nullptr);
}

TEST_F(MainFrmTest, ACaptionLabelActsLikeItsButton) {
    WriteIni(false);
    Start();
    // The clicks land on the label only; the button's checked state must follow, both down and up
    // again.
    QTest::mouseClick(frm->FileButtonCaption, Qt::LeftButton);
    EXPECT_TRUE(frm->FileButton->isChecked());
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("FileWinTabSheet"));
    QTest::mouseClick(frm->FileButtonCaption, Qt::LeftButton);
    EXPECT_FALSE(frm->FileButton->isChecked());
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("MainWinTabSheet"));
}

// Contrast of two colours as screens are judged (1 to 21).
double Contrast(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &c) {
        // Undoes the sRGB gamma of a channel in 0 to 1: a straight line near black, a power curve
        // above it.
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // Larger over smaller makes the order of the colours irrelevant, and 0.05 keeps black from
    // dividing by zero. White on black gives 1.05 / 0.05 = 21, equal colours give 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(MainFrmTest, DisabledSideBarCaptionsStayReadable) {
    WriteIni(false);
    Start();
    frm->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    // The busy state is what disables the captions measured below.
    frm->SetMoveBusyState(1);
    const QColor panel = WidgetColor(frm->MainButtonPanel);
    for (QLabel *caption : {static_cast<QLabel *>(frm->SetButtonCaption), static_cast<QLabel *>(frm->RunButtonCaption)}) {
        ASSERT_FALSE(caption->isEnabled());
        // The text's strongest pixel against the panel.
        const QImage shot = caption->grab().toImage();
        // Starts at the lowest possible contrast, so a caption that draws no visible text stays at
        // 1 and fails. Smoothed glyph edges blend into the panel, hence the best pixel counts and
        // not an average.
        double best = 1;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                best = std::max(best, Contrast(shot.pixelColor(x, y), panel));
        // 4.5 is the usual WCAG minimum for normal-sized text.
        EXPECT_GE(best, 4.5) << caption->text().toStdString();
    }
    frm->SetMoveBusyState(0);
    EXPECT_TRUE(frm->SetButtonCaption->isEnabled());
}

TEST_F(MainFrmTest, TheTestPageShowsItsSubButtonsOverAnEmptyPageArea) {
    WriteIni(false);
    Start();
    EXPECT_FALSE(frm->TestButton->isEnabled());
    // A disabled button takes no mouse clicks, so the test sets its state in code and calls the
    // page selection itself.
    frm->TestButton->setChecked(true);
    frm->SelectMainPage(4);
    EXPECT_EQ(frm->SubButtonPageControl->ActivePage(),
              frm->SubButtonPageControl->Sheet("TestButtonTabSheet"));
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), nullptr);
}

TEST_F(MainFrmTest, MoveSubButtonsSelectTheirSheetsAndOneStaysDown) {
    WriteIni(false);
    Start();
    QTest::mouseClick(frm->AlignButton, Qt::LeftButton);
    EXPECT_EQ(frm->MoveWinPageControl->ActivePage(), frm->MoveWinPageControl->Sheet("AlignTabSheet"));
    // Unlike the main buttons, selecting the sheet that is already open must neither release its
    // button nor leave the page.
    frm->actMoveSubButtonClickExecute(2, true);
    EXPECT_TRUE(frm->AlignButton->isChecked());
    EXPECT_EQ(frm->MoveWinPageControl->ActivePage(), frm->MoveWinPageControl->Sheet("AlignTabSheet"));
    QTest::mouseClick(frm->LaserTestButton, Qt::LeftButton);
    EXPECT_FALSE(frm->AlignButton->isChecked());
    EXPECT_EQ(frm->MoveWinPageControl->ActivePage(), frm->MoveWinPageControl->Sheet("LaserTestTabSheet"));
}

TEST_F(MainFrmTest, TheMoveSpeedBarAtItsTopGivesLevel15) {
    WriteIni(true);
    Start();
    // A slider signals only a changed value, so it is moved away first; setting 0 on a bar already
    // at 0 would run no handler.
    frm->PrgMoveSpeedTrackBar->setValue(3);
    frm->PrgMoveSpeedTrackBar->setValue(0);
    EXPECT_EQ(frm->MoveSpeedLabel->text(), "15");
    EXPECT_EQ(MachineDriver()->TargetLevel, 15);
}

TEST(QtPathPainterTest, DrawsOnThePictureAndTheOverlaySeparately) {
    TQtPathPainter painter;
    painter.Resize(40, 30);
    painter.SetPen(clRed);
    painter.Line({2, 5}, {30, 5});
    EXPECT_EQ(painter.Picture().pixelColor(10, 5), QColor(255, 0, 0));
    EXPECT_EQ(painter.Picture().pixelColor(10, 6), QColor(0, 0, 0));

    painter.SelectOverlay(true);
    painter.SetPen(clYellow);
    // The size is the distance from centre to edge: the left edge lies at x = 20 - 3 = 17, the
    // pixel checked below.
    painter.Square({20, 20}, 3);
    painter.SelectOverlay(false);
    EXPECT_EQ(painter.Overlay().pixelColor(17, 20), QColor(255, 255, 0));
    EXPECT_EQ(painter.Picture().pixelColor(17, 20), QColor(0, 0, 0));
    painter.ClearOverlay();
    EXPECT_EQ(painter.Overlay().pixelColor(17, 20).alpha(), 0);

    // An arc from the right-hand point counter-clockwise to the top: the upper right quarter.
    painter.FillRect(0, 0, 40, 30, clBlack);
    painter.SetPen(clGreen);
    // Centre, radius, start, end, with y growing downwards. The middle of this quarter is 7.07
    // pixels from the centre each way, about (27, 8). The point (13, 22) lies opposite on the same
    // circle, so an arc drawn the wrong way round would light it.
    painter.Arc({20, 15}, 10, {30, 15}, {20, 5});
    EXPECT_EQ(painter.Picture().pixelColor(27, 8).green(), 255);
    EXPECT_EQ(painter.Picture().pixelColor(13, 22).green(), 0);
}

TEST(QtPathPainterTest, APictureComesBackOnlyIntoAPaintBoxOfItsSize) {
    TQtPathPainter painter;
    painter.Resize(20, 10);
    painter.FillRect(0, 0, 20, 10, clWhite);
    std::vector<uint8_t> stored;
    ASSERT_TRUE(painter.StorePicture(20, 10, stored));
    EXPECT_FALSE(painter.StorePicture(21, 10, stored));
    // Blackened first, so that white can only come from the stored bytes. The refused 21-wide
    // store before it must also have left them usable.
    painter.FillRect(0, 0, 20, 10, clBlack);
    ASSERT_TRUE(painter.DrawPicture(stored));
    EXPECT_EQ(painter.Picture().pixelColor(5, 5), QColor(255, 255, 255));

    painter.Resize(30, 10);
    EXPECT_FALSE(painter.DrawPicture(stored));
    // Data too short to be a picture is refused as well.
    EXPECT_FALSE(painter.DrawPicture({1, 2, 3}));
}

// Counts exact matches only, so a smoothed or half-transparent pixel is not counted.
int Lit(const QImage &image, QRgb colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == colour;
    return count;
}

TEST(QtPathPainterTest, ShortStepsAreSetFromEndToEndAndLongLinesDrawn) {
    TQtPathPainter painter;
    painter.Resize(40, 30);
    const QRgb green = VclColor(clGreen).rgb(), red = VclColor(clRed).rgb();
    painter.SetPen(clGreen);
    const struct {
        // The expected count is the longer of the two distances plus one, as both ends are set:
        // (5, 5) to (8, 6) gives 3 + 1 = 4, (20, 20) to (18, 12) gives 8 + 1 = 9.
        TPixel from, to;
        int pixels; // the step's own pixels
    } steps[] = {
        {{2, 2}, {2, 2}, 1},     // within one pixel
        {{5, 5}, {8, 6}, 4},     // across more than down
        {{20, 20}, {18, 12}, 9}, // down more than across, backwards
    };
    // The steps share no pixel, so the counts simply add up: 1, 5, then 14.
    int total = 0;
    for (const auto &s : steps) {
        painter.Line(s.from, s.to);
        total += s.pixels;
        const QImage &picture = painter.Picture();
        EXPECT_EQ(picture.pixel(s.from.X, s.from.Y), green);
        EXPECT_EQ(picture.pixel(s.to.X, s.to.Y), green);
        EXPECT_EQ(Lit(picture, green), total);
    }
    // Off the picture: nothing, and nothing breaks.
    painter.Line({-3, -3}, {-1, 50});
    // That line keeps x below 0 over its whole length, so the count must stay at 14.
    EXPECT_EQ(Lit(painter.Picture(), green), total);

    // A long line and a dashed one go through the painter, after the set pixels.
    painter.SetPen(clRed);
    painter.Line({0, 28}, {39, 28});
    painter.SetPen(clRed, TPenStyle::Dashed);
    // Spans 7 pixels, x 0 to 6. With the 40 of the solid line, the bounds below ask for at least 3
    // red pixels here and at least one gap.
    painter.Line({0, 25}, {6, 25});
    const QImage &picture = painter.Picture();
    EXPECT_GE(Lit(picture, red), 40 + 3);
    EXPECT_LT(Lit(picture, red), 40 + 7);
    // Rows 25 and 28 lie below the green steps, so a changed count would mean that the painter
    // lost or overwrote pixels set directly.
    EXPECT_EQ(Lit(picture, green), total);

    // The overlay takes its shapes through the painter and keeps the picture as it is.
    painter.SelectOverlay(true);
    painter.SetPen(clYellow);
    // As short as the steps above, but on the overlay; only its presence there is checked, not an
    // exact count.
    painter.Line({10, 10}, {11, 10});
    painter.SelectOverlay(false);
    EXPECT_GT(Lit(painter.Overlay(), VclColor(clYellow).rgb()), 0);
    EXPECT_EQ(Lit(painter.Picture(), VclColor(clYellow).rgb()), 0);
}

} // namespace
