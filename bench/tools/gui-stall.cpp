// gui-stall: runs the operator window offscreen on the simulated card in a temporary program
// folder and drives one scenario through the real window while the stall watch records the longest
// gap between two turns of the main event loop:
//   load a two-cavity program and start it with the start button; during the cut set the voltage
//   in the E-parameter editor to the high-voltage value and send it; stop while the port switches
//   over; continue; stop while cutting; continue and let it finish.
// A stop is the window's stop of a running cut (the pause request to the cutting thread); its
// latency runs from the request to the first stop that reaches the card (motion mode 0 or the
// voltage output off).
// Prints
//   longest stall N ms (CALL)
//   stop latency N ms
// and exits 0 when the scenario ran, 1 when a step did not come within its bound.

#include "cutting/CutThread.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/MachineObjects.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "mainwindow/MainFrm.h"
#include "mainwindow/ProgramEntry.h"
#include "mainwindow/QtUtil.h"
#include "mainwindow/SetEparUnit.h"
#include "mainwindow/SystemDlg.h"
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
#include <vector>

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

// Two squares of 0.05 in (about 5000 step codes in all), the second beside the first.
std::string twoCavities() {
    std::string program = "(THICKNESS: 1.37795)\r\nH1=0.005\r\nG92X0Y0\r\n";
    for (double x : {0.0, 0.1}) {
        char text[400];
        std::snprintf(text, sizeof text,
                      "G00X%.2fY0\r\nG41H1\r\nG01X%.2fY0.05\r\nG01X%.2fY0.05\r\nG01X%.2fY0\r\n"
                      "G01X%.2fY0\r\nG40\r\n",
                      x, x, x + 0.05, x + 0.05, x);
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
    RestoreNumericLocale();

    char pattern[] = "/tmp/gui-stall-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("gui-stall: temporary folder");
        return 1;
    }
    const std::filesystem::path folder = pattern;
    writeFile(folder / "JQVidu.ini", "[Device]\r\nSimulated=1\r\n[System]\r\nPumpTime=1\r\n"
                                     "[AbsCoor]\r\nX=100000\r\nY=100000\r\nU=0\r\nV=0\r\nZ=0\r\n");
    writeFile(folder / "Jobs" / "two.iso", twoCavities());
    SetAppPath(folder.string());

    CreateMachineObjects();
    auto owned = std::make_unique<TProbeCard>();
    TProbeCard &card = *owned;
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
            if (frm->SystemDlgFrm->isVisible())
                frm->SystemDlgFrm->OkButtonClick();
        });
        answer.start(5);

        TStallWatch watch(PostToMainLoop);
        uint32_t stopAsked = 0;
        int64_t stepsAt = 0;
        const auto cutting = [&] { return card.Steps.load() > stepsAt + 200; };
        const auto stop = [&] {
            card.Armed = true;
            stopAsked = GetTickCount();
            frm->RunCutThread->RequestStop();
        };
        const auto stopped = [&] {
            if (card.Armed.load() || !frm->RunCutThread || !frm->RunCutThread->Suspended())
                return false;
            worstStop = std::max(worstStop, card.StopTick.load() - stopAsked);
            return true;
        };
        const auto goOn = [&] {
            stepsAt = card.Steps.load();
            frm->CutThread()->StartCut();
        };
        std::vector<TStep> steps = {
            {"start",
             [&] {
                 frm->LoadRunFile((folder / "Jobs" / "two.iso").string());
                 frm->RunCutStartButton->click();
             },
             cutting, 60000},
            {"send high voltage",
             [&] {
                 QLineEdit *edit = frm->RunEparEdits[reVoltage];
                 edit->setText(QString::number(TEparPort::HighVoltage));
                 emit edit->textEdited(edit->text());
                 frm->RunCutSendEparButton->click();
             },
             [&] { return MachineEparPort()->GetParam(4) == TEparPort::HighVoltage; }, 10000},
            {"stop during the switch-over", stop, stopped, 10000},
            {"continue", goOn, cutting, 60000},
            {"stop while cutting", stop, stopped, 10000},
            {"finish", goOn,
             [&] {
                 // The program's own pauses (the cavity change) are continued as the operator would.
                 if (frm->RunCutThread && frm->RunCutThread->Suspended() && frm->CutThread() &&
                     frm->CutThread()->GetState() == evPause)
                     frm->CutThread()->StartCut();
                 return !IsCutRunning() || (frm->CutThread() && frm->CutThread()->GetState() == evCutEnd);
             },
             240000},
        };
        size_t next = 0;
        bool acted = false;
        uint32_t since = 0;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            if (next >= steps.size()) {
                app.quit();
                return;
            }
            TStep &step = steps[next];
            if (!acted) {
                if (next == 0)
                    watch.Start();
                step.Act();
                acted = true;
                since = GetTickCount();
            } else if (step.Done()) {
                if (std::getenv("GUI_STALL_TRACE"))
                    std::fprintf(stderr, "%s: %u ms, steps %lld, state %d, stop %u\n", step.Name,
                                 GetTickCount() - since, (long long)card.Steps.load(),
                                 frm->CutThread() ? frm->CutThread()->GetState() : -1,
                                 card.StopTick.load() - stopAsked);
                ++next;
                acted = false;
            } else if (GetTickCount() - since > step.BoundMs) {
                std::fprintf(stderr, "gui-stall: step \"%s\" did not come (steps %lld, state %d)\n",
                             step.Name, (long long)card.Steps.load(),
                             frm->CutThread() ? frm->CutThread()->GetState() : -1);
                result = 1;
                app.quit();
            }
        });
        driver.start(20);
        app.exec();
        watch.Stop();
        const std::string call = watch.LongestCall();
        std::printf("longest stall %u ms (%s)\n", watch.LongestGap(),
                    call.empty() ? "unmarked" : call.c_str());
        std::printf("stop latency %u ms\n", worstStop);
        frm->RunCutThread.reset();
    }
    FreeMachineObjects();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
