// ISO programs read as geometry: the words of the program in order with subprogram calls unrolled,
// made into plot lines (straight lines and arcs of the lower and the upper shape) as they are read.
// Nothing is reported: words it does not use are skipped and what it cannot read ends the line. A
// reader belongs to one thread at a time.
#pragma once

// The word record and its readers are plain standard C++ shared with the program check; only the
// header is used, no cutting code is linked.
#include "cutting/CodeBlock.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One plot line. Kind 'L' straight line, 'A' counter-clockwise arc (G03), 'a' clockwise arc (G02),
// 'N' nothing. CX, CY: the arc centre.
struct TPoltLine {
    char Kind = 'N';
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0, CX = 0, CY = 0;
    bool operator==(const TPoltLine &) const = default;
};

TPoltLine MakePoltLine(char kind, double x1, double y1, double x2, double y2, double cx, double cy);

// Plot lines in drawing units, owned by value.
class TPoltLineList {
public:
    // Appends a copy of a line given in thousandths of a drawing unit.
    void AddPlotLine(const TPoltLine &line);
    int Count() const { return int(items_.size()); }
    void Reserve(size_t count) { items_.reserve(count); }
    // A record of kind 'N' with all coordinates 0 for an index outside the list.
    TPoltLine GetPlotLine(int index) const;
    void Clear() { items_.clear(); }

private:
    // A drawing of a million lines fills its pages a huge page at a time.
    std::vector<TPoltLine, TLargeAllocator<TPoltLine>> items_;
};

class TIsoReader {
public:
    explicit TIsoReader(TIsoLimits limits = {});

    void Reset();
    // Reads a program file into its plot lines; the words are counted, not kept. False when the file
    // cannot be read (missing, unreadable or above the program size bounds); then there are no plot
    // lines.
    bool ReadIsoFile(std::string_view fileName);
    // The same, also keeping the words (GetBlocks): subprogram bodies written out at their calls,
    // once per repetition.
    bool ReadBlocks(std::string_view fileName);

    int Count() const { return PlotLines.Count(); }
    // The words of the last file read, repetitions included.
    int WordCount() const { return words_; }
    // Reading ended at a bound (words or characters); the plot lines hold what came before it.
    bool Stopped() const { return stopped_; }
    // A copy of a plot line; kind 'N' with all coordinates 0 outside the list.
    void Item(int index, TPoltLine &line) const { line = PlotLines.GetPlotLine(index); }
    TPoltLine Item(int index) const { return PlotLines.GetPlotLine(index); }

    // The words kept by ReadBlocks; empty after ReadIsoFile.
    const TCodeBlockList &GetBlocks() const { return Blocks; }

    // Numbers of words: with convert, a number with a point is in drawing units and comes back in
    // thousandths, one without is kept (no inch conversion).
    bool ReadInteger(std::string_view text, bool allowSign, int32_t &position, int32_t &value) const {
        return ReadIsoInteger(text, allowSign, position, value);
    }
    bool ReadReal(std::string_view text, double &value, bool convert, int32_t &position) const {
        bool digits = false;
        return ReadIsoReal(text, value, false, convert, position, digits);
    }

private:
    struct TCallState : TIsoCall {
        bool UpperAllowed = false;
        bool CallRequested = false; // M98 read in this line
        bool CallThisLine = false;  // the call became active in this line
    };

    // What decides how the next lines read, besides the lines themselves.
    struct TReadState {
        bool InComment = false, BlockSkip = false, InHeader = true, UpperAllowed = false;
        bool operator==(const TReadState &) const = default;
    };
    TReadState readState(bool upperAllowed) const;
    // A repetition of a subprogram body starts here.
    void startRepetition(bool upperAllowed);
    // Writes out `more` repetitions of the body just read (its last `tokens` words) when they
    // would read as it did; false otherwise.
    bool repeatBody(bool upperAllowed, int64_t tokens, int64_t more);

    // Plot lines from words in program order. A line's motion is finished when the first word of
    // another read line comes (repetitions of a body are lines of their own), and each record goes
    // to the list one line late, when the next one of its shape is known.
    class TPlotBuilder {
    public:
        void Add(const TCodeBlock &word, int32_t readLine, TPoltLineList &list);
        // Finishes the last line and adds the records still held.
        void Finish(TPoltLineList &list);

    private:
        void finishLine(TPoltLineList &list);
        TPoltLine lower, upper, heldLower, heldUpper;
        bool upperShape = false, incremental = false, g92Pending = false, xGiven = false, yGiven = false;
        bool holdsData = false;
        bool upperCopied = false; // the lower record was copied for a U or V word of this line
        int32_t current = -1;
    };
    struct TWord {
        TCodeBlock Block;
        int32_t ReadLine;
    };

    bool read(std::string_view fileName, bool keepWords);
    bool ParseHeader(std::string_view text);
    bool ParseBlock(std::string_view text, int32_t line, TCallState &call);
    bool FindSubProgram(std::string_view text, int32_t wanted);
    void CheckDuplicate(bool &flag, bool &accept);
    void addBlock(char letter, uint16_t code, int32_t line, double value);
    // A word of the given read line to the plot lines, and to the words when they are kept.
    void takeWord(const TCodeBlock &word, int32_t readLine);
    void clearDuplicateFlags();

    TCodeBlockList Blocks;
    TPoltLineList PlotLines;
    bool InComment = false;
    bool InHeader = true;
    bool BlockSkip = false;
    bool EndSeen = false;
    bool DupMotion = false, DupX = false, DupY = false, DupU = false, DupV = false, DupI = false,
         DupJ = false;
    int32_t Column = 1;

    TIsoLimits limits_;
    bool stopped_ = false;       // a bound was reached: reading ends here
    bool keepWords_ = false;     // ReadBlocks: the words are kept in Blocks
    int32_t words_ = 0;          // words read, repetitions included
    int32_t readLine_ = 0;       // lines read so far, repetitions included
    TPlotBuilder plot_;          // the plot lines of the words read so far
    bool inBody_ = false;        // the line being read belongs to a subprogram body
    std::vector<TWord> body_;    // the words of the body repetition being read
    TReadState repetitionState_; // at the start of the body repetition being read
    int32_t repetitionLine_ = 0; // read lines before it
};
