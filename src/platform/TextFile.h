// Text files as lines: CR LF or LF when read, UTF-8 (or GBK from older machines) decoded to UTF-8.
// Thread-safe.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads every line without its ending; a last line without an ending counts. A line that is not
// valid UTF-8 is decoded as GBK (a byte that is no GBK either becomes U+FFFD). False (and no lines)
// when the file cannot be read.
bool LoadTextLines(std::string_view path, std::vector<std::string> &lines);

// The same for bytes already read: BOM stripped, CR LF or LF, GBK lines decoded.
void SplitTextLines(std::string_view bytes, std::vector<std::string> &lines);
// Lines as their bytes stand (BOM stripped, CR LF or LF), for files whose lines must be matched
// byte for byte.
void SplitRawLines(std::string_view bytes, std::vector<std::string> &lines);

// Lines kept in one buffer, for the large files that are read once line by line (no string per
// line to allocate and free). Holds less than 4 GB: programs, within the bounds below.
class TTextLines {
public:
    size_t size() const { return spans_.size(); }
    bool empty() const { return spans_.empty(); }
    std::string_view operator[](size_t i) const { return {text_.data() + spans_[i].Start, spans_[i].Size}; }
    void clear() {
        text_.clear();
        spans_.clear();
    }

private:
    friend void SplitTextLines(std::string bytes, TTextLines &lines);
    struct TSpan {
        uint32_t Start, Size;
    };
    std::string text_;
    std::vector<TSpan> spans_;
};
// The lines SplitTextLines gives, held in the bytes' own buffer.
void SplitTextLines(std::string bytes, TTextLines &lines);

// Writes each line with CR LF or LF after it, whole and atomically.
bool SaveTextLines(std::string_view path, const std::vector<std::string> &lines, bool crlf);
// The same, but a file that already holds exactly these lines is left as it is: a file written
// again on every compile then costs no wait for the disk when it has not changed.
bool UpdateTextLines(std::string_view path, const std::vector<std::string> &lines, bool crlf);

// Programs are outside input: a file above these bounds is refused before it is split into lines.
constexpr uint64_t MaxProgramBytes = 64ull << 20;
constexpr size_t MaxProgramLines = 4'000'000;

enum class TProgramLoad { Ok, CannotOpen, TooLarge };
// A program file as lines (CR LF or LF, UTF-8 or GBK as every text file), within the bounds above.
// A file refused as too large gives `boundLine` the line (from 0) in which it crosses its bound.
TProgramLoad LoadProgramLines(std::string_view path, std::vector<std::string> &lines,
                              uint64_t maxBytes = MaxProgramBytes, size_t maxLines = MaxProgramLines,
                              size_t *boundLine = nullptr);
TProgramLoad LoadProgramLines(std::string_view path, TTextLines &lines, uint64_t maxBytes = MaxProgramBytes,
                              size_t maxLines = MaxProgramLines, size_t *boundLine = nullptr);
