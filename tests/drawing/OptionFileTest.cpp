/*
 * Checks how the cutting options of a trace are found, read, copied, erased and carried along with
 * a drawing. They lie in an ini file with a section "Trace_N" for the trace in slot N, and
 * "Trace_Last" stands in for a trace that has none. Some tests open the file themselves and read
 * it through TTraceOptions. Others clear VexaAppPath, so that the called functions find the file
 * under the temporary folder on their own, and then look at what these wrote.
 */
#include "drawing/OptionFile.h"

#include <gtest/gtest.h>

#include <climits>

#include "common/TempFolder.h"
#include "drawing/DrawUnit.h"
#include "drawing/VexaGlobals.h"
#include "geometry/TraceBuilders.h"
#include "platform/SysUtils.h"

namespace {

const char *const OptionPath = "System/Option.ini";

TIniFile openOptions(const TTempFolder &folder) {
    return TIniFile(folder.File(OptionPath));
}

// The smallest trace that can stand in a drawing: one line element, and the number of the section
// its options were saved under.
std::unique_ptr<TTraceNode> lineTrace(int optionIndex) {
    auto t = std::make_unique<TTraceNode>();
    t->AddElement(lineElem(0, 0, 1, 0), false);
    t->OptionIndex = optionIndex;
    return t;
}

} // namespace

TEST(OptionFile, SplitKeyValueAtTheFirstEqualSign) {
    // Without a sign the whole text becomes the value and the key is emptied, so a lone word is
    // not taken for a key.
    const struct {
        const char *Line, *Key, *Value;
    } cases[] = {
        {"Offset1=150", "Offset1", "150"},
        {"Head=a=b", "Head", "a=b"},
        {"=x", "", "x"},
        {"Key=", "Key", ""},
        {"no sign", "", "no sign"},
        {"", "", ""},
    };
    for (const auto &c : cases) {
        // Both start filled, so the cases with an empty result show that old text is overwritten.
        std::string key = "old", value = "old";
        SplitKeyValue(c.Line, key, value);
        EXPECT_EQ(key, c.Key) << c.Line;
        EXPECT_EQ(value, c.Value) << c.Line;
    }
}

TEST(OptionFile, TraceSectionWithKeysElseTraceLast) {
    TTempFolder folder;
    folder.Write(OptionPath, "[Trace_Last]\r\nCutNumber=2\r\nCutJump=1\r\nHead=last\r\n"
                             "[trace_3]\r\nCutNumber=5\r\nEpar1Data=E001= 1 2\r\n"
                             "[Trace_4]\r\n; only a comment\r\n");
    // Section 3 is found although its name is written in small letters. Section 4 exists but holds
    // just a comment, so it counts as having no keys and falls back like the missing section 7.
    const TIniFile ini = openOptions(folder);
    const struct {
        int Index;
        const char *Section;
        int CutNumber;
    } cases[] = {{3, "trace_3", 5}, {4, "Trace_Last", 2}, {7, "Trace_Last", 2}};
    for (const auto &c : cases) {
        TTraceOptions o(ini, c.Index, false);
        EXPECT_TRUE(SameText(o.Section(), c.Section)) << c.Index;
        EXPECT_EQ(o.ReadInteger("CutNumber", 0), c.CutNumber) << c.Index;
        // The jump option is never taken over from the fallback section.
        EXPECT_FALSE(o.CutJump()) << c.Index;
    }
    // Key names built another way find the page's spelling.
    EXPECT_EQ(TTraceOptions(ini, 3, false).ReadString(Format("EPar%dData", 1), ""), "E001= 1 2");
    // A missing key of an existing section takes its default, not the fallback section's value.
    EXPECT_EQ(TTraceOptions(ini, 3, false).ReadString("Head", "none"), "none");
    // The default is true here, so the answer cannot be mistaken for the false that a missing
    // switch might give.
    EXPECT_TRUE(TTraceOptions(ini, 3, false).ReadBool("FirstCutPause", true));

    // The counterpart of the check in the loop: the same key does count when it stands in the
    // trace's own section.
    folder.Write(OptionPath, "[Trace_1]\r\nCutJump=1\r\n");
    const TIniFile own = openOptions(folder);
    EXPECT_TRUE(TTraceOptions(own, 1, false).CutJump());
}

TEST(OptionFile, LengthsAreMicronsOrInchesByTheInchMode) {
    TTempFolder folder;
    // In inch mode the text is multiplied by 25400: 0.00591 gives 150.114 and is read as 150, and
    // -0.005 gives -127. Otherwise the text is already in microns and 0.15 comes out as 0. Text
    // that is no number gives 0, and values too large for an int stop at its limits.
    const struct {
        const char *Text;
        bool Inch;
        int Microns;
    } cases[] = {
        {"0.00591", true, 150}, {"150", false, 150},      {"0.15", false, 0},
        {"-0.005", true, -127}, {"abc", true, 0},         {"abc", false, 0},
        {"", false, 0},         {"1e300", true, INT_MAX}, {"-1e300", true, INT_MIN},
    };
    for (const auto &c : cases) {
        folder.Write(OptionPath, std::string("[Trace_0]\r\nOffset1=") + c.Text + "\r\n");
        const TIniFile ini = openOptions(folder);
        TTraceOptions o(ini, 0, c.Inch);
        EXPECT_EQ(o.ReadMicrons("Offset1"), c.Microns) << c.Text << " inch " << c.Inch;
    }
    // ReadNumberText gives the number as written, without a change of unit. The key stands in
    // "Trace_Last", which is where trace 0 ends up without a section of its own.
    const struct {
        const char *Text;
        double Value;
    } widths[] = {{"abc", 0}, {"-0.5", -0.5}, {"0.25", 0.25}, {"", 0}};
    for (const auto &w : widths) {
        folder.Write(OptionPath, std::string("[Trace_Last]\r\nWidth=") + w.Text + "\r\n");
        const TIniFile ini = openOptions(folder);
        EXPECT_DOUBLE_EQ(TTraceOptions(ini, 0, false).ReadNumberText("Width"), w.Value) << w.Text;
    }
    // A key that is missing altogether gives 0 as well, like empty text.
    folder.Write(OptionPath, "[Trace_Last]\r\nHead=x\r\n");
    const TIniFile ini = openOptions(folder);
    EXPECT_DOUBLE_EQ(TTraceOptions(ini, 0, false).ReadNumberText("Width"), 0);
}

TEST(OptionFile, CopyAddsAndOverwritesKeysAndKeepsTheOthers) {
    TTempFolder folder;
    VexaAppPath.clear();
    folder.Write("SYSTEM/option.INI", "[Trace_Last]\r\nCutNumber=3\r\nHead=h=1\r\n"
                                      "[Trace_2]\r\nCutNumber=1\r\nStep=0.4\r\n");
    // As a source, -1 means "Trace_Last". Its CutNumber 3 replaces the 1 in "Trace_2", Head is
    // added, and Step stays because the source has no such key.
    ASSERT_TRUE(CopyTraceOption(-1, 2));
    {
        TIniFile ini(folder.File("SYSTEM/option.INI"));
        EXPECT_EQ(ini.ReadString("Trace_2", "CutNumber", ""), "3");
        EXPECT_EQ(ini.ReadString("Trace_2", "Head", ""), "h=1");
        EXPECT_EQ(ini.ReadString("Trace_2", "Step", ""), "0.4");
        EXPECT_EQ(ini.ReadString("Trace_Last", "CutNumber", ""), "3");
    }
    // "Trace_7" does not exist yet, so after the copy it must equal its source exactly.
    ASSERT_TRUE(CopyTraceOption(2, 7));
    ASSERT_TRUE(CopyTraceOption(9, 8)); // a missing source copies nothing
    {
        TIniFile ini(folder.File("SYSTEM/option.INI"));
        EXPECT_EQ(ini.ReadSectionValues("Trace_7"), ini.ReadSectionValues("Trace_2"));
        EXPECT_FALSE(ini.SectionExists("Trace_8"));
        EXPECT_FALSE(folder.Exists("system/Option.ini")); // the existing file was used
    }
    // One section that exists, the -1 that means "Trace_Last" when copying, and a number without a
    // section, which must not make the call fail.
    TIntList erase;
    erase.Add(2);
    erase.Add(-1);
    erase.Add(40);
    ASSERT_TRUE(EraseTraceOptions(erase));
    TIniFile ini(folder.File("SYSTEM/option.INI"));
    EXPECT_FALSE(ini.SectionExists("Trace_2"));
    EXPECT_TRUE(ini.SectionExists("Trace_7"));
    EXPECT_TRUE(ini.SectionExists("Trace_Last")); // -1 names no section here
}

TEST(OptionFile, CompanionIsAWholeCopyOfTheOptionsFile) {
    TTempFolder folder;
    VexaAppPath.clear();
    TDraw draw;
    EXPECT_FALSE(draw.SaveOptCopy(folder.File("a.VXA"))); // no options file yet
    EXPECT_FALSE(folder.Exists("a.OPT"));
    // Has sections besides those of the traces, because the companion must match the file byte for
    // byte and not just in its trace options.
    const std::string text = "[Option]\r\nScale=1000\r\n[Trace_0]\r\nCutNumber=2\r\n[Trace_Last]\r\nX=1\r\n";
    folder.Write(OptionPath, text);
    EXPECT_FALSE(draw.SaveOptCopy(folder.File("job/a.VXA"))); // folder missing
    ASSERT_TRUE(draw.SaveOptCopy(folder.File("a.VXA")));
    EXPECT_EQ(folder.Read("a.OPT"), text);
    // The recovery drawing's companion, by its program name.
    folder.Write("Temp/keep", "");
    // The backslash is taken as a folder separator and the relative path leads into the temporary
    // folder. The file written above makes sure that Temp exists.
    ASSERT_TRUE(draw.SaveOptCopy("Temp\\Vexa.TMP"));
    EXPECT_EQ(folder.Read("Temp/Vexa.OPT"), text);
}

// A drawing saved with traces at slots 2 and 5 and reopened without the gap before them.
TEST(OptionFile, ReopenedTracesGetTheirSavedOptionsUnderTheirNewSlots) {
    TTempFolder folder;
    VexaAppPath.clear();
    folder.Write("a.opt",
                 "[Trace_Last]\r\nCutNumber=9\r\n"
                 "[Trace_2]\r\nCutNumber=2\r\nStep=0.3\r\nHoriNum=2\r\nTaperNum=1\r\nCutDownMode=1\r\n"
                 "[Trace_5]\r\nCutNumber=4\r\nOffset1=20\r\n");
    // Sections left over from another drawing. Those at slots that now hold a trace must go, with
    // their keys, before the saved ones come in.
    folder.Write(OptionPath, "[Trace_Last]\r\nCutNumber=1\r\n"
                             "[Trace_0]\r\nCutNumber=6\r\nStep=0.9\r\n"
                             "[Trace_1]\r\nOffset1=99\r\nHead=stale\r\n"
                             "[Trace_2]\r\nCutNumber=7\r\n"
                             "[Trace_3]\r\nCutNumber=8\r\n");
    TDraw draw;
    // The traces take slots 0, 1 and 3, with the line at slot 2, so the saved sections 2 and 5
    // have to move to 0 and 1.
    draw.Graph.AddNode(lineTrace(2));
    draw.Graph.AddNode(lineTrace(5));
    draw.AddLine(0, 0, 0, 1, 1);
    draw.Graph.AddNode(lineTrace(11)); // saved without a section: left on "Trace_Last"
    // The companion is found although its name differs in case from the file on disk.
    ASSERT_TRUE(draw.LoadOptSections(folder.File("A.OPT")));

    TIniFile ini = openOptions(folder);
    // The whole section is compared: unlike CopyTraceOption, loading keeps no old keys, so Step is
    // 0.3 and "Trace_1" has lost its Head.
    EXPECT_EQ(
        ini.ReadSectionValues("Trace_0"),
        (std::vector<std::string>{"CutNumber=2", "Step=0.3", "HoriNum=2", "TaperNum=1", "CutDownMode=1"}));
    EXPECT_EQ(ini.ReadSectionValues("Trace_1"), (std::vector<std::string>{"CutNumber=4", "Offset1=20"}));
    EXPECT_FALSE(ini.SectionExists("Trace_3"));
    // With its stale section gone, slot 3 falls back to the current "Trace_Last" with 1, not to
    // the companion's 9.
    EXPECT_EQ(TTraceOptions(ini, 3, false).ReadInteger("CutNumber", 0), 1);
    EXPECT_EQ(ini.ReadString("Trace_Last", "CutNumber", ""), "1"); // only trace sections come back
    EXPECT_EQ(ini.ReadString("Trace_2", "CutNumber", ""), "7");    // no trace there now
    // Each trace now points at its own slot, so a later load or save starts from matching numbers.
    EXPECT_EQ(draw.Graph.GetTrace(0)->OptionIndex, 0);
    EXPECT_EQ(draw.Graph.GetTrace(1)->OptionIndex, 1);
    EXPECT_EQ(draw.Graph.GetTrace(3)->OptionIndex, 3);

    // Without a companion nothing changes.
    const std::string before = folder.Read(OptionPath);
    // Differs from the slot number, so a renumbering done in spite of the missing companion would
    // show.
    draw.Graph.GetTrace(0)->OptionIndex = 5;
    EXPECT_FALSE(draw.LoadOptSections(folder.File("b.OPT")));
    EXPECT_EQ(folder.Read(OptionPath), before);
    EXPECT_EQ(draw.Graph.GetTrace(0)->OptionIndex, 5);
}
