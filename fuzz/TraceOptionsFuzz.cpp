// Fuzz target: a drawing's ".OPT" companion read back into the options file, the options read the
// way the code generator reads them, and the traces generated as a program with those options.
// Input: the companion, "\n--\n", the options file.
// Invariants: every trace's section is the companion's section of its saved index, key for key
// (lines a profile file cannot hold left out);
// every trace ends on its own slot; the program is written and no sub-program label repeats.
#include "FuzzCheck.h"

#include "drawing/DrawUnit.h"
#include "drawing/OptionFile.h"
#include "drawing/VexaGlobals.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

const char *const Keys[] = {"Head",  "CutNumber", "Offset1", "EPar1Data", "CodeMode",   "FloatValue",
                            "Taper", "Degree",    "Width",   "Last",      "SameRadData"};

TTraceElement element(uint8_t kind, uint8_t cutKind, uint8_t flag, double sx, double sy, double ex,
                      double ey) {
    TTraceElement e;
    e.Kind = kind;
    e.XYSense = 1;
    e.CutKind = cutKind;
    e.Flag = flag;
    e.Sx = sx, e.Sy = sy, e.Ex = ex, e.Ey = ey;
    return e;
}

// A square with a cut line, a second entry, special points and a taper point.
void addSquare(TTraceNode &t, int at) {
    const double o = at * 3.0;
    t.AddElement(element(tkLine, 3, 0, o - 1, 0, o - 0.5, 0), false);
    t.AddElement(element(tkLine, 0, 0, o - 0.5, 0, o, 0), false);
    t.AddElement(element(tkTaperLeft, 1, 0, 1.5, 0, o, 0), false);
    t.AddElement(element(tkLine, 1, 0, o, 0, o, 1), false);
    t.AddElement(element(tkClearAngle, 1, 0, 2, 0, o, 1), false);
    t.AddElement(element(tkLine, 1, 2, o, 1, o + 1, 1), false);
    t.AddElement(element(tkPausePoint, 1, 1, 0, 0, o + 1, 1), false);
    t.AddElement(element(tkLine, 1, 0, o + 1, 1, o, 0), false);
    t.AddElement(element(tkLine, 2, 0, o, 0, o - 0.5, 0), false);
    t.AddElement(element(tkLine, 0, 1, o - 0.5, 0, o, 0), false);
    t.AddElement(element(tkLine, 2, 1, o, 0, o - 0.5, 0), false);
}

// The lines a profile file can hold: a lone CR read inside a line, or another control character
// but tab, cannot be written back.
std::vector<std::string> writable(std::vector<std::string> lines) {
    std::erase_if(lines, [](const std::string &l) { return !TIniFile::Writable(l); });
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    VexaAppPath = f.Path();
    std::string_view rest(reinterpret_cast<const char *>(data), size);
    const std::string_view companion = NextFuzzPart(rest);
    const std::string_view options = NextFuzzPart(rest);
    f.Write("a.OPT", companion);
    f.Write("system/Option.ini", options);

    TDraw draw;
    const int saved[] = {0, 1, 2, 5, -1};
    for (int index : saved) {
        auto t = std::make_unique<TTraceNode>();
        t->OptionIndex = index;
        t->Offset = uint8_t(41 + index % 2);
        addSquare(*t, index);
        draw.Graph.AddNode(std::move(t));
    }
    const bool loaded = draw.LoadOptSections(f.File("a.OPT"));

    const TIniFile before(f.File("a.OPT"));
    const TIniFile after(OptionFileName());
    for (int slot = 0; slot < draw.Graph.Count(); ++slot) {
        const TTraceNode *t = draw.Graph.GetTrace(slot);
        FUZZ_CHECK(t != nullptr);
        if (!loaded)
            continue;
        FUZZ_CHECK(t->OptionIndex == slot);
        FUZZ_CHECK(after.ReadSectionValues(TraceSectionName(slot)) ==
                   writable(before.ReadSectionValues(TraceSectionName(saved[slot]))));
        for (bool inch : {false, true}) {
            TTraceOptions o(after, slot, inch);
            for (const char *key : Keys) {
                (void)o.ReadString(key, "");
                (void)o.ReadInteger(key, 0);
                (void)o.ReadBool(key, false);
                (void)o.ReadFloat(key, 0.0);
                (void)o.ReadMicrons(key);
                (void)o.ReadNumberText(key);
            }
            (void)o.CutJump();
        }
    }
    // The options as they now stand go into a program.
    TIntList list;
    for (int slot = 0; slot < draw.Graph.Count(); ++slot)
        list.Add(slot);
    FUZZ_CHECK(draw.MakeCode(list, f.File("out.iso"), f.Path()));
    std::vector<std::string> lines;
    FUZZ_CHECK(LoadTextLines(f.File("out.iso"), lines));
    // The sub-programs follow the last "M02" (head and E texts come before it).
    size_t subs = lines.size();
    while (subs > 0 && lines[subs - 1] != "M02")
        --subs;
    FUZZ_CHECK(subs > 0);
    std::set<std::string> labels;
    for (size_t i = subs; i < lines.size(); ++i)
        if (lines[i].rfind("N000", 0) == 0)
            FUZZ_CHECK(labels.insert(lines[i]).second);
    f.Remove("out.iso");
    f.Remove("a.OPT");
    f.Remove("system/Option.ini");
    return 0;
}
