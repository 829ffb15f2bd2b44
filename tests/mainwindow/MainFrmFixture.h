// A main window in a temporary program folder, started as the program starts it, with the timers
// held (tests drive the ticks), warning boxes recorded and the computer's power-off recorded.
#pragma once

#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/LogUnit.h"
#include "machine/MachineObjects.h"
#include "machine/MainHooks.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/MainFrm.h"
#include "mainwindow/frame/SystemDlg.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"

#include "common/Eventually.h"
#include "common/TempFolder.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The cutting thread as the tests script it: it suspends itself `passesToStop` polls after a stop
// request (never with -1) and records what the window asked of it.
class TFakeCut : public TRunCutControl {
public:
    TFakeCut(std::vector<std::string> &calls, int passesToStop)
        : calls_(calls), passesToStop_(passesToStop) {}
    bool Suspended() const override {
        if (!stopRequested_ || passesToStop_ < 0)
            return suspended_;
        if (polls_++ >= passesToStop_)
            suspended_ = true;
        return suspended_;
    }
    void RequestStop() override {
        stopRequested_ = true;
        calls_.push_back("RequestStop");
    }
    void SaveOnPowerFail() override {
        calls_.push_back(suspended_ ? "SaveOnPowerFail" : "SaveOnPowerFail(running)");
    }
    void CutExit() override { calls_.push_back(suspended_ ? "CutExit" : "CutExit(running)"); }
    TAxisCoor GetStartRecord() const override { return StartRecord; }
    void GetStartXY(int32_t &x, int32_t &y) const override { x = StartX, y = StartY; }
    void GetStartUV(int32_t &u, int32_t &v) const override { u = StartU, v = StartV; }

    void Resume() override { calls_.push_back("Resume"); }
    int PauseReason() const override { return Reason; }
    void ClearEHandshake() override { calls_.push_back("ClearEHandshake"); }
    double TakeCutSpeed() override { return Speed; }
    TAxisCoor GetReturnPoint() const override { return ReturnPoint; }
    // Suspended from the start (a paused cut).
    void SetSuspended() { suspended_ = true; }

    TAxisCoor StartRecord{}, ReturnPoint{};
    int32_t StartX = 0, StartY = 0, StartU = 0, StartV = 0;
    int Reason = 0;
    double Speed = 0;

private:
    std::vector<std::string> &calls_;
    int passesToStop_;
    bool stopRequested_ = false;
    mutable bool suspended_ = false;
    mutable int polls_ = 0;
};

class MainFrmTest : public ::testing::Test {
protected:
    void SetUp() override {
        FreeMachineObjects();
        globaldata::ClearAll();
        ClearEventLog();
    }
    void TearDown() override {
        frm.reset();
        FreeMachineObjects();
        ClearMainWindowHooks();
        globaldata::ClearAll();
        ClearEventLog();
    }

    // "JQVidu.ini" of a machine standing inside its travel; the simulated card when asked.
    void WriteIni(bool simulated, const std::string &extra = "") {
        folder.Write("JQVidu.ini", std::string(simulated ? "[Device]\nSimulated=1\n" : "") +
                                       "[System]\nComPort=7\nQP32Com=6\n[Ports]\nCOM7=" +
                                       folder.File("no-tty7") + "\nCOM6=" + folder.File("no-tty6") +
                                       "\n[AbsCoor]\nX=100000\nY=150000\nU=0\nV=0\nZ=0\n" + extra);
    }
    // The process's start: objects created, the window made and started; timers held afterwards.
    void Start(const std::function<void(TMainFrm &)> &prepare = nullptr) {
        CreateMachineObjects();
        frm = std::make_unique<TMainFrm>();
        frm->WarningBox = [this](const std::string &text) { warnings.push_back(text); };
        frm->PowerOffComputerCall = [this] {
            calls.push_back("PowerOffComputer");
            if (onPowerOff)
                onPowerOff();
            return true;
        };
        if (prepare)
            prepare(*frm);
        frm->FormCreate();
        timersRanAfterCreate = frm->SystemTimer->isActive() && frm->TmpTimer->isActive();
        frm->SystemTimer->stop();
        frm->TmpTimer->stop();
        // The start-up's load of the interrupted program.
        EXPECT_TRUE(WaitRunLoaded());
    }
    // Lets the event loop turn (bounded) until the condition holds.
    bool TurnUntil(const std::function<bool()> &condition) {
        return eventually([&] {
            if (condition())
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            return false;
        });
    }
    // Until the window shows the program it was loading or compiling.
    bool WaitRunLoaded() {
        return TurnUntil([this] { return !frm->IsRunFileLoading(); });
    }
    // Loads a run program; its result once the window shows it.
    bool LoadRun(const std::string &file) {
        auto result = std::make_shared<int>(-1);
        frm->LoadRunFile(file, [result](bool ok) { *result = ok ? 1 : 0; });
        return TurnUntil([result] { return *result >= 0; }) && *result == 1;
    }
    TSimulatedCard *Card() const { return dynamic_cast<TSimulatedCard *>(MachineDriver()->Device()); }
    std::string Key(const char *section, const char *key) const {
        return TIniFile(folder.File("JQVidu.ini")).ReadString(section, key, "<missing>");
    }
    // A timer that answers the bars a test expects; while one runs, a bar is not unexpected.
    QTimer *Answerer() {
        auto *timer = new QTimer(frm.get());
        timer->setObjectName("answerer");
        timer->setInterval(5);
        return timer;
    }
    // Whether an answerer waits for its bar: a watchdog ticking just as an expected bar comes up
    // must leave it to its answerer.
    bool Answering() const {
        const QList<QTimer *> timers = frm->findChildren<QTimer *>("answerer");
        return std::any_of(timers.begin(), timers.end(), [](const QTimer *t) { return t->isActive(); });
    }
    // A question no step expects is recorded and cancelled, so it fails the test instead of hanging it.
    void WatchUnexpectedQuestions(std::vector<std::string> &unexpected) {
        auto *watchdog = new QTimer(frm.get());
        watchdog->setInterval(2000);
        QObject::connect(watchdog, &QTimer::timeout, watchdog, [this, &unexpected] {
            if (!frm->SystemDlgFrm->isVisible() || Answering())
                return;
            unexpected.push_back(frm->SystemDlgFrm->MsgLabel->text().toStdString());
            frm->SystemDlgFrm->CancelButtonClick();
        });
        watchdog->start();
    }
    // Answers the confirm bar with a key once it is up.
    void AnswerConfirmBar(Qt::Key key) {
        auto *timer = Answerer();
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, key] {
            if (!frm->SystemDlgFrm->isVisible())
                return;
            barText = frm->SystemDlgFrm->MsgLabel->text().toStdString();
            QTest::keyClick(frm->SystemDlgFrm, key);
            timer->stop();
            timer->deleteLater();
        });
        timer->start();
    }
    // The user library as the library dialog saves it: one row of condition "000000100011" with that
    // E number.
    void WriteUserLibraryRow(int eNo) {
        std::string record(72, '\0');
        record.replace(0, 13, "0000001000111");
        record[14] = char(eNo);
        folder.Write("System/User.JQ", record);
    }
    // Ticks of the 100 ms timer.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            frm->SystemTimerTimer();
    }

    TTestClock clock;
    TScopedClock scopedClock{clock};
    TTempFolder folder;
    std::unique_ptr<TMainFrm> frm;
    std::vector<std::string> warnings;
    std::vector<std::string> calls;
    std::function<void()> onPowerOff;
    std::string barText;
    bool timersRanAfterCreate = false;
};
