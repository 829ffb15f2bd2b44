// A machine for cutting-thread tests: the machine objects wired to a simulated card that can take
// test-clock time per step code and script the wire input, an event target that notes how many
// step codes the card had taken at each event, and helpers to run a cut to its end.
#pragma once

#include "cutting/CutThread.h"
#include "machine/EparPort.h"
#include "machine/Global.h"
#include "machine/GlobalData.h"
#include "machine/MachineObjects.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/MachineEvent.h"

#include "common/Eventually.h"
#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class TCutCard : public TSimulatedCard {
public:
    bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                         size_t &returned) override {
        const int32_t value = in && inSize >= 4 ? GetInt32(static_cast<const uint8_t *>(in)) : 0;
        if (code == IOCTL_READ_PORT && value == 0x229) {
            const int read = ++wireReads_;
            SetWireBroken(read >= BrokenFrom && read < BrokenFrom + BrokenReads);
        }
        const bool ok = TSimulatedCard::DeviceIoControl(code, in, inSize, out, outSize, returned);
        if (ok && code == IOCTL_PUT_STEP_CODE && value != 0) {
            const int64_t sent = ++SentCodes;
            if (Clock && StepMs > 0)
                Clock->Advance(StepMs);
            if (OnStep)
                OnStep(sent);
        }
        return ok;
    }

    TTestClock *Clock = nullptr;
    std::atomic<uint32_t> StepMs{0};          // test-clock time each step code takes
    std::atomic<int> BrokenFrom{0};           // reads of the wire input numbered from 1 ...
    std::atomic<int> BrokenReads{0};          // ... that answer "broken"
    std::atomic<int64_t> SentCodes{0};        // step codes other than 0 taken
    std::function<void(int64_t sent)> OnStep; // after each such code, on the cutting thread

private:
    std::atomic<int> wireReads_{0};
};

struct TStampedEvent {
    int Code = 0;
    intptr_t Value = 0;
    int64_t Steps = 0; // step codes the card had taken when the event was posted
    uint32_t Tick = 0; // the clock when it was posted
};

class TStampedTarget : public TMachineEventTarget {
public:
    explicit TStampedTarget(const TCutCard *&card) : card_(card) {}
    void PostEvent(int code, intptr_t value) override {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.push_back({code, value, card_ ? card_->SentCodes.load() : 0, GetTickCount()});
        changed_.notify_all();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        events_.clear();
    }
    std::vector<TStampedEvent> Events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const TStampedEvent &e : Events())
            codes.push_back(e.Code);
        return codes;
    }
    std::vector<intptr_t> Values(int code) const {
        std::vector<intptr_t> values;
        for (const TStampedEvent &e : Events())
            if (e.Code == code)
                values.push_back(e.Value);
        return values;
    }
    // Waits (real time, bounded) for the first event at or after `from` whose code is one of
    // `codes`; answers its index, or -1. The bound is against a hang: it starts again while the cut
    // still moves, as a long paced cut may take any time on a loaded machine.
    int WaitFor(const std::vector<int> &codes, size_t from) const {
        std::unique_lock<std::mutex> lock(mutex_);
        int found = -1;
        for (;;) {
            const int64_t sent = sentCodes();
            const size_t seen = events_.size();
            if (changed_.wait_for(lock, WaitBound, [&] {
                    for (size_t i = from; i < events_.size(); ++i)
                        for (int c : codes)
                            if (events_[i].Code == c) {
                                found = int(i);
                                return true;
                            }
                    return false;
                }))
                return found;
            if (sentCodes() == sent && events_.size() == seen)
                return -1;
        }
    }

private:
    int64_t sentCodes() const { return card_ ? card_->SentCodes.load() : 0; }

    const TCutCard *&card_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<TStampedEvent> events_;
};

// A file of tests/cutting/data.
inline std::string CuttingData(const std::string &name) {
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "data" / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A line of the element file.
inline std::string ElementLine(int32_t d0, int32_t d1, int32_t d2, int32_t d3, int kind, int ratio,
                               int line) {
    char text[100];
    std::snprintf(text, sizeof text, "%10d%10d%10d%10d%10d%10d%10d\r\n", d0, d1, d2, d3, kind, ratio, line);
    return text;
}

constexpr TAxisCoor CutStart{100000, 50000, 30, -40, 60000};

class CutThreadFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FreeMachineObjects();
        globaldata::ClearAll();
        events.Clear();
        folder.Write("JQVidu.ini", "[System]\nComPort=7\nQP32Com=6\n[Ports]\nCOM7=" + folder.File("no-tty7") +
                                       "\nCOM6=" + folder.File("no-tty6") +
                                       "\n[AbsCoor]\nX=100000\nY=50000\nU=30\nV=-40\nZ=60000\n");
        CreateMachineObjects();
        auto device = std::make_unique<TCutCard>();
        device->Clock = &clock;
        card = device.get();
        cardView = card;
        ASSERT_TRUE(MachineDriver()->Open(folder.Path(), std::move(device)));
        // No pendant: its writer pauses between letters on the same test clock, on its own thread,
        // and such a pause landing inside a cut would move the cut's clock-driven events.
        ASSERT_FALSE(MachineDriver()->PendantPort().IsOpen());
        ASSERT_TRUE(StartMachine(folder.Path(), &events));
        SetCutType(1);
        SetCutFile("part.iso");
    }
    void TearDown() override {
        thread.reset();
        FreeMachineObjects();
        globaldata::ClearAll();
    }

    void WriteElements(const std::string &text) { folder.Write("Temp/inter.txt", text); }
    static std::string Element(int32_t d0, int32_t d1, int32_t d2, int32_t d3, int kind, int ratio,
                               int line) {
        return ElementLine(d0, d1, d2, d3, kind, ratio, line);
    }

    // A new cut of the element file from the current position.
    void StartNew() {
        thread = std::make_unique<TCutThread>(&events);
        thread->ResumeExitState(true, MakeAxisCoor(0, 0, 0, 0, 0));
    }
    // Waits for the next stop or end from `from` on: pauses (50) are continued with StartCut and
    // dwells (60) resumed, as the operator would; answers the index of the final event (59, 63,
    // 65 or another stop), -1 when none came.
    int RunToEnd(size_t from = 0, int *pauses = nullptr, int *dwells = nullptr) {
        for (;;) {
            const int at = events.WaitFor({evPause, evDwell, evCutEnd, evCutStopped, evFileChanged, evTouch,
                                           evWireBreak, evNoPower, evAbsMove, evAxisAMove},
                                          from);
            if (at < 0)
                return -1;
            const int code = events.Events()[at].Code;
            from = size_t(at) + 1;
            if (code == evPause) {
                if (pauses)
                    ++*pauses;
                thread->StartCut();
            } else if (code == evDwell) {
                if (dwells)
                    ++*dwells;
                thread->Resume();
            } else {
                return at;
            }
        }
    }
    int FinalCode(int at) const { return at < 0 ? -1 : events.Events()[at].Code; }
    TAxisCoor Offset(int32_t x, int32_t y, int32_t u = 0, int32_t v = 0) const {
        return MakeAxisCoor(CutStart.X + x, CutStart.Y + y, CutStart.U + u, CutStart.V + v, CutStart.Z);
    }

    TTestClock clock;
    TScopedClock scopedClock{clock};
    TTempFolder folder;
    const TCutCard *cardView = nullptr;
    TCutCard *card = nullptr;
    TStampedTarget events{cardView};
    std::unique_ptr<TCutThread> thread;
};
