/*
 * Checks how a move script becomes a list of moves and pauses. An axis line such as "[Y" sets the
 * axis for the lines after it, numbers become moves in thousandths and "P" lines become pauses.
 */
#include "machine/MoveList.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Copies the list out through Count and GetItem, so whole lists can be compared.
std::vector<TMoveItem> itemsOf(const TMoveList &list) {
    std::vector<TMoveItem> items;
    for (int i = 0; i < list.Count(); ++i) {
        TMoveItem item;
        list.GetItem(i, item);
        items.push_back(item);
    }
    return items;
}

constexpr uint8_t Move = TMoveList::KindMove, Pause = TMoveList::KindPause;

// "1.5" gives 1500 and "P2" gives 2000. Fractions below a thousandth are cut, so 0.0005 gives 0.
// 2147483.647 is the largest move that fits 32 bits; one thousandth more and the line is dropped,
// as are malformed numbers.
TEST(MoveListTest, ParsesScriptLines) {
    struct TCase {
        const char *name;
        std::vector<std::string> lines;
        std::vector<TMoveItem> items;
    };
    const TCase cases[] = {
        {"moves and pauses by axis",
         {"[X", "1.5", "P2", "[Y", "-0.001"},
         {{Move, 1500, 0}, {Pause, 2000, 0}, {Move, -1, 1}}},
        {"lines before the first axis line are dropped",
         {"5", "P1", "[Z", "+0.0004", "0.0005"},
         {{Move, 0, 4}, {Move, 0, 4}}},
        {"trimmed and upper-cased", {"  [v  ", " p3 ", "\t2.25\t"}, {{Pause, 3000, 3}, {Move, 2250, 3}}},
        {"unknown lines, other axes and empty lines",
         {"[X", "", "; note", "[A", "G01", "7"},
         {{Move, 7000, 0}}},
        {"a pause without a whole number is 0",
         {"[U", "P", "PX", "P1.5", "P 4"},
         {{Pause, 0, 2}, {Pause, 0, 2}, {Pause, 0, 2}, {Pause, 4000, 2}}},
        {"numbers that are no number or beyond 32 bits",
         {"[X", "99999999", "-99999999", "1.2.3", "+", "P3000000", "2147483.647", "2147483.648"},
         {{Move, 2147483647, 0}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        TMoveList list;
        list.Parse(c.lines);
        EXPECT_EQ(itemsOf(list), c.items);
    }
}

TEST(MoveListTest, ReadsFilesWithEitherLineEndAndAnswersZeroOutsideTheList) {
    TTempFolder folder;
    folder.Write("crlf.txt", "[X\r\n1\r\nP1\r\n");
    folder.Write("lf.txt", "[X\n1\nP1\n");
    const TMoveList crlf(folder.File("crlf.txt")), lf(folder.File("lf.txt"));
    const std::vector<TMoveItem> expected{{Move, 1000, 0}, {Pause, 1000, 0}};
    EXPECT_EQ(itemsOf(crlf), expected);
    EXPECT_EQ(itemsOf(lf), expected);

    // The item is filled beforehand, so the zeros show that GetItem clears it for an index just
    // past the end and for -1.
    TMoveItem item{Move, 5, 1};
    crlf.GetItem(2, item);
    EXPECT_EQ(item, TMoveItem{});
    item = {Move, 5, 1};
    crlf.GetItem(-1, item);
    EXPECT_EQ(item, TMoveItem{});

    // A file that cannot be read gives an empty list and no error.
    EXPECT_EQ(TMoveList(folder.File("missing.txt")).Count(), 0);
    TMoveList added;
    added.AddItem({Pause, 9, 4});
    EXPECT_EQ(itemsOf(added), (std::vector<TMoveItem>{{Pause, 9, 4}}));
}

} // namespace
