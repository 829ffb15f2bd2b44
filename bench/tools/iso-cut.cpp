// iso-cut FOLDER PROGRAM: starts the machine objects on the simulated card with FOLDER as the
// program folder, compiles the program, writes the element file and cuts it with the cutting
// thread, continuing every pause and dwell at once (the waits of the test clock pass at once, and
// moves complete as fast as the card model allows). Prints, one per line:
//   start X Y U V Z    the machine position in micrometres before the cut
//   event CODE KIND    every machine event, in order
//   end X Y U V Z      the machine position after the cut
// Exit codes: 0 the cut ended normally (event 59), 1 the check or the compile failed (the faults are
// in FOLDER/Temp/iso.err), 2 usage error, 3 the cut ended any other way.

#include "cutting/CutThread.h"
#include "cutting/IsoPath.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/GlobalSettings.h"
#include "machine/MachineObjects.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/MachineEvent.h"
#include "platform/Paths.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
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

void printPosition(const char *label) {
    TAxisCoor p;
    MachineDriver()->GetPosition(p);
    std::printf("%s %d %d %d %d %d\n", label, p.X, p.Y, p.U, p.V, p.Z);
}

// The operator program's start-up: settings, inch mode, the machine objects on a simulated card.
void startMachine(const std::string &folder, TEventQueue &events) {
    CreateMachineObjects();
    LoadGlobalSettings(folder);
    SetInchMode(true);
    MachineDriver()->Open(folder, std::make_unique<TSimulatedCard>());
    StartMachine(folder, &events);
}

// Compiles the program and writes the element file, as the Run page does at the cut start.
bool compile(const std::string &folder, const std::string &program, TAxisCoor &start) {
    TIsoPath path;
    TEparPort *port = MachineEparPort();
    path.SetLibraryLookup([port](int number) { return port->InLibrary(number); });
    if (!path.Compile(program)) {
        std::fprintf(stderr, "iso-cut: %s not compiled; see %sTemp/iso.err\n", program.c_str(),
                     folder.c_str());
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

} // namespace

int main(int argc, char **argv) {
    if (argc != 3 || argv[1][0] == '\0' || argv[2][0] == '\0') {
        std::fprintf(stderr, "usage: iso-cut FOLDER PROGRAM\n");
        return 2;
    }
    std::string folder = argv[1];
    const std::string program = argv[2];
    if (!DirectoryExists(folder)) {
        std::fprintf(stderr, "iso-cut: %s is not a folder\n", folder.c_str());
        return 2;
    }
    if (folder.back() != '/')
        folder += '/';

    TTestClock clock;
    TScopedClock scopedClock(clock);
    TEventQueue events;
    startMachine(folder, events);
    TAxisCoor start;
    if (!compile(folder, program, start)) {
        FreeMachineObjects();
        return 1;
    }
    printPosition("start");
    auto thread = std::make_unique<TCutThread>(&events);
    thread->ResumeExitState(true, start);

    int result = 3;
    bool exiting = false;
    for (TMachineEvent event; !exiting || event.Code != evCutStopped;) {
        if (!events.Next(event)) {
            std::fprintf(stderr, "iso-cut: the cut hangs\n");
            break;
        }
        std::printf("event %d %ld\n", event.Code, long(event.Value));
        if (event.Code == evEparChanged) {
            thread->EHandshake = false; // shown at once
        } else if (event.Code == evPause) {
            thread->StartCut();
        } else if (event.Code == evDwell) {
            thread->Resume();
        } else if (event.Code == evCutEnd) {
            result = 0;
            break;
        } else if (event.Code == evCutStopped || event.Code == evFileChanged) {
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
