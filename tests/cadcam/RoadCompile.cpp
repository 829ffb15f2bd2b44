#include "RoadCompile.h"

#include "cutting/CompileFixture.h"
#include "cutting/IsoAnalyser.h"
#include "cutting/IsoPath.h"

struct TInchRun::TImpl {
    TCompileOptionsGuard Guard;
};

TInchRun::TInchRun() : impl_(std::make_unique<TImpl>()) {}
TInchRun::~TInchRun() = default;

bool CompileLines(const std::string &File, std::vector<std::array<double, 4>> &Lines) {
    TIsoAnalyser check;
    TIsoPath path;
    if (!check.Analyse(File) || !path.Compile(File))
        return false;
    double x = 0, y = 0;
    const TCutList &cuts = path.GetCutList();
    for (int i = 0; i < cuts.Count(); ++i) {
        const TCutItem e = cuts.GetItem(i);
        if (e.Kind == ckStart) {
            x = e.D0, y = e.D1;
        } else if (e.Kind == ckLine || e.Kind == ckLineUV) {
            Lines.push_back({x, y, x + e.D0, y + e.D1});
            x += e.D0, y += e.D1;
        }
    }
    return true;
}
