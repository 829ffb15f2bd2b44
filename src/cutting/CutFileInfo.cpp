/*
 * Keeps a ring of cut records in memory and converts it to and from a file of fixed-size records,
 * the first of which is a header carrying the ring indexes. AddCutRecord runs the whole path: load
 * the list, fill a record, insert it with AddInfo, save. AddInfo stamps the record with the start
 * time shared by the whole program, so SetCutStartTime has to run when the cut begins. Loading
 * passes through repairIndexes, which makes the stored indexes agree with the records actually
 * read.
 */
#include "cutting/CutFileInfo.h"

#include "platform/ByteStream.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <cmath>

namespace {
TDateTime cutStartTime = 0;

// Cut to at most 20 bytes without leaving half a UTF-8 character behind.
std::string cutName(const std::string &name) {
    if (name.size() <= CutInfoNameLength)
        return name;
    size_t n = CutInfoNameLength;
    // name[n] is the first byte dropped. While it is a continuation byte the cut moves back to the
    // character's lead byte, which is dropped too: a two-byte character at bytes 19 and 20 leaves
    // 19 bytes.
    while (n > 0 && (uint8_t(name[n]) & 0xC0) == 0x80)
        --n;
    return name.substr(0, n);
}

// A stored ring index: a whole number 0..99, else -1.
int ringIndex(double value) {
    if (!std::isfinite(value))
        return -1;
    const int64_t i = Round(value);
    return i >= 0 && i < CutInfoMaxRecords ? int(i) : -1;
}

// Subtracts one turn at most, so it suits an index just stepped past the end: 99 + 1 gives 0.
int wrap(int index) {
    return index >= CutInfoMaxRecords ? index - CutInfoMaxRecords : index;
}
} // namespace

void InitCutFileInfo(TCutFileInfo &info) {
    info = TCutFileInfo{};
    info.StartTime = Now();
}

void WriteCutFileInfo(TByteWriter &writer, const TCutFileInfo &info) {
    const std::string name = cutName(info.FileName);
    writer.WriteByte(uint8_t(name.size()));
    for (char c : name)
        writer.WriteByte(uint8_t(c));
    // Fills the name field to 20 bytes and adds 3 more, so with the length byte StartTime begins
    // at offset 24 whatever the name's length.
    writer.WriteZeros(CutInfoNameLength - name.size() + 3);
    writer.WriteDouble(info.StartTime);
    writer.WriteInt32(info.RunTime);
    writer.WriteInt32(info.SparkTime);
    writer.WriteDouble(info.CutLength);
    writer.WriteDouble(info.Thickness);
    writer.WriteDouble(info.CutArea);
    writer.WriteByte(info.CutCount);
    writer.WriteZeros(7);
}

bool ReadCutFileInfo(TByteReader &reader, TCutFileInfo &info) {
    if (reader.Remaining() < CutInfoRecordSize) {
        // Consumes the cut-off tail, leaving the reader at its end.
        reader.Skip(reader.Remaining());
        return false;
    }
    TCutFileInfo r;
    uint8_t length = 0;
    reader.ReadByte(length);
    // A damaged length byte is limited to the field. The loop below still reads all 20 bytes, so
    // the fields after the name stay aligned.
    length = std::min<uint8_t>(length, CutInfoNameLength);
    for (size_t i = 0; i < CutInfoNameLength; ++i) {
        uint8_t c = 0;
        reader.ReadByte(c);
        if (i < length)
            r.FileName.push_back(char(c));
    }
    reader.Skip(3);
    reader.ReadDouble(r.StartTime);
    reader.ReadInt32(r.RunTime);
    reader.ReadInt32(r.SparkTime);
    reader.ReadDouble(r.CutLength);
    reader.ReadDouble(r.Thickness);
    reader.ReadDouble(r.CutArea);
    reader.ReadByte(r.CutCount);
    reader.Skip(7);
    info = r;
    return true;
}

bool TCutFileInfoList::LoadFromFile(const std::string &fileName) {
    Clear();
    oldest_ = newest_ = cursor_ = 0;
    // Clear has just set the flag; a freshly loaded list counts as unchanged.
    modified_ = false;
    std::string bytes;
    if (!FileExists(fileName) || !ReadFileBytes(fileName, bytes))
        return false;
    TByteReader reader(bytes);
    TCutFileInfo header;
    // A file too short for a header still counts as loaded, with an empty list and all indexes 0.
    if (!ReadCutFileInfo(reader, header))
        return true;
    // The header keeps the ring indexes in its three doubles.
    const int oldest = ringIndex(header.CutLength), newest = ringIndex(header.Thickness),
              cursor = ringIndex(header.CutArea);
    TCutFileInfo info;
    while (Count() < CutInfoMaxRecords && ReadCutFileInfo(reader, info))
        items_.push_back(info);
    oldest_ = oldest, newest_ = newest, cursor_ = cursor;
    repairIndexes();
    return true;
}

void TCutFileInfoList::repairIndexes() {
    if (cursor_ < 0)
        cursor_ = 0;
    if (items_.empty()) {
        // Nothing to walk: the stored indexes stay when they are ring indexes at all.
        oldest_ = std::max(oldest_, 0);
        newest_ = std::max(newest_, 0);
        return;
    }
    // A ring that is not yet full has never wrapped, so its records lie in order from index 0 and
    // the stored oldest and newest are not needed.
    if (Count() < CutInfoMaxRecords) {
        oldest_ = 0;
        newest_ = Count() - 1;
        if (cursor_ > newest_)
            cursor_ = 0;
        return;
    }
    // A full ring: the oldest record follows the newest.
    if (newest_ >= 0)
        oldest_ = wrap(newest_ + 1);
    else if (oldest_ >= 0)
        newest_ = (oldest_ + CutInfoMaxRecords - 1) % CutInfoMaxRecords;
    else
        oldest_ = 0, newest_ = CutInfoMaxRecords - 1;
}

std::string TCutFileInfoList::SaveToBytes() const {
    TByteWriter writer;
    TCutFileInfo header;
    // The header is an ordinary record stamped with the current time, so the bytes can differ
    // between calls even when the records do not.
    InitCutFileInfo(header);
    header.CutLength = oldest_;
    header.Thickness = newest_;
    header.CutArea = cursor_;
    WriteCutFileInfo(writer, header);
    for (const TCutFileInfo &info : items_)
        WriteCutFileInfo(writer, info);
    return writer.Bytes();
}

bool TCutFileInfoList::SaveToFile(const std::string &fileName) const {
    // Only a load resets the flag, so once the list has changed, each further call writes the file
    // again.
    if (!modified_)
        return true;
    ForceDirectories(ExtractFilePath(fileName));
    return WriteFileAtomic(fileName, SaveToBytes());
}

// Leaves the ring indexes alone; AddInfo sets them around this call.
int TCutFileInfoList::Append(const TCutFileInfo &info) {
    if (Count() >= CutInfoMaxRecords)
        return -1;
    items_.push_back(info);
    items_.back().FileName = cutName(info.FileName);
    modified_ = true;
    return Count() - 1;
}

bool TCutFileInfoList::Put(int index, const TCutFileInfo &info) {
    if (index < 0 || index >= Count())
        return false;
    items_[size_t(index)] = info;
    items_[size_t(index)].FileName = cutName(info.FileName);
    modified_ = true;
    return true;
}

void TCutFileInfoList::Get(int index, TCutFileInfo &info) const {
    if (index >= 0 && index < Count())
        info = items_[size_t(index)];
    else
        InitCutFileInfo(info);
}

int TCutFileInfoList::AddInfo(TCutFileInfo info) {
    info.StartTime = cutStartTime;
    if (Count() < CutInfoMaxRecords) {
        oldest_ = 0;
        newest_ = Append(info);
    } else {
        // When full, the newest index steps onto the oldest record and overwrites it. With oldest
        // 0 and newest 99, the new record goes to 0 and oldest moves to 1.
        newest_ = wrap(newest_ + 1);
        Put(newest_, info);
        if (newest_ == oldest_)
            oldest_ = wrap(oldest_ + 1);
    }
    modified_ = true;
    return newest_;
}

bool TCutFileInfoList::First(TCutFileInfo &info) {
    if (items_.empty())
        return false;
    cursor_ = oldest_;
    Get(cursor_, info);
    return true;
}

bool TCutFileInfoList::Next(TCutFileInfo &info) {
    // The walk ends on reaching the newest index, not the end of the vector, because a wrapped
    // ring has its newest record somewhere in the middle.
    if (items_.empty() || cursor_ == newest_)
        return false;
    cursor_ = wrap(cursor_ + 1);
    Get(cursor_, info);
    return true;
}

bool TCutFileInfoList::PutAt(const TCutFileInfo &info, int position) {
    if (position < 0 || position >= Count())
        return false;
    // Position 0 is the oldest record. With oldest 42, position 60 gives 102, which wraps to index
    // 2.
    int index = oldest_ + position;
    if (index >= CutInfoMaxRecords) {
        index -= CutInfoMaxRecords;
        if (index > newest_)
            return false;
    }
    return Put(index, info);
}

void TCutFileInfoList::Clear() {
    items_.clear();
    // Marks the emptied list as changed so that SaveToFile writes it. The ring indexes stay until
    // the next AddInfo or load sets them.
    modified_ = true;
}

bool AddCutRecord(const std::string &fileName, const std::string &cutFile, int runMinutes, int sparkMinutes,
                  double lengthInches) {
    const std::string name = ExtractFileName(cutFile);
    if (SameText(name, "fLine.iso") || SameText(name, "TRV3MDI.ISO"))
        return true;
    TCutFileInfoList list;
    // The result is not needed: a missing file gives an empty list, and the new record then starts
    // the file.
    list.LoadFromFile(fileName);
    TCutFileInfo info;
    InitCutFileInfo(info);
    info.FileName = name;
    info.RunTime = runMinutes;
    info.SparkTime = sparkMinutes;
    info.CutLength = lengthInches;
    // Replaces the start time set by InitCutFileInfo and marks the list modified, without which
    // SaveToFile would write nothing.
    list.AddInfo(info);
    return list.SaveToFile(fileName);
}

void SetCutStartTime() {
    cutStartTime = Now();
}

void SetCutStartTime(TDateTime when) {
    cutStartTime = when;
}

TDateTime GetCutStartTime() {
    return cutStartTime;
}
