// E-parameter sets: the list that holds them and its two readers, the library files of 72-byte
// records and the text file of E definitions that the program check writes.
// A list is not thread-safe; its owner (the E-parameter port, the compiler) guards it.
#pragma once

#include "machine/WdmDef.h"

#include <cstddef>
#include <string_view>
#include <vector>

// Size of one record of an E-parameter library file.
constexpr size_t EparLibRecordBytes = 72;
// A library holds at most one record per 16-bit E number; a longer file is not a library.
constexpr size_t MaxEparLibRecords = 65536;

// The initial set of "InitEpar.ini": the answer of every look-up that finds nothing.
void InitEparRecord(TEparRecord &record);

// Fills the seven values of a value line ("W_Sp I_Max Pul_On P_Ratio Voltage Auxiliary Speed",
// blank-separated) over the initial set. A token that is no decimal number, or does not fit its
// 16-bit field, gives 0; missing tokens keep the initial values; the E number is not set here.
void ParseEparLine(std::string_view line, TEparRecord &record);

class TEparList {
public:
    int Count() const { return static_cast<int>(records_.size()); }
    void Clear() { records_.clear(); }
    void AddRecord(const TEparRecord &record) { records_.push_back(record); }

    // The record at the index; the initial set for an index outside the list.
    void GetRecord(int index, TEparRecord &record) const;
    // The first record with that E number; else the initial set and false.
    bool FindNumber(int number, TEparRecord &record) const;

    // Appends the records of a library file (a program name or a path). With `fixed` every record
    // gets Voltage 100 and Auxiliary 0. False, and the list unchanged, when the file is missing,
    // cannot be read, or is not a whole number of records.
    bool LoadLibraryFile(std::string_view fileName, bool fixed);
    // Appends the E definitions of a text file. False, and the list unchanged, when the file is
    // missing, cannot be read or is not text.
    bool LoadTextFile(std::string_view fileName);

private:
    std::vector<TEparRecord> records_;
};
