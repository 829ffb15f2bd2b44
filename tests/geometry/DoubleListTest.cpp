/*
 * Pins down two lists: one of points with an integer tag, and one of plain integers. Both ignore a
 * bad index when deleting, but they report a bad read differently: the point list gives a zeroed
 * item or a null pointer, the integer list gives -1. The fixture starts its tests with three
 * points, and expectUnchanged compares them again after calls that must have no effect, so a test
 * that changes an entry has to restore it before using that check.
 */
#include "geometry/DoubleList.h"

#include <gtest/gtest.h>

namespace {

void expectItem(const TDoubleItem &item, double x, double y, int tag) {
    EXPECT_DOUBLE_EQ(item.X, x);
    EXPECT_DOUBLE_EQ(item.Y, y);
    EXPECT_EQ(item.Tag, tag);
}

// Three points with distinct tags: (1, 2) tag 10, (3, 4) tag 20, (5, 6) tag 30.
class DoubleListFixture : public ::testing::Test {
protected:
    void SetUp() override {
        List.Add(10, 1.0, 2.0);
        List.Add(20, 3.0, 4.0);
        List.Add(30, 5.0, 6.0);
    }
    void expectUnchanged() {
        // A failed ASSERT leaves only this helper, and the calling test goes on; it is here to
        // keep the reads below from reporting the same fault again.
        ASSERT_EQ(List.Count(), 3);
        TDoubleItem item;
        List.Get(0, item);
        expectItem(item, 1.0, 2.0, 10);
        List.Get(1, item);
        expectItem(item, 3.0, 4.0, 20);
        List.Get(2, item);
        expectItem(item, 5.0, 6.0, 30);
    }
    TDoubleList List;
};

} // namespace

TEST(DoubleItem, MakeDoubleItemFillsAllFields) {
    TDoubleItem item;
    MakeDoubleItem(7, item, -1.5, 2.25);
    expectItem(item, -1.5, 2.25, 7);
}

TEST_F(DoubleListFixture, AddKeepsOrderAndFirstLastReadTheEnds) {
    expectUnchanged();
    TDoubleItem item;
    List.First(item);
    expectItem(item, 1.0, 2.0, 10);
    List.Last(item);
    expectItem(item, 5.0, 6.0, 30);
}

TEST_F(DoubleListFixture, GetOutOfRangeGivesZeroItemAndLeavesListAlone) {
    // 3 is the first index past the end; the others cover negative and far values, where an
    // unchecked array access would read foreign memory.
    for (int index : {-1, 3, 4, -1000, 1 << 30}) {
        SCOPED_TRACE(index);
        TDoubleItem item;
        MakeDoubleItem(99, item, 7.0, 8.0); // must be overwritten, not left as it was
        List.Get(index, item);
        expectItem(item, 0.0, 0.0, 0);
    }
    expectUnchanged();
}

TEST(DoubleList, FirstAndLastOfEmptyListGiveZeroItem) {
    TDoubleList list;
    TDoubleItem item;
    MakeDoubleItem(5, item, 1.0, 1.0);
    list.First(item);
    expectItem(item, 0.0, 0.0, 0);
    MakeDoubleItem(5, item, 1.0, 1.0);
    list.Last(item);
    expectItem(item, 0.0, 0.0, 0);
}

TEST_F(DoubleListFixture, GetItemChangesInPlaceAndAnswersNullOutOfRange) {
    // The pointer refers to the stored entry, not a copy, so writes through it show up in Get,
    // while the untouched tag stays 20.
    TDoubleItem *p = List.GetItem(1);
    ASSERT_NE(p, nullptr);
    p->X = 33.0;
    p->Y = 44.0;
    TDoubleItem item;
    List.Get(1, item);
    expectItem(item, 33.0, 44.0, 20);

    EXPECT_EQ(List.GetItem(3), nullptr);
    EXPECT_EQ(List.GetItem(-1), nullptr);
    const TDoubleList &constList = List;
    EXPECT_EQ(constList.GetItem(3), nullptr);
    ASSERT_NE(constList.GetItem(0), nullptr);
    EXPECT_DOUBLE_EQ(constList.GetItem(0)->X, 1.0);
}

TEST_F(DoubleListFixture, ItemPointerSurvivesLaterAdds) {
    TDoubleItem *p = List.GetItem(0);
    for (int i = 0; i < 1000; ++i)
        List.Add(i, i, i);
    p->Tag = 77; // would be a use after free if entries moved with the array
    TDoubleItem item;
    List.Get(0, item);
    EXPECT_EQ(item.Tag, 77);
    EXPECT_EQ(List.Count(), 1003);
}

TEST_F(DoubleListFixture, SetItemOverwritesExistingOnly) {
    List.SetItem(2, 5, -1.0, -2.0);
    TDoubleItem item;
    List.Get(2, item);
    expectItem(item, -1.0, -2.0, 5);

    // Puts the third item back, so expectUnchanged can judge the calls below. Index 3 equals the
    // count, and writing there must not append.
    List.SetItem(2, 30, 5.0, 6.0);
    for (int index : {3, -1, 100}) {
        List.SetItem(index, 1, 9.0, 9.0);
        expectUnchanged();
    }
}

TEST_F(DoubleListFixture, DeleteAndExchangeIgnoreBadIndexes) {
    List.Delete(3);
    List.Delete(-1);
    List.Exchange(0, 3);
    List.Exchange(-1, 0);
    expectUnchanged();

    // The order becomes tags 30, 20, 10, so deleting index 1 removes tag 20 and moves tag 10 from
    // index 2 to index 1.
    List.Exchange(0, 2);
    TDoubleItem item;
    List.First(item);
    expectItem(item, 5.0, 6.0, 30);
    List.Last(item);
    expectItem(item, 1.0, 2.0, 10);

    List.Delete(1);
    ASSERT_EQ(List.Count(), 2);
    List.Get(1, item);
    expectItem(item, 1.0, 2.0, 10);
}

TEST_F(DoubleListFixture, ClearEmptiesAndListIsReusable) {
    // Clearing through the base reference must empty the derived list as well, with no entry still
    // reachable through GetItem.
    TDoubleBaseList &base = List;
    base.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(List.GetItem(0), nullptr);
    List.Clear(); // clearing an empty list does nothing
    EXPECT_EQ(List.Count(), 0);
    List.Add(1, 2.0, 3.0);
    TDoubleItem item;
    List.Last(item);
    expectItem(item, 2.0, 3.0, 1);
}

TEST(DoubleList, CapacityNeverDropsBelowCount) {
    TDoubleList list;
    list.SetCapacity(50);
    EXPECT_GE(list.Capacity(), 50);
    list.Add(0, 0, 0);
    // A request below the count, even a negative one, must not cut off the stored item.
    list.SetCapacity(-5);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_GE(list.Capacity(), 1);
}

TEST(IntList, AddReturnsNewIndex) {
    TIntList list;
    EXPECT_EQ(list.Add(42), 0);
    EXPECT_EQ(list.Add(-7), 1);
    // Duplicates are kept: the second 42 gets an index of its own.
    EXPECT_EQ(list.Add(42), 2);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Get(0), 42);
    EXPECT_EQ(list.Get(1), -7);
    EXPECT_EQ(list.Get(2), 42);
}

TEST(IntList, GetOutOfRangeIsMinusOneLikeAStoredMinusOne) {
    TIntList list;
    EXPECT_EQ(list.Get(0), -1);
    list.Add(5);
    list.Add(-1);
    // The answer alone cannot tell a stored -1 from a bad index; a caller has to compare the index
    // with Count.
    EXPECT_EQ(list.Get(-1), -1);
    EXPECT_EQ(list.Get(2), -1);
    EXPECT_EQ(list.Get(1), -1); // the stored value
    EXPECT_EQ(list.Get(0), 5);
}

TEST(IntList, IndexOfFindsFirstMatchOrMinusOne) {
    TIntList list;
    EXPECT_EQ(list.IndexOf(3), -1);
    for (int v : {9, 3, 4, 3, 3})
        list.Add(v);
    // 3 sits at indexes 1, 3 and 4, and the lowest is the answer.
    EXPECT_EQ(list.IndexOf(3), 1);
    EXPECT_EQ(list.IndexOf(9), 0);
    EXPECT_EQ(list.IndexOf(4), 2);
    EXPECT_EQ(list.IndexOf(8), -1);
}

TEST(IntList, DeleteRemovesOneEntryAndIgnoresBadIndex) {
    TIntList list;
    for (int v : {10, 20, 30})
        list.Add(v);
    list.Delete(3);
    list.Delete(-1);
    ASSERT_EQ(list.Count(), 3);
    list.Delete(1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Get(0), 10);
    EXPECT_EQ(list.Get(1), 30);
    EXPECT_EQ(list.IndexOf(20), -1);
}

TEST(IntList, ClearEmptiesAndRestartsIndexes) {
    TIntList list;
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.Add(1);
    list.Add(2);
    TIntList &ref = list;
    ref.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Get(0), -1);
    EXPECT_EQ(list.Add(8), 0);
}
