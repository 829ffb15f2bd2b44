// The drawing of the end-to-end code tests, kept apart from the cutting side's headers.
#include "drawing/CodeGenScene.h"

#include <cmath>

#include "drawing/DrawUnit.h"
#include "drawing/ScriptedDialogs.h"
#include "geometry/TraceBuilders.h"

namespace {

TTraceElement arcPiece(double sx, double sy, double ex, double ey, double cx, double cy, bool cw,
                       uint8_t flag) {
    TTraceElement e;
    e.Kind = cw ? tkArcCW : tkArcCCW;
    e.XYSense = cw ? 2 : 3;
    e.Sx = sx, e.Sy = sy, e.Ex = ex, e.Ey = ey, e.Cx = cx, e.Cy = cy;
    e.R = std::hypot(sx - cx, sy - cy);
    e.CutKind = 1;
    e.Flag = flag;
    return e;
}

// The pieces a perpendicular lead-in of 0.3 from the left, remain height 0.1, no remain width and
// no pause give the unit square's left side, cut counter-clockwise (outside on the right).
std::unique_ptr<TTraceNode> squareTrace() {
    auto t = std::make_unique<TTraceNode>();
    const double piece[][6] = {
        {-0.3, 0.5, -0.1, 0.5, 3, 0}, // cut line
        {-0.1, 0.5, 0, 0.5, 0, 0},    // cut-in
        {0, 0.5, 0, 0, 1, 0},         {0, 0, 1, 0, 1, 0},   {1, 0, 1, 1, 1, 0},
        {1, 1, 0, 1, 1, 0},           {0, 1, 0, 0.5, 1, 0}, // back to the entry
        {0, 0.5, -0.1, 0.5, 2, 0},                          // out
    };
    for (const auto &p : piece)
        t->AddElement(lineElem(p[0], p[1], p[2], p[3], uint8_t(p[4]), uint8_t(p[5])), false);
    t->Offset = 42;
    return t;
}

// The circle of radius 0.25 about the square's centre, entered from (0.5, 0.6) at its top point
// and cut counter-clockwise in four quarters.
std::unique_ptr<TTraceNode> circleTrace() {
    auto t = std::make_unique<TTraceNode>();
    t->AddElement(lineElem(0.5, 0.6, 0.5, 0.65, 3, 0), false);
    t->AddElement(lineElem(0.5, 0.65, 0.5, 0.75, 0, 0), false);
    const double q[][2] = {{0.5, 0.75}, {0.25, 0.5}, {0.5, 0.25}, {0.75, 0.5}, {0.5, 0.75}};
    for (int i = 0; i < 4; ++i)
        t->AddElement(arcPiece(q[i][0], q[i][1], q[i + 1][0], q[i + 1][1], 0.5, 0.5, false, 0), false);
    t->AddElement(lineElem(0.5, 0.75, 0.5, 0.65, 2, 0), false);
    t->Offset = 41;
    return t;
}

} // namespace

TSceneProgram MakeSceneProgram(const std::string &FileName, const std::string &AppPath, bool WithCircle) {
    TScriptedDialogs dialogs;
    dialogs.Answers = {true};
    TDraw draw;
    draw.SetDialogs(&dialogs);
    draw.AddLine(0, 0, 0, 1, 0);
    draw.AddLine(0, 1, 0, 1, 1);
    draw.AddLine(0, 1, 1, 1, 0);
    draw.AddLine(0, 0, 0, 1, 0);
    draw.AddCircle(0.5, 0.5, 0.25);
    TIntList list;
    list.Add(draw.Graph.AddNode(squareTrace()));
    if (WithCircle)
        list.Add(draw.Graph.AddNode(circleTrace()));
    TSceneProgram result;
    result.Made = draw.MakeCode(list, FileName, AppPath);
    result.Questions = int(dialogs.Texts.size());
    return result;
}

TSceneProgram MakeRoundedExitProgram(const std::string &FileName, const std::string &AppPath) {
    TScriptedDialogs dialogs;
    TDraw draw;
    draw.SetDialogs(&dialogs);
    auto t = std::make_unique<TTraceNode>();
    t->AddElement(lineElem(-0.2, 0, 0, 0, 0, 0), false);
    t->AddElement(lineElem(0, 0, 1, 0, 1, 0), false);
    t->AddElement(lineElem(1, 0, 1, 1, 1, 0), false);
    t->AddElement(lineElem(1, 1, 1.3, 1, 2, 0), false);
    t->Offset = 41;
    TIntList list;
    list.Add(draw.Graph.AddNode(std::move(t)));
    draw.SetModified(false);
    draw.SetAllTraces(1, 0.95, 0.95, 1.05, 1.05, 0.1, 0.1, 0, 0);
    TSceneProgram result;
    result.Made = draw.Modified && draw.MakeCode(list, FileName, AppPath);
    result.Questions = int(dialogs.Texts.size());
    return result;
}
