// The drawing page's repaint over a large drawing: the image cleared and every entity drawn again
// through the controller, on the Qt canvas at the size of a full-screen drawing box.
#include "cadcam/QtCanvas.h"
#include "cadcam/VexaUnit.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

constexpr int Width = 1280, Height = 800;
constexpr int Entities = 100000;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "VexaRedrawBench";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QGuiApplication app(argc, argv);
    }
}

// Lines, arcs and circles in equal shares scattered over a 2000 x 1200 field, the same every run.
void fillDrawing(TGraphList &g) {
    std::mt19937 gen(57);
    std::uniform_real_distribution<double> x(-1000, 1000), y(-600, 600), size(1, 40);
    for (int i = 0; i < Entities; ++i) {
        const double cx = x(gen), cy = y(gen), r = size(gen);
        if (i % 3 == 0) {
            auto l = std::make_unique<TLineNode>();
            l->Sx = cx, l->Sy = cy, l->Ex = cx + r, l->Ey = cy - r / 2;
            g.AddNode(std::move(l));
        } else if (i % 3 == 1) {
            auto a = std::make_unique<TArcNode>();
            a->Cx = cx, a->Cy = cy, a->R = r, a->Sx = cx + r, a->Sy = cy, a->Ex = cx, a->Ey = cy + r;
            g.AddNode(std::move(a));
        } else {
            auto c = std::make_unique<TCircleNode>();
            c->Cx = cx, c->Cy = cy, c->R = r;
            g.AddNode(std::move(c));
        }
    }
}

// Arg 1: the whole drawing in view; arg 8: zoomed in eightfold on its middle, most entities outside.
void BM_VexaRedraw(benchmark::State &state) {
    ensureApplication();
    TQtCanvas canvas(Width, Height);
    TVexa v;
    v.Canvas = &canvas;
    v.Init(Height, Width);
    fillDrawing(v.Draw->Graph);
    // The field's middle in the box's middle; at arg 1 the whole field fits.
    TViewInfo &view = v.Draw->View;
    view.Scale = 0.6 * double(state.range(0));
    view.OrgX = Width / 2;
    view.OrgY = Height / 2;
    view.OffX = view.OffY = 0;
    for (auto _ : state) {
        canvas.Clear();
        v.Redraw();
        benchmark::DoNotOptimize(canvas.Image().constBits());
    }
    state.counters["entities"] = v.NodeCount();
    state.counters["scale"] = view.Scale;
}
BENCHMARK(BM_VexaRedraw)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace
