// Test helper: a simulated card that logs every device call it accepts, in order, with the bytes it
// was sent, so a test can compare whole call sequences (the settings upload, the start-up).
#pragma once

#include "machine/DeviceLink.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDef.h"

#include <cstdint>
#include <mutex>
#include <vector>

struct TLoggedCall {
    uint32_t Code = 0;
    uint16_t Port = 0; // port reads and writes
    std::vector<uint8_t> In;
};

class TCallLogCard : public TSimulatedCard {
public:
    bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                         size_t &returned) override {
        const bool ok = TSimulatedCard::DeviceIoControl(code, in, inSize, out, outSize, returned);
        if (ok) {
            const auto *bytes = static_cast<const uint8_t *>(in);
            TLoggedCall call{code, 0,
                             bytes ? std::vector<uint8_t>(bytes, bytes + inSize) : std::vector<uint8_t>{}};
            if ((code == IOCTL_WRITE_PORT || code == IOCTL_READ_PORT) && inSize >= 4)
                call.Port = uint16_t(GetInt32(bytes));
            std::lock_guard<std::mutex> lock(mutex_);
            calls_.push_back(std::move(call));
        }
        return ok;
    }
    std::vector<TLoggedCall> Calls() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    void ClearCalls() {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<TLoggedCall> calls_;
};

inline std::vector<uint8_t> CoorBytes(const TAxisCoor &c) {
    uint8_t b[AxisCoorBytes];
    AxisCoorToBytes(c, b);
    return {b, b + AxisCoorBytes};
}

inline std::vector<uint8_t> IntBytes(int32_t value) {
    uint8_t b[4];
    PutInt32(b, value);
    return {b, b + 4};
}
