/*
 * Checks the list of the last 100 cuts, from the bytes of one record up to the repair of damaged
 * files. Most tests fill a list, send it through a file in a temporary folder and compare a walk
 * from oldest to newest with the expected order. The run minutes serve as the identity of a
 * record, so a walk can be compared as a plain list of numbers. The cut start time is global state
 * that outlives a test, so tests that check it set it first.
 */
#include "cutting/CutFileInfo.h"

#include "platform/ByteStream.h"

#include "common/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {
TCutFileInfo Record(const std::string &name, int run = 0) {
    TCutFileInfo info;
    info.FileName = name;
    info.RunTime = run;
    return info;
}

// The run minutes of a walk from the oldest record; stops after 1000 steps so a looping walk fails
// instead of hanging.
std::vector<int> Walk(TCutFileInfoList &list) {
    // An empty list fails at First, so the result is empty too.
    std::vector<int> seen;
    TCutFileInfo info;
    for (bool ok = list.First(info); ok && seen.size() < 1000; ok = list.Next(info))
        seen.push_back(info.RunTime);
    return seen;
}

// Finished cuts with run minutes from..n-1.
void Fill(TCutFileInfoList &list, int n, int from = 0) {
    // The second argument is an end bound, not an amount: Fill(list, 100, 3) adds the 97 records 3
    // to 99.
    for (int i = from; i < n; ++i)
        list.AddInfo(Record("P" + std::to_string(i) + ".ISO", i));
}

std::string Bytes(const TCutFileInfo &info) {
    TByteWriter w;
    WriteCutFileInfo(w, info);
    return w.Bytes();
}

// Copying the bytes avoids a misaligned read from the string. The offset is not checked, so
// callers must know that the value lies inside the string.
template <class T> T At(const std::string &bytes, size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v); // the tests run on little-endian hosts
    return v;
}

// The file header has the layout of a record, with three of its doubles reused for the ring
// indexes and the cursor. They are doubles, so a damaged file can hold NaN or 1e9 there.
std::string Header(double oldest, double newest, double cursor) {
    TCutFileInfo h;
    h.CutLength = oldest, h.Thickness = newest, h.CutArea = cursor;
    return Bytes(h);
}
} // namespace

TEST(CutFileInfo, RecordLayoutIs72BytesFieldByField) {
    TCutFileInfo info;
    // The name has 30 characters and the field holds 20, so it must end at T.
    info.FileName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.ISO";
    info.StartTime = 46000.5;
    info.RunTime = 75;
    info.SparkTime = 61;
    info.CutLength = 12.25;
    info.Thickness = 1.5;
    info.CutArea = 18.375;
    info.CutCount = 3;
    const std::string b = Bytes(info);
    // This has to stop the test on a wrong size, because the reads below use fixed offsets. The
    // length byte and the name fill bytes 0 to 20, and the next field starts at 24.
    ASSERT_EQ(b.size(), CutInfoRecordSize);
    EXPECT_EQ(uint8_t(b[0]), 20);
    EXPECT_EQ(b.substr(1, 20), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(At<double>(b, 24), 46000.5);
    EXPECT_EQ(At<int32_t>(b, 32), 75);
    EXPECT_EQ(At<int32_t>(b, 36), 61);
    EXPECT_EQ(At<double>(b, 40), 12.25);
    EXPECT_EQ(At<double>(b, 48), 1.5);
    EXPECT_EQ(At<double>(b, 56), 18.375);
    EXPECT_EQ(uint8_t(b[64]), 3);

    TByteReader r(b);
    TCutFileInfo back;
    ASSERT_TRUE(ReadCutFileInfo(r, back));
    EXPECT_EQ(back.FileName, "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(back.SparkTime, 61);
    EXPECT_EQ(back.CutArea, 18.375);
    EXPECT_EQ(back.CutCount, 3);

    // A name cut at 20 bytes keeps whole UTF-8 characters.
    info.FileName = std::string(19, 'A') + "\xC3\xA9.ISO";
    // 19 letters plus a two-byte character need 21 bytes, so the character is dropped whole and
    // the length byte says 19.
    EXPECT_EQ(uint8_t(Bytes(info)[0]), 19);
}

TEST(CutFileInfo, RingKeepsTheLast100AndWalksOldestToNewest) {
    TTempFolder folder;
    TCutFileInfoList list;
    Fill(list, 3);
    EXPECT_EQ(Walk(list), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(list.OldestIndex(), 0);
    EXPECT_EQ(list.NewestIndex(), 2);

    Fill(list, 100, 3);
    EXPECT_EQ(list.NewestIndex(), 99);
    // AddInfo returns the slot it wrote, here slot 0 again after slot 99.
    EXPECT_EQ(list.AddInfo(Record("LAST.ISO", 100)), 0); // the 101st overwrites the oldest
    EXPECT_EQ(list.Count(), 100);
    EXPECT_EQ(list.OldestIndex(), 1);
    std::vector<int> expected;
    for (int i = 1; i <= 100; ++i)
        expected.push_back(i);
    EXPECT_EQ(Walk(list), expected);

    const std::string file = folder.File("Note/CutInfo.dat");
    ASSERT_TRUE(list.SaveToFile(file));
    // One header and 100 records of 72 bytes each: 101 * 72 = 7272.
    EXPECT_EQ(folder.Read("Note/CutInfo.dat").size(), 7272u);
    TCutFileInfoList loaded;
    ASSERT_TRUE(loaded.LoadFromFile(file));
    EXPECT_FALSE(loaded.Modified());
    EXPECT_EQ(loaded.OldestIndex(), 1);
    EXPECT_EQ(loaded.NewestIndex(), 0);
    EXPECT_EQ(Walk(loaded), expected);
    TCutFileInfo first;
    // Get takes a slot, not an age. After the wrap slot 0 holds the newest record, although the
    // oldest one is in slot 1.
    loaded.Get(0, first);
    EXPECT_EQ(first.FileName, "LAST.ISO");
}

TEST(CutFileInfo, AddInfoStampsTheCutStart) {
    SetCutStartTime(45000.25);
    TCutFileInfoList list;
    TCutFileInfo info = Record("A.ISO");
    // This value must be lost, since AddInfo replaces it with the global cut start time.
    info.StartTime = 1;
    list.AddInfo(info);
    list.Get(0, info);
    EXPECT_EQ(info.StartTime, 45000.25);
    SetCutStartTime();
    EXPECT_GT(GetCutStartTime(), 45000.25);
}

// Skipped programs also answer true, so the return value does not tell whether a record was
// written. The count read back from the file shows it.
TEST(CutFileInfo, AddCutRecordAppendsToTheFileButNotForTheLineCutOrMdiInAnyCase) {
    TTempFolder folder;
    const std::string file = folder.File("Note/CutInfo.dat");
    SetCutStartTime(45001.5);
    EXPECT_TRUE(AddCutRecord(file, "/jobs/a/PART-WITH-A-LONG-NAME.iso", 12, 9, 1.25));
    // The line cut and the MDI program in any letter case leave no record.
    for (const char *skipped :
         {"/jobs/fLine.iso", "/jobs/FLINE.ISO", "/jobs/TRV3MDI.ISO", "/jobs/trv3mdi.iso"})
        EXPECT_TRUE(AddCutRecord(file, skipped, 1, 1, 1));
    // The whole file name is compared, not its beginning, so fLine2 is recorded.
    EXPECT_TRUE(AddCutRecord(file, "/jobs/fLine2.iso", 2, 1, 0.5));
    TCutFileInfoList list;
    ASSERT_TRUE(list.LoadFromFile(file));
    ASSERT_EQ(list.Count(), 2);
    TCutFileInfo info;
    list.Get(0, info);
    EXPECT_EQ(info.FileName, "PART-WITH-A-LONG-NAM");
    EXPECT_EQ(info.StartTime, 45001.5);
    EXPECT_EQ(info.RunTime, 12);
    EXPECT_EQ(info.SparkTime, 9);
    EXPECT_EQ(info.CutLength, 1.25);
    // AddCutRecord takes no thickness, so the field stays zero.
    EXPECT_EQ(info.Thickness, 0.0);
    EXPECT_EQ(info.CutCount, 1);
    list.Get(1, info);
    EXPECT_EQ(info.FileName, "fLine2.iso");
}

// The position counts from the oldest record, while the index is the slot: (oldest + position) %
// 100. With 150 records added the oldest is in slot 50, so position 60 lands in slot 110 % 100 =
// 10.
TEST(CutFileInfo, PutAtStoresOnlyWhereARecordIs) {
    struct Case {
        int filled, position;
        bool stored;
        int index; // where it lands
    } cases[] = {
        {5, 0, true, 0},       {5, 4, true, 4},     {5, 5, false, -1},         {5, -1, false, -1},
        {0, 0, false, -1},     {101, 0, true, 1},   {101, 98, true, 99},       {101, 99, true, 0},
        {101, 100, false, -1}, {150, 60, true, 10}, {150, 1000000, false, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.filled << " records, position " << c.position);
        TCutFileInfoList list;
        Fill(list, c.filled);
        TTempFolder folder;
        // The results are ignored because an empty list writes no file and its load fails. That
        // list is still empty and unmodified, as the case needs.
        list.SaveToFile(folder.File("x.dat"));
        list.LoadFromFile(folder.File("x.dat")); // not modified after a load
        // Fill uses run minutes from 0 up, so -7 can come only from this edit.
        EXPECT_EQ(list.PutAt(Record("EDIT", -7), c.position), c.stored);
        EXPECT_EQ(list.Modified(), c.stored);
        if (c.stored) {
            TCutFileInfo info;
            list.Get(c.index, info);
            EXPECT_EQ(info.RunTime, -7);
        }
    }
}

TEST(CutFileInfo, SavingAnUnmodifiedListWritesNothing) {
    TTempFolder folder;
    TCutFileInfoList list;
    // Having nothing to save counts as success. The load of the missing file then answers false
    // and leaves the list empty.
    EXPECT_TRUE(list.SaveToFile(folder.File("Note/CutInfo.dat")));
    EXPECT_FALSE(folder.Exists("Note/CutInfo.dat"));
    EXPECT_FALSE(list.LoadFromFile(folder.File("Note/CutInfo.dat")));
    EXPECT_EQ(list.Count(), 0);
}

TEST(CutFileInfo, HeaderAloneLoadsAsAnEmptyListWithItsIndexes) {
    TTempFolder folder;
    // The indexes point at slots that hold no record, so First must go by the count and not by
    // them.
    folder.Write("c.dat", Header(7, 6, 7));
    TCutFileInfoList list;
    ASSERT_TRUE(list.LoadFromFile(folder.File("c.dat")));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.OldestIndex(), 7);
    EXPECT_EQ(list.NewestIndex(), 6);
    TCutFileInfo info;
    EXPECT_FALSE(list.First(info));
    // The first cut after it starts a proper ring.
    list.AddInfo(Record("A", 1));
    EXPECT_EQ(Walk(list), std::vector<int>{1});
}

// Damage is repaired, not refused, so even an empty file loads with true. A partly filled list
// gets the indexes 0 and count - 1. In a full ring a usable newest index wins and the oldest
// follows it, so 40 and 10 become 11 and 10. If only the oldest is usable, the newest is the slot
// before it, so 5 gives 4.
TEST(CutFileInfo, DamagedFilesAreRepairedOnLoad) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const auto records = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += Bytes(Record("R", i));
        return s;
    };
    TCutFileInfo longName = Record("N", 0);
    std::string badName = Bytes(longName);
    // The length byte now claims 200 characters in a field of 20.
    badName[0] = char(200);
    struct Case {
        const char *what;
        std::string bytes;
        int count, oldest, newest;
    } cases[] = {
        {"empty file", "", 0, 0, 0},
        {"short header", std::string(40, 'x'), 0, 0, 0},
        {"more than 100 records", Header(0, 104, 0) + records(105), 100, 0, 99},
        {"cut-off tail", Header(0, 2, 0) + records(3) + std::string(30, '\1'), 3, 0, 2},
        {"indexes beyond the list", Header(7, 3, 50) + records(10), 10, 0, 9},
        {"NaN indexes in a full ring", Header(nan, nan, nan) + records(100), 100, 0, 99},
        {"huge newest in a full ring", Header(5, 1e9, -3) + records(100), 100, 5, 4},
        {"ring indexes that disagree", Header(40, 10, 0) + records(100), 100, 11, 10},
        {"name length beyond 20", Header(0, 0, 0) + badName, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TTempFolder folder;
        folder.Write("c.dat", c.bytes);
        TCutFileInfoList list;
        EXPECT_TRUE(list.LoadFromFile(folder.File("c.dat")));
        EXPECT_EQ(list.Count(), c.count);
        EXPECT_EQ(list.OldestIndex(), c.oldest);
        EXPECT_EQ(list.NewestIndex(), c.newest);
        // A walk that loops or skips records would give a different number than the count.
        EXPECT_EQ(int(Walk(list).size()), c.count);
        TCutFileInfo info;
        list.Get(0, info);
        EXPECT_LE(info.FileName.size(), CutInfoNameLength);
        // Adding and saving after the repair keeps a sound file.
        list.AddInfo(Record("NEW", 999));
        EXPECT_EQ(Walk(list).back(), 999);
        ASSERT_TRUE(list.SaveToFile(folder.File("c.dat")));
        // The size follows from the count, so no leftover bytes may remain. The cut-off tail case
        // ends with 4 records and 5 * 72 = 360 bytes.
        EXPECT_EQ(folder.Read("c.dat").size(), CutInfoRecordSize * size_t(1 + list.Count()));
    }
}
