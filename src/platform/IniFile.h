// TIniFile: settings files with the Windows profile semantics.
// Sections and keys compare without regard to ASCII case; every read names its default; integers
// are decimal; Booleans are read as integers (non-zero is true) and written "1"/"0"; values are
// trimmed; unknown sections, keys, comments and their order are kept.
// The file is read once when the object is made; writes change the memory copy and go to disk,
// whole and atomically (temporary file renamed over the old one), at UpdateFile or destruction.
// Files are written as UTF-8, and a value is read back byte for byte whatever its bytes: a file
// holding bytes that are no UTF-8 is written with the comment line "; UTF-8" on top. In a file
// without it, a line that is not valid UTF-8 is GBK text of an older machine and is decoded (a byte
// that is no GBK either becomes U+FFFD); the other lines read as they are. A write of a line break
// or another control character but tab is refused: the file would not read back as written.
// A file that exists but cannot be read, or is larger than 16 MiB (damaged), reads as defaults;
// before it is written over it is kept as "<name>.damaged" (or ".damaged.<n>").
// One object belongs to one thread at a time.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class TIniFile {
public:
    // `fileName` is a path as it stands on disk (see ResolvePath for program-relative names).
    explicit TIniFile(std::string fileName);
    // Which key lines a read keeps (section and key as they stand in the file).
    using TKeyFilter = std::function<bool(std::string_view section, std::string_view key)>;
    // Reads only the keys `keep` accepts, so that a file of many other keys costs no memory; the
    // object holds part of the file and writes nothing. Unreadable and StrayLines are as for the
    // whole file. An empty `keep` reads the whole file, as above.
    TIniFile(std::string fileName, TKeyFilter keep);
    ~TIniFile();
    TIniFile(const TIniFile &) = delete;
    TIniFile &operator=(const TIniFile &) = delete;

    const std::string &FileName() const { return fileName_; }

    std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
    // A value that is no decimal integer (or "0x" hex) gives the default.
    int ReadInteger(std::string_view section, std::string_view key, int def) const;
    // The same without a default: false (and `value` untouched) when the key is missing or its value
    // is no integer, so that a damaged number can be told from one that equals a default.
    bool TryReadInteger(std::string_view section, std::string_view key, int &value) const;
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // Decimal point '.'; a value that is no number gives the default.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Whether WriteString stores the value: no line break and no other control character but tab.
    static bool Writable(std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    // Shortest text of at most 15 significant digits (FloatToStr).
    void WriteFloat(std::string_view section, std::string_view key, double value);

    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;
    // Keys of a section in file order.
    std::vector<std::string> ReadSection(std::string_view section) const;
    // "key=value" lines of a section in file order.
    std::vector<std::string> ReadSectionValues(std::string_view section) const;
    std::vector<std::string> ReadSections() const;
    void EraseSection(std::string_view section);
    void DeleteKey(std::string_view section, std::string_view key);

    // Writes pending changes; false when the file could not be written (the old file stays whole).
    bool UpdateFile();
    bool Modified() const { return modified_; }
    // The file exists but could not be read (damaged, too large): every read gives its default.
    bool Unreadable() const { return unreadable_; }
    // Where the unreadable file was kept when it was written over; empty before.
    const std::string &DamagedCopy() const { return damagedCopy_; }
    // The file held a line that is neither a section, a key of a section, a comment nor blank, or a
    // control character other than tab, CR and LF anywhere (random bytes, NUL bytes, UTF-16 or
    // another encoding, text that is no settings file).
    bool StrayLines() const { return strayLines_; }
    // Takes the file as damaged: every read gives its default, and the file is kept aside before
    // it is written over.
    void Refuse();
    // Keeps the damaged file as "<name>.damaged" (or ".damaged.<n>") now, leaving it in place: a
    // file kept so before is not kept again. False when no copy could be made.
    bool KeepDamagedCopy();

private:
    struct Line {
        std::string key;   // empty for other lines
        std::string value; // or a run of other lines (comments, blank lines), each ending in CR LF
        bool isKey = false;
    };
    struct Section {
        std::string name;
        std::vector<Line> lines;
    };
    const Section *findSection(std::string_view name) const;
    Section *findSection(std::string_view name);
    // First line of `key` in the sections named `section`, in file order (duplicates: first wins).
    const Line *findKey(std::string_view section, std::string_view key) const;
    Line *findKey(std::string_view section, std::string_view key);
    void load();
    void appendOther(Section *section, std::string_view raw);
    std::string text() const;
    bool keepDamagedFile(bool mayMove);

    std::string fileName_;
    std::string header_; // lines before the first section, each ending in CR LF
    std::vector<Section> sections_;
    bool modified_ = false;
    bool unreadable_ = false; // the file exists but could not be read: keep it before writing over it
    std::string damagedCopy_;
    bool strayLines_ = false;
    TKeyFilter keep_;
    // First key line of each upper-cased "section\nkey", so that large files (pitch tables) read in
    // linear time. Built on the first look-up; dropped when lines are removed.
    mutable std::unordered_map<std::string, std::pair<size_t, size_t>> index_;
    mutable bool indexBuilt_ = false;
    static std::string indexKey(std::string_view section, std::string_view key);
};
