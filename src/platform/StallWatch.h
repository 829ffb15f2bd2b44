// Stall watch for tests and benchmarks: the longest gap between two turns of one thread's event
// loop (the main thread's) and the marked call that ran during it.
//
// Threads: TStallMark on any thread; only marks on the watched thread count. Start, Stop and the
// destructor on the watched thread; the results from any thread. One watch at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

// Names the call that runs on the watched thread for its scope. Marks nest: a report reads
// "Outer > Inner" when the inner call took at least half of the outer one.
class TStallMark {
public:
    explicit TStallMark(const char *name);
    ~TStallMark();
    TStallMark(const TStallMark &) = delete;
    TStallMark &operator=(const TStallMark &) = delete;

private:
    bool active_ = false;
};

class TStallWatch {
public:
    // Runs a job on the watched thread when its loop next turns.
    using TPoster = std::function<void(std::function<void()>)>;

    // A heartbeat is posted every `periodMs` (real time) when none is outstanding; the gap is the
    // time (of the program's clock) from its post to its run.
    explicit TStallWatch(TPoster post, uint32_t periodMs = 5);
    ~TStallWatch();
    TStallWatch(const TStallWatch &) = delete;
    TStallWatch &operator=(const TStallWatch &) = delete;

    // Watches the calling thread.
    void Start();
    void Stop();
    // Forgets the longest gap so far.
    void Reset();
    uint32_t LongestGap() const;
    // The longest marked call during the longest gap; empty when nothing marked ran.
    std::string LongestCall() const;
    // Heartbeats that have run.
    uint64_t Turns() const;
    // Waits (real time, bounded) until a heartbeat has reached the watched loop and has not run yet.
    bool WaitPosted(uint32_t timeoutMs) const;

    struct TState;

private:
    void run();

    TPoster post_;
    uint32_t periodMs_;
    std::shared_ptr<TState> state_;
    std::thread watcher_;
};
