/*
 * Measures how long a thread's event loop takes to come round. A watcher thread posts a heartbeat
 * job to that loop and notes the time; when the job runs, the time since the post is the gap, and
 * the longest gap is kept. Meanwhile marks on the watched thread keep a stack of open calls, and
 * each one that closes reports its name and duration for the current gap. The watcher, the jobs
 * and the marks meet in one shared state under its mutex.
 */
#include "platform/StallWatch.h"

#include "platform/Clock.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

struct TStallWatch::TState {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    bool stopping = false;
    bool outstanding = false; // a heartbeat is posted and has not run
    bool handedOver = false;  // the outstanding heartbeat has reached the watched loop
    uint32_t postedAt = 0;
    uint32_t windowLongest = 0; // longest marked call since the heartbeat's post
    std::string windowCall;
    uint32_t longest = 0;
    std::string longestCall;
    uint64_t turns = 0;

    // A mark that ends while no heartbeat waits lies outside a gap and is dropped. A call of 50
    // ticks that ends 20 ticks after the post counts as 20.
    void report(const std::string &call, uint32_t duration) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!outstanding)
            return;
        // A call that began before the post counts only for its part inside the gap; on a tie the
        // later report is the enclosing call, whose name holds the inner one.
        const uint32_t inside = std::min(duration, uint32_t(GetTickCount() - postedAt));
        if (inside >= windowLongest && (inside > 0 || windowCall.empty())) {
            windowLongest = inside;
            windowCall = call;
        }
    }
};

namespace {

// One open mark. The name is kept as a bare pointer, so its text must outlive the mark.
struct TFrame {
    const char *Name;
    uint32_t Start;
    std::string Child; // the longest inner call
    uint32_t ChildDuration = 0;
};

// Atomic because marks on other threads compare against it; the default id matches no running
// thread.
std::atomic<std::thread::id> watchedThread{};
// Set and cleared on the watched thread, read there only.
std::shared_ptr<TStallWatch::TState> activeState;
thread_local std::vector<TFrame> frames;

} // namespace

TStallMark::TStallMark(const char *name) {
    if (std::this_thread::get_id() != watchedThread.load())
        return;
    active_ = true;
    frames.push_back(TFrame{name, GetTickCount(), {}, 0});
}

TStallMark::~TStallMark() {
    // Marks have to close in reverse order of opening, as scopes do, because the destructor takes
    // the top frame without checking whose it is.
    if (!active_ || frames.empty())
        return;
    TFrame frame = std::move(frames.back());
    frames.pop_back();
    const uint32_t duration = GetTickCount() - frame.Start;
    std::string call = frame.Name;
    // Widened to 64 bits so that doubling cannot overflow. With an outer call of 100, an inner one
    // of 50 is named and one of 49 is not.
    if (!frame.Child.empty() && uint64_t(frame.ChildDuration) * 2 >= duration)
        call += " > " + frame.Child;
    // The parent keeps only its longest inner call, the later one on a tie, with the chain of
    // names already joined.
    if (!frames.empty() && duration >= frames.back().ChildDuration) {
        frames.back().Child = call;
        frames.back().ChildDuration = duration;
    }
    if (activeState && std::this_thread::get_id() == watchedThread.load())
        activeState->report(call, duration);
}

TStallWatch::TStallWatch(TPoster post, uint32_t periodMs)
    : post_(std::move(post)), periodMs_(std::max<uint32_t>(periodMs, 1)), state_(std::make_shared<TState>()) {
}

TStallWatch::~TStallWatch() {
    Stop();
}

void TStallWatch::Start() {
    if (watcher_.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = false;
        // A job that runs after Stop returns without clearing this flag; left set, it would keep
        // the new watcher from posting.
        state_->outstanding = false;
    }
    activeState = state_;
    watchedThread = std::this_thread::get_id();
    watcher_ = std::thread([this] { run(); });
}

// May be called twice or without Start. The lock is released before the join, since the watcher
// needs the mutex to see the flag and leave.
void TStallWatch::Stop() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        state_->stopping = true;
    }
    state_->changed.notify_all();
    if (watcher_.joinable())
        watcher_.join();
    // Another watch may have taken over the globals, so they are cleared only if they still belong
    // to this one.
    if (activeState == state_) {
        watchedThread = std::thread::id{};
        activeState.reset();
    }
}

void TStallWatch::Reset() {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->longest = 0;
    state_->longestCall.clear();
}

uint32_t TStallWatch::LongestGap() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->longest;
}

std::string TStallWatch::LongestCall() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->longestCall;
}

uint64_t TStallWatch::Turns() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->turns;
}

bool TStallWatch::WaitPosted(uint32_t timeoutMs) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [this] { return state_->outstanding && state_->handedOver; });
}

void TStallWatch::run() {
    std::unique_lock<std::mutex> lock(state_->mutex);
    while (!state_->stopping) {
        // No second heartbeat is posted while one waits, so a long stall counts as one gap from
        // its first post.
        if (!state_->outstanding) {
            state_->outstanding = true;
            state_->handedOver = false;
            state_->postedAt = GetTickCount();
            state_->windowLongest = 0;
            state_->windowCall.clear();
            state_->changed.notify_all();
            // The job locks the same mutex and may run before post_ returns, so the lock must be
            // free here.
            lock.unlock();
            // The job holds the state: it may run after the watch is gone.
            post_([state = state_] {
                std::lock_guard<std::mutex> inner(state->mutex);
                if (!state->outstanding || state->stopping)
                    return;
                const uint32_t gap = GetTickCount() - state->postedAt;
                ++state->turns;
                // The first turn is recorded even with a gap of 0; later ones must be strictly
                // longer.
                if (gap > state->longest || state->turns == 1) {
                    state->longest = gap;
                    state->longestCall = state->windowCall;
                }
                state->outstanding = false;
                state->changed.notify_all();
            });
            lock.lock();
            // The job may already have run by now, which is why WaitPosted tests both flags.
            state_->handedOver = true;
            state_->changed.notify_all();
        }
        state_->changed.wait_for(lock, std::chrono::milliseconds(periodMs_),
                                 [this] { return state_->stopping; });
    }
}
