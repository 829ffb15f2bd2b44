// Cut records: one record per finished cut in "Note\CutInfo.dat", the last 100 kept as a ring, and
// the start time of the running cut.
// The file is outside input: a damaged file is repaired on load (extra records dropped, a cut-off
// tail ignored, ring indexes brought back in line), so a walk over the records always ends.
// Threads: main thread only.
#pragma once

#include "machine/GlobalSettings.h"
#include "platform/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

class TByteReader;
class TByteWriter;

constexpr size_t CutInfoRecordSize = 72;
constexpr int CutInfoMaxRecords = 100;
constexpr size_t CutInfoNameLength = 20;
// The highest workpiece height a correction takes, in inches: the reach of an axis, which no
// machine's Z travel comes near.
constexpr double CutInfoMaxHeight = AxisReachInches;

struct TCutFileInfo {
    std::string FileName; // program name without folder, at most 20 bytes
    TDateTime StartTime = 0;
    int32_t RunTime = 0;   // minutes
    int32_t SparkTime = 0; // minutes
    double CutLength = 0;  // inches
    double Thickness = 0;  // workpiece height, inches
    double CutArea = 0;    // square inches
    uint8_t CutCount = 1;
};

// Empty name, start now, zeros, one cut.
void InitCutFileInfo(TCutFileInfo &info);
// The 72 bytes of a record; the name is cut to 20 bytes (never inside a UTF-8 character).
void WriteCutFileInfo(TByteWriter &writer, const TCutFileInfo &info);
// False (and nothing changed) when fewer than 72 bytes are left.
bool ReadCutFileInfo(TByteReader &reader, TCutFileInfo &info);

class TCutFileInfoList {
public:
    // False for a missing or unreadable file: the list is then empty. A damaged file loads as far
    // as it can be repaired.
    bool LoadFromFile(const std::string &fileName);
    // Writes header and records (atomically) only when modified; false when that write failed.
    bool SaveToFile(const std::string &fileName) const;
    // The header and records as the file holds them.
    std::string SaveToBytes() const;

    // Appends a copy (name cut to 20 bytes) and answers its index; -1 when the list is full.
    int Append(const TCutFileInfo &info);
    // Replaces the record at 0 <= index < Count(); false (nothing stored) otherwise.
    bool Put(int index, const TCutFileInfo &info);
    // The record at the index, or an initial record when out of range.
    void Get(int index, TCutFileInfo &info) const;
    // The ring insert of a finished cut, stamped with CutStartTime; answers the newest index.
    int AddInfo(TCutFileInfo info);
    // The walk from the oldest to the newest record.
    bool First(TCutFileInfo &info);
    bool Next(TCutFileInfo &info);
    // Stores at the position counted from the oldest record; false when nothing was stored.
    bool PutAt(const TCutFileInfo &info, int position);
    void Clear();

    int Count() const { return int(items_.size()); }
    int OldestIndex() const { return oldest_; }
    int NewestIndex() const { return newest_; }
    int CursorIndex() const { return cursor_; }
    bool Modified() const { return modified_; }

private:
    void repairIndexes();

    std::vector<TCutFileInfo> items_;
    int oldest_ = 0, newest_ = 0, cursor_ = 0;
    bool modified_ = false;
};

// The record of an ended cut added to the ring of the record file `fileName`: the cut file's name
// without folder, its minutes, its length in inches, one cut. The fast line cut ("fLine.iso") and the
// MDI program ("TRV3MDI.ISO") leave no record, in any letter case. False when the file could not be written.
bool AddCutRecord(const std::string &fileName, const std::string &cutFile, int runMinutes, int sparkMinutes,
                  double lengthInches);

// The start of the running cut: SetCutStartTime sets it to now.
void SetCutStartTime();
void SetCutStartTime(TDateTime when);
TDateTime GetCutStartTime();
