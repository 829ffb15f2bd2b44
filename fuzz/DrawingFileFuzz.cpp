// Fuzz target: a drawing file (".VXA") opened on the drawing page. Any file opens, whole or
// damaged; every entity read is consistent and the traces' list names exactly the trace slots;
// the extents are grown in both directions or empty. A file read whole is saved at its length
// (padding as zeros) and that save is a fixed point; saved with its options, any drawing opens
// whole with the same entities, and a further save and open changes nothing.
#include "FuzzCheck.h"

#include "drawing/DrawUnit.h"
#include "drawing/VexaGlobals.h"

#include <string>

namespace {

TFuzzFolder &folder() {
    static TFuzzFolder f;
    static const bool options = [] {
        // The program makes an empty options file at its start; a save copies it beside the drawing.
        f.Write("system/Option.ini", "");
        return true;
    }();
    (void)options;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    TFuzzFolder &f = folder();
    VexaAppPath = f.Path();
    const std::string_view input(reinterpret_cast<const char *>(data), size);
    f.Write("a.VXA", input);

    TDraw draw;
    const TDrawingFileResult result = draw.OpenFile(f.File("a.VXA"));
    FUZZ_CHECK(result == TDrawingFileResult::Done || result == TDrawingFileResult::Damaged);
    int traces = 0;
    for (int i = 0; i < draw.Graph.Count(); ++i) {
        TGraphNode *node = draw.Graph.GetNode(i);
        FUZZ_CHECK(node != nullptr); // a fresh document has no freed slot
        FUZZ_CHECK(node->Consistent());
        if (draw.Graph.GetTrace(i))
            ++traces;
    }
    FUZZ_CHECK(draw.TraceIndexes.Count() == traces);
    for (int k = 0; k < draw.TraceIndexes.Count(); ++k)
        FUZZ_CHECK(draw.Graph.GetTrace(draw.TraceIndexes.Get(k)) != nullptr);
    // The extents grow in both directions at once, or stay empty.
    const TViewInfo &v = draw.View;
    FUZZ_CHECK((v.MinX <= v.MaxX) == (v.MinY <= v.MaxY));
    if (draw.Graph.Count() == 0)
        FUZZ_CHECK(v.MinX > v.MaxX);

    const std::string saved = draw.Graph.SaveToBytes();
    if (result == TDrawingFileResult::Done) {
        // Whole, it saves at its own length; the records' padding bytes are no data and are
        // written as zeros, so the save read back saves the same bytes.
        FUZZ_CHECK(saved.size() == input.size());
        TGraphList reread;
        FUZZ_CHECK(reread.LoadFromBytes(saved));
        FUZZ_CHECK(reread.SaveToBytes() == saved);
    }
    // Saved with its options and opened again: whole, the same entities in the same slots (a
    // trace now names the options of its slot); a further save and open changes nothing.
    FUZZ_CHECK(draw.SaveFile(f.File("b.VXA")) == TDrawingFileResult::Done);
    TDraw again;
    FUZZ_CHECK(again.OpenFile(f.File("b.VXA")) == TDrawingFileResult::Done);
    FUZZ_CHECK(again.Graph.Count() == draw.Graph.Count());
    for (int i = 0; i < draw.Graph.Count(); ++i) {
        FUZZ_CHECK(again.Graph.GetKind(i) == draw.Graph.GetKind(i));
        if (TTraceNode *trace = again.Graph.GetTrace(i))
            FUZZ_CHECK(trace->OptionIndex == i);
    }
    FUZZ_CHECK(again.TraceIndexes.Count() == traces);
    FUZZ_CHECK(again.SaveFile(f.File("c.VXA")) == TDrawingFileResult::Done);
    TDraw third;
    FUZZ_CHECK(third.OpenFile(f.File("c.VXA")) == TDrawingFileResult::Done);
    FUZZ_CHECK(third.Graph.SaveToBytes() == again.Graph.SaveToBytes());
    f.Remove("a.VXA");
    f.Remove("b.VXA");
    for (const char *name : {"b.OPT", "c.VXA", "c.OPT"})
        f.Remove(name);
    return 0;
}
