// gui-stall: runs the operator window offscreen on the simulated card in a temporary program
// folder and drives one scenario through the real window while the stall watch records the longest
// gap between two turns of the main event loop:
//   the motion stop key while idle; load a long program and press the motion stop key while it
//   compiles; load a two-cavity program and start it with the start button;
//   pause with the Run page's pause button; jog X with the pendant keys (a pseudo-terminal) and
//   release; continue; set the voltage in the E-parameter editor to the high-voltage value and send
//   it; pause during the port's switch-over; continue; pause; Stop ("Cancel cut,are you sure?"
//   answered yes); resume the stopped cut and pause it at once; continue to the end (the program's
//   own pauses are continued); a second cut that loses the power.
// The latency of a Stop runs from the press to the first stop that reaches the card (motion mode 0
// or the voltage output off); where the card already stands still and the press writes no stop, to
// the end of the press's handling. Every question is answered yes.
// Prints the latency of each Stop, then
//   longest stall N ms (CALL)         (while the window serves the operator)
//   power-loss shutdown N ms (CALL)   (the saves before the power goes; they run in one piece on
//                                      purpose, with the card stopped and the window closing after)
//   stop latency N ms (the worst)
// and exits 0 when the scenario ran, 1 when a step did not come within its bound.

#include "cutting/CutThread.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/MachineEvents.h"
#include "machine/MachineObjects.h"
#include "machine/Panel.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "mainwindow/frame/MainFrm.h"
#include "mainwindow/frame/ProgramEntry.h"
#include "mainwindow/frame/QtUtil.h"
#include "mainwindow/frame/SystemDlg.h"
#include "mainwindow/run/SetEparUnit.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/StallWatch.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pty.h>
#include <unistd.h>

namespace {

// The simulated card noting the step codes it took and the tick of the first stop after each arm.
class TProbeCard : public TSimulatedCard {
public:
    bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                         size_t &returned) override {
        const bool ok = TSimulatedCard::DeviceIoControl(code, in, inSize, out, outSize, returned);
        const int32_t value = in && inSize >= 4 ? GetInt32(static_cast<const uint8_t *>(in)) : -1;
        if (ok && code == IOCTL_PUT_STEP_CODE && value != 0)
            ++Steps;
        const bool stop = (code == IOCTL_SET_MOTION_MODE && value == 0) ||
                          (code == IOCTL_WRITE_PORT && inSize >= 8 && (value & 0xFFFF) == 0x226 &&
                           (GetInt32(static_cast<const uint8_t *>(in) + 4) & 0x80) == 0);
        if (ok && stop && Armed.exchange(false))
            StopTick = GetTickCount();
        return ok;
    }
    std::atomic<int64_t> Steps{0};
    std::atomic<bool> Armed{false};
    std::atomic<uint32_t> StopTick{0};
};

// Two squares of 0.2 in (about a minute of cutting on the simulated card), the second beside the
// first.
std::string twoCavities() {
    std::string program = "(THICKNESS: 1.37795)\r\nH1=0.005\r\nG92X0Y0\r\n";
    for (double x : {0.0, 0.4}) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "G00X%.2fY0\r\nG41H1\r\nG01X%.2fY0.2\r\nG01X%.2fY0.2\r\nG01X%.2fY0\r\n"
                      "G01X%.2fY0\r\nG40\r\n",
                      x, x, x + 0.2, x + 0.2, x);
        program += text;
    }
    return program + "M02\r\n";
}

// A long program of small steps (200,000 lines by default, GUI_STALL_LINES): its compile takes a
// noticeable time.
std::string largeProgram() {
    const char *lines = std::getenv("GUI_STALL_LINES");
    const int count = lines ? std::max(10, std::atoi(lines)) : 200000;
    std::string program = "(THICKNESS: 1.37795)\r\nG92X0Y0\r\n";
    program.reserve(size_t(count) * 24);
    for (int i = 1; i < count - 2; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "G01X%.4fY%.4f\r\n", i % 2 ? 0.1 : 0.0, i * 0.0001);
        program += text;
    }
    return program + "M02\r\n";
}

void writeFile(const std::filesystem::path &path, const std::string &text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// One step of the scenario: it acts once, then waits for its condition within a bound.
struct TStep {
    const char *Name;
    std::function<void()> Act;
    std::function<bool()> Done;
    uint32_t BoundMs;
};

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false); // the power loss closes the window
    RestoreNumericLocale();

    char pattern[] = "/tmp/gui-stall-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("gui-stall: temporary folder");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    // The pendant is played on the master side of a pseudo-terminal.
    int pendantMaster = -1, pendantSlave = -1;
    char pendantName[256] = {};
    if (openpty(&pendantMaster, &pendantSlave, pendantName, nullptr, nullptr) != 0) {
        std::perror("gui-stall: pendant line");
        return 1;
    }
    writeFile(folder / "JQVidu.ini", std::string("[Device]\r\nSimulated=1\r\n[System]\r\nPumpTime=1\r\n"
                                                 "ComPort=1\r\n[Ports]\r\nCOM1=") +
                                         pendantName +
                                         "\r\n[AbsCoor]\r\nX=100000\r\nY=100000\r\nU=0\r\nV=0\r\nZ=0\r\n");
    writeFile(folder / "Jobs" / "two.iso", twoCavities());
    writeFile(folder / "Jobs" / "long.iso", largeProgram());
    SetAppPath(folder.string());

    CreateMachineObjects();
    auto owned = std::make_unique<TProbeCard>();
    TProbeCard &card = *owned;
    // The card runs with the clock: a step code per millisecond at most, motions at 1 mm/s, so
    // that the cut and the jog still run when a Stop comes.
    card.SetRunMode(TSimulatedCard::TRunMode::Clocked);
    card.SetMoveSpeed(1);
    MachineDriver()->Open(folder.string(), std::move(owned));
    int result = 0;
    uint32_t worstStop = 0;
    {
        auto frm = std::make_unique<TMainFrm>();
        frm->WarningBox = [](const std::string &text) {
            std::fprintf(stderr, "warning: %s\n", text.c_str());
        };
        frm->FormCreate();
        frm->ShowMainWindow();
        // Every question of the start is answered yes.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            TStallMark mark("gui-stall answer");
            if (frm->SystemDlgFrm->isVisible())
                frm->SystemDlgFrm->OkButtonClick();
        });
        answer.start(5);

        // The wire drum travels: its position input turns every 400 ms, so a stop's wait for the
        // drum ends in about a second as on the machine.
        QTimer drum;
        QObject::connect(&drum, &QTimer::timeout, [&] {
            TStallMark mark("gui-stall drum");
            card.SetInputPort(0x229, card.InputPort(0x229) ^ 0x20);
        });
        drum.start(400);

        TStallWatch watch(PostToMainLoop);
        // A Stop in one state of the cut: the probe is armed, the press is timed. Its latency runs to
        // the first stop on the card; where the card already stands still and the press writes no
        // stop (idle, paused), to the end of the press's handling.
        struct TStop {
            const char *State;
            uint32_t Asked, Handled;
        };
        std::vector<std::pair<std::string, uint32_t>> latencies;
        TStop pending{nullptr, 0, 0};
        const auto press = [&](const char *state, const std::function<void()> &act) {
            return [&, state, act] {
                card.Armed = true;
                pending = {state, GetTickCount(), 0};
                act();
                pending.Handled = GetTickCount();
            };
        };
        // Closes the pending Stop once `done` holds.
        const auto settled = [&](const std::function<bool()> &done) {
            return [&, done] {
                if (!done())
                    return false;
                const uint32_t at = card.Armed.exchange(false) ? pending.Handled : card.StopTick.load();
                latencies.emplace_back(pending.State, at - pending.Asked);
                worstStop = std::max(worstStop, at - pending.Asked);
                return true;
            };
        };
        int64_t stepsAt = 0;
        const auto cutting = [&] { return card.Steps.load() > stepsAt + 200; };
        const auto paused = [&] {
            TCutThread *cut = frm->CutThread();
            return cut && cut->Suspended() && !MachineDriver()->IsBusy() &&
                   frm->RunCutStopButton->isEnabled();
        };
        // The operator presses Start at each pause (the return to the stop position, the
        // program's own pauses) until `done`; one press per half second at most.
        uint32_t lastStart = 0;
        const auto startingUntil = [&](const std::function<bool()> &done) {
            return [&, done] {
                if (done())
                    return true;
                if (paused() && GetTickCount() - lastStart > 500) {
                    lastStart = GetTickCount();
                    frm->RunCutStartButton->click();
                }
                return false;
            };
        };
        const auto markSteps = [&] { stepsAt = card.Steps.load(); };
        const auto loaded = [&] { return !frm->IsRunFileLoading(); };
        const auto pauseButton = [&] { frm->RunCutPauseButton->click(); };
        const auto pendant = [&](uint8_t key) {
            if (write(pendantMaster, &key, 1) != 1)
                std::perror("gui-stall: pendant");
        };
        bool poweredOff = false;
        frm->PowerOffComputerCall = [&] {
            poweredOff = true;
            return true;
        };
        const std::string program = (folder / "Jobs" / "two.iso").string();
        const std::string longProgram = (folder / "Jobs" / "long.iso").string();
        bool longPressed = false;
        const auto stopKey = [&] { frm->FormKeyDown(Qt::Key_F6, Qt::ControlModifier | Qt::AltModifier); };
        std::vector<TStep> steps = {
            // Idle: the motion stop key (Ctrl+Alt+F6).
            {"stop when idle", press("idle", stopKey), settled([] { return true; }), 1000},
            // The key at the next turn of the event loop after the load was asked: while it compiles.
            {"load a long program",
             [&] {
                 frm->LoadRunFile(longProgram);
                 QTimer::singleShot(0, frm.get(), [&] {
                     press(frm->IsRunFileLoading() ? "while loading" : "after loading", stopKey)();
                     longPressed = true;
                 });
             },
             settled([&] { return longPressed && loaded(); }), 60000},
            {"load", [&] { frm->LoadRunFile(program); }, loaded, 10000},
            {"start",
             [&] {
                 markSteps();
                 frm->RunCutStartButton->click();
             },
             cutting, 60000},
            {"pause while cutting", press("running", pauseButton), settled(paused), 10000},
            // X minus on the pendant while paused; its release is the jog's stop.
            {"jog", [&] { pendant(21); }, [&] { return MachineDriver()->IsBusy() && card.IsMoving(); },
             10000},
            {"stop the jog", press("jog", [&] { pendant(THandPanel::KeyReleased); }),
             settled([&] { return !MachineDriver()->IsBusy(); }), 10000},
            {"continue", markSteps, startingUntil(cutting), 60000},
            {"send high voltage",
             [&] {
                 QLineEdit *edit = frm->RunEparEdits[reVoltage];
                 edit->setText(QString::number(TEparPort::HighVoltage));
                 emit edit->textEdited(edit->text());
                 frm->RunCutSendEparButton->click();
             },
             [&] { return MachineEparPort()->GetParam(4) == TEparPort::HighVoltage; }, 10000},
            {"pause during the switch-over", press("switch-over", pauseButton), settled(paused), 10000},
            {"continue after the switch-over", markSteps, startingUntil(cutting), 60000},
            {"pause again", press("running", pauseButton), settled(paused), 10000},
            // Stop while paused: "Cancel cut,are you sure?" is answered yes.
            {"stop the cut", press("paused", [&] { frm->RunCutStopButton->click(); }),
             settled([&] { return frm->RunCutThread == nullptr; }), 20000},
            // Resume the stopped cut and pause at once, while it seeks its stop point.
            {"load for the resume", [&] { frm->LoadRunFile(program); }, loaded, 10000},
            {"resume",
             [&] {
                 markSteps();
                 frm->RunCutStartButton->click();
             },
             [&] { return (frm->CutThread() && frm->CutThread()->GetState() == csSeeking) || paused(); },
             60000},
            {"pause the resume", press("resume", pauseButton), settled(paused), 20000},
            {"finish", markSteps, startingUntil([&] { return frm->RunCutThread == nullptr; }), 300000},
            // The second cut loses the power after a few hundred steps.
            {"load for the second cut", [&] { frm->LoadRunFile(program); }, loaded, 10000},
            {"second cut",
             [&] {
                 card.ScriptStatus(evNoPower, 300);
                 frm->RunCutStartButton->click();
             },
             [&] { return paused() && frm->CutThread()->GetState() == evNoPower; }, 60000},
            {"power loss", [&] { card.SetPowerLost(true); }, [&] { return poweredOff; }, 20000},
        };
        size_t next = 0;
        bool acted = false;
        uint32_t since = 0;
        QTimer driver;
        uint32_t longestSeen = 0;
        const char *longestStep = "";
        // The longest stall before the power loss; the shutdown after it is measured on its own.
        uint32_t servingGap = 0;
        std::string servingCall;
        bool shutdownWatched = false;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            // The tool's own work, told apart from the program's.
            TStallMark mark("gui-stall step");
            if (next >= steps.size()) {
                app.quit();
                return;
            }
            TStep &step = steps[next];
            // The step during which the longest stall came (seen at the next turn).
            if (watch.LongestGap() > longestSeen) {
                longestSeen = watch.LongestGap();
                longestStep = step.Name;
            }
            if (!acted) {
                if (next == 0)
                    watch.Start();
                if (std::string_view(step.Name) == "power loss") {
                    servingGap = watch.LongestGap();
                    servingCall = watch.LongestCall();
                    watch.Reset();
                    shutdownWatched = true;
                }
                step.Act();
                acted = true;
                since = GetTickCount();
            } else if (step.Done()) {
                if (std::getenv("GUI_STALL_TRACE"))
                    std::fprintf(stderr, "%s: %u ms, steps %lld, state %d\n", step.Name,
                                 GetTickCount() - since, (long long)card.Steps.load(),
                                 frm->CutThread() ? frm->CutThread()->GetState() : -1);
                ++next;
                acted = false;
            } else if (GetTickCount() - since > step.BoundMs) {
                std::fprintf(stderr,
                             "gui-stall: step \"%s\" did not come (steps %lld, state %d, suspended %d, "
                             "driver busy %d, pause %d, stop %d, message %d)\n",
                             step.Name, (long long)card.Steps.load(),
                             frm->CutThread() ? frm->CutThread()->GetState() : -1,
                             frm->CutThread() ? int(frm->CutThread()->Suspended()) : -1,
                             int(MachineDriver()->IsBusy()), int(frm->RunCutPauseButton->isEnabled()),
                             int(frm->RunCutStopButton->isEnabled()), int(frm->CurrentMsg));
                result = 1;
                app.quit();
            }
        });
        driver.start(20);
        app.exec();
        watch.Stop();
        if (!shutdownWatched) {
            servingGap = watch.LongestGap();
            servingCall = watch.LongestCall();
        }
        std::printf("longest stall %u ms (%s)\n", servingGap,
                    servingCall.empty() ? "unmarked" : servingCall.c_str());
        if (shutdownWatched) {
            const std::string call = watch.LongestCall();
            std::printf("power-loss shutdown %u ms (%s)\n", watch.LongestGap(),
                        call.empty() ? "unmarked" : call.c_str());
        }
        if (std::getenv("GUI_STALL_TRACE"))
            std::fprintf(stderr, "longest stall during \"%s\"\n", longestStep);
        for (const auto &[state, ms] : latencies)
            std::printf("stop %s %u ms\n", state.c_str(), ms);
        std::printf("stop latency %u ms\n", worstStop);
        frm->RunCutThread.reset();
    }
    FreeMachineObjects();
    close(pendantSlave);
    close(pendantMaster);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
