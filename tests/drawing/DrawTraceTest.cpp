/*
 * Runs picked contours (lines, arcs, circles, ellipses, a spline) through chaining and trace
 * making, then compares the resulting wire path with lists of pieces worked out by hand. The path
 * goes from `make`, which chains, makes the trace and flattens it with `piecesOf`, through
 * `expectWalk`, which checks that the pieces join up, to `expectPieces`, which compares them with
 * the wanted list. The trace parameters are globals, so a `TParams` has to be alive before `make`
 * is called; its destructor sets them back. Ellipse traces consist of many short lines, which
 * `onEllipse` merges before the comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "ContourShapes.h"
#include "drawing/DrawUnit.h"
#include "drawing/VexaGlobals.h"

namespace {

constexpr double Pi = std::numbers::pi;

// One element of a finished trace: 'L' line, 'A' counter-clockwise arc, 'W' clockwise arc,
// 'P' pause point (at S).
struct TPiece {
    // Cut is the element's CutKind. In the wanted lists 3 marks the lead-in up to the split point
    // M, 0 a move onto the contour, 1 a cut along it and 2 a way out of it. List is 0 for the
    // first list and 1 for the second, which the over-cut cases fill. Field order matters, because
    // the helpers below fill this aggregate by position.
    char Kind = 0;
    int Cut = 0, Flag = 0, List = 0;
    double Sx = 0, Sy = 0, Ex = 0, Ey = 0;
};

std::string describe(const TPiece &p) {
    return std::string(1, p.Kind) + " cut " + std::to_string(p.Cut) + " flag " + std::to_string(p.Flag) +
           " list " + std::to_string(p.List) + " (" + std::to_string(p.Sx) + ", " + std::to_string(p.Sy) +
           ") -> (" + std::to_string(p.Ex) + ", " + std::to_string(p.Ey) + ")";
}

// Takes the trace by non-const reference because reading it moves its own cursor: First rewinds,
// then NextElement steps and tells through `second` which of the two lists the element belongs to.
// One `e` is reused for all elements, so its values have to be copied out before the next step.
std::vector<TPiece> piecesOf(TTraceNode &t) {
    std::vector<TPiece> out;
    t.First();
    bool second = false;
    TTraceElement e;
    while (t.NextElement(second)) {
        t.GetElement(second, true, e);
        TPiece p;
        p.List = second ? 1 : 0;
        p.Cut = e.CutKind;
        p.Flag = e.Flag;
        // A pause point has its position in Ex, Ey, while Sx holds the pause's value and is no
        // coordinate. The position is copied into both ends so that it compares equal to what
        // `Pause` builds.
        if (e.Kind == tkPausePoint) {
            p.Kind = 'P';
            p.Sx = p.Ex = e.Ex;
            p.Sy = p.Ey = e.Ey;
            EXPECT_EQ(e.Sx, 0.0) << "a pause point's value";
        } else {
            // An element of another kind becomes '?', which none of the wanted pieces use, so it
            // shows up as a mismatch and is not dropped.
            p.Kind = e.Kind == tkLine ? 'L' : e.Kind == tkArcCCW ? 'A' : e.Kind == tkArcCW ? 'W' : '?';
            p.Sx = e.Sx, p.Sy = e.Sy, p.Ex = e.Ex, p.Ey = e.Ey;
        }
        out.push_back(p);
    }
    return out;
}

// Every path piece of a list starts where the one before it in that list ended, and every
// coordinate is a number.
void expectWalk(const std::vector<TPiece> &pieces) {
    // The lists are walked separately because the second starts afresh. In the rectangle's
    // over-cut case list 0 ends at M = (5, 0.5) while list 1 begins at E = (5, 0), which would
    // read as a gap in a single walk.
    for (int list = 0; list < 2; ++list) {
        const TPiece *prev = nullptr;
        for (const TPiece &p : pieces) {
            // A failed ASSERT leaves this function but not the test that called `make`; the
            // comparison there still runs.
            ASSERT_TRUE(std::isfinite(p.Sx) && std::isfinite(p.Sy) && std::isfinite(p.Ex) &&
                        std::isfinite(p.Ey));
            // Pauses do not move the wire, so the piece after a pause is compared with the path
            // piece before it.
            if (p.List != list || p.Kind == 'P')
                continue;
            if (prev) {
                EXPECT_NEAR(p.Sx, prev->Ex, 1e-6) << describe(p);
                EXPECT_NEAR(p.Sy, prev->Ey, 1e-6) << describe(p);
            }
            prev = &p;
        }
    }
}

void expectPieces(const std::vector<TPiece> &got, const std::vector<TPiece> &want) {
    std::string all;
    for (const TPiece &p : got)
        all += describe(p) + "\n";
    // The sizes have to agree before the loop indexes both vectors. The message prints the whole
    // trace, since one extra piece shifts all those behind it.
    ASSERT_EQ(got.size(), want.size()) << all;
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE("piece " + std::to_string(i) + ": " + describe(got[i]));
        EXPECT_EQ(got[i].Kind, want[i].Kind);
        EXPECT_EQ(got[i].Cut, want[i].Cut);
        EXPECT_EQ(got[i].Flag, want[i].Flag);
        EXPECT_EQ(got[i].List, want[i].List);
        EXPECT_NEAR(got[i].Sx, want[i].Sx, 1e-6);
        EXPECT_NEAR(got[i].Sy, want[i].Sy, 1e-6);
        EXPECT_NEAR(got[i].Ex, want[i].Ex, 1e-6);
        EXPECT_NEAR(got[i].Ey, want[i].Ey, 1e-6);
    }
}

// The trace parameters of the front end, put back after each case.
struct TParams {
    // Height is the distance of the split point M from the entry point along the lead-in. Width
    // picks the closing: positive leaves a remain of that length before the entry point, 0 closes
    // in one pass, negative cuts past the entry point by that length. Keep one object at a time,
    // as the destructor restores fixed defaults and not the values found here.
    TParams(double height, double width, double cutPause = 0, double overPause = 0, int partition = -1) {
        TraceRemainHeight = height;
        TraceRemainWidth = width;
        TraceCutPause = cutPause;
        TraceOverCutPause = overPause;
        TracePartitionIndex = partition;
    }
    // Being a destructor, this also runs when an ASSERT returns early from a test, so the next
    // test starts from the defaults.
    ~TParams() {
        TraceRemainHeight = TraceRemainWidth = TraceCutPause = TraceOverCutPause = 0.0;
        TracePartitionIndex = -1;
    }
};

struct TInput {
    // Mode selects the entry point on a straight side: 0 its far end in the cut direction, 1 the
    // foot of the perpendicular from the wire start, 2 the given cut-in point. The defaults let
    // closed cases without a wire end stop after the mode or the cut-in point.
    TInput(TDoublePoint wireStart, int mode, TDoublePoint cutIn = {}, bool withEnd = false,
           TDoublePoint partition = {}, TDoublePoint wireEnd = {})
        : WireStart(wireStart), Mode(mode), CutIn(cutIn), WithEnd(withEnd), Partition(partition),
          WireEnd(wireEnd) {}
    TDoublePoint WireStart;
    int Mode;
    TDoublePoint CutIn;
    bool WithEnd;
    TDoublePoint Partition, WireEnd;
};

// Results of one `make` call. Kind is 0 when nothing could be chained, 1 for an open chain and 2
// for a closed contour.
struct TRun {
    bool Ok = false;
    int Kind = 0, Direction = -1;
    TTraceNode Trace;
    std::vector<TPiece> Pieces;
};

// Chains from the picked entity as the trace command does, then makes the trace.
void make(TDraw &d, int picked, TDoublePoint mark, TDoublePoint click, const TInput &in, TRun &run) {
    TIntList chain;
    // Both points are seeded from the pick and then handed to ChainContour and MakeTrace in turn.
    // The chain, kind and direction found by the first call are input to the second, so the calls
    // cannot be swapped.
    TDoublePoint start = click, end = mark;
    run.Kind = d.ChainContour(picked, start, click.X, click.Y, mark.X, mark.Y, end, chain, run.Direction);
    // Called even when Kind is 0, because the spline case checks that an empty chain is refused
    // here. The 41 is an arbitrary marker that a later test looks for in the trace's Offset.
    run.Ok = d.MakeTrace(in.WireStart, in.CutIn, in.Partition, in.WireEnd, start, end, run.Kind,
                         run.Direction, chain, in.WithEnd, in.Mode, 41, run.Trace);
    // The trace is flattened whether or not it was made, so that a refused case can check that
    // nothing was left in it.
    run.Pieces = piecesOf(run.Trace);
    expectWalk(run.Pieces);
}

// The rectangle picked on its bottom side at the middle, cut toward the right: Direction 0.
void makeOnRectangle(TRectangle &r, const TInput &in, TRun &out) {
    make(r.d, r.bottom, {5, 0}, {8, 0.5}, in, out);
}

TPiece L(int cut, int flag, double sx, double sy, double ex, double ey, int list = 0) {
    return {'L', cut, flag, list, sx, sy, ex, ey};
}
TPiece A(int cut, int flag, double sx, double sy, double ex, double ey, int list = 0) {
    return {'A', cut, flag, list, sx, sy, ex, ey};
}
TPiece W(int cut, int flag, double sx, double sy, double ex, double ey, int list = 0) {
    return {'W', cut, flag, list, sx, sy, ex, ey};
}
// Pauses are expected with cut 1 and flag 1 even between pieces of flag 0.
TPiece Pause(double x, double y, int list = 0) {
    return {'P', 1, 1, list, x, y, x, y};
}

// The rectangle's sides after the picked bottom one, cut from its right end.
std::vector<TPiece> rectangleSides(int flag) {
    // One flag serves all three sides: 0 while they belong to the first pass, 1 when they are cut
    // after the wire has left at a partition point and come back.
    return {L(1, flag, 10, 0, 10, 5), L(1, flag, 10, 5, 0, 5), L(1, flag, 0, 5, 0, 0)};
}

// Lets a wanted path mix named runs with pieces written in place; an inner brace list such as
// {L(...), L(...)} becomes one part.
std::vector<TPiece> join(std::initializer_list<std::vector<TPiece>> parts) {
    std::vector<TPiece> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// With height 0.2 the lead-in splits at y = 0.2. With 5, 3 and 0 the split point M is the wire
// start itself, so the first piece runs from (5, 3) to (5, 3) with zero length and the second
// covers the full 3.
TEST(DrawTrace, LeadInIsSplitAtTheRemainHeight) {
    // A lead-in of 3 from (5, 3) down to the entry point (5, 0). Without a remain height the whole
    // lead-in is the way in and out of every pass, as with one longer than the lead-in.
    struct TCase {
        double Height;
        double SplitY; // M
    } cases[] = {{0.2, 0.2}, {5.0, 3.0}, {3.0, 3.0}, {0.0, 3.0}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Height);
        TParams params(c.Height, 0);
        TRectangle r;
        TRun run;
        makeOnRectangle(r, {{5, 3}, 2, {5, 0}}, run);
        ASSERT_TRUE(run.Ok);
        // Guards the two index accesses below.
        ASSERT_GE(run.Pieces.size(), 2u);
        expectPieces({run.Pieces[0], run.Pieces[1]},
                     {L(3, 0, 5, 3, 5, c.SplitY), L(0, 0, 5, c.SplitY, 5, 0)});
        EXPECT_EQ(run.Trace.Offset, 41);
        EXPECT_EQ(run.Trace.Partitioned, 0);
    }
}

// Letters used from here on: E is the entry point, F and N are the ends of the picked side ahead
// of and behind E in the cut direction, M is the split point of the lead-in, and R is where the
// first pass stops short of E. Here F = (10, 0) and N = (0, 0).
TEST(DrawTrace, RectangleClosings) {
    // Lead-in from (5, 2) to the entry point (5, 0) in the middle of the picked side; M = (5, 0.5).
    auto leadIn = std::vector<TPiece>{L(3, 0, 5, 2, 5, 0.5), L(0, 0, 5, 0.5, 5, 0), L(1, 0, 5, 0, 10, 0)};
    // The way out at R and back in. It copies the shift from E to M, which is 0.5 straight up
    // here, so it stays 0.5 high for whatever x. The flag turns to 1 on the way back.
    auto outIn = [](double x) { return std::vector<TPiece>{L(2, 0, x, 0, x, 0.5), L(0, 1, x, 0.5, x, 0)}; };
    // The final way out carries flag 1 when a remain, over-cut or partition is used; the closings
    // with width 0 leave with flag 0.
    auto last = std::vector<TPiece>{L(2, 1, 5, 0, 5, 0.5)};
    struct TCase {
        const char *Name;
        // Pauses are measured back from E, not from R: with remain 0.5 and cut pause 1 the pause
        // is at 5 - 1 = 4 and R at 4.5. A remain of 7 exceeds the 5 available, so R is clamped to
        // N and the cut before it has zero length. Over-cut 1 goes on to x = 6, returns to E and
        // ends with a zero-length cut there.
        double Width, CutPause, OverPause;
        std::vector<TPiece> Tail; // after the lead-in, E -> F and the three other sides
    } cases[] = {
        // Whole at E: one cut-out for every cut, no first-cut pass that would cut nothing.
        {"no remain", 0, 0, 0, {L(1, 0, 0, 0, 5, 0), L(2, 0, 5, 0, 5, 0.5)}},
        {"no remain, cut pause 1",
         0,
         1,
         0,
         {L(1, 0, 0, 0, 4, 0), Pause(4, 0), L(1, 0, 4, 0, 5, 0), L(2, 0, 5, 0, 5, 0.5)}},
        {"remain 2", 2, 0, 0, join({{L(1, 0, 0, 0, 3, 0)}, outIn(3), {L(1, 1, 3, 0, 5, 0)}, last})},
        {"remain 0.5, cut pause 1", 0.5, 1, 0,
         join({{L(1, 0, 0, 0, 4, 0), Pause(4, 0), L(1, 0, 4, 0, 4.5, 0)},
               outIn(4.5),
               {L(1, 1, 4.5, 0, 5, 0)},
               last})},
        {"remain wider than the side before E: R is N", 7, 0, 0,
         join({{L(1, 0, 0, 0, 0, 0)}, outIn(0), {L(1, 1, 0, 0, 5, 0)}, last})},
        {"over-cut 1, pause 0.5", -1, 0, 0.5,
         join({{L(1, 0, 0, 0, 4.5, 0), Pause(4.5, 0), L(1, 0, 4.5, 0, 5, 0)},
               last,
               {L(1, 0, 5, 0, 6, 0, 1), L(2, 0, 6, 0, 5, 0.5, 1), L(0, 1, 5, 0.5, 6, 0, 1),
                L(1, 1, 6, 0, 5, 0, 1), L(2, 0, 5, 0, 5, 0.5, 1), L(0, 1, 5, 0.5, 5, 0, 1),
                L(1, 1, 5, 0, 5, 0, 1)}})},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TParams params(0.5, c.Width, c.CutPause, c.OverPause);
        TRectangle r;
        TRun run;
        makeOnRectangle(r, {{5, 2}, 2, {5, 0}}, run);
        EXPECT_TRUE(run.Ok);
        expectPieces(run.Pieces, join({leadIn, rectangleSides(0), c.Tail}));
        // The width is stored with its sign, so the over-cut case expects -1.
        EXPECT_EQ(run.Trace.TraceParam, c.Width);
        // The chain's marks are gone.
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(r.d.Graph.GetNode(i)->IsSelected());
    }
}

// The foot of (12, 2) would be (12, 0), past the side's end at 10, so the entry is clamped to (10,
// 0). All cases receive the cut-in point (6, 0), which modes 0 and 1 have to ignore.
TEST(DrawTrace, EntryPointByCutInMode) {
    TParams params(100, 0); // the whole lead-in is the cut-in piece
    struct TCase {
        const char *Name;
        int Mode;
        TDoublePoint WireStart, Entry;
    } cases[] = {
        {"line: the far end of the picked side", 0, {7, 4}, {10, 0}},
        {"perpendicular foot", 1, {4, 2}, {4, 0}},
        {"perpendicular foot beyond the side moves to its end", 1, {12, 2}, {10, 0}},
        {"cut-in point", 2, {4, 2}, {6, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TRectangle r;
        TRun run;
        makeOnRectangle(r, {c.WireStart, c.Mode, {6, 0}}, run);
        ASSERT_TRUE(run.Ok);
        // Piece 1 is the move onto the contour and the last piece the way out. Both touch the wire
        // start, because a height of 100 exceeds these lead-ins and puts M there.
        expectPieces({run.Pieces[1], run.Pieces.back()},
                     {L(0, 0, c.WireStart.X, c.WireStart.Y, c.Entry.X, c.Entry.Y),
                      L(2, 0, c.Entry.X, c.Entry.Y, c.WireStart.X, c.WireStart.Y)});
    }
}

TEST(DrawTrace, CutInModeLineCutsThePickedSideLastAndWhole) {
    TParams params(0.2, 0);
    TRectangle r;
    TRun run;
    // Lead-in of 5 from (7, 4) to E = F = (10, 0); M lies 0.2 before E.
    makeOnRectangle(r, {{7, 4}, 0}, run);
    ASSERT_TRUE(run.Ok);
    // The unit vector from E back to the wire start is (-3, 4) / 5 = (-0.6, 0.8); times 0.2 it
    // gives the shift (-0.12, 0.16).
    double mx = 10 - 0.12, my = 0.16;
    // As E is already the far end, the cut from E to F has zero length but still appears, and the
    // picked side is cut in one piece from (0, 0) at the end.
    expectPieces(run.Pieces, join({{L(3, 0, 7, 4, mx, my), L(0, 0, mx, my, 10, 0), L(1, 0, 10, 0, 10, 0)},
                                   rectangleSides(0),
                                   {L(1, 0, 0, 0, 10, 0), L(2, 0, 10, 0, mx, my)}}));
}

// A lead-in without length has no direction, yet on a straight side the trace is made, with M
// falling on E. `expectWalk` also shows that no coordinate became NaN through a division by the
// length. Arcs and circles refuse this input, as a later test checks.
TEST(DrawTrace, WireStartOnTheEntryPointGivesZeroLengthPieces) {
    TParams params(0.2, 1);
    TRectangle r;
    TRun run;
    makeOnRectangle(r, {{10, 0}, 0}, run);
    ASSERT_TRUE(run.Ok);
    expectPieces({run.Pieces[0], run.Pieces[1]}, {L(3, 0, 10, 0, 10, 0), L(0, 0, 10, 0, 10, 0)});
}

TEST(DrawTrace, OverCutPastTheFarEndFollowsTheNextSide) {
    // Cut-in mode "Line": E is F, so the over-cut runs up the right side.
    TParams params(0, -1, 0, 0.5);
    TRectangle r;
    TRun run;
    makeOnRectangle(r, {{7, 4}, 0}, run);
    ASSERT_TRUE(run.Ok);
    // The last 11 pieces are the closing: four in the first list, counting the pause, and seven in
    // the second. The pause is at 10 - 0.5 = 9.5, and the over-cut ends 1 up the right side at
    // (10, 1).
    std::vector<TPiece> tail(run.Pieces.end() - 11, run.Pieces.end());
    // M is the wire start here (remain height 0).
    expectPieces(tail, {L(1, 0, 0, 0, 9.5, 0), Pause(9.5, 0), L(1, 0, 9.5, 0, 10, 0), L(2, 1, 10, 0, 7, 4),
                        L(1, 0, 10, 0, 10, 1, 1), L(2, 0, 10, 1, 7, 4, 1), L(0, 1, 7, 4, 10, 1, 1),
                        L(1, 1, 10, 1, 10, 0, 1), L(2, 0, 10, 0, 7, 4, 1), L(0, 1, 7, 4, 10, 0, 1),
                        L(1, 1, 10, 0, 10, 0, 1)});
}

// With E on N no part of the picked side lies before E, so that side is cut whole at the start and
// the remain comes off the left side. Q is R plus the shift from E to M: (0, 2) + (-2, 1) = (-2,
// 3).
TEST(DrawTrace, EntryOnTheNearEndCutsTheLastSideInTheClosing) {
    // The perpendicular foot of (-2, 1) is clamped to N = (0, 0); the left side comes last.
    TParams params(0, 2);
    TRectangle r;
    TRun run;
    makeOnRectangle(r, {{-2, 1}, 1}, run);
    ASSERT_TRUE(run.Ok);
    // R lies 2 up the left side, Q is R moved as the lead-in's end M (the wire start here).
    expectPieces(run.Pieces,
                 {L(3, 0, -2, 1, -2, 1), L(0, 0, -2, 1, 0, 0), L(1, 0, 0, 0, 10, 0), L(1, 0, 10, 0, 10, 5),
                  L(1, 0, 10, 5, 0, 5), L(1, 0, 0, 5, 0, 2), L(2, 0, 0, 2, -2, 3), L(0, 1, -2, 3, 0, 2),
                  L(1, 1, 0, 2, 0, 0), L(2, 1, 0, 0, -2, 1)});
}

// An open chain has no closing: height 0.7 and width 1.5 are set to show that the lead-in stays
// one piece and no remain is left. The first line lies behind the start of the cut and does not
// appear in the path.
TEST(DrawTrace, OpenChainRunsFromWireStartToWireEnd) {
    TParams params(0.7, 1.5);
    TDraw d;
    d.AddLine(1, 0, 0, 4, 0);
    int second = d.AddLine(1, 4, 0, 4, 3);
    // Given from its far end back to the corner, yet cut from (4, 3) to (8, 3), so the trace has
    // to turn it round.
    d.AddLine(1, 8, 3, 4, 3);
    TRun run;
    TInput in{{4, -2}, 2, {}, true, {}, {9, 5}};
    make(d, second, {4, 1}, {4.5, 2}, in, run);
    ASSERT_EQ(run.Kind, 1);
    ASSERT_TRUE(run.Ok);
    expectPieces(run.Pieces,
                 {L(0, 0, 4, -2, 4, 0), L(1, 0, 4, 0, 4, 3), L(1, 0, 4, 3, 8, 3), L(2, 0, 8, 3, 9, 5)});
    // A wire end alone does not make a trace partitioned; the partition index is still -1 here.
    // The width is recorded even though it shaped nothing.
    EXPECT_EQ(run.Trace.Partitioned, 0);
    EXPECT_EQ(run.Trace.TraceParam, 1.5);
}

// The contour is cut from E to P, the wire leaves to the wire end and returns to P, and the rest
// is cut back to E. Pieces from the return onward carry flag 1.
TEST(DrawTrace, PartitionedRectangle) {
    // E = (5, 0) in the middle of the picked side, M = (5, 0.5), wire end (8, -3).
    auto leadIn = std::vector<TPiece>{L(3, 0, 5, 2, 5, 0.5), L(0, 0, 5, 0.5, 5, 0)};
    struct TCase {
        const char *Name;
        // Index into the chain counted from the picked side: 0 bottom, 1 right, 2 top, 3 left. Two
        // cases share index 0, and there the position of P relative to E decides whether the first
        // pass ends at once (8 is ahead of 5) or after a full round (2 is behind it).
        int Position;
        TDoublePoint P;
        std::vector<TPiece> Path;
    } cases[] = {
        {"ahead of E on the picked side",
         0,
         {8, 0},
         join({{L(1, 0, 5, 0, 8, 0), L(2, 0, 8, 0, 8, -3), L(0, 1, 8, -3, 8, 0), L(1, 1, 8, 0, 10, 0)},
               rectangleSides(1),
               {L(1, 1, 0, 0, 5, 0)}})},
        {"behind E on the picked side",
         0,
         {2, 0},
         join({{L(1, 0, 5, 0, 10, 0)},
               rectangleSides(0),
               {L(1, 0, 0, 0, 2, 0), L(2, 0, 2, 0, 8, -3), L(0, 1, 8, -3, 2, 0), L(1, 1, 2, 0, 5, 0)}})},
        {"on the top side, entered at its end",
         2,
         {4, 5},
         {L(1, 0, 5, 0, 10, 0), L(1, 0, 10, 0, 10, 5), L(1, 0, 10, 5, 4, 5), L(2, 0, 4, 5, 8, -3),
          L(0, 1, 8, -3, 4, 5), L(1, 1, 4, 5, 0, 5), L(1, 1, 0, 5, 0, 0), L(1, 1, 0, 0, 5, 0)}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Width and both pauses are set on purpose: the wanted paths contain no remain and no
        // pause, so a partitioned trace has to leave them out.
        TParams params(0.5, 3, 1, 1, c.Position);
        TRectangle r;
        TRun run;
        makeOnRectangle(r, {{5, 2}, 2, {5, 0}, true, c.P, {8, -3}}, run);
        ASSERT_TRUE(run.Ok);
        expectPieces(run.Pieces, join({leadIn, c.Path, {L(2, 1, 5, 0, 5, 0.5)}}));
        EXPECT_EQ(run.Trace.Partitioned, 1);
    }
}

// The rectangle's chain has four entities, so valid partition indices are 0 to 3. The values 4 and
// -1 lie just outside on either side, while P and the wire end are usable points.
TEST(DrawTrace, RefusedForms) {
    struct TCase {
        const char *Name;
        int Partition;
        bool WithEnd;
    } cases[] = {
        {"partition index equal to the chain's count", 4, true},
        {"partition index left from nothing", -1, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TParams params(0.5, 0, 0, 0, c.Partition);
        TRectangle r;
        TRun run;
        makeOnRectangle(r, {{5, 2}, 2, {5, 0}, c.WithEnd, {8, 0}, {8, -3}}, run);
        EXPECT_FALSE(run.Ok);
        // The selection marks of the chain walk have to be cleared on the refused path too,
        // otherwise they would remain in the drawing.
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(r.d.Graph.GetNode(i)->IsSelected());
    }
}

// A picked spline starts no chain, so Kind is 0 and MakeTrace receives an empty list; it has to
// fail without adding pieces.
TEST(DrawTrace, EmptyChainOrPickedSplineMakesNoTrace) {
    TParams params(0.5, 0);
    TDraw d;
    int spline = d.AddSpline();
    for (int i = 0; i < 5; ++i)
        d.SetSplineData(spline, i, i % 2, 1, 0, 1, 0);
    TRun run;
    make(d, spline, {0, 0}, {1, 1}, {{0, 3}, 0}, run);
    EXPECT_EQ(run.Kind, 0);
    EXPECT_FALSE(run.Ok);
    EXPECT_TRUE(run.Pieces.empty());
}

} // namespace

namespace {

// A circle of radius 5 about the origin entered at its 0 degree point from (8, 0); M = (5.2, 0).
struct TCircle {
    // The drawing has to stay declared before the circle: members are initialised in declaration
    // order, and the circle's initialiser already uses it.
    TDraw d;
    int circle = d.AddCircle(0, 0, 5);
    // A click above the mark cuts counter-clockwise (Direction 0), below it clockwise.
    void run(bool ccw, TRun &out, TDoublePoint wireStart = {8, 0}) {
        make(d, circle, {5, 0}, {5, ccw ? 1.0 : -1.0}, {wireStart, 0}, out);
    }
};

// The full turn is broken at the quadrant points, so none of the arcs has coinciding ends.
// Clockwise visits the same points in reverse order with 'W' pieces.
TEST(DrawTrace, CircleWithoutRemainIsFourQuarterArcs) {
    TParams params(0.2, 0);
    struct TCase {
        bool Ccw;
        std::vector<TPiece> Loop;
    } cases[] = {
        {true, {A(1, 0, 5, 0, 0, 5), A(1, 0, 0, 5, -5, 0), A(1, 0, -5, 0, 0, -5), A(1, 0, 0, -5, 5, 0)}},
        {false, {W(1, 0, 5, 0, 0, -5), W(1, 0, 0, -5, -5, 0), W(1, 0, -5, 0, 0, 5), W(1, 0, 0, 5, 5, 0)}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Ccw);
        TCircle k;
        TRun run;
        k.run(c.Ccw, run);
        ASSERT_TRUE(run.Ok);
        EXPECT_EQ(run.Kind, 2);
        expectPieces(run.Pieces,
                     join({{L(3, 0, 8, 0, 5.2, 0), L(0, 0, 5.2, 0, 5, 0)}, c.Loop, {L(2, 0, 5, 0, 5.2, 0)}}));
    }
}

} // namespace

namespace {

// Heights of points on the circle of radius 5 at x = 1, 0.5 and 2, for example 25 - 1 = 24. The
// circle tests use them as x values with the distance in y.
const double S24 = std::sqrt(24.0), S2475 = std::sqrt(24.75), S21 = std::sqrt(21.0);

// A half disc: the bottom line (-5, 0) - (5, 0) and the upper half circle of radius 5 about the
// origin. The arc is picked at its top, entered there from (0, 8); M = (0, 5.2).
struct THalfDisc {
    // Declared first because the initialisers of the line and the arc add to it.
    TDraw d;
    int bottom = d.AddLine(1, -5, 0, 5, 0);
    int arc = d.AddArc(5, 0, -5, 0, 0, 0, 5);
    // A click left of the mark cuts counter-clockwise (Direction 0), right of it clockwise.
    void run(bool ccw, TRun &out, TInput in = {{0, 8}, 2, {0, 5}}) {
        make(d, arc, {0, 5}, {ccw ? -1.0 : 1.0, 5}, in, out);
    }
};

// On a picked arc the distances are measured across the lead-in and not along the curve. The
// lead-in runs down x = 0, so a remain of 1 puts R at x = 1 on the circle, (1, sqrt(24)). The way
// out there runs parallel to the lead-in up to (1, 5.2), about 0.3 long although M is 0.2 from E.
// On the way back from an over-cut the arc kind flips, and the final zero-length piece is a line.
TEST(DrawTrace, ArcClosings) {
    auto leadIn = std::vector<TPiece>{L(3, 0, 0, 8, 0, 5.2), L(0, 0, 0, 5.2, 0, 5)};
    auto ccwStart = std::vector<TPiece>{A(1, 0, 0, 5, -5, 0), L(1, 0, -5, 0, 5, 0)};
    auto last = std::vector<TPiece>{L(2, 1, 0, 5, 0, 5.2)};
    struct TCase {
        const char *Name;
        bool Ccw;
        double Width, CutPause, OverPause;
        std::vector<TPiece> Path; // after the lead-in
    } cases[] = {
        {"no remain", true, 0, 0, 0, join({ccwStart, {A(1, 0, 5, 0, 0, 5), L(2, 0, 0, 5, 0, 5.2)}})},
        {"remain 1: R where the lead-in moved 1 before E meets the circle", true, 1, 0, 0,
         join({ccwStart,
               {A(1, 0, 5, 0, 1, S24), L(2, 0, 1, S24, 1, 5.2), L(0, 1, 1, 5.2, 1, S24),
                A(1, 1, 1, S24, 0, 5)},
               last})},
        {"remain 1, cut pause 2", true, 1, 2, 0,
         join({ccwStart,
               {A(1, 0, 5, 0, 2, S21), Pause(2, S21), A(1, 0, 2, S21, 1, S24), L(2, 0, 1, S24, 1, 5.2),
                L(0, 1, 1, 5.2, 1, S24), A(1, 1, 1, S24, 0, 5)},
               last})},
        {"over-cut 1, pause 0.5", true, -1, 0, 0.5,
         join({ccwStart,
               {A(1, 0, 5, 0, 0.5, S2475), Pause(0.5, S2475), A(1, 0, 0.5, S2475, 0, 5)},
               last,
               {A(1, 0, 0, 5, -1, S24, 1), L(2, 0, -1, S24, 0, 5.2, 1), L(0, 1, 0, 5.2, -1, S24, 1),
                W(1, 1, -1, S24, 0, 5, 1), L(2, 0, 0, 5, 0, 5.2, 1), L(0, 1, 0, 5.2, 0, 5, 1),
                L(1, 1, 0, 5, 0, 5, 1)}})},
        {"over-cut clockwise: the second list opens with a clockwise arc from E", false, -1, 0, 0.5,
         join({{W(1, 0, 0, 5, 5, 0), L(1, 0, 5, 0, -5, 0), W(1, 0, -5, 0, -0.5, S2475), Pause(-0.5, S2475),
                W(1, 0, -0.5, S2475, 0, 5)},
               last,
               {W(1, 0, 0, 5, 1, S24, 1), L(2, 0, 1, S24, 0, 5.2, 1), L(0, 1, 0, 5.2, 1, S24, 1),
                A(1, 1, 1, S24, 0, 5, 1), L(2, 0, 0, 5, 0, 5.2, 1), L(0, 1, 0, 5.2, 0, 5, 1),
                L(1, 1, 0, 5, 0, 5, 1)}})},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TParams params(0.2, c.Width, c.CutPause, c.OverPause);
        THalfDisc h;
        TRun run;
        h.run(c.Ccw, run);
        EXPECT_EQ(run.Kind, 2);
        EXPECT_TRUE(run.Ok);
        expectPieces(run.Pieces, join({leadIn, c.Path}));
    }
}

// Chain position 0 is the arc and 1 the bottom line. Both arc points lie on the circle, since 9 +
// 16 = 25. A clockwise piece never appears, because the cut after the partition goes on in the
// same direction.
TEST(DrawTrace, PartitionedArcContour) {
    struct TCase {
        const char *Name;
        int Position;
        TDoublePoint P;
        std::vector<TPiece> Path; // between the lead-in and the final E -> M
    } cases[] = {
        {"ahead of E on the picked arc",
         0,
         {-3, 4},
         {A(1, 0, 0, 5, -3, 4), L(2, 0, -3, 4, -3, 9), L(0, 1, -3, 9, -3, 4), A(1, 1, -3, 4, -5, 0),
          L(1, 1, -5, 0, 5, 0), A(1, 1, 5, 0, 0, 5)}},
        {"behind E on the picked arc",
         0,
         {3, 4},
         {A(1, 0, 0, 5, -5, 0), L(1, 0, -5, 0, 5, 0), A(1, 0, 5, 0, 3, 4), L(2, 0, 3, 4, -3, 9),
          L(0, 1, -3, 9, 3, 4), A(1, 1, 3, 4, 0, 5)}},
        {"on the bottom line",
         1,
         {2, 0},
         {A(1, 0, 0, 5, -5, 0), L(1, 0, -5, 0, 2, 0), L(2, 0, 2, 0, -3, 9), L(0, 1, -3, 9, 2, 0),
          L(1, 1, 2, 0, 5, 0), A(1, 1, 5, 0, 0, 5)}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TParams params(0.2, 0, 0, 0, c.Position);
        THalfDisc h;
        TRun run;
        h.run(true, run, {{0, 8}, 2, {0, 5}, true, c.P, {-3, 9}});
        ASSERT_TRUE(run.Ok);
        expectPieces(run.Pieces,
                     join({{L(3, 0, 0, 8, 0, 5.2), L(0, 0, 0, 5.2, 0, 5)}, c.Path, {L(2, 1, 0, 5, 0, 5.2)}}));
    }
}

// The lead-in is horizontal here, so distances are taken in y: counter-clockwise, the points
// before E lie below it, as (sqrt(24), -1) for a pause of 1. The loop up to that point is one long
// arc and not quarter arcs. Unlike on the half disc, a remain suppresses the cut pause.
TEST(DrawTrace, CircleClosings) {
    auto leadIn = std::vector<TPiece>{L(3, 0, 8, 0, 5.2, 0), L(0, 0, 5.2, 0, 5, 0)};
    auto last = std::vector<TPiece>{L(2, 1, 5, 0, 5.2, 0)};
    struct TCase {
        const char *Name;
        double Width, CutPause, OverPause;
        std::vector<TPiece> Path;
    } cases[] = {
        {"cut pause 1: the long way to C, a pause there, on to E",
         0,
         1,
         0,
         {A(1, 0, 5, 0, S24, -1), Pause(S24, -1), A(1, 0, S24, -1, 5, 0), L(2, 0, 5, 0, 5.2, 0)}},
        {"over-cut 1, pause 0.5", -1, 0, 0.5,
         join({{A(1, 0, 5, 0, S2475, -0.5), Pause(S2475, -0.5), A(1, 0, S2475, -0.5, 5, 0)},
               last,
               {A(1, 0, 5, 0, S24, 1, 1), L(2, 0, S24, 1, 5.2, 0, 1), L(0, 1, 5.2, 0, S24, 1, 1),
                W(1, 1, S24, 1, 5, 0, 1), L(2, 0, 5, 0, 5.2, 0, 1), L(0, 1, 5.2, 0, 5, 0, 1),
                L(1, 1, 5, 0, 5, 0, 1)}})},
        {"remain 2 with a cut pause: no pause",
         2,
         1,
         0,
         {A(1, 0, 5, 0, S21, -2), L(2, 0, S21, -2, 5.2, -2), L(0, 1, 5.2, -2, S21, -2),
          A(1, 1, S21, -2, 5, 0)}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TParams params(0.2, c.Width, c.CutPause, c.OverPause);
        TCircle k;
        TRun run;
        k.run(true, run);
        EXPECT_TRUE(run.Ok);
        std::vector<TPiece> want = join({leadIn, c.Path});
        // The remain case leaves out the flagged final way out, so it is added here. The over-cut
        // case already holds it before its second list, and with width 0 the way out has flag 0.
        if (c.Width > 0)
            want = join({want, last});
        expectPieces(run.Pieces, want);
    }
}

// A circle is a chain of one entity, so the partition index is 0. P splits the turn into a quarter
// arc before the wire leaves and one three-quarter arc after it returns.
TEST(DrawTrace, PartitionedCircle) {
    TParams params(0.2, 0, 0, 0, 0);
    TCircle k;
    TRun run;
    make(k.d, k.circle, {5, 0}, {5, 1}, {{8, 0}, 0, {}, true, {0, 5}, {0, 9}}, run);
    ASSERT_TRUE(run.Ok);
    expectPieces(run.Pieces,
                 {L(3, 0, 8, 0, 5.2, 0), L(0, 0, 5.2, 0, 5, 0), A(1, 0, 5, 0, 0, 5), L(2, 0, 0, 5, 0, 9),
                  L(0, 1, 0, 9, 0, 5), A(1, 1, 0, 5, 5, 0), L(2, 1, 5, 0, 5.2, 0)});
    EXPECT_EQ(run.Trace.Partitioned, 1);
}

// The remain point on a curve is found by moving the lead-in sideways. Moved by 3 it lies on y =
// -3 and cannot meet a circle of radius 1. With the wire start on E the lead-in has no direction,
// and that is refused even without a remain.
TEST(DrawTrace, CurvesThatCannotBeClosedMakeNoTrace) {
    struct TCase {
        const char *Name;
        double Width;
        double Radius;
        TDoublePoint WireStart;
    } cases[] = {
        {"circle of radius 1 with remain 3: the moved lead-in misses it", 3, 1, {3, 0}},
        {"wire start on the entry point", 0, 5, {5, 0}},
        {"wire start on the entry point, remain 1", 1, 5, {5, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TParams params(0.2, c.Width);
        TDraw d;
        int circle = d.AddCircle(0, 0, c.Radius);
        TRun run;
        make(d, circle, {c.Radius, 0}, {c.Radius, 1}, {c.WireStart, 0}, run);
        EXPECT_FALSE(run.Ok);
    }
    {
        SCOPED_TRACE("entry on N of a picked arc with a remain");
        TParams params(0.2, 1);
        THalfDisc h;
        TRun run;
        // Counter-clockwise the arc begins at (5, 0), so an entry there leaves no stretch of the
        // picked arc before E on which R could lie.
        h.run(true, run, {{7, 3}, 2, {5, 0}});
        EXPECT_FALSE(run.Ok);
    }
    {
        SCOPED_TRACE("entry on N with a remain when the last entity is an arc");
        TParams params(0.2, 1);
        THalfDisc h;
        TRun run;
        // Picked on the bottom line cutting toward -x: the arc comes last and E = N = (5, 0).
        make(h.d, h.bottom, {0, 0}, {-2, -0.5}, {{7, -1}, 2, {5, 0}}, run);
        EXPECT_EQ(run.Direction, 1);
        EXPECT_FALSE(run.Ok);
    }
}

// Runs of line pieces on the ellipse x^2/16 + y^2/4 = 1 with equal marks become one 'E' piece,
// Count holding the number of segments.
struct TRunOfPieces {
    TPiece Piece;
    int Count = 1;
};

// Merges the short lines of an ellipse so that a test need not know how finely it was divided. The
// pieces must already join up, which `expectWalk` checks in `make`, because merging keeps the
// first start and the last end without looking between them.
std::vector<TRunOfPieces> onEllipse(const std::vector<TPiece> &pieces) {
    auto on = [](double x, double y) { return std::fabs(x * x / 16 + y * y / 4 - 1) < 1e-6; };
    std::vector<TRunOfPieces> out;
    for (const TPiece &p : pieces) {
        // Both ends have to lie on the curve. The move from (4.2, 0) to (4, 0) stays a line, since
        // 4.2 * 4.2 / 16 is 1.1025, while a zero-length line at (4, 0) counts as curve.
        bool curve = p.Kind == 'L' && on(p.Sx, p.Sy) && on(p.Ex, p.Ey);
        // Fetched anew for each piece, because push_back may move the vector's elements.
        TRunOfPieces *prev = out.empty() ? nullptr : &out.back();
        // A change of cut, flag or list starts a new run, and a pause in between does so too,
        // which keeps the two halves around a pause apart.
        if (curve && prev && prev->Piece.Kind == 'E' && prev->Piece.Cut == p.Cut &&
            prev->Piece.Flag == p.Flag && prev->Piece.List == p.List) {
            prev->Piece.Ex = p.Ex;
            prev->Piece.Ey = p.Ey;
            ++prev->Count;
            continue;
        }
        TRunOfPieces r{p};
        if (curve)
            r.Piece.Kind = 'E';
        out.push_back(r);
    }
    return out;
}

// For wanted lists compared after `onEllipse`; `piecesOf` itself does not produce this kind.
TPiece E(int cut, int flag, double sx, double sy, double ex, double ey, int list = 0) {
    return {'E', cut, flag, list, sx, sy, ex, ey};
}

TEST(DrawTrace, EllipseClosings) {
    // x values on the ellipse at y = -0.5 and y = 1, from x = 4 * sqrt(1 - y * y / 4): 1 - 0.0625
    // = 0.9375 and 1 - 0.25 = 0.75.
    const double OX = 4 * std::sqrt(0.9375), RX = 4 * std::sqrt(0.75);
    auto leadIn = std::vector<TPiece>{L(3, 0, 6, 0, 4.2, 0), L(0, 0, 4.2, 0, 4, 0)};
    auto last = std::vector<TPiece>{L(2, 1, 4, 0, 4.2, 0)};
    struct TCase {
        const char *Name;
        bool Ccw;
        double Width, OverPause;
        std::vector<TPiece> Path;
    } cases[] = {
        {"no remain: one full turn", true, 0, 0, {E(1, 0, 4, 0, 4, 0), L(2, 0, 4, 0, 4.2, 0)}},
        {"no remain, clockwise", false, 0, 0, {E(1, 0, 4, 0, 4, 0), L(2, 0, 4, 0, 4.2, 0)}},
        {"over-cut 1, pause 0.5", true, -1, 0.5,
         join({{E(1, 0, 4, 0, OX, -0.5), Pause(OX, -0.5), E(1, 0, OX, -0.5, 4, 0)},
               last,
               {E(1, 0, 4, 0, RX, 1, 1), L(2, 0, RX, 1, 4.2, 0, 1), L(0, 1, 4.2, 0, RX, 1, 1),
                E(1, 1, RX, 1, 4, 0, 1), L(2, 0, 4, 0, 4.2, 0, 1), L(0, 1, 4.2, 0, 4, 0, 1),
                E(1, 1, 4, 0, 4, 0, 1)}})},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TParams params(0.2, c.Width, 0, c.OverPause);
        TDraw d;
        int ellipse = d.AddEllipse(0, 0, 4, 2, 0, 0, 2 * Pi, 0.1);
        TRun run;
        make(d, ellipse, {4, 0}, {4, c.Ccw ? 1.0 : -1.0}, {{6, 0}, 0}, run);
        ASSERT_TRUE(run.Ok);
        std::vector<TRunOfPieces> runs = onEllipse(run.Pieces);
        std::vector<TPiece> got;
        for (const TRunOfPieces &r : runs)
            got.push_back(r.Piece);
        expectPieces(got, join({leadIn, c.Path}));
        // The loop goes round the long way in the cut direction.
        EXPECT_GT(runs[2].Count, 50);
        // The first segment has to rise above the axis when cutting counter-clockwise and drop
        // below it otherwise.
        EXPECT_EQ(run.Pieces[2].Ey > 0, c.Ccw);
    }
}

TEST(DrawTrace, EllipsesThatAreNotBuiltMakeNoTrace) {
    {
        SCOPED_TRACE("an ellipse picked with a wire end point");
        TParams params(0.2, 0, 0, 0, 0);
        TDraw d;
        int ellipse = d.AddEllipse(0, 0, 4, 2, 0, 0, 2 * Pi, 0.1);
        TRun run;
        // The partition point (0, 2) lies on the ellipse and index 0 is valid for a chain of one,
        // so the refusal comes from combining an ellipse with a wire end.
        make(d, ellipse, {4, 0}, {4, 1}, {{6, 0}, 0, {}, true, {0, 2}, {0, 5}}, run);
        EXPECT_FALSE(run.Ok);
    }
    {
        SCOPED_TRACE("a half ellipse closed by a line");
        TParams params(0.2, 0);
        TDraw d;
        int ellipse = d.AddEllipse(0, 0, 4, 2, 0, 0, Pi, 0.1);
        d.AddLine(1, -4, 0, 4, 0);
        TRun run;
        make(d, ellipse, {0, 2}, {-1, 2}, {{0, 4}, 1}, run);
        // The chain does close, so it is MakeTrace that refuses an ellipse which is only part of a
        // contour.
        EXPECT_EQ(run.Kind, 2);
        EXPECT_FALSE(run.Ok);
    }
}

// Ends 0.00005 apart are too close to describe an arc and are stored as a line. The next piece has
// to begin at that line's end, (5.00005, 0), because pieces are accepted only at the current chain
// end, which BeginChain first sets to (5, 0).
TEST(DrawTrace, ArcPieceWithCoincidentEndsBecomesALine) {
    TDraw d;
    TTraceNode t;
    t.BeginChain(false, 5, 0);
    EXPECT_TRUE(d.TraceAddArc(1, 0, 5, 0, 5.00005, 0, 0, 0, 5, t, 0));
    EXPECT_TRUE(d.TraceAddArc(1, 0, 5.00005, 0, 0, 5, 0, 0, 5, t, 0));
    expectPieces(piecesOf(t), {L(1, 0, 5, 0, 5.00005, 0), A(1, 0, 5.00005, 0, 0, 5)});
    // A piece away from the chain end is refused.
    EXPECT_FALSE(d.TraceAddLine(1, 0, 1, 1, 2, 2, t, 0));
}

} // namespace

namespace {

// When the over-cut runs onto an arc that follows a picked line, its length is taken along the
// arc: 1 / 2.5 = 0.4 radians from (10, 0), which ends near (10.974, 0.197). The return runs
// clockwise.
TEST(DrawTrace, OverCutPastTheFarEndFollowsANextArc) {
    // The rectangle's right side bulges out as a half circle about (10, 2.5).
    TParams params(0, -1, 0, 0.5);
    TDraw d;
    int bottom = d.AddLine(1, 0, 0, 10, 0);
    d.AddArc(10, 0, 10, 5, 10, 2.5, 2.5);
    d.AddLine(1, 10, 5, 0, 5);
    d.AddLine(1, 0, 5, 0, 0);
    TRun run;
    make(d, bottom, {5, 0}, {8, 0.5}, {{7, 4}, 0}, run);
    ASSERT_TRUE(run.Ok);
    // One unit of arc from F = E = (10, 0).
    double rx = 10 + 2.5 * std::sin(0.4), ry = 2.5 - 2.5 * std::cos(0.4);
    // The second list has seven pieces; dropping the final three leaves the over-cut, the way out,
    // the way in and the return.
    std::vector<TPiece> second(run.Pieces.end() - 7, run.Pieces.begin() + run.Pieces.size() - 3);
    expectPieces(second, {A(1, 0, 10, 0, rx, ry, 1), L(2, 0, rx, ry, 7, 4, 1), L(0, 1, 7, 4, rx, ry, 1),
                          W(1, 1, rx, ry, 10, 0, 1)});
}

// The shared end (5, 0) is both N and F of the picked arc, so the turn breaks there even when
// nothing stops. With an entry at the top, the first piece covers three quarters and the last one
// the remaining quarter.
TEST(DrawTrace, ArcClosedOnItselfIsCutOnce) {
    // One arc whose ends meet at (5, 0), and a stray point so that the chain walk reports it closed.
    TDraw d;
    int arc = d.AddArc(5, 0, 5, 0, 0, 0, 5);
    d.AddPoint(1, 20, 20);
    struct TCase {
        const char *Name;
        bool WithEnd;
        std::vector<TPiece> Path;
    } cases[] = {
        {"closing without remain", false, {A(1, 0, 0, 5, 5, 0), A(1, 0, 5, 0, 0, 5), L(2, 0, 0, 5, 0, 5.2)}},
        {"partition ahead of E",
         true,
         {A(1, 0, 0, 5, -5, 0), L(2, 0, -5, 0, -9, 0), L(0, 1, -9, 0, -5, 0), A(1, 1, -5, 0, 5, 0),
          A(1, 1, 5, 0, 0, 5), L(2, 1, 0, 5, 0, 5.2)}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Partition index 0 is set for both cases, so the first also shows that it has no effect
        // without a wire end. Both cases use the same drawing, so the second depends on the first
        // having cleared its selection marks.
        TParams params(0.2, 0, 0, 0, 0);
        TRun run;
        make(d, arc, {0, 5}, {-1, 5}, {{0, 8}, 2, {0, 5}, c.WithEnd, {-5, 0}, {-9, 0}}, run);
        ASSERT_EQ(run.Kind, 2);
        ASSERT_TRUE(run.Ok);
        expectPieces(run.Pieces, join({{L(3, 0, 0, 8, 0, 5.2), L(0, 0, 0, 5.2, 0, 5)}, c.Path}));
    }
}

} // namespace
