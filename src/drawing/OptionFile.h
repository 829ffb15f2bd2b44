// The trace options file "System\Option.ini" under the program folder: one section of cutting
// options per trace ("Trace_<OptionIndex>"), "Trace_Last" for the options last set on the
// trace-parameter page, and "Option" for the code generator. Here are the generator's reads of a
// trace's section, and copying and erasing sections; the ".OPT" companion of a drawing is written
// and read back by TDraw (SaveOptCopy, LoadOptSections). Names compare without regard to case.
// GUI thread only. Nothing here raises: a missing file, section or key reads as its default.
#pragma once

#include <string>
#include <string_view>

#include "geometry/DoubleList.h"
#include "platform/IniFile.h"

inline constexpr std::string_view TraceLastSection = "Trace_Last";
inline constexpr std::string_view CodeOptionSection = "Option";
// In a drawing's ".OPT" companion only: "Stamp", the ContentStamp of the drawing file saved with it.
inline constexpr std::string_view DrawingStampSection = "Drawing";

// "Trace_<Index>".
std::string TraceSectionName(int Index);

// False when the companion names a drawing file of another save (the drawing and its companion are
// two files, each replaced whole: a save killed between the two leaves a mixed pair). A companion
// without a stamp (an older save) or one that cannot be read answers true.
bool OptCopySavedWith(const std::string &OptFile, std::string_view DrawingStamp);

// Key is the text before the first '=', Value the text after it; a line without '=' gives an
// empty Key and the whole line as Value.
void SplitKeyValue(std::string_view Line, std::string &Key, std::string &Value);

// Every key of a section of Source written into a section of Dest (not erased first: keys only
// Dest holds keep their values). Source and Dest may be one object.
void CopyIniSection(const TIniFile &Source, std::string_view SourceSection, TIniFile &Dest,
                    std::string_view DestSection);

// Copies "Trace_Last" (Source -1) or "Trace_<Source>" into "Trace_<Destination>" of the options
// file. False when the file could not be written (it then stays as it was).
bool CopyTraceOption(int Source, int Destination);
// Erases "Trace_<i>" of every listed index. False when the file could not be written.
bool EraseTraceOptions(const TIntList &Indexes);

// The options of one trace as the code generator reads them: from "Trace_<OptionIndex>" when
// that section holds at least one key, else from "Trace_Last". The file object is not owned and
// must outlive the reader.
class TTraceOptions {
public:
    TTraceOptions(const TIniFile &Options, int OptionIndex, bool InchMode);
    TTraceOptions(TIniFile &&, int, bool) = delete;

    const std::string &Section() const { return section_; }
    std::string ReadString(std::string_view Key, std::string_view Default) const;
    int ReadInteger(std::string_view Key, int Default) const;
    bool ReadBool(std::string_view Key, bool Default) const;
    double ReadFloat(std::string_view Key, double Default) const;
    // A length of the page in micrometres: in inch mode a real number of inches times 25400,
    // rounded; otherwise an integer ("0.15" is then no integer and gives 0).
    int ReadMicrons(std::string_view Key) const;
    // A text that holds a number (default "0"); 0 when it is none.
    double ReadNumberText(std::string_view Key) const;
    // "Replace G00 with G01" comes from the trace's own section only.
    bool CutJump() const;

private:
    const TIniFile &options_;
    std::string own_;
    std::string section_;
    bool inchMode_;
};
