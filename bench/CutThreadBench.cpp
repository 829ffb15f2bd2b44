// Step throughput of a cut: element-file steps per second through the cutting thread on the
// simulated card, and step codes per second from the step interpolation alone (a long straight line,
// and an arc cut into chords with the wire tilting and the taper correction on).
#include "cutting/CutThread.h"
#include "machine/Interpolation.h"
#include "machine/MachineObjects.h"
#include "machine/SimulatedCard.h"
#include "machine/WdmDriver.h"
#include "platform/Clock.h"
#include "platform/MachineEvent.h"

#include "BenchFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

namespace {

constexpr int32_t LineLength = 200000; // micrometres of the cut's line and of the interpolated one

std::string elementLine(int32_t d0, int32_t d1, int kind, int ratio, int line) {
    char text[100];
    std::snprintf(text, sizeof text, "%10d%10d%10d%10d%10d%10d%10d\r\n", d0, d1, 0, 0, kind, ratio, line);
    return text;
}

void BM_CutThreadSteps(benchmark::State &state) {
    TTestClock clock; // the pump, ready and drum waits pass at once
    TScopedClock scopedClock(clock);
    TBenchFolder folder;
    const std::string path = GetAppPath();
    WriteFileAtomic(path + "JQVidu.ini", "[System]\nComPort=7\nQP32Com=6\n[Ports]\nCOM7=" + path +
                                             "none7\nCOM6=" + path + "none6\n");
    ForceDirectories(path + "Temp");
    WriteFileAtomic(path + "Temp/inter.txt", elementLine(0, 0, 0, 0, 1) +
                                                 elementLine(LineLength, LineLength / 3, 10, 95, 2) +
                                                 elementLine(202, 0, 5, 0, 3));
    FreeMachineObjects();
    CreateMachineObjects();
    MachineDriver()->Open(path, std::make_unique<TSimulatedCard>());
    TRecordingEventTarget events;
    StartMachine(path, &events);
    int64_t steps = 0;
    for (auto _ : state) {
        events.Clear();
        TCutThread thread(&events);
        thread.ResumeExitState(true, TAxisCoor{});
        if (!events.WaitFor(evCutEnd, std::chrono::seconds(120))) {
            state.SkipWithError("the cut did not end");
            break;
        }
        steps += LineLength;
    }
    state.SetItemsProcessed(steps);
    FreeMachineObjects();
}
BENCHMARK(BM_CutThreadSteps)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InterpolationLine(benchmark::State &state) {
    TInterpolation interp;
    int64_t codes = 0;
    for (auto _ : state) {
        interp.SetMove(MakeAxisCoor(LineLength * 5, LineLength, 0, 0, 0), 1);
        while (const uint8_t code = interp.NextStep()) {
            benchmark::DoNotOptimize(code);
            ++codes;
        }
    }
    state.SetItemsProcessed(codes);
}
BENCHMARK(BM_InterpolationLine)->Unit(benchmark::kMillisecond);

// A 10 mm radius arc over 90 degrees in chords, the upper guide leaning out 1 mm over it.
void BM_InterpolationTaperArc(benchmark::State &state) {
    constexpr int Chords = 200;
    constexpr double Radius = 10000.0, Lean = 1000.0;
    TInterpolation interp;
    int64_t codes = 0;
    for (auto _ : state) {
        interp.Reset();
        interp.TaperMode = true;
        interp.TaperHeight = 50000.0;
        interp.TaperConst = 14.0;
        int32_t x = int32_t(Radius), y = 0, u = 0, v = 0;
        for (int k = 1; k <= Chords; ++k) {
            const double a = (std::acos(-1.0) / 2) * k / Chords;
            const int32_t nx = int32_t(std::lround(Radius * std::cos(a))),
                          ny = int32_t(std::lround(Radius * std::sin(a)));
            const int32_t nu = int32_t(std::lround(Lean * k / Chords)), nv = -nu / 2;
            interp.SetMove(MakeAxisCoor(nx - x, ny - y, nu - u, nv - v, 0), 1);
            while (const uint8_t code = interp.NextStep()) {
                benchmark::DoNotOptimize(code);
                ++codes;
            }
            x = nx, y = ny, u = nu, v = nv;
        }
    }
    state.SetItemsProcessed(codes);
}
BENCHMARK(BM_InterpolationTaperArc)->Unit(benchmark::kMillisecond);

} // namespace
