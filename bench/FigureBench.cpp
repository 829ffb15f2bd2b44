// The pick tests run for every entity at every mouse move; the ellipse's nearest point samples a
// whole turn.
#include "geometry/FigureUnit.h"

#include <benchmark/benchmark.h>

#include <numbers>

namespace {

// Mouse positions on a grid over the figures, a pick box of half-size 0.2.
template <class Hit> void sweep(benchmark::State &state, Hit hit) {
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
                hits += hit(-10.0 + 0.5 * i, -10.0 + 0.5 * j, 0.2) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * 1600);
}

void BM_SegmentNearPoint(benchmark::State &state) {
    sweep(state, [](double x, double y, double tol) { return SegmentNearPoint(-7, -3, 6, 4, x, y, tol); });
}
BENCHMARK(BM_SegmentNearPoint);

void BM_ArcNearPoint(benchmark::State &state) {
    sweep(state, [](double x, double y, double tol) { return ArcNearPoint(0, 0, 5, 5, 0, 0, 5, x, y, tol); });
}
BENCHMARK(BM_ArcNearPoint);

void BM_EllipseNearPoint(benchmark::State &state) {
    sweep(state, [](double x, double y, double tol) {
        return EllipseNearPoint(0, 0, 6, 3, 0.5, 4.0, 30, x, y, tol);
    });
}
BENCHMARK(BM_EllipseNearPoint);

void BM_NearestPointOnEllipse(benchmark::State &state) {
    double x = 0, y = 0, angle = 0;
    for (auto _ : state) {
        NearestPointOnEllipse(7, 5, 0, 0, 6, 3, 0, 2 * std::numbers::pi, 30, x, y, angle);
        benchmark::DoNotOptimize(x);
    }
}
BENCHMARK(BM_NearestPointOnEllipse);

} // namespace
