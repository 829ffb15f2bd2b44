// Object snap over a large drawing: the intersection list is rebuilt after every change, and a
// capture pass runs over every entity at every mouse move.
#include "geometry/CPUnit.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int Entities = 3000;

// 3000 lines, arcs and circles scattered over a 200 x 200 field, the same every run.
void fillDrawing(TGraphList &g) {
    std::mt19937 gen(31);
    std::uniform_real_distribution<double> pos(-100, 100), size(1, 20);
    for (int i = 0; i < Entities; ++i) {
        double x = pos(gen), y = pos(gen), r = size(gen);
        if (i % 3 == 0) {
            auto l = std::make_unique<TLineNode>();
            l->Sx = x, l->Sy = y, l->Ex = x + r, l->Ey = y + r / 2;
            g.AddNode(std::move(l));
        } else if (i % 3 == 1) {
            auto a = std::make_unique<TArcNode>();
            a->Cx = x, a->Cy = y, a->R = r, a->Sx = x + r, a->Sy = y, a->Ex = x, a->Ey = y + r;
            g.AddNode(std::move(a));
        } else {
            auto c = std::make_unique<TCircleNode>();
            c->Cx = x, c->Cy = y, c->R = r;
            g.AddNode(std::move(c));
        }
    }
}

void BM_FindIntersections(benchmark::State &state) {
    TGraphList g;
    fillDrawing(g);
    TDoubleList list;
    for (auto _ : state) {
        FindIntersections(g, list);
        benchmark::DoNotOptimize(list.Count());
    }
    state.counters["points"] = list.Count();
}
BENCHMARK(BM_FindIntersections)->Unit(benchmark::kMillisecond);

// One mouse move: every entity in slot order, then the origin, then the intersection list.
void BM_CapturePass(benchmark::State &state) {
    TGraphList g;
    fillDrawing(g);
    TDoubleList list;
    FindIntersections(g, list);
    TViewInfo view;
    view.Scale = 2;
    int caught = 0;
    int move = 0;
    for (auto _ : state) {
        int mx = 100 + (move * 37) % 400, my = 400 - (move * 53) % 400;
        ++move;
        double x = 0, y = 0;
        for (int i = 0; i < g.Count(); ++i) {
            bool hit = false;
            if (TArcNode *a = g.GetArc(i))
                hit = CaptureArc(*a, mx, my, 4, 0, 0, cpAll, view, x, y, nullptr);
            else if (TLineNode *l = g.GetLine(i))
                hit = CaptureLine(*l, mx, my, 4, 0, 0, cpAll, view, x, y, nullptr);
            else if (TCircleNode *c = g.GetCircle(i))
                hit = CaptureCircle(*c, mx, my, 4, 0, 0, cpAll, view, x, y, nullptr);
            caught += hit;
        }
        caught += CaptureOrigin(mx, my, 4, 0, 0, view, x, y, nullptr);
        caught += CaptureIntersection(list, mx, my, 4, 0, 0, cpAll, view, x, y, nullptr);
        benchmark::DoNotOptimize(caught);
    }
    state.SetItemsProcessed(state.iterations() * Entities);
}
BENCHMARK(BM_CapturePass);

} // namespace
