#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/TempFolder.h"
#include "drawing/CodeGenTrv3.h"
#include "drawing/DrawUnit.h"
#include "drawing/ScriptedDialogs.h"
#include "drawing/VexaGlobals.h"
#include "geometry/TraceBuilders.h"
#include "machine/Global.h"

namespace {

using TLines = std::vector<std::string>;

// A 10 x 10 square entered at (0, 5), cut clockwise, after a cut line from (-4, 5) to (-2, 5)
// and a cut-in from there; out again to (-2, 5).
std::unique_ptr<TTraceNode> leadSquare(bool withSecond = false) {
    auto t = std::make_unique<TTraceNode>();
    const double p[][5] = {{-4, 5, -2, 5, 3},  {-2, 5, 0, 5, 0}, {0, 5, 0, 10, 1}, {0, 10, 10, 10, 1},
                           {10, 10, 10, 0, 1}, {10, 0, 0, 0, 1}, {0, 0, 0, 5, 1},  {0, 5, -2, 5, 2}};
    for (const auto &e : p)
        t->AddElement(lineElem(e[0], e[1], e[2], e[3], uint8_t(e[4])), false);
    if (withSecond) {
        // A second path from the exit: in, along the bottom, out.
        t->AddElement(lineElem(-2, 5, 0, 5, 0), true);
        t->AddElement(lineElem(0, 5, 0, 0, 1), true);
        t->AddElement(lineElem(0, 0, -2, 0, 2), true);
    }
    t->Offset = 41;
    return t;
}

// Sets the inch mode for a test and puts the previous one back.
class TInchMode {
public:
    explicit TInchMode(bool On) : before_(GetInchMode()) { SetInchMode(On); }
    ~TInchMode() { SetInchMode(before_); }

private:
    bool before_;
};

class CodeStyles : public ::testing::Test {
protected:
    CodeStyles() {
        VexaAppPath.clear();
        draw.SetDialogs(&dialogs);
    }

    // Generates the trace with "[Option] Scale=1000" and these keys as "Trace_Last".
    void generate(const std::string &keys, std::unique_ptr<TTraceNode> trace = leadSquare()) {
        folder.Write("System/Option.ini", "[Option]\r\nScale=1000\r\n[Trace_Last]\r\n" + keys);
        TIntList list;
        list.Add(draw.Graph.AddNode(std::move(trace)));
        ASSERT_TRUE(draw.MakeCode(list, folder.File("out.ISO"), folder.Path()));
        read("out.ISO");
    }
    // Reads the program's lines into all.
    void read(const std::string &name) {
        const std::string text = folder.Read(name);
        all.clear();
        for (size_t at = 0; at < text.size();) {
            const size_t end = std::min(text.find("\r\n", at), text.size());
            all.push_back(text.substr(at, end - at));
            at = end + 2;
        }
    }
    // The main program's lines after "G90" up to "M02", blank lines as "".
    TLines mainLines() const {
        TLines out;
        auto it = std::find(all.begin(), all.end(), "G90");
        auto end = std::find(all.begin(), all.end(), "M02");
        if (it != all.end())
            for (++it; it < end; ++it)
                out.push_back(*it == "   " ? "" : *it);
        while (!out.empty() && out.back().empty())
            out.pop_back();
        return out;
    }
    // The main program without blank lines.
    TLines mainCalls() const {
        TLines out = mainLines();
        out.erase(std::remove(out.begin(), out.end(), ""), out.end());
        return out;
    }
    // Sub-program n from its label to "M99".
    TLines sub(int n) const {
        auto it = std::find(all.begin(), all.end(), "N000" + std::to_string(n));
        TLines out;
        for (; it != all.end(); ++it) {
            out.push_back(*it);
            if (*it == "M99")
                break;
        }
        return out;
    }
    int count(const std::string &line) const { return int(std::count(all.begin(), all.end(), line)); }
    // The H table: number -> value.
    std::map<int, std::string> hTable() const {
        std::map<int, std::string> out;
        for (const std::string &l : all) {
            if (l.rfind("H00", 0) != 0 || l.find('=') == std::string::npos)
                continue;
            std::istringstream words(l);
            std::string w;
            while (words >> w)
                out[std::stoi(w.substr(3, w.find('=') - 3))] = w.substr(w.find('=') + 1);
        }
        return out;
    }
    // Every label that an "M98 P" names is written.
    void expectCallsDefined() const {
        for (const std::string &l : all) {
            if (l.rfind("M98 P", 0) == 0) {
                EXPECT_EQ(count("N" + l.substr(5)), 1) << l;
            }
        }
    }

    TInchMode inch{false};
    TTempFolder folder;
    TScriptedDialogs dialogs;
    TDraw draw;
    TLines all;
};

const std::string TwoCuts = "CutNumber=2\r\nOffset1=150\r\nOffset2=120\r\nEpar1Data=E001= 1 2 3\r\n"
                            "Epar2Data=E002= 4 5 6\r\nEpar1Num=E001\r\n";
const std::string ThreeCuts =
    "CutNumber=3\r\nOffset1=150\r\nOffset2=120\r\nOffset3=100\r\nEpar1Data=E001= 1 2 3\r\n"
    "Epar2Data=E002= 4 5 6\r\nEpar3Data=E003= 7 8 9\r\nEpar1Num=E001\r\n";

// ---- Scrapless ----

TEST_F(CodeStyles, ScraplessStepsOutFromTheCutLineThenCutsEachPass) {
    generate("CodeStyle=1\r\nStep=0.2\r\n" + TwoCuts);
    TLines want = {"E001", ""};
    for (int h = 3; h <= 10; ++h) {
        want.push_back("H00" + std::to_string(h));
        want.push_back("M98 P0001");
    }
    for (const char *l : {"", "H001", "E001", "M98 P0001", "", "H002", "E002", "M98 P0001"})
        want.push_back(l);
    EXPECT_EQ(mainLines(), want);
    const std::map<int, std::string> h = hTable();
    const TLines values = {"150", "120", "1925", "1600", "1400", "1200", "1000", "800", "600", "400"};
    ASSERT_EQ(h.size(), values.size());
    for (size_t k = 0; k < values.size(); ++k)
        EXPECT_EQ(h.at(int(k) + 1), values[k]) << k;
    // In along the cut line, round the contour with compensation, straight back to the start.
    EXPECT_EQ(sub(1),
              (TLines{"N0001", "G01X-2000Y5000", "G41", "G01X0Y5000", "G01X0Y10000", "G01X10000Y10000",
                      "G01X10000Y0", "G01X0Y0", "G01X0Y5000", "G40", "G01X-4000Y5000", "M99"}));
    EXPECT_EQ(count("N0002"), 0);
    expectCallsDefined();
}

TEST_F(CodeStyles, ScraplessStepCountsByStepOffsetAndUnit) {
    // L the cut line in output units, O = Offset1, S the step.
    const struct {
        const char *What;
        bool Inch;
        const char *Keys;
        double CutLine;
        std::vector<std::string> Offsets; // the step offsets, in H table form
    } cases[] = {
        {"a step below 0.1 counts as 0.1", false, "Step=0.05\r\nOffset1=150\r\n", 0.5, {"425", "300", "200"}},
        {"L - O - S/2 = 50: one call", false, "Step=0.2\r\nOffset1=150\r\n", 0.3, {"225"}},
        {"L - O - S/2 = -50: one call", false, "Step=0.2\r\nOffset1=150\r\n", 0.2, {"125"}},
        {"L - O - S/2 = 0: none", false, "Step=0.2\r\nOffset1=150\r\n", 0.25, {}},
        {"L - O - S/2 = -S: none", false, "Step=0.2\r\nOffset1=300\r\n", 0.2, {}},
        {"missing step: 0.2", false, "Offset1=0\r\n", 0.6, {"600", "200"}},
        {"inch: real offset, no minimum",
         true,
         "Step=0.004\r\nOffset1=0.002\r\n",
         0.02,
         {"0.01902", "0.01197", "0.00795"}},
        {"inch: a step of 0 writes no calls", true, "Step=0\r\nOffset1=0.002\r\n", 0.02, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        SetInchMode(c.Inch);
        auto t = std::make_unique<TTraceNode>();
        t->AddElement(lineElem(-c.CutLine, 0, 0, 0, 3), false);
        t->AddElement(lineElem(0, 0, 1, 0, 0), false);
        t->AddElement(lineElem(1, 0, 0, 0, 2), false);
        t->Offset = 42;
        generate(std::string("CodeStyle=1\r\nCutNumber=1\r\nEpar1Data=E001= 1\r\n") + c.Keys, std::move(t));
        const std::map<int, std::string> h = hTable();
        std::vector<std::string> steps;
        for (const auto &[n, v] : h)
            if (n > 1)
                steps.push_back(v);
        EXPECT_EQ(steps, c.Offsets);
        // One call per step and one for the cut.
        EXPECT_EQ(count("M98 P0001"), int(c.Offsets.size()) + 1);
    }
}

TEST_F(CodeStyles, ScraplessStepThatRoundsToNothingAtATinyScale) {
    folder.Write("System/Option.ini", "[Option]\r\nScale=5\r\n[Trace_Last]\r\nCodeStyle=1\r\nCutNumber=1\r\n"
                                      "Step=0.05\r\n");
    TIntList list;
    list.Add(draw.Graph.AddNode(leadSquare()));
    ASSERT_TRUE(draw.MakeCode(list, folder.File("out.ISO"), folder.Path()));
    const std::string text = folder.Read("out.ISO");
    EXPECT_NE(text.find("M98 P0001"), std::string::npos);
    EXPECT_EQ(text.find("H002"), std::string::npos);
}

// ---- Blanking die ----

TEST_F(CodeStyles, BlankingDieVerticalFirst) {
    generate("CodeStyle=2\r\nHoriNum=3\r\nTaperNum=2\r\nCutDownMode=0\r\nTaper=51\r\nDegree=1.5\r\n" +
             ThreeCuts);
    EXPECT_EQ(mainCalls(), (TLines{// pass 1 with the cut line
                                   "E001", "G01X-2000Y5000", "H001", "E001", "M98 P0001", "M00",
                                   // pass 2, trim call 3 calling pass 1
                                   "H002", "E002", "M98 P0002", "H003", "E003", "M98 P0001",
                                   // taper cuts 4 and 5 with the keys of cuts 1 and 2
                                   "H001", "E001", "M98 P0003", "H002", "E002", "M98 P0004"}));
    // Forward, backward, then backward and forward again (3 vertical passes: odd).
    EXPECT_EQ(sub(1)[1], "G01X0Y5000");
    EXPECT_EQ(sub(2)[1], "G01X0Y5000");
    EXPECT_EQ(sub(2)[3], "G01X0Y0");
    EXPECT_EQ(sub(3)[3], "G52 A1.500"); // the side and taper of cut 4: even
    EXPECT_EQ(sub(3)[2], "G42");
    EXPECT_EQ(sub(3)[4], "G01X0Y0");
    EXPECT_EQ(sub(4)[2], "G41");
    EXPECT_EQ(sub(4)[3], "G51 A1.500");
    EXPECT_EQ(sub(4)[4], "G01X0Y10000");
    // The vertical passes carry no taper, and a full pass no taper switch lines.
    EXPECT_EQ(sub(1).size(), 12u);
    EXPECT_EQ(count("G141") + count("G140"), 0);
    expectCallsDefined();
}

TEST_F(CodeStyles, BlankingDieTaperFirst) {
    generate("CodeStyle=2\r\nHoriNum=1\r\nTaperNum=3\r\nCutDownMode=1\r\nTaper=52\r\nDegree=2\r\n" +
             ThreeCuts);
    EXPECT_EQ(mainLines(), (TLines{"E001", "G01X-2000Y5000", "", "H001", "E001", "M98 P0001", "M00", "",
                                   "H002", "E002", "M98 P0002", "", "H003", "E003", "M98 P0001", "", "",
                                   // vertical cut 4 with the keys of cut 1, backward (3 taper passes)
                                   "H001", "E001", "M98 P0003"}));
    EXPECT_EQ(sub(1)[3], "G52 A2.000");
    EXPECT_EQ(sub(3)[2], "G42"); // cut 4
    EXPECT_EQ(sub(3)[3], "G01X0Y0");
    EXPECT_EQ(sub(3).size(), 12u); // no taper code
    expectCallsDefined();
}

// Two blanking-die traces cut all the same: the first run cuts each trace's first pass, the second
// the rest of each; every pass is cut once, as many calls as cutting each trace whole in turn.
TEST_F(CodeStyles, BlankingDieCutAllTheSameCutsEveryPassOnce) {
    const std::string keys =
        "CodeStyle=2\r\nHoriNum=3\r\nTaperNum=2\r\nCutDownMode=0\r\nTaper=51\r\nDegree=1.5\r\n" + ThreeCuts;
    // The calls of the main program: H word and the trace whose contour the called pass cuts (1 at
    // x 0, 2 at x 100).
    auto calls = [&](bool normal) {
        folder.Write("System/Option.ini", "[Option]\r\nScale=1000\r\n[Trace_Last]\r\n" + keys);
        TIntList list;
        list.Add(draw.Graph.AddNode(leadSquare()));
        auto other = leadSquare();
        other->Move(100, 0);
        list.Add(draw.Graph.AddNode(std::move(other)));
        dialogs.Answers = {normal};
        EXPECT_TRUE(draw.MakeCode(list, folder.File("two.ISO"), folder.Path()));
        read("two.ISO");
        expectCallsDefined();
        TLines out;
        std::string h;
        const auto m02 = std::find(all.begin(), all.end(), "M02");
        for (auto it = all.begin(); it != m02; ++it) {
            if (it->rfind("H00", 0) == 0 && it->find('=') == std::string::npos)
                h = *it;
            if (it->rfind("M98 P", 0) == 0) {
                const TLines called = sub(std::stoi(it->substr(8)));
                EXPECT_GE(called.size(), 2u) << *it;
                // The cut-in line's X word tells the trace.
                const std::string in = called.size() > 1 ? called[1] : "";
                out.push_back(h + (in.find("X100000") != std::string::npos ? " 2" : " 1"));
            }
        }
        return out;
    };
    EXPECT_EQ(calls(true), (TLines{"H001 1", "H002 1", "H003 1", "H001 1", "H002 1", // trace 1 whole
                                   "H001 2", "H002 2", "H003 2", "H001 2", "H002 2"}));
    EXPECT_EQ(calls(false),
              (TLines{"H001 1", "H001 2", // the first passes
                      "H002 1", "H003 1", "H001 1", "H002 1", "H002 2", "H003 2", "H001 2", "H002 2"}));
    // The second run takes the wire in along each trace's cut line again.
    const TLines main = mainLines();
    EXPECT_EQ(std::count(main.begin(), main.end(), "G01X-2000Y5000"), 2);
    EXPECT_EQ(std::count(main.begin(), main.end(), "G01X98000Y5000"), 2);
}

TEST_F(CodeStyles, BlankingDieWithoutCountsOrWithAnotherModeWritesNoBody) {
    for (const char *keys : {"CodeStyle=2\r\n", "CodeStyle=2\r\nHoriNum=2\r\nCutDownMode=2\r\n"}) {
        SCOPED_TRACE(keys);
        generate(std::string(keys) + TwoCuts);
        EXPECT_EQ(mainLines(), TLines{});
        EXPECT_EQ(count("M99"), 0);
    }
}

// ---- The normal style's third cut, the remain cut and the second list ----

TEST_F(CodeStyles, NegativeWidthCutsTheThirdCutAsAPassOfItsOwn) {
    generate(
        "Width=-1\r\nCutNumber=5\r\nOffset1=150\r\nOffset2=120\r\nOffset3=100\r\nOffset4=90\r\nOffset5=80\r\n"
        "Epar1Data=E001= 1\r\nEpar1Num=E001\r\nTaper=51\r\nDegree=1\r\n");
    const TLines calls = mainCalls();
    const TLines tail(calls.end() - 9, calls.end());
    // Cuts 2 to 5 have no E data of their own: the empty text is E002.
    EXPECT_EQ(tail, (TLines{"H003", "E002", "M98 P0003", "H004", "E002", "M98 P0002", "H005", "E002",
                            "M98 P0003"}));
    // Forward, the side and taper of cut 3, no taper switch lines.
    EXPECT_EQ(sub(3),
              (TLines{"N0003", "G01X0Y5000", "G41", "G51 A1.000", "G01X0Y10000", "G01X10000Y10000",
                      "G01X10000Y0", "G01X0Y0", "G01X0Y5000", "G50", "G40", "G01X-2000Y5000", "M99"}));
    expectCallsDefined();
}

TEST_F(CodeStyles, RemainLineClosesTheGapBetweenExitAndEntry) {
    // The square left open between (0, 5) and (0, 4): the exit of cut 1 is at (-2, 4).
    auto open = [] {
        auto t = std::make_unique<TTraceNode>();
        const double p[][5] = {{-2, 5, 0, 5, 0}, {0, 5, 0, 10, 1}, {0, 10, 10, 10, 1}, {10, 10, 10, 0, 1},
                               {10, 0, 0, 0, 1}, {0, 0, 0, 4, 1},  {0, 4, -2, 4, 2}};
        for (const auto &e : p)
            t->AddElement(lineElem(e[0], e[1], e[2], e[3], uint8_t(e[4])), false);
        t->Offset = 41;
        return t;
    };
    const struct {
        const char *What;
        const char *Keys;
        TLines Tail;
    } cases[] = {
        {"one cut: exit to entry", "CutNumber=1\r\nOffset1=1\r\n", {"M00", "E009", "G01X-2000Y5000"}},
        {"two cuts: entry to exit",
         "CutNumber=2\r\nOffset1=1\r\nOffset2=2\r\n",
         {"M98 P0002", "M00", "E009", "G01X-2000Y4000"}},
        {"two cuts, back to start",
         "CutNumber=2\r\nOffset1=1\r\nOffset2=2\r\nBackToStart=1\r\n",
         {"M00", "E009", "G01X-2000Y4000", "G01X-2000Y5000", "G01X-2000Y5000"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        generate(std::string("Last=1\r\nEpar1Num=E009\r\n") + c.Keys, open());
        const TLines calls = mainCalls();
        ASSERT_GE(calls.size(), c.Tail.size());
        EXPECT_EQ(TLines(calls.end() - long(c.Tail.size()), calls.end()), c.Tail);
    }
}

TEST_F(CodeStyles, RemainLineOfNoLengthWritesNothingButMovesTheWire) {
    // Entry and exit of cut 1 at (-2, 5); the next trace starts from there.
    generate("Last=1\r\nCutNumber=1\r\nOffset1=1\r\nEpar1Num=E009\r\nFirstCutPause=0\r\n");
    EXPECT_EQ(mainCalls(), (TLines{"E009", "G01X-2000Y5000", "H001", "E001", "M98 P0001"}));
    TIntList list;
    list.Add(0);
    auto other = leadSquare();
    other->Move(100, 0);
    list.Add(draw.Graph.AddNode(std::move(other)));
    dialogs.Answers = {true};
    ASSERT_TRUE(draw.MakeCode(list, folder.File("two.ISO"), folder.Path()));
    EXPECT_NE(folder.Read("two.ISO").find("G00X96000Y5000"), std::string::npos);
}

TEST_F(CodeStyles, SecondListIsCutWithAllCutsOrNotAtAll) {
    const std::string four = "CutNumber=4\r\nOffset1=1\r\nOffset2=2\r\nOffset3=3\r\nOffset4=4\r\n"
                             "Epar1Data=E001= 1\r\nLast=1\r\nFinishCut=1\r\n";
    // Without a second path: nothing after the normal cuts.
    generate(four);
    const TLines plain = mainCalls();
    EXPECT_EQ(count("M00"), 1);
    EXPECT_EQ(TLines(plain.end() - 3, plain.end()), (TLines{"H004", "E002", "M98 P0002"}));

    // With one: a pause, cut 1 backward and cut 2 forward (even count), trims calling them.
    generate(four, leadSquare(true));
    const TLines calls = mainCalls();
    ASSERT_GE(calls.size(), plain.size() + 13);
    EXPECT_EQ(TLines(calls.begin() + long(plain.size()), calls.end()),
              (TLines{"M00", "H001", "E001", "M98 P0003", "H002", "E002", "M98 P0004", "H003", "E002",
                      "M98 P0003", "H004", "E002", "M98 P0004"}));
    EXPECT_EQ(sub(3)[1], "G01X0Y0");    // backward: in at the second path's far end
    EXPECT_EQ(sub(4)[1], "G01X0Y5000"); // forward
    expectCallsDefined();
}

} // namespace
