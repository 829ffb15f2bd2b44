/*
 * Exercises saving, opening and importing of drawings through TDraw, in the native, DXF and ISO
 * formats, with real files in a temporary folder. A typical case builds entities, saves them,
 * opens the file into the same or a second TDraw, then compares entity records, extents, history
 * counts and the result code. Native drawings travel as a pair: the drawing file and an .OPT
 * companion with the trace options, tied by a stamp of the drawing's content. The fixture shares
 * one folder, one drawing and one scripted dialog object, whose Texts are compared with the exact
 * messages. The options file must exist before a native save, so the fixture writes it first.
 */
#include "drawing/DrawUnit.h"

#include "common/TempFolder.h"
#include "drawing/ScriptedDialogs.h"
#include "drawing/VexaGlobals.h"
#include "geometry/TraceBuilders.h"
#include "machine/Global.h"
#include "platform/ByteStream.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using R = TDrawingFileResult;

// Compared word for word with the text given to the dialogs, so the wording here has to follow the
// program's message exactly.
const std::string FarQuestion = "Graphic coordinates is bigger, need to move it to coordinate near zero?";

// Each occupied slot's record as the drawing file writes it, in slot order.
std::vector<std::string> records(const TDraw &draw) {
    // Freed slots give a null node and are skipped. A drawing with gaps therefore yields the same
    // list as its reopened copy, whose slots are consecutive.
    std::vector<std::string> out;
    for (int i = 0; i < draw.Graph.Count(); ++i)
        if (TGraphNode *n = draw.Graph.GetNode(i)) {
            TByteWriter w;
            n->SaveToStream(w);
            out.push_back(w.Bytes());
        }
    return out;
}

// A closed 10 x 10 square with its lower left corner at (x, y). The extents are set by hand and
// int() drops fractions, so callers pass whole coordinates: (20, 20) gives extents 20 to 30 on
// both axes.
std::unique_ptr<TTraceNode> squareTrace(double x, double y, int optionIndex) {
    auto t = std::make_unique<TTraceNode>();
    // The first corner is repeated as the fifth point, so edge k runs from point k to point k + 1
    // and the fourth edge closes the square.
    const double p[5][2] = {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}, {x, y}};
    for (int k = 0; k < 4; ++k)
        t->AddElement(lineElem(p[k][0], p[k][1], p[k + 1][0], p[k + 1][1]), false);
    t->MinX = int(x), t->MinY = int(y), t->MaxX = int(x) + 10, t->MaxY = int(y) + 10;
    t->OptionIndex = optionIndex;
    return t;
}

// Undo, redo and zoom history all present.
void giveHistory(TDraw &draw) {
    // Two recorded steps are needed, because Undo moves one over to the redo side and the undo
    // count must still be above zero afterwards. The drawing may keep an extra node from this, so
    // callers don't rely on the node count. Modified is left true.
    int i = draw.AddLine(0, -7, -7, -6, -6);
    draw.DeleteNode(i, false, 1);
    draw.Modified = true;
    draw.Undo();
    draw.PushZoom();
    // A failing ASSERT in a helper returns from the helper alone; the calling test goes on.
    ASSERT_GT(draw.UndoCount(), 0);
    ASSERT_GT(draw.RedoCount(), 0);
}

void expectNoHistory(const TDraw &draw) {
    EXPECT_EQ(draw.UndoCount(), 0);
    EXPECT_EQ(draw.RedoCount(), 0);
    EXPECT_EQ(draw.ZoomStack.Count(), 0);
}

void expectEmptyDocument(const TDraw &draw) {
    EXPECT_EQ(draw.CountNodes(), 0);
    EXPECT_EQ(draw.Graph.Count(), 0);
    // No free slots either: a reset that merely deleted the nodes would leave gaps behind, and
    // later entities would not start at slot 0.
    EXPECT_EQ(draw.Graph.FreeSlots.Count(), 0);
    EXPECT_EQ(draw.TraceIndexes.Count(), 0);
    // Minimum above maximum is how an empty drawing's extents look; MoveToOrigin has to leave this
    // state alone as well.
    EXPECT_EQ(draw.View.MinX, 99999);
    EXPECT_EQ(draw.View.MaxX, -99999);
    EXPECT_EQ(draw.View.Scale, 8.0);
    EXPECT_EQ(draw.View.OrgX, 100);
    EXPECT_EQ(draw.View.OrgY, 400);
    expectNoHistory(draw);
}

// A DXF is a run of pairs, a group code on one line and its value on the next. The entities passed
// in must be whole pairs, or the codes and values after them change places.
std::string dxf(const std::string &entities) {
    return "0\r\nSECTION\r\n2\r\nENTITIES\r\n" + entities + "0\r\nENDSEC\r\n0\r\nEOF\r\n";
}

// Codes 10 and 20 carry the start point, 11 and 21 the end point, and 8 the layer. %g keeps six
// significant digits, so coordinates must be short enough to be read back exactly.
std::string dxfLine(double x1, double y1, double x2, double y2) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "0\r\nLINE\r\n8\r\n0\r\n10\r\n%g\r\n20\r\n%g\r\n11\r\n%g\r\n21\r\n%g\r\n",
                  x1, y1, x2, y2);
    return buf;
}

// The comma after "found" is a full-width character, unlike the one in OptMixed. The source
// encoding and the spelling must be kept, as the text is compared byte for byte.
const std::string OptMissing = "OPT file not found，please make trance again!";
const std::string OptMixed = "OPT file is of another save of this drawing, please make trace again!";
const std::string Options = "[Trace_Last]\r\nCutNum=1\r\n";

class DrawFiles : public ::testing::Test {
protected:
    // The options file is written up front because a native save fails without one.
    DrawFiles() {
        draw.SetDialogs(&dialogs);
        folder.Write("System/Option.ini", Options);
    }
    // The trace's program in thousandths of a millimetre, one cut without offset.
    bool generate(std::unique_ptr<TTraceNode> trace, const std::string &name) {
        // Inch mode is global and would carry over into later tests, so it is put back after the
        // program is made. VexaAppPath, cleared below, is not put back.
        const bool inch = GetInchMode();
        SetInchMode(false);
        VexaAppPath.clear();
        folder.Write("System/Option.ini",
                     "[Option]\r\nScale=1000\r\n[Trace_Last]\r\nCutNumber=1\r\nOffset1=0\r\n");
        TIntList traces;
        // The graph takes ownership of the trace; MakeCode then finds it by the slot number put
        // into the list.
        traces.Add(draw.Graph.AddNode(std::move(trace)));
        const bool made = draw.MakeCode(traces, folder.File(name), folder.Path());
        SetInchMode(inch);
        return made;
    }
    // Members are destroyed in reverse order, so draw goes before the dialogs it points to and
    // before the folder.
    TTempFolder folder;
    TScriptedDialogs dialogs;
    TDraw draw;
};

} // namespace

// ---- Save ----

TEST_F(DrawFiles, SaveChoosesTheFormatByExtensionAndAlwaysEmptiesTheHistory) {
    struct Case {
        const char *name;
        R result;
        const char *format; // "vxa", "dxf" or "" (nothing written)
    };
    const Case cases[] = {
        {"a.vxa", R::Done, "vxa"},     {"b.VXA", R::Done, "vxa"}, {"c.Tmp", R::Done, "vxa"},
        {"d.dxf", R::Done, "dxf"},     {"e.DXF", R::Done, "dxf"}, {"f.TXT", R::CannotWrite, ""},
        {"g.ISO", R::CannotWrite, ""}, {"h", R::CannotWrite, ""},
    };
    // The line takes slot 0 and the trace slot 1. These two slots are what the read-back checks,
    // since giveHistory runs before each save and may add nodes behind them.
    draw.AddLine(0, 1, 2, 3, 4);
    draw.AddTrace(squareTrace(20, 20, 1), false, 1);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        giveHistory(draw);
        // Set before the save and still expected after it: SaveFile does not clear the flag, even
        // when it succeeds.
        draw.Modified = true;
        // The listing taken before the save shows that a refused extension leaves neither a
        // partial file nor a companion.
        const std::vector<std::string> before = EntryNames(folder.Path());
        EXPECT_EQ(draw.SaveFile(folder.File(c.name)), c.result);
        expectNoHistory(draw);
        EXPECT_TRUE(draw.Modified);
        const std::string written = folder.Read(c.name);
        // The companion's extension is written in capitals whatever the drawing's own case: b.VXA
        // and c.Tmp give b.OPT and c.OPT.
        const std::string companion = ChangeFileExt(c.name, ".OPT");
        EXPECT_EQ(folder.Exists(companion), std::string(c.format) == "vxa");
        if (std::string(c.format) == "vxa") {
            // The options file whole, then the stamp of the drawing file saved with it.
            EXPECT_EQ(folder.Read(companion),
                      Options + "[Drawing]\r\nStamp=" + ContentStamp(written) + "\r\n");
            TGraphList back;
            ASSERT_EQ(back.LoadFromFile(folder.File(c.name)), R::Done);
            EXPECT_EQ(back.GetKind(0), 'L');
            EXPECT_EQ(back.GetKind(1), 'T');
        } else if (std::string(c.format) == "dxf") {
            EXPECT_NE(written.find("ENTITIES"), std::string::npos);
            EXPECT_NE(written.find("LINE"), std::string::npos);
        } else {
            EXPECT_EQ(EntryNames(folder.Path()), before); // nothing at all was written
        }
    }
}

// Writes fail except those of this size (the drawing file's): a save stopped between its two files.
size_t KeptWriteBytes = 0;
// Returns the error number the write should fail with, or 0 to let it through. Options of exactly
// the drawing's size would pass too, so the two sizes must differ for the fault to fall between
// the files.
int failOtherWrites(size_t bytes) {
    return bytes > 0 && bytes != KeptWriteBytes ? ENOSPC : 0;
}
int failAllWrites(size_t bytes) {
    return bytes > 0 ? ENOSPC : 0;
}

TEST_F(DrawFiles, ASaveStoppedBetweenDrawingAndOptionsNeverOpensAsAMixedPair) {
    // The three outcomes: a new drawing beside old options, nothing replaced, and a complete new
    // pair. The Temp/Vexa.TMP row shows that a mixed pair is reported for a recovery file too,
    // although a missing companion is not.
    struct Case {
        const char *name;
        TSaveFaultHook fault; // of the second save
        bool newDrawing;      // the second save's drawing is on disk
    };
    const Case cases[] = {
        {"a.VXA", failOtherWrites, true},
        {"Temp/Vexa.TMP", failOtherWrites, true},
        {"b.VXA", failAllWrites, false},
        {"c.VXA", nullptr, true},
    };
    // Saving does not create folders, so Temp has to exist beforehand.
    std::filesystem::create_directories(folder.File("Temp"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // First save: one trace whose options say 2 cuts (the file ends without a line break).
        folder.Write("System/Option.ini", "[Trace_1]\r\nCutNum=2");
        TDraw source;
        source.AddTrace(squareTrace(20, 20, 1), false, 1);
        ASSERT_EQ(source.SaveFile(folder.File(c.name)), R::Done);
        // Second save: one line more, and 5 cuts.
        source.AddLine(0, 1, 2, 3, 4);
        folder.Write("System/Option.ini", "[Trace_1]\r\nCutNum=5\r\n");
        // Measured after the line was added and before the hook is set, so it is the size of the
        // second save's drawing file.
        KeptWriteBytes = source.Graph.SaveToBytes().size();
        SetSaveFaultHook(c.fault);
        // EXPECT rather than ASSERT, so that the hook below is removed even when the result is
        // wrong; it is global and would make later saves fail.
        EXPECT_EQ(source.SaveFile(folder.File(c.name)), c.fault ? R::CannotWrite : R::Done);
        SetSaveFaultHook(nullptr);

        // Back to options without trace sections, so a Trace_0 section found after opening can
        // have come from the companion alone.
        folder.Write("System/Option.ini", Options);
        dialogs.Texts.clear();
        EXPECT_EQ(draw.OpenFile(folder.File(c.name)), R::Done);
        EXPECT_EQ(draw.Graph.Count(), c.newDrawing ? 2 : 1);
        // The trace was saved with option number 1 but reopens in slot 0, so its section [Trace_1]
        // arrives as [Trace_0].
        const std::string cuts =
            TIniFile(folder.File("System/Option.ini")).ReadString("Trace_0", "CutNum", "");
        if (c.newDrawing && c.fault) {
            // The options of the first save are not given to the drawing of the second.
            EXPECT_EQ(dialogs.Texts, std::vector<std::string>{OptMixed});
            EXPECT_EQ(cuts, "");
        } else {
            EXPECT_TRUE(dialogs.Texts.empty());
            EXPECT_EQ(cuts, c.newDrawing ? "5" : "2"); // a whole pair, older or newer
        }
    }
}

TEST_F(DrawFiles, SaveIntoAMissingFolderCannotWriteAndStillEmptiesTheHistory) {
    draw.AddLine(0, 1, 2, 3, 4);
    for (const char *name : {"none/a.VXA", "none/a.TMP", "none/a.DXF"}) {
        SCOPED_TRACE(name);
        // Needed on each pass, because the save before it has already emptied the history.
        giveHistory(draw);
        EXPECT_EQ(draw.SaveFile(folder.File(name)), R::CannotWrite);
        expectNoHistory(draw);
    }
    EXPECT_FALSE(folder.Exists("none"));
}

TEST_F(DrawFiles, DrawingWhoseOptionsCannotTravelIsNotSaved) {
    // Without the options file there is nothing to put into the companion, and the native save is
    // refused as a whole. The same drawing still saves as DXF.
    std::filesystem::remove(folder.File("System/Option.ini"));
    draw.AddLine(0, 1, 2, 3, 4);
    EXPECT_EQ(draw.SaveFile(folder.File("a.VXA")), R::CannotWrite);
    EXPECT_FALSE(folder.Exists("a.OPT"));
    EXPECT_EQ(draw.SaveFile(folder.File("a.DXF")), R::Done); // a DXF carries no options
}

// ---- Open ----

TEST_F(DrawFiles, OpenOfAMissingFileOrAnUnknownKindLeavesAnEmptyDocument) {
    folder.Write("text.TXT", "G01 X1. Y1.\n");
    // Writing a file x inside makes dir.VXA and its siblings folders, so names with a known
    // extension that are not files are covered too.
    for (const char *dir : {"dir.VXA/x", "dir.DXF/x", "dir.ISO/x"})
        folder.Write(dir, "");
    for (const char *name : {"none.VXA", "none.TMP", "none.DXF", "none.ISO", "text.TXT", "none", "dir.VXA",
                             "dir.DXF", "dir.ISO"}) {
        SCOPED_TRACE(name);
        draw.AddLine(0, 1, 2, 3, 4);
        // Deleting the circle leaves a free slot, which gives the free-slot check in
        // expectEmptyDocument something to find if opening fails to clear it.
        int gap = draw.AddCircle(5, 5, 1);
        draw.DeleteNode(gap, false, 1);
        giveHistory(draw);
        EXPECT_EQ(draw.OpenFile(folder.File(name)), R::CannotOpen);
        expectEmptyDocument(draw);
        EXPECT_FALSE(draw.Undo());
        EXPECT_EQ(draw.CountNodes(), 0);
    }
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(DrawFiles, OpenKeepsPenLayersAndLastIndex) {
    // A file of no bytes counts as a valid drawing without entities. It holds no traces, so its
    // missing companion does not matter.
    folder.Write("a.vxa", "");
    draw.SetPen(clRed, 3, psDash);
    draw.CurLayer = 4;
    draw.LayerVisible.reset(2);
    draw.AddLine(0, 1, 2, 3, 4);
    draw.LastIndex = 17;
    EXPECT_EQ(draw.OpenFile(folder.File("a.vxa")), R::Done);
    EXPECT_EQ(draw.CurColor, clRed);
    EXPECT_EQ(draw.CurWidth, 3);
    EXPECT_EQ(draw.CurStyle, psDash);
    EXPECT_EQ(draw.CurLayer, 4);
    EXPECT_FALSE(draw.LayerVisible.test(2));
    EXPECT_EQ(draw.LastIndex, 17);
    expectEmptyDocument(draw);
}

TEST_F(DrawFiles, DrawingFileRoundTripGivesTheEntitiesInConsecutiveSlots) {
    draw.AddLine(0, 1, 2, 3, 4);
    // Takes slot 1 and is deleted after the others are placed, so the gap stays. On reopening, the
    // arc moves from 2 to 1 and the traces from 3 and 5 to 2 and 4.
    int gone = draw.AddCircle(50, 50, 5);
    draw.AddArc(5, 0, 0, 5, 0, 0, 5);
    // Reopened traces take their new slots as option numbers.
    draw.AddTrace(squareTrace(20, 20, 2), false, 1);
    draw.AddEllipse(-30, -40, 8, 3, 15, 0, 2, 0.001);
    draw.AddTrace(squareTrace(-20, 60, 4), false, 1);
    draw.DeleteNode(gone, false, 1);
    const std::vector<std::string> saved = records(draw);
    ASSERT_EQ(saved.size(), 5u);
    ASSERT_EQ(draw.SaveFile(folder.File("part.VXA")), R::Done);

    TDraw back;
    back.Modified = false;
    giveHistory(back);
    // giveHistory set the flag, so it is cleared again; the check below then shows that opening
    // does not mark the drawing as changed.
    back.Modified = false;
    EXPECT_EQ(back.OpenFile(folder.File("part.vxa")), R::Done); // the name's case need not match
    EXPECT_EQ(back.Graph.Count(), 5);
    EXPECT_EQ(records(back), saved);
    EXPECT_FALSE(back.Modified);
    expectNoHistory(back);
    ASSERT_EQ(back.TraceIndexes.Count(), 2);
    EXPECT_EQ(back.TraceIndexes.Get(0), 2);
    EXPECT_EQ(back.TraceIndexes.Get(1), 4);
    // The ellipse about (-30, -40) gives MinX, the second trace MaxY (60 + 10) and the first trace
    // MaxX (20 + 10). The deleted circle would have reached 55.
    EXPECT_EQ(back.View.MinX, -38);
    EXPECT_EQ(back.View.MaxY, 70);
    EXPECT_EQ(back.View.MaxX, 30);
}

TEST_F(DrawFiles, ReopenedTracesTakeTheirSavedOptionsUnderTheirNewSlots) {
    folder.Write("System/Option.ini", "[Trace_Last]\r\nCutNum=1\r\n"
                                      "[Trace_3]\r\nCutNum=3\r\nStep=0.5\r\n"
                                      "[Trace_5]\r\nCutNum=5\r\n");
    // Once this circle in slot 0 is deleted, reopening moves each later entity down by one: the
    // traces go from 3 to 2 and from 5 to 4. Their sections must follow, Trace_3 to Trace_2 and
    // Trace_5 to Trace_4.
    int gone = draw.AddCircle(50, 50, 5);
    draw.AddLine(0, 1, 2, 3, 4);
    draw.AddArc(5, 0, 0, 5, 0, 0, 5);
    ASSERT_EQ(draw.AddTrace(squareTrace(20, 20, 3), false, 1), 3);
    draw.AddCircle(0, 0, 1);
    ASSERT_EQ(draw.AddTrace(squareTrace(40, 20, 5), false, 1), 5);
    draw.DeleteNode(gone, false, 1);
    std::filesystem::create_directories(folder.File("Jobs"));
    ASSERT_EQ(draw.SaveFile(folder.File("Jobs/part.vxa")), R::Done);
    // The options changed since the save: the companion's sections win.
    folder.Write("System/Option.ini", "[Trace_Last]\r\nCutNum=1\r\n[Trace_2]\r\nCutNum=9\r\n"
                                      "[Trace_3]\r\nCutNum=7\r\n[Trace_4]\r\nCutNum=8\r\n");

    TDraw back;
    back.SetDialogs(&dialogs);
    EXPECT_EQ(back.OpenFile(folder.File("Jobs/part.VXA")), R::Done);
    EXPECT_TRUE(dialogs.Texts.empty());
    ASSERT_EQ(back.CountNodes(), 5);
    TTraceNode *first = back.Graph.GetTrace(2), *second = back.Graph.GetTrace(4);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->OptionIndex, 2);
    EXPECT_EQ(second->OptionIndex, 4);
    TIniFile options(folder.File("System/Option.ini"));
    // The current file said 9 for Trace_2 and 8 for Trace_4; both give way to the companion's 3
    // and 5. Step, which the current file lacked, comes along with its section.
    EXPECT_EQ(options.ReadString("Trace_2", "CutNum", ""), "3");
    EXPECT_EQ(options.ReadString("Trace_2", "Step", ""), "0.5");
    EXPECT_EQ(options.ReadString("Trace_4", "CutNum", ""), "5");
    EXPECT_EQ(options.ReadString("Trace_Last", "CutNum", ""), "1");
}

TEST_F(DrawFiles, MissingCompanionIsWarnedOnlyForVxaDrawingsWithTraces) {
    // The warning needs both a .VXA extension in either case and at least one trace. Opening still
    // returns Done when it is shown.
    struct Case {
        const char *name;
        bool withTrace;
        bool warned;
    };
    const Case cases[] = {
        {"a.VXA", true, true}, {"b.vxa", true, true}, {"c.TMP", true, false}, {"d.VXA", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TDraw source;
        source.AddLine(0, 1, 2, 3, 4);
        if (c.withTrace)
            source.AddTrace(squareTrace(20, 20, 1), false, 1);
        ASSERT_EQ(source.SaveFile(folder.File(c.name)), R::Done);
        std::filesystem::remove(folder.File(ChangeFileExt(c.name, ".OPT")));
        dialogs.Texts.clear();
        EXPECT_EQ(draw.OpenFile(folder.File(c.name)), R::Done);
        EXPECT_EQ(dialogs.Texts,
                  c.warned ? std::vector<std::string>{OptMissing} : std::vector<std::string>{});
        EXPECT_EQ(draw.TraceIndexes.Count(), c.withTrace ? 1 : 0); // the traces stay
    }
}

TEST_F(DrawFiles, CompanionIsFoundWhateverItsCaseAndUnusedWithoutTraces) {
    TDraw source;
    source.AddTrace(squareTrace(20, 20, 1), false, 1);
    ASSERT_EQ(source.SaveFile(folder.File("t.VXA")), R::Done);
    std::filesystem::rename(folder.File("t.OPT"), folder.File("t.opt"));
    // This companion has no [Drawing] stamp at all. It is accepted without a warning, so it is a
    // differing stamp that counts as mixed, not an absent one.
    folder.Write("t.opt", "[Trace_1]\r\nCutNum=4\r\n");
    EXPECT_EQ(draw.OpenFile(folder.File("t.VXA")), R::Done);
    EXPECT_TRUE(dialogs.Texts.empty());
    EXPECT_EQ(TIniFile(folder.File("System/Option.ini")).ReadString("Trace_0", "CutNum", ""), "4");

    // A drawing without traces leaves the options file alone, whatever its companion holds.
    source.Reset();
    source.AddLine(0, 1, 2, 3, 4);
    ASSERT_EQ(source.SaveFile(folder.File("n.VXA")), R::Done);
    // Trace_0 is the number a trace in the first slot would take, so these options would show up
    // if the companion were read for this drawing.
    folder.Write("n.OPT", "[Trace_0]\r\nCutNum=6\r\n");
    const std::string before = folder.Read("System/Option.ini");
    EXPECT_EQ(draw.OpenFile(folder.File("n.VXA")), R::Done);
    EXPECT_EQ(folder.Read("System/Option.ini"), before);
}

TEST_F(DrawFiles, OptionsThatCannotBeTakenBackLeaveTheDrawingOpenButDamaged) {
    folder.Write("System/Option.ini", "[Trace_1]\r\nCutNum=2\r\n");
    TDraw source;
    source.AddTrace(squareTrace(20, 20, 1), false, 1);
    // The save must come before the options file is removed, since it copies that file into the
    // companion.
    ASSERT_EQ(source.SaveFile(folder.File("t.VXA")), R::Done);
    // The options file cannot be written: a folder stands in its place.
    std::filesystem::remove(folder.File("System/Option.ini"));
    std::filesystem::create_directories(folder.File("System/Option.ini/x"));
    EXPECT_EQ(draw.OpenFile(folder.File("t.VXA")), R::Damaged);
    EXPECT_EQ(draw.TraceIndexes.Count(), 1);
}

TEST_F(DrawFiles, DamagedRecoveryFileOpensWhatCouldBeRead) {
    draw.AddLine(0, 1, 2, 3, 4);
    draw.AddCircle(5, 5, 2);
    ASSERT_EQ(draw.SaveFile(folder.File("whole.tmp")), R::Done);
    const std::string bytes = folder.Read("whole.tmp");
    // Written as the front end names it, found whatever the case on disk.
    folder.Write("temp/vexa.tmp", bytes + std::string("\x07zz", 3));
    folder.Write("temp/Garbage.TMP", std::string("\x01\x02garbage", 9));

    TDraw back;
    back.SetDialogs(&dialogs);
    // A relative name with a backslash and other letter case must still reach temp/vexa.tmp in the
    // temporary folder.
    EXPECT_EQ(back.OpenFile("Temp\\Vexa.TMP"), R::Damaged);
    EXPECT_EQ(records(back), records(draw));
    // The extents are worked out for a partly read file too: the circle about x = 5 with radius 2
    // ends at 7.
    EXPECT_EQ(back.View.MaxX, 7);
    expectNoHistory(back);

    EXPECT_EQ(back.OpenFile("Temp\\Garbage.TMP"), R::Damaged);
    EXPECT_EQ(back.CountNodes(), 0);
    EXPECT_TRUE(dialogs.Texts.empty());
}

// ---- Far from the origin ----

TEST_F(DrawFiles, DxfFarFromTheOriginIsOfferedTheMove) {
    struct Case {
        const char *name;
        double x1, y1, x2, y2;
        bool asked;
    };
    // The rows show the rule. X alone decides: a drawing is far when it lies wholly right of the
    // axis and reaches 2000, or wholly left of it at whatever distance. Touching or crossing the
    // axis makes it near.
    const Case cases[] = {
        {"right of the axis beyond the limit", 2500, 100, 2600, 180, true},
        {"reaching the limit exactly", 100, 0, 2000, 10, true},
        {"crossing the axis", -50, 100, 2600, 180, false},
        {"starting on the axis", 0, 100, 2600, 180, false},
        {"wholly left of the axis", -300, 0, -100, 10, true},
        {"near in X, far in Y", 10, 5000, 1500, 6000, false},
        {"below the limit", 10, 0, 1999, 10, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write("far.dxf", dxf(dxfLine(c.x1, c.y1, c.x2, c.y2)));
        dialogs.Texts.clear();
        EXPECT_EQ(draw.OpenFile(folder.File("far.dxf")), R::Done);
        // Can be asked after opening because the move was declined, so the extents are still those
        // read from the file.
        EXPECT_EQ(draw.IsFarFromOrigin(2000), c.asked);
        EXPECT_EQ(dialogs.Texts,
                  c.asked ? std::vector<std::string>{FarQuestion} : std::vector<std::string>{});
        // Answered No: the drawing stays where it was.
        TLineNode *l = draw.Graph.GetLine(0);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Sx, c.x1);
        EXPECT_EQ(l->Ey, c.y2);
    }
}

TEST_F(DrawFiles, MoveAnsweredYesShiftsTheDrawingAndCannotBeUndone) {
    folder.Write("far.DXF", dxf(dxfLine(2500, 100, 2600, 180) + dxfLine(2550, 120, 2560, 130)));
    // One scripted Yes, used up by the single question expected here.
    dialogs.Answers = {true};
    EXPECT_EQ(draw.OpenFile(folder.File("far.DXF")), R::Done);
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{FarQuestion});
    // The lower left corner (2500, 100) is subtracted from every point: 2600 becomes 100 and 180
    // becomes 80. The offsets are the middle of the new extents, 50 and 40.
    EXPECT_EQ(draw.View.MinX, 0);
    EXPECT_EQ(draw.View.MinY, 0);
    EXPECT_EQ(draw.View.MaxX, 100);
    EXPECT_EQ(draw.View.MaxY, 80);
    EXPECT_EQ(draw.View.OffX, 50);
    EXPECT_EQ(draw.View.OffY, 40);
    TLineNode *a = draw.Graph.GetLine(0), *b = draw.Graph.GetLine(1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ((std::vector<double>{a->Sx, a->Sy, a->Ex, a->Ey}), (std::vector<double>{0, 0, 100, 80}));
    EXPECT_EQ((std::vector<double>{b->Sx, b->Sy, b->Ex, b->Ey}), (std::vector<double>{50, 20, 60, 30}));
    expectNoHistory(draw);
    // The move is not recorded as a step, so there is nothing to undo and the line stays at 0.
    EXPECT_FALSE(draw.Undo());
    EXPECT_EQ(draw.Graph.GetLine(0)->Sx, 0);
}

TEST_F(DrawFiles, MoveToOriginTakesTracesAlongAndLeavesAnEmptyDrawingAlone) {
    EXPECT_FALSE(draw.IsFarFromOrigin(2000)); // no extents yet
    draw.MoveToOrigin();
    EXPECT_EQ(draw.View.MinX, 99999);
    EXPECT_EQ(draw.View.MaxX, -99999);

    // The circle reaches down to (-310, -210) and the trace up to (-240, -170), so the drawing is
    // 70 wide and 40 high. Adding (310, 210) puts the circle's centre at (10, 10) and the trace's
    // corner at (60, 30).
    draw.AddCircle(-300, -200, 10);
    draw.AddTrace(squareTrace(-250, -180, 1), false, 1);
    // The two additions are already in the history; an unchanged count shows that the move adds no
    // step of its own.
    const int undo = draw.UndoCount();
    ASSERT_TRUE(draw.IsFarFromOrigin(2000));
    draw.MoveToOrigin();
    EXPECT_EQ(draw.UndoCount(), undo);
    EXPECT_EQ(draw.View.MinX, 0);
    EXPECT_EQ(draw.View.MaxX, 70);
    EXPECT_EQ(draw.View.MaxY, 40);
    EXPECT_EQ(draw.View.OffX, 35);
    EXPECT_EQ(draw.View.OffY, 20);
    EXPECT_EQ(draw.Graph.GetCircle(0)->Cx, 10);
    EXPECT_EQ(draw.Graph.GetCircle(0)->Cy, 10);
    TTraceNode *t = draw.Graph.GetTrace(1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->MinX, 60);
    EXPECT_EQ(t->MinY, 30);
    double sx = 0, sy = 0;
    // The elements must move together with the stored extents; checking MinX and MinY alone would
    // miss a trace whose path stayed behind.
    t->GetStartPoint(sx, sy);
    EXPECT_EQ(sx, 60);
    EXPECT_EQ(sy, 30);
}

// ---- DXF ----

TEST_F(DrawFiles, DxfRoundTripGivesTheSameEntities) {
    draw.AddLine(0, 1.25, -3.5, 7.125, 9.0625);
    draw.AddArc(5, 0, 0, 5, 0, 0, 5);
    draw.AddCircle(-4.5, 2.75, 1.125);
    draw.AddPoint(0, 12.5, -0.375);
    // Added last so that leaving it out does not shift the slots of the four entities compared by
    // index below.
    draw.AddTrace(squareTrace(20, 20, 1), false, 1); // traces stay out of a DXF
    ASSERT_EQ(draw.SaveFile(folder.File("round.dxf")), R::Done);
    EXPECT_FALSE(folder.Exists("round.OPT"));

    TDraw back;
    EXPECT_EQ(back.OpenFile(folder.File("round.dxf")), R::Done);
    ASSERT_EQ(back.CountNodes(), 4);
    const std::vector<std::vector<double>> want = {
        {1.25, -3.5, 7.125, 9.0625}, {5, 0, 0, 5, 0, 0, 5}, {-4.5, 2.75, 1.125}, {12.5, -0.375}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.Graph.GetKind(i), draw.Graph.GetKind(i));
        std::vector<double> got;
        // An arc must yield all seven values, centre and radius included; taken as a plain line it
        // would give four and fail the size check.
        if (TArcNode *a = back.Graph.GetArc(i))
            got = {a->Sx, a->Sy, a->Ex, a->Ey, a->Cx, a->Cy, a->R};
        else if (TLineNode *l = back.Graph.GetLine(i))
            got = {l->Sx, l->Sy, l->Ex, l->Ey};
        else if (TCircleNode *c = back.Graph.GetCircle(i))
            got = {c->Cx, c->Cy, c->R};
        else if (TPointNode *p = back.Graph.GetPoint(i))
            got = {p->Cx, p->Cy};
        // Checked before the loop, which indexes both lists. It also catches a node that none of
        // the getters recognised, as got is then empty.
        ASSERT_EQ(got.size(), want[size_t(i)].size());
        for (size_t k = 0; k < got.size(); ++k)
            EXPECT_NEAR(got[k], want[size_t(i)][k], 1e-8);
    }
    // Extents are whole numbers: the point at x = 12.5 gives 13.
    EXPECT_EQ(back.View.MaxX, 13);
    expectNoHistory(back);
}

TEST_F(DrawFiles, DamagedDxfKeepsWhatWasReadBeforeTheFault) {
    // A LINE that breaks off after its first coordinate, with the file ending right there. The
    // whole line before it is kept.
    const std::string cutShort = "0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n";
    folder.Write("bad.dxf", "0\r\nSECTION\r\n2\r\nENTITIES\r\n" + dxfLine(1, 2, 3, 4) + cutShort);
    folder.Write("noentities.dxf", "0\r\nSECTION\r\n2\r\nHEADER\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n");
    EXPECT_EQ(draw.OpenFile(folder.File("bad.dxf")), R::Damaged);
    EXPECT_EQ(draw.CountNodes(), 1);
    EXPECT_EQ(draw.OpenFile(folder.File("noentities.dxf")), R::Damaged);
    expectEmptyDocument(draw);
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(DrawFiles, DxfEntitiesLeftOutAreNamedToTheOperator) {
    // The same unfinished LINE as in the damaged file, but here the next entity and a proper end
    // follow. It is then left out and reported, and the result is Done.
    const std::string incomplete = "0\r\nLINE\r\n8\r\n0\r\n10\r\n0\r\n";
    // The text's content is the word LINE, behind group code 1. A reader that looked for names
    // instead of code and value pairs would count another line here.
    const std::string text = "0\r\nTEXT\r\n8\r\n0\r\n10\r\n0\r\n20\r\n0\r\n1\r\nLINE\r\n";
    folder.Write("part.dxf", dxf(dxfLine(1, 2, 3, 4) + incomplete + text + dxfLine(5, 6, 7, 8)));
    EXPECT_EQ(draw.OpenFile(folder.File("part.dxf")), R::Done);
    EXPECT_EQ(draw.CountNodes(), 2);
    EXPECT_EQ(dialogs.Texts, std::vector<std::string>{"Not imported: 1 LINE (incomplete), 1 TEXT."});
}

// ---- ISO ----

TEST_F(DrawFiles, IsoProgramOpensAsLinesAndArcs) {
    folder.Write("Jobs/p.Iso", "G92 X0 Y0\r\n"
                               "G01 X10. Y0\r\n"
                               "G02 X20. Y0 I5. J0\r\n"
                               "G03 X30. Y0 I5. J0\r\n"
                               "X40. Y0\r\n"
                               "G01 X40. Y10.\r\n"
                               "M02\r\n");
    giveHistory(draw);
    EXPECT_EQ(draw.OpenFile(folder.File("Jobs/p.Iso")), R::Done);
    expectNoHistory(draw);
    ASSERT_EQ(draw.CountNodes(), 4);
    TLineNode *l = draw.Graph.GetLine(0);
    ASSERT_TRUE(l && draw.Graph.GetKind(0) == 'L');
    EXPECT_EQ((std::vector<double>{l->Sx, l->Sy, l->Ex, l->Ey}), (std::vector<double>{0, 0, 10, 0}));
    // The clockwise arc is kept counter-clockwise from its end to its start.
    TArcNode *cw = draw.Graph.GetArc(1), *ccw = draw.Graph.GetArc(2);
    ASSERT_TRUE(cw && ccw);
    EXPECT_EQ((std::vector<double>{cw->Sx, cw->Sy, cw->Ex, cw->Ey, cw->Cx, cw->Cy}),
              (std::vector<double>{20, 0, 10, 0, 15, 0}));
    EXPECT_DOUBLE_EQ(cw->R, 5);
    EXPECT_EQ((std::vector<double>{ccw->Sx, ccw->Sy, ccw->Ex, ccw->Ey, ccw->Cx, ccw->Cy}),
              (std::vector<double>{20, 0, 30, 0, 25, 0}));
    EXPECT_DOUBLE_EQ(ccw->R, 5);
    // The move without a G word drew nothing.
    TLineNode *last = draw.Graph.GetLine(3);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ((std::vector<double>{last->Sx, last->Sy, last->Ex, last->Ey}),
              (std::vector<double>{40, 0, 40, 10}));
    // The counter-clockwise half circle lies below the axis.
    EXPECT_EQ(draw.View.MinY, -5);
    EXPECT_EQ(draw.View.MaxY, 10);
    EXPECT_TRUE(dialogs.Texts.empty()); // far programs are not offered the move
}

TEST_F(DrawFiles, IsoImportAddsToTheDrawingWithThePenAndBothShapes) {
    // The block with the colon holds two moves, one per shape, and both become lines: one ends at
    // X1, the other at X2.
    folder.Write("taper.iso", "G92 X0 Y0\nG141\nG01 X1. Y0 : G01 X2. Y0\nM02\n");
    // Keeps slot 0, so the imported lines land in slots 1 and 2. Unlike OpenFile, ImportIso adds
    // to what is there.
    draw.AddCircle(0, 0, 1);
    draw.SetPen(clRed, 2, psSolid);
    draw.CurLayer = 3;
    EXPECT_EQ(draw.ImportIso(folder.File("taper.iso")), R::Done);
    ASSERT_EQ(draw.CountNodes(), 3);
    for (int i : {1, 2}) {
        TLineNode *l = draw.Graph.GetLine(i);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Layer, 3);
        EXPECT_EQ(l->Color, clRed);
    }
    EXPECT_EQ(draw.Graph.GetLine(1)->Ex, 1);
    EXPECT_EQ(draw.Graph.GetLine(2)->Ex, 2);
    EXPECT_TRUE(draw.Modified);
    // A failed import leaves the drawing as it was, where a failed OpenFile empties it.
    EXPECT_EQ(draw.ImportIso(folder.File("none.iso")), R::CannotOpen);
    EXPECT_EQ(draw.CountNodes(), 3);
}

TEST_F(DrawFiles, GeneratedProgramImportsBackAtItsDrawingSize) {
    // A 10 x 10 square cut clockwise, entered from (-2, 5) at (0, 5).
    const double path[][4] = {{-2, 5, 0, 5}, {0, 5, 0, 10}, {0, 10, 10, 10}, {10, 10, 10, 0},
                              {10, 0, 0, 0}, {0, 0, 0, 5},  {0, 5, -2, 5}};
    const uint8_t cutKinds[] = {0, 1, 1, 1, 1, 1, 2};
    auto trace = std::make_unique<TTraceNode>();
    for (size_t k = 0; k < std::size(path); ++k)
        trace->AddElement(lineElem(path[k][0], path[k][1], path[k][2], path[k][3], cutKinds[k]), false);
    trace->Offset = 41;
    ASSERT_TRUE(generate(std::move(trace), "square.ISO"));

    TDraw back;
    back.SetDialogs(&dialogs);
    ASSERT_EQ(back.OpenFile(folder.File("square.ISO")), R::Done);
    // The program counts in thousandths, so reading it back must divide by 1000 again to give -2
    // to 10.
    EXPECT_EQ(back.View.MinX, -2);
    EXPECT_EQ(back.View.MinY, 0);
    EXPECT_EQ(back.View.MaxX, 10);
    EXPECT_EQ(back.View.MaxY, 10);
    // Every piece lies on the square's sides or on the lead-in.
    auto onPath = [](double x, double y) {
        bool side = (std::fabs(x) < 1e-9 || std::fabs(x - 10) < 1e-9) && y > -1e-9 && y < 10 + 1e-9;
        bool edge = (std::fabs(y) < 1e-9 || std::fabs(y - 10) < 1e-9) && x > -1e-9 && x < 10 + 1e-9;
        bool lead = std::fabs(y - 5) < 1e-9 && x > -2 - 1e-9 && x < 1e-9;
        return side || edge || lead;
    };
    // The import may split a side into several lines, so the count is a lower bound and the end
    // points are checked against the path instead of exact pieces.
    ASSERT_GE(back.CountNodes(), 7);
    for (int i = 0; i < back.Graph.Count(); ++i) {
        TLineNode *l = back.Graph.GetLine(i);
        ASSERT_TRUE(l && back.Graph.GetKind(i) == 'L') << i;
        EXPECT_TRUE(onPath(l->Sx, l->Sy) && onPath(l->Ex, l->Ey)) << i;
    }
    EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(DrawFiles, GeneratedArcsImportBackInTheirOwnSense) {
    // A circle of radius 2 about (5, 5) cut clockwise from (7, 5): a quarter, then three quarters.
    auto arc = [](double sx, double sy, double ex, double ey) {
        // Starts as a line element for the end points; the fields set below then turn it into a
        // clockwise arc about (5, 5).
        TTraceElement e = lineElem(sx, sy, ex, ey);
        e.Kind = tkArcCW;
        e.XYSense = 2;
        e.Cx = 5, e.Cy = 5, e.R = 2;
        return e;
    };
    auto trace = std::make_unique<TTraceNode>();
    trace->AddElement(lineElem(5, 5, 7, 5, 0), false);
    trace->AddElement(arc(7, 5, 5, 3), false);
    trace->AddElement(arc(5, 3, 7, 5), false);
    trace->AddElement(lineElem(7, 5, 5, 5, 2), false);
    trace->Offset = 42;
    ASSERT_TRUE(generate(std::move(trace), "circle.ISO"));

    TDraw back;
    ASSERT_EQ(back.OpenFile(folder.File("circle.ISO")), R::Done);
    std::vector<std::vector<double>> arcs;
    // Skips the two straight moves from the centre out and back, leaving the arcs in cutting
    // order.
    for (int i = 0; i < back.Graph.Count(); ++i)
        if (TArcNode *a = back.Graph.GetArc(i); a && back.Graph.GetKind(i) == 'A')
            arcs.push_back({a->Sx, a->Sy, a->Ex, a->Ey, a->Cx, a->Cy, a->R});
    // Counter-clockwise from each clockwise arc's end to its start.
    const std::vector<std::vector<double>> want = {{5, 3, 7, 5, 5, 5, 2}, {7, 5, 5, 3, 5, 5, 2}};
    ASSERT_EQ(arcs.size(), want.size());
    for (size_t i = 0; i < arcs.size(); ++i)
        for (size_t k = 0; k < want[i].size(); ++k)
            EXPECT_NEAR(arcs[i][k], want[i][k], 1e-9) << i << " " << k;
    // The full circle's extents, 5 - 2 to 5 + 2. If both arcs were read as the quarter, MinX would
    // be 5.
    EXPECT_EQ(back.View.MinX, 3);
    EXPECT_EQ(back.View.MinY, 3);
    EXPECT_EQ(back.View.MaxX, 7);
    EXPECT_EQ(back.View.MaxY, 7);
}
