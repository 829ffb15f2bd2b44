/*
 * Checks a drawing's entity list: how slots are handed out and reused, which kinds a typed getter
 * answers, and how the list is saved and loaded. One helper fills a list with seven kinds in a
 * fixed order, and later tests address them by those slot numbers. File tests go through a
 * temporary folder and compare whole byte strings, so a drawing saved, loaded and saved again has
 * to match exactly. Damaged input is built around the bytes of a real line record, and the last
 * test makes the system refuse a write part-way.
 */
#include "geometry/GraphList.h"

#include <gtest/gtest.h>

#include <random>
#include <signal.h>
#include <sys/resource.h>

#include "common/TempFolder.h"

namespace {

std::unique_ptr<TLineNode> line(double sx, double sy, double ex, double ey) {
    auto l = std::make_unique<TLineNode>();
    l->Sx = sx, l->Sy = sy, l->Ex = ex, l->Ey = ey;
    return l;
}

// The file name is fixed, so a second call in the same folder replaces the first file; the test
// that compares two saves keeps the first result as a string.
std::string fileBytes(const TGraphBaseList &list, TTempFolder &dir) {
    EXPECT_EQ(list.SaveToFile(dir.File("d.vxa")), TDrawingFileResult::Done);
    return dir.Read("d.vxa");
}

// One entity of every kind, the trace with a special point.
void fillEveryKind(TGraphList &g) {
    // The slots come out as 0 line, 1 arc, 2 point, 3 circle, 4 ellipse, 5 spline and 6 trace. A
    // change of order here breaks the index tables in the tests below.
    g.AddNode(line(1, 2, 3, 4));
    auto arc = std::make_unique<TArcNode>();
    arc->Sx = 10, arc->Ex = 0, arc->Ey = 10, arc->R = 10;
    g.AddNode(std::move(arc));
    auto point = std::make_unique<TPointNode>();
    point->Cx = -3;
    g.AddNode(std::move(point));
    auto circle = std::make_unique<TCircleNode>();
    circle->R = 2;
    circle->SetAttributes(0x123456, 2, 2);
    g.AddNode(std::move(circle));
    auto ellipse = std::make_unique<TEllipseNode>();
    ellipse->R = 5, ellipse->R1 = 3, ellipse->Ea = 2, ellipse->Ra = 30, ellipse->Step = 0.1;
    g.AddNode(std::move(ellipse));
    auto spline = std::make_unique<TSplineNode>();
    for (double x : {0.0, 1.0, 3.0, 4.0})
        spline->AddPoint(x, x * x / 4);
    spline->SetStartPoint(1, 0);
    spline->SetEndPoint(0, 1);
    g.AddNode(std::move(spline));
    auto trace = std::make_unique<TTraceNode>();
    trace->SetLayer(9);
    // The temporary line is freed at the end of the statement, so a trace that kept this pointer
    // would be left with a dangling one.
    trace->AddGraphNode(line(0, 0, 10, 0).get(), 0, 0, false);
    trace->AddGraphNode(line(10, 0, 10, 10).get(), 1, 1, false);
    // Together with the two lines this makes the three MainList entries that the load test counts.
    trace->SetPausePoint(0, 2, 10, 0);
    trace->Offset = 41;
    trace->OptionIndex = 4;
    g.AddNode(std::move(trace));
}

} // namespace

TEST(GraphList, SlotsAreStableAndFreedSlotsReusedLastFirst) {
    TGraphList g;
    EXPECT_EQ(g.AddNode(line(0, 0, 1, 0)), 0);
    EXPECT_EQ(g.AddNode(line(0, 0, 2, 0)), 1);
    EXPECT_EQ(g.AddNode(line(0, 0, 3, 0)), 2);
    auto a = g.DeleteNode(0);
    auto c = g.DeleteNode(2);
    ASSERT_TRUE(a && c);
    EXPECT_EQ(a->Tag, 'L'); // handed over, not freed
    // Count is the number of slots, empty ones included, so two deletions leave it at 3.
    EXPECT_EQ(g.Count(), 3);
    EXPECT_EQ(g.GetKind(0), '*');
    EXPECT_EQ(g.GetLine(0), nullptr);
    EXPECT_EQ(g.AddNode(line(0, 0, 4, 0)), 2); // D takes the slot freed last
    EXPECT_EQ(g.AddNode(line(0, 0, 5, 0)), 0); // E the one before
    EXPECT_EQ(g.AddNode(line(0, 0, 6, 0)), 3);
    EXPECT_EQ(g.GetLine(2)->Ex, 4);

    // A second delete of the same slot answers nothing and pushes nothing.
    EXPECT_TRUE(g.DeleteNode(1));
    // Had a failed delete pushed its slot, the adds below would be given 1 twice, or 5 or -1. They
    // get 1 and then the fresh slot 4.
    EXPECT_FALSE(g.DeleteNode(1));
    EXPECT_FALSE(g.DeleteNode(5));
    EXPECT_FALSE(g.DeleteNode(-1));
    EXPECT_EQ(g.AddNode(line(0, 0, 7, 0)), 1);
    EXPECT_EQ(g.AddNode(line(0, 0, 8, 0)), 4);

    // An undo puts the entity back into its slot; the slot is then never handed out again.
    auto back = g.DeleteNode(3);
    // A null result means the node was taken; a refused one is handed back, as slot 99 shows
    // below. Slot 3 went onto the free stack when it was deleted, so the next add has to pass it
    // over and append slot 5.
    EXPECT_EQ(g.PutNode(3, std::move(back)), nullptr);
    EXPECT_EQ(g.AddNode(line(0, 0, 9, 0)), 5);
    EXPECT_EQ(g.GetLine(3)->Ex, 6);

    // Out of range: nothing read, nothing put.
    EXPECT_EQ(g.GetNode(99), nullptr);
    EXPECT_EQ(g.GetKind(-1), '*');
    auto refused = g.PutNode(99, line(1, 1, 1, 1));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Tag, 'L');
    EXPECT_EQ(g.Count(), 6);

    TIntStack stack;
    int v = 7;
    EXPECT_FALSE(stack.Pop(v));
    EXPECT_EQ(v, 7);
    // The free slots must go together with the nodes: a leftover number would point past the end
    // of the emptied list.
    g.Clear();
    EXPECT_EQ(g.Count(), 0);
    EXPECT_EQ(g.FreeSlots.Count(), 0);
}

TEST(GraphList, TypedAccessAnswersDescendants) {
    TGraphList g;
    fillEveryKind(g);
    struct Case {
        int index;
        char tag;
        bool answers;
    };
    // A kind answers to its own tag and to those it descends from: the arc to 'L', the ellipse to
    // 'C' and 'P'. It does not work the other way round, so the line refuses 'A' and the circle
    // 'E'.
    const Case cases[] = {
        {1, 'L', true},  {1, 'A', true},  {0, 'A', false}, {3, 'P', true},  {4, 'C', true},
        {4, 'P', true},  {4, 'E', true},  {3, 'E', false}, {5, 'S', true},  {6, 'T', true},
        {6, 'L', false}, {2, 'C', false}, {0, 'X', false}, {0, '*', false}, {9, 'L', false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(g.GetNodeAs(c.index, c.tag) != nullptr, c.answers) << c.index << c.tag;
    EXPECT_EQ(g.GetCircle(4), g.GetNode(4));
    EXPECT_EQ(g.GetArc(1), g.GetNode(1));
    EXPECT_NE(g.GetSpline(5), nullptr);
    EXPECT_NE(g.GetTrace(6), nullptr);
    EXPECT_NE(g.GetPoint(2), nullptr);
    EXPECT_EQ(g.GetEllipse(3), nullptr);

    for (int i = 0; i < g.Count(); ++i) {
        auto copy = TGraphList::CloneNode(*g.GetNode(i));
        ASSERT_TRUE(copy);
        TByteWriter a, b;
        // Equal records prove the saved fields alone; the selection is not part of a record.
        g.GetNode(i)->SaveToStream(a);
        copy->SaveToStream(b);
        EXPECT_EQ(a.Bytes(), b.Bytes()) << g.GetKind(i);
    }
    TGraphNode plain;
    plain.Tag = '*';
    EXPECT_EQ(TGraphList::CloneNode(plain), nullptr);
}

TEST(GraphListFile, EveryKindSurvivesSaveLoadSave) {
    TTempFolder dir;
    TGraphList empty;
    // There is no file header: an empty list gives a file of zero bytes, which loads again without
    // being reported as damaged.
    EXPECT_EQ(fileBytes(empty, dir), "");
    EXPECT_EQ(empty.LoadFromFile(dir.File("d.vxa")), TDrawingFileResult::Done);
    EXPECT_EQ(empty.Count(), 0);

    TGraphList g;
    fillEveryKind(g);
    g.DeleteNode(2); // empty slots are not written
    auto starred = line(5, 5, 6, 6);
    starred->Tag = '*';
    g.AddNode(std::move(starred)); // takes slot 2; never written
    g.AddNode(line(7, 7, 8, 8));
    std::string bytes = fileBytes(g, dir);
    TGraphList back;
    ASSERT_EQ(back.LoadFromFile(dir.File("d.vxa")), TDrawingFileResult::Done);
    // Of the eight slots, the starred one is left out and the gap closes on loading, so the trace
    // moves from slot 6 to slot 5.
    ASSERT_EQ(back.Count(), 7);
    const char kinds[] = {'L', 'A', 'C', 'E', 'S', 'T', 'L'};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(back.GetKind(i), kinds[i]);
    EXPECT_EQ(back.GetTrace(5)->MainList.Count(), 3);
    EXPECT_EQ(fileBytes(back, dir), bytes);

    EXPECT_EQ(back.LoadFromFile(dir.File("missing.vxa")), TDrawingFileResult::CannotOpen);
    EXPECT_EQ(back.Count(), 7);
}

TEST(GraphListFile, DamagedAndCraftedFilesLoadBoundedAndSaySo) {
    TTempFolder dir;
    TByteWriter lineRecord;
    line(1, 2, 3, 4)->SaveToStream(lineRecord);
    const std::string head = lineRecord.Bytes().substr(1, 10); // colour, width, style, layer
    auto ints = [](std::initializer_list<int32_t> v) {
        TByteWriter w;
        for (int32_t x : v)
            w.WriteInt32(x);
        return w.Bytes();
    };
    std::string random(4096, '\0');
    // The fixed seed gives the same 4096 bytes on every run, so a failure can be repeated.
    std::mt19937 gen(29);
    for (char &c : random)
        c = char(gen());
    struct Case {
        const char *what;
        std::string bytes;
        int entities;
    };
    // An entity count of -1 leaves the number of entities unchecked. A spline's stored counts are
    // one less than the number of values, so -1 is an empty array, and the unequal spline holds
    // one X but two Y. The short line keeps 30 of its 43 bytes, which cuts into its third
    // coordinate.
    const Case cases[] = {
        {"stray byte before a line", "X" + lineRecord.Bytes(), 1},
        {"spline with a huge count", "S" + head + ints({0x7FFFFFFF}) + std::string(40, '\1'), 1},
        {"spline count below -1", "S" + head + ints({-7, -1, -1}), 1},
        {"spline with unequal coordinates",
         "S" + head + ints({-1, 0}) + std::string(8, '\0') + ints({1}) + std::string(16, '\0') +
             lineRecord.Bytes(),
         1},
        {"trace with a huge count", "T" + head + ints({0x7FFFFFFF}) + std::string(100, '\0'), 1},
        {"line cut short", lineRecord.Bytes().substr(0, 30), 1},
        {"random bytes", random, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("bad.vxa", c.bytes);
        TGraphList g;
        EXPECT_EQ(g.LoadFromFile(dir.File("bad.vxa")), TDrawingFileResult::Damaged);
        if (c.entities >= 0) {
            EXPECT_EQ(g.Count(), c.entities);
        }
        // Whatever was read can be written again.
        TByteWriter w;
        for (int i = 0; i < g.Count(); ++i)
            g.GetNode(i)->SaveToStream(w);
    }
    TGraphList g;
    dir.Write("bad.vxa", "X" + lineRecord.Bytes());
    g.LoadFromFile(dir.File("bad.vxa"));
    ASSERT_NE(g.GetLine(0), nullptr);
    EXPECT_EQ(g.GetLine(0)->Ey, 4);
}

TEST(GraphListFile, FailedSavesLeaveTheOldFile) {
    TTempFolder dir;
    TGraphList g;
    g.AddNode(line(1, 2, 3, 4));
    dir.Write("plain", "x");
    // Here "plain" is a regular file, so a path that uses it as a folder cannot be created.
    EXPECT_EQ(g.SaveToFile(dir.File("plain/d.vxa")), TDrawingFileResult::CannotWrite);
    EXPECT_EQ(g.SaveToFile(dir.File("no/such/folder/d.vxa")), TDrawingFileResult::CannotWrite);

    ASSERT_EQ(g.SaveToFile(dir.File("d.vxa")), TDrawingFileResult::Done);
    const std::string old = dir.Read("d.vxa");
    // With 43 bytes to a line, 21 lines need 903 bytes, far above the limit of 200 set below.
    for (int i = 0; i < 20; ++i)
        g.AddNode(line(i, i, i + 1, i + 1));
    // Writing stops part-way through the temporary file: the old drawing stays as it was.
    struct rlimit saved {};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. Once
    // ignored, the write fails with an error that SaveToFile can report, so this has to come
    // before the limit.
    auto previous = signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Lowering the soft limit alone lets the process raise it again afterwards without special
    // rights.
    small.rlim_cur = 200;
    setrlimit(RLIMIT_FSIZE, &small);
    TDrawingFileResult result = g.SaveToFile(dir.File("d.vxa"));
    // The limit holds for the whole process, so it is lifted before a check can print anything or
    // touch another file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);
    EXPECT_EQ(result, TDrawingFileResult::CannotWrite);
    EXPECT_EQ(dir.Read("d.vxa"), old);
    // The names also show that the half-written temporary file is gone.
    EXPECT_EQ(EntryNames(dir.Path()), (std::vector<std::string>{"d.vxa", "plain"}));
}
