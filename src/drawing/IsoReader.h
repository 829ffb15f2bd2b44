// ISO programs read as geometry: the program as a flat word list with subprogram calls unrolled,
// then as plot lines (straight lines and arcs of the lower and the upper shape). Nothing is reported:
// words it does not use are skipped and what it cannot read ends the line. A reader belongs to one
// thread at a time.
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
    std::vector<TPoltLine> items_;
};

class TIsoReader {
public:
    explicit TIsoReader(TIsoLimits limits = {});

    void Reset();
    // Reads the words of a program file and builds its plot lines. False when the file cannot be read
    // (missing, unreadable or above the program size bounds); then there are no plot lines.
    bool ReadIsoFile(std::string_view fileName);
    // The words of a program file, subprogram bodies written out at their calls, once per repetition.
    bool ReadBlocks(std::string_view fileName);

    int Count() const { return PlotLines.Count(); }
    // Reading ended at a bound (words or characters); the plot lines hold what came before it.
    bool Stopped() const { return stopped_; }
    // A copy of a plot line; kind 'N' with all coordinates 0 outside the list.
    void Item(int index, TPoltLine &line) const { line = PlotLines.GetPlotLine(index); }
    TPoltLine Item(int index) const { return PlotLines.GetPlotLine(index); }

    const TCodeBlockList &GetBlocks() const { return Blocks; }
    const std::vector<std::string> &GetLines() const { return Lines; }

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

    bool ParseHeader(std::string_view text);
    bool ParseBlock(std::string_view text, int32_t line, TCallState &call);
    bool FindSubProgram(std::string_view text, int32_t wanted);
    void CheckDuplicate(bool &flag, bool &accept);
    void addBlock(char letter, uint16_t code, int32_t line, double value);
    void clearDuplicateFlags();
    void buildPlotLines();

    std::vector<std::string> Lines;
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
    bool stopped_ = false;           // a bound was reached: reading ends here
    int32_t readLine_ = 0;           // lines read so far, repetitions included
    std::vector<int32_t> wordLines_; // for each word, the read line it came from
    TReadState repetitionState_;     // at the start of the body repetition being read
    int32_t repetitionLine_ = 0;     // read lines before it
};
