#include "geometry/Canvas.h"

#include <algorithm>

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

int TRecordingCanvas::CountOf(TOp Op) const {
    return int(std::count_if(Calls.begin(), Calls.end(), [Op](const TCall &c) { return c.Op == Op; }));
}
