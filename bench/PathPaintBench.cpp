// The Run page's picture of a compiled program: both paths drawn afresh on the Qt painter at the
// size of the page's paint box, for the 25,000-contour program (about a million elements) seen
// whole and zoomed in on its middle. The painter draws on images: no application is needed.
#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "mainwindow/frame/QtPathPainter.h"
#include "platform/SysUtils.h"

#include "BenchFolder.h"
#include "ContourProgram.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The Run page's paint box in the 1024x768 window.
constexpr int Width = 430, Height = 292;

// Arg 1: seen whole; arg N: N - 1 zoom steps of 1.4 in on the middle (8: about ten times).
void BM_PathPaint(benchmark::State &state) {
    ResetCutInfo();
    SetInchMode(true);
    SetCutRunning(false);
    TBenchFolder folder;
    folder.WriteProgram(ContourProgram(25'000));
    TIsoPath path;
    if (!path.Compile(folder.File(), ExtractFilePath(folder.File()))) {
        state.SkipWithError("the generated program did not compile");
        return;
    }
    path.FitView(Width, Height - 40);
    for (int i = 1; i < state.range(0); ++i)
        path.ZoomIn();
    TQtPathPainter painter;
    painter.Resize(Width, Height);
    for (auto _ : state) {
        path.Paint(painter, Width, Height);
        benchmark::DoNotOptimize(painter.Picture().constBits());
    }
    state.counters["elements"] = path.GetCutList().Count();
}
BENCHMARK(BM_PathPaint)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
