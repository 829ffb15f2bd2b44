/*
 * Converts parameter libraries between fixed-size binary records and memory, and turns the
 * selections of the library dialog into the key that finds a record. LoadFromFile decodes a file
 * into records_, callers work on copies through Get and Put, and SaveToFile encodes the whole list
 * again. LoadEparLibTables supplies the selection texts, and BuildEparLibKey makes from the chosen
 * positions a key for RecordMatchesKey. The encoder and decoder must keep the same offsets, and
 * list positions are part of the stored format because they go into the key.
 */
#include "dialogs/EparLibList.h"

#include "dialogs/TableFile.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Low byte first, whatever the machine's own order: 300 is stored as 2C 01. The cast to unsigned
// keeps the bit pattern of negative values.
void putWord(std::string &out, size_t at, int16_t value) {
    out[at] = char(uint16_t(value) & 0xFF);
    out[at + 1] = char(uint16_t(value) >> 8);
}

void putFloat(std::string &out, size_t at, float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = char((bits >> (8 * i)) & 0xFF);
}

int16_t wordAt(std::string_view bytes, size_t at) {
    return int16_t(uint16_t(uint8_t(bytes[at]) | uint16_t(uint8_t(bytes[at + 1])) << 8));
}

float floatAt(std::string_view bytes, size_t at) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= uint32_t(uint8_t(bytes[at + size_t(i)])) << (8 * i);
    return std::bit_cast<float>(bits);
}

// A library never holds more records than this (one per 16-bit E number).
constexpr size_t MaxLibraryRecords = 65536;

// The position in this list becomes the wire digit of the key, so reordering or inserting entries
// would make stored records match other wires. The same holds for the flush list below.
const std::vector<std::string> &builtInWires() {
    static const std::vector<std::string> items = {"0.25黄铜", "0.2黄铜", "0.15黄铜", "0.3黄铜", "0.1包锌",
                                                   "0.15包锌", "0.2包锌", "0.25包锌", "0.3包锌"};
    return items;
}

const std::vector<std::string> &builtInFlushes() {
    static const std::vector<std::string> items = {"喷流密着", "喷流下密上开", "喷流下开上密", "喷流开放",
                                                   "浸水密着", "浸水下密上开", "浸水下开上密", "浸水开放"};
    return items;
}

// Gives 36 entries: "5 mm", then "10 mm" to "350 mm" in steps of 10.
std::vector<std::string> builtInThicknesses() {
    std::vector<std::string> items = {"5 mm"};
    for (int t = 10; t <= 350; t += 10)
        items.push_back(Format("%d mm", t));
    return items;
}

// On failure `missing` gets the name without the folder, ready for a message.
bool loadTable(const std::string &folder, const std::string &name, size_t maxItems,
               std::vector<std::string> &items, std::string &missing) {
    if (LoadTableFile(ResolvePath(folder + name), maxItems, items))
        return true;
    missing = name;
    return false;
}

} // namespace

// Bytes 13, 42 and 43 belong to no field and stay zero from the initial fill. The offsets are
// written out one by one, so the layout does not depend on how the compiler pads the struct.
std::string EncodeEparLibRecord(const TEparLibRecord &record) {
    std::string out(EparLibRecordSize, '\0');
    std::memcpy(out.data(), record.Key, 12);
    out[12] = record.CutNum;
    putWord(out, 14, record.ENo);
    for (size_t i = 0; i < 12; ++i)
        putWord(out, 16 + 2 * i, record.P[i]);
    putWord(out, 40, record.Offset);
    putFloat(out, 44, record.TapOffset);
    putFloat(out, 48, record.Current);
    putWord(out, 52, record.WireSpeed);
    putWord(out, 54, record.Tension);
    putWord(out, 56, record.Voltage);
    std::memcpy(out.data() + 58, record.Speed, 11);
    return out;
}

// The length is not checked: the caller must pass at least 69 bytes, the end of the speed text.
// Further bytes are ignored.
TEparLibRecord DecodeEparLibRecord(std::string_view bytes) {
    TEparLibRecord r;
    std::memcpy(r.Key, bytes.data(), 12);
    r.CutNum = bytes[12];
    r.ENo = wordAt(bytes, 14);
    for (size_t i = 0; i < 12; ++i)
        r.P[i] = wordAt(bytes, 16 + 2 * i);
    r.Offset = wordAt(bytes, 40);
    r.TapOffset = floatAt(bytes, 44);
    r.Current = floatAt(bytes, 48);
    r.WireSpeed = wordAt(bytes, 52);
    r.Tension = wordAt(bytes, 54);
    r.Voltage = wordAt(bytes, 56);
    std::memcpy(r.Speed, bytes.data() + 58, 11);
    return r;
}

// A speed text that fills all 11 bytes has no terminating zero, so the search stops at the end of
// the field.
std::string EparLibSpeedText(const TEparLibRecord &record) {
    const char *end = std::find(record.Speed, record.Speed + 11, '\0');
    return std::string(record.Speed, end);
}

// Gives a copy, so a change reaches the list only through Put. With an index out of range `record`
// is left as it was.
bool TEparLibList::Get(int index, TEparLibRecord &record) const {
    if (index < 0 || index >= Count())
        return false;
    record = records_[size_t(index)];
    return true;
}

bool TEparLibList::Put(int index, const TEparLibRecord &record) {
    if (index < 0 || index >= Count())
        return false;
    records_[size_t(index)] = record;
    return true;
}

void TEparLibList::Delete(int index) {
    if (index >= 0 && index < Count())
        records_.erase(records_.begin() + index);
}

// Appends to the records already held. An incomplete record at the end of the file is dropped by
// the division.
bool TEparLibList::LoadFromFile(std::string_view fileName) {
    const std::string path = ResolvePath(fileName);
    std::string bytes;
    if (!FileExists(path) || !ReadFileBytes(path, bytes))
        return false;
    const size_t count = std::min(bytes.size() / EparLibRecordSize, MaxLibraryRecords);
    records_.reserve(records_.size() + count);
    // Each view runs to the end of the file; the decoder reads only the record at its front.
    for (size_t i = 0; i < count; ++i)
        records_.push_back(DecodeEparLibRecord(std::string_view(bytes).substr(i * EparLibRecordSize)));
    return true;
}

bool TEparLibList::SaveToFile(std::string_view fileName) const {
    std::string bytes;
    bytes.reserve(records_.size() * EparLibRecordSize);
    for (const TEparLibRecord &r : records_)
        bytes += EncodeEparLibRecord(r);
    return WriteFileAtomic(ResolvePath(fileName), bytes);
}

// Positions 0 to 8 give '1' to '9' and position 9 goes on with 'A' (9 + 56 = 65). A negative
// position counts as 0.
char RoughnessCode(int index) {
    return index < 9 ? char('1' + std::max(index, 0)) : char(index + 56);
}

// '1' to '6' stand for themselves, '7' to '9' give 2 to 4, and any other code, letters included,
// gives 1.
int CutsOfCode(char code) {
    if (code >= '1' && code <= '6')
        return code - '0';
    if (code >= '7' && code <= '9')
        return code - '5';
    return 1;
}

int ThicknessCode(int index, std::string_view text, bool inch) {
    // These two positions decide the code before the text or the unit is looked at.
    if (index == 37)
        return 510;
    if (index == 38)
        return 520;
    const std::string t(text);
    int64_t value = 0;
    if (inch) {
        double inches = 0;
        const size_t at = t.find("inch");
        // The limit keeps the product within an int. "2 inch" gives 50.8 and so 51; a text that is
        // not a number gives 40.
        if (!TryStrToFloat(Trim(t.substr(0, at)), inches) || std::abs(inches) > 1e6)
            return 40;
        return int(Round(inches * 25.4));
    }
    // The ranges are compared as whole texts first, because "0-100" is no integer and would fall
    // through to 40.
    if (t == "0-100 mm")
        return 500;
    if (t == "100-200 mm")
        return 510;
    if (t == "200- mm")
        return 520;
    const size_t at = t.find("mm");
    if (!TryStrToInt(Trim(t.substr(0, at)), value) || value < INT32_MIN || value > INT32_MAX)
        return 40;
    return int(value);
}

// The key has room for exactly three digits, so a code outside 0 to 999 has no text; 40 becomes
// "040".
std::optional<std::string> ThicknessCodeText(int code) {
    if (code < 0 || code > 999)
        return std::nullopt;
    return Format("%0.3d", code);
}

// Each index is checked against its width, since one extra digit would shift the rest of the key.
// Material 3, "40 mm", wire 1, flush 0, mode 1 and roughness 0 give "000" "03" "040" "101" "1", 12
// characters. Nothing is returned when a part does not fit.
std::optional<std::string> BuildEparLibKey(const TEparLibSelection &s, std::string_view thicknessText,
                                           bool inch) {
    const auto thickness = ThicknessCodeText(ThicknessCode(s.Thick, thicknessText, inch));
    const auto digit = [](int i) { return i >= 0 && i <= 9; };
    if (!thickness || s.Mate < 0 || s.Mate > 99 || !digit(s.Wire) || !digit(s.Flush) || !digit(s.Con) ||
        s.Rou < 0 || s.Rou >= int(MaxRoughnessItems))
        return std::nullopt;
    return "000" + Format("%0.2d", s.Mate) + *thickness + Format("%d%d%d", s.Wire, s.Flush, s.Con) +
           std::string(1, RoughnessCode(s.Rou));
}

// The stored key is compared as 12 raw bytes. The cut number is not part of it, so records for
// different cuts can share a key.
bool RecordMatchesKey(const TEparLibRecord &record, std::string_view key) {
    return key.size() == 12 && std::memcmp(record.Key, key.data(), 12) == 0;
}

// An empty wire name tells LoadEparLibTables to use the built-in wire and flush lists. The types
// that name these files are the same two that IsESetType accepts, so a new type must be entered in
// both places.
TEparLibFiles EparLibFilesOf(int paramType) {
    switch (paramType) {
    case 1:
    case 2:
        return {"System\\VqEpar.JQ", "system\\matvq.txt", "system\\RouConVq.txt", "", ""};
    case 4:
        return {"System\\Epar_G.JQ", "system\\mat.txt", "system\\RouCon.txt", "", ""};
    case 5:
        return {"System\\Trv3Epar.JQ", "system\\mattrv3.txt", "system\\RouContrv3.txt",
                "system\\WireType.txt", "system\\WaterType.txt"};
    case 6:
        return {"System\\DVM1Epar.JQ", "system\\mat.txt", "system\\RouCon.txt", "", ""};
    case 7:
        return {"System\\PVM1Epar.JQ", "system\\mattrv3.txt", "system\\RouContrv3.txt",
                "system\\WireType.txt", "system\\WaterType.txt"};
    default:
        return {"System\\Epar.JQ", "system\\mat.txt", "system\\RouCon.txt", "", ""};
    }
}

bool IsESetType(int paramType) {
    return paramType == 5 || paramType == 7;
}

bool LoadEparLibTables(const std::string &folder, int paramType, bool inch, TEparLibTables &tables,
                       std::string &missing) {
    const TEparLibFiles files = EparLibFilesOf(paramType);
    // The old tables are cleared before loading, so after a failure they may be only partly
    // filled.
    tables = {};
    tables.Mode = {"Cavity", "Core", ""};
    if (inch) {
        if (!loadTable(folder, ThicknessInchFile, MaxThicknessItems, tables.Thickness, missing))
            return false;
    } else {
        tables.Thickness = builtInThicknesses();
    }
    if (!loadTable(folder, files.Material, MaxMaterialItems, tables.Material, missing) ||
        !loadTable(folder, files.Roughness, MaxRoughnessItems, tables.Roughness, missing))
        return false;
    if (files.Wire.empty()) {
        tables.Wire = builtInWires();
        tables.Flush = builtInFlushes();
        return true;
    }
    return loadTable(folder, files.Wire, MaxSmallListItems, tables.Wire, missing) &&
           loadTable(folder, files.Flush, MaxSmallListItems, tables.Flush, missing);
}

std::string CleanCommentText(std::string_view text) {
    std::string out;
    for (char c : text) {
        // The cast keeps bytes from 0x80 up, which would be negative in a signed char and be
        // dropped, breaking UTF-8 text. Parentheses become brackets: "Cu(hard)" turns into
        // "Cu[hard]".
        if (uint8_t(c) < 0x20 || c == 0x7F)
            continue;
        out += c == '(' ? '[' : c == ')' ? ']' : c;
    }
    return out;
}

TEparLibChoice ReadEparLibChoice(const std::string &folder, int paramType) {
    TIniFile ini(ResolvePath(folder + EparLibIniFile));
    TEparLibChoice c;
    TEparLibSelection &s = c.Selection;
    s.Mate = ini.ReadInteger("EparLib", "Mate", 0);
    s.Thick = ini.ReadInteger("EparLib", "Thick", 1);
    s.Wire = ini.ReadInteger("EparLib", "Wire", 0);
    s.Flush = ini.ReadInteger("EparLib", "Flush", 0);
    s.Con = ini.ReadInteger("EparLib", "Con", 1);
    s.Rou = ini.ReadInteger("EparLib", "Rou", 0);
    c.UserDef = ini.ReadInteger("EparLib", "UserDef", 100);
    // 100 is the default start of user numbers; these types count from 50, so a 100 is replaced
    // whether it was stored or defaulted.
    if (IsESetType(paramType) && c.UserDef == 100)
        c.UserDef = 50;
    return c;
}

bool WriteEparLibChoice(const std::string &folder, const TEparLibChoice &c) {
    TIniFile ini(ResolvePath(folder + EparLibIniFile));
    ini.WriteInteger("EparLib", "Mate", c.Selection.Mate);
    ini.WriteInteger("EparLib", "Thick", c.Selection.Thick);
    ini.WriteInteger("EparLib", "Wire", c.Selection.Wire);
    ini.WriteInteger("EparLib", "Flush", c.Selection.Flush);
    ini.WriteInteger("EparLib", "Rou", c.Selection.Rou);
    ini.WriteInteger("EparLib", "Con", c.Selection.Con);
    ini.WriteInteger("EparLib", "UserDef", c.UserDef);
    return ini.UpdateFile();
}

// Searches upward from the last number given out and wraps from 200 to the lower limit, skipping
// numbers in use. With `userDef` 200 and 100 already taken, an ordinary type gets 101. `userDef`
// changes only on success; 0 means that the whole range is used.
int NextUserENumber(int &userDef, int paramType, const TEparLibList &user) {
    const int low = IsESetType(paramType) ? 50 : 100;
    int next = userDef;
    for (int tries = 0; tries <= 200 - low + 1; ++tries) {
        // A start value outside the range begins again at `low`, while low - 1 reaches it by the
        // normal step.
        next = next >= 200 || next < low - 1 ? low : next + 1;
        bool used = false;
        TEparLibRecord r;
        for (int i = 0; i < user.Count() && !used; ++i)
            used = user.Get(i, r) && r.ENo == next;
        if (!used) {
            userDef = next;
            return next;
        }
    }
    return 0;
}

// A missing or unreadable file gives an empty list, the same as a file without a whole record.
// Here the key has 11 bytes and the cut number follows it directly.
std::vector<TVqCparRecord> LoadVqCparFile(std::string_view fileName) {
    std::vector<TVqCparRecord> records;
    std::string bytes;
    const std::string path = ResolvePath(fileName);
    if (!FileExists(path) || !ReadFileBytes(path, bytes))
        return records;
    const size_t count = std::min(bytes.size() / VqCparRecordSize, MaxLibraryRecords);
    for (size_t i = 0; i < count; ++i) {
        const std::string_view b = std::string_view(bytes).substr(i * VqCparRecordSize);
        TVqCparRecord r;
        std::memcpy(r.Key, b.data(), 11);
        r.CutNum = b[11];
        for (size_t v = 0; v < 4; ++v)
            r.Values[v] = wordAt(b, 12 + 2 * v);
        records.push_back(r);
    }
    return records;
}
