/*
 * Turns traces into a wire-cutting program of ISO words, and runs the command that does so for a
 * list of selected traces. Three line lists grow side by side: FrontLines for the head and the E
 * and H tables, Lines for the main program with its M98 calls, SubLines for the sub-programs those
 * calls name. The tables, SubNumber and the wire position live in the generator and carry over
 * from trace to trace, so one object has to see the whole job. Options are loaded first, Generate
 * then runs trace by trace, and Finish joins the three lists and writes the file.
 */
#include "drawing/CodeGenTrv3.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "drawing/DrawUnit.h"
#include "machine/Global.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

namespace {

constexpr double LineEps = 0.0001;   // a line no longer than this in |dx| + |dy| writes nothing
constexpr double StartEps = 0.00001; // an upper end this close to the start lies on it
// Cut counts are read as bytes; higher values are held, not wrapped.
constexpr int MaxCutNumber = 255;

const char *const EparHeader = "(     W_Sp   I_Max   Pul_On    P_Ratio   Voltage   Auxiliary  Speed)";

// The tables are searched by value and the position found gives the word its number, so entries
// may be appended but not removed or reordered once a call has been written.
int indexOf(const std::vector<std::string> &list, const std::string &text) {
    auto it = std::find(list.begin(), list.end(), text);
    return it == list.end() ? -1 : int(it - list.begin());
}

int indexOf(const std::vector<int> &list, int value) {
    auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : int(it - list.begin());
}

// The taper direction of a text exchanged: "G51" becomes "G52" and back, at the first digit of
// the direction.
std::string exchangeTaper(std::string text) {
    // The first digit found is the one in the G word because the text starts with it: "G51 A1500"
    // becomes "G52 A1500" and the angle's own 1 stays. A text with neither code comes back
    // unchanged.
    if (text.find("G51") != std::string::npos) {
        if (size_t at = text.find('1'); at != std::string::npos)
            text[at] = '2';
    } else if (text.find("G52") != std::string::npos) {
        if (size_t at = text.find('2'); at != std::string::npos)
            text[at] = '1';
    }
    return text;
}

} // namespace

TTrv3Code::TTrv3Code(std::string FileName) : TGCode(std::move(FileName)) {}

// The option view is built from the ini object, so it is dropped before that object is replaced;
// Generate builds a new one for each trace. The wire position, the tables and the trace count are
// left as they are.
void TTrv3Code::LoadOptions(const std::string &OptionFile) {
    options_.reset();
    Options = std::make_unique<TIniFile>(OptionFile);
    Scale = Options->ReadInteger(CodeOptionSection, "Scale", 1000);
    Format = uint8_t(Options->ReadInteger(CodeOptionSection, "Format", 0));
}

// Gives the position of the line in the list, whether it was there before or has just been added,
// and -1 for a blank text, which is not stored.
int TTrv3Code::AddUniqueLine(TCodeLines &List, const std::string &Text) {
    if (Trim(Text).empty())
        return -1;
    if (int at = indexOf(List, Text); at >= 0)
        return at;
    List.push_back(Text);
    return int(List.size()) - 1;
}

// The first six characters are cut off before texts are compared or written, so two entries that
// differ only there share one E number. A text of six characters or fewer counts as empty.
std::string TTrv3Code::EparDataText(const std::string &Text) {
    return Text.size() > 6 ? Text.substr(6) : std::string();
}

std::string TTrv3Code::Move(uint8_t Kind, double SX, double SY, double EX, double EY, double P5, double P6,
                            double P7, double P8) const {
    std::string s;
    if (FloatValue)
        WriteMoveReal(Kind, s, SX, SY, EX, EY, P5, P6, P7, P8);
    else
        WriteMove(Kind, s, SX, SY, EX, EY, P5, P6, P7, P8);
    return s;
}

// ---- File assembly ----

void TTrv3Code::Assemble() {
    // Offsets are packed four to a line, the H number being the table position plus one: five
    // offsets give one full line and a second line with H005 alone. In inch mode the table holds
    // hundred-thousandths, so 390 is printed as 0.00390.
    std::string line;
    int items = 0;
    for (size_t k = 0; k < Offsets.size(); ++k) {
        const int v = Offsets[k];
        line +=
            InchMode ? ::Format("H00%d=%.5f", int(k + 1), v / 100000.0) : ::Format("H00%d=%d", int(k + 1), v);
        line += ' ';
        if (++items == 4) {
            FrontLines.push_back(line);
            line.clear();
            items = 0;
        }
    }
    if (items > 0)
        FrontLines.push_back(line);
    // The end code has to join the main program before the lists are put together, because the
    // sub-programs follow it in the file.
    WriteEnd();
    FrontLines.insert(FrontLines.end(), Lines.begin(), Lines.end());
    FrontLines.insert(FrontLines.end(), SubLines.begin(), SubLines.end());
    Lines = FrontLines;
}

// ---- One trace ----

bool TTrv3Code::Generate(TTraceNode *Trace) {
    // A null trace writes nothing and leaves the generator's state untouched.
    if (!Trace)
        return false;
    // Without a loaded option file an ini object with an empty name stands in, so that the reads
    // below have something to read from and can fall back to their defaults.
    if (!Options)
        Options = std::make_unique<TIniFile>(std::string());
    // Every read through Opt() from here on is for this trace's OptionIndex, so this must come
    // before the first helper that reads an option.
    options_.emplace(*Options, Trace->OptionIndex, InchMode != 0);
    side_ = Trace->Offset;
    WordMicrons = InchMode ? 25.4 : 1.0;

    // The order matters: this call sets CutNumber, which the offset collection loops over, and
    // both fill the tables that HWord and EWord search while the passes are written.
    WriteHeadAndEpars();
    CollectOffsets();
    ReadCodeOptions();
    double x = 0, y = 0;
    Trace->GetStartPoint(x, y);
    TTraceNode split;
    // Only style 0 cuts the finishing part separately; the other styles walk the trace undivided.
    const bool parts = Opt().ReadInteger("CodeStyle", 0) == 0 && SplitFinishingPart(*Trace, split);
    if (parts && PassMode == 2) {
        // The second run goes on from where cut 1 of the first part left the wire, not from the
        // trace's start: its next pass comes back that way.
        TPassWalk walk(split.MainList, 1, true);
        TTraceElement e;
        while (walk.Next(e))
            if (e.CutKind == 2)
                x = e.Ex, y = e.Ey;
    }
    if (TraceCount == 0)
        WriteFirstStart(x, y);
    else
        WriteNextStart(x, y);
    ++TraceCount;
    // A trace that writes no cut-out leaves the wire at its start.
    LastElement = TTraceElement{};
    LastElement.Ex = LastElement.Su = LastElement.Eu = x;
    LastElement.Ey = LastElement.Sv = LastElement.Ev = y;

    switch (Opt().ReadInteger("CodeStyle", 0)) {
    case 0: {
        // Each part with every cut in turn: the first part while the finishing part still holds
        // the slug, then the finishing part, each cut starting where the one before it ended.
        // Cutting all traces alike, the first run cuts only the first part's cut 1, so that no
        // slug drops before its trim cuts; the second run cuts the rest.
        if (parts) {
            WriteNormalStyle(split);
            if (PassMode != 1)
                WriteSecondListCuts(split);
        } else {
            WriteNormalStyle(*Trace);
            if (PassMode != 1 && (Opt().ReadBool("Last", false) || Trace->Partitioned))
                WriteRemainCut(*Trace);
        }
        AddBlankLine(Lines);
        break;
    }
    case 1:
        WriteScraplessStyle(*Trace);
        break;
    case 2:
        WriteBlankingDieStyle(*Trace);
        break;
    default:
        break;
    }
    // The next trace's start line sets out from here, and in incremental mode its words are
    // differences from this point, so it must be where the wire really stopped.
    CurX = LastElement.Ex;
    CurY = LastElement.Ey;
    if (Opt().ReadBool("BackToStart", false)) {
        // The return is drawn from LastElement, so it has to follow the style's passes; the
        // carried position then becomes the trace's start.
        WriteReturn(x, y);
        CurX = x;
        CurY = y;
    }
    return true;
}

void TTrv3Code::WriteHeadAndEpars() {
    AddUniqueLine(FrontLines, Opt().ReadString("Head", ""));
    if (TraceCount == 0)
        AddLine(FrontLines, EparHeader);
    // CutNumber is set here for the whole trace; with 0 no E or H entry is made.
    CutNumber = std::clamp(Opt().ReadInteger("CutNumber", 0), 0, MaxCutNumber);
    // Cuts with equal data share an entry: data A, B, A over three cuts gives E001 and E002, and
    // the third cut is later called with E001. The table is kept between traces, so numbers
    // already used in calls stay valid.
    for (int n = 1; n <= CutNumber; ++n) {
        const std::string d = EparDataText(Opt().ReadString(::Format("EPar%dData", n), ""));
        if (indexOf(EparTexts, d) >= 0)
            continue;
        EparTexts.push_back(d);
        AddUniqueLine(FrontLines, ::Format("E%0.3d= ", int(EparTexts.size())) + d);
    }
}

void TTrv3Code::CollectOffsets() {
    for (int n = 1; n <= CutNumber; ++n) {
        const int v = OffsetUnits(n);
        if (indexOf(Offsets, v) < 0)
            Offsets.push_back(v);
    }
}

void TTrv3Code::ReadCodeOptions() {
    FloatValue = Opt().ReadBool("FloatValue", false);
    CodeMode = Opt().ReadInteger("CodeMode", 0) != 0;
    M01Pause = Opt().ReadBool("IsM01Pause", false);
}

// ---- Start and return lines ----

void TTrv3Code::WriteFirstStart(double X, double Y) {
    // The G92 line is measured from 0, 0, so its words are the plain start coordinates in absolute
    // and incremental mode alike, and it can stand before the G90 or G91.
    AddBlankLine(Lines);
    AddLine(Lines, ::Format("; Number : %d", TraceCount + 1));
    AddLine(Lines, Move(0, 0, 0, X, Y));
    AddLine(Lines, CodeMode == 0 ? "G90" : "G91");
    CurX = X;
    CurY = Y;
}

void TTrv3Code::WriteNextStart(double X, double Y) {
    AddBlankLine(Lines);
    AddLine(Lines, ::Format("; Number : %d", TraceCount + 1));
    AddBlankLine(Lines);
    // The mode is written again for each trace, since CodeMode is read per trace, and it comes
    // before the move whose words depend on it. The move is a G01 when the jump is cut and a G00
    // otherwise.
    AddLine(Lines, CodeMode == 0 ? "G90" : "G91");
    AddLine(Lines, Move(Opt().CutJump() ? 1 : 5, CurX, CurY, X, Y));
    CurX = X;
    CurY = Y;
}

void TTrv3Code::WriteReturn(double X, double Y) {
    // A plain last element needs one line home. After a tapered one the lower and upper wire ends
    // may lie apart, so each path gets its own move, joined by a colon between G141 and G140.
    const TTraceElement &e = LastElement;
    if (!IsTaperElement(e)) {
        AddLine(Lines, Move(1, e.Ex, e.Ey, X, Y));
        return;
    }
    auto away = [](double ax, double ay, double bx, double by) {
        return std::fabs(ax - bx) > StartEps || std::fabs(ay - by) > StartEps;
    };
    if (away(e.Eu, e.Ev, X, Y)) {
        AddLine(Lines, "G141");
        AddLine(Lines, Move(1, e.Ex, e.Ey, X, Y) + ":" + Move(1, e.Eu, e.Ev, X, Y));
        AddLine(Lines, "G140");
        return;
    }
    AddLine(Lines, "G140");
    // The upper path is home already; the lower one may still have a way to go.
    if (away(e.Ex, e.Ey, X, Y))
        AddLine(Lines, Move(1, e.Ex, e.Ey, X, Y));
}

// ---- Element texts and codes ----

std::string TTrv3Code::ElementLine(const TTraceElement &Elem) const {
    // Kinds with two paths give the lower and the upper move joined by a colon. Special points
    // give codes, some of two lines held in one string with a line break inside. A line too short
    // to move the wire gives an empty text, which AddLine then drops; arcs are not tested this
    // way, as a full circle ends where it starts.
    const TTraceElement &e = Elem;
    auto lowerArc = [&](uint8_t sense) {
        return Move(sense == 2 ? 3 : 4, e.Sx, e.Sy, e.Ex, e.Ey, e.Cx, e.Cy);
    };
    auto upperArc = [&] { return Move(e.UVKind == 2 ? 3 : 4, e.Su, e.Sv, e.Eu, e.Ev, e.Cu, e.Cv); };
    auto lowerLine = [&] { return Move(1, e.Sx, e.Sy, e.Ex, e.Ey); };
    auto upperLine = [&] { return Move(1, e.Su, e.Sv, e.Eu, e.Ev); };
    switch (e.Kind) {
    case tkLine:
        if (std::fabs(e.Ex - e.Sx) + std::fabs(e.Ey - e.Sy) <= LineEps)
            return {};
        return lowerLine();
    case tkArcCW:
        return lowerArc(2);
    case tkArcCCW:
        return lowerArc(3);
    case tkLineLine:
        return lowerLine() + ":" + upperLine();
    case tkLineArc:
        return lowerLine() + ":" + upperArc();
    case tkArcLine:
        return lowerArc(e.XYSense) + ":" + upperLine();
    case tkArcArc:
        return lowerArc(e.XYSense) + ":" + upperArc();
    case tkEparPoint:
        // For special points Sx is no coordinate: here it is the E number, for a pause the dwell
        // value with 0 meaning a stop, and for a taper the angle.
        return ::Format("E%.3d", Round(e.Sx));
    case tkClearAngle:
        switch (Round(e.Sx)) {
        case 0:
            return "G30";
        case 1:
            return "G31";
        default:
            return "G30\r\nG31";
        }
    case tkPausePoint:
        if (Round(e.Sx) == 0)
            return PauseLine();
        return ::Format("G04 F%d", Round(e.Sx));
    case tkTaperOff:
        return "G36\r\nG50";
    case tkTaperLeft:
    case tkTaperRight: {
        // The angle is written in thousandths of a degree: 1.5 gives "A1500".
        std::string s = ::Format(e.Kind == tkTaperLeft ? "G51 A%d" : "G52 A%d", RoundEx(e.Sx * 1000.0));
        if (e.XYSense == 1)
            s += "\r\n" + SameRadiusCode(true, e.Sy);
        return s;
    }
    default:
        return {};
    }
}

std::string TTrv3Code::CompensationCode(int Cut, int Side, bool Second) const {
    // Odd cuts run the main list forward and even cuts backward, so the side changes with the cut:
    // Side 41 gives G41 for cut 1 and G42 for cut 2. On the second list an even CutNumber makes
    // cut 1 the backward one, which turns the rule round: with four cuts and Side 41 its cut 1
    // gets G42. A Side other than 41 is taken as the right-hand one.
    bool keep = Cut % 2 == 1;
    if (Second && CutNumber % 2 == 0)
        keep = !keep;
    const bool left = Side == 41;
    return (left == keep) ? "G41" : "G42";
}

std::string TTrv3Code::TaperCode(int Cut, int Taper, double Degree, bool Second) const {
    if (Taper != tkTaperLeft && Taper != tkTaperRight)
        return {};
    // Follows the same parity rule as CompensationCode, and the two must stay in step, since
    // travelling backward swaps the taper direction along with the wire's side. The taper constant
    // itself is printed as the G number.
    bool same = Cut % 2 == 1;
    if (Second && CutNumber % 2 == 0)
        same = !same;
    const int code = same ? Taper : (Taper == tkTaperLeft ? tkTaperRight : tkTaperLeft);
    return ::Format("G%d A%.3f", code, Degree);
}

std::string TTrv3Code::SameRadiusCode(bool On, double R) const {
    if (!On)
        return "G36";
    // A radius of zero or less gives a bare G37. With Scale 1000 a radius of 0.2 is written as
    // G37B200 in integer words and as G37B0.20000 in real words.
    if (R <= 0)
        return "G37";
    // In the unit of the coordinate words: the check reads a B with a point as inches.
    if (FloatValue)
        return ::Format("G37B%.5f", R * (Scale / 1000.0));
    return "G37B" + IntegerWordText(R, Scale, WordMicrons, false);
}

// ---- Taper states ----

void TTrv3Code::ResetTaperStates(bool Forward) {
    // The forward pass records a starting state and then one state for each taper point. A
    // backward pass starts at the last but one, so a forward pass over the same list must have run
    // before it.
    if (Forward) {
        taperStates_.assign(1, TTaperState{});
        taperCursor_ = 0;
    } else {
        taperCursor_ = int(taperStates_.size()) - 2;
    }
}

void TTrv3Code::TrackTaperState(TTraceElement &Elem, bool Forward) {
    if (Elem.Kind < tkTaperOff || Elem.Kind > tkTaperRight)
        return;
    // With states S0, S1, S2 recorded, the backward walk meets the point of S2 first and must go
    // over to S1, then meets the point of S1 and goes over to S0.
    if (Forward) {
        taperStates_.push_back({Elem.Kind, Elem.Sx, Elem.Sy, Elem.XYSense, Elem.Ex, Elem.Ey});
        return;
    }
    // Backwards each point switches to the state before it, mirrored.
    TTaperState s;
    // If the recorded states run out, the default state is used.
    if (taperCursor_ >= 0 && taperCursor_ < int(taperStates_.size()))
        s = taperStates_[size_t(taperCursor_)];
    --taperCursor_;
    Elem.Kind = s.Kind == tkTaperLeft ? tkTaperRight : s.Kind == tkTaperRight ? tkTaperLeft : tkTaperOff;
    Elem.Sx = s.Angle;
    Elem.Sy = s.Radius;
    Elem.XYSense = s.Flag;
    Elem.Ex = s.X;
    Elem.Ey = s.Y;
}

// ---- Passes ----

TPassWalk::TPassWalk(TTraceList &List, int Cut, bool Forward) : list_(List), cut_(Cut), forward_(Forward) {
    if (forward_)
        list_.First();
    else
        list_.Last();
}

// Yields the elements that belong to this cut, reversed when walking backward. Flag 2 keeps an
// element out of cut 1 and Flag 1 keeps it out of the later cuts; other flags belong to every cut.
bool TPassWalk::Next(TTraceElement &Elem) {
    TTraceElement read;
    while (list_.SeekElementBack()) {
        list_.GetElement(forward_, read);
        if (forward_)
            Elem = read;
        else
            ReverseTraceElement(read, Elem);
        // The cut line leads from the start point to the contour and is no part of a backward
        // pass, so reaching it ends the walk.
        if (!forward_ && Elem.CutKind == 3)
            return false;
        if ((cut_ == 1 && Elem.Flag == 2) || (cut_ > 1 && Elem.Flag == 1))
            continue;
        return true;
    }
    return false;
}

int TTrv3Code::OffsetUnits(int KeyCut) const {
    const std::string key = ::Format("Offset%d", KeyCut);
    if (!InchMode)
        return Opt().ReadMicrons(key);
    // The product is held within the range of int before narrowing, so a huge entry does not wrap
    // to another sign.
    const int64_t v = Round(Opt().ReadFloat(key, 0.0) * InchOffsetUnits);
    return int(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

// Finds the offset by value, so it gives a usable number only for cuts CollectOffsets has gone
// over; a value not in the table gives H000.
std::string TTrv3Code::HWord(int KeyCut) const {
    const int at = indexOf(Offsets, OffsetUnits(KeyCut));
    return ::Format("H00%d", at + 1);
}

// Data not found in the table falls back to the first entry, E001.
std::string TTrv3Code::EWord(int KeyCut) const {
    const int at = indexOf(EparTexts, EparDataText(Opt().ReadString(::Format("EPar%dData", KeyCut), "")));
    return ::Format("E%0.3d", at < 0 ? 1 : at + 1);
}

// Trim cuts have no path of their own: they reuse the latest pass of equal parity, since that one
// runs in the direction they need.
void TTrv3Code::RememberPass(int Cut, int FirstSub) {
    (Cut % 2 == 1 ? oddCutSub_ : evenCutSub_) = FirstSub;
}

// These codes follow the cut-in move inside the sub-program, so they apply from the contour on.
// The same-radius code is written only when the trace has a taper.
void TTrv3Code::WriteCutInCodes(int Cut, bool Second, bool WithTaper) {
    AddLine(SubLines, CompensationCode(Cut, side_, Second));
    const int taper = Opt().ReadInteger("Taper", tkTaperOff);
    if (taper == tkTaperOff)
        return;
    if (WithTaper)
        AddLine(SubLines, TaperCode(Cut, taper, Opt().ReadFloat("Degree", 0), Second));
    if (Opt().ReadBool("SameRadius", false))
        AddLine(SubLines, SameRadiusCode(true, Opt().ReadFloat("SameRadData", 0)));
}

// Taper and compensation are switched off before the way out, so that line is written between the
// two cancel codes and M99. G140 comes after the line because a tapered way out still needs its
// two paths.
void TTrv3Code::CloseSubProgram(const TTraceElement &CutOut, bool TaperSwitch) {
    AddLine(SubLines, "G50");
    AddLine(SubLines, "G40");
    AddLine(SubLines, ElementLine(CutOut));
    if (TaperSwitch)
        AddLine(SubLines, "G140");
    AddLine(SubLines, "M99");
    AddBlankLine(SubLines);
}

void TTrv3Code::WriteCutPass(TTraceNode &Trace, int Cut, bool Second, bool Forward) {
    TTraceList &list = Second ? Trace.SecondList : Trace.MainList;
    // The second run of cutting all traces alike calls cut 1 of the main list no more: the first
    // run did. The second list is cut only in the second run.
    const bool calls = !(PassMode == 2 && Cut == 1 && !Second);
    const bool clg00 = Opt().ReadBool("CLG00", false);
    const bool noClPause = Opt().ReadBool("NoCLPause", false);
    // Later cut-ins raise SubNumber, so the label of the first sub-program is kept here for the
    // trim calls.
    const int firstSub = SubNumber;
    int cutIns = 0;
    // A later sub-program of the pass that cuts nothing (in and out along its lead-in only, as traces
    // closed without remain by earlier versions have it) is taken back with its call and its pause.
    struct TPassStart {
        size_t SubLines = 0, MainLines = 0;
        int SubNumber = 0;
        TDoubleItem CutInStart, CutOutEnd;
        double CurX = 0, CurY = 0;
        TTraceElement LastElement;
        double X = 0, Y = 0; // where the wire came in
        bool Cuts = false;   // a contour element moves the wire
    } start;
    // Has to come before the walk: it clears the states for a forward pass and sets the read
    // position for a backward one.
    ResetTaperStates(Forward);
    TPassWalk walk(list, Cut, Forward);
    TTraceElement e;
    while (walk.Next(e)) {
        TrackTaperState(e, Forward);
        const bool taperElem = IsTaperElement(e);
        switch (e.CutKind) {
        case 3: // cut line, in the main program
            AddLine(Lines, Opt().ReadString("Epar1Num", ""));
            if (clg00)
                for (const char *s : {"M85", "T81", "T87"})
                    AddLine(Lines, s);
            if (taperElem)
                AddLine(Lines, "G141");
            AddLine(Lines, ElementLine(e));
            if (taperElem)
                AddLine(Lines, "G140");
            if (clg00)
                for (const char *s : {"M84", "T80", "T86"})
                    AddLine(Lines, s);
            if (noClPause)
                AddLine(Lines, PauseLine());
            AddBlankLine(Lines);
            break;
        case 0: { // cut-in line: opens a sub-program
            // The state is taken before the label is raised and before any line is added, so that
            // going back to it removes this sub-program completely and frees its number.
            start = {SubLines.size(), Lines.size(), SubNumber, CutInStart, CutOutEnd, CurX, CurY,
                     LastElement,     e.Sx,         e.Sy,      false};
            // A second cut-in of the pass gets a label of its own, so that no label is written twice.
            if (cutIns++ > 0)
                ++SubNumber;
            TaperLineCut = Cut;
            if (Cut == 1) {
                TaperLine.clear();
                CutInStart = {e.Sx, e.Sy, 0};
            }
            // When the calls are left out the sub-program is still written under its label,
            // because the trim calls of this run name it.
            if (calls) {
                AddLine(Lines, HWord(Cut));
                AddLine(Lines, EWord(Cut));
            }
            AddLine(SubLines, ::Format("N000%d", SubNumber));
            if (taperElem)
                AddLine(SubLines, "G141");
            AddLine(SubLines, ElementLine(e));
            WriteCutInCodes(Cut, Second, true);
            if (calls)
                AddLine(Lines, ::Format("M98 P000%d", SubNumber));
            break;
        }
        case 1: { // contour element or special point
            ++ContourCount;
            const std::string t = ElementLine(e);
            // Special points and lines too short to be written do not count as cutting.
            if (e.Kind >= tkLine && e.Kind <= tkArcArc && !t.empty())
                start.Cuts = true;
            // A taper point that opens the contour in cut 1 is remembered, so that cut 2 can start
            // with its direction exchanged. The marker is cleared after the first contour element,
            // so later elements cannot replace the text.
            if (TaperLineCut == 1) {
                if (ContourCount == 1 && (e.Kind == tkTaperLeft || e.Kind == tkTaperRight))
                    TaperLine = t;
                else
                    TaperLine.clear();
                TaperLineCut = 0;
            }
            if (Forward) {
                AddLine(SubLines, t);
            } else if (t == "G31" || t == "G30") {
                // Backward, the corner code arrives after the element it preceded in forward
                // order, so it is put in front of the line just written and also behind it.
                // Forward A, G31, B becomes G31, B, G31, A.
                SubLines.insert(SubLines.empty() ? SubLines.end() : SubLines.end() - 1, t);
                AddLine(SubLines, t);
            } else {
                if (TaperLineCut == 2 && !TaperLine.empty()) {
                    AddLine(SubLines, exchangeTaper(TaperLine));
                    TaperLineCut = 0;
                }
                AddLine(SubLines, t);
            }
            break;
        }
        case 2: // cut-out line: closes the sub-program
            if (Cut == 1)
                CutOutEnd = {e.Ex, e.Ey, 0};
            CloseSubProgram(e, taperElem);
            if (Cut == 1 && !Second && Opt().ReadBool("FirstCutPause", true))
                AddLine(Lines, PauseLine());
            AddBlankLine(Lines);
            // Marks where the wire rests once all cuts are done. Three cuts run forward, back,
            // forward and end at the exit of cut 1; four cuts end at the exit of cut 2. In the
            // first run of cutting all alike only cut 1 is made, so its exit counts.
            if ((CutNumber % 2 == 1 && Cut == 1) || (CutNumber % 2 == 0 && Cut == 2) || PassMode == 1) {
                CurX = e.Ex;
                CurY = e.Ey;
                LastElement = e;
            }
            // The first sub-program of a pass is kept even if it cuts nothing, since the trim
            // calls name it. A later one is removed only if nothing was cut and the wire came out
            // where it went in.
            if (cutIns > 1 && !start.Cuts &&
                std::fabs(e.Ex - start.X) + std::fabs(e.Ey - start.Y) <= LineEps) {
                SubLines.resize(start.SubLines);
                Lines.resize(start.MainLines);
                SubNumber = start.SubNumber;
                CutInStart = start.CutInStart;
                CutOutEnd = start.CutOutEnd;
                CurX = start.CurX;
                CurY = start.CurY;
                LastElement = start.LastElement;
                --cutIns;
            }
            break;
        default:
            break;
        }
    }
    RememberPass(Cut, firstSub);
}

// Calls an existing path with this cut's own offset and E number: cuts 3 and 5 call the odd pass,
// cuts 4 and 6 the even one. The pass must have been written before.
void TTrv3Code::WriteTrimCall(int KeyCut) {
    AddLine(Lines, HWord(KeyCut));
    AddLine(Lines, EWord(KeyCut));
    AddLine(Lines, ::Format("M98 P000%d", KeyCut % 2 == 1 ? oddCutSub_ : evenCutSub_));
}

void TTrv3Code::WriteNormalStyle(TTraceNode &Trace) {
    // The first run stops after cut 1. The second starts the loop below at cut 1 again, where
    // WriteCutPass writes the path for the trims but leaves out its calls.
    if (PassMode == 1) {
        WriteCutPass(Trace, 1, false, true);
        ++SubNumber;
        return;
    }
    for (int cut = 1; cut <= CutNumber; ++cut) {
        switch (cut) {
        case 1:
            // SubNumber moves on after each written pass, so the next pass gets a fresh label;
            // trim calls use no label and leave it alone.
            WriteCutPass(Trace, 1, false, true);
            ++SubNumber;
            break;
        case 2:
            WriteCutPass(Trace, 2, false, false);
            ++SubNumber;
            break;
        case 3:
            // A left width or a negative Width gives the third cut a pass of its own. That pass
            // then becomes the latest odd one, so cut 5 calls it instead of cut 1.
            if ((Opt().ReadBool("IsLeftCut", false) && Opt().ReadString("LeftCutWidth", "0") != "0") ||
                Opt().ReadNumberText("Width") < 0) {
                WriteFullPass(Trace, 3, false, true, true, 0);
                ++SubNumber;
            } else {
                WriteTrimCall(3);
            }
            if (CutNumber > 3)
                AddBlankLine(Lines);
            break;
        case 4:
            WriteTrimCall(4);
            if (CutNumber > 4)
                AddBlankLine(Lines);
            break;
        case 5:
            WriteTrimCall(5);
            AddBlankLine(Lines);
            break;
        case 6:
            WriteTrimCall(6);
            break;
        default:
            break;
        }
    }
}

// ---- The code command ----

bool TDraw::MakeCode(const TIntList &Traces, const std::string &FileName, const std::string &AppPath) {
    // One generator serves all selected traces and both runs, which keeps sub-program labels, E
    // and H numbers unique across the file.
    TTrv3Code code(FileName);
    code.InchMode = GetInchMode();
    code.LoadOptions(ResolvePath(AppPath + "System\\Option.ini"));
    // An index that names no node, or a node of another kind, gives null and is passed over by the
    // loops below.
    auto traceAt = [&](int index) -> TTraceNode * {
        TGraphNode *node = Graph.GetNode(index);
        return node && node->Tag == 'T' ? Graph.GetTrace(index) : nullptr;
    };
    if (Traces.Count() > 1) {
        // The question is asked only when no selected trace has a TraceParam above zero; otherwise
        // each trace is cut whole in turn.
        bool remain = false;
        for (int i = 0; i < Traces.Count() && !remain; ++i)
            if (TTraceNode *t = traceAt(Traces.Get(i)))
                remain = t->TraceParam > 0;
        if (!remain)
            code.PassMode = Dialogs().AskYesNo("M-trace cut，\"YES\"Normal cut，\"NO\"Cut all the same",
                                               TDrawDialogs::TIcon::Confirmation)
                                ? 0
                                : 1;
    }
    bool answer = false;
    auto generateAll = [&] {
        for (int i = 0; i < Traces.Count(); ++i)
            if (TTraceNode *t = traceAt(Traces.Get(i))) {
                // The index doubles as the key to the trace's options, so it must be set before
                // Generate reads them.
                t->OptionIndex = Traces.Get(i);
                answer = code.Generate(t);
            }
    };
    generateAll();
    if (code.PassMode == 1) {
        // The second run appends to the same lists. The trace count goes on as well, so two traces
        // cut alike are headed Number 1 to 4.
        code.PassMode = 2;
        generateAll();
    }
    const bool written = code.Finish();
    // The answer stays False when no index named a trace, and a failed write turns it False too.
    return answer && written;
}
