#include "platform/Pieces.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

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
