/*
 * Checks a list of program blocks that is read through two cursors. First and Next move the
 * iteration cursor, while LookAhead searches for the next motion from either cursor and gathers
 * the offset state on the way. Reading the start point must disturb neither the blocks nor the
 * iteration, and Clear brings the list back to its defaults.
 */
#include "cutting/CodeList.h"

#include <gtest/gtest.h>

namespace {

// Builds a block from the values a test cares about; the coordinates are 0 unless given.
TCodeItem block(uint16_t kind, uint16_t upperKind = CodeEmpty, double x = 0, double y = 0) {
    TCodeItem item;
    item.Kind = kind;
    item.UpperKind = upperKind;
    item.X = x;
    item.Y = y;
    return item;
}

} // namespace

TEST(CodeList, IterationAndOutOfRangeReads) {
    TCodeList list;
    TCodeItem item;
    EXPECT_FALSE(list.First(item));
    EXPECT_EQ(EmptyCodeItem, list.GetItem(0));

    list.AddItem(block(CodeStart, 54, 1, 2));
    list.AddItem(block(1, CodeEmpty, 3, 4));
    ASSERT_TRUE(list.First(item));
    EXPECT_EQ(CodeStart, item.Kind);
    ASSERT_TRUE(list.Next(item));
    EXPECT_EQ(3.0, item.X);
    EXPECT_FALSE(list.Next(item));
    EXPECT_FALSE(list.Next(item)); // stays at the end
    EXPECT_EQ(EmptyCodeItem, list.GetItem(2));
    EXPECT_EQ(EmptyCodeItem, list.GetItem(-1));
    EXPECT_EQ(CodeEmpty, EmptyCodeItem.Kind);
    EXPECT_EQ(CodeEmpty, EmptyCodeItem.UpperKind);
}

TEST(CodeList, LookAheadCarriesTheStateToTheNextMotion) {
    TCodeList list;
    list.AddItem(block(1, CodeEmpty, 10, 0)); // 0: cursor
    list.AddItem(block(41, CodeEmpty, 254));  // 1
    list.AddItem(block(52, CodeEmpty, 1500)); // 2
    list.AddItem(block(37, CodeEmpty, 100));  // 3
    list.AddItem(block(CodeM, 200));          // 4: M00 changes nothing
    list.AddItem(block(2, CodeEmpty, 20, 0)); // 5: next motion
    list.AddItem(block(40, CodeEmpty, 254));  // 6
    list.AddItem(block(CodeM, CodeM02));      // 7
    list.AddItem(block(1, CodeEmpty, 30, 0)); // 8
    list.AddItem(block(CodeM, 203));          // 9

    TCodeItem item, next;
    ASSERT_TRUE(list.First(item));
    OffsetState state;
    // Starts behind the iteration cursor, passes blocks 1 to 4 and stops at 5. Of the state, 254
    // and 1500 come from blocks 41 and 52 and 100 from block 37.
    ASSERT_TRUE(list.LookAhead(next, state, false));
    EXPECT_EQ(2, next.Kind);
    EXPECT_EQ(5, list.LookCursor());
    EXPECT_EQ((OffsetState{1, 2, 254, 1500, 1, 100}), state);

    // From the look-ahead cursor: the G37 flag is cleared, M02 clears sides and values.
    ASSERT_TRUE(list.LookAhead(next, state, true));
    EXPECT_EQ(30.0, next.X);
    EXPECT_EQ(8, list.LookCursor());
    // The 100 is still the one from block 37: the same state is passed in again and carried on.
    EXPECT_EQ((OffsetState{0, 0, 0, 0, 0, 100}), state);

    // No motion up to the end: false, the look-ahead cursor stays.
    EXPECT_FALSE(list.LookAhead(next, state, true));
    EXPECT_EQ(8, list.LookCursor());
    // From the iteration cursor again.
    ASSERT_TRUE(list.LookAhead(next, state, false));
    EXPECT_EQ(5, list.LookCursor());
}

TEST(CodeList, StartPointIsRoundedKeptAndLeavesTheCursor) {
    TCodeList list;
    // Filled with ones so that the reset to zeros shows.
    TAxisCoor start{1, 1, 1, 1, 1};
    list.GetStartPoint(start);
    EXPECT_EQ(TAxisCoor{}, start); // no start block

    list.AddItem(block(1, CodeEmpty, 7, 7));
    list.AddItem(block(CodeStart, 54, 2.5, -3.5));
    list.AddItem(block(CodeStart, 55, 100, 100));
    TCodeItem item;
    // Moves the cursor off 0, so that a search using it would be noticed.
    ASSERT_TRUE(list.First(item));
    ASSERT_TRUE(list.Next(item));
    list.GetStartPoint(start);
    EXPECT_EQ((TAxisCoor{2, -4, 0, 0, 0}), start); // halves to even
    EXPECT_EQ(1, list.Cursor());

    list.Clear();
    EXPECT_EQ(0, list.Count());
    list.AddItem(block(CodeStart, 54, 1e12, 5));
    // The first start block counts, wherever it stands in the list.
    list.GetStartPoint(start);
    EXPECT_EQ(INT32_MAX, start.X); // saturates instead of wrapping
    EXPECT_EQ(5, start.Y);
}

TEST(CodeList, ClearResetsViewAndExtents) {
    TCodeList list;
    list.Extents().MinX = 5;
    list.View().Scale = 3;
    list.AddItem(block(1));
    TCodeItem item;
    list.First(item);
    list.Next(item);
    list.Clear();
    // Empty extents are inside out, the minimum high and the maximum low, so the first point can
    // replace both.
    EXPECT_EQ(9000000, list.Extents().MinX);
    EXPECT_EQ(-9000000, list.Extents().MaxY);
    EXPECT_EQ(1.0, list.View().Scale);
    EXPECT_EQ(0, list.Cursor());
    EXPECT_EQ(TCodeList::DefaultPenColor, list.PenColor());
}
