#include "platform/Thread.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Nice steps of "below normal": enough for a busy window or driver thread to get most of the CPU
// from a busy cutting thread, which still runs whenever they wait.
constexpr int BelowNormalNice = 5;
constexpr int LowestNice = 19;

} // namespace

TThread::~TThread() {
    // Last resort: a derived class should have ended the thread already, while its members lived.
    Terminate();
    WaitFor();
}

void TThread::Resume() {
    std::lock_guard<std::mutex> lock(gate_);
    if (terminated_.load() || finished_ || !suspended_)
        return;
    suspended_ = false;
    if (!started_) {
        started_ = true;
        thread_ = std::thread(&TThread::run, this);
        threadId_ = thread_.get_id();
        return;
    }
    resumed_.notify_all();
}

void TThread::Terminate() {
    {
        std::lock_guard<std::mutex> lock(gate_);
        terminated_ = true;
    }
    resumed_.notify_all();
}

void TThread::WaitFor() {
    if (IsCurrentThread())
        return;
    std::lock_guard<std::mutex> join(joinMutex_);
    {
        std::lock_guard<std::mutex> lock(gate_);
        if (!started_)
            return;
    }
    if (thread_.joinable())
        thread_.join();
}

bool TThread::Suspended() const {
    std::lock_guard<std::mutex> lock(gate_);
    return suspended_;
}

bool TThread::Finished() const {
    std::lock_guard<std::mutex> lock(gate_);
    return finished_;
}

bool TThread::IsCurrentThread() const {
    return threadId_.load() == std::this_thread::get_id();
}

void TThread::SetPriority(TThreadPriority Priority) {
    std::lock_guard<std::mutex> lock(gate_);
    priority_ = Priority;
    applyPriority();
}

int TThread::SystemId() const {
    std::lock_guard<std::mutex> lock(gate_);
    return systemId_;
}

void TThread::applyPriority() {
    if (systemId_ == 0)
        return;
    const int nice = priority_ == TThreadPriority::BelowNormal
                         ? std::min(startNice_ + BelowNormalNice, LowestNice)
                         : startNice_;
    setpriority(PRIO_PROCESS, id_t(systemId_), nice);
}

void TThread::MarkSuspended() {
    std::lock_guard<std::mutex> lock(gate_);
    suspended_ = true;
}

void TThread::WaitWhileSuspended() {
    std::unique_lock<std::mutex> lock(gate_);
    resumed_.wait(lock, [this] { return !suspended_ || terminated_.load(); });
}

void TThread::Suspend() {
    MarkSuspended();
    WaitWhileSuspended();
}

void TThread::run() {
    threadId_ = std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> lock(gate_);
        systemId_ = int(gettid());
        errno = 0;
        const int nice = getpriority(PRIO_PROCESS, id_t(systemId_));
        startNice_ = errno == 0 ? nice : 0;
        applyPriority();
    }
    try {
        Execute();
    } catch (...) {
        // A body that throws ends its thread, never the process.
    }
    std::lock_guard<std::mutex> lock(gate_);
    suspended_ = true;
    finished_ = true;
    systemId_ = 0; // the id may soon name another thread
}
