/*
 * Runs the maker on worker threads that fill a ring of slots, while the calling thread empties the
 * ring in piece order and passes each piece to the receiver. One mutex guards the counters and
 * slot flags, and one condition variable tells both sides of changes; making and receiving run
 * outside the lock. With no worker to start, a plain loop on the calling thread does the work with
 * one buffer. Both public forms end in the same function, one with a known count, the other with
 * no bound.
 */
#include "platform/Pieces.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr size_t MaxWorkers = 3;

// `most` bounds the pieces when it is known, so that a short output starts no idle workers.
bool makeInOrder(const TPieceReady &ready, size_t most, const TPieceMaker &make,
                 const std::function<bool(std::string_view)> &out) {
    // hardware_concurrency may answer 0, which counts as one core and gives no workers. Eight
    // cores and two pieces give min(3, 7, 1) = 1 worker.
    const size_t cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t workers = std::min({MaxWorkers, cores - 1, most > 1 ? most - 1 : 0});
    if (workers == 0) {
        std::string buffer;
        for (size_t piece = 0; ready(piece); ++piece) {
            const size_t used = make(piece, buffer);
            if (!out(std::string_view(buffer.data(), used)))
                return false;
        }
        return true;
    }

    // A ring of slots: piece k goes to slot k % slots once piece k - slots has been handed on.
    struct TSlot {
        std::string Buffer;
        size_t Used = 0;
        size_t Piece = 0;
        bool Ready = false;
    };
    // Three workers give 7 slots: piece 9 uses slot 2 and cannot start until taken is 3, when
    // piece 2 has left that slot.
    const size_t slots = 2 * workers + 1;
    std::vector<TSlot> ring(slots);
    std::mutex mutex;
    std::condition_variable changed;
    size_t next = 0;         // the next piece to make
    size_t taken = 0;        // pieces handed on
    size_t end = size_t(-1); // the first piece that is not there, once known
    bool stop = false;

    auto work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return stop || next >= end || next < taken + slots; });
            if (stop || next >= end)
                return;
            const size_t piece = next++;
            TSlot &slot = ring[piece % slots];
            lock.unlock();
            if (!ready(piece)) {
                lock.lock();
                // Workers can find the end out of order, so the lowest missing piece wins.
                end = std::min(end, piece);
                changed.notify_all();
                return;
            }
            const size_t used = make(piece, slot.Buffer);
            lock.lock();
            slot.Used = used;
            slot.Piece = piece;
            slot.Ready = true;
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (size_t i = 0; i < workers; ++i)
        threads.emplace_back(work);

    bool ok = true;
    for (size_t piece = 0; ok; ++piece) {
        TSlot &slot = ring[piece % slots];
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return (slot.Ready && slot.Piece == piece) || piece >= end; });
            if (!(slot.Ready && slot.Piece == piece))
                break;
        }
        // Runs without the lock: no worker reuses this slot until taken moves on.
        ok = out(std::string_view(slot.Buffer.data(), slot.Used));
        {
            std::lock_guard<std::mutex> lock(mutex);
            slot.Ready = false;
            taken = piece + 1;
            stop = !ok;
        }
        changed.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    for (std::thread &thread : threads)
        thread.join();
    return ok;
}

} // namespace

bool MakePiecesInOrder(size_t count, const TPieceMaker &make,
                       const std::function<bool(std::string_view)> &out) {
    return makeInOrder([count](size_t piece) { return piece < count; }, count, make, out);
}

bool MakePiecesInOrder(const TPieceReady &ready, const TPieceMaker &make,
                       const std::function<bool(std::string_view)> &out) {
    return makeInOrder(ready, size_t(-1), make, out);
}
