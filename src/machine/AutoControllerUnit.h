// TAutoController: Modbus RTU master for the 32-channel digital I/O module on a serial port of its
// own (slave 1; read input registers, write single coil, write single register).
// A missing or silent module is not an error: Open still succeeds once the port opens, and every
// later call gives its neutral answer. Replies are accepted only with the right slave address,
// function, length and CRC; anything else counts as no answer.
// Threads: the main thread (start-up and the pendant's event dispatch). Open's probes and output
// writes and SetOutput1's exchange go to the module's worker, which runs them in order with their
// pauses, so the main thread never waits for the module. The other exchanges run on their caller,
// only once the worker is idle (WaitExchanges).
#pragma once

#include "machine/CommUnit.h"
#include "machine/WdmDef.h"
#include "platform/WorkQueue.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class TMachineEventTarget;

class TAutoController {
public:
    static constexpr uint8_t SlaveAddress = 1;
    static constexpr uint8_t FuncReadInputs = 4;
    static constexpr uint8_t FuncWriteCoil = 5;
    static constexpr uint8_t FuncWriteRegister = 6;
    static constexpr int ChannelCount = 32;
    static constexpr int FrameBytes = 8;
    static constexpr int InputReplyBytes = 5 + 2 * ChannelCount; // address, function, count, data, CRC
    // How long the module may take to start its reply; the port's own time-out then covers each byte.
    static constexpr int ReplyTimeoutMs = 200;

    static constexpr uint8_t InputReplyHeader[3] = {SlaveAddress, FuncReadInputs, 2 * ChannelCount};

    using TFrameData = std::array<uint8_t, 4>;

    TAutoController() = default;
    ~TAutoController();
    TAutoController(const TAutoController &) = delete;
    TAutoController &operator=(const TAutoController &) = delete;

    // Mode 0 no module, 1 I/O only, 2 automatic cutting. Opens COM `[System] QP32Com` of the
    // folder's "JQVidu.ini" at 9600 baud; the worker then probes the module and switches all 32
    // outputs off. False in mode 0 or when the port cannot be opened (logged; it may be held by the
    // pendant).
    bool Open(int mode, const std::string &appDir);
    // Drops unread input and sends the 8-byte frame; false when a byte could not be written.
    bool SendFrame(uint8_t function, const TFrameData &data);
    // True when the reply echoes the request of a write function and its CRC is right.
    bool CheckEcho(uint8_t function, const TFrameData &data);
    // Coil 1..32; false for any other coil (nothing is sent) or when the frame was not sent.
    bool WriteCoil(int coil, bool on);
    // The low bytes of the 32 input registers; false (inputs untouched) without a valid reply.
    bool ReadInputs(std::array<uint8_t, ChannelCount> &inputs);
    // The byte of input 1..32 read now, or -1 (other channel, or no valid reply).
    int ReadInput(int channel);
    // Only while the module answered (or its probes still run); remembered in Output1. Runs on
    // the worker.
    void SetOutput1(bool on);
    // Waits (real time, bounded) until the worker's exchanges are done; true when they are.
    bool WaitExchanges(uint32_t timeoutMs);
    // `PutMCoor` and `CutStartCoor` from "IoModule\coor.ini" of the program folder.
    void LoadCoordinates();

    // CRC-16/MODBUS of the first `length` bytes, appended low byte first at buffer[length].
    static void AppendCrc16(uint8_t *buffer, int length);
    static uint16_t Crc16(const uint8_t *buffer, int length);
    // A whole reply of `count` bytes: its first bytes equal `expected` and its last two are the CRC
    // of the rest.
    static bool ReplyValid(const uint8_t *reply, int count, const uint8_t *expected, int expectedCount);
    // The inputs of a whole reply to the read request; false (inputs untouched) for any other reply.
    static bool DecodeInputReply(const uint8_t *reply, int count, std::array<uint8_t, ChannelCount> &inputs);
    static uint8_t ReverseByteBits(uint8_t value);
    static uint16_t ReverseWordBits(uint16_t value);

    std::unique_ptr<TComPort> Port; // null in mode 0
    std::atomic<uint8_t> Answered{0};
    uint8_t Mode = 0;
    TAxisCoor PutMCoor;
    TAxisCoor CutStartCoor;
    std::string AppDir;
    TMachineEventTarget *Window = nullptr;
    std::atomic<uint8_t> Output1{0};

private:
    std::unique_ptr<TWorkQueue> exchanges_ = std::make_unique<TWorkQueue>();
    std::atomic<bool> probing_{false}; // Open's probes are on their way
    bool waitForReply();
    // Reads `count` bytes into buffer; a time-out or a byte that differs from `expected` ends the
    // read early as a failed reply.
    bool readReply(uint8_t *buffer, int count, const uint8_t *expected, int expectedCount, bool spaced);
};
