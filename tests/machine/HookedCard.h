// A simulated card that lets a test act right after a call of its choice (a stop arriving while a
// given motion is armed) and keeps the moves, zero-axis records and limit checks it was sent, in order.
#pragma once

#include "machine/SimulatedCard.h"

#include <functional>
#include <mutex>
#include <vector>

class THookedCard : public TSimulatedCard {
public:
    bool DeviceIoControl(uint32_t code, const void *in, size_t inSize, void *out, size_t outSize,
                         size_t &returned) override {
        const bool done = TSimulatedCard::DeviceIoControl(code, in, inSize, out, outSize, returned);
        std::function<void()> after;
        {
            // A stop calls the card from the stopping thread while the driver thread still does.
            std::lock_guard<std::mutex> lock(recordsMutex_);
            if (code == IOCTL_SET_LIMIT_CHECK)
                LimitChecks.push_back(LimitCheck());
            if (inSize != AxisCoorBytes)
                return done;
            const TAxisCoor record = AxisCoorFromBytes(static_cast<const uint8_t *>(in));
            if (code == IOCTL_SET_ZERO_AXIS)
                ZeroAxes.push_back(record);
            if (code == IOCTL_SEND_MOVE || code == IOCTL_SEND_ROTATED_MOVE)
                Moves.push_back(record);
            const bool due = AfterMoveNumber > 0
                                 ? code == IOCTL_SEND_MOVE && int(Moves.size()) == AfterMoveNumber
                                 : code == AfterCode && record == AfterMove;
            if (After && due) {
                after = std::move(After);
                After = nullptr;
            }
        }
        // Outside the lock: the action may call the card again (a stop does).
        if (after)
            after();
        return done;
    }
    // Runs once after the move record `move` was sent with `code`.
    void AfterSending(uint32_t code, const TAxisCoor &move, std::function<void()> action) {
        std::lock_guard<std::mutex> lock(recordsMutex_);
        AfterMoveNumber = 0;
        AfterCode = code;
        AfterMove = move;
        After = std::move(action);
    }
    // Runs once after the n-th plain move (counted in Moves) was sent.
    void AfterMoves(int n, std::function<void()> action) {
        std::lock_guard<std::mutex> lock(recordsMutex_);
        AfterMoveNumber = n;
        After = std::move(action);
    }
    // Written under the lock by whichever thread calls the card; read and cleared by the test only
    // while no command runs.
    std::vector<TAxisCoor> ZeroAxes;
    std::vector<TAxisCoor> Moves;
    // The limit check as each of its writes left it: what a command did, however fast it ran.
    std::vector<bool> LimitChecks;

private:
    std::mutex recordsMutex_;
    int AfterMoveNumber = 0;
    uint32_t AfterCode = 0;
    TAxisCoor AfterMove;
    std::function<void()> After;
};
