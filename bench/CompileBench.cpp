// The whole compile (check, load, offset pass, cut list) of a generated program of 200,000 lines:
// a hundred contours with G41 offset, each an edge of line-and-arc bumps, joined by rapid moves.
#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

class TProgramFolder : public TBenchFolder {
public:
    TProgramFolder(int contours, int bumps) {
        std::string text = "H1=0.001\r\nG92X0Y0\r\n";
        lines_ = 2;
        auto add = [&](const std::string &line) {
            text += line;
            text += "\r\n";
            ++lines_;
        };
        for (int k = 0; k < contours; ++k) {
            const int ox = k * 50;
            // Hole inside, lead-in to the bottom edge, the edge of bumps (0.02 inch line, a half
            // circle of 0.01 inch) and a line, up, back along the top, down, closing, lead-out.
            add(Format("G00X%d.Y1.", ox + 5));
            add("G41H1");
            add(Format("G01X%d.Y0", ox + 5));
            add("G91");
            for (int i = 0; i < bumps; ++i) {
                add("G01X.02");
                add("G02X.02Y0I.01J0");
            }
            add("G01X.02");
            add("G01Y2.");
            add(Format("G01X-%d.02", 4 * bumps / 100 + 4));
            add("G01Y-2.");
            add("G01X4.");
            add("G90");
            add("G40");
            add(Format("G01X%d.Y1.", ox + 5));
        }
        add("M02");
        WriteProgram(text);
    }
    int Lines() const { return lines_; }

private:
    int lines_ = 0;
};

void BM_Compile(benchmark::State &state) {
    // 100 contours of 2 x 1,000 bump lines and 12 lines each, header and end: 201,203 lines.
    const TProgramFolder folder(100, int(state.range(0)));
    ResetCutInfo(); // the run options of a fresh start: scale 1, no rotation or mirror, forward
    SetInchMode(true);
    SetCutRunning(false);
    TIsoPath path;
    for (auto _ : state) {
        const bool ok = path.Compile(folder.File());
        benchmark::DoNotOptimize(ok);
        if (!ok) {
            state.SkipWithError("the generated program did not compile");
            break;
        }
    }
    state.counters["lines"] = folder.Lines();
    state.counters["elements"] = path.GetCutList().Count();
    state.counters["cut_length_mm"] = path.GetCutLength() / 1000.0;
    state.SetItemsProcessed(state.iterations() * folder.Lines());
}

} // namespace

BENCHMARK(BM_Compile)->Arg(1'000)->Unit(benchmark::kMillisecond);
