// The File page's Graph sub-page: what a simulation step shows, the speed, the preview's load, zoom
// and window zoom, the automatic stepping on the 50 ms timer, the program lists that a click cannot
// move, and the hand-over of a program to the Run page.
#include "mainwindow/MainFrmFixture.h"

#include "cutting/IsoPath.h"
#include "mainwindow/frame/ElideLabel.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/ProgramListModel.h"

#include <QGroupBox>
#include <QImage>
#include <QListView>
#include <QListWidget>
#include <QToolButton>

namespace {

// Ten lines with four cutting moves round a 0.5 inch square, the offset switched on by G41 and off
// by G40. The row count of 10 checked after a preview load is the count of these lines, so the two
// must change together.
const char *const Square = "(THICKNESS: 1.37795)\nH1=0.005\nG92X0Y0\nG41H1\nG01X0Y0.5\nG01X0.5Y0.5\n"
                           "G01X0.5Y0\nG01X0Y0\nG40\nM02\n";
const char *const Line = "G92X0Y0\nG01X0.2Y0\nG01X0.2Y0.2\nM02\n";
// G77 is the line the tests need refused: the preview load, the Run page and the file dialog are
// each expected to reject this text, although the lines around it are like those in Line.
const char *const Broken = "G92X0Y0\nG01X0.2Y0\nG77\nM02\n";

// The tests drive a real main window through its buttons and action methods, then read the outcome
// back from labels, lists and the preview path. StartGraph opens the page, Program supplies a file
// to load, and TearDown fails a test during which a question came up that it had not expected.
class GraphPageTest : public MainFrmTest {
protected:
    // The ini file is written before Start, and the window is shown before anything is clicked,
    // because a child widget reports isVisible() as false until its whole chain of parents is
    // shown. Sub-page 3 of the File page is the Graph page; the final processEvents lets pending
    // layout and paint events run before the test looks at sizes or drawings.
    void StartGraph() {
        WriteIni(true);
        Start();
        WatchUnexpectedQuestions(unexpected);
        frm->resize(1024, 768);
        frm->show();
        QTest::mouseClick(frm->FileButton, Qt::LeftButton);
        frm->actFileSubButtonClick(3, true);
        QCoreApplication::processEvents();
    }
    // The message after << is evaluated only when the check fails, which means the vector has an
    // entry, so front() is not called on an empty vector.
    void TearDown() override {
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
        MainFrmTest::TearDown();
    }
    // Writes the text into the test's own folder and returns the full path, which is what the load
    // calls take and what the file name panel is later compared with.
    std::string Program(const std::string &name, const std::string &text) {
        folder.Write("Jobs/" + name, text);
        return folder.File("Jobs/" + name);
    }
    // Finds a label by its object name, so a renamed widget shows up here at run time and not when
    // compiling. EXPECT is used because ASSERT cannot return from a function with a result; a
    // missing label therefore fails the test and gives an empty string.
    std::string Text(const char *name) const {
        auto *label = frm->findChild<QLabel *>(QString::fromLatin1(name));
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text().toStdString() : std::string();
    }
    // Gives the zero-based row, or -1 when the list has no current row.
    int Current(QListView *list) const { return list->currentIndex().row(); }

    std::vector<std::string> unexpected;
};

TEST_F(GraphPageTest, EachStepTypeShowsItsText) {
    StartGraph();
    TEparRecord epar{};
    epar.W_Sp = 7;
    epar.I_Max = 12;
    epar.Pul_On = 30;
    epar.P_Ratio = 6;
    epar.Voltage = 2;
    epar.Auxiliary = 1;
    epar.Speed = 9;
    // The step's code travels in the first coordinate and its value in the second. Offsets are in
    // units of 1/25400 inch, so 2540 shows as 0.10000 and 127 as 0.00500, while taper angles are
    // in thousandths of a degree, so -250 shows as -0.250.
    const struct {
        int type, code, value;
        const char *label, *text;
    } cases[] = {
        {18, 41, 2540, "SimRunOffLabel", "G41 H0.10000"},
        {18, 42, 127, "SimRunOffLabel", "G42 H0.00500"},
        {18, 40, 0, "SimRunOffLabel", "G40"},
        {19, 51, 1500, "SimRunTaperLabel", "Taper Left A   1.500"},
        {19, 52, -250, "SimRunTaperLabel", "Taper Right A  -0.250"},
        {19, 50, 0, "SimRunTaperLabel", "Taper off"},
        {7, 5, 0, "SimRunENoLabel", "005"},
        {6, 84, 0, "SimRunPumpLabel", "High"},
        {6, 85, 0, "SimRunPumpLabel", "Low"},
        {99, 0, 0, "SimRunMessPanel", "Simulation end."},
    };
    // The cases share one window and run in table order, so each label keeps the text of its last
    // case. The checks after the loop rely on this: the pump label ends at Low and the offset
    // label at G40.
    for (const auto &c : cases) {
        frm->ShowSimulationStep(c.type, TAxisCoor{c.code, c.value, 0, 0, 0}, epar, 0);
        EXPECT_EQ(Text(c.label), c.text) << c.type << " " << c.code;
    }
    // The E set's values beside its number.
    EXPECT_EQ(Text("SimRunEWspLabel"), "7");
    EXPECT_EQ(Text("SimRunEImaxLabel"), "12");
    EXPECT_EQ(Text("SimRunESpdLabel"), "9");
    // Other codes leave the labels alone; a motion clears the message and shows the position.
    frm->ShowSimulationStep(6, TAxisCoor{82, 0, 0, 0, 0}, epar, 0);
    frm->ShowSimulationStep(18, TAxisCoor{43, 0, 0, 0, 0}, epar, 0);
    EXPECT_EQ(Text("SimRunPumpLabel"), "Low");
    EXPECT_EQ(Text("SimRunOffLabel"), "G40");
    // The message panel still holds the end text from the type 99 case, which is what makes the
    // empty text below a real check. The position 25400, 50800 is one and two inches.
    frm->ShowSimulationStep(10, TAxisCoor{25400, 50800, 0, 0, 0}, epar, 0);
    EXPECT_EQ(Text("SimRunMessPanel"), "");
    EXPECT_EQ(frm->SimRunCoorLabels[0]->Caption(), "   1.00000");
    EXPECT_EQ(frm->SimRunCoorLabels[1]->Caption(), "   2.00000");
}

TEST_F(GraphPageTest, SpeedStaysWithinOneToFourTimes) {
    StartGraph();
    // Six increases are more than the range allows. The tag counts from 0 and the label shows the
    // tag plus one, so the speed stops at tag 3, shown as 4X.
    for (int i = 0; i < 6; ++i)
        frm->actGraphSimRunSpeedInc();
    EXPECT_EQ(frm->GraphSimRunSpeedLabel->text().toStdString(), "SIM Speed : 4X");
    EXPECT_EQ(frm->GraphSimRunSpeedLabelTag, 3);
    // One decrease from the limit must give 3X at once, which shows that the surplus increases
    // were dropped and not counted.
    frm->actGraphSimRunSpeedDec();
    EXPECT_EQ(frm->GraphSimRunSpeedLabel->text().toStdString(), "SIM Speed : 3X");
    for (int i = 0; i < 6; ++i)
        frm->actGraphSimRunSpeedDec();
    EXPECT_EQ(frm->GraphSimRunSpeedLabel->text().toStdString(), "SIM Speed : 1X");
    EXPECT_EQ(frm->GraphSimRunSpeedLabelTag, 0);
}

TEST_F(GraphPageTest, ABadProgramLeavesThePreviousDrawingAndZoomsAreTwoStepsInAndOneOut) {
    StartGraph();
    // Nothing to zoom before a program is there.
    frm->actGraphZoomin();
    frm->actGraphShowWin();
    EXPECT_EQ(frm->BtnGraphShowWinTag, 0);

    const std::string square = Program("square.iso", Square);
    ASSERT_TRUE(frm->LoadPreviewFile(square));
    EXPECT_EQ(frm->GraphFileNamePanel->text().toStdString(), square);
    EXPECT_EQ(frm->SimRunIsoLines->rowCount(), 10);
    EXPECT_EQ(Text("SimRunOffLabel"), "G40");
    EXPECT_EQ(Text("SimRunTaperLabel"), "G50");
    EXPECT_FALSE(frm->GraphFileNamePanel->toolTip().isEmpty());
    // The raw pointer is kept for comparison: a refused load must leave the very same path object
    // in place, not an equal one built again.
    TIsoPath *const shown = frm->PreviewPath.get();
    QCoreApplication::processEvents();
    // The drawing is painted explicitly before the image is taken, so the later comparison is
    // between two finished drawings.
    frm->GraphPaintBoxPaint();
    const QImage before = frm->GraphPaintBoxImage();

    EXPECT_FALSE(frm->LoadPreviewFile(Program("broken.iso", Broken)));
    EXPECT_EQ(frm->PreviewPath.get(), shown);
    EXPECT_EQ(frm->GraphFileNamePanel->text().toStdString(), square);
    EXPECT_TRUE(frm->GraphPaintBoxImage() == before);

    // One zoom step is a factor of 1.4. Zooming in takes two steps, giving 1.96 times the fitted
    // scale, and zooming out takes one back, leaving 1.4 times. The tolerance is relative to the
    // fitted scale because these are computed doubles.
    const double fitted = frm->PreviewPath->View().Scale;
    frm->actGraphZoomin();
    EXPECT_NEAR(frm->PreviewPath->View().Scale, fitted * 1.4 * 1.4, fitted * 1e-9);
    frm->actGraphZoomout();
    EXPECT_NEAR(frm->PreviewPath->View().Scale, fitted * 1.4, fitted * 1e-9);
    frm->actGraphViewAll();
    EXPECT_NEAR(frm->PreviewPath->View().Scale, frm->PreviewPath->View().FitScale, fitted * 1e-9);
    EXPECT_FALSE(frm->GraphPaintBoxImage() == QImage());
}

TEST_F(GraphPageTest, WindowZoomTakesTwoClicksWithABandBetween) {
    StartGraph();
    ASSERT_TRUE(frm->LoadPreviewFile(Program("square.iso", Square)));
    QCoreApplication::processEvents();
    const double fitted = frm->PreviewPath->View().Scale;
    QWidget *box = reinterpret_cast<QWidget *>(frm->GraphPaintBox);
    QTest::mouseClick(frm->BtnGraphShowWin, Qt::LeftButton);
    EXPECT_EQ(box->cursor().shape(), Qt::CrossCursor);
    // Both corners are taken on the mouse press, so the test sends presses without releases. The
    // first press sets the corner at 20, 20 and the move stretches the band to the pointer.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseMove(box, QPoint(120, 100));
    EXPECT_TRUE(frm->GraphRubberBand->isVisible());
    // A QRect built from two points includes both of them, so this band is 101 pixels wide and 81
    // high.
    EXPECT_EQ(frm->GraphRubberBand->geometry(), QRect(QPoint(20, 20), QPoint(120, 100)));
    // A repaint takes the band away; the next move draws it again.
    frm->GraphPaintBoxPaint();
    EXPECT_FALSE(frm->GraphRubberBand->isVisible());
    QTest::mouseMove(box, QPoint(140, 120));
    EXPECT_TRUE(frm->GraphRubberBand->isVisible());
    // The second press completes the window: the band goes, the tag and cursor return to their
    // idle state, and the scale grows because the chosen window is smaller than the page.
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(140, 120));
    EXPECT_FALSE(frm->GraphRubberBand->isVisible());
    EXPECT_EQ(frm->BtnGraphShowWinTag, 0);
    EXPECT_EQ(box->cursor().shape(), Qt::ArrowCursor);
    EXPECT_GT(frm->PreviewPath->View().Scale, fitted);
    // Disarmed: a further press zooms nothing.
    const double zoomed = frm->PreviewPath->View().Scale;
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(150, 150));
    // Exact equality is right here, since a disarmed press must not recompute the scale at all.
    EXPECT_EQ(frm->PreviewPath->View().Scale, zoomed);
}

TEST_F(GraphPageTest, SimulationModeStepsAndRunsOnTheFastTimerToTheEnd) {
    StartGraph();
    ASSERT_TRUE(frm->LoadPreviewFile(Program("square.iso", Square)));
    EXPECT_FALSE(frm->SimRunInfoPanel->isVisible());
    EXPECT_FALSE(frm->BtnGraphSimRunStepFor->isEnabled());

    QTest::mouseClick(frm->BtnGraphSimRun, Qt::LeftButton);
    EXPECT_TRUE(frm->SimRunInfoPanel->isVisible());
    EXPECT_TRUE(frm->GraphSimRunSpeedLabel->isVisible());
    EXPECT_TRUE(frm->BtnGraphSimRunStepFor->isEnabled());
    // Element by element forward; a step back goes back over the element last read.
    frm->actGraphSimRunStepFor();
    frm->actGraphSimRunStepFor();
    frm->actGraphSimRunStepFor();
    // Three steps must have moved past the first line of the program. The tag holds the shown line
    // and the list's current row has to follow it in both directions.
    const int line = frm->SimRunIsoListBoxTag;
    EXPECT_GT(line, 0);
    EXPECT_EQ(Current(frm->SimRunIsoListBox), line);
    frm->actGraphSimRunStepBack();
    frm->actGraphSimRunStepBack();
    EXPECT_LT(frm->SimRunIsoListBoxTag, line);
    EXPECT_EQ(Current(frm->SimRunIsoListBox), frm->SimRunIsoListBoxTag);

    // Continue steps on the 50 ms timer until the end releases it.
    frm->GraphSimRunSpeedLabelTag = 3;
    QTest::mouseClick(frm->BtnGraphSimRunStart, Qt::LeftButton);
    ASSERT_TRUE(frm->BtnGraphSimRunStart->isChecked());
    int ticks = 0;
    // The timer handler is called by hand, so the test does not wait for real time. The limit of
    // 100 turns a run that does not end into a failed check below instead of a hang.
    while (frm->BtnGraphSimRunStart->isChecked() && ticks < 100) {
        frm->TmpTimerTimer();
        ++ticks;
    }
    EXPECT_FALSE(frm->BtnGraphSimRunStart->isChecked());
    // More than three ticks proves that the program is stepped through over several timer calls
    // even at the highest speed.
    EXPECT_GT(ticks, 3);
    EXPECT_EQ(Text("SimRunMessPanel"), "Simulation end.");
    EXPECT_EQ(frm->SimRunCoorBox->title().toStdString(), "Coordinate(G54)");

    // A step button and hiding the page release Continue.
    QTest::mouseClick(frm->BtnGraphSimRunStart, Qt::LeftButton);
    frm->actGraphSimRunStepFor();
    EXPECT_FALSE(frm->BtnGraphSimRunStart->isChecked());
    QTest::mouseClick(frm->BtnGraphSimRunStart, Qt::LeftButton);
    frm->actFileSubButtonClick(2, true);
    EXPECT_FALSE(frm->BtnGraphSimRunStart->isChecked());

    // Leaving simulation mode hides the panel.
    frm->actFileSubButtonClick(3, true);
    QTest::mouseClick(frm->BtnGraphSimRun, Qt::LeftButton);
    EXPECT_FALSE(frm->SimRunInfoPanel->isVisible());
    EXPECT_FALSE(frm->BtnGraphSimRunStart->isEnabled());
}

TEST_F(GraphPageTest, ContinueWithoutAProgramIsReleased) {
    StartGraph();
    QTest::mouseClick(frm->BtnGraphSimRun, Qt::LeftButton);
    QTest::mouseClick(frm->BtnGraphSimRunStart, Qt::LeftButton);
    EXPECT_FALSE(frm->BtnGraphSimRunStart->isChecked());
    // setChecked does not emit clicked, so the button's click handling is passed by and the tick
    // itself meets a pressed Continue with no program. It must return false and release the
    // button.
    frm->BtnGraphSimRunStart->setChecked(true);
    EXPECT_FALSE(frm->GraphSimulationTick());
    EXPECT_FALSE(frm->BtnGraphSimRunStart->isChecked());
}

TEST_F(GraphPageTest, AClickInEitherProgramListDoesNotMoveTheShownLine) {
    StartGraph();
    const std::string square = Program("square.iso", Square);
    ASSERT_TRUE(frm->LoadPreviewFile(square));
    QTest::mouseClick(frm->BtnGraphSimRun, Qt::LeftButton);
    // The last argument is the zero-based line to show, so row 4 becomes current and the click on
    // row 1 has a different row to fail on.
    frm->ShowSimulationStep(10, TAxisCoor{}, TEparRecord{}, 4);
    QCoreApplication::processEvents();
    QListView *sim = frm->SimRunIsoListBox;
    const QRect row1 = sim->visualRect(frm->SimRunIsoLines->index(1));
    ASSERT_TRUE(row1.isValid());
    // The click goes to the viewport because that is the child widget in which an item view
    // receives mouse events and to which visualRect refers.
    QTest::mouseClick(sim->viewport(), Qt::LeftButton, {}, row1.center());
    EXPECT_EQ(Current(sim), 4);

    ASSERT_TRUE(LoadRun(square));
    frm->ShowProgramLine(3);
    frm->RunProgramFile(square); // shows the Run page's list
    ASSERT_TRUE(WaitRunLoaded());
    // The line is set again once the load has finished, so the row checked after the click belongs
    // to the freshly loaded list.
    frm->ShowProgramLine(3);
    QCoreApplication::processEvents();
    QListView *run = frm->IsoDispListBox;
    const QRect row0 = run->visualRect(frm->IsoDispLines->index(0));
    ASSERT_TRUE(row0.isValid());
    QTest::mouseClick(run->viewport(), Qt::LeftButton, {}, row0.center());
    EXPECT_EQ(Current(run), 3);
}

TEST_F(GraphPageTest, CutHandsTheProgramToTheRunPageCutView) {
    StartGraph();
    const std::string line = Program("line.iso", Line);
    ASSERT_TRUE(frm->LoadPreviewFile(line));
    QTest::mouseClick(frm->BtnGraphFileCut, Qt::LeftButton);
    ASSERT_TRUE(WaitRunLoaded());
    // Three page controls have to move together: the main page, the row of sub-buttons and the
    // view inside the Run page. The checked state of the buttons must agree with them.
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("RunWinTabSheet"));
    EXPECT_EQ(frm->SubButtonPageControl->ActivePage(), frm->SubButtonPageControl->Sheet("RunButtonTabSheet"));
    EXPECT_EQ(frm->RunWinPageControl->ActivePage(), frm->RunWinPageControl->Sheet("RunCutTabSheet"));
    EXPECT_TRUE(frm->RunButton->isChecked());
    EXPECT_FALSE(frm->FileButton->isChecked());
    EXPECT_TRUE(frm->RunCutButton->isChecked());
    EXPECT_EQ(frm->RunFileNameLabel->text().toStdString(), line);
    EXPECT_EQ(frm->IsoDispLines->rowCount(), 4);
    EXPECT_EQ(GetCutFile(), line);
    EXPECT_EQ(frm->RecentFiles[0]->toolTip().toStdString(), line);
    EXPECT_TRUE(std::find(warnings.begin(), warnings.end(), "File is wrong!") == warnings.end());
}

TEST_F(GraphPageTest, CutOfAMissingOrBadProgramWarnsAndKeepsThePage) {
    StartGraph();
    frm->RunProgramFile(folder.File("Jobs/none.iso"));
    // A missing file is reported straight away, with no load to wait for. A bad program is
    // reported by the load, so the second half waits before it looks at the warnings.
    EXPECT_EQ(warnings, std::vector<std::string>{"File does not exist!"});
    warnings.clear();
    const std::string broken = Program("broken.iso", std::string("(THICKNESS: 0.7874)\n") + Broken);
    frm->RunProgramFile(broken);
    ASSERT_TRUE(WaitRunLoaded());
    EXPECT_EQ(warnings, std::vector<std::string>{"File is wrong!"});
    // isHidden asks about the widget's own state, so the check does not depend on whether the page
    // around the list is showing.
    EXPECT_FALSE(frm->VisoErrListBox->isHidden());
    EXPECT_GT(frm->VisoErrListBox->count(), 0);
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("FileWinTabSheet"));
}

TEST_F(GraphPageTest, TheEditorsGraphShowsThePreviewFittedToThePage) {
    StartGraph();
    const std::string square = Program("square.iso", Square);
    // The editor's button is the route into the preview here, with no direct load call, so the
    // check on the file name panel proves that the editor passed on its own file.
    frm->OpenInEditor(square, true);
    QTest::mouseClick(frm->findChild<QToolButton *>("BtnEditorDrawGraph"), Qt::LeftButton);
    EXPECT_EQ(frm->FileWinPageControl->ActivePage(), frm->FileWinPageControl->Sheet("FileGraphTabSheet"));
    ASSERT_TRUE(frm->PreviewPath && !frm->PreviewPath->IsEmpty());
    EXPECT_EQ(frm->GraphFileNamePanel->text().toStdString(), square);
    EXPECT_TRUE(warnings.empty());
    // The name panel opens the file in the editor again.
    frm->actGraphFileEdit();
    EXPECT_EQ(frm->FileWinPageControl->ActivePage(), frm->FileWinPageControl->Sheet("FileEditTabSheet"));
}

TEST_F(GraphPageTest, OpeningABadProgramSaysSoAndKeepsTheShownOne) {
    const std::string square = Program("square.iso", Square);
    const std::string broken = Program("broken.iso", Broken);
    std::string chosen;
    WriteIni(true);
    // StartGraph is not used because the file dialog's hook has to be handed to Start. The hook
    // holds chosen by reference, so assigning to it decides what the next dialog returns, and true
    // stands for a file having been picked.
    Start([&chosen](TMainFrm &f) {
        f.RunHooks.RunFileOpenDialog = [&chosen](std::string &name) {
            name = chosen;
            return true;
        };
    });
    WatchUnexpectedQuestions(unexpected);
    chosen = square;
    frm->actGraphFileOpen();
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(frm->GraphFileNamePanel->text().toStdString(), square);
    chosen = broken;
    frm->actGraphFileOpen();
    EXPECT_EQ(warnings, std::vector<std::string>{"File is wrong!"});
    EXPECT_EQ(frm->GraphFileNamePanel->text().toStdString(), square);
}

} // namespace
