/*
 * Talks to a serial I/O module: it builds request frames with a CRC, sends them and checks the
 * replies. Open creates a work queue and lets it probe the module, and SetOutput1 posts its coil
 * write to that same queue, so the caller does not wait for the line. CheckEcho and ReadInputs
 * take their replies through readReply, while WriteCoil only sends. Answered records whether a
 * probe was echoed, and SetOutput1 sends only if one was.
 */
#include "machine/AutoControllerUnit.h"

#include "machine/LogUnit.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <cerrno>
#include <poll.h>
#include <termios.h>

namespace {

constexpr int BaudIndex9600 = 1;
constexpr uint16_t ProbeARegister = 0x0100;
constexpr uint16_t ProbeBRegister = 0x0051;

std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
        folder += '/';
    return folder;
}

// Both numbers go high byte first: address 0x0051 with value 1 gives 00 51 00 01.
TAutoController::TFrameData registerData(uint16_t address, uint16_t value) {
    return {uint8_t(address >> 8), uint8_t(address), uint8_t(value >> 8), uint8_t(value)};
}

void readCoor(const TIniFile &ini, const char *section, TAxisCoor &coor) {
    coor = MakeAxisCoor(ini.ReadInteger(section, "X", 0), ini.ReadInteger(section, "Y", 0),
                        ini.ReadInteger(section, "U", 0), ini.ReadInteger(section, "V", 0), 0);
}

} // namespace

TAutoController::~TAutoController() {
    exchanges_.reset(); // its running exchange still uses the port
    if (Port)
        Port->Close();
}

uint8_t TAutoController::ReverseByteBits(uint8_t value) {
    uint8_t result = 0;
    for (int i = 0; i < 8; ++i)
        if (value & (1u << i))
            result |= uint8_t(0x80u >> i);
    return result;
}

uint16_t TAutoController::ReverseWordBits(uint16_t value) {
    return uint16_t(ReverseByteBits(uint8_t(value)) << 8 | ReverseByteBits(uint8_t(value >> 8)));
}

// The polynomial is applied from the top bit down, while the line format counts from the low bit,
// so each byte goes in reversed and the result is reversed once more. That equals the usual
// right-shifting form with 0xA001. With length 0 the result is 0xFFFF.
uint16_t TAutoController::Crc16(const uint8_t *buffer, int length) {
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < length; ++i) {
        crc ^= uint16_t(ReverseByteBits(buffer[i]) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x8005) : uint16_t(crc << 1);
    }
    return ReverseWordBits(crc);
}

// The low byte goes first, the other way round from the data fields. The buffer must have two
// bytes of room after length.
void TAutoController::AppendCrc16(uint8_t *buffer, int length) {
    const uint16_t crc = Crc16(buffer, length);
    buffer[length] = uint8_t(crc);
    buffer[length + 1] = uint8_t(crc >> 8);
}

// True means that the port opened, not that a module answered: the probes run on the queue and
// leave their result in Answered.
bool TAutoController::Open(int mode, const std::string &appDir) {
    // A second open: the exchanges of the first one end before its port goes.
    exchanges_ = std::make_unique<TWorkQueue>();
    AppDir = appDir;
    Mode = uint8_t(mode);
    Answered = 0;
    probing_ = false;
    if (mode == 0) {
        Port.reset();
        return false;
    }
    bool opened = false;
    Port = std::make_unique<TComPort>();
    const TIniFile ini(ResolvePath(withSlash(appDir) + "JQVidu.ini"));
    const int comPort = ini.ReadInteger("System", "QP32Com", 1);
    if (!Port->Open(comPort, BaudIndex9600)) {
        // Exclusive open: a port held by the pendant or another program ends up here.
        WriteLog(Format("I/O module : Open Comm Port %d Error", comPort));
    } else {
        opened = true;
        // Set before the job is posted, so that a SetOutput1 right after Open is queued instead of
        // being dropped.
        probing_ = true;
        exchanges_->Post([this] {
            const TFrameData probeA = registerData(ProbeARegister, 2);
            if (SendFrame(FuncWriteRegister, probeA))
                Answered = CheckEcho(FuncWriteRegister, probeA) ? 1 : 0;
            if (!Answered) {
                const TFrameData probeB = registerData(ProbeBRegister, 1);
                if (SendFrame(FuncWriteRegister, probeB))
                    Answered = CheckEcho(FuncWriteRegister, probeB) ? 1 : 0;
            }
            probing_ = false;
            // Outputs start off even when the module kept quiet: it may only have been slow.
            for (int coil = 1; coil <= ChannelCount; ++coil)
                WriteCoil(coil, false);
        });
    }
    // Does not depend on the port: mode 2 gets its coordinates even when opening failed.
    if (Mode == 2)
        LoadCoordinates();
    return opened;
}

bool TAutoController::SendFrame(uint8_t function, const TFrameData &data) {
    if (!Port)
        return false;
    uint8_t frame[FrameBytes] = {SlaveAddress, function, data[0], data[1], data[2], data[3]};
    AppendCrc16(frame, 6);
    // Drops stale replies only: a frame still on its way out (the last coil write) must not be cut.
    if (Port->IsOpen())
        tcflush(Port->Handle, TCIFLUSH);
    bool written = false;
    for (uint8_t b : frame) {
        written = Port->WriteByte(b);
        if (!written)
            break;
    }
    return written;
}

bool TAutoController::waitForReply() {
    if (!Port || !Port->IsOpen())
        return false;
    pollfd p{Port->Handle, POLLIN, 0};
    int ready;
    do
        ready = poll(&p, 1, ReplyTimeoutMs);
    while (ready < 0 && errno == EINTR);
    // An error or hang-up also makes poll return 1, so POLLIN itself has to be set.
    return ready == 1 && (p.revents & POLLIN);
}

bool TAutoController::readReply(uint8_t *buffer, int count, const uint8_t *expected, int expectedCount,
                                bool spaced) {
    if (!waitForReply())
        return false;
    for (int i = 0; i < count; ++i) {
        if (spaced)
            Sleep(50);
        // A byte that never arrives ends the reply as a failed one: never taken as 0.
        if (Port->TryReadByte(buffer[i]) != TComPort::TReadResult::Byte)
            return false;
        // Stops at the first wrong byte; what is left of the reply is dropped by the flush in the
        // next SendFrame.
        if (i < expectedCount && buffer[i] != expected[i])
            return false;
    }
    return ReplyValid(buffer, count, expected, expectedCount);
}

bool TAutoController::ReplyValid(const uint8_t *reply, int count, const uint8_t *expected,
                                 int expectedCount) {
    // The last two bytes are the CRC, so a reply of 8 bytes can be compared in 6 at most.
    if (count < 2 || expectedCount > count - 2)
        return false;
    for (int i = 0; i < expectedCount; ++i)
        if (reply[i] != expected[i])
            return false;
    const uint16_t crc = Crc16(reply, count - 2);
    return reply[count - 2] == uint8_t(crc) && reply[count - 1] == uint8_t(crc >> 8);
}

bool TAutoController::CheckEcho(uint8_t function, const TFrameData &data) {
    const uint8_t expected[6] = {SlaveAddress, function, data[0], data[1], data[2], data[3]};
    uint8_t reply[FrameBytes] = {};
    return readReply(reply, FrameBytes, expected, 6, true);
}

bool TAutoController::WriteCoil(int coil, bool on) {
    if (coil < 1 || coil > ChannelCount)
        return false;
    // Coils count from 1 here and from 0 on the line, so coil 1 goes out as address 0. The echo is
    // not read: true means sent, not carried out, and the next SendFrame flushes the echo away.
    const bool sent = SendFrame(FuncWriteCoil, {0, uint8_t(coil - 1), uint8_t(on ? 0xFF : 0), 0});
    Sleep(20);
    return sent;
}

bool TAutoController::ReadInputs(std::array<uint8_t, ChannelCount> &inputs) {
    const bool sent = SendFrame(FuncReadInputs, {0, 0, 0, ChannelCount});
    Sleep(10);
    if (!sent)
        return false;
    uint8_t reply[InputReplyBytes] = {};
    return readReply(reply, InputReplyBytes, InputReplyHeader, 3, false) &&
           DecodeInputReply(reply, InputReplyBytes, inputs);
}

bool TAutoController::DecodeInputReply(const uint8_t *reply, int count,
                                       std::array<uint8_t, ChannelCount> &inputs) {
    if (count != InputReplyBytes || !ReplyValid(reply, count, InputReplyHeader, 3))
        return false;
    // Three header bytes are followed by two bytes per channel, of which only the second is kept:
    // channel 1 is in reply[4], channel 2 in reply[6].
    for (int n = 0; n < ChannelCount; ++n)
        inputs[size_t(n)] = reply[4 + 2 * n];
    return true;
}

int TAutoController::ReadInput(int channel) {
    if (channel < 1 || channel > ChannelCount)
        return -1;
    std::array<uint8_t, ChannelCount> inputs{};
    return ReadInputs(inputs) ? inputs[channel - 1] : -1;
}

void TAutoController::SetOutput1(bool on) {
    if (!Answered && !probing_)
        return;
    // Shows the wanted state at once, before the frame goes out; the job sets it back to 0 if no
    // module answered.
    Output1 = on ? 1 : 0;
    // Asked while the probes ran: the output goes out only to a module that answered them.
    exchanges_->Post([this, on] {
        if (Answered)
            WriteCoil(1, on);
        else
            Output1 = 0;
    });
}

bool TAutoController::WaitExchanges(uint32_t timeoutMs) {
    return exchanges_->WaitIdle(timeoutMs);
}

void TAutoController::LoadCoordinates() {
    const TIniFile ini(ResolvePath(withSlash(AppDir) + "IoModule/coor.ini"));
    readCoor(ini, "PutMCoor", PutMCoor);
    readCoor(ini, "CutStartCoor", CutStartCoor);
}
