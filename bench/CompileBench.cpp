// The whole compile (check, load, offset pass, cut list) and the element file of two generated
// programs of 200,000 lines: a hundred contours with G41 offset, each an edge of line-and-arc bumps,
// joined by rapid moves; and 25,000 small contours, each with its lead-in, G40 and rapid move.
#include "cutting/IsoPath.h"
#include "machine/Global.h"
#include "platform/Paths.h"
#include "platform/SysUtils.h"

#include "BenchFolder.h"
#include "ContourProgram.h"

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

// Compile and element file of the program in the folder, as every load and cut start does them
// (the file is written while the program compiles).
void compileAndWrite(benchmark::State &state, const TBenchFolder &folder, int lines) {
    ResetCutInfo(); // the run options of a fresh start: scale 1, no rotation or mirror, forward
    SetInchMode(true);
    SetCutRunning(false);
    const std::string programFolder = ExtractFilePath(folder.File());
    TIsoPath path;
    for (auto _ : state) {
        const bool ok = path.Compile(folder.File(), programFolder) && path.WriteElementFile(programFolder);
        benchmark::DoNotOptimize(ok);
        if (!ok) {
            state.SkipWithError("the generated program did not compile");
            break;
        }
    }
    state.counters["lines"] = lines;
    state.counters["elements"] = path.GetCutList().Count();
    state.counters["cut_length_mm"] = path.GetCutLength() / 1000.0;
    state.SetItemsProcessed(state.iterations() * lines);
}

void BM_Compile(benchmark::State &state) {
    // 100 contours of 2 x 1,000 bump lines and 12 lines each, header and end: 201,203 lines.
    const TProgramFolder folder(100, int(state.range(0)));
    compileAndWrite(state, folder, folder.Lines());
}

void BM_CompileContours(benchmark::State &state) {
    // 25,000 contours of 8 lines, header and end: 200,004 lines.
    TBenchFolder folder;
    const int contours = int(state.range(0));
    folder.WriteProgram(ContourProgram(contours));
    compileAndWrite(state, folder, contours * 8 + 4);
}

} // namespace

BENCHMARK(BM_Compile)->Arg(1'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompileContours)->Arg(25'000)->Unit(benchmark::kMillisecond);
