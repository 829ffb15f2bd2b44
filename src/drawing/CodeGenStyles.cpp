// Bodies of the ISO generator besides the normal style: the cut of the remained support or the
// trace's second list, the single remain line, the full pass (the third cut of the normal style and
// the passes of the blanking-die style), and the scrapless and blanking-die styles.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "drawing/CodeGenTrv3.h"
#include "platform/SysUtils.h"

namespace {

bool holdsElement(const TTraceList &list) {
    for (int i = 0; i < list.Count(); ++i)
        if (IsHeadKind(list.Record(i).Kind))
            return true;
    return false;
}

TTraceElement lineElement(double sx, double sy, double ex, double ey) {
    TTraceElement e;
    e.Kind = tkLine;
    e.XYSense = 1;
    e.CutKind = 1;
    e.Sx = e.Su = sx;
    e.Sy = e.Sv = sy;
    e.Ex = e.Eu = ex;
    e.Ey = e.Ev = ey;
    return e;
}

int heldInt(int64_t value) {
    return int(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

bool TTrv3Code::SplitFinishingPart(const TTraceNode &Trace, TTraceNode &Split) {
    const TTraceList &list = Trace.MainList;
    if (holdsElement(Trace.SecondList))
        return false;
    // The finishing part begins with the first way back in after a way out.
    int at = -1;
    bool out = false;
    for (int i = 0; i < list.Count() && at < 0; ++i) {
        const TTraceRecord r = list.Record(i);
        if (!IsHeadKind(r.Kind))
            continue;
        if (r.CutKind == 2)
            out = true;
        else if (r.CutKind == 0 && out)
            at = i;
    }
    if (at < 0)
        return false;
    bool cuts = false;
    for (int i = at; i < list.Count(); ++i) {
        const TTraceRecord r = list.Record(i);
        if (IsHeadKind(r.Kind) && r.CutKind == 1 && std::fabs(r.C - r.A) + std::fabs(r.D - r.B) > 0.0001)
            cuts = true;
    }
    if (!cuts)
        return false;
    Split.Offset = Trace.Offset;
    Split.OptionIndex = Trace.OptionIndex;
    for (int i = 0; i < list.Count(); ++i) {
        TTraceRecord r = list.Record(i);
        if (i < at) {
            Split.MainList.AddRecord(r);
            continue;
        }
        // Its pieces belong to every cut now; special points keep the cuts they were set for.
        if (!IsSpecialKind(r.Kind))
            r.Flag = 0;
        Split.SecondList.AddRecord(r);
    }
    return true;
}

void TTrv3Code::WriteSecondListCuts(TTraceNode &Trace) {
    // Without a second path there is nothing to cut, and calls would name sub-programs never
    // written.
    if (!holdsElement(Trace.SecondList))
        return;
    if (CutNumber > 1)
        AddLine(Lines, PauseLine());
    const bool odd = CutNumber % 2 == 1;
    for (int cut = 1; cut <= CutNumber && cut <= 6; ++cut) {
        if (cut <= 2) {
            WriteCutPass(Trace, cut, true, (cut == 1) == odd);
            ++SubNumber;
        } else {
            WriteTrimCall(cut);
            AddBlankLine(Lines);
        }
    }
}

void TTrv3Code::WriteRemainCut(TTraceNode &Trace) {
    if (Opt().ReadBool("FinishCut", false) || Trace.Partitioned) {
        WriteSecondListCuts(Trace);
        return;
    }
    // The remain line closes the gap between the exit and the entry of cut 1.
    const bool odd = CutNumber % 2 == 1;
    const TDoubleItem &from = odd ? CutOutEnd : CutInStart;
    const TDoubleItem &to = odd ? CutInStart : CutOutEnd;
    TTraceElement remain = lineElement(from.X, from.Y, to.X, to.Y);
    CurX = to.X;
    CurY = to.Y;
    const std::string t = ElementLine(remain);
    if (!t.empty()) {
        if (CutNumber > 1)
            AddLine(Lines, PauseLine());
        AddLine(Lines, Opt().ReadString("Epar1Num", ""));
        AddLine(Lines, t);
        if (Opt().ReadBool("BackToStart", false) && !odd) {
            remain = lineElement(CutOutEnd.X, CutOutEnd.Y, CutInStart.X, CutInStart.Y);
            AddLine(Lines, ElementLine(remain));
            CurX = CutInStart.X;
            CurY = CutInStart.Y;
        }
    }
    LastElement = remain;
}

void TTrv3Code::WriteFullPass(TTraceNode &Trace, int Cut, bool WithCutLine, bool WithTaper, bool Forward,
                              int Shift) {
    const int key = Cut - Shift;
    // The second run of cutting all traces alike writes cut 1 again only for the wire's way in and
    // for the trim calls that name it: the first run called it already.
    const bool calls = !(PassMode == 2 && Cut == 1);
    const bool noClPause = Opt().ReadBool("NoCLPause", false);
    const int firstSub = SubNumber;
    int cutIns = 0;
    TPassWalk walk(Trace.MainList, Cut, Forward);
    TTraceElement e;
    while (walk.Next(e)) {
        switch (e.CutKind) {
        case 3: // cut line, in the main program
            if (WithCutLine) {
                AddLine(Lines, Opt().ReadString("Epar1Num", ""));
                AddLine(Lines, ElementLine(e));
                if (noClPause)
                    AddLine(Lines, PauseLine());
            }
            AddBlankLine(Lines);
            break;
        case 0: // cut-in line: opens a sub-program
            // Every further cut-in of the pass gets a label of its own.
            if (cutIns++ > 0)
                ++SubNumber;
            if (Cut == 1)
                CutInStart = {e.Sx, e.Sy, 0};
            if (calls) {
                AddLine(Lines, HWord(key));
                AddLine(Lines, EWord(key));
            }
            AddLine(SubLines, ::Format("N000%d", SubNumber));
            AddLine(SubLines, ElementLine(e));
            WriteCutInCodes(Cut, false, WithTaper);
            if (calls)
                AddLine(Lines, ::Format("M98 P000%d", SubNumber));
            break;
        case 1: // contour element or special point
            AddLine(SubLines, ElementLine(e));
            break;
        case 2: // cut-out line: closes the sub-program
            if (Cut == 1)
                CutOutEnd = {e.Ex, e.Ey, 0};
            CloseSubProgram(e, false);
            if (Cut == 1 && Opt().ReadBool("FirstCutPause", true))
                AddLine(Lines, PauseLine());
            AddBlankLine(Lines);
            CurX = e.Ex;
            CurY = e.Ey;
            LastElement = e;
            break;
        default:
            break;
        }
    }
    // Trim calls go by the key cut: they call the pass whose keys they share the parity of.
    RememberPass(key, firstSub);
}

void TTrv3Code::WriteStepCalls(int Length) {
    double step = Opt().ReadFloat("Step", 0.2);
    int64_t s = 0, o = 0;
    if (!InchMode) {
        step = std::max(step, 0.1);
        s = Round(double(Scale) * step);
        o = Opt().ReadInteger("Offset1", 0);
    } else {
        s = Round(step * 25400.0);
        o = Round(Opt().ReadFloat("Offset1", 0.0039) * 25400.0);
    }
    // No step to divide by: no step calls.
    if (s <= 0)
        return;
    const int64_t l = Length;
    const int64_t rest = l - o - s / 2;
    int64_t n = rest / s;
    if (rest % s != 0 && n == 0)
        n = 1;
    for (int64_t j = 1; j <= n; ++j) {
        const int um = heldInt(j == 1 ? l - o / 2 : l - j * s);
        const int d = InchMode ? heldInt(Round(um * (InchOffsetUnits / 25400.0))) : um;
        auto at = std::find(Offsets.begin(), Offsets.end(), d);
        if (at == Offsets.end())
            at = Offsets.insert(Offsets.end(), d);
        AddLine(Lines, ::Format("H00%d", int(at - Offsets.begin()) + 1));
        AddLine(Lines, ::Format("M98 P000%d", SubNumber));
    }
}

void TTrv3Code::WriteScraplessStyle(TTraceNode &Trace) {
    TTraceList &list = Trace.MainList;
    TDoubleItem p;
    TTraceElement e;
    bool open = false; // a sub-program has its label and no "M99" yet
    list.First();
    while (list.SeekElementBack()) {
        list.GetElement(true, e);
        switch (e.CutKind) {
        case 3: {
            p = {e.Sx, e.Sy, 0};
            AddLine(Lines, Opt().ReadString("Epar1Num", ""));
            AddBlankLine(Lines);
            AddLine(SubLines, ::Format("N000%d", SubNumber));
            AddLine(SubLines, ElementLine(e));
            AddLine(SubLines, CompensationCode(1, side_, false));
            open = true;
            const double units = InchMode ? 25400.0 : double(Scale);
            WriteStepCalls(heldInt(Round(TraceElementLength(e) * units)));
            AddBlankLine(Lines);
            break;
        }
        case 0:
            // The way in belongs to the path: without it the contour would start where the cut
            // line ends (and lie shifted in incremental words). A cut-in after a cut-out (the
            // finishing part) opens a sub-program of its own, as the calls below name it.
            if (!open)
                AddLine(SubLines, ::Format("N000%d", SubNumber));
            AddLine(SubLines, ElementLine(e));
            if (!open)
                AddLine(SubLines, CompensationCode(1, side_, false));
            open = true;
            for (int c = 1; c <= CutNumber; ++c) {
                AddLine(Lines, HWord(c));
                AddLine(Lines, EWord(c));
                AddLine(Lines, ::Format("M98 P000%d", SubNumber));
                AddBlankLine(Lines);
            }
            break;
        case 1:
            AddLine(SubLines, ElementLine(e));
            break;
        case 2:
            // Straight back to the start point.
            e.Ex = e.Eu = p.X;
            e.Ey = e.Ev = p.Y;
            AddLine(SubLines, "G40");
            AddLine(SubLines, ElementLine(e));
            AddLine(SubLines, "M99");
            open = false;
            ++SubNumber;
            LastElement = e;
            break;
        default:
            break;
        }
    }
}

void TTrv3Code::WriteBlankingDieStyle(TTraceNode &Trace) {
    const int v = Opt().ReadInteger("HoriNum", 0);
    const int t = Opt().ReadInteger("TaperNum", 0);
    const int mode = Opt().ReadInteger("CutDownMode", 0);
    if (mode != 0 && mode != 1)
        return;
    // The first group carries the cut line; the second continues the cut numbers and reads its
    // keys from 1 again.
    const int first = mode == 0 ? v : t, second = mode == 0 ? t : v;
    const bool firstTaper = mode == 1;
    const int shift = std::max(first, 0);
    auto group = [&](int count, int offset, bool withCutLine, bool withTaper, bool forward) {
        // Cutting all traces alike: the first run cuts every trace's cut 1, the second the rest.
        for (int i = 1; i <= count && i <= 6 && !(PassMode == 1 && offset + i > 1); ++i) {
            if (i <= 2) {
                WriteFullPass(Trace, offset + i, withCutLine, withTaper, i == 1 ? forward : !forward, offset);
                ++SubNumber;
            } else {
                // A trim cut goes by its key, the cut number within its group.
                WriteTrimCall(i);
                AddBlankLine(Lines);
                if (mode == 1)
                    AddBlankLine(Lines);
            }
        }
    };
    group(first, 0, true, firstTaper, true);
    group(second, shift, false, !firstTaper, shift % 2 == 0);
}
