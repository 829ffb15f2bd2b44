// TComThread: serial program transfer.
#include "mainwindow/file/ComThreadUnit.h"

#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <algorithm>

namespace {

constexpr uint8_t AckByte = '*';
constexpr uint8_t EndByte = 255;

} // namespace

// The output is filled only on Ok and is empty otherwise. A 255 inside the file would end the
// transfer early at the receiver.
TSendCheck LoadSendFile(const std::string &path, std::string &bytes) {
    bytes.clear();
    std::string read;
    if (!ReadFileBytes(path, read) || read.size() > MaxProgramBytes)
        return TSendCheck::CannotRead;
    if (read.find('\0') != std::string::npos || read.find(char(EndByte)) != std::string::npos)
        return TSendCheck::BadByte;
    bytes = std::move(read);
    return TSendCheck::Ok;
}

TReceiveBuffer::TStep TReceiveBuffer::Take(uint8_t byte) {
    // The end mark is tested before the size, so a program of exactly MaxProgramBytes can still
    // finish.
    if (byte == EndByte)
        return TStep::End;
    if (byte == 0)
        return TStep::Ignored;
    if (data_.size() >= MaxProgramBytes)
        return TStep::Overflow;
    data_.push_back(char(byte));
    return TStep::Stored;
}

TComThread::~TComThread() {
    // The thread must be joined here, while the port and the other members it uses still exist.
    Terminate();
    WaitFor();
}

bool TComThread::Start(int portNumber, int baudIndex, bool receive, const std::string &fileName) {
    fileName_ = fileName;
    receive_ = receive;
    portFailed_ = !port_.Open(portNumber, baudIndex);
    // The fields above are set before the thread runs, as it reads them without a lock. It is
    // started even when the port failed, so that OnTerminate still comes.
    Resume();
    return !portFailed_;
}

void TComThread::Execute() {
    int result = portFailed_ ? trPortClosed : trCancel;
    if (!portFailed_ && !Terminated())
        result = receive_ ? receive() : send();
    // Close the port, set the result, then notify: whoever sees a result other than trRunning
    // finds the port closed.
    port_.DrainAndClose();
    result_ = result;
    if (OnTerminate)
        OnTerminate();
}

int TComThread::receive() {
    TReceiveBuffer buffer;
    const int progressStep = 10;
    int counter = 0;
    for (;;) {
        if (Terminated())
            return trCancel;
        uint8_t byte = 0;
        switch (port_.TryReadByte(byte, PollTimeoutMs)) {
        case TComPort::TReadResult::Failed:
            return trPortError;
        case TComPort::TReadResult::TimedOut:
            // Silence has no time limit; the wait ends with a byte, a port failure or Terminate.
            ++idlePolls_;
            continue;
        case TComPort::TReadResult::Byte:
            break;
        }
        const TReceiveBuffer::TStep step = buffer.Take(byte);
        if (step == TReceiveBuffer::TStep::End)
            // The file is stored whole or not at all.
            return WriteFileAtomic(fileName_, buffer.Data()) ? trDone : trFileError;
        if (step == TReceiveBuffer::TStep::Overflow)
            return trFileError;
        if (step == TReceiveBuffer::TStep::Ignored)
            continue;
        // The '*' lets the sender go on, so it follows storing. Dropped zeros and the end mark get
        // none.
        if (!port_.WriteByte(AckByte))
            return trPortError;
        // The count must exceed the step, so the call comes on every 11th stored byte.
        if (++counter > progressStep) {
            counter = 0;
            if (OnProgress)
                OnProgress();
        }
    }
}

int TComThread::send() {
    std::string data;
    if (LoadSendFile(fileName_, data) != TSendCheck::Ok)
        return trFileError;
    // A file of 5000 bytes gives a step of 50; files under 200 bytes give 1.
    const size_t progressStep = std::max<size_t>(1, data.size() / 100);
    size_t next = 0;
    // Past the last byte this yields the end mark, so an empty file sends just 255 and is done.
    const auto take = [&]() -> uint8_t { return next < data.size() ? uint8_t(data[next++]) : EndByte; };

    uint8_t last = take();
    if (!port_.WriteByte(last))
        return trPortError;
    if (last == EndByte)
        return trDone;
    // The resend rule counts from the last acknowledged (or resent) byte, so that a byte the peer
    // has acknowledged is never sent twice.
    uint32_t sentAt = GetTickCount();
    int idle = 0;
    size_t counter = 0;
    for (;;) {
        if (Terminated())
            return trCancel;
        uint8_t byte = 0;
        const TComPort::TReadResult read = port_.TryReadByte(byte, PollTimeoutMs);
        if (read == TComPort::TReadResult::Failed)
            return trPortError;
        if (read == TComPort::TReadResult::Byte && byte == AckByte) {
            last = take();
            idle = 0;
            sentAt = GetTickCount();
            if (!port_.WriteByte(last))
                return trPortError;
            // No '*' is awaited for the end mark.
            if (last == EndByte)
                return trDone;
            if (++counter > progressStep) {
                counter = 0;
                if (OnProgress)
                    OnProgress();
            }
            continue;
        }
        // A byte other than '*' counts as an idle poll, just like a timeout.
        ++idlePolls_;
        if (++idle < ResendPolls)
            continue;
        idle = 0;
        // The time is looked at on each 300th idle poll; if it is too early, the count starts
        // over. The unsigned difference holds when the tick count wraps: from 0xFFFFFF00 to 0x100
        // is 512 ms.
        if (GetTickCount() - sentAt < ResendAfterMs)
            continue;
        sentAt = GetTickCount();
        if (!port_.WriteByte(last))
            return trPortError;
    }
}
