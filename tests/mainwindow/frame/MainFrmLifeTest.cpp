// The program's life: single instance, start with and without a card, the close question, the
// drawing's recovery file and the power-failure path.
#include "mainwindow/MainFrmFixture.h"

#include "machine/GlobalSettings.h"
#include "machine/MachineState.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/frame/ProgramEntry.h"
#include "platform/StopSignals.h"

#include <QDialog>
#include <QMessageBox>
#include <QToolButton>

#include <clocale>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readout(const TLabelEx *label) {
    return label->Caption();
}

TEST(ProgramEntryTest, SecondInstanceEndsAtOnceAndACrashedFirstFreesTheLock) {
    TTempFolder folder;
    const intptr_t first = CreateInstanceAtom();
    ASSERT_NE(first, 0);
    // The first instance lives on in a child process that holds the same lock.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        pause();
        _exit(0);
    }
    DeleteInstanceAtom(first);

    const size_t windowsBefore = QApplication::topLevelWidgets().size();
    EXPECT_EQ(RunProgram(*qApp), 0);
    EXPECT_EQ(QApplication::topLevelWidgets().size(), windowsBefore);
    EXPECT_EQ(MachineDriver(), nullptr);

    // The first instance crashes: its lock goes with it and the next start gets it.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const intptr_t next = CreateInstanceAtom();
    EXPECT_NE(next, 0);
    DeleteInstanceAtom(next);
}

TEST(ProgramEntryTest, NumbersUseThePointWhateverTheEnvironmentsLocale) {
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale";
    RestoreNumericLocale();
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST_F(MainFrmTest, StartsWithoutACardOnTheNeutralPosition) {
    WriteIni(false);
    Start();
    EXPECT_FALSE(IsMachineWired());
    EXPECT_TRUE(timersRanAfterCreate);
    EXPECT_TRUE(GetInchMode());
    // The driver's neutral answer X 1100000, Y 400000, U 10000, V 10000, Z 0.
    EXPECT_EQ(readout(frm->MainWinCoorLabels[0]), "  43.30709");
    EXPECT_EQ(readout(frm->MainWinCoorLabels[1]), "  15.74803");
    EXPECT_EQ(readout(frm->MainWinCoorLabels[2]), "   0.39370");
    EXPECT_EQ(readout(frm->MainWinCoorLabels[4]), "   0.00000");
    EXPECT_EQ(frm->ControllerLabel->text(), "PVM2");
    EXPECT_EQ(frm->MachTypeLabel->text(), "KT21");
    EXPECT_EQ(frm->CoorRotateBtn->text(), "R1");
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("MainWinTabSheet"));
    EXPECT_EQ(frm->SubButtonPageControl->ActivePage(), nullptr);
    EXPECT_TRUE(warnings.empty());
    // The session is open until an orderly close.
    EXPECT_EQ(Key("System", "NormalClose"), "0");
}

TEST_F(MainFrmTest, StartsOnTheSimulatedCardAndShowsItsPosition) {
    WriteIni(true);
    Start();
    EXPECT_TRUE(IsMachineWired());
    ASSERT_NE(Card(), nullptr);
    EXPECT_EQ(readout(frm->MainWinCoorLabels[0]), "   3.93701");
    EXPECT_EQ(readout(frm->MainWinCoorLabels[1]), "   5.90551");
    // Work frame 1 with its zero at the machine zero shows the same position.
    EXPECT_EQ(readout(frm->MainWinUserCoors[0]), "   3.93701");

    // A move of the card shows after the next tick that finds the driver idle after a motion.
    Card()->SetPositionDirect(0, 125400);
    frm->ShowAniIcoImage(0);
    Ticks(1);
    EXPECT_EQ(readout(frm->MainWinCoorLabels[0]), "   4.93701");
    EXPECT_EQ(frm->Schedule.AniIcoImage, 5);
}

TEST_F(MainFrmTest, CloseAnsweredNoKeepsRunningButRewritesTheAxisBackup) {
    WriteIni(true);
    Start([this](TMainFrm &f) { f.Hooks.SaveNotes = [this] { calls.push_back("SaveNotes"); }; });
    frm->show();
    ASSERT_FALSE(folder.Exists("CoorBak.dat"));

    AnswerConfirmBar(Qt::Key_Escape);
    EXPECT_FALSE(frm->close());
    EXPECT_EQ(barText, "The system will be closed, confirmed?");
    EXPECT_TRUE(frm->isVisible());
    EXPECT_EQ(folder.Read("CoorBak.dat").size(), 20u);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Key("System", "NormalClose"), "0");
}

TEST_F(MainFrmTest, CloseAnsweredYesSavesAndShutsDownInOrder) {
    WriteIni(true);
    Start([this](TMainFrm &f) {
        f.Hooks.SaveNotes = [this] { calls.push_back("SaveNotes"); };
        f.Hooks.CloseClientSocket = [this] { calls.push_back("CloseClientSocket"); };
        f.Hooks.WriteStatusFile = [this] { calls.push_back("WriteStatusFile"); };
        f.Hooks.WriteAlignSettings = [this] { calls.push_back("WriteAlignSettings"); };
        f.Hooks.SaveDeltaZ = [this] { calls.push_back("SaveDeltaZ"); };
        f.Hooks.FreeFileExplorer = [this] { calls.push_back("FreeFileExplorer"); };
    });
    frm->show();
    Card()->SetPositionDirect(0, 123456);

    AnswerConfirmBar(Qt::Key_Return);
    EXPECT_TRUE(frm->close());
    EXPECT_FALSE(frm->isVisible());
    EXPECT_EQ(Key("AbsCoor", "X"), "123456");
    frm.reset();
    EXPECT_EQ(Key("System", "NormalClose"), "1");
    EXPECT_EQ(calls, (std::vector<std::string>{"SaveNotes", "CloseClientSocket", "WriteStatusFile",
                                               "WriteAlignSettings", "SaveDeltaZ", "FreeFileExplorer"}));
    // Nothing posts to a window that is gone.
    EXPECT_EQ(MachineDriver()->MainWindow.load(), nullptr);
}

TEST_F(MainFrmTest, ClosingDuringACutStopsItSoThatItsResumeFileIsWritten) {
    WriteIni(true);
    Start([this](TMainFrm &f) { f.Hooks.SaveNotes = [this] { calls.push_back("SaveNotes"); }; });
    frm->RunCutThread = std::make_unique<TFakeCut>(calls, 2);
    SetCutRunning(true);
    frm->show();

    AnswerConfirmBar(Qt::Key_Return);
    EXPECT_TRUE(frm->close());
    EXPECT_EQ(calls, (std::vector<std::string>{"RequestStop", "CutExit", "SaveNotes"}));
}

// A shutdown's SIGTERM, or SIGHUP, runs the operator's close without its question: the settings and
// the axes are saved, and the next start reports no abnormal close. An open dialog is closed first,
// as its own Close closes it, and its caller runs on before the window goes.
TEST_F(MainFrmTest, AStopSignalClosesAsTheOperatorDoesWithoutTheQuestion) {
    const int fd = WatchStopSignals();
    ASSERT_GE(fd, 0);
    struct TCase {
        int signal;
        const char *logLine;
        bool dialogOpen;
    } const cases[] = {{SIGTERM, "system : SIGTERM, closing", false},
                       {SIGHUP, "system : SIGHUP, closing", true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.logLine);
        WriteIni(true);
        calls.clear();
        Start([this](TMainFrm &f) { f.Hooks.SaveNotes = [this] { calls.push_back("SaveNotes"); }; });
        frm->ListenForStopSignals(fd);
        frm->show();
        std::vector<std::string> unexpected;
        WatchUnexpectedQuestions(unexpected);
        Card()->SetPositionDirect(0, 123456);
        if (c.dialogOpen) {
            QDialog dialog(frm.get());
            QTimer::singleShot(0, &dialog, [&c] { std::raise(c.signal); });
            EXPECT_EQ(dialog.exec(), QDialog::Rejected);
            EXPECT_TRUE(frm->isVisible());
        } else {
            ASSERT_EQ(std::raise(c.signal), 0);
        }
        EXPECT_TRUE(TurnUntil([this] { return !frm->isVisible(); }));
        EXPECT_TRUE(unexpected.empty());
        EXPECT_EQ(calls, std::vector<std::string>{"SaveNotes"});
        EXPECT_EQ(Key("AbsCoor", "X"), "123456");
        const std::vector<std::string> log = GetEventLog();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                [&c](const std::string &line) { return line.rfind(c.logLine, 0) == 0; }));
        frm.reset();
        EXPECT_EQ(Key("System", "NormalClose"), "1");
        FreeMachineObjects();

        warnings.clear();
        Start();
        EXPECT_TRUE(warnings.empty());
        frm.reset();
        FreeMachineObjects();
    }
}

// A shutdown during the start-up's warning: the warning closes, and the window once it is up.
TEST_F(MainFrmTest, AStopSignalDuringAStartUpWarningClosesTheWindowOnceItIsUp) {
    const int fd = WatchStopSignals();
    WriteIni(true, "[System]\nNormalClose=0\n");
    int boxResult = -1;
    Start([&](TMainFrm &f) {
        f.ListenForStopSignals(fd);
        f.WarningBox = [&](const std::string &text) {
            warnings.push_back(text);
            QMessageBox box(QMessageBox::Warning, QString(), QString::fromStdString(text), QMessageBox::Ok);
            QTimer::singleShot(0, &box, [] { std::raise(SIGTERM); });
            boxResult = box.exec();
        };
    });
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(boxResult, QMessageBox::Ok);
    frm->show();
    EXPECT_TRUE(TurnUntil([this] { return !frm->isVisible(); }));
    frm.reset();
    EXPECT_EQ(Key("System", "NormalClose"), "1");
}

// The cut goes on for a moment after it is asked to stop: the wire moves on 500 µm in X.
class TCoastingCut : public TFakeCut {
public:
    TCoastingCut(std::vector<std::string> &calls, TSimulatedCard &card) : TFakeCut(calls, 2), card_(card) {}
    void RequestStop() override {
        TFakeCut::RequestStop();
        card_.SetPositionDirect(0, card_.Position(0) + 500);
    }

private:
    TSimulatedCard &card_;
};

// A stop signal during a cut stops it as the operator's close does, so that its resume file is
// written; the axes are saved where the cut stopped, and the next start finds them as saved.
TEST_F(MainFrmTest, AStopSignalDuringACutStopsItAndSavesWhereItStopped) {
    const int fd = WatchStopSignals();
    WriteIni(true);
    Start([this](TMainFrm &f) { f.Hooks.SaveNotes = [this] { calls.push_back("SaveNotes"); }; });
    frm->ListenForStopSignals(fd);
    frm->RunCutThread = std::make_unique<TCoastingCut>(calls, *Card());
    SetCutRunning(true);
    frm->show();
    std::vector<std::string> unexpected;
    WatchUnexpectedQuestions(unexpected);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_TRUE(TurnUntil([this] { return !frm->isVisible(); }));
    EXPECT_TRUE(unexpected.empty());
    EXPECT_EQ(calls, (std::vector<std::string>{"RequestStop", "CutExit", "SaveNotes"}));
    EXPECT_EQ(Key("AbsCoor", "X"), "100500");
    frm->RunCutThread.reset();
    SetCutRunning(false);
    frm.reset();
    FreeMachineObjects();

    Start();
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(Card()->Position(0), 100500);
}

TEST_F(MainFrmTest, TheDrawingsRecoveryFileIsLoadedOnceAndDeleted) {
    WriteIni(false);
    folder.Write("Temp/Vexa.TMP", "drawing");
    std::vector<std::string> loaded;
    const auto hook = [&loaded](TMainFrm &f) {
        f.Hooks.VexaLoadRecovery = [&loaded](const std::string &path) { loaded.push_back(path); };
    };
    Start(hook);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0], folder.File("Temp/Vexa.TMP"));
    EXPECT_FALSE(folder.Exists("Temp/Vexa.TMP"));

    frm.reset();
    Start(hook);
    EXPECT_EQ(loaded.size(), 1u);
}

TEST_F(MainFrmTest, RecoveryFilesAreWrittenOnlyWhenModified) {
    WriteIni(false);
    // The window outlives the test body (its shutdown saves again): the flag must too.
    auto editorModified = std::make_shared<bool>(false);
    Start([&](TMainFrm &f) {
        f.Hooks.EditorIsModified = [editorModified] { return *editorModified; };
        f.Hooks.EditorSaveLines = [](const std::string &path) { WriteFileAtomic(path, "G92X0Y0\r\n"); };
        f.Hooks.VexaIsModified = [] { return false; };
        f.Hooks.VexaSaveFile = [](const std::string &path) { WriteFileAtomic(path, "x"); };
    });
    frm->SaveRecoveryFiles();
    EXPECT_FALSE(folder.Exists("Temp/Editor.TMP"));
    *editorModified = true;
    frm->SaveRecoveryFiles();
    EXPECT_EQ(folder.Read("Temp/Editor.TMP"), "G92X0Y0\r\n");
    EXPECT_FALSE(folder.Exists("Temp/Vexa.TMP"));
}

// What the disk holds when the computer is asked to power off.
struct TSavedAtPowerOff {
    bool CoorBackup = false;
    std::string NormalClose, PowerFailedFile;
};

TEST_F(MainFrmTest, PowerLossWhileIdleSavesEverythingThenPowersOffOnce) {
    WriteIni(true);
    Start([this](TMainFrm &f) {
        f.Hooks.AddCutRecord = [this] { calls.push_back("AddCutRecord"); };
        f.Hooks.SaveNotes = [this] { calls.push_back("SaveNotes"); };
    });
    frm->show();
    TSavedAtPowerOff saved;
    onPowerOff = [&] {
        saved = {folder.Read("CoorBak.dat").size() == 20, Key("System", "NormalClose"),
                 Key("PowerFailed", "FileName")};
    };
    Card()->SetPowerLost(true);
    Ticks(49);
    EXPECT_TRUE(calls.empty());
    Ticks(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"SaveNotes", "PowerOffComputer"}));
    EXPECT_TRUE(saved.CoorBackup);
    EXPECT_EQ(saved.NormalClose, "1");
    EXPECT_EQ(saved.PowerFailedFile, "");
    EXPECT_EQ(frm->SystemDlgFrm->Tag, 1);
    // The window closed without a question and stays closed; the path runs once.
    EXPECT_FALSE(frm->isVisible());
    Ticks(120);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "PowerOffComputer"), 1);
}

TEST_F(MainFrmTest, PowerLossDuringACutStopsTheThreadBeforeItsStateIsSaved) {
    WriteIni(true);
    folder.Write("Jobs/part.iso", "G92X0Y0\r\nM02\r\n");
    Start([this](TMainFrm &f) {
        f.Hooks.AddCutRecord = [this] { calls.push_back("AddCutRecord"); };
        f.Hooks.SaveNotes = [this] { calls.push_back("SaveNotes"); };
    });
    SetCutFile(folder.File("Jobs/part.iso"));
    SetCutRunning(true);
    frm->RunCutThread = std::make_unique<TFakeCut>(calls, 3);
    TSavedAtPowerOff saved;
    onPowerOff = [&] {
        saved = {folder.Read("CoorBak.dat").size() == 20, Key("System", "NormalClose"),
                 Key("PowerFailed", "FileName")};
    };
    Card()->SetPowerLost(true);
    Ticks(50);
    // The tick that saw the loss asked the thread to stop and returned: the next ticks look again.
    EXPECT_EQ(calls, std::vector<std::string>{"RequestStop"});
    EXPECT_EQ(clock.SleepCount(200), 0u); // no poll sleeps on the main thread
    // An event of the stopping cut waits until everything is saved.
    frm->WMMachineEvent(evEparChanged, 0);
    Ticks(2);
    EXPECT_EQ(calls, std::vector<std::string>{"RequestStop"});
    Ticks(1); // the thread has suspended itself
    EXPECT_EQ(calls, (std::vector<std::string>{"RequestStop", "SaveOnPowerFail", "AddCutRecord", "SaveNotes",
                                               "PowerOffComputer", "ClearEHandshake"}));
    EXPECT_TRUE(saved.CoorBackup);
    EXPECT_EQ(saved.NormalClose, "1");
    EXPECT_EQ(saved.PowerFailedFile, folder.File("Jobs/part.iso"));
    EXPECT_EQ(clock.SleepCount(200), 0u); // no poll sleeps on the main thread
}

TEST_F(MainFrmTest, PowerLossWaitsForAStuckCutThreadOnlyAFewSeconds) {
    WriteIni(true);
    Start();
    SetCutRunning(true);
    frm->RunCutThread = std::make_unique<TFakeCut>(calls, -1);
    Card()->SetPowerLost(true);
    Ticks(50);
    Ticks(100);
    clock.Advance(4999);
    Ticks(1);
    EXPECT_EQ(calls, std::vector<std::string>{"RequestStop"});
    clock.Advance(1);
    Ticks(1);
    EXPECT_EQ(calls,
              (std::vector<std::string>{"RequestStop", "SaveOnPowerFail(running)", "PowerOffComputer"}));
    EXPECT_EQ(clock.SleepCount(200), 0u); // no poll sleeps on the main thread
}

} // namespace
