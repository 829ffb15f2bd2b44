// Tokens of an ISO program: one record per word, in program order, the list that holds them, the
// readers of word numbers and the bounds of reading one program. Plain C++ with no dependency beyond
// the standard library and the platform's allocator for large lists, so that the drawing side reads
// ISO programs into the same records with the same readers and bounds. Not shared between threads.
#pragma once

#include "platform/LargeBlocks.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One word of a program. Integer words (G, E, H, F, T, M) keep their number in Code (M words as
// 200 + M, so M02 is 202); real words (X, Y, U, V, I, J, A, B, D, R, S) keep their value in micrometres
// (thousandths of a degree for A, plain for R and S) in Value. ':' separates the lower shape from the
// upper shape.
struct TCodeBlock {
    char Letter = 0;   // address letter, or ':'
    uint16_t Code = 0; // number of an integer word; 0 for real words
    double Value = 0;  // value of a real word; the defined length of an H word; else 0
    int32_t Line = 0;  // source line, counted from 0
    bool operator==(const TCodeBlock &) const = default;
};
static_assert(sizeof(TCodeBlock) == 24 && offsetof(TCodeBlock, Code) == 2 &&
                  offsetof(TCodeBlock, Value) == 8 && offsetof(TCodeBlock, Line) == 16,
              "TCodeBlock is the 24-byte token record");

TCodeBlock MakeCodeBlock(char letter, uint16_t code, int32_t line, double value);

// What a read past the end of a token list yields: letter 'M', code 2 (the raw number, not 200 + 2).
constexpr TCodeBlock EndCodeBlock{'M', 2, 0.0, 0};

// The tokens of one program, owned by value.
class TCodeBlockList {
public:
    void AddBlock(const TCodeBlock &block) { items_.push_back(block); }
    void AddBlock(char letter, uint16_t code, int32_t line, double value) {
        items_.push_back(MakeCodeBlock(letter, code, line, value));
    }
    // The token at the index; EndCodeBlock for an index outside the list.
    void GetBlock(int index, TCodeBlock &block) const { block = GetBlock(index); }
    TCodeBlock GetBlock(int index) const {
        return index >= 0 && size_t(index) < items_.size() ? items_[size_t(index)] : EndCodeBlock;
    }
    int Count() const { return int(items_.size()); }
    const TCodeBlock *Data() const { return items_.data(); }
    // Room for this many tokens without growing.
    void Reserve(size_t count) { items_.reserve(count); }
    bool IsEmpty() const { return items_.empty(); }
    void Clear() { items_.clear(); }
    // The last token; EndCodeBlock when the list is empty.
    TCodeBlock Last() const { return items_.empty() ? EndCodeBlock : items_.back(); }

private:
    std::vector<TCodeBlock, TLargeAllocator<TCodeBlock>> items_;
};

inline TCodeBlock MakeCodeBlock(char letter, uint16_t code, int32_t line, double value) {
    TCodeBlock block;
    block.Letter = letter;
    block.Code = code;
    block.Value = value;
    block.Line = line;
    return block;
}

// Bounds of reading one program, so that a hostile program cannot exhaust memory or time. Reaching
// one stops the reading; the defaults are far above what real programs need.
struct TIsoLimits {
    int32_t MaxRepeatCount = 10'000;       // largest L of a subprogram call
    int32_t MaxBlockCount = 4'000'000;     // tokens, subprogram repetitions included (24 bytes each)
    int32_t MaxErrorCount = 10'000;        // error lines of the check
    int64_t MaxScannedChars = 500'000'000; // characters of examined lines, repetitions included
};

// Characters that end the header of a program: the first program word.
constexpr std::string_view IsoHeaderEndChars = "0123456789.-+=(){}[]/:;%ABCDFGHIJLMNPRSTUVXY";

// Word numbers. Positions are 1-based character positions and end on the character after what was
// read.

// Blanks before the first digit are skipped and a blank after one ends the number. A sign is a fault
// unless allowSign; a word letter at the very end of a line reads as 0 without fault; no digit, or a
// number above 2147483647, is a fault.
inline bool ReadIsoInteger(std::string_view text, bool allowSign, int32_t &position, int32_t &value) {
    constexpr int64_t maxValue = 2147483647;
    value = 0;
    const int32_t length = int32_t(text.size());
    if (position < 1)
        position = 1;
    while (position <= length && text[size_t(position - 1)] == ' ')
        ++position;
    if (position > length)
        return true; // nothing follows the word letter: 0
    bool ok = true;
    bool digits = false;
    bool negative = false;
    int64_t number = 0;
    while (position <= length) {
        const char c = text[size_t(position - 1)];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (number <= maxValue)
                number = number * 10 + (c - '0');
        } else if ((c == '+' || c == '-') && !digits) {
            if (!allowSign)
                ok = false;
            negative = c == '-';
        } else {
            break; // a blank or the next word
        }
        ++position;
    }
    if (!digits || number > maxValue)
        return false;
    value = int32_t(negative ? -number : number);
    return ok;
}

// Digits before the point accumulate as value * 10 + digit, after it as digit / 10, / 100, ...; a '-'
// anywhere makes the number negative, '+' is ignored; a second point is a fault but reading goes on;
// blanks before the first digit are skipped and a blank after one ends the number; any other character
// ends it, a fault when no digit was read. With convert, a number with a point is multiplied by 25400
// (inch) or 1000, one without by 25.4 (inch) or kept. digits tells whether a digit was read. The value is
// not range checked (it may even be infinite).
inline bool ReadIsoReal(std::string_view text, double &value, bool inch, bool convert, int32_t &position,
                        bool &digits) {
    value = 0;
    digits = false;
    const int32_t length = int32_t(text.size());
    if (position < 1)
        position = 1;
    bool ok = true;
    bool point = false;
    bool negative = false;
    double number = 0;
    double divisor = 1;
    while (position <= length) {
        const char c = text[size_t(position - 1)];
        if (c >= '0' && c <= '9') {
            digits = true;
            if (point) {
                divisor *= 10;
                number += (c - '0') / divisor;
            } else {
                number = number * 10 + (c - '0');
            }
        } else if (c == '.') {
            if (point)
                ok = false; // a second point: marked, reading goes on
            point = true;
        } else if (c == '-') {
            negative = true;
        } else if (c == '+') {
        } else if (c == ' ') {
            if (digits)
                break;
        } else {
            if (!digits)
                ok = false;
            break;
        }
        ++position;
    }
    if (negative)
        number = -number;
    if (convert) {
        if (point)
            number *= inch ? 25400.0 : 1000.0;
        else if (inch)
            number *= 25.4;
    }
    value = number;
    return ok;
}

// Programs are read upper-cased, ASCII letters only: a table, as every character of a program
// goes through it.
inline constexpr auto IsoUpperCase = [] {
    std::array<char, 256> table{};
    for (int c = 0; c < 256; ++c)
        table[size_t(c)] = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return table;
}();

// A subprogram call while a program is read: M98 P<number> L<repeat>; the body is the block after the
// main program's M02 from the label line "N<number>" to M99.
struct TIsoCall {
    int32_t SubNumber = -1; // P of the active call
    int32_t Repeat = 0;     // L of the active call
    bool CallActive = false;
    bool SubFound = false;
    int32_t LabelLine = 0;
    int32_t ReturnLine = 0;
};

// Reads the lines of a program in program order, each subprogram body once per repetition at its
// call; a call whose label never comes consumes the rest of the lines. True when an M02 ended the
// reading. The reader provides:
//   bool Stopped()                      a bound was reached
//   void TooLarge(int32_t line)         the characters read would pass limits.MaxScannedChars, or
//                                       the repetitions still to come limits.MaxBlockCount tokens
//   int64_t Tokens()                    the tokens made so far
//   bool StartLine(text, line)          starts an upper-cased line; true when the header took it whole
//   bool FindLabel(text, line)          whether the line is the label of call.SubNumber
//   bool ParseLine(text, line)          reads a program line; false at M02
//   bool RepeatBody(tokens, more)       optional: writes out `more` repetitions of the body just
//                                       read (its last `tokens` tokens) at once; false when it
//                                       cannot, and the body is read again
// A short program can call a long body thousands of times: once a repetition is read, the ones still
// to come cost as much each, so a call that would pass a bound is refused at once (naming the
// calling line) instead of after the time and memory of all of them are spent.
template <class TLines, class TReader>
bool ReadIsoLines(const TLines &lines, const TIsoLimits &limits, TIsoCall &call, TReader &reader) {
    const int64_t maxScannedChars = limits.MaxScannedChars;
    int64_t scanned = 0;
    int64_t bodyScanned = 0, bodyTokens = 0; // at the start of the repetition being read
    const int32_t count = int32_t(lines.size());
    int32_t i = 0;
    std::string text; // the line upper-cased; its memory is kept from line to line
    while (i < count && !reader.Stopped()) {
        scanned += int64_t(lines[size_t(i)].size()) + 1;
        if (scanned > maxScannedChars) {
            reader.TooLarge(i);
            break;
        }
        text.assign(lines[size_t(i)]);
        for (char &c : text)
            c = IsoUpperCase[uint8_t(c)];
        int32_t next = i + 1;
        if (reader.StartLine(text, i)) {
            i = next;
            continue;
        }
        if (call.CallActive && !call.SubFound) {
            if (reader.FindLabel(text, i)) {
                call.SubFound = true;
                call.LabelLine = i;
                bodyScanned = scanned;
                bodyTokens = reader.Tokens();
            }
            i = next;
            continue;
        }
        if (!reader.ParseLine(text, i))
            return true; // M02
        if (!call.CallActive) {
            if (call.Repeat > 0)
                --call.Repeat;
            if (call.Repeat > 0 && !reader.Stopped()) {
                const int64_t tokens = reader.Tokens();
                const int64_t more = call.Repeat;
                if (scanned + (scanned - bodyScanned) * more > maxScannedChars ||
                    tokens + (tokens - bodyTokens) * more > int64_t(limits.MaxBlockCount)) {
                    reader.TooLarge(call.ReturnLine);
                    break;
                }
                // A reader that can write out the repetitions still to come at once (they read as
                // the one before did) saves reading the body again for each.
                if constexpr (requires { reader.RepeatBody(int64_t(0), int64_t(0)); }) {
                    if (reader.RepeatBody(tokens - bodyTokens, more)) {
                        scanned += (scanned - bodyScanned) * more;
                        call.Repeat = 0;
                        call.SubFound = false;
                        i = call.ReturnLine + 1;
                        continue;
                    }
                }
                bodyScanned = scanned;
                bodyTokens = tokens;
                call.CallActive = true; // the body once more
                call.SubFound = true;
                next = call.LabelLine + 1;
            } else if (call.SubFound) {
                next = call.ReturnLine + 1;
                call.SubFound = false;
            }
        }
        if (call.CallActive && !call.SubFound)
            call.ReturnLine = i;
        i = next;
    }
    return false;
}
