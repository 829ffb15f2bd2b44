#include "drawing/CodeGen.h"

#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <cmath>

TCustomCode::TCustomCode(std::string FileName) : FileName(std::move(FileName)) {
    Reset();
}

void TCustomCode::Reset() {
    Format = 0;
    Scale = 1000;
    CurX = CurY = 0;
    TraceCount = 0;
    PassMode = 0;
    ContourCount = 0;
}

bool TCustomCode::Generate(TTraceNode *) {
    return true;
}

void TCustomCode::LoadOptions(const std::string &) {
    Reset();
}

bool TCustomCode::Finish() {
    if (!finished_) {
        finished_ = true;
        Assemble();
    }
    if (Lines.empty())
        return true;
    std::string text;
    for (const std::string &line : Lines) {
        text += line;
        text += "\r\n";
    }
    return WriteFileAtomic(ResolvePath(FileName), text);
}

void TCustomCode::AddLine(TCodeLines &List, std::string_view Text) {
    if (!Trim(Text).empty())
        List.emplace_back(Text);
}

void TCustomCode::AddBlankLine(TCodeLines &List) {
    List.emplace_back("   ");
}

// ---- TGCode ----

bool TGCode::Generate(TTraceNode *) {
    AddBlankLine(Lines);
    AddLine(Lines, "M02");
    AddBlankLine(Lines);
    return true;
}

void TGCode::WriteEnd() {
    AddLine(Lines, "M02");
    AddBlankLine(Lines);
}

namespace {

// An integer word may move a value by this much; more, and the word gets a point.
constexpr double MaxWordShiftUm = 0.5;

// Word letters and compact forms by kind; the padded forms put a blank before each word.
struct TMoveForm {
    const char *Code;
    const char *Words; // letters of the words after X, Y: "", "UV" or "IJ"
};

const TMoveForm *moveForm(uint8_t kind) {
    static const TMoveForm forms[] = {
        {"G92", ""}, {"G01", ""}, {"G01", "UV"}, {"G02", "IJ"}, {"G03", "IJ"}, {"G00", ""}, {"G00", "UV"},
    };
    return kind < std::size(forms) ? &forms[kind] : nullptr;
}

// Words in the order X, Y and the pair; incremental modes give differences.
void moveValues(uint8_t kind, bool incremental, double sx, double sy, double ex, double ey, double p5,
                double p6, double p7, double p8, double out[4]) {
    out[0] = incremental ? ex - sx : ex;
    out[1] = incremental ? ey - sy : ey;
    if (kind == 3 || kind == 4) {
        // The centre relative to the start point in both modes.
        out[2] = p5 - sx;
        out[3] = p6 - sy;
    } else {
        out[2] = incremental ? p7 - p5 : p7;
        out[3] = incremental ? p8 - p6 : p8;
    }
}

template <class Word>
std::string moveText(const TMoveForm &form, bool padded, const double values[4], Word word) {
    const char *sep = padded ? " " : "";
    std::string s = form.Code;
    s += sep;
    s += 'X';
    s += word(values[0]);
    s += sep;
    s += 'Y';
    s += word(values[1]);
    if (form.Words[0]) {
        s += sep;
        s += form.Words[0];
        s += word(values[2]);
        s += sep;
        s += form.Words[1];
        s += word(values[3]);
    }
    return s;
}

// Integer words Round(scale x value), or real words value x scale / 1000. An integer word that
// would move its value by more than half a micrometre (wordUm micrometres a unit) is written with
// a point instead, which the program reader takes in the same program.
std::string moveLine(uint8_t kind, bool real, bool padded, bool incremental, int scale, double wordUm,
                     double sx, double sy, double ex, double ey, double p5, double p6, double p7, double p8) {
    const TMoveForm *form = moveForm(kind);
    if (!form)
        return {};
    double v[4];
    moveValues(kind, incremental, sx, sy, ex, ey, p5, p6, p7, p8, v);
    if (real) {
        const double factor = scale / 1000.0;
        return moveText(*form, padded, v,
                        [&](double value) { return Format(padded ? "%10.5f" : "%.5f", value * factor); });
    }
    return moveText(*form, padded, v,
                    [&](double value) { return IntegerWordText(value, scale, wordUm, padded); });
}

} // namespace

std::string IntegerWordText(double Value, int Scale, double WordUm, bool Padded) {
    const double x = Scale * Value;
    const int64_t n = Round(x);
    if (std::fabs(double(n) - x) * WordUm > MaxWordShiftUm)
        return Format(Padded ? "%8.5f" : "%.5f", x / 1000.0);
    return Format(Padded ? "%8d" : "%d", n);
}

void TGCode::WriteMove(uint8_t Kind, std::string &S, double SX, double SY, double EX, double EY, double P5,
                       double P6, double P7, double P8) const {
    S = moveLine(Kind, false, Format != 0, CodeMode != 0, Scale, WordMicrons, SX, SY, EX, EY, P5, P6, P7, P8);
}

void TGCode::WriteMoveReal(uint8_t Kind, std::string &S, double SX, double SY, double EX, double EY,
                           double P5, double P6, double P7, double P8) const {
    S = moveLine(Kind, true, Format != 0, CodeMode != 0, Scale, WordMicrons, SX, SY, EX, EY, P5, P6, P7, P8);
}
