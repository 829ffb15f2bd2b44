// Fuzz target: the pendant's byte stream, played on a pseudo-terminal into the hand panel, which
// drives the simulated card. Byte 0xFE stands for 300 ms without input. The panel's state stays in
// its ranges, a lost line is always a stopped jog, and once the stream ends no jog outlives the
// silence bound.
#include "FuzzCheck.h"

#include "machine/MachineEvents.h"
#include "machine/Panel.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/MachineEvent.h"

#include <cerrno>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

constexpr uint8_t Quiet = 0xFE;

struct TRig {
    TTestClock clock;
    TScopedClock scoped{clock};
    TFuzzFolder folder;
    int master = -1, slave = -1;
    TRecordingEventTarget events;
    std::unique_ptr<TWdmDriver> driver;
    TSimulatedCard *card = nullptr;

    TRig() {
        char name[256] = {};
        FUZZ_CHECK(openpty(&master, &slave, name, nullptr, nullptr) == 0);
        folder.Write("JQVidu.ini", std::string("[System]\nComPort=1\n[Ports]\nCOM1=") + name + "\n");
        driver = std::make_unique<TWdmDriver>();
        driver->MainWindow = &events;
        auto owned = std::make_unique<TSimulatedCard>();
        card = owned.get();
        card->SetRunMode(TSimulatedCard::TRunMode::Clocked);
        FUZZ_CHECK(driver->Open(folder.Path(), std::move(owned)));
        FUZZ_CHECK(driver->SendEventHandle());
        FUZZ_CHECK(driver->PendantPort().IsOpen());
    }
    ~TRig() {
        driver.reset();
        close(slave);
        close(master);
    }
    int waiting() const {
        int n = 0;
        ioctl(driver->PendantPort().Handle, FIONREAD, &n);
        return n;
    }
    // Lamps and position texts the panel sent: read, so that the line never fills.
    void drain() const {
        char buffer[4096];
        pollfd p{master, POLLIN, 0};
        while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN) && read(master, buffer, sizeof buffer) > 0) {
        }
    }
};

TRig &rig() {
    static TRig r;
    return r;
}

void checkState(const THandPanel &panel) {
    FUZZ_CHECK(panel.SpeedLevel >= 1 && panel.SpeedLevel <= 4);
    FUZZ_CHECK(panel.JogKey <= THardPanel::jkNone);
    FUZZ_CHECK(!panel.Jogging || panel.LastJogKey != THardPanel::jkNone);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TRig &r = rig();
    r.events.Clear();
    THandPanel panel;
    panel.SetDriver(r.driver.get());
    panel.Window = &r.events;
    for (size_t i = 0; i < size && i < 64; ++i) { // about a millisecond a byte through the terminal
        if (data[i] == Quiet) {
            r.clock.Advance(300);
            if (panel.Jogging)
                panel.Poll();
        } else {
            // libFuzzer's timer interrupts system calls: they are tried again.
            ssize_t written;
            do
                written = write(r.master, &data[i], 1);
            while (written < 0 && errno == EINTR);
            FUZZ_CHECK(written == 1);
            pollfd p{r.driver->PendantPort().Handle, POLLIN, 0};
            int ready;
            do
                ready = poll(&p, 1, 5000);
            while (ready < 0 && errno == EINTR);
            FUZZ_CHECK(ready == 1);
            // A poll without a byte waiting would wait out the read time-out: only while jogging.
            while (r.waiting() > 0 || panel.Jogging) {
                const bool wasJogging = panel.Jogging;
                panel.Poll();
                r.drain();
                if (wasJogging)
                    break;
            }
        }
        checkState(panel);
        r.drain();
    }
    // The stream has ended: a held key counts as released once the line stays silent.
    if (panel.Jogging) {
        r.clock.Advance(panel.JogSilenceLimitMs);
        panel.Poll();
        FUZZ_CHECK(!panel.Jogging);
    }
    // Each lost line came with the end of its jog.
    size_t lost = 0, ends = 0;
    for (const TMachineEvent &e : r.events.Events()) {
        lost += e.Code == evPendantLost;
        ends += e.Code == evPanelMoveEnd;
    }
    FUZZ_CHECK(lost <= ends);
    // Back to a quiet machine for the next input.
    panel.StopJog();
    FUZZ_CHECK(r.driver->WaitUntilIdle(10000));
    r.driver->PanelPurge();
    r.drain();
    r.driver->ClearStatus();
    return 0;
}
