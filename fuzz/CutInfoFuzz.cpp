// Fuzz target: the cut-record file "Note\CutInfo.dat". Whatever the bytes, the list loads the whole
// records up to 100, its walk visits each record once and ends, every position can be stored, the
// saved bytes load back to the same list, and the ring insert keeps all of that true.
#include "FuzzCheck.h"

#include "cutting/CutFileInfo.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameRecord(const TCutFileInfo &a, const TCutFileInfo &b) {
    return a.FileName == b.FileName && sameBits(a.StartTime, b.StartTime) && a.RunTime == b.RunTime &&
           a.SparkTime == b.SparkTime && sameBits(a.CutLength, b.CutLength) &&
           sameBits(a.Thickness, b.Thickness) && sameBits(a.CutArea, b.CutArea) && a.CutCount == b.CutCount;
}

// The indexes the walk visits; a walk longer than the ring is a loop.
std::vector<int> walk(TCutFileInfoList &list) {
    std::vector<int> seen;
    TCutFileInfo info;
    for (bool ok = list.First(info); ok; ok = list.Next(info)) {
        seen.push_back(list.CursorIndex());
        FUZZ_CHECK(seen.size() <= size_t(CutInfoMaxRecords));
    }
    return seen;
}

void checkWalk(TCutFileInfoList &list) {
    const std::vector<int> seen = walk(list);
    FUZZ_CHECK(seen.size() == size_t(list.Count()));
    std::vector<bool> visited(size_t(list.Count()), false);
    for (int index : seen) {
        FUZZ_CHECK(index >= 0 && index < list.Count() && !visited[size_t(index)]);
        visited[size_t(index)] = true;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    f.Write("Note/CutInfo.dat", input);

    TCutFileInfoList list;
    FUZZ_CHECK(list.LoadFromFile(f.File("Note/CutInfo.dat")));
    const size_t records = size < CutInfoRecordSize ? 0 : size / CutInfoRecordSize - 1;
    FUZZ_CHECK(list.Count() == int(std::min<size_t>(records, CutInfoMaxRecords)));
    FUZZ_CHECK(!list.Modified());
    checkWalk(list);

    // What is saved loads back as the same list.
    f.Write("Note/Again.dat", list.SaveToBytes());
    TCutFileInfoList again;
    FUZZ_CHECK(again.LoadFromFile(f.File("Note/Again.dat")));
    FUZZ_CHECK(again.Count() == list.Count());
    FUZZ_CHECK(again.OldestIndex() == list.OldestIndex() && again.NewestIndex() == list.NewestIndex());
    for (int i = 0; i < list.Count(); ++i) {
        TCutFileInfo a, b;
        list.Get(i, a);
        again.Get(i, b);
        FUZZ_CHECK(sameRecord(a, b));
    }

    // Every position of the walk can be stored, and none beyond it.
    TCutFileInfo edited;
    InitCutFileInfo(edited);
    edited.FileName = "edited.iso";
    for (int position = 0; position < list.Count(); ++position)
        FUZZ_CHECK(list.PutAt(edited, position));
    FUZZ_CHECK(!list.PutAt(edited, list.Count()) && !list.PutAt(edited, -1));

    // The ring insert of a finished cut: the newest record is the one added and the walk ends on it.
    const int before = list.Count();
    TCutFileInfo added;
    InitCutFileInfo(added);
    added.FileName = "added.iso";
    added.RunTime = 42;
    const int newest = list.AddInfo(added);
    FUZZ_CHECK(list.Count() == std::min(before + 1, CutInfoMaxRecords));
    FUZZ_CHECK(newest == list.NewestIndex());
    TCutFileInfo stored;
    list.Get(newest, stored);
    FUZZ_CHECK(stored.FileName == "added.iso" && stored.RunTime == 42);
    checkWalk(list);
    FUZZ_CHECK(list.CursorIndex() == newest);
    return 0;
}
