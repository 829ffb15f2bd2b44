/*
 * Fills a list of E-parameter records from binary library files and from text, and looks records
 * up by position or E number. Both readers append, so files loaded earlier come first and win a
 * search by number. Each one refuses a bad file before it touches the list: the library reader
 * checks the size beforehand, the text reader collects into a separate vector. Text values pass
 * through ParseEparLine, which starts from the initial set.
 */
#include "machine/EparList.h"

#include "machine/Global.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>

namespace {

// The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise extend
// its sign over the high byte. Bytes 34 12 give 0x1234. The caller ensures that offset + 1 is
// inside.
uint16_t wordAt(const std::string &bytes, size_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) |
                                 (static_cast<uint8_t>(bytes[offset + 1]) << 8));
}

// A decimal number that fits [low, high]; anything else is the default 0.
int64_t numberInRange(std::string_view text, int64_t low, int64_t high) {
    // The range is tested in 64 bits before any narrowing, so 70000 for a 16-bit field becomes 0
    // and not 4464.
    const int64_t value = StrToIntDef(text, 0);
    return value < low || value > high ? 0 : value;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

void InitEparRecord(TEparRecord &record) {
    GetInitEpar(record);
}

void ParseEparLine(std::string_view line, TEparRecord &record) {
    InitEparRecord(record);
    // The order of these pointers is the column order of the text line; tokens after the seventh
    // are ignored.
    uint16_t *fields[] = {&record.W_Sp,    &record.I_Max,     &record.Pul_On, &record.P_Ratio,
                          &record.Voltage, &record.Auxiliary, &record.Speed};
    size_t field = 0;
    size_t pos = 0;
    while (field < std::size(fields)) {
        while (pos < line.size() && isBlank(line[pos]))
            ++pos;
        if (pos >= line.size())
            break;
        const size_t start = pos;
        while (pos < line.size() && !isBlank(line[pos]))
            ++pos;
        *fields[field++] = static_cast<uint16_t>(
            numberInRange(line.substr(start, pos - start), 0, std::numeric_limits<uint16_t>::max()));
    }
}

void TEparList::GetRecord(int index, TEparRecord &record) const {
    if (index >= 0 && index < Count())
        record = records_[static_cast<size_t>(index)];
    else
        InitEparRecord(record);
}

bool TEparList::FindNumber(int number, TEparRecord &record) const {
    // With duplicate numbers the earliest record is returned, so the order of loading decides
    // which one counts.
    for (const TEparRecord &r : records_) {
        if (r.ENumber == number) {
            record = r;
            return true;
        }
    }
    InitEparRecord(record);
    return false;
}

bool TEparList::LoadLibraryFile(std::string_view fileName, bool fixed) {
    const std::string path = ResolvePath(fileName);
    std::string bytes;
    if (!FileExists(path) || !ReadFileBytes(path, bytes))
        return false;
    // A torn or foreign file would shift every field of every later record.
    if (bytes.size() % EparLibRecordBytes != 0 || bytes.size() / EparLibRecordBytes > MaxEparLibRecords)
        return false;
    records_.reserve(records_.size() + bytes.size() / EparLibRecordBytes);
    // The size check above makes each record whole, so offsets 14 to 29 stay inside it. An empty
    // file passes that check and adds nothing.
    for (size_t base = 0; base < bytes.size(); base += EparLibRecordBytes) {
        TEparRecord r;
        r.ENumber = static_cast<int16_t>(wordAt(bytes, base + 14));
        r.W_Sp = wordAt(bytes, base + 16);
        r.I_Max = wordAt(bytes, base + 18);
        r.Pul_On = wordAt(bytes, base + 20);
        r.P_Ratio = wordAt(bytes, base + 22);
        r.Voltage = fixed ? 100 : wordAt(bytes, base + 24);
        r.Auxiliary = fixed ? 0 : wordAt(bytes, base + 26);
        r.Speed = wordAt(bytes, base + 28);
        records_.push_back(r);
    }
    return true;
}

bool TEparList::LoadTextFile(std::string_view fileName) {
    const std::string path = ResolvePath(fileName);
    std::vector<std::string> lines;
    if (!FileExists(path) || !LoadTextLines(path, lines))
        return false;
    std::vector<TEparRecord> added;
    // Value lines that come before the first E line get number 0.
    int16_t number = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string &line = lines[i];
        if (line.find('\0') != std::string::npos)
            return false; // not a text file
        if (line.empty())
            continue;
        if (line[0] == 'H') {
            ++i; // an offset constant: its value line goes with it
            continue;
        }
        if (line[0] == 'E') {
            // The number stays in force for the value lines that follow: after E12 each of them is
            // stored as set 12, and FindNumber returns the first.
            number = static_cast<int16_t>(numberInRange(std::string_view(line).substr(1),
                                                        std::numeric_limits<int16_t>::min(),
                                                        std::numeric_limits<int16_t>::max()));
            continue;
        }
        TEparRecord r;
        ParseEparLine(Trim(line), r);
        r.ENumber = number;
        added.push_back(r);
    }
    records_.insert(records_.end(), added.begin(), added.end());
    return true;
}
