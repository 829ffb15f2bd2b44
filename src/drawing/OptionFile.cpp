/*
 * Reads, copies and erases the option sections of traces, and writes and reads back the copy of
 * the options file that goes with a drawing. Functions that change the options open them through
 * OptionFileName(), edit the TIniFile object and finish with UpdateFile, whose result they return.
 * TTraceOptions settles at construction which section it reads. SaveOptCopy puts the whole options
 * file beside the drawing, optionally with a stamp for OptCopySavedWith to compare;
 * LoadOptSections later moves each trace's section from that copy to the trace's present slot.
 */
#include "drawing/OptionFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>

#include "drawing/DrawUnit.h"
#include "drawing/VexaGlobals.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

std::string TraceSectionName(int Index) {
    return Format("Trace_%d", Index);
}

void SplitKeyValue(std::string_view Line, std::string &Key, std::string &Value) {
    // Only the first '=' splits, so "A=b=c" gives "A" and "b=c".
    const size_t eq = Line.find('=');
    if (eq == std::string_view::npos) {
        Key.clear();
        Value = std::string(Line);
        return;
    }
    Key = std::string(Line.substr(0, eq));
    Value = std::string(Line.substr(eq + 1));
}

void CopyIniSection(const TIniFile &Source, std::string_view SourceSection, TIniFile &Dest,
                    std::string_view DestSection) {
    // Taken whole before writing, so that a copy within one file reads no line it wrote itself.
    const std::vector<std::string> lines = Source.ReadSectionValues(SourceSection);
    std::string key, value;
    for (const std::string &line : lines) {
        SplitKeyValue(line, key, value);
        // Skips lines without '=' and lines that begin with it, such as "=5": both come back with
        // an empty key.
        if (!key.empty())
            Dest.WriteString(DestSection, key, value);
    }
}

bool CopyTraceOption(int Source, int Destination) {
    TIniFile options(OptionFileName());
    const std::string source = Source == -1 ? std::string(TraceLastSection) : TraceSectionName(Source);
    CopyIniSection(options, source, options, TraceSectionName(Destination));
    return options.UpdateFile();
}

bool EraseTraceOptions(const TIntList &Indexes) {
    TIniFile options(OptionFileName());
    for (int i = 0; i < Indexes.Count(); ++i)
        options.EraseSection(TraceSectionName(Indexes.Get(i)));
    return options.UpdateFile();
}

// ---- Generator reads ----

namespace {

// A section that exists but holds no key counts like a missing one, so its trace falls back too.
bool holdsKeys(const TIniFile &ini, std::string_view section) {
    return !ini.ReadSection(section).empty();
}

} // namespace

TTraceOptions::TTraceOptions(const TIniFile &Options, int OptionIndex, bool InchMode)
    : options_(Options), own_(TraceSectionName(OptionIndex)), inchMode_(InchMode) {
    // The fallback is for the section as a whole: once the trace has one key of its own, its
    // missing keys read as their defaults, not from "Trace_Last".
    section_ = holdsKeys(options_, own_) ? own_ : std::string(TraceLastSection);
}

std::string TTraceOptions::ReadString(std::string_view Key, std::string_view Default) const {
    return options_.ReadString(section_, Key, Default);
}

int TTraceOptions::ReadInteger(std::string_view Key, int Default) const {
    return options_.ReadInteger(section_, Key, Default);
}

bool TTraceOptions::ReadBool(std::string_view Key, bool Default) const {
    return options_.ReadBool(section_, Key, Default);
}

double TTraceOptions::ReadFloat(std::string_view Key, double Default) const {
    return options_.ReadFloat(section_, Key, Default);
}

int TTraceOptions::ReadMicrons(std::string_view Key) const {
    if (!inchMode_)
        return ReadInteger(Key, 0);
    // Typed 0.01 inch gives 254 micrometres.
    const int64_t um = Round(ReadFloat(Key, 0.0) * 25400.0);
    // Clamping in 64 bits keeps the cast in range: 100000 inches make 2540000000, above INT_MAX,
    // and come back as 2147483647.
    return int(std::clamp<int64_t>(um, INT_MIN, INT_MAX));
}

double TTraceOptions::ReadNumberText(std::string_view Key) const {
    return StrToFloat(ReadString(Key, "0"));
}

bool TTraceOptions::CutJump() const {
    // Uses own_ where the other reads use section_, so a trace that fell back gets false even when
    // "Trace_Last" sets the key.
    return options_.ReadBool(own_, "CutJump", false);
}

// ---- The drawing's companion ----

bool OptCopySavedWith(const std::string &OptFile, std::string_view DrawingStamp) {
    const TIniFile companion(ResolvePath(OptFile));
    if (!companion.ValueExists(DrawingStampSection, "Stamp"))
        return true;
    return companion.ReadString(DrawingStampSection, "Stamp", "") == DrawingStamp;
}

bool TDraw::SaveOptCopy(const std::string &DrawingFile, std::string_view DrawingStamp) const {
    std::string bytes;
    // Cleared so that an error left by an earlier call is not reported as the cause; a failed read
    // that sets no errno is reported as ENOENT.
    errno = 0;
    if (!ReadFileBytes(OptionFileName(), bytes)) {
        ReportSaveFailure(OptionFileName(), errno ? errno : ENOENT);
        return false;
    }
    if (!DrawingStamp.empty()) {
        // Without this line end the section header would run on from an unfinished last line and
        // not be seen as a header.
        if (!bytes.empty() && bytes.back() != '\n')
            bytes += "\r\n";
        bytes += "[" + std::string(DrawingStampSection) + "]\r\nStamp=" + std::string(DrawingStamp) + "\r\n";
    }
    return WriteFileAtomic(ResolvePath(ChangeFileExt(DrawingFile, ".OPT")), bytes);
}

bool TDraw::LoadOptSections(const std::string &OptFile) {
    const std::string path = ResolvePath(OptFile);
    if (!FileExists(path))
        return false;
    const TIniFile companion(path);
    // Must come before the loop, which would otherwise erase the section of every trace and have
    // nothing to put back.
    if (companion.Unreadable())
        return false;
    TIniFile options(OptionFileName());
    // Each trace takes the section it was saved with, under the slot it holds now: the code
    // command reads the section of the current slot.
    for (int i = 0; i < Graph.Count(); ++i) {
        TGraphNode *node = Graph.GetNode(i);
        TTraceNode *trace = node && node->Tag == 'T' ? Graph.GetTrace(i) : nullptr;
        if (!trace)
            continue;
        const std::string slot = TraceSectionName(i);
        // Erased first because CopyIniSection leaves keys that only the destination holds.
        options.EraseSection(slot);
        // A trace saved with OptionIndex 5 and now in slot 2 gets the companion's "Trace_5" as
        // "Trace_2". Reading from the companion, a separate object, means an erased slot is never
        // one that a later trace still has to read.
        CopyIniSection(companion, TraceSectionName(trace->OptionIndex), options, slot);
        trace->OptionIndex = i;
    }
    return options.UpdateFile();
}
