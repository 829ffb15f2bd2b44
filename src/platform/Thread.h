// TThread: a worker thread that runs its Execute body once, can suspend itself and be resumed from
// another thread, and is joined by its owner.
//
// Threads: Resume, Terminate, WaitFor and the queries may be called from any thread; MarkSuspended,
// WaitWhileSuspended and Suspend only from the thread's own body. The object is created suspended;
// the first Resume starts the thread. Nothing deletes itself: the owner keeps the object and a class
// that derives from TThread ends the thread in its own destructor (Terminate, wake whatever the body
// waits for, WaitFor), because the body uses the derived object's members.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Scheduling priority against the thread that starts it.
enum class TThreadPriority { Normal, BelowNormal };

class TThread {
public:
    TThread() = default;
    virtual ~TThread();
    TThread(const TThread &) = delete;
    TThread &operator=(const TThread &) = delete;

    // Starts the thread the first time; later lets a suspended thread go on. A resume that finds
    // the thread running is a no-op. Nothing after Terminate.
    void Resume();
    // Asks the body to end and lets a suspended thread go on so that it can.
    void Terminate();
    bool Terminated() const { return terminated_.load(); }
    // Joins the thread; at once when it never started, was joined before, or on its own thread.
    void WaitFor();
    // True while the thread is suspended (also before it was started and after it ended).
    bool Suspended() const;
    // True once the body has returned.
    bool Finished() const;
    // True when the caller is the thread itself.
    bool IsCurrentThread() const;
    // Set before the start it takes effect when the thread starts, later at once. Below normal is
    // a higher nice value than the starting thread's (Linux schedules each thread by its own), so
    // busy threads at normal priority win over it. Best effort: a refused change leaves the
    // priority as it was.
    void SetPriority(TThreadPriority Priority);
    // The kernel's id of the thread while it runs (suspended or not), else 0.
    int SystemId() const;

protected:
    // The thread body; it ends when it returns.
    virtual void Execute() = 0;

    // Self-suspension in two halves: the thread marks itself suspended first, then posts whatever
    // tells others why it stops, then waits. A Resume between the two halves is not lost: the
    // wait then returns at once. Both return at once after Terminate.
    void MarkSuspended();
    void WaitWhileSuspended();
    // Both halves together.
    void Suspend();

private:
    void run();
    void applyPriority(); // with gate_ held

    mutable std::mutex gate_;
    std::condition_variable resumed_;
    bool suspended_ = true;
    bool started_ = false;
    bool finished_ = false;
    std::atomic<bool> terminated_{false};
    std::atomic<std::thread::id> threadId_{};
    // Guarded by gate_: the priority asked for, and while the thread lives its kernel id and the
    // nice value it started with.
    TThreadPriority priority_ = TThreadPriority::Normal;
    int systemId_ = 0;
    int startNice_ = 0;
    std::thread thread_;
    std::mutex joinMutex_;
};
