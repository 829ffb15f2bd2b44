#include "platform/Pieces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Piece k is "<k>;" repeated k % 5 + 1 times, so pieces differ in length and a swap would show.
size_t makePiece(size_t piece, std::string &buffer) {
    std::string text;
    for (size_t i = 0; i <= piece % 5; ++i)
        text += std::to_string(piece) + ";";
    if (buffer.size() < text.size())
        buffer.resize(text.size());
    text.copy(buffer.data(), text.size());
    return text.size();
}

} // namespace

TEST(Pieces, JoinedInOrderAsOnePassWouldGiveThem) {
    for (size_t count : {size_t(0), size_t(1), size_t(2), size_t(500)}) {
        std::string expected, buffer;
        for (size_t k = 0; k < count; ++k)
            expected.append(buffer.data(), makePiece(k, buffer));
        std::string joined;
        size_t calls = 0;
        EXPECT_TRUE(MakePiecesInOrder(count, makePiece, [&](std::string_view piece) {
            joined.append(piece);
            ++calls;
            return true;
        }));
        EXPECT_EQ(calls, count);
        EXPECT_EQ(joined, expected) << count;
    }
}

TEST(Pieces, StopsAtTheFirstRefusedPiece) {
    std::atomic<size_t> made{0};
    size_t taken = 0;
    const bool ok = MakePiecesInOrder(
        1000,
        [&](size_t piece, std::string &buffer) {
            ++made;
            return makePiece(piece, buffer);
        },
        [&](std::string_view piece) {
            EXPECT_EQ(piece.substr(0, piece.find(';')), std::to_string(taken));
            return ++taken < 3;
        });
    EXPECT_FALSE(ok);
    EXPECT_EQ(taken, 3u);
    EXPECT_LT(made.load(), 20u); // only the few pieces ahead of the writer were made
}

// Pieces that become ready one by one on another thread, their number known only at the end: each
// is made only once it is ready, and they are joined in order; a refused piece stops the rest.
TEST(Pieces, ReadyOneByOneJoinedInOrder) {
    struct Case {
        size_t Count, RefuseAt; // RefuseAt == Count: none refused
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{60, 60}, Case{60, 2}}) {
        SCOPED_TRACE(c.Count);
        std::mutex mutex;
        std::condition_variable changed;
        size_t released = 0;
        bool ended = false;
        std::thread producer([&] {
            for (size_t k = 1; k <= c.Count; ++k) {
                std::this_thread::yield();
                std::lock_guard<std::mutex> lock(mutex);
                released = k;
                changed.notify_all();
            }
            std::lock_guard<std::mutex> lock(mutex);
            ended = true;
            changed.notify_all();
        });
        std::atomic<bool> madeEarly{false};
        std::string expected, buffer, joined;
        for (size_t k = 0; k < c.RefuseAt; ++k)
            expected.append(buffer.data(), makePiece(k, buffer));
        const bool ok = MakePiecesInOrder(
            [&](size_t piece) {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return released > piece || ended; });
                return piece < released;
            },
            [&](size_t piece, std::string &out) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    if (piece >= released)
                        madeEarly = true;
                }
                return makePiece(piece, out);
            },
            [&](std::string_view piece) {
                if (piece.substr(0, piece.find(';')) == std::to_string(c.RefuseAt))
                    return false;
                joined.append(piece);
                return true;
            });
        producer.join();
        EXPECT_EQ(ok, c.RefuseAt == c.Count);
        EXPECT_EQ(joined, expected);
        EXPECT_FALSE(madeEarly.load());
    }
}
