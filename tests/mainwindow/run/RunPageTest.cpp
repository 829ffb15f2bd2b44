// The Run page on the simulated card: loading programs, the resume offer, the cut start with its
// questions and refusals, the fast line cut and the displays.
#include "mainwindow/MainFrmFixture.h"

#include "cutting/CutFileInfo.h"
#include "cutting/CutThread.h"
#include "cutting/IsoAnalyser.h"
#include "cutting/IsoPath.h"
#include "machine/GlobalSettings.h"
#include "machine/MachineState.h"
#include "mainwindow/frame/ElideLabel.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/ProgramListModel.h"
#include "mainwindow/frame/QtUtil.h"
#include "platform/Event.h"
#include "platform/SysUtils.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QTreeView>

#include <cmath>
#include <filesystem>
#include <vector>

namespace {

// Ten text lines, four half-inch sides wound clockwise with the wire offset by H1. The tests rely
// on these numbers: 10 list rows, G92 on row 2 counted from 0, M02 on row 9, a cut length near 2
// inches and a declared height of 1.37795 inch, which is 35 mm.
const char *const Square = "(THICKNESS: 1.37795)\nH1=0.005\nG92X0Y0\nG41H1\nG01X0Y0.5\nG01X0.5Y0.5\n"
                           "G01X0.5Y0\nG01X0Y0\nG40\nM02\n";
// Compiles, but declares no thickness, so a load with the arc-corner switch on must warn about the
// cut height.
const char *const NoHeight = "G92X0Y0\nG01X0.2Y0\nG01X0.2Y0.2\nM02\n";
// The G77 line makes the compile fail. There is no thickness either, so the tests that expect only
// "File is wrong!" put a THICKNESS line in front.
const char *const Broken = "G92X0Y0\nG01X0.2Y0\nG77\nM02\n";

class RunPageTest : public MainFrmTest {
protected:
    // Brings up a window for one test. The ini file is written before Start, and the file dialog
    // hook is set in Start's callback. The hook only notes the call and returns false, so a start
    // that asks for a file loads nothing and no real dialog can block the test.
    void StartRun() {
        WriteIni(true);
        Start([this](TMainFrm &f) {
            f.RunHooks.RunFileOpenDialog = [this](std::string &) {
                calls.push_back("OpenDialog");
                return false;
            };
        });
        // The height detection depends on this switch: with it off, DetectCutHeight gives 0 and a
        // program without a height raises no warning.
        SetArcCornerSwitch(true);
        SetArcIgnore(false); // else every start asks about the optimised path
        // A question no case expects fails the test instead of hanging it.
        auto *watchdog = new QTimer(frm.get());
        // Two seconds leave the answering timers of the cases time to act first. The timer is a
        // child of the window, so it goes away with it and does not outlive a window that a test
        // resets itself.
        watchdog->setInterval(2000);
        QObject::connect(watchdog, &QTimer::timeout, watchdog, [this] {
            if (!frm->SystemDlgFrm->isVisible() || Answering())
                return;
            // The text is noted in bars, where a comparison with the expected questions shows it,
            // and Cancel then lets the call that waits on the bar return.
            bars.push_back("unexpected: " + frm->SystemDlgFrm->MsgLabel->text().toStdString());
            frm->SystemDlgFrm->CancelButtonClick();
        });
        watchdog->start();
    }
    // Writes the text below Jobs and returns the full path, the form in which the window and the
    // settings report it. Writing an existing name again replaces the program, and the name may
    // contain folders.
    std::string Program(const std::string &name, const std::string &text) {
        folder.Write("Jobs/" + name, text);
        return folder.File("Jobs/" + name);
    }
    // Answers every confirm bar that comes up with the next key, noting its text.
    void AnswerBars(std::vector<Qt::Key> keys) {
        // The timer has to be running before the call that raises the bar, because that call does
        // not return until the bar is answered.
        auto *timer = Answerer();
        // The position in the keys lives in the closure, which is why the lambda is mutable: one
        // tick answers at most one bar and the next tick goes on with the next key.
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, keys, next = size_t(0)]() mutable {
            if (!frm->SystemDlgFrm->isVisible())
                return;
            // Read before the key is sent, since the key closes the bar and another question may
            // replace its text.
            bars.push_back(frm->SystemDlgFrm->MsgLabel->text().toStdString());
            // With an empty list the first bar still gets Escape, so an unexpected question is
            // noted in bars and refused instead of waiting.
            QTest::keyClick(frm->SystemDlgFrm, next < keys.size() ? keys[next] : Qt::Key_Escape);
            // After the last key the timer stops, and a further bar is left to the watchdog. It is
            // deleted later because this code runs inside its own signal.
            if (++next >= keys.size()) {
                timer->stop();
                timer->deleteLater();
            }
        });
        timer->start();
    }
    bool CutStarted() const { return frm->RunCutThread != nullptr; }
    // Holds the load worker until the event is set (at the latest when the test ends), so that a
    // compile posted meanwhile waits.
    std::shared_ptr<TEvent> HoldLoadWorker() {
        // The event is shared by the posted job, the caller and the holds list, so it stays valid
        // whichever of them ends last. Call this before the load that is to wait: the job only
        // blocks what is posted after it. The wait is bounded, so a forgotten event cannot block
        // the worker for ever.
        auto release = std::make_shared<TEvent>();
        frm->RunLoadWorker().Post([release] { release->WaitFor(WaitBoundMs); });
        holds.push_back(release);
        return release;
    }
    void TearDown() override {
        // Held workers are released first, otherwise taking the window down could wait for a job
        // that is itself waiting. Setting an event that a test has already set does no harm.
        for (const auto &hold : holds)
            hold->SetEvent();
        // The window may be gone already, as after the loop over the start questions. The cut
        // thread is ended here, while the window and the machine objects it works with still
        // exist.
        if (frm)
            frm->RunCutThread.reset();
        MainFrmTest::TearDown();
    }
    // Gives the text of one axis of a coordinate row, 0 for X and 1 for Y. The captions are inches
    // in ten characters with five decimals, so comparisons must include the leading blanks.
    std::string Readout(const TMainFrm::TReadoutRow &row, int axis) const {
        return row[size_t(axis)]->Caption();
    }

    // Texts of the confirm bars in the order they came up, both the answered ones and those the
    // watchdog closed.
    std::vector<std::string> bars;
    // Events handed out by HoldLoadWorker, kept so that TearDown can release them even when an
    // assertion left the test early.
    std::vector<std::shared_ptr<TEvent>> holds;
};

// Covers the three ways a load treats the cut height: declared in the program, not declared, and
// not looked for because the switch is off.
TEST_F(RunPageTest, LoadingDetectsTheCutHeightCompilesAndShowsTheProgram) {
    StartRun();
    const std::string square = Program("square.iso", Square);
    ASSERT_TRUE(LoadRun(square));
    EXPECT_TRUE(warnings.empty());
    // The declared 1.37795 inch times 25.4 is 35 mm, rounded to the whole number returned here.
    EXPECT_EQ(frm->DetectCutHeight(square), 35);
    EXPECT_EQ(frm->ComboBoxCutHeight->currentIndex(), 20);
    EXPECT_EQ(frm->ComboBoxCutHeight->currentText(), "7.87402 inch");
    EXPECT_EQ(frm->RunFileNameLabel->text().toStdString(), square);
    EXPECT_FALSE(frm->RunFileNameLabel->toolTip().isEmpty());
    EXPECT_EQ(GetCutFile(), square);
    EXPECT_EQ(frm->IsoDispLines->rowCount(), 10);
    // Rows count from 0 and the comment and H1 lines are rows too, so G92 as the third text line
    // is row 2.
    EXPECT_EQ(frm->IsoDispLines->LineText(2), "G92X0Y0");
    EXPECT_FALSE(frm->RunPath->IsEmpty());
    EXPECT_EQ(frm->CutLengthLabel->text(),
              QString::fromStdString(Format("%10.5f in", frm->RunPath->GetCutLength() / 25400)));
    // The sides add up to 4 x 0.5 = 2 inches. The bound of 1.9 leaves room for the offset path,
    // which differs a little from the programmed one. Lengths are in micrometres, 25400 to the
    // inch.
    EXPECT_GT(frm->RunPath->GetCutLength(), 25400 * 1.9);
    EXPECT_FALSE(!frm->CheckBoxPanel->isHidden());
    // Tag 0 means that no resume is offered; a load that finds a resume file sets it to 1.
    EXPECT_EQ(frm->RunCutCheckBoxTag, 0);

    // No declared height: item 20 first, then after the warning item 0.
    const std::string plain = Program("plain.iso", NoHeight);
    ASSERT_TRUE(LoadRun(plain));
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "No cut height in cut file\xEF\xBC\x8Cplease choose then cut height!"});
    EXPECT_EQ(frm->ComboBoxCutHeight->currentIndex(), 0);

    // With the arc-corner switch off nothing is detected and nothing asked.
    frm->ComboBoxCutHeight->setCurrentIndex(7);
    // Row 7 is neither of the rows the detection sets, 20 and 0, so finding it again after the
    // load proves that the box was left alone.
    SetArcCornerSwitch(false);
    warnings.clear();
    EXPECT_EQ(frm->DetectCutHeight(plain), 0);
    ASSERT_TRUE(LoadRun(plain));
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(frm->ComboBoxCutHeight->currentIndex(), 7);
}

// A failed compile must not disturb what is loaded: file name, stored cut file and path all stay.
// The second half checks that Start compiles the remembered file when no path is there.
TEST_F(RunPageTest, AProgramThatFailsKeepsTheLoadedOneAndStartRefusesWithoutOne) {
    StartRun();
    const std::string square = Program("square.iso", Square);
    ASSERT_TRUE(LoadRun(square));
    const TIsoPath *loaded = frm->RunPath.get();
    // The length is copied now, since the path object could be replaced by the load that follows
    // and the pointer would then no longer be valid.
    const double length = loaded->GetCutLength();
    // The THICKNESS line, 20 mm, keeps the missing-height warning away, so that the compile error
    // is the only warning.
    const std::string broken = Program("broken.iso", std::string("(THICKNESS: 0.7874)\n") + Broken);
    warnings.clear();
    EXPECT_FALSE(LoadRun(broken));
    EXPECT_EQ(warnings, std::vector<std::string>{"File is wrong!"});
    EXPECT_EQ(frm->RunFileNameLabel->text().toStdString(), square);
    EXPECT_EQ(GetCutFile(), square);
    EXPECT_EQ(frm->RunPath->GetCutLength(), length);

    // The interrupted program of the last session no longer compiles: Start refuses.
    SetCutFile(broken);
    // An empty path beside a stored file name is the state after a program start: the file is
    // remembered but nothing is compiled yet.
    frm->RunPath = std::make_unique<TIsoPath>();
    warnings.clear();
    frm->actRunCutStartExecute();
    EXPECT_EQ(warnings, std::vector<std::string>{"File is wrong!"});
    EXPECT_FALSE(CutStarted());
    EXPECT_FALSE(folder.Exists("Temp/inter.txt"));
    // A refusal has to leave the buttons as on the idle page, so that the operator can load
    // another file and start again.
    EXPECT_TRUE(frm->RunCutStartButton->isEnabled());
    EXPECT_FALSE(frm->RunCutPauseButton->isEnabled());

    // Without any run file Start opens the file dialog.
    SetCutFile("");
    // With no stored file there is nothing to compile, so the dialog hook is the only call
    // expected. Its false answer ends the start without a warning.
    calls.clear();
    frm->actRunCutStartExecute();
    EXPECT_EQ(calls, std::vector<std::string>{"OpenDialog"});
    EXPECT_FALSE(CutStarted());
}

// Shows the asynchronous load from the outside: what the page blocks while it waits, that the
// motion stop still works, and that queued loads report in the order they were asked for.
TEST_F(RunPageTest, TheCompileRunsOnItsWorkerWhileTheWindowServesTheOperator) {
    StartRun();
    Card()->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    const std::string square = Program("square.iso", Square);
    const std::string broken = Program("broken.iso", std::string("(THICKNESS: 0.7874)\n") + Broken);
    // The worker is held: the compile cannot end until the test lets it.
    const std::shared_ptr<TEvent> release = HoldLoadWorker();
    std::vector<int> results;
    // The callback writes to a local vector by reference, so both loads must have reported before
    // the test ends. The success flag is stored as 1 or 0.
    frm->LoadRunFile(square, [&](bool ok) { results.push_back(ok); });

    // Back at once: the page says it is loading, and nothing can load or start meanwhile.
    EXPECT_TRUE(frm->IsRunFileLoading());
    auto *loading = frm->findChild<QLabel *>("RunLoadingLabel");
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(loading->isHidden());
    EXPECT_EQ(loading->text(), "Loading...");
    // The label names the new file as soon as the load is asked for, before the compile has shown
    // whether it is good.
    EXPECT_EQ(frm->RunFileNameLabel->text().toStdString(), square);
    // The page's load and start controls, and what acts on the program.
    const std::vector<QWidget *> controls{frm->RunCutStartButton,      frm->RunCutFileNameButton,
                                          frm->RecentOpenFileButton,   frm->FastCutLineBtn,
                                          frm->ComboBoxCutHeight,      frm->MoveToStartCutCoorButton,
                                          frm->RunCutGaphZoominButton, frm->RunCutGaphViewAllButton};
    for (QWidget *w : controls)
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(frm->RunPath->IsEmpty());
    // Calls the action directly, past the disabled button, so the refusal during a load is proved
    // for the action itself.
    frm->actRunCutStartExecute();
    EXPECT_FALSE(CutStarted());

    // The motion stop key meanwhile stops a move on the card at once (no clock time passes).
    TWdmDriver &driver = *MachineDriver();
    // One inch along X, long enough to be still under way when the key is pressed.
    ASSERT_TRUE(driver.StartMove(TAxisCoor{25400, 0, 0, 0, 0}, false, false));
    // The key may only be sent once the driver waits on a card that really moves, otherwise the
    // stop could come before the move and prove nothing.
    ASSERT_TRUE(eventually([&] { return driver.Waiting.load() && Card()->IsMoving(); }));
    const uint32_t pressed = GetTickCount();
    QTest::keyClick(frm.get(), Qt::Key_F6, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(Card()->IsMoving());
    // The same tick before and after the key shows that the stop took effect inside the key
    // handling and did not wait for the clock.
    EXPECT_EQ(GetTickCount(), pressed);
    EXPECT_TRUE(driver.WaitUntilIdle(WaitBoundMs));

    // A load asked meanwhile waits for the first one; each result comes in its order.
    frm->LoadRunFile(broken, [&](bool ok) { results.push_back(ok); });
    // The held worker has finished neither load, and asking for the second one must not report the
    // first early.
    EXPECT_TRUE(results.empty());
    release->SetEvent();
    ASSERT_TRUE(TurnUntil([&] { return results.size() == 2; }));
    // 1 for the square and 0 for the broken program. Had the second load overtaken the first, the
    // values would be swapped.
    EXPECT_EQ(results, (std::vector<int>{1, 0}));
    EXPECT_EQ(warnings, std::vector<std::string>{"File is wrong!"});
    // The name returns to the square after the second load failed, because that is the program
    // still held in RunPath.
    EXPECT_EQ(frm->RunFileNameLabel->text().toStdString(), square);
    EXPECT_FALSE(frm->RunPath->IsEmpty());
    EXPECT_FALSE(frm->IsRunFileLoading());
    EXPECT_TRUE(loading->isHidden());
    // The controls come back only when no load is left in the queue, so this is checked after both
    // results.
    for (QWidget *w : controls)
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
}

// Two things can change under a load: the run state of the buttons and the options the compile
// used. The end of the load must respect the first and react to the second.
TEST_F(RunPageTest, ButtonsTheRunStateDisabledStayDisabledAfterALoadAndOptionsChangedDuringItCompileAgain) {
    StartRun();
    const std::string square = Program("square.iso", Square);
    ASSERT_TRUE(LoadRun(square));
    const std::shared_ptr<TEvent> release = HoldLoadWorker();
    const TIsoPath *loaded = nullptr;
    // The callback notes the path the load itself delivered, so that a later recompile can be told
    // apart by its different object.
    frm->LoadRunFile(square, [&](bool) { loaded = frm->RunPath.get(); });
    // The window's state changes meanwhile (cutting: no start, no load).
    frm->SetRunButtons(0);
    // The scale is changed while the load is pending, and the recompile asked for here has to be
    // kept until the load has ended rather than be dropped as not idle.
    SetPathScale(2);
    frm->RecompileRunFile();
    release->SetEvent();
    ASSERT_TRUE(WaitRunLoaded());
    ASSERT_NE(loaded, nullptr);
    EXPECT_NE(frm->RunPath.get(), loaded); // compiled once more after the load
    EXPECT_EQ(frm->CutStateLabel->text(), "Scale ");
    // The end of the load enables only what the run state allows: Start and the file button stay
    // off because of SetRunButtons(0), while the height box, which that state does not block,
    // comes back.
    EXPECT_FALSE(frm->RunCutStartButton->isEnabled());
    EXPECT_FALSE(frm->RunCutFileNameButton->isEnabled());
    EXPECT_TRUE(frm->ComboBoxCutHeight->isEnabled());
}

TEST_F(RunPageTest, TheProgramDrawnOnTheLoadWorkerIsTheOneTheBoxWouldDraw) {
    StartRun();
    const std::string square = Program("square.iso", Square);
    auto *box = frm->findChild<QWidget *>("RunCutPaintBox");
    ASSERT_NE(box, nullptr);
    // The box as it stands, and as a fit and a drawing of the program on the main thread give it.
    const auto shown = [box] { return box->grab().toImage(); };
    // Fits and paints again on the calling thread as the reference picture. The 40 pixels taken
    // off the height must match the fit made by the load, or the pictures would differ in scale.
    const auto drawnHere = [this, box] {
        frm->RunPath->FitView(box->width(), box->height() - 40);
        frm->RunCutPaintBoxPaint();
        return box->grab().toImage();
    };
    // Counts the pixels that are not black. Two empty pictures would be equal as well, so the
    // comparisons need this proof that something was drawn.
    const auto lit = [](const QImage &image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) != qRgb(0, 0, 0);
        return count;
    };
    ASSERT_TRUE(LoadRun(square));
    const QImage loaded = shown();
    EXPECT_GT(lit(loaded), 100);
    // The loaded picture is taken first, because drawnHere fits and repaints the box and would
    // overwrite it.
    EXPECT_EQ(loaded, drawnHere());

    // A box that changes its size during the load fits the program to its new size.
    const std::shared_ptr<TEvent> release = HoldLoadWorker();
    frm->LoadRunFile(square);
    // The resize happens while the worker is held, so the size known when the load was asked for
    // is certainly out of date when the drawing is made.
    box->resize(box->width() + 60, box->height() + 30);
    release->SetEvent();
    ASSERT_TRUE(WaitRunLoaded());
    const QImage resized = shown();
    EXPECT_EQ(resized.size(), box->size());
    EXPECT_GT(lit(resized), 100);
    EXPECT_EQ(resized, drawnHere());
}

TEST_F(RunPageTest, ALongProgramsTextFillsTheListWholeAndAShorterOneReplacesItWhole) {
    StartRun();
    // Two and a half parts of the list's fill, so that it takes several turns.
    std::string text = "G92X0Y0\n";
    // The loop gives 24998 lines, which with the G92 in front and the M02 behind make 25000. Line
    // i lands on row i; X alternates between 0.1 for odd and 0.0 for even i, and Y is i / 10000.
    for (int i = 1; i < 24999; ++i)
        text += Format("G01X%.4fY%.4f\n", i % 2 ? 0.1 : 0.0, i * 0.0001);
    text += "M02\n";
    const std::string longer = Program("long.iso", text);
    ASSERT_TRUE(LoadRun(longer));
    ASSERT_EQ(frm->IsoDispLines->rowCount(), 25000);
    EXPECT_EQ(frm->IsoDispLines->LineText(1), "G01X0.1000Y0.0001");
    // Row 10000 is the first one after a full part of 10000 rows, where a part put in twice or
    // skipped would show: i is even, so X is 0.0000 and Y is 1.0000.
    EXPECT_EQ(frm->IsoDispLines->LineText(10000), "G01X0.0000Y1.0000");
    EXPECT_EQ(frm->IsoDispLines->LineText(24999), "M02");

    ASSERT_TRUE(LoadRun(Program("square.iso", Square)));
    // The shorter text must leave no rows of the long one behind.
    ASSERT_EQ(frm->IsoDispLines->rowCount(), 10);
    EXPECT_EQ(frm->IsoDispLines->LineText(2), "G92X0Y0");
    EXPECT_EQ(frm->IsoDispLines->LineText(9), "M02");
}

// The resume file is found by the program's base name with the extension CUT in ExitCut. Its
// presence at the load decides whether the page offers to continue.
TEST_F(RunPageTest, AProgramWithAResumeFileOffersToContinueFromItsStoredStart) {
    StartRun();
    const std::string square = Program("square.iso", Square);
    folder.Write("ExitCut/square.CUT", "[ExitData]\nLines=3\nRunTime=17\nCutTime=11\n"
                                       "[StartCoor]\nX=127000\nY=-25400\nU=0\nV=0\nZ=2540\n"
                                       "[WireBreak]\nRefX=50800\nRefY=0\nRefU=0\nRefV=0\nRefZ=0\n");
    ASSERT_TRUE(LoadRun(square));
    EXPECT_EQ(frm->RunCutCheckBoxTag, 1);
    EXPECT_TRUE(!frm->CheckBoxPanel->isHidden());
    EXPECT_TRUE(frm->RunCutCheckBox->isChecked());
    EXPECT_EQ(frm->RunCutOptLabel->text(), "Continue cutting");
    // Stored coordinates are micrometres: 127000 / 25400 gives 5 inches, -25400 gives -1, and the
    // 50800 of the wire break gives 2.
    EXPECT_EQ(Readout(frm->CutSmallStartCoor, 0), "   5.00000");
    EXPECT_EQ(Readout(frm->CutSmallStartCoor, 1), "  -1.00000");
    EXPECT_EQ(Readout(frm->CutSmallBPCoor, 0), "   2.00000");
    EXPECT_EQ(frm->CutRunTimeLabel->text(), "17 min");
    EXPECT_EQ(frm->CutNeedTimeLabel->text(), "11 min");

    // Without the resume file the start-coordinate backup is both start and reference point.
    std::filesystem::remove(folder.File("ExitCut/square.CUT"));
    // The file is looked up at each load, so loading the same program again is enough to withdraw
    // the offer.
    ASSERT_TRUE(LoadRun(square));
    EXPECT_EQ(frm->RunCutCheckBoxTag, 0);
    EXPECT_EQ(Readout(frm->CutSmallStartCoor, 0), Readout(frm->CutSmallBPCoor, 0));
    // 100000 / 25400 = 3.93701 inches.
    EXPECT_EQ(Readout(frm->CutSmallStartCoor, 0), "   3.93701"); // the machine stands at X 100000
}

// The plain start without any question, checked by what it leaves behind: files, event log, start
// time, start position and button states.
TEST_F(RunPageTest, AConfirmedStartWritesTheElementFileLogsAndStartsTheThread) {
    StartRun();
    const std::string square = Program("square.iso", Square);
    ASSERT_TRUE(LoadRun(square));
    frm->actRunCutStartExecute();
    ASSERT_TRUE(CutStarted());
    EXPECT_TRUE(bars.empty());
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(folder.Exists("Temp/inter.txt"));
    // The started program is noted in Last.Tmp under LastCut.
    EXPECT_EQ(TIniFile(folder.File("Temp/Last.Tmp")).ReadString("LastCut", "FileName", ""), square);
    const std::vector<std::string> log = GetEventLog();
    ASSERT_FALSE(log.empty());
    // A find from position 0 that returns 0 tests the beginning only; the rest of the entry varies
    // from run to run.
    EXPECT_EQ(log.back().rfind("cut : Start [", 0), 0u) << log.back();
    // Times count in days, so 1.0 / 24 allows one hour of difference.
    EXPECT_NEAR(GetCutStartTime(), Now(), 1.0 / 24);
    EXPECT_EQ(frm->MoveStartPos.X, 100000);
    // The cutting state of the buttons.
    EXPECT_FALSE(frm->RunCutStartButton->isEnabled());
    EXPECT_TRUE(frm->RunCutPauseButton->isEnabled());
    EXPECT_FALSE(frm->RunCutFileNameButton->isEnabled());
    EXPECT_FALSE(frm->MoveButton->isEnabled());
    EXPECT_EQ(Readout(frm->CutSmallStartCoor, 0), "   3.93701");
    EXPECT_EQ(frm->CutThread()->GetStartRecord().X, 100000);
}

TEST_F(RunPageTest, AProgramFolderThatCannotBeWrittenIsSaidSoNotAWrongFile) {
    StartRun();
    const std::string square = Program("square.iso", Square);
    ASSERT_TRUE(LoadRun(square));
    // A plain file named Temp makes every write below it fail, and does so whatever rights the
    // user running the test has.
    std::filesystem::remove_all(folder.File("Temp"));
    folder.Write("Temp", "a file where the folder should be");
    warnings.clear();
    EXPECT_FALSE(LoadRun(square));
    EXPECT_EQ(warnings, std::vector<std::string>{SFolderNotWritable});
    // The program loaded before is kept, but its element file cannot be written either.
    warnings.clear();
    // The path in memory is still good, so the start gets as far as writing the element file and
    // must report the folder, not the program.
    frm->actRunCutStartExecute();
    EXPECT_EQ(warnings, std::vector<std::string>{SFolderNotWritable});
    EXPECT_FALSE(CutStarted());
}

// Runs the start once per row, each with a fresh window, and compares questions, warnings and
// outcome. Escape refuses most starts, but for the changed file it means cutting the loaded
// program and for the consumables it means going on.
TEST_F(RunPageTest, StartQuestionsAndRefusals) {
    // One situation: prepare sets it up after the load, answers are the keys for the expected
    // bars, and the remaining members are what the start must produce. bars and warnings here are
    // the expected texts, not the fixture's lists.
    struct Case {
        const char *what;
        std::function<void()> prepare;
        std::vector<Qt::Key> answers;
        std::vector<std::string> bars;
        std::vector<std::string> warnings;
        bool starts;
    };
    const std::string reverse = "Cut in reverse direction. Confirm start cutting?";
    // The lambdas that capture this reach frm only when they are called, so they act on the window
    // made for their own round.
    const Case cases[] = {
        {"reverse refused", [] { SetCutForward(false); }, {Qt::Key_Escape}, {reverse}, {}, false},
        {"reverse confirmed", [] { SetCutForward(false); }, {Qt::Key_Return}, {reverse}, {}, true},
        {"optimised path refused",
         [] { SetCutInCorner(true); },
         {Qt::Key_Escape},
         {"Current state: Cutin optimize ,Confirm start cutting?"},
         {},
         false},
        {"tilted wire refused",
         [this] { Card()->SetPositionDirect(AxisU, 25400); },
         {Qt::Key_Escape},
         {"UV coordinates:(   1.00000,   0.00000),Whether to cut?"},
         {},
         false},
        {"compensation angle confirmed",
         [] {
             // The 2.5 degrees appear in the question with three decimals, padded to eight
             // characters.
             SetOffAngleOn(true);
             SetOffRotateAngle(2.5);
         },
         {Qt::Key_Return},
         {"Offset Angle for compensation:   2.500,Whether to cut?"},
         {},
         true},
        {"file changed, not reloaded",
         [this] { frm->RunFileNameHint = "2001-01-01 00:00:00"; },
         {Qt::Key_Escape},
         {"File has been changed, Load new file?"},
         {},
         true},
        {"file changed and reloaded",
         [this] { frm->RunFileNameHint = "2001-01-01 00:00:00"; },
         {Qt::Key_Return},
         {"File has been changed, Load new file?"},
         {},
         false},
        {"consumables maintained", // through the Set page's dialog hooks
         [this] {
             // This row sets the hook on the Set page and the next one on the Run page; both must
             // lead to the same question. Return opens the maintenance window instead of starting
             // the cut.
             frm->SetHooks.ExpendableAlarmDue = [] { return true; };
             frm->SetHooks.ShowExpendWin = [this] { calls.push_back("ShowExpendWin"); };
         },
         {Qt::Key_Return},
         {"The machine consumables have been out of service, do they need to be maintained?\xEF\xBC\x9F"},
         {},
         false},
        {"consumables not maintained",
         [this] { frm->RunHooks.ExpendableAlarmDue = [] { return true; }; },
         {Qt::Key_Escape},
         {"The machine consumables have been out of service, do they need to be maintained?\xEF\xBC\x9F"},
         {},
         true},
        {"outside the soft limits",
         [this] { Card()->SetPositionDirect(AxisX, 249000); },
         {},
         {},
         {"Out of travel range!"},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.File("ExitCut")); // a started cut leaves its resume file
        StartRun();
        const std::string square = Program("square.iso", Square);
        ASSERT_TRUE(LoadRun(square));
        // Removes any element file from before, so that finding one after the start can only come
        // from the start itself.
        std::filesystem::remove(folder.File("Temp/inter.txt"));
        warnings.clear();
        calls.clear();
        bars.clear();
        // Prepared after the load and before the start, so the start meets exactly this state and
        // the load is not affected by it.
        c.prepare();
        // Any message number and text will do; they only have to differ from the cleared state
        // checked below.
        frm->CurrentMsg = 5;
        frm->MsgLabel->setText("standing message");
        // Armed for rows without keys too: a bar that should not come up is then noted and
        // refused.
        AnswerBars(c.answers);
        frm->actRunCutStartExecute();
        // A confirmed reload ends the start and loads in the background, which is why that row
        // expects no cut. In the other rows no load is pending here.
        ASSERT_TRUE(WaitRunLoaded()); // the reload
        EXPECT_EQ(bars, c.bars);
        EXPECT_EQ(warnings, c.warnings);
        EXPECT_EQ(CutStarted(), c.starts);
        EXPECT_EQ(folder.Exists("Temp/inter.txt"), c.starts);
        // The button is off exactly when a cut runs, so both outcomes are tested by one
        // comparison.
        EXPECT_EQ(frm->RunCutStartButton->isEnabled(), !c.starts);
        // Every start and every refusal clears the message bar.
        EXPECT_EQ(frm->CurrentMsg, 0);
        EXPECT_TRUE(frm->MsgLabel->text().isEmpty());
        EXPECT_EQ(calls, std::string(c.what) == "consumables maintained"
                             ? std::vector<std::string>{"ShowExpendWin"}
                             : std::vector<std::string>{});
        // The order matters: the cut thread ends before the window it belongs to, then the machine
        // objects and the global settings go, so that the next round starts from nothing.
        frm->RunCutThread.reset();
        frm.reset();
        FreeMachineObjects();
        globaldata::ClearAll();
    }
}

// Uses the same positions that make a fresh start ask or refuse, U at one inch and X at 249000,
// and expects a resumed start to pass over both checks.
TEST_F(RunPageTest, AResumedStartAsksNeitherTheWorkAreaNorTheUVQuestion) {
    StartRun();
    const std::string square = Program("square.iso", Square);
    folder.Write("ExitCut/square.CUT", "[ExitData]\nLines=0\nStep=0\nHoleNum=-1\n[IsoPath]\nArcIgnore=0\n");
    Card()->SetPositionDirect(AxisU, 25400);
    Card()->SetPositionDirect(AxisX, 249000);
    ASSERT_TRUE(LoadRun(square));
    // Without the offer the start would be a fresh one and the checks below would test something
    // else.
    ASSERT_EQ(frm->RunCutCheckBoxTag, 1);
    frm->actRunCutStartExecute();
    EXPECT_TRUE(bars.empty());
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(CutStarted());
    // The offer is used up by the start.
    EXPECT_EQ(frm->RunCutCheckBoxTag, 0);
}

// The line bar is asked twice: a cancel must leave the old resume files and the cut file setting
// alone, and a confirmation replaces them with the generated line program.
TEST_F(RunPageTest, TheFastLineCutLoadsTheLineProgramAndClearsItsResumeFile) {
    StartRun();
    folder.Write("ExitCut/fLine.CUT", "[ExitData]\nLines=3\n");
    // The content does not matter to the test, which only checks that the file is removed together
    // with the CUT file.
    folder.Write("ExitCut/fLine.DAT", std::string(1281, '\0'));
    // The line bar answered with its buttons: cancelled, then 0.5 and -0.25 inches confirmed.
    const auto answerLineBar = [this](bool ok) {
        auto *timer = Answerer();
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, ok] {
            if (!frm->SystemDlgFrm->isVisible())
                return;
            bars.push_back(frm->SystemDlgFrm->MsgLabel->text().toStdString());
            // Both increments are filled in before the button is clicked, because OK takes the
            // values from the edits.
            frm->SystemDlgFrm->XEdit->setText("0.5");
            frm->SystemDlgFrm->YEdit->setText("-0.25");
            if (ok)
                frm->SystemDlgFrm->OkButtonClick();
            else
                frm->SystemDlgFrm->CancelButtonClick();
            // One bar per call: each StartFastLineCut needs its own answer armed beforehand.
            timer->stop();
            timer->deleteLater();
        });
        timer->start();
    };
    answerLineBar(false);
    frm->StartFastLineCut();
    EXPECT_EQ(bars, std::vector<std::string>{"Please input X and Y directions increment"});
    // Still there after the cancel, so the removal belongs to the confirmed path.
    EXPECT_TRUE(folder.Exists("ExitCut/fLine.CUT"));
    EXPECT_TRUE(GetCutFile().empty());

    answerLineBar(true);
    frm->StartFastLineCut();
    ASSERT_TRUE(WaitRunLoaded());
    EXPECT_EQ(bars.size(), 2u);
    EXPECT_FALSE(folder.Exists("ExitCut/fLine.CUT"));
    EXPECT_FALSE(folder.Exists("ExitCut/fLine.DAT"));
    // Compared without regard to case, and by file name only since the folder is the program's own
    // choice.
    EXPECT_TRUE(SameText(ExtractFileName(GetCutFile()), "fLine.iso"));
    EXPECT_FALSE(frm->RunPath->IsEmpty());
    EXPECT_EQ(frm->RunCutCheckBoxTag, 0);
    // The fast cut ends with the program loaded; starting it remains a separate step for the
    // operator.
    EXPECT_FALSE(CutStarted());
}

// The same menu row goes to the Run page or to the editor depending on whether FileButton is
// checked, and in both cases the chosen file moves to the front of the list.
TEST_F(RunPageTest, RecentFilesGoToTheRunPageOrTheEditor) {
    StartRun();
    const std::string a = Program("a.iso", Square), b = Program("b.iso", NoHeight);
    std::vector<std::string> edited;
    frm->RunHooks.EditorLoadFile = [&](const std::string &name) { edited.push_back(name); };
    // The newest entry goes first, so after adding a and then b, row 0 is b and row 1 is a.
    AddRecentFile(a);
    AddRecentFile(b);
    frm->ShowRecentFiles();
    ASSERT_EQ(frm->RecentFiles[1]->text().toStdString(), a);
    ASSERT_EQ(frm->RecentFiles[1]->toolTip().toStdString(), a);
    // Two rows: the unused slots are not shown; the menu pops up below its button.
    const QList<QAction *> rows = frm->RecentOpenFilePopupMenu->actions();
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](QAction *row) { return row->isVisible(); }), 2);
    // The click returns with the menu open, so its place can be compared with the button in screen
    // coordinates.
    frm->RecentOpenFileButton->click();
    ASSERT_TRUE(frm->RecentOpenFilePopupMenu->isVisible());
    const QRect button(frm->RecentOpenFileButton->mapToGlobal(QPoint(0, 0)),
                       frm->RecentOpenFileButton->size());
    EXPECT_GT(frm->RecentOpenFilePopupMenu->geometry().top(), button.bottom());
    EXPECT_GT(frm->RecentOpenFilePopupMenu->geometry().left(), button.left());
    frm->RecentOpenFilePopupMenu->close();
    frm->RecentFiles[1]->trigger();
    ASSERT_TRUE(WaitRunLoaded());
    EXPECT_EQ(GetCutFile(), a);
    // GetRecentFile counts from 1 while the RecentFiles rows count from 0, so a is now the first
    // entry and b has moved to row 1.
    EXPECT_EQ(GetRecentFile(1), a);
    EXPECT_TRUE(edited.empty());

    frm->FileButton->setChecked(true);
    // Row 1 is b after the reordering above. It goes to the editor hook, and the cut file stays a.
    frm->RecentFiles[1]->trigger();
    EXPECT_EQ(edited, std::vector<std::string>{b});
    EXPECT_EQ(GetCutFile(), a);
    EXPECT_EQ(GetRecentFile(1), b);
    EXPECT_EQ(frm->RecentFiles[0]->text().toStdString(), b);
    // A name longer than the screen is elided in its row and whole in its tool tip; it still opens.
    const std::string deep = Program(std::string(200, 'D') + "/" + std::string(100, 'E') + "&.iso", Square);
    // The path has over 300 characters, in folder and file names short enough for the file system.
    // Its & would mark a shortcut key in a menu text, so the tool tip and the opening of the file
    // must use the plain path.
    AddRecentFile(deep);
    frm->ShowRecentFiles();
    EXPECT_EQ(frm->RecentFiles[0]->toolTip().toStdString(), deep);
    EXPECT_LT(
        QFontMetrics(frm->RecentOpenFilePopupMenu->font()).horizontalAdvance(frm->RecentFiles[0]->text()),
        1024);
    frm->FileButton->setChecked(false);
    frm->RecentFiles[0]->trigger();
    ASSERT_TRUE(WaitRunLoaded());
    EXPECT_EQ(GetCutFile(), deep);
}

// A recompile takes the file from disk again with the present options. It replaces the path only
// on success and, unlike a load, stays silent on failure.
TEST_F(RunPageTest, RecompileOnlyWhenIdleWithAProgram) {
    StartRun();
    frm->RecompileRunFile(); // nothing loaded: nothing happens
    EXPECT_TRUE(frm->RunPath->IsEmpty());
    const std::string square = Program("square.iso", Square);
    ASSERT_TRUE(LoadRun(square));
    const TIsoPath *before = frm->RunPath.get();
    SetPathScale(2);
    frm->RecompileRunFile();
    ASSERT_TRUE(WaitRunLoaded());
    // A new object shows that a compile really took place.
    EXPECT_NE(frm->RunPath.get(), before);
    EXPECT_EQ(frm->CutStateLabel->text(), "Scale ");
    // A program that no longer compiles leaves the drawn one.
    folder.Write("Jobs/square.iso", Broken);
    before = frm->RunPath.get();
    frm->RecompileRunFile();
    ASSERT_TRUE(WaitRunLoaded());
    EXPECT_EQ(frm->RunPath.get(), before);
    // The broken text also lacks a height, yet neither that nor the compile error may raise a
    // warning here.
    EXPECT_TRUE(warnings.empty());
}

// Walks through the page numbers of the Run page's sheets and checks the sheet each one brings to
// the front.
TEST_F(RunPageTest, RunSheetsInfoPagesAndLargeReadoutLetters) {
    StartRun();
    frm->RunCoorButton->setChecked(true);
    frm->actRunSubButtonClickExecute(3);
    EXPECT_EQ(frm->RunWinPageControl->ActivePage(), frm->RunWinPageControl->Sheet("RunCoorTabSheet"));
    frm->ToggleRunSubButton(4);
    frm->ShowRunSubPage(4);
    EXPECT_EQ(frm->RunWinPageControl->ActivePage(), frm->RunWinPageControl->Sheet("RunCutTabSheet"));
    // A number without a sheet leaves the present one in front.
    frm->ShowRunSubPage(9);
    EXPECT_EQ(frm->RunWinPageControl->ActivePage(), frm->RunWinPageControl->Sheet("RunCutTabSheet"));

    frm->SelectRunInfoPage(2);
    EXPECT_EQ(frm->RunCutInfoPageControl->ActivePage(), frm->RunCutInfoPageControl->Sheet("IsoDispTabSheet"));

    frm->ShowRunCoorType(4);
    EXPECT_EQ(frm->RunCoorPageControl->ActivePage(), frm->RunCoorPageControl->Sheet("RunLargeCoorTabSheet"));
    // The word is spread over four labels. LCoorTypeLabel[2] is not one of its letters but carries
    // the number of the work coordinate system, so the third letter comes from LargeCoorTypeLabel.
    EXPECT_EQ(frm->LCoorTypeLabel[0]->text() + frm->LCoorTypeLabel[1]->text() +
                  frm->LargeCoorTypeLabel->text() + frm->LCoorTypeLabel[3]->text(),
              "WORK");
    EXPECT_FALSE(frm->LCoorTypeLabel[2]->isHidden());
    EXPECT_EQ(frm->LCoorTypeLabel[2]->text(), "1");
    frm->ShowRunCoorType(1);
    // Type 1 has no number, so the digit must be hidden and not merely keep its old text.
    EXPECT_TRUE(frm->LCoorTypeLabel[2]->isHidden());
    EXPECT_EQ(frm->LargeCoorTypeLabelTag, 1);
    frm->ShowRunCoorType(0);
    EXPECT_EQ(frm->RunCoorPageControl->ActivePage(), frm->RunCoorPageControl->Sheet("RunCoorOptTabSheet"));
}

// Where a widget lies in the window.
QRect InWindow(const QWidget *w) {
    // Gives the place in window coordinates, whatever the depth of nesting, so that it can be
    // compared with the window's own rectangle.
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// Long texts must never widen the window past the screen, because controls at its edge would then
// be out of reach.
TEST_F(RunPageTest, TheFrameKeepsItsSizeWhateverTheTextsAndLongNamesAreElided) {
    StartRun();
    frm->FitToScreen(QRect(0, 0, 1024, 768));
    frm->show();
    frm->RunButton->click();
    // A program 300 characters deep in its folders.
    std::string name = "CUSTOMER_ACME_BRACKET_LEFT_REV_C_PLATE_12MM.ISO";
    // Fills the path up to exactly 300: with a Jobs path of 40 characters and the name's 47, plus
    // one slash, 212 letters D remain. The Jobs path has to be short enough for this unsigned
    // difference not to wrap.
    const size_t deep = 300 - folder.File("Jobs/").size() - name.size() - 1;
    const std::string relative = "Jobs/" + std::string(deep, 'D') + "/";
    const std::string path = folder.File(relative + name);
    ASSERT_EQ(path.size(), 300u);
    folder.Write(relative + name, Square);

    const auto frameHolds = [this](const char *when) {
        // Pending layout requests are handled first, otherwise the old geometry would be measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(frm->size(), QSize(1024, 768)) << when;
        // The minimum size is checked as well, since a larger one would force the window wider at
        // the next layout.
        EXPECT_LE(frm->minimumSizeHint().width(), 1024) << when;
        for (const QWidget *w : std::initializer_list<const QWidget *>{
                 frm->RunCutStartButton, frm->RunCutStopButton, frm->RecentOpenFileButton, frm->RunButton,
                 frm->TimePanel, frm->SignInfoPanel})
            EXPECT_TRUE(frm->rect().contains(InWindow(w))) << when << " " << w->objectName().toStdString();
    };
    // Holding the worker keeps the page in its loading state while it is measured.
    const std::shared_ptr<TEvent> release = HoldLoadWorker();
    frm->LoadRunFile(path);
    frameHolds("loading");
    release->SetEvent();
    ASSERT_TRUE(WaitRunLoaded());
    frameHolds("loaded");
    auto *label = static_cast<TElideLabel *>(frm->RunFileNameLabel);
    EXPECT_EQ(label->text().toStdString(), path);
    // The label's text and tool tip keep the full path; only what is painted is shortened.
    EXPECT_EQ(label->toolTip().toStdString(), path);
    ASSERT_TRUE(label->IsElided());
    // Elided in the middle: the file name keeps its end.
    EXPECT_TRUE(label->ShownText().endsWith(QStringLiteral("12MM.ISO")));
    // U+2026 is the single ellipsis character Qt puts in when it elides.
    EXPECT_TRUE(label->ShownText().contains(QChar(0x2026)));

    // Other texts that come from outside: a message, the machine's name, the program's state.
    const QString longText = QString::fromStdString(std::string(300, 'W'));
    // W is a wide letter, so 300 of them exceed the 1024 pixels in any usual font.
    for (QLabel *l : {static_cast<QLabel *>(frm->MsgLabel), frm->MachTypeLabel, frm->CutStateLabel,
                      frm->SystemDlgFrm->MsgLabel})
        l->setText(longText);
    frameHolds("long texts");
}

TEST_F(RunPageTest, TheCornerSignReadsOnItsPanelInBothStates) {
    StartRun();
    // WCAG's contrast ratio of two colours.
    const auto luminance = [](const QColor &c) {
        // Turns an sRGB channel from 0 to 1 into linear light: a straight line near black and a
        // power curve above it.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](const QColor &a, const QColor &b) {
        const double la = luminance(a), lb = luminance(b);
        // The lighter colour goes on top, so the order of the arguments does not matter. Black on
        // white gives 1.05 / 0.05 = 21, equal colours give 1.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    const QWidget *panel = frm->CutinCornerLabel->parentWidget();
    // Only a panel that fills its own background has the colour the contrast is measured against;
    // otherwise the parent would show through.
    ASSERT_TRUE(panel->autoFillBackground());
    for (bool on : {true, false}) {
        SetArcCornerSwitch(on);
        frm->ShowArcCornerState();
        const QColor text = frm->CutinCornerLabel->palette().color(QPalette::WindowText);
        // 4.5 is the ratio WCAG asks for normal text at level AA.
        EXPECT_GE(contrast(text, WidgetColor(panel)), 4.5) << on;
        EXPECT_EQ(frm->CutInCornerShape->parentWidget(), panel);
    }
}

// The dialog is built but not shown, so its settings can be read without a user.
TEST_F(RunPageTest, TheOpenDialogOffersTheProgramKinds) {
    StartRun();
    const std::unique_ptr<QFileDialog> dialog = TMainFrm::MakeRunFileOpenDialog(frm.get(), "/");
    EXPECT_EQ(dialog->defaultSuffix(), "ISO");
    // Qt's dialog shows the names with single blanks.
    EXPECT_EQ(dialog->nameFilters(),
              (QStringList{"Iso Files (*.ISO)", "Laser Test Files (*.LTD)", "3B Files(*.3B)"}));
    EXPECT_EQ(dialog->selectedNameFilter(), "Iso Files (*.ISO)");
}

TEST_F(RunPageTest, TheOpenDialogShowsTheFileColumnsWhole) {
    StartRun();
    // A long name competes with the other columns for the width of the view.
    folder.Write("Jobs/A_PROGRAM_WITH_A_RATHER_LONG_NAME.ISO", "G92X0Y0\nM02\n");
    const std::unique_ptr<QFileDialog> dialog =
        TMainFrm::MakeRunFileOpenDialog(frm.get(), QString::fromStdString(folder.File("Jobs")));
    dialog->setViewMode(QFileDialog::Detail);
    dialog->show();
    // Qt's own dialog gives its detail view this object name; a native system dialog would have no
    // such child.
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    // The file system model reads the folder in the background, so rows appear only after some
    // turns of the event loop.
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->model()->rowCount(view->rootIndex()) > 0; }));
    QCoreApplication::processEvents();
    // Size, type and date of every row fit their columns (no "...").
    const QAbstractItemModel *model = view->model();
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row)
        for (int column = 1; column < 4; ++column) {
            const QString text = model->index(row, column, view->rootIndex()).data().toString();
            // Columns 1 to 3 must be wider than their text, as the cell also has margins. Column
            // 0, the name, is left out.
            EXPECT_GT(view->header()->sectionSize(column), view->fontMetrics().horizontalAdvance(text))
                << text.toStdString();
        }
    EXPECT_LE(dialog->width(), 1024);
}

// With no program loaded and no cut running, the displays must still give defined texts.
TEST_F(RunPageTest, DisplaysOfTheIdlePage) {
    StartRun();
    frm->ShowCutSpeed(0);
    EXPECT_EQ(frm->RunCutSpeedLabel->text(), "   0.00000");
    // The empty path has length 0, so the percentage must come out as 0.0 and not as the result of
    // a division by zero.
    EXPECT_EQ(frm->LCutLengthLabel->text(), "   0.00000 in(  0.0%)");
    // The x is a marker: the call with false must leave it, while the call with true below
    // replaces it.
    frm->CutRunTimeLabel->setText("x");
    frm->ShowCutRunTime(false, 25);
    EXPECT_EQ(frm->CutRunTimeLabel->text(), "x");
    frm->ShowCutTimes(true, 25);
    EXPECT_EQ(frm->CutRunTimeLabel->text(), "25 min");
    EXPECT_EQ(frm->CutNeedTimeLabel->text(), "25 min");
    // The angle is given in thousandths of a degree, so 1500 reads A1.5.
    frm->ShowTaperState(85, 1500);
    EXPECT_EQ(frm->CutTaperLabel->text(), "G51  A1.5");
    // A state the display does not know leaves the label empty.
    frm->ShowOffsetState(99, 3);
    EXPECT_EQ(frm->CutOffsetLabel->text(), "");
    SetOffRotateAngle(12.5);
    // The reset brings back the off texts and shows the stored rotation angle, padded to eight
    // characters.
    frm->ResetRunDisplays();
    EXPECT_EQ(frm->CutOffsetLabel->text(), "Offset off");
    EXPECT_EQ(frm->CutTaperLabel->text(), "Taper off");
    EXPECT_EQ(frm->OffRotateAngleLabel->text(), "(  12.500)");
    frm->ShowProgramLine(3);
    EXPECT_EQ(frm->IsoDispListBoxTag, 3);
    // Zoom buttons do nothing without a program.
    frm->actRunCutGraphZoomExecute(0);
    EXPECT_TRUE(frm->RunPath->IsEmpty());
}

} // namespace
