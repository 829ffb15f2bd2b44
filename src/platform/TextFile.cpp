#include "platform/TextFile.h"

#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

// The LF bytes of a text, found by the C library's search (programs run to millions of lines).
size_t countLineEnds(std::string_view text) {
    size_t count = 0;
    const char *end = text.data() + text.size();
    for (const char *p = text.data(); p < end; ++p, ++count) {
        p = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!p)
            break;
    }
    return count;
}

// The lines of `bytes` after a UTF-8 BOM, each ended by LF or CR LF (the last one may have no end):
// `reserve` is told once how many may come at most, then `line` the start (in `bytes`) and the
// size of each without its end.
template <class Reserve, class Line> void forEachLine(std::string_view bytes, Reserve reserve, Line line) {
    const std::string_view text = StripUtf8Bom(bytes);
    reserve(countLineEnds(text) + 1);
    size_t pos = size_t(text.data() - bytes.data());
    while (pos < bytes.size()) {
        size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        size_t size = end - pos;
        if (size > 0 && bytes[end - 1] == '\r')
            --size;
        line(pos, size);
        pos = end + 1;
    }
}

std::string joinLines(const std::vector<std::string> &lines, bool crlf) {
    const std::string_view ending = crlf ? "\r\n" : "\n";
    std::string bytes;
    for (const std::string &line : lines) {
        bytes += line;
        bytes += ending;
    }
    return bytes;
}

// The line (from 0) of the byte that follows the first `before` bytes of a file: read in pieces,
// so that a file too large to load is never held whole.
size_t lineAfterBytes(std::string_view path, uint64_t before) {
    std::ifstream in(std::string(path), std::ios::binary);
    std::vector<char> piece(size_t(1) << 16);
    size_t line = 0;
    while (before > 0 && in) {
        in.read(piece.data(), std::streamsize(std::min<uint64_t>(before, piece.size())));
        const std::streamsize n = in.gcount();
        if (n <= 0)
            break;
        line += countLineEnds(std::string_view(piece.data(), size_t(n)));
        before -= uint64_t(n);
    }
    return line;
}

// The bytes of a program file, refused above the bounds before they are split into lines;
// `boundLine` receives the line in which a refused file crosses its bound.
TProgramLoad readProgram(std::string_view path, std::string &bytes, uint64_t maxBytes, size_t maxLines,
                         size_t *boundLine) {
    std::error_code ec;
    const std::filesystem::path p{std::string(path)};
    if (!std::filesystem::is_regular_file(p, ec))
        return TProgramLoad::CannotOpen;
    const uintmax_t size = std::filesystem::file_size(p, ec);
    if (ec)
        return TProgramLoad::CannotOpen;
    if (size > maxBytes) {
        if (boundLine)
            *boundLine = lineAfterBytes(path, maxBytes);
        return TProgramLoad::TooLarge;
    }
    if (!ReadFileBytes(path, bytes))
        return TProgramLoad::CannotOpen;
    if (bytes.size() > maxBytes) { // grew since it was measured
        if (boundLine)
            *boundLine = countLineEnds(std::string_view(bytes).substr(0, maxBytes));
        return TProgramLoad::TooLarge;
    }
    const std::string_view text = StripUtf8Bom(bytes);
    size_t count = countLineEnds(text);
    if (!text.empty() && text.back() != '\n')
        ++count;
    if (count > maxLines) {
        if (boundLine)
            *boundLine = maxLines; // the first line past the bound
        return TProgramLoad::TooLarge;
    }
    return TProgramLoad::Ok;
}

} // namespace

bool LoadTextLines(std::string_view path, std::vector<std::string> &lines) {
    lines.clear();
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    SplitTextLines(bytes, lines);
    return true;
}

void SplitTextLines(std::string_view bytes, std::vector<std::string> &lines) {
    SplitRawLines(bytes, lines);
    // Always valid UTF-8, so that a saved line is not decoded as GBK a second time.
    for (std::string &line : lines)
        if (!IsValidUtf8(line))
            line = GbkToValidUtf8(line);
}

void SplitRawLines(std::string_view bytes, std::vector<std::string> &lines) {
    lines.clear();
    forEachLine(
        bytes, [&](size_t count) { lines.reserve(count); },
        [&](size_t start, size_t size) { lines.emplace_back(bytes.substr(start, size)); });
}

bool SaveTextLines(std::string_view path, const std::vector<std::string> &lines, bool crlf) {
    return WriteFileAtomic(path, joinLines(lines, crlf));
}

bool UpdateTextLines(std::string_view path, const std::vector<std::string> &lines, bool crlf) {
    const std::string bytes = joinLines(lines, crlf);
    const std::string name(path);
    struct stat st {};
    std::string old;
    // Only a regular file of the same size is read to compare.
    if (name.find('\0') == std::string::npos && ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        uint64_t(st.st_size) == bytes.size() && ReadFileBytes(name, old) && old == bytes)
        return true;
    return WriteFileAtomic(path, bytes);
}

void SplitTextLines(std::string bytes, TTextLines &lines) {
    lines.text_ = std::move(bytes);
    lines.spans_.clear();
    const std::string_view all = lines.text_;
    forEachLine(
        all, [&](size_t count) { lines.spans_.reserve(count); },
        [&](size_t start, size_t size) {
            lines.spans_.push_back({uint32_t(start), uint32_t(size)});
        });
    // Line ends are ASCII and split no character: valid text as a whole means every line is.
    if (IsValidUtf8(StripUtf8Bom(all)))
        return;
    for (TTextLines::TSpan &span : lines.spans_) {
        const std::string_view line(lines.text_.data() + span.Start, span.Size);
        if (IsValidUtf8(line))
            continue;
        const std::string decoded = GbkToValidUtf8(line);
        span = {uint32_t(lines.text_.size()), uint32_t(decoded.size())};
        lines.text_ += decoded;
    }
}

TProgramLoad LoadProgramLines(std::string_view path, TTextLines &lines, uint64_t maxBytes, size_t maxLines,
                              size_t *boundLine) {
    lines.clear();
    std::string bytes;
    const TProgramLoad result = readProgram(path, bytes, maxBytes, maxLines, boundLine);
    if (result == TProgramLoad::Ok)
        SplitTextLines(std::move(bytes), lines);
    return result;
}

TProgramLoad LoadProgramLines(std::string_view path, std::vector<std::string> &lines, uint64_t maxBytes,
                              size_t maxLines, size_t *boundLine) {
    lines.clear();
    std::string bytes;
    const TProgramLoad result = readProgram(path, bytes, maxBytes, maxLines, boundLine);
    if (result == TProgramLoad::Ok)
        SplitTextLines(bytes, lines);
    return result;
}
