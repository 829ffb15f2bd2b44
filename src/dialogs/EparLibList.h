// E-parameter library files: the 72-byte records and the list that holds a library, the selection
// key that ties a record to a work condition, the files and selection tables of each parameter type,
// the last choice of "System\EparLib.ini" and the concave-clearance records of "System\VqCpar.JQ".
// Not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TEparLibRecord {
    char Key[12] = {};  // key positions 1-12: digits and capital letters, no terminator
    char CutNum = '1';  // key position 13, '1'-'6'
    int16_t ENo = 0;    // the number under which the set is used in programs
    int16_t P[12] = {}; // P1-P12
    int16_t Offset = 0; // wire offset in micrometres
    float TapOffset = 0;
    float Current = 0;     // shown only
    int16_t WireSpeed = 0; // shown only
    int16_t Tension = 0;   // shown only
    int16_t Voltage = 0;   // shown only
    char Speed[11] = {};   // machining speed text, blank padded
};

constexpr size_t EparLibRecordSize = 72;
// Field by field, little-endian, reserved bytes 0.
std::string EncodeEparLibRecord(const TEparLibRecord &record);
// `bytes` holds at least EparLibRecordSize bytes.
TEparLibRecord DecodeEparLibRecord(std::string_view bytes);
// The speed text up to its first NUL.
std::string EparLibSpeedText(const TEparLibRecord &record);

class TEparLibList {
public:
    int Count() const { return int(records_.size()); }
    // Index out of range: false, the record untouched.
    bool Get(int index, TEparLibRecord &record) const;
    bool Put(int index, const TEparLibRecord &record);
    void Add(const TEparLibRecord &record) { records_.push_back(record); }
    // Index out of range: nothing.
    void Delete(int index);
    void Clear() { records_.clear(); }
    // Appends the whole records of the file (a torn tail is left out); false when it is missing or
    // unreadable. The list is not cleared first.
    bool LoadFromFile(std::string_view fileName);
    // Writes every record whole to a temporary name and renames it; false on failure.
    bool SaveToFile(std::string_view fileName) const;

private:
    std::vector<TEparLibRecord> records_;
};

// ---- Selection key ---------------------------------------------------------------------------

// Bounds that keep every key at 13 characters.
constexpr size_t MaxMaterialItems = 100;
constexpr size_t MaxSmallListItems = 10; // wire, flushing, mode
constexpr size_t MaxThicknessItems = 39;
constexpr size_t MaxRoughnessItems = 71; // codes '1'-'9', then 'A' up to '~'

// Roughness code of an index: '1'-'9' for 0-8, then the character i + 56.
char RoughnessCode(int index);
// Cuts (rows) of a condition: '1'-'6' 1-6, '7' 2, '8' 3, '9' 4, any other 1.
int CutsOfCode(char code);
// Thickness code of the selected item (index -1: none) and its shown text.
int ThicknessCode(int index, std::string_view text, bool inch);
// "%0.3d" of a thickness code; nothing when it does not fit three digits.
std::optional<std::string> ThicknessCodeText(int code);

struct TEparLibSelection {
    int Mate = 0, Thick = 1, Wire = 0, Flush = 0, Con = 1, Rou = 0;
};

// Key positions 1-12 of a selection; nothing when the thickness code does not fit (no record
// matches such a condition).
std::optional<std::string> BuildEparLibKey(const TEparLibSelection &selection, std::string_view thicknessText,
                                           bool inch);
// Whether the record's bytes 0-11 equal the key.
bool RecordMatchesKey(const TEparLibRecord &record, std::string_view key);

// ---- Files and tables ------------------------------------------------------------------------

struct TEparLibFiles {
    std::string Library;   // standard library
    std::string Material;  // material table
    std::string Roughness; // roughness table
    std::string Wire;      // empty: the built-in list
    std::string Flush;     // empty: the built-in list
};
TEparLibFiles EparLibFilesOf(int paramType);
constexpr const char *UserLibraryFile = "System\\User.JQ";
constexpr const char *ThicknessInchFile = "system\\ThicknessInch.txt";
constexpr const char *EparLibIniFile = "System\\EparLib.ini";
constexpr const char *VqCparFile = "System\\VqCpar.JQ";

// E sets (types 5 and 7) against C sets (the others).
bool IsESetType(int paramType);

struct TEparLibTables {
    std::vector<std::string> Material, Thickness, Wire, Flush, Mode, Roughness;
};
// The selection tables of a type (`folder` ends in a separator). False with the missing table's
// name in `missing` when a table cannot be read.
bool LoadEparLibTables(const std::string &folder, int paramType, bool inch, TEparLibTables &tables,
                       std::string &missing);

// A text that ends up inside a program comment: '(' -> '[', ')' -> ']', control characters dropped.
std::string CleanCommentText(std::string_view text);

// ---- Last choice and user E numbers --------------------------------------------------------

struct TEparLibChoice {
    TEparLibSelection Selection;
    int UserDef = 100;
};
TEparLibChoice ReadEparLibChoice(const std::string &folder, int paramType);
bool WriteEparLibChoice(const std::string &folder, const TEparLibChoice &choice);

// The next E number for a user row: advances `userDef` (wrapping into the type's range) past
// numbers the user list already holds. 0, with `userDef` unchanged, when the range is full.
int NextUserENumber(int &userDef, int paramType, const TEparLibList &user);

// ---- Concave clearance -----------------------------------------------------------------------

struct TVqCparRecord {
    char Key[11] = {}; // key positions 1-11
    char CutNum = '1';
    int16_t Values[4] = {};
};
constexpr size_t VqCparRecordSize = 20;
// The whole records of the file; empty when it is missing.
std::vector<TVqCparRecord> LoadVqCparFile(std::string_view fileName);
