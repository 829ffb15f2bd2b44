#include "platform/Thread.h"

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
    try {
        Execute();
    } catch (...) {
        // A body that throws ends its thread, never the process.
    }
    std::lock_guard<std::mutex> lock(gate_);
    suspended_ = true;
    finished_ = true;
}
