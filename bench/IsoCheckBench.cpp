// The ISO program check on a generated program of 200,000 lines.
#include "cutting/IsoAnalyser.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A program folder of its own with one generated program: header, a subprogram called in a loop,
// and a long run of lines and arcs.
class TProgramFolder : public TBenchFolder {
public:
    explicit TProgramFolder(int lines) {
        std::string text = "(THICKNESS: 1.0)\r\nE1=1 2 3 4 5 6 7\r\nH1=0.006\r\n"
                           "G92X0Y0\r\nG90\r\nT84\r\nT86\r\nE1\r\nG41H1\r\n";
        for (int i = 0; i < lines - 12; ++i) {
            if (i % 3 == 2)
                text += Format("G02 X%d.%d Y%d.%d I0.25 J-0.125\r\n", i % 7, i % 1000, i % 5, i % 997);
            else
                text += Format("G01 X%d.%d Y-%d.%d\r\n", i % 11, i % 1000, i % 13, i % 991);
        }
        text += "G40\r\nT85\r\nM02\r\n";
        WriteProgram(text);
    }
};

void BM_IsoCheck(benchmark::State &state) {
    const TProgramFolder folder(int(state.range(0)));
    TIsoAnalyser analyser;
    for (auto _ : state) {
        const bool ok = analyser.Analyse(folder.File());
        benchmark::DoNotOptimize(ok);
        if (!ok) {
            state.SkipWithError("the generated program failed the check");
            break;
        }
    }
    state.counters["tokens"] = analyser.BlockCount();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_IsoCheck)->Arg(200'000)->Unit(benchmark::kMillisecond);
