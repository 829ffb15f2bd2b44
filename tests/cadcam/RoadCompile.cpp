#include "RoadCompile.h"

#include "cutting/CompileFixture.h"
#include "cutting/IsoAnalyser.h"
#include "cutting/IsoPath.h"

struct TInchRun::TImpl {
    TCompileOptionsGuard Guard; // inch mode on
};

TInchRun::TInchRun(bool Inch) : impl_(std::make_unique<TImpl>()) {
    SetInchMode(Inch);
}
TInchRun::~TInchRun() = default;

bool CompileMotions(const std::string &File, std::vector<TRoadMotion> &Motions) {
    TIsoAnalyser check;
    TIsoPath path;
    if (!check.Analyse(File) || !path.Compile(File))
        return false;
    // The wire stands at the start point as the program names it (an inch word may fall between
    // two micrometres); the machine moves the increments from there. The start element holds only
    // the nearest whole micrometre, which would shift the whole path by up to half a micrometre
    // an axis.
    const TCodeList &codes = path.GetCodeList();
    const TCodeItem start = codes.Count() > 0 ? codes.GetItem(0) : TCodeItem{};
    if (start.Kind != CodeStart)
        return false;
    double x = start.X, y = start.Y;
    int offset = 40;
    const TCutList &cuts = path.GetCutList();
    for (int i = 0; i < cuts.Count(); ++i) {
        const TCutItem e = cuts.GetItem(i);
        if (e.Kind == ckOffset) {
            offset = e.D0;
        } else if (e.Kind == ckLine || e.Kind == ckLineUV) {
            Motions.push_back({x, y, x + e.D0, y + e.D1, offset});
            x += e.D0, y += e.D1;
        }
    }
    return true;
}

bool CompileLines(const std::string &File, std::vector<std::array<double, 4>> &Lines) {
    std::vector<TRoadMotion> motions;
    if (!CompileMotions(File, motions))
        return false;
    for (const TRoadMotion &m : motions)
        Lines.push_back({m.Sx, m.Sy, m.Ex, m.Ey});
    return true;
}
