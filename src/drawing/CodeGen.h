// The frame of the code generators: the program assembled line by line in memory, written by
// an explicit Finish (whole, under a temporary name renamed over the target, CR LF after each
// line), the wire position carried from trace to trace, and single motion lines of the ISO words.
// Drawing coordinates come in the operator's unit and are multiplied by Scale. Nothing is written
// when Finish is not called. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/TraceNode.h"

using TCodeLines = std::vector<std::string>;

// The integer word of Value, Round(Scale x Value) ("%8d" padded): or, when that moves the value by
// more than half a micrometre at WordUm micrometres a unit, the real word Scale x Value / 1000 with
// five decimals ("%8.5f" padded), which the program reader takes in the same program.
std::string IntegerWordText(double Value, int Scale, double WordUm, bool Padded);

class TCustomCode {
public:
    explicit TCustomCode(std::string FileName);
    virtual ~TCustomCode() = default;
    TCustomCode(const TCustomCode &) = delete;
    TCustomCode &operator=(const TCustomCode &) = delete;

    TCodeLines Lines; // the main program while traces are generated, the whole file after Finish
    std::string FileName;
    uint8_t Format = 0; // 0 compact words ("G01X%dY%d"), otherwise padded columns
    int Scale = 1000;   // output units per drawing unit
    double CurX = 0, CurY = 0;
    int TraceCount = 0; // traces whose start lines were written
    TTraceElement LastElement;
    int ContourCount = 0;
    int PassMode = 0; // 0 each trace whole in turn; 1, 2 the two passes of cutting all traces alike

    // Writes one trace; the frame writes nothing and answers True.
    virtual bool Generate(TTraceNode *Trace);
    // Reads the generator's options; the frame only resets its fields.
    virtual void LoadOptions(const std::string &OptionFile);
    void Reset();

    // Assembles the file and writes it when it holds a line. False when it could not be written;
    // an existing file then stays as it was.
    bool Finish();

    // Adds Text, untrimmed, unless it is empty or blanks only.
    static void AddLine(TCodeLines &List, std::string_view Text);
    // The program's blank line: three blanks.
    static void AddBlankLine(TCodeLines &List);

protected:
    // Turns the generated parts into the whole file in Lines; runs once, from Finish.
    virtual void Assemble() {}

private:
    bool finished_ = false;
};

class TGCode : public TCustomCode {
public:
    using TCustomCode::TCustomCode;

    int CutNumber = 0;    // cuts of the trace being written
    uint8_t CodeMode = 0; // 0 absolute, otherwise incremental
    // Micrometres of one thousandth of the drawing unit, as the program reader takes an integer
    // word: 25.4 for inches.
    double WordMicrons = 1.0;

    // A blank line, "M02", a blank line.
    bool Generate(TTraceNode *Trace) override;
    // "M02" and a blank line.
    void WriteEnd();

    // One motion line of Kind 0 (G92), 1 (G01), 2 (G01 with U, V), 3 (G02), 4 (G03), 5 (G00),
    // 6 (G00 with U, V) from (SX, SY) to (EX, EY); P5, P6 are an arc's centre or the start of the
    // upper path, P7, P8 the upper end. Integer words are Round(Scale x value), unless that moves
    // the value by more than half a micrometre (see WordMicrons): such a word is written as the
    // real form writes it. Any other kind gives an empty S.
    void WriteMove(uint8_t Kind, std::string &S, double SX, double SY, double EX, double EY, double P5 = 0,
                   double P6 = 0, double P7 = 0, double P8 = 0) const;
    // The same with real words: value x Scale / 1000, five decimals, a point as separator.
    void WriteMoveReal(uint8_t Kind, std::string &S, double SX, double SY, double EX, double EY,
                       double P5 = 0, double P6 = 0, double P7 = 0, double P8 = 0) const;
};
