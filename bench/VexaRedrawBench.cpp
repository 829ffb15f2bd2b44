// The drawing page's repaint over a large drawing: the image cleared and every entity drawn again
// through the controller, on the Qt canvas at the size of a full-screen drawing box. The second
// case is the window's drawing box with a 50,000-entity DXF (made on request:
//   cmake --build <build> -t dxf-bench-file): "All", a zoom and a pan, each until the box has
// painted its image, as the page does after the click.
#include "cadcam/DrawBox.h"
#include "cadcam/QtCanvas.h"
#include "cadcam/VexaUnit.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <filesystem>

#include <memory>
#include <random>

namespace {

constexpr int Width = 1280, Height = 800;
constexpr int Entities = 100000;

void ensureApplication() {
    static int argc = 1;
    static char name[] = "VexaRedrawBench";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static QApplication app(argc, argv);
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

// Arg 0: "All"; 1: zoom in twofold on the middle (up to eightfold); 2: a pan of 40 x 30 pixels. Each time
// from the view's change to the box's paint event done (the click's own dispatch is microseconds).
void BM_DrawPageView(benchmark::State &state) {
    ensureApplication();
    if (!std::filesystem::exists(DXF_VIEW_FILE)) {
        state.SkipWithError("no DXF: cmake --build <build> -t dxf-bench-file");
        return;
    }
    TDrawBox box;
    box.resize(880, 560); // the drawing box of the page at 1024 x 768
    TVexa v;
    v.Canvas = &box.Canvas;
    v.Init(box.height(), box.width());
    box.OnRedraw = [&] { v.Redraw(); };
    box.show();
    QCoreApplication::processEvents();
    if (!v.OpenFile(DXF_VIEW_FILE)) {
        state.SkipWithError("the DXF did not open");
        return;
    }
    v.ViewAll();
    const double fitted = v.Draw->View.Scale;
    int pans = 0;
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0:
            v.ViewAll();
            break;
        case 1:
            v.Draw->SetScale(v.Draw->View.Scale >= 8 * fitted ? fitted : v.Draw->View.Scale * 2);
            break;
        default: // there and back, so the drawing stays in view
            v.Draw->Pan(pans % 2 ? -40 : 40, pans % 2 ? -30 : 30);
            ++pans;
            break;
        }
        box.Repaint();
        box.repaint();
    }
    state.counters["entities"] = v.NodeCount();
}
BENCHMARK(BM_DrawPageView)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
