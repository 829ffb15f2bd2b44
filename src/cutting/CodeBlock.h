// Tokens of a checked ISO program: one record per word, in program order, and the list that holds them.
// Plain C++ with no dependency beyond the standard library, so that the drawing side can read ISO
// programs into the same records. Not shared between threads.
#pragma once

#include <cstddef>
#include <cstdint>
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
    bool IsEmpty() const { return items_.empty(); }
    void Clear() { items_.clear(); }
    // The last token; EndCodeBlock when the list is empty.
    TCodeBlock Last() const { return items_.empty() ? EndCodeBlock : items_.back(); }

private:
    std::vector<TCodeBlock> items_;
};

inline TCodeBlock MakeCodeBlock(char letter, uint16_t code, int32_t line, double value) {
    TCodeBlock block;
    block.Letter = letter;
    block.Code = code;
    block.Value = value;
    block.Line = line;
    return block;
}
