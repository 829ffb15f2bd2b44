// A cut driven through the Run page on the simulated card: pause, the return to the stop position
// with the Z question, stop with its resume file, resume to the end with the records of the end,
// the power failure in the middle of a cut, the moves to the start and reference points, and the
// Stop that reaches the card at once in each state of a cut.
#include "mainwindow/MainFrmFixture.h"

#include "common/Eventually.h"
#include "cutting/CutFileInfo.h"
#include "cutting/CutThread.h"
#include "cutting/IsoPath.h"
#include "machine/EparPort.h"
#include "machine/GlobalSettings.h"
#include "machine/Hardware.h"
#include "machine/MachineEvents.h"
#include "machine/MachineState.h"
#include "machine/Panel.h"
#include "mainwindow/frame/LabelEx.h"
#include "mainwindow/run/SetEparUnit.h"
#include "platform/Paths.h"
#include "platform/StopSignals.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Two cavities: the first square, a pause to unthread, the jump, a pause to thread, the return
// point and the second square.
const char *const TwoCavities = "G92X0Y0\nG01X.1\nG01Y.1\nG01X0\nG01Y0\nM00\nG00X.3\nM00\nG29\n"
                                "G01X.4\nG01Y.1\nG01X.3\nG01Y0\nM02\n";

constexpr int WaitMs = int(WaitBoundMs);

// The simulated card noting the tick of the first stop written after it is armed (motion mode 0,
// or the high-voltage relay off). It can hold the cutting thread inside its next cut-state read,
// so that a Stop meets the thread in the middle of its work. Made on the test's thread.
class TStopProbeCard : public TSimulatedCard {
public:
    bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                         size_t &returned) override {
        if (code == IOCTL_GET_CUT_STATE && std::this_thread::get_id() != tester_ && holdNext_.exchange(false))
            hold();
        const bool ok = TSimulatedCard::DeviceIoControl(code, in, inSize, out, outSize, returned);
        const auto *bytes = static_cast<const uint8_t *>(in);
        const bool stop = (code == IOCTL_SET_MOTION_MODE && inSize >= 4 && GetInt32(bytes) == 0) ||
                          (code == IOCTL_WRITE_PORT && inSize >= 8 &&
                           GetInt32(bytes) == TEparPort::PortRelay && (GetInt32(bytes + 4) & 0x80) == 0);
        if (ok && stop) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (armed_) {
                armed_ = false;
                stopTick_ = GetTickCount();
                changed_.notify_all();
            }
        }
        return ok;
    }
    void Arm() {
        std::lock_guard<std::mutex> lock(mutex_);
        armed_ = true;
        stopTick_.reset();
    }
    // The tick of the first stop since Arm; none when it did not come within the bound.
    std::optional<uint32_t> WaitStop() {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, WaitBound, [&] { return stopTick_.has_value(); });
        return stopTick_;
    }
    // The next cut-state read of another thread than the test's waits for Release.
    void HoldNextCutStateRead() { holdNext_ = true; }
    // Whether a stop came since Arm, without waiting for it.
    bool Stopped() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopTick_.has_value();
    }
    // Whether a thread is held inside its cut-state read.
    bool Holding() {
        std::lock_guard<std::mutex> lock(mutex_);
        return inHold_;
    }
    bool WaitHeld() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, WaitBound, [&] { return held_; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    void hold() {
        std::unique_lock<std::mutex> lock(mutex_);
        held_ = inHold_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, WaitBound, [&] { return released_; });
        inHold_ = false;
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    std::optional<uint32_t> stopTick_;
    std::atomic<bool> holdNext_{false};
    const std::thread::id tester_ = std::this_thread::get_id();
    bool held_ = false;
    bool inHold_ = false;
    bool released_ = false;
};

// The test clock, except that the next sleep of a chosen length waits until the test lets it go,
// so that the test can press Stop while another thread is inside that pause.
class TPauseHoldClock : public TClock {
public:
    explicit TPauseHoldClock(uint32_t start) : now_(start) {}
    uint32_t Ticks() override { return now_.load(); }
    void Sleep(uint32_t ms) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (ms != 0 && ms == holdMs_) {
            holdMs_ = 0;
            holding_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, WaitBound, [&] { return released_; });
            holding_ = false;
        }
        now_ += ms;
    }
    void HoldNext(uint32_t ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        holdMs_ = ms;
        released_ = false;
    }
    bool WaitHolding() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, WaitBound, [&] { return holding_; });
    }
    bool Holding() {
        std::lock_guard<std::mutex> lock(mutex_);
        return holding_;
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mutex_);
        holdMs_ = 0;
        released_ = true;
        changed_.notify_all();
    }

private:
    std::atomic<uint32_t> now_;
    std::mutex mutex_;
    std::condition_variable changed_;
    uint32_t holdMs_ = 0;
    bool holding_ = false;
    bool released_ = false;
};

class RunCutTest : public MainFrmTest {
protected:
    // A fresh "JQVidu.ini" unless the process starts again with what the last one saved.
    void StartRun(bool freshIni = true, const std::function<void(TMainFrm &)> &prepare = nullptr) {
        if (freshIni)
            WriteIni(true);
        Start(prepare);
        SetArcIgnore(false);
        WatchUnexpectedQuestions(unexpected);
    }
    void TearDown() override {
        if (probe)
            probe->Release();
        if (pauseClock)
            pauseClock->Release();
        if (frm)
            frm->RunCutThread.reset();
        MainFrmTest::TearDown();
        for (int fd : {pendantMaster, pendantSlave})
            if (fd >= 0)
                close(fd);
        EXPECT_TRUE(unexpected.empty()) << unexpected.front();
    }
    std::string Program() {
        folder.Write("Jobs/cavities.iso", TwoCavities);
        return folder.File("Jobs/cavities.iso");
    }
    // Handles the window's events until `done` holds (bounded).
    bool WaitUntil(const std::function<bool()> &done) { return QTest::qWaitFor(done, WaitMs); }
    // Runs the system timer until the window calls out (the power-off, say). The power failure
    // waits for the cutting thread to stop, which on a loaded machine takes any number of ticks.
    bool TimerUntilCalled() {
        return WaitUntil([this] {
            frm->SystemTimerTimer();
            return !calls.empty();
        });
    }
    TCutThread *Cut() const { return frm->CutThread(); }
    // Paused: the thread stands still and the page shows it.
    bool Paused() const {
        return Cut() && Cut()->Suspended() && !MachineDriver()->IsBusy() &&
               frm->RunCutStopButton->isEnabled();
    }
    // Waits until the cut pauses (and `also` holds); false at once when the cutting thread ends
    // instead, so that a cut that ran past the pause fails the test where it did, not after the
    // safety bound.
    ::testing::AssertionResult WaitPaused(const std::function<bool()> &also = {}) {
        // A thread that the wait itself sees come (after a confirm bar, say) is waited for.
        const bool running = frm->RunCutThread != nullptr;
        bool ended = false;
        const bool paused = WaitUntil([&] {
            ended = running && !frm->RunCutThread;
            return ended || (Paused() && (!also || also()));
        });
        if (ended)
            return ::testing::AssertionFailure()
                   << "the cutting thread ended; machine X " << Position().X << ", Y " << Position().Y;
        if (!paused)
            return ::testing::AssertionFailure() << "no pause within the bound";
        return ::testing::AssertionSuccess();
    }
    // Presses Start at every pause until the thread has ended; answers the presses.
    int ContinueToEnd() {
        int presses = 0;
        while (frm->RunCutThread && presses < 10) {
            if (!WaitUntil([this] { return !frm->RunCutThread || Paused(); }))
                return -1;
            if (!frm->RunCutThread)
                break;
            frm->RunCutStartButton->click();
            ++presses;
        }
        return frm->RunCutThread ? -1 : presses;
    }
    TAxisCoor Position() const { return frm->CurrentPosition(); }
    std::vector<std::string> LinesOf(const std::string &relative) {
        std::vector<std::string> lines;
        LoadTextLines(folder.File(relative), lines);
        return lines;
    }
    int Records() {
        TCutFileInfoList list;
        list.LoadFromFile(folder.File("Note/CutInfo.dat"));
        return list.Count();
    }
    std::vector<std::string> CutLogLines() const {
        std::vector<std::string> lines;
        for (const std::string &line : GetEventLog())
            if (line.rfind("cut : ", 0) == 0)
                lines.push_back(line.substr(0, line.find('[')));
        return lines;
    }
    // Loads the program, starts it and pauses it in its first line; the card then runs at once.
    void PausedInFirstLine() {
        StartRun();
        ASSERT_TRUE(LoadRun(Program()));
        Card()->SetRunMode(TSimulatedCard::TRunMode::Clocked);
        frm->RunCutStartButton->click();
        ASSERT_NE(Cut(), nullptr);
        ASSERT_TRUE(WaitUntil([this] { return Cut()->IsRunning(); }));
        frm->RunCutPauseButton->click();
        ASSERT_TRUE(WaitPaused());
        Card()->SetRunMode(TSimulatedCard::TRunMode::Immediate);
        Cut()->GetStopPosition(stop);
    }
    void Shift(int axis, int32_t by) { Card()->SetPositionDirect(axis, Card()->Position(axis) + by); }
    // The machine position against the stop position, per axis X, Y, U, V, Z.
    std::array<int32_t, 5> FromStop() const {
        const TAxisCoor p = Position();
        return {p.X - stop.X, p.Y - stop.Y, p.U - stop.U, p.V - stop.V, p.Z - stop.Z};
    }

    // Runs the program uninterrupted from the ini's position; answers where it ended.
    TAxisCoor UninterruptedEnd() {
        StartRun();
        EXPECT_TRUE(LoadRun(Program()));
        frm->RunCutStartButton->click();
        EXPECT_GT(ContinueToEnd(), 0);
        const TAxisCoor end = Position();
        Restart(nullptr);
        return end;
    }
    // Starts the program; the power goes after 3000 steps of the cut, in the first cavity's second
    // side, and the window runs its power-failure saves up to the power-off.
    void PowerFailsInTheMiddle(const std::string &program) {
        StartRun();
        ASSERT_TRUE(LoadRun(program));
        Card()->ScriptStatus(evNoPower, 3000);
        frm->RunCutStartButton->click();
        ASSERT_TRUE(WaitPaused());
        EXPECT_EQ(Cut()->GetState(), evNoPower);
        Card()->SetPowerLost(true);
        ASSERT_TRUE(TimerUntilCalled());
        ASSERT_EQ(calls, std::vector<std::string>{"PowerOffComputer"});
    }
    // The process ends (a power-off, or the next test run) and starts again from the folder.
    void Restart(const std::function<void()> &between) {
        frm.reset();
        FreeMachineObjects();
        globaldata::ClearAll();
        if (between)
            between();
    }

    // A window on the probe card, its pendant played on a pseudo-terminal, with a clock that can hold
    // a pause.
    void StartRunWithProbe() {
        pauseClock = std::make_unique<TPauseHoldClock>(GetTickCount());
        scopedPauseClock = std::make_unique<TScopedClock>(*pauseClock);
        char name[256] = {};
        ASSERT_EQ(openpty(&pendantMaster, &pendantSlave, name, nullptr, nullptr), 0);
        WriteIni(true);
        TIniFile ini(folder.File("JQVidu.ini"));
        ini.WriteString("System", "ComPort", "1");
        ini.WriteString("Ports", "COM1", name);
        ASSERT_TRUE(ini.UpdateFile());
        StartRun(false, [this](TMainFrm &) {
            auto owned = std::make_unique<TStopProbeCard>();
            probe = owned.get();
            ASSERT_TRUE(MachineDriver()->Open(folder.Path(), std::move(owned)));
        });
        ASSERT_NE(probe, nullptr);
        ASSERT_TRUE(MachineDriver()->PendantPort().IsOpen());
    }
    // The pendant sends a key byte; returns once the port can read it.
    void PendantKey(uint8_t key) {
        ASSERT_EQ(write(pendantMaster, &key, 1), 1);
        pollfd p{MachineDriver()->PendantPort().Handle, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, WaitMs), 1);
    }
    // Nothing of the machine sleeps on the test clock any more: the window has handled what was
    // posted to it, and the pendant letters, the port's outputs and the beeps are through.
    // An output held in its pause is left as it is.
    void Settle() {
        for (int i = 0; i < 2; ++i) {
            QCoreApplication::processEvents();
            ASSERT_TRUE(MachineDriver()->WaitPanelWrites(WaitBoundMs));
            const bool outputHeld = pauseClock && pauseClock->Holding();
            ASSERT_TRUE(outputHeld || MachineEparPort()->WaitOutputs(WaitBoundMs));
            ASSERT_TRUE(MachineHardware()->WaitBeeps(WaitBoundMs));
        }
    }

    std::vector<std::string> unexpected;
    TAxisCoor stop{};
    TStopProbeCard *probe = nullptr;
    int pendantMaster = -1, pendantSlave = -1;
    // Put back after the window and its threads are gone.
    std::unique_ptr<TPauseHoldClock> pauseClock;
    std::unique_ptr<TScopedClock> scopedPauseClock;
};

TEST_F(RunCutTest, AProgramHandedOverDuringACutLeavesTheCutProgramInPlace) {
    PausedInFirstLine();
    const TIsoPath *cutting = frm->RunPath.get();
    const QString name = frm->RunFileNameLabel->text();
    folder.Write("Jobs/other.iso", TwoCavities);
    QTest::mouseClick(frm->FileButton, Qt::LeftButton);
    frm->RunProgramFile(folder.File("Jobs/other.iso"));
    // The operator is shown the cut; the program under the wire is not replaced.
    EXPECT_EQ(frm->MainWinPageControl->ActivePage(), frm->MainWinPageControl->Sheet("RunWinTabSheet"));
    EXPECT_EQ(frm->RunWinPageControl->ActivePage(), frm->RunWinPageControl->Sheet("RunCutTabSheet"));
    EXPECT_FALSE(frm->IsRunFileLoading());
    EXPECT_EQ(frm->RunPath.get(), cutting);
    EXPECT_EQ(frm->RunFileNameLabel->text(), name);
}

TEST_F(RunCutTest, AtTheEndTheMarkerStandsWhereTheWireStands) {
    StartRun();
    folder.Write("Jobs/corner.iso", "G92X0Y0\nG01X.1\nG01Y.2\nM02\n");
    ASSERT_TRUE(LoadRun(folder.File("Jobs/corner.iso")));
    frm->RunCutStartButton->click();
    ASSERT_GE(ContinueToEnd(), 0);
    const TIsoPath::TPositionMarker &marker = frm->RunPath->GetMarkerPosition();
    EXPECT_FALSE(marker.Hidden);
    EXPECT_EQ(marker.LowerX, 2540);
    EXPECT_EQ(marker.LowerY, 5080);
}

TEST_F(RunCutTest, PauseJogZContinueStopResumeAndFinish) {
    StartRun();
    const std::string program = Program();
    ASSERT_TRUE(LoadRun(program));
    const TAxisCoor start = Position();

    // Start; the card takes its steps only with the clock, so the cut is in its first line when
    // Pause is pressed.
    Card()->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    frm->RunCutStartButton->click();
    ASSERT_NE(Cut(), nullptr);
    ASSERT_TRUE(WaitUntil([this] { return Cut()->IsRunning(); }));
    // The cutting thread yields to the window's thread: a higher nice value.
    ASSERT_NE(Cut()->SystemId(), 0);
    errno = 0;
    const int window = getpriority(PRIO_PROCESS, 0),
              cutting = getpriority(PRIO_PROCESS, id_t(Cut()->SystemId()));
    ASSERT_EQ(errno, 0);
    EXPECT_GT(cutting, window);
    EXPECT_TRUE(frm->RunCutPauseButton->isEnabled());
    EXPECT_FALSE(frm->RunCutStopButton->isEnabled());
    frm->RunCutPauseButton->click();
    ASSERT_TRUE(WaitPaused());
    Card()->SetRunMode(TSimulatedCard::TRunMode::Immediate);
    EXPECT_EQ(Cut()->GetState(), evPause);
    EXPECT_TRUE(frm->RunCutStartButton->isEnabled());
    EXPECT_FALSE(frm->RunCutPauseButton->isEnabled());
    EXPECT_TRUE(frm->MoveToBreakCoorButton->isEnabled());
    Cut()->GetStopPosition(stop);
    EXPECT_EQ(Position().Y, start.Y);
    EXPECT_LT(Position().X - start.X, 2540);

    // Jog Z while paused.
    ASSERT_TRUE(MachineDriver()->StartZMove(5000, false));
    ASSERT_TRUE(MachineDriver()->WaitUntilIdle(WaitMs));
    ASSERT_TRUE(WaitUntil([&] { return Position().Z != stop.Z; }));
    const int32_t jogged = Position().Z;

    // Continue: only Z differs, so the operator is asked first and nothing moves.
    frm->RunCutStartButton->click();
    ASSERT_TRUE(WaitUntil([this] { return frm->RunCutCheckBoxTag == 2; }));
    EXPECT_EQ(frm->RunCutOptLabel->text(), "Z axis has been moved. Move back.");
    EXPECT_TRUE(frm->RunCutCheckBox->isChecked());
    EXPECT_EQ(frm->RunCutCheckBox->text(), QString::fromUtf8("\u2714"));
    EXPECT_FALSE(frm->CheckBoxPanel->isHidden());
    EXPECT_EQ(Position().Z, jogged);
    EXPECT_TRUE(frm->RunCutStartButton->isEnabled());
    EXPECT_EQ(Cut()->GetState(), evPause);

    // Continue with "move back" down: Z returns, and the move's end is a pause again.
    frm->RunCutStartButton->click();
    EXPECT_EQ(frm->RunCutCheckBoxTag, 0);
    ASSERT_TRUE(WaitPaused([&] { return Position().Z == stop.Z; }));
    EXPECT_EQ(Cut()->GetState(), evPause);

    // Continue at the stop position: the cut goes on up to the program's pause after the first
    // cavity.
    frm->RunCutStartButton->click();
    ASSERT_TRUE(WaitPaused([&] { return Position().X == start.X && Position().Y == start.Y; }));
    EXPECT_GT(Card()->ExecutedSteps().size(), 4 * 2540u - 10);

    // An hour stands paused in this run.
    clock.Advance(60 * 60000);

    // Stop, confirmed: the resume file is written and the thread ends and is joined.
    const size_t logBefore = CutLogLines().size();
    AnswerConfirmBar(Qt::Key_Return);
    frm->RunCutStopButton->click();
    EXPECT_EQ(barText, "Cancel cut,are you sure?");
    ASSERT_TRUE(WaitUntil([this] { return frm->RunCutThread == nullptr; }));
    EXPECT_TRUE(folder.Exists("ExitCut/cavities.CUT"));
    EXPECT_FALSE(IsCutRunning());
    EXPECT_EQ(frm->RunCutCheckBoxTag, 1);
    EXPECT_TRUE(frm->RunCutStartButton->isEnabled());
    EXPECT_FALSE(frm->RunCutStopButton->isEnabled());
    // The stop is an end of the thread too: one history entry, one record, the end in the log.
    EXPECT_EQ(LinesOf("CutFile.txt").size(), 6u);
    EXPECT_EQ(Records(), 1);
    const std::vector<std::string> log = CutLogLines();
    const std::vector<std::string> stopLog(log.begin() + long(logBefore), log.end());
    ASSERT_EQ(stopLog.size(), 5u);
    EXPECT_EQ(stopLog[0], "cut : Filename " + program);
    const int firstRun = std::stoi(stopLog[1].substr(std::string("cut : Cut time : ").size()));
    EXPECT_GE(firstRun, 60);
    EXPECT_LT(firstRun, 70);
    EXPECT_EQ(stopLog[3], "cut : File length : 20.3 (mm)");
    EXPECT_EQ(stopLog[4], "cut : End ");
    EXPECT_EQ(LinesOf("CutFile.txt")[1], Format("Cut time : %d (min)", firstRun));

    // Reload: the stored cut is offered; resume and go on to the program's end.
    ASSERT_TRUE(LoadRun(program));
    EXPECT_EQ(frm->RunCutCheckBoxTag, 1);
    EXPECT_EQ(frm->RunCutOptLabel->text(), "Continue cutting");
    frm->RunCutStartButton->click();
    ASSERT_NE(Cut(), nullptr);
    ASSERT_TRUE(WaitPaused());
    clock.Advance(30 * 60000);
    EXPECT_GT(ContinueToEnd(), 0);
    EXPECT_EQ(Position().X - start.X, 7620);
    EXPECT_EQ(Position().Y, start.Y);
    EXPECT_EQ(Position().Z, stop.Z);

    EXPECT_FALSE(folder.Exists("ExitCut/cavities.CUT"));
    EXPECT_FALSE(folder.Exists("ExitCut/cavities.DAT"));
    const std::vector<std::string> history = LinesOf("CutFile.txt");
    ASSERT_EQ(history.size(), 12u);
    EXPECT_EQ(history[6], program);
    EXPECT_EQ(history[9], "Cut file length : 20.3 (mm)");
    // The history and the machine's hours take this run's minutes; the record the whole cut's.
    const int secondRun = std::stoi(history[7].substr(std::string("Cut time : ").size()));
    EXPECT_GE(secondRun, 30);
    EXPECT_LT(secondRun, 40);
    EXPECT_EQ(Records(), 2);
    TCutFileInfoList list;
    list.LoadFromFile(folder.File("Note/CutInfo.dat"));
    TCutFileInfo last;
    list.Get(list.NewestIndex(), last);
    EXPECT_EQ(last.FileName, "cavities.iso");
    EXPECT_NEAR(last.CutLength, 0.8, 1e-9);
    EXPECT_GE(last.RunTime, firstRun + secondRun);
    EXPECT_EQ(CutLogLines().back(), "cut : End ");
    EXPECT_EQ(frm->RunCutCheckBoxTag, 0);
    EXPECT_TRUE(frm->RunCutStartButton->isEnabled());
    EXPECT_FALSE(frm->RunCutPauseButton->isEnabled());
    EXPECT_EQ(frm->RunCutCheckTravelPanel->text(), "ON");

    // Late events of the ended cut, and the cut buttons without a cut, change nothing that breaks.
    for (int code : {evCutTick, evReturnPointStored, evEparChanged, evMoveEnd, evPause, evZMoved, evCutEnd,
                     evCutStopped, evTouch})
        frm->PostEvent(code, skCut);
    frm->PostEvent(evLineChanged, 3);
    QCoreApplication::sendPostedEvents(frm.get());
    frm->actRunCutPauseExecute();
    frm->actRunCutFinishExecute();
    EXPECT_EQ(frm->RunCutThread, nullptr);
    EXPECT_EQ(Records(), 2);
}

// The operator's Stop reaches the card with no time of the test clock passing, whatever the cut
// is doing: it never waits for a pause of another operation, for the pendant's next letter or for
// the cutting thread's next turn. The stop is the first motion mode 0 or high-voltage off written
// after the press. (Idle, where a Stop finds nothing to halt, is the driver's test.)
TEST_F(RunCutTest, AStopWhoseResumeFileCannotBeWrittenWarnsAndOffersNoResume) {
    StartRun();
    const std::string program = Program();
    ASSERT_TRUE(LoadRun(program));
    Card()->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    frm->RunCutStartButton->click();
    ASSERT_NE(Cut(), nullptr);
    frm->RunCutPauseButton->click();
    ASSERT_TRUE(WaitPaused());
    Card()->SetRunMode(TSimulatedCard::TRunMode::Immediate);
    // Resume files of an earlier stop of the program, which would lead the resume elsewhere.
    folder.Write("ExitCut/cavities.CUT", "[ExitData]\r\nLines=0\r\n");
    folder.Write("ExitCut/cavities.DAT", std::string(64, '\0'));

    SetSaveFaultHook([](size_t) { return ENOSPC; });
    AnswerConfirmBar(Qt::Key_Return);
    frm->RunCutStopButton->click();
    ASSERT_TRUE(WaitUntil([this] { return frm->RunCutThread == nullptr; }));
    SetSaveFaultHook(nullptr);
    EXPECT_EQ(warnings,
              std::vector<std::string>{"The resume file cannot be written: this cut cannot be resumed!"});
    EXPECT_FALSE(folder.Exists("ExitCut/cavities.CUT"));
    EXPECT_FALSE(folder.Exists("ExitCut/cavities.DAT"));
    EXPECT_EQ(frm->RunCutCheckBoxTag, 0);

    ASSERT_TRUE(LoadRun(program));
    EXPECT_EQ(frm->RunCutCheckBoxTag, 0);
    EXPECT_TRUE(frm->CheckBoxPanel->isHidden());
    EXPECT_FALSE(SetCutFile(program));
}

TEST_F(RunCutTest, AStopReachesTheCardAtOnceInEachStateOfTheCut) {
    ASSERT_NO_FATAL_FAILURE(StartRunWithProbe());
    const std::string program = Program();
    ASSERT_TRUE(LoadRun(program));
    // Steps and moves run only with the clock: a cut or a jog is under way until it is stopped.
    Card()->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    const auto generatorOn = [this] { return (Card()->OutputPort(TEparPort::PortOutput) & 0x30) == 0x30; };
    const auto relayOn = [this] { return (Card()->OutputPort(TEparPort::PortRelay) & 0x80) != 0; };
    const auto pauseButton = [this] { frm->RunCutPauseButton->click(); };
    const auto cutting = [this] {
        ASSERT_TRUE(WaitUntil([this] { return Cut() && Cut()->IsRunning(); }));
        ASSERT_EQ(Card()->MotionMode(), 2);
    };
    TAxisCoor before{};

    struct TState {
        const char *Name;
        std::function<void()> Enter; // puts the machine in the state
        std::function<void()> Press; // the operator's stop
        // Another thread held in the middle of its work while the Stop is pressed, and its release.
        std::function<bool()> Held;
        std::function<void()> Release;
        std::function<bool()> Settled;
        std::function<void()> After;
    };
    const TState states[] = {
        {"running",
         [&] {
             frm->RunCutStartButton->click();
             ASSERT_NO_FATAL_FAILURE(cutting());
         },
         pauseButton, nullptr, nullptr, [&] { return Paused(); },
         [&] { EXPECT_EQ(Cut()->GetState(), evPause); }},
        // Continued, and the high voltage sent from the Run page's editor: the port's worker is
        // held inside its 3 s switch-over.
        {"switch-over",
         [&] {
             frm->RunCutStartButton->click();
             ASSERT_NO_FATAL_FAILURE(cutting());
             pauseClock->HoldNext(TEparPort::SwitchOverMs);
             QLineEdit *edit = frm->RunEparEdits[reVoltage];
             edit->setText(QString::number(TEparPort::HighVoltage));
             emit edit->textEdited(edit->text());
             frm->RunCutSendEparButton->click();
             ASSERT_TRUE(pauseClock->WaitHolding());
             ASSERT_TRUE(relayOn());
         },
         pauseButton, [&] { return pauseClock->Holding() && !relayOn(); }, [&] { pauseClock->Release(); },
         [&] { return Paused(); },
         [&] {
             EXPECT_EQ(Cut()->GetState(), evPause);
             EXPECT_FALSE(relayOn());
             EXPECT_FALSE(generatorOn());
         }},
        // X minus on the pendant while paused; the stop is the key's release, seen by the next
        // poll of the pendant.
        {"jog",
         [&] {
             ASSERT_NO_FATAL_FAILURE(PendantKey(21));
             ASSERT_EQ(frm->PollHandPanel(), pcJogging);
             // The driver thread waits for the motion, which the card runs.
             ASSERT_TRUE(
                 eventually([this] { return MachineDriver()->Waiting.load() && Card()->IsMoving(); }));
             ASSERT_NO_FATAL_FAILURE(PendantKey(THandPanel::KeyReleased));
         },
         [&] { frm->PollHandPanel(); }, nullptr, nullptr, [] { return !MachineDriver()->IsBusy(); },
         [&] {
             EXPECT_FALSE(Card()->IsMoving());
             EXPECT_TRUE(Paused());
         }},
        // Paused with the generator switched on from the pendant: Stop, and its question answered.
        {"paused",
         [&] {
             frm->DispatchPanelKey(pcPowerOn);
             ASSERT_TRUE(MachineEparPort()->WaitOutputs(WaitBoundMs));
             ASSERT_TRUE(generatorOn());
             AnswerConfirmBar(Qt::Key_Return);
         },
         [&] { frm->RunCutStopButton->click(); }, nullptr, nullptr,
         [&] { return frm->RunCutThread == nullptr; },
         [&] {
             EXPECT_EQ(barText, "Cancel cut,are you sure?");
             EXPECT_FALSE(generatorOn());
             EXPECT_FALSE(relayOn());
             EXPECT_TRUE(folder.Exists("ExitCut/cavities.CUT"));
         }},
        // The stopped cut resumed: the cutting thread is held inside its seek of the stored point.
        {"resume seek",
         [&] {
             ASSERT_TRUE(LoadRun(program));
             ASSERT_EQ(frm->RunCutCheckBoxTag, 1);
             probe->HoldNextCutStateRead();
             frm->RunCutStartButton->click();
             ASSERT_TRUE(probe->WaitHeld());
             ASSERT_EQ(Cut()->GetState(), csSeeking);
             ASSERT_TRUE(frm->RunCutPauseButton->isEnabled());
             before = Position();
         },
         pauseButton, [&] { return probe->Holding(); }, [&] { probe->Release(); }, [&] { return Paused(); },
         [&] {
             EXPECT_EQ(Cut()->GetState(), evPause);
             EXPECT_EQ(Position(), before) << "the seek moves nothing";
         }},
    };
    for (const TState &state : states) {
        SCOPED_TRACE(state.Name);
        ASSERT_NO_FATAL_FAILURE(state.Enter());
        ASSERT_NO_FATAL_FAILURE(Settle());
        probe->Arm();
        const uint32_t asked = GetTickCount();
        state.Press();
        if (state.Held) {
            // On the card already, while the other thread still stands where it was held.
            EXPECT_TRUE(probe->Stopped() && state.Held()) << "the stop waits for the held thread";
            state.Release();
        }
        const std::optional<uint32_t> stopped = probe->WaitStop();
        ASSERT_TRUE(stopped.has_value()) << "no stop reached the card";
        EXPECT_EQ(*stopped - asked, 0u) << "ms of the test clock from the press to the stop";
        EXPECT_EQ(Card()->MotionMode(), 0);
        ASSERT_TRUE(WaitUntil(state.Settled));
        state.After();
    }
}

TEST_F(RunCutTest, APowerFailureInTheMiddleResumesToTheSameEnd) {
    const TAxisCoor expected = UninterruptedEnd();
    std::filesystem::remove(folder.File("Note/CutInfo.dat"));

    const std::string program = Program();
    ASSERT_NO_FATAL_FAILURE(PowerFailsInTheMiddle(program));
    EXPECT_TRUE(folder.Exists("ExitCut/cavities.CUT"));
    EXPECT_EQ(Records(), 1);

    // The next start offers to resume, and the resumed cut ends where the whole cut ends.
    Restart(nullptr);
    StartRun(false);
    EXPECT_EQ(GetCutFile(), program);
    EXPECT_EQ(frm->RunCutCheckBoxTag, 1);
    EXPECT_EQ(frm->RunCutOptLabel->text(), "Continue cutting");
    frm->RunCutStartButton->click();
    ASSERT_NE(Cut(), nullptr);
    EXPECT_GT(ContinueToEnd(), 0);
    const TAxisCoor end = Position();
    EXPECT_EQ(end.X, expected.X);
    EXPECT_EQ(end.Y, expected.Y);
    EXPECT_EQ(end.U, expected.U);
    EXPECT_EQ(end.V, expected.V);
    EXPECT_EQ(end.Z, expected.Z);
    EXPECT_FALSE(folder.Exists("ExitCut/cavities.CUT"));
    EXPECT_EQ(Records(), 2);
}

// The power failure tried from outside: SIGUSR1 to the process takes the simulated card's power.
TEST_F(RunCutTest, APowerSignalFromOutsideSavesTheCutAndTheNextStartOffersToResume) {
    StartRun();
    const std::string program = Program();
    ASSERT_TRUE(LoadRun(program));
    // The card takes its steps only with the clock: the cut stands in its first line.
    Card()->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    frm->RunCutStartButton->click();
    ASSERT_NE(Cut(), nullptr);
    ASSERT_TRUE(WaitUntil([this] { return Cut()->IsRunning(); }));
    ASSERT_EQ(std::raise(SIGUSR1), 0);
    ASSERT_TRUE(TimerUntilCalled());
    ASSERT_EQ(calls, std::vector<std::string>{"PowerOffComputer"});
    EXPECT_TRUE(folder.Exists("ExitCut/cavities.CUT"));
    EXPECT_EQ(Key("PowerFailed", "FileName"), program);

    Restart(nullptr);
    StartRun(false);
    EXPECT_EQ(GetCutFile(), program);
    EXPECT_EQ(frm->RunCutCheckBoxTag, 1);
    EXPECT_EQ(frm->RunCutOptLabel->text(), "Continue cutting");
}

// The power fails, and before the next start the resume file is emptied, garbled or removed: the
// resume is refused with its message and nothing moves. Cleared, the choice starts the program afresh.
TEST_F(RunCutTest, APowerFailureWithADamagedResumeFileRefusesTheResume) {
    ASSERT_NO_FATAL_FAILURE(PowerFailsInTheMiddle(Program()));
    Restart([this] { folder.Write("ExitCut/cavities.CUT", ""); });
    StartRun(false);
    ASSERT_EQ(frm->RunCutCheckBoxTag, 1);
    const TAxisCoor before = Position();
    const std::vector<std::pair<const char *, std::function<void()>>> damages = {
        {"empty", [] {}},
        {"garbage", [this] { folder.Write("ExitCut/cavities.CUT", "\x01\xfe[ExitData\nLines=?\n"); }},
        {"missing", [this] { std::filesystem::remove(folder.File("ExitCut/cavities.CUT")); }},
    };
    for (const auto &[name, damage] : damages) {
        SCOPED_TRACE(name);
        damage();
        warnings.clear();
        frm->RunCutStartButton->click();
        EXPECT_EQ(warnings, std::vector<std::string>{ResumeFileDamagedText});
        EXPECT_EQ(Cut(), nullptr);
        EXPECT_FALSE(IsCutRunning());
        EXPECT_TRUE(frm->RunCutStartButton->isEnabled());
        EXPECT_EQ(frm->RunCutCheckBoxTag, 1) << "the choice stays for the operator to clear";
        EXPECT_TRUE(frm->RunCutCheckBox->isChecked());
        EXPECT_EQ(Position(), before);
        EXPECT_TRUE(Card()->ExecutedSteps().empty());
    }

    frm->RunCutCheckBox->click();
    warnings.clear();
    frm->RunCutStartButton->click();
    EXPECT_TRUE(warnings.empty());
    ASSERT_NE(Cut(), nullptr);
    EXPECT_GT(ContinueToEnd(), 0);
    EXPECT_FALSE(Card()->ExecutedSteps().empty());
}

TEST_F(RunCutTest, PauseStopsAReturnMoveButNotDuringTheDwellCountdown) {
    PausedInFirstLine();
    // A return move that the clocked card holds. The clocked card moves with the test clock, which
    // every sleep of any thread advances: the beeps and outputs of the pause must be through
    // before the move is on the card, or their sleeps end it.
    ASSERT_NO_FATAL_FAILURE(Settle());
    Shift(AxisX, 2000);
    Card()->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    frm->RunCutStartButton->click();
    // On the card, not only asked of the driver: the driver settles first, and a Pause then only
    // cancels the move before it starts.
    ASSERT_TRUE(WaitUntil([this] { return Card()->IsMoving(); }));
    EXPECT_EQ(MachineDriver()->GetMode(), TWdmDriver::cmMove);
    EXPECT_TRUE(frm->RunCutPauseButton->isEnabled());
    // During the dwell countdown Pause does nothing: no stop, and no pause posted to the window.
    frm->CurrentMsg = 32;
    frm->RunCutPauseButton->click();
    QCoreApplication::sendPostedEvents(frm.get());
    EXPECT_TRUE(Card()->IsMoving());
    EXPECT_EQ(MachineDriver()->GetMode(), TWdmDriver::cmMove);
    EXPECT_FALSE(frm->RunCutStopButton->isEnabled());
    frm->CurrentMsg = 0;
    // Otherwise it stops the move and shows the pause.
    frm->RunCutPauseButton->click();
    ASSERT_TRUE(WaitPaused());
    EXPECT_EQ(Cut()->GetState(), evPause);
    EXPECT_NE(FromStop()[0], 0);
    Card()->SetRunMode(TSimulatedCard::TRunMode::Immediate);
    // Start returns again, pauses at the stop position, and only then continues.
    frm->RunCutStartButton->click();
    ASSERT_TRUE(WaitPaused([this] { return FromStop()[0] == 0; }));
    const size_t steps = Card()->ExecutedSteps().size();
    frm->RunCutStartButton->click();
    ASSERT_TRUE(WaitPaused([&] { return Card()->ExecutedSteps().size() > steps + 1000; }));
}

TEST_F(RunCutTest, ReturnToTheStopPositionMovesZOnlyAfterTheQuestion) {
    PausedInFirstLine();
    // X and Z moved: only X goes back, Z keeps its new height.
    Shift(AxisX, -1500);
    Shift(AxisZ, 3000);
    frm->RunCutStartButton->click();
    ASSERT_TRUE(WaitPaused([this] { return FromStop()[0] == 0; }));
    EXPECT_EQ(FromStop(), (std::array<int32_t, 5>{0, 0, 0, 0, 3000}));
    EXPECT_EQ(frm->RunCutCheckBoxTag, 0);

    // Then the Z question; with its check button up the new height becomes the stop height.
    frm->RunCutStartButton->click();
    ASSERT_TRUE(WaitUntil([this] { return frm->RunCutCheckBoxTag == 2 && Paused(); }));
    frm->RunCutCheckBox->click();
    EXPECT_FALSE(frm->RunCutCheckBox->isChecked());
    EXPECT_TRUE(frm->RunCutCheckBox->text().isEmpty());
    frm->RunCutStartButton->click();
    ASSERT_TRUE(WaitPaused());
    TAxisCoor stopNow{};
    Cut()->GetStopPosition(stopNow);
    EXPECT_EQ(stopNow.Z, stop.Z + 3000);
    EXPECT_EQ(FromStop()[4], 3000);
    EXPECT_EQ(frm->RunCutCheckBoxTag, 0);
    // The next Start continues the cut.
    const size_t steps = Card()->ExecutedSteps().size();
    frm->RunCutStartButton->click();
    ASSERT_TRUE(WaitPaused([&] { return Card()->ExecutedSteps().size() > steps + 1000; }));
    EXPECT_EQ(FromStop()[4], 3000);
}

TEST_F(RunCutTest, CutBackToTheShortCircuitPointPausesThereOrGoesOn) {
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn ? "do not pause" : "pause");
        StartRun();
        ASSERT_TRUE(LoadRun(Program()));
        const TAxisCoor start = Position();
        Card()->ScriptStatus(evTouch, 1000);
        frm->RunCutStartButton->click();
        ASSERT_TRUE(WaitPaused());
        EXPECT_EQ(frm->RunCutCheckBoxTag, 3);
        EXPECT_EQ(frm->RunCutOptLabel->text(), "Cut to short circuit point");
        EXPECT_FALSE(frm->spdbtnShortPause->isHidden());
        Cut()->GetStopPosition(stop);
        EXPECT_EQ(stop.X - start.X, 1000);
        // The wire was backed off; the return cut brings it to the short-circuit point.
        Shift(AxisX, -400);
        if (goOn)
            frm->spdbtnShortPause->click();
        EXPECT_EQ(frm->spdbtnShortPause->toolTip(), goOn ? "Cut to short circuit point, and do not pause"
                                                         : "Cut to short circuit point, and pause");
        const int moves = Card()->CallCount(IOCTL_SEND_MOVE);
        frm->RunCutStartButton->click();
        EXPECT_EQ(frm->RunCutCheckBoxTag, 0);
        EXPECT_TRUE(frm->spdbtnShortPause->isHidden());
        // Paused at the point, or on at the program's pause after the first cavity.
        ASSERT_TRUE(WaitUntil([&] { return Paused(); }));
        EXPECT_EQ(Position().X - start.X, goOn ? 0 : 1000);
        EXPECT_EQ(Position().Y - start.Y, 0);
        if (!goOn) {
            EXPECT_EQ(Cut()->GetState(), evPause);
            EXPECT_EQ(Card()->ExecutedSteps().size(), 1000u + 400u);
        }
        // The return cut and the cut are one start: no driver move.
        EXPECT_EQ(Card()->CallCount(IOCTL_SEND_MOVE), moves);
        Restart([this] { std::filesystem::remove_all(folder.File("ExitCut")); });
    }
}

TEST_F(RunCutTest, MovesToTheStartPointAndToTheReferencePoint) {
    StartRun();
    ASSERT_TRUE(LoadRun(Program()));
    const TAxisCoor start = Position();
    EXPECT_TRUE(frm->MoveToStartCutCoorButton->isEnabled());
    EXPECT_FALSE(frm->MoveToBreakCoorButton->isEnabled());
    ASSERT_NE(frm->findChild<QToolButton *>("StartCutZCoorButton"), nullptr);
    EXPECT_FALSE(frm->StartCutCoorButtons[4]->isChecked());
    // Y does not take part: its button goes up (and changes its colour).
    frm->StartCutCoorButtons[1]->click();
    EXPECT_EQ(frm->StartCutCoorButtons[1]->palette().color(QPalette::ButtonText), QColor(0x80, 0, 0));
    Shift(AxisX, 2000);
    Shift(AxisY, 700);
    Shift(AxisZ, 900);
    TAxisCoor delta{};
    frm->StartPointDelta(delta);
    EXPECT_EQ(delta.X, -2000);
    EXPECT_EQ(delta.Y, 0);
    EXPECT_EQ(delta.Z, 0);

    // A move held by the clocked card: the buttons show it; pressed again it stops.
    Card()->SetRunMode(TSimulatedCard::TRunMode::Clocked);
    frm->MoveToStartCutCoorButton->click();
    EXPECT_FALSE(frm->RunCutStartButton->isEnabled());
    EXPECT_FALSE(frm->MoveToBreakCoorButton->isEnabled());
    EXPECT_FALSE(frm->ExitButton->isEnabled());
    ASSERT_TRUE(WaitUntil([] { return MachineDriver()->GetMode() == TWdmDriver::cmMove; }));
    frm->MoveToStartCutCoorButton->click();
    EXPECT_EQ(frm->CurrentMsg, 3);
    EXPECT_TRUE(frm->RunCutStartButton->isEnabled());
    EXPECT_FALSE(frm->MoveToStartCutCoorButton->isChecked());
    ASSERT_TRUE(MachineDriver()->WaitUntilIdle(WaitMs));
    Card()->SetRunMode(TSimulatedCard::TRunMode::Immediate);

    // Run to its end, the page comes back when the move ends.
    frm->MoveToStartCutCoorButton->click();
    ASSERT_TRUE(WaitUntil([this] { return !frm->MoveToStartCutCoorButton->isChecked(); }));
    EXPECT_EQ(Position().X, start.X);
    EXPECT_EQ(Position().Y, start.Y + 700);
    EXPECT_EQ(Position().Z, start.Z + 900);
    EXPECT_TRUE(frm->RunCutStartButton->isEnabled());
    EXPECT_TRUE(frm->MoveToStartCutCoorButton->isEnabled());
    Shift(AxisY, -700);
    Shift(AxisZ, -900);

    // The reference point while paused in the second cavity: the cut is rewound to its return
    // point and goes on from there to the program's end.
    frm->RunCutStartButton->click();
    ASSERT_NE(Cut(), nullptr);
    // Through the pauses of the cavity change, to a short circuit in the second cavity.
    for (int presses = 0; presses < 6 && Position().X - start.X != 7620; ++presses) {
        ASSERT_TRUE(WaitPaused());
        if (Position().X - start.X != 7620)
            frm->RunCutStartButton->click();
    }
    Card()->ScriptStatus(evTouch, 1500);
    for (int presses = 0; presses < 4 && frm->RunCutCheckBoxTag != 3; ++presses) {
        frm->RunCutStartButton->click();
        ASSERT_TRUE(WaitPaused());
    }
    ASSERT_EQ(frm->RunCutCheckBoxTag, 3);
    EXPECT_EQ(Position().X - start.X, 7620 + 1500);
    TAxisCoor reference{};
    Cut()->GetReturnPoint(reference);
    EXPECT_EQ(reference.X - start.X, 7620);
    EXPECT_TRUE(frm->MoveToBreakCoorButton->isEnabled());
    EXPECT_EQ(frm->CutSmallBPCoor[0]->Caption(), Format("%10.5f", reference.X / 25400.0));
    frm->RunCutCheckBox->click(); // no cut back to the short circuit
    frm->MoveToBreakCoorButton->click();
    ASSERT_TRUE(WaitPaused([this] { return !frm->MoveToBreakCoorButton->isChecked(); }));
    EXPECT_EQ(Position().X, reference.X);
    EXPECT_EQ(Position().Y, reference.Y);
    const size_t steps = Card()->ExecutedSteps().size();
    EXPECT_GT(ContinueToEnd(), 0);
    EXPECT_EQ(Position().X - start.X, 7620);
    EXPECT_EQ(Position().Y, start.Y);
    // The whole second cavity was cut again.
    EXPECT_EQ(Card()->ExecutedSteps().size() - steps, 4 * 2540u);
}

// A shutdown's SIGTERM in the middle of a cut: the window stops the cut as at the operator's close.
// The next start finds an orderly close (no warning) and, as after that close, the program is not
// loaded by itself: opened again, it offers to continue the cut.
TEST_F(RunCutTest, AShutdownSignalDuringACutKeepsItsResumeForTheNextStart) {
    ASSERT_NO_FATAL_FAILURE(PausedInFirstLine());
    const std::string program = GetCutFile();
    frm->ListenForStopSignals(WatchStopSignals());
    frm->show();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(WaitUntil([this] { return !frm->isVisible(); }));
    EXPECT_TRUE(folder.Exists("ExitCut/cavities.CUT"));

    Restart(nullptr);
    warnings.clear();
    StartRun(false);
    EXPECT_TRUE(warnings.empty());
    ASSERT_TRUE(LoadRun(program));
    EXPECT_EQ(frm->RunCutCheckBoxTag, 1);
    EXPECT_EQ(frm->RunCutOptLabel->text(), "Continue cutting");
}

} // namespace
