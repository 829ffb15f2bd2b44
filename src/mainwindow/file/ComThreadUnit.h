// TComThread: one program file sent or received over a serial port with a one-byte handshake.
// The sender sends a byte and the next one each time '*' comes back; 255 ends the file. The
// receiver stores every byte but 0 and 255, answers each with '*', and ends at 255.
// Threads: Start, Terminate and the destructor belong to the owner's thread; OnProgress and
// OnTerminate run on the transfer thread (the owner forwards them to its own thread).
#pragma once

#include "machine/CommUnit.h"
#include "platform/Thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// Results of a transfer.
enum TTransferResult : int {
    trRunning = 0,
    trDone = 1,       // sent, or received and stored
    trPortError = 2,  // a byte could not be written, or the line is gone
    trCancel = 3,     // stopped by the operator
    trFileError = 4,  // the file cannot be read (send) or stored (receive)
    trPortClosed = 5, // the port did not open: nothing was sent or received
};

// A file this protocol can carry: no byte 0 (the receiver drops it) and no 255 (the end mark).
enum class TSendCheck { Ok, CannotRead, BadByte };
TSendCheck LoadSendFile(const std::string &path, std::string &bytes);

// What the receiver keeps of the bytes that arrive, bounded to a program's size.
class TReceiveBuffer {
public:
    enum class TStep { Ignored, Stored, End, Overflow };
    TStep Take(uint8_t byte);
    const std::string &Data() const { return data_; }

private:
    std::string data_;
};

class TComThread : public TThread {
public:
    TComThread() = default;
    // Ends and joins the thread.
    ~TComThread() override;

    // Port 1-2 ("COMn" of `[Ports]`), baud index 1-4 (9600, 14400, 19200, 38400). Opens the port
    // and starts the thread; a port that does not open makes the thread end at once with trPortClosed.
    // True when the port opened.
    bool Start(int portNumber, int baudIndex, bool receive, const std::string &fileName);
    // trRunning until the thread has ended.
    int Result() const { return result_.load(); }
    // Polls of the port without the awaited answer so far (tests wait on it).
    uint64_t IdlePolls() const { return idlePolls_.load(); }

    // Every progress step (10 bytes received, or a hundredth of the file sent).
    std::function<void()> OnProgress;
    // Once, after the port is closed and the result is set.
    std::function<void()> OnTerminate;
    // One poll of the port; tests shorten it.
    int PollTimeoutMs = TComPort::ReadTimeoutMs;

    // The sender repeats a byte not yet acknowledged after this many polls without '*' and
    // this long since it was sent.
    static constexpr int ResendPolls = 300;
    static constexpr uint32_t ResendAfterMs = 10000;

protected:
    void Execute() override;

private:
    int receive();
    int send();

    TComPort port_;
    std::string fileName_;
    bool receive_ = false;
    bool portFailed_ = false;
    std::atomic<int> result_{trRunning};
    std::atomic<uint64_t> idlePolls_{0};
};
