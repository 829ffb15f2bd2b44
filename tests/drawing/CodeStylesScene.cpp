/*
 * Draws a rectangle, chains its contour from the bottom side, makes a trace of it and writes that
 * trace as a program. The scene reaches the trace maker through globals, which must be set before
 * the trace is made. Scrapless and BlankingDie give the same trace here; only the caller's option
 * file tells them apart.
 */
#include "drawing/CodeStylesScene.h"

#include <memory>

#include "drawing/DrawUnit.h"
#include "drawing/VexaGlobals.h"

bool MakeStyleProgram(TStyleScene Scene, const std::string &FileName, const std::string &AppPath) {
    TDraw d;
    const int bottom = d.AddLine(1, 0, 0, 1, 0);
    d.AddLine(1, 0, 0.5, 1, 0.5);
    d.AddLine(1, 0, 0, 0, 0.5);
    d.AddLine(1, 1, 0, 1, 0.5);
    const bool split = Scene == TStyleScene::Partitioned;
    TraceRemainHeight = 0.05;
    TraceRemainWidth = Scene == TStyleScene::RemainLine ? 0.2 : 0.0;
    TraceCutPause = TraceOverCutPause = 0.0;
    TracePartitionIndex = split ? 0 : -1;
    // Picked on the bottom side, cut toward the right (inside on the left).
    TIntList chain;
    TDoublePoint start{0.8, 0.05}, end{0.5, 0};
    int direction = 0;
    const int kind = d.ChainContour(bottom, start, 0.8, 0.05, 0.5, 0, end, chain, direction);
    auto trace = std::make_unique<TTraceNode>();
    const bool made = d.MakeTrace({0.5, 0.2}, {0.5, 0}, {0.8, 0}, {0.8, 0.3}, start, end, kind, direction,
                                  chain, split, 2, 41, *trace);
    // Put back before the result is tested, so a failed scene can't pass its values on.
    TraceRemainHeight = TraceRemainWidth = 0.0;
    TracePartitionIndex = -1;
    if (!made)
        return false;
    trace->OffType = 1;
    TIntList traces;
    traces.Add(d.AddTrace(std::move(trace), false, 1));
    return d.MakeCode(traces, FileName, AppPath);
}
