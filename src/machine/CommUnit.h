// TComPort: the serial port of the hand pendant, the I/O module and the program transfer: byte-wise,
// blocking with a short time-out, 8 data bits, no parity, one stop bit, no flow control.
// Port n is the device named by `[Ports] COMn` of "JQVidu.ini" in the program folder, by default
// "/dev/ttyS<n-1>"; it is opened exclusively. No operation throws or reports: failures are a false
// result or the caller's default byte. One thread owns an instance at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class TComPort {
public:
    TComPort() = default;
    ~TComPort();
    TComPort(const TComPort &) = delete;
    TComPort &operator=(const TComPort &) = delete;

    // Port numbers 1..7 (any other opens port 1); baud index 2 14400, 3 19200, 4 38400, 5 115200,
    // any other 9600. True at once when already open. A port whose line cannot be set is closed again.
    bool Open(int portNumber, int baudIndex);
    void Close();
    // Waits until the bytes written have left, then closes (what arrived is discarded), so that
    // the last byte of a transfer is not thrown away with the port.
    void DrainAndClose();
    bool IsOpen() const { return Handle != InvalidHandle; }
    // Discards what is waiting in both directions.
    void Purge();
    // True when exactly one byte was written within the write time-out.
    bool WriteByte(uint8_t value);
    // The byte read, or `def` when closed, on an error or when nothing arrived within the time-out.
    uint8_t ReadByte(uint8_t def);
    // The same, telling a time-out from a line that is gone (closed, hung up, read error).
    enum class TReadResult { Byte, TimedOut, Failed };
    TReadResult TryReadByte(uint8_t &value, int timeoutMs = ReadTimeoutMs);
    // The bytes waiting now, at most `capacity`, without waiting: their count (0 when none), or -1
    // when the line is gone.
    int ReadWaiting(uint8_t *buffer, int capacity);
    // WriteByte, then a 10 ms pause.
    bool WriteByteDelayed(uint8_t value);
    // Byte by byte; stops at the first byte that cannot be written (false), so that a peer that
    // stopped reading costs one write time-out, not one per byte. True for an empty text.
    bool WriteText(std::string_view text);

    // The device path of a port number, from "JQVidu.ini" of the program folder.
    static std::string DevicePath(int portNumber);
    static int BaudRate(int baudIndex);

    // Read time-out for one byte: multiplier plus constant, 20 ms each.
    static constexpr int ReadTimeoutMs = 20 + 20;
    static constexpr int WriteTimeoutMs = 20 + 20;

    static constexpr int InvalidHandle = -1;
    int Handle = InvalidHandle;

private:
    bool setLine(int baudIndex);
    void close(int flush);
};
