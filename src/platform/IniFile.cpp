#include "platform/IniFile.h"

#include "platform/Paths.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <unordered_set>

namespace {

constexpr std::uintmax_t maxFileBytes = 16u << 20;

// A comment line that declares the file's text UTF-8 whatever its bytes: written above the first
// section when a value holds bytes that are no UTF-8, so that they read back as they were and are
// not taken for text of an older machine's code page.
constexpr std::string_view utf8Marker = "; UTF-8";

std::string_view trimView(std::string_view s) {
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return s;
}

bool startsWithMarker(std::string_view text) {
    const std::string_view first = text.substr(0, text.find('\n'));
    return SameText(trimView(first), utf8Marker);
}

// Offset just after the line end of the last non-blank line of a block of raw lines; 0 if none.
size_t afterLastNonBlankLine(std::string_view block) {
    size_t result = 0;
    for (size_t pos = 0; pos < block.size();) {
        const size_t lineEnd = block.find('\n', pos);
        const size_t next = lineEnd == std::string_view::npos ? block.size() : lineEnd + 1;
        if (!trimView(block.substr(pos, next - pos)).empty())
            result = next;
        pos = next;
    }
    return result;
}

bool isCommentOrBlank(std::string_view trimmed) {
    return trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#';
}

bool hasLineBreak(std::string_view s) {
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// A control character other than tab, CR and LF: no text of a settings file holds one, but a file
// of NUL bytes or UTF-16 text does (a reader that took NUL for white space would read it as sound).
bool isControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < ' ' && b != '\t' && b != '\r' && b != '\n') || b == 0x7F;
}

bool hasControl(std::string_view s) {
    for (char c : s)
        if (isControl(c))
            return true;
    return false;
}

bool validSection(std::string_view name) {
    return !name.empty() && name.find(']') == std::string_view::npos && !hasLineBreak(name) &&
           !hasControl(name);
}

// A key that would read back as something else (or break the file) is refused.
bool validKey(std::string_view key) {
    return !key.empty() && key.find('=') == std::string_view::npos && !hasLineBreak(key) &&
           !hasControl(key) && key.front() != '[' && !isCommentOrBlank(key);
}

// Decimal with optional sign, or "$"/"0x" hex; the whole text must be the number and fit an int.
bool parseInt(std::string_view s, int &out) {
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    if (!s.empty() && s.front() == '$') {
        base = 16;
        s.remove_prefix(1);
    } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    if (s.empty())
        return false;
    long long value = 0;
    for (char c : s) {
        const int d = HexDigitValue(c);
        if (d < 0 || d >= base)
            return false;
        value = value * base + d;
        if (value > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        value = -value;
    if (value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {
    load();
}

TIniFile::TIniFile(std::string fileName, TKeyFilter keep)
    : fileName_(std::move(fileName)), keep_(std::move(keep)) {
    load();
}

TIniFile::~TIniFile() {
    if (modified_)
        UpdateFile();
}

void TIniFile::load() {
    // Settings files are kilobytes; one far larger is damaged, and parsing it would take many
    // times its size in memory.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(fileName_, ec);
    std::string bytes;
    if ((!ec && size > maxFileBytes) || !ReadFileBytes(fileName_, bytes) || bytes.size() > maxFileBytes) {
        unreadable_ = std::filesystem::exists(std::filesystem::symlink_status(fileName_, ec));
        return;
    }
    const std::string_view text = StripUtf8Bom(bytes);
    // Our own files are UTF-8 (a byte order mark or our marker says so even when a value holds other
    // bytes); in any other file a line that is no UTF-8 is text of an older machine's GBK code page.
    // Line by line, so that one such value never changes how the others read.
    const bool utf8 = text.size() != bytes.size() || startsWithMarker(text) || IsValidUtf8(text);

    Section *current = nullptr;
    // With a filter a section is recorded only once a key of it is kept: a file of many sections
    // nobody reads costs nothing.
    std::string pending;
    bool inSection = false;
    size_t pos = 0;
    std::string decoded;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        pos = end + 1;
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (raw.empty()) { // the common line of a damaged file, kept cheap
            if (!keep_)
                appendOther(current, raw);
            continue;
        }
        if (!strayLines_ && hasControl(raw))
            strayLines_ = true;
        if (!utf8 && !IsValidUtf8(raw)) {
            // A byte that is neither UTF-8 nor GBK becomes U+FFFD.
            decoded = GbkToValidUtf8(raw);
            raw = decoded;
        }
        const std::string_view trimmed = trimView(raw);
        if (!trimmed.empty() && trimmed.front() == '[') {
            const size_t close = trimmed.find(']');
            std::string name(
                trimView(trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            inSection = true;
            if (keep_) {
                pending = std::move(name);
                current = nullptr;
                continue;
            }
            sections_.push_back(Section{std::move(name), {}});
            current = &sections_.back();
            continue;
        }
        const size_t eq = trimmed.find('=');
        if (inSection && !isCommentOrBlank(trimmed) && eq != std::string::npos && eq > 0) {
            const std::string_view key = trimView(trimmed.substr(0, eq));
            if (keep_) {
                if (!keep_(current ? std::string_view(current->name) : std::string_view(pending), key))
                    continue;
                if (!current) {
                    sections_.push_back(Section{pending, {}});
                    current = &sections_.back();
                }
            }
            current->lines.push_back(
                Line{std::string(key), std::string(trimView(trimmed.substr(eq + 1))), true});
            continue;
        }
        if (!isCommentOrBlank(trimmed))
            strayLines_ = true;
        if (!keep_)
            appendOther(current, raw);
    }
}

void TIniFile::Refuse() {
    header_.clear();
    sections_.clear();
    index_.clear();
    indexBuilt_ = false;
    std::error_code ec;
    unreadable_ = std::filesystem::exists(std::filesystem::symlink_status(fileName_, ec));
}

bool TIniFile::KeepDamagedCopy() {
    return !damagedCopy_.empty() || keepDamagedFile(false);
}

void TIniFile::appendOther(Section *section, std::string_view raw) {
    // Runs of other lines are kept as one block of raw text, so that a file of line breaks or
    // comments costs little more memory than its size.
    std::string *block = &header_;
    if (section) {
        if (section->lines.empty() || section->lines.back().isKey)
            section->lines.push_back(Line{});
        block = &section->lines.back().value;
    }
    block->append(raw);
    block->append("\r\n");
}

const TIniFile::Section *TIniFile::findSection(std::string_view name) const {
    for (const Section &s : sections_)
        if (SameText(s.name, name))
            return &s;
    return nullptr;
}

TIniFile::Section *TIniFile::findSection(std::string_view name) {
    return const_cast<Section *>(static_cast<const TIniFile *>(this)->findSection(name));
}

std::string TIniFile::indexKey(std::string_view section, std::string_view key) {
    std::string k = UpperCase(section);
    k += '\n';
    k += UpperCase(key);
    return k;
}

const TIniFile::Line *TIniFile::findKey(std::string_view section, std::string_view key) const {
    if (!indexBuilt_) {
        index_.clear();
        for (size_t i = 0; i < sections_.size(); ++i)
            for (size_t j = 0; j < sections_[i].lines.size(); ++j)
                if (sections_[i].lines[j].isKey)
                    index_.emplace(indexKey(sections_[i].name, sections_[i].lines[j].key),
                                   std::make_pair(i, j));
        indexBuilt_ = true;
    }
    auto it = index_.find(indexKey(section, Trim(key)));
    return it == index_.end() ? nullptr : &sections_[it->second.first].lines[it->second.second];
}

TIniFile::Line *TIniFile::findKey(std::string_view section, std::string_view key) {
    return const_cast<Line *>(static_cast<const TIniFile *>(this)->findKey(section, key));
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
    const Line *l = findKey(section, key);
    return l ? l->value : std::string(def);
}

int TIniFile::ReadInteger(std::string_view section, std::string_view key, int def) const {
    int value;
    return TryReadInteger(section, key, value) ? value : def;
}

bool TIniFile::TryReadInteger(std::string_view section, std::string_view key, int &value) const {
    const Line *l = findKey(section, key);
    int parsed;
    if (!l || !parseInt(l->value, parsed))
        return false;
    value = parsed;
    return true;
}

bool TIniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

double TIniFile::ReadFloat(std::string_view section, std::string_view key, double def) const {
    const Line *l = findKey(section, key);
    double value;
    return l && !l->value.empty() && TryStrToFloat(l->value, value) ? value : def;
}

bool TIniFile::Writable(std::string_view value) {
    return !hasLineBreak(value) && !hasControl(value);
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (keep_)
        return; // a filtered read holds only part of the file
    const std::string sec = Trim(section);
    const std::string k = Trim(key);
    // What the file would not read back as written is refused (a control character would make
    // the file read as damaged).
    if (!validSection(sec) || !validKey(k) || !Writable(value))
        return;
    const std::string v = Trim(value);
    if (Line *l = findKey(sec, k)) {
        if (l->value != v) {
            l->value = v;
            modified_ = true;
        }
        return;
    }
    Section *s = findSection(sec);
    if (!s) {
        sections_.push_back(Section{sec, {}});
        s = &sections_.back();
    }
    // After the last key line; without keys, after the last non-blank line (a block is split there).
    size_t at = 0;
    for (size_t i = 0; i < s->lines.size(); ++i)
        if (s->lines[i].isKey)
            at = i + 1;
    if (at == 0) {
        for (size_t i = s->lines.size(); i-- > 0;) {
            const size_t cut = afterLastNonBlankLine(s->lines[i].value);
            if (cut == 0)
                continue;
            at = i + 1;
            if (cut < s->lines[i].value.size()) {
                Line rest{{}, s->lines[i].value.substr(cut), false};
                s->lines[i].value.resize(cut);
                s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), std::move(rest));
            }
            break;
        }
    }
    s->lines.insert(s->lines.begin() + static_cast<std::ptrdiff_t>(at), Line{k, v, true});
    // Only blank and comment lines follow `at`, so the indexed positions stay valid.
    if (indexBuilt_)
        index_.emplace(indexKey(s->name, k), std::make_pair(size_t(s - sections_.data()), at));
    modified_ = true;
}

void TIniFile::WriteInteger(std::string_view section, std::string_view key, int value) {
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(std::string_view section, std::string_view key, double value) {
    WriteString(section, key, FloatToStr(value));
}

bool TIniFile::SectionExists(std::string_view section) const {
    return findSection(section) != nullptr;
}

bool TIniFile::ValueExists(std::string_view section, std::string_view key) const {
    return findKey(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
    std::vector<std::string> keys;
    for (const Section &s : sections_) {
        if (!SameText(s.name, section))
            continue;
        for (const Line &l : s.lines)
            if (l.isKey && findKey(section, l.key) == &l)
                keys.push_back(l.key);
    }
    return keys;
}

std::vector<std::string> TIniFile::ReadSectionValues(std::string_view section) const {
    std::vector<std::string> values;
    for (const Section &s : sections_) {
        if (!SameText(s.name, section))
            continue;
        for (const Line &l : s.lines)
            if (l.isKey && findKey(section, l.key) == &l)
                values.push_back(l.key + "=" + l.value);
    }
    return values;
}

std::vector<std::string> TIniFile::ReadSections() const {
    // A set of the names seen, not a search per section: a damaged file with many thousands of
    // sections must not take quadratic time.
    std::vector<std::string> names;
    std::unordered_set<std::string> seen;
    for (const Section &s : sections_)
        if (seen.insert(UpperCase(s.name)).second)
            names.push_back(s.name);
    return names;
}

void TIniFile::EraseSection(std::string_view section) {
    if (keep_)
        return; // a filtered read holds only part of the file
    const size_t before = sections_.size();
    std::erase_if(sections_, [&](const Section &s) { return SameText(s.name, section); });
    if (sections_.size() != before) {
        modified_ = true;
        indexBuilt_ = false;
    }
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    if (keep_)
        return; // a filtered read holds only part of the file
    const std::string k = Trim(key);
    for (Section &s : sections_) {
        if (!SameText(s.name, section))
            continue;
        // Every copy goes, so that a duplicate further down does not surface.
        if (std::erase_if(s.lines, [&](const Line &l) { return l.isKey && SameText(l.key, k); }) > 0) {
            modified_ = true;
            indexBuilt_ = false;
        }
    }
}

std::string TIniFile::text() const {
    std::string out = header_;
    for (const Section &s : sections_) {
        out += "[" + s.name + "]\r\n";
        for (const Line &l : s.lines)
            out += l.isKey ? l.key + "=" + l.value + "\r\n" : l.value;
    }
    if (!IsValidUtf8(out) && !startsWithMarker(out))
        out.insert(0, std::string(utf8Marker) + "\r\n");
    // A reader takes a byte order mark off the file's start: a first line that begins with those
    // bytes keeps them behind one more.
    if (StripUtf8Bom(out).size() != out.size())
        out.insert(0, out.substr(0, 3));
    return out;
}

bool TIniFile::UpdateFile() {
    if (!modified_)
        return true;
    const std::string folder = std::filesystem::path(fileName_).parent_path().string();
    if (!folder.empty() && !ForceDirectories(folder)) {
        ReportSaveFailure(fileName_, ENOTDIR);
        return false;
    }
    // A file that could not be read is kept aside before its name is written over.
    if (unreadable_) {
        if (damagedCopy_.empty() && !keepDamagedFile(true)) {
            ReportSaveFailure(fileName_, EEXIST);
            return false;
        }
        unreadable_ = false;
    }
    if (!WriteFileAtomic(fileName_, text()))
        return false;
    modified_ = false;
    return true;
}

bool TIniFile::keepDamagedFile(bool mayMove) {
    // Only a damaged file is kept aside; a folder or a device of that name is no settings file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(fileName_, ec)))
        return false;
    for (int n = 0; n < 100; ++n) {
        std::string name = fileName_ + ".damaged";
        if (n > 0) {
            name += '.';
            name += std::to_string(n);
        }
        if (std::filesystem::exists(std::filesystem::symlink_status(name, ec))) {
            // Kept already (a damaged file read at every start is kept once).
            if (std::filesystem::equivalent(fileName_, name, ec)) {
                damagedCopy_ = name;
                return true;
            }
            continue;
        }
        // The name was free a moment ago; link() would refuse to replace, rename() does not.
        if (::link(fileName_.c_str(), name.c_str()) == 0 ||
            (mayMove && ::rename(fileName_.c_str(), name.c_str()) == 0)) {
            damagedCopy_ = name;
            return true;
        }
        return false;
    }
    return false;
}
