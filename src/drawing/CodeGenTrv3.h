// The ISO program of the machine's own dialect, written trace by trace: head lines and the E
// table, the H table of offsets, the main program with one block per trace, "M02", and the
// sub-programs. Each cutting pass is a sub-program that the main program calls with the cut's H
// and E words; the trim cuts call the sub-programs of the first two passes again. Options are the
// trace's section of the options file. GUI thread only.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawing/CodeGen.h"
#include "drawing/OptionFile.h"
#include "geometry/DoubleList.h"

// The elements of one cutting pass over a list: forward from the first, or backward from the
// last with each element reversed, ending at the cut line; elements the pass's cut does not cut
// (Flag 2 in cut 1, Flag 1 in later cuts) are passed over.
class TPassWalk {
public:
    TPassWalk(TTraceList &List, int Cut, bool Forward);
    bool Next(TTraceElement &Elem);

private:
    TTraceList &list_;
    int cut_;
    bool forward_;
};

class TTrv3Code : public TGCode {
public:
    explicit TTrv3Code(std::string FileName);

    int SubNumber = 1;                  // the next sub-program's number
    std::vector<std::string> EparTexts; // distinct E data texts; position + 1 is the E number
    TCodeLines FrontLines;              // head lines and E table, then the H table
    TCodeLines SubLines;                // the sub-programs
    // Distinct offsets in the program's digits (micrometres, or in inch mode hundred-thousandths of
    // an inch, as the H table writes them); position + 1 is the H number.
    std::vector<int> Offsets;
    static constexpr double InchOffsetUnits = 100000.0; // units of Offsets an inch, in inch mode
    std::unique_ptr<TIniFile> Options;
    uint8_t FloatValue = 0;
    uint8_t M01Pause = 0;
    TDoubleItem CutInStart, CutOutEnd; // of cut 1, for the remain cut
    std::string TaperLine;             // a taper line of cut 1's start, remembered for cut 2
    int TaperLineCut = 0;              // the cut whose cut-in line was written last
    uint8_t InchMode = 0;

    // Opens the options file (the previous one is dropped) and reads Scale and Format of "Option".
    void LoadOptions(const std::string &OptionFile) override;
    // False for a nil trace.
    bool Generate(TTraceNode *Trace) override;

    // Element text by kind; two-line texts hold a CR LF pair. Empty for kinds that write nothing.
    std::string ElementLine(const TTraceElement &Elem) const;
    static bool IsTaperElement(const TTraceElement &Elem) { return Elem.Kind >= 4 && Elem.Kind <= 7; }
    // "G41"/"G42" of the cut: odd cuts keep Side (41, anything else counts as 42), even cuts take
    // the other; on the second list reversed once more when CutNumber is even.
    std::string CompensationCode(int Cut, int Side, bool Second) const;
    // "G51 A..."/"G52 A..." alternating with the cut like the side; empty for Taper 50 or others.
    std::string TaperCode(int Cut, int Taper, double Degree, bool Second) const;
    // "G36" when off, "G37" for R <= 0, else "G37B" with R in the form of the coordinate words.
    std::string SameRadiusCode(bool On, double R) const;
    // Adds a non-blank text unless an equal line is there; its index, -1 for a blank text.
    static int AddUniqueLine(TCodeLines &List, const std::string &Text);
    // The E data text from its seventh character on.
    static std::string EparDataText(const std::string &Text);

protected:
    void Assemble() override; // BuildTables

    // ---- Trace context ----
    const TTraceOptions &Opt() const { return *options_; }
    std::string Move(uint8_t Kind, double SX, double SY, double EX, double EY, double P5 = 0, double P6 = 0,
                     double P7 = 0, double P8 = 0) const;
    std::string PauseLine() const { return M01Pause ? "M01" : "M00"; }
    std::string HWord(int KeyCut) const;
    // The offset of KeyCut as Offsets holds it: the operator's value rounded only to the program's
    // digits, not through whole micrometres.
    int OffsetUnits(int KeyCut) const;
    std::string EWord(int KeyCut) const;
    // Notes the first sub-program of a pass of Cut, which the trim calls of its parity call.
    void RememberPass(int Cut, int FirstSub);

    void WriteHeadAndEpars();
    void CollectOffsets();
    void ReadCodeOptions();
    void WriteFirstStart(double X, double Y);
    void WriteNextStart(double X, double Y);
    void WriteReturn(double X, double Y);
    void ResetTaperStates(bool Forward);
    void TrackTaperState(TTraceElement &Elem, bool Forward);
    // After a pass's cut-in line: the side, and with a taper set the taper code (only WithTaper)
    // and the same-radius code.
    void WriteCutInCodes(int Cut, bool Second, bool WithTaper);
    // "G50", "G40", the cut-out line, "G140" with TaperSwitch, "M99" and a blank line.
    void CloseSubProgram(const TTraceElement &CutOut, bool TaperSwitch);
    void WriteCutPass(TTraceNode &Trace, int Cut, bool Second, bool Forward);
    // A trim cut's H and E words of KeyCut and a call of the first pass of KeyCut's parity.
    void WriteTrimCall(int KeyCut);
    void WriteNormalStyle(TTraceNode &Trace);

    // Bodies of the other code styles, the remain cut and the third cut as a pass of its own
    // (unit CodeGenStyles).
    void WriteRemainCut(TTraceNode &Trace);
    // The trace's second list cut with all cuts, continuing in the direction the main cuts ended.
    void WriteSecondListCuts(TTraceNode &Trace);
    // A trace that leaves its contour and comes back in (to the wire end after a partition point,
    // out of a remain) has a finishing part after its first way out. Split gets the part before
    // it as its main list and the finishing part, cut by every cut, as its second list. False
    // when there is no finishing part that cuts something, or the trace has a second list.
    static bool SplitFinishingPart(const TTraceNode &Trace, TTraceNode &Split);
    void WriteFullPass(TTraceNode &Trace, int Cut, bool WithCutLine, bool WithTaper, bool Forward, int Shift);
    void WriteScraplessStyle(TTraceNode &Trace);
    void WriteBlankingDieStyle(TTraceNode &Trace);
    // The scrapless style's calls of the open sub-program with offsets stepping out from the
    // cut line's Length (output units); none when the step rounds to 0 or below.
    void WriteStepCalls(int Length);

    std::optional<TTraceOptions> options_;
    uint8_t side_ = 42; // the trace's offset side
    int oddCutSub_ = 0, evenCutSub_ = 0;

private:
    struct TTaperState {
        uint8_t Kind = tkTaperOff;
        double Angle = 0, Radius = 0;
        uint8_t Flag = 0;
        double X = 0, Y = 0;
    };
    std::vector<TTaperState> taperStates_;
    int taperCursor_ = -1;
};
