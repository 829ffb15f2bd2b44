/*
 * Supplies fallback drawing for canvases and a recorder that logs calls. In the base class a
 * rectangle becomes a closed polyline, and a polyline becomes one MoveTo followed by LineTo calls,
 * so a canvas that implements just the pure virtual calls still draws both. The recorder overrides
 * the two, so such a figure is logged as one entry, and its drawing methods pass through a single
 * step that copies the current pen, brush and font.
 */
#include "geometry/Canvas.h"

#include <algorithm>

void TCanvas::Polyline(const std::vector<TCanvasPoint> &Points) {
    if (Points.empty())
        return;
    MoveTo(Points[0].X, Points[0].Y);
    for (size_t i = 1; i < Points.size(); ++i)
        LineTo(Points[i].X, Points[i].Y);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    // Five points for four sides: the first corner is repeated, because a polyline does not close
    // itself.
    Polyline({{X1, Y1}, {X2, Y1}, {X2, Y2}, {X1, Y2}, {X1, Y1}});
}

void TRecordingCanvas::record(TOp op, std::vector<int> args, std::string text) {
    Calls.push_back(TCall{op, std::move(args), std::move(text), Pen, Brush, Font});
}

void TRecordingCanvas::MoveTo(int X, int Y) {
    record(TOp::MoveTo, {X, Y});
}

void TRecordingCanvas::LineTo(int X, int Y) {
    record(TOp::LineTo, {X, Y});
}

void TRecordingCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
    record(TOp::Ellipse, {X1, Y1, X2, Y2});
}

void TRecordingCanvas::Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) {
    record(TOp::Arc, {X1, Y1, X2, Y2, X3, Y3, X4, Y4});
}

void TRecordingCanvas::FillRect(int X1, int Y1, int X2, int Y2) {
    record(TOp::FillRect, {X1, Y1, X2, Y2});
}

void TRecordingCanvas::TextOut(int X, int Y, const std::string &Text) {
    record(TOp::TextOut, {X, Y}, Text);
}

void TRecordingCanvas::Polyline(const std::vector<TCanvasPoint> &Points) {
    std::vector<int> args;
    args.reserve(Points.size() * 2);
    for (const TCanvasPoint &p : Points) {
        args.push_back(p.X);
        args.push_back(p.Y);
    }
    record(TOp::Polyline, std::move(args));
}

void TRecordingCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
    record(TOp::Rectangle, {X1, Y1, X2, Y2});
}

int TRecordingCanvas::CountOf(TOp Op) const {
    return int(std::count_if(Calls.begin(), Calls.end(), [Op](const TCall &c) { return c.Op == Op; }));
}

bool TCanvas::Bounds(int &, int &) const {
    return false;
}
