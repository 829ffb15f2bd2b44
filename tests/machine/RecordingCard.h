// Test helpers for units that write the card's registers: a simulated card that logs every port
// write and integer setting with the test clock's tick, and a fixture with a driver wired to it.
#pragma once

#include "machine/GlobalData.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct TCardCall {
    uint32_t Code = 0;
    uint16_t Port = 0; // port writes only
    int32_t Value = 0; // the port's byte, or the integer sent
    uint32_t Tick = 0;
    int Busy = -1; // the driver's RegisterWriteBusy at the call, when watched
};

class TRecordingCard : public TSimulatedCard {
public:
    bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                         size_t &returned) override {
        const bool ok = TSimulatedCard::DeviceIoControl(code, in, inSize, out, outSize, returned);
        if (ok && in) {
            const auto *bytes = static_cast<const uint8_t *>(in);
            const int busy = BusySource ? BusySource->load() : -1;
            std::lock_guard<std::mutex> lock(logMutex_);
            if (code == IOCTL_WRITE_PORT && inSize >= PortWriteBytes)
                log_.push_back(
                    {code, static_cast<uint16_t>(GetInt32(bytes)), bytes[4], GetTickCount(), busy});
            else if (inSize == 4)
                log_.push_back({code, 0, GetInt32(bytes), GetTickCount(), busy});
        }
        return ok;
    }

    std::vector<TCardCall> Calls() const {
        std::lock_guard<std::mutex> lock(logMutex_);
        return log_;
    }
    // Calls with one code; for port writes optionally only those to one port.
    std::vector<TCardCall> Calls(uint32_t code, uint16_t port = 0) const {
        std::vector<TCardCall> out;
        for (const TCardCall &c : Calls())
            if (c.Code == code && (port == 0 || c.Port == port))
                out.push_back(c);
        return out;
    }
    std::vector<int32_t> PortValues(uint16_t port) const {
        std::vector<int32_t> out;
        for (const TCardCall &c : Calls(IOCTL_WRITE_PORT, port))
            out.push_back(c.Value);
        return out;
    }
    // Watched at every logged call.
    std::atomic<uint8_t> *BusySource = nullptr;

    void ClearLog() {
        std::lock_guard<std::mutex> lock(logMutex_);
        log_.clear();
    }

private:
    mutable std::mutex logMutex_;
    std::vector<TCardCall> log_;
};

// A program folder, the test clock and a driver opened on a recording card. The global state is
// cleared before and after each test.
class TCardFixture : public ::testing::Test {
protected:
    // The default set of "InitEpar.ini".
    static constexpr TEparRecord InitSet{999, 4, 2, 12, 6, 100, 0, 7};

    TCardFixture() : scopedClock_(clock_) {
        globaldata::ClearAll();
        globaldata::AppInformation.InitEpar = InitSet;
        // The pendant port must not reach a real serial device.
        folder_.Write("JQVidu.ini", "[System]\nComPort=7\n[Ports]\nCOM7=" + folder_.File("no-tty") + "\n");
        auto card = std::make_unique<TRecordingCard>();
        card_ = card.get();
        card_->BusySource = &driver_.RegisterWriteBusy;
        driver_.Open(folder_.Path(), std::move(card));
    }
    ~TCardFixture() override { globaldata::ClearAll(); }

    // Sets output registers as a previous writer left them (device and shadow).
    void Preset(uint16_t port, uint8_t value) {
        driver_.WritePort(port, value, 1);
        card_->ClearLog();
    }

    TTempFolder folder_;
    TTestClock clock_;
    TScopedClock scopedClock_;
    TWdmDriver driver_;
    TRecordingCard *card_ = nullptr;
};
