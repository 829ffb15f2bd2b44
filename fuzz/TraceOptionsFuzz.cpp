// Fuzz target: a drawing's ".OPT" companion read back into the options file, then the options
// read the way the code generator reads them. Input: the companion, "\n--\n", the options file.
// Invariants: every trace's section is the companion's section of its saved index, key for key,
// and every trace ends on its own slot.
#include "FuzzCheck.h"

#include "drawing/DrawUnit.h"
#include "drawing/OptionFile.h"
#include "drawing/VexaGlobals.h"
#include "platform/SysUtils.h"

#include <memory>
#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    return f;
}

const char *const Keys[] = {"Head",  "CutNumber", "Offset1", "EPar1Data", "CodeMode",   "FloatValue",
                            "Taper", "Degree",    "Width",   "Last",      "SameRadData"};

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
                   before.ReadSectionValues(TraceSectionName(saved[slot])));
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
    f.Remove("a.OPT");
    f.Remove("system/Option.ini");
    return 0;
}
