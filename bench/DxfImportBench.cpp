// DXF import of a large file of a third-party writer (cmake --build <build> -t dxf-bench-file makes
// it), beside dxflib's read of the same file as a yardstick, and of a file of 1,000 inserts of nested
// blocks. Counters: entities, the heap the imported drawing holds, and the process's peak resident
// size.
#include "drawing/DrawUnit.h"
#include "drawing/DxfFiles.h"
#include "platform/Paths.h"

#include <benchmark/benchmark.h>
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#include <malloc.h>
#include <sys/resource.h>

namespace {

// Both paths come from macros the build has to define as string literals; this code has no
// fallback for them.
const std::string benchFile = DXF_BENCH_FILE;
const std::string insertsFile = DXF_BENCH_INSERTS_FILE;

// Marks the run as skipped when the file is missing. The caller must still return on false, since
// SkipWithError does not leave the benchmark function.
bool haveFile(benchmark::State &state, const std::string &file = benchFile) {
    if (FileExists(file))
        return true;
    state.SkipWithError("no bench file: build the target dxf-bench-file first");
    return false;
}

// Call it while the imported object is still alive, or its heap is no longer in heapAfter. The
// difference is unsigned, so heapAfter must not be below heapBefore.
void memoryCounters(benchmark::State &state, size_t heapBefore, size_t heapAfter) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["held_MB"] = double(heapAfter - heapBefore) / 1e6;
    // Linux gives ru_maxrss in kB, so 250,000 becomes 250 MB. It is the peak of the whole process
    // and never falls, so a benchmark also shows the peak of those run before it.
    state.counters["peak_rss_MB"] = double(usage.ru_maxrss) / 1e3;
}

void BM_TDrawImportDxf(benchmark::State &state) {
    if (!haveFile(state))
        return;
    for (auto _ : state) {
        // Read before the drawing is constructed, so that held_MB includes what its constructor
        // allocates.
        size_t before = mallinfo2().uordblks;
        TDraw draw;
        bool ok = draw.ImportDxf(benchFile);
        state.PauseTiming();
        if (!ok)
            state.SkipWithError("import stopped");
        state.counters["entities"] = draw.CountNodes();
        memoryCounters(state, before, mallinfo2().uordblks);
        // The drawing is destroyed at the end of the pass, after timing resumes, so freeing it is
        // part of the measured time.
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TDrawImportDxf)->Unit(benchmark::kMillisecond);

// Fills a bare entity list with no TDraw around it.
void BM_DxfReaderEntityList(benchmark::State &state) {
    if (!haveFile(state))
        return;
    for (auto _ : state) {
        size_t before = mallinfo2().uordblks;
        TDxfEntityList list;
        ImportDxfFile(benchFile, list);
        state.PauseTiming();
        state.counters["entities"] = double(list.Nodes.size());
        memoryCounters(state, before, mallinfo2().uordblks);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DxfReaderEntityList)->Unit(benchmark::kMillisecond);

void BM_DxfReaderNestedInserts(benchmark::State &state) {
    if (!haveFile(state, insertsFile))
        return;
    for (auto _ : state) {
        size_t before = mallinfo2().uordblks;
        TDxfEntityList list;
        TDxfImportReport report;
        // Entities left out count as failure too, so a time stands only for a full import.
        if (ImportDxfFile(insertsFile, list, &report) != TDxfImportResult::Complete || report.Total() > 0)
            state.SkipWithError("import stopped or left entities out");
        state.PauseTiming();
        state.counters["entities"] = double(list.Nodes.size());
        memoryCounters(state, before, mallinfo2().uordblks);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_DxfReaderNestedInserts)->Unit(benchmark::kMillisecond);

// Stores nothing: dxflib calls back per item while it parses, and callbacks not overridden here do
// nothing. Polylines count by vertex, so one with four vertices adds 4.
class TCounter : public DL_CreationAdapter {
public:
    int Entities = 0;
    void addLine(const DL_LineData &) override { ++Entities; }
    void addArc(const DL_ArcData &) override { ++Entities; }
    void addCircle(const DL_CircleData &) override { ++Entities; }
    void addVertex(const DL_VertexData &) override { ++Entities; }
};

void BM_DxflibRead(benchmark::State &state) {
    if (!haveFile(state))
        return;
    for (auto _ : state) {
        // A new counter each pass keeps the total that of one read.
        TCounter counter;
        DL_Dxf dxf;
        if (!dxf.in(benchFile, &counter))
            state.SkipWithError("dxflib could not read the file");
        state.counters["entities"] = counter.Entities;
    }
}
BENCHMARK(BM_DxflibRead)->Unit(benchmark::kMillisecond);

} // namespace
