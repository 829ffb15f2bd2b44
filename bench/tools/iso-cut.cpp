// iso-cut [--stop-after N | --power-fail N] FOLDER PROGRAM: starts the machine objects on the
// simulated card with FOLDER as the program folder, compiles the program, writes the element file and
// cuts it with the cutting thread, continuing every pause and dwell at once (the waits of the test
// clock pass at once, and moves complete as fast as the card model allows).
//   --stop-after N  the operator stops the cut once N step codes ran (pause, then exit: the resume
//                   file is written); a new cutting thread resumes from the file and finishes.
//   --power-fail N  the power fails once N step codes ran: the saves of a power loss, then a fresh
//                   start of the machine objects from the program folder, the resume and the rest.
// Prints, one per line:
//   start X Y U V Z    the machine position in micrometres before the cut
//   event CODE KIND    every machine event, in order
//   end X Y U V Z      the machine position after the cut
// Exit codes: 0 the cut ended normally (event 59), 1 the check or the compile failed (the faults are
// in FOLDER/Temp/iso.err), 2 usage error, 3 the cut ended any other way (also a resume refused for
// a missing or damaged resume file).

#include "ToolFolder.h"
#include "cutting/CutThread.h"
#include "cutting/IsoPath.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "machine/MachineObjects.h"
#include "machine/MachineState.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/MachineEvent.h"
#include "platform/Paths.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace {

// The machine events in order, for the main loop of the tool.
class TEventQueue : public TMachineEventTarget {
public:
    void PostEvent(int code, intptr_t value) override {
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back({code, value});
        changed_.notify_all();
    }
    // False when nothing came within the bound (a hung cut).
    bool Next(TMachineEvent &event) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::minutes(10), [this] { return !queue_.empty(); }))
            return false;
        event = queue_.front();
        queue_.pop_front();
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<TMachineEvent> queue_;
};

// The simulated card, counting the step codes it takes; `Trigger` runs on the cutting thread once
// the count reaches `TriggerAt`.
class TToolCard : public TSimulatedCard {
public:
    bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                         size_t &returned) override {
        const bool ok = TSimulatedCard::DeviceIoControl(code, in, inSize, out, outSize, returned);
        if (ok && code == IOCTL_PUT_STEP_CODE && inSize == 4 &&
            GetInt32(static_cast<const uint8_t *>(in)) != 0)
            if (++sent_ == TriggerAt && Trigger)
                Trigger(*this);
        return ok;
    }
    int64_t TriggerAt = 0;
    std::function<void(TToolCard &)> Trigger;

private:
    int64_t sent_ = 0;
};

void printPosition(const char *label) {
    TAxisCoor p;
    MachineDriver()->GetPosition(p);
    std::printf("%s %d %d %d %d %d\n", label, p.X, p.Y, p.U, p.V, p.Z);
}

// The operator program's start-up: settings, inch mode, the machine objects on a simulated card.
void startMachine(const std::string &folder, TEventQueue &events, std::unique_ptr<TToolCard> card) {
    CreateMachineObjects();
    LoadGlobalSettings(folder);
    SetInchMode(true);
    MachineDriver()->Open(folder, std::move(card));
    StartMachine(folder, &events);
}

// Compiles the program and writes the element file, as the Run page does at the cut start.
bool compile(const std::string &folder, const std::string &program, TAxisCoor &start) {
    TIsoPath path;
    TEparPort *port = MachineEparPort();
    path.SetLibraryLookup([port](int number) { return port->InLibrary(number); });
    if (!path.Compile(program, folder)) {
        ReportNotCompiled("iso-cut", program, folder, path.FolderNotWritable());
        return false;
    }
    if (!path.WriteElementFile(folder)) {
        std::fprintf(stderr, "iso-cut: %sTemp/inter.txt cannot be written\n", folder.c_str());
        return false;
    }
    path.GetStartPoint(start);
    SetCutFile(program);
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: iso-cut [--stop-after N | --power-fail N] FOLDER PROGRAM\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    enum class TMode { Plain, StopAfter, PowerFail } mode = TMode::Plain;
    int64_t at = 0;
    int arg = 1;
    if (argc == 5) {
        const std::string option = argv[1];
        if (option == "--stop-after")
            mode = TMode::StopAfter;
        else if (option == "--power-fail")
            mode = TMode::PowerFail;
        else
            return usage();
        char *end = nullptr;
        at = std::strtoll(argv[2], &end, 10);
        if (end == argv[2] || *end != '\0' || at < 1)
            return usage();
        arg = 3;
    }
    if (argc != arg + 2 || argv[arg][0] == '\0' || argv[arg + 1][0] == '\0')
        return usage();
    const std::string folder = ToolFolder("iso-cut", argv[arg]);
    const std::string program = argv[arg + 1];
    if (folder.empty())
        return 2;

    TTestClock clock;
    TScopedClock scopedClock(clock);
    TEventQueue events;
    std::unique_ptr<TCutThread> thread;
    std::atomic<TCutThread *> current{nullptr};
    std::atomic<bool> triggered{false};
    auto card = std::make_unique<TToolCard>();
    card->TriggerAt = mode == TMode::Plain ? 0 : at;
    card->Trigger = [&](TToolCard &c) {
        triggered = true;
        if (mode == TMode::StopAfter) {
            current.load()->PauseRequest = true;
        } else {
            c.SetPowerLost(true);
            c.ScriptStatus(evNoPower, 0);
        }
    };
    startMachine(folder, events, std::move(card));
    TAxisCoor start;
    if (!compile(folder, program, start)) {
        FreeMachineObjects();
        return 1;
    }
    printPosition("start");
    auto newThread = [&](bool newCut) {
        thread = std::make_unique<TCutThread>(&events);
        current = thread.get();
        if (thread->ResumeExitState(newCut, start))
            return true;
        std::fprintf(stderr, "iso-cut: %s\n", ResumeFileDamagedText);
        return false;
    };
    newThread(true);

    int result = 3;
    bool exiting = false;
    bool interrupted = false; // the stop or the power failure was acted on
    for (TMachineEvent event;;) {
        if (!events.Next(event)) {
            std::fprintf(stderr, "iso-cut: the cut hangs\n");
            break;
        }
        std::printf("event %d %ld\n", event.Code, long(event.Value));
        if (event.Code == evEparChanged) {
            thread->EHandshake = false; // shown at once
        } else if (event.Code == evPause && mode == TMode::StopAfter && triggered && !interrupted) {
            interrupted = true;
            thread->CutExit();
        } else if (event.Code == evPause) {
            thread->StartCut();
        } else if (event.Code == evDwell) {
            thread->Resume();
        } else if (event.Code == evCutEnd) {
            result = 0;
            break;
        } else if (event.Code == evCutStopped && interrupted && !exiting) {
            if (!newThread(false))
                break;
        } else if (event.Code == evCutStopped || event.Code == evFileChanged) {
            break;
        } else if (event.Code == evNoPower && mode == TMode::PowerFail && triggered && !interrupted) {
            // What the main window saves on a power loss; then the computer is off.
            interrupted = true;
            SaveCoorBackup();
            thread->SaveOnPowerFail();
            SaveGlobalSettings(true);
            thread->MainWindow = nullptr;
            current = nullptr;
            thread.reset();
            FreeMachineObjects();
            // The next start: settings, machine objects, the program and its resume.
            startMachine(folder, events, std::make_unique<TToolCard>());
            if (!compile(folder, program, start) || !newThread(false))
                break;
        } else if (!IsValueEvent(event.Code) && event.Code != evCutTick && event.Code != evDrumReturn &&
                   event.Code != evReturnPointStored && !exiting) {
            // Any other stop ends the cut as the operator's exit does.
            exiting = true;
            thread->CutExit();
        }
    }
    thread.reset();
    printPosition("end");
    FreeMachineObjects();
    return result;
}
