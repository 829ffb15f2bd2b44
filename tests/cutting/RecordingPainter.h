// A painter that records what the compiler object draws, for tests.
#pragma once

#include "cutting/PathPainter.h"

#include <cstdint>
#include <vector>

struct TPaintOp {
    enum Kind { Fill, Line, Arc, Square, ClearOverlay } Op = Line;
    uint32_t Color = 0;
    TPenStyle Style = TPenStyle::Solid;
    bool Overlay = false;
    TPixel A, B, C;   // Line: A to B; Arc: centre A, from B, to C; Square: centre A; Fill: A to B
    int32_t Size = 0; // Arc: radius; Square: half side
};

class TRecordingPainter : public TPathPainter {
public:
    void SetPen(uint32_t color, TPenStyle style) override {
        color_ = color;
        style_ = style;
    }
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color) override {
        add(TPaintOp::Fill, color, {left, top}, {right, bottom});
    }
    void Line(TPixel from, TPixel to) override { add(TPaintOp::Line, color_, from, to); }
    void Arc(TPixel centre, int32_t radius, TPixel from, TPixel to) override {
        add(TPaintOp::Arc, color_, centre, from, to, radius);
    }
    void Square(TPixel centre, int32_t half) override { add(TPaintOp::Square, color_, centre, {}, {}, half); }
    void SelectOverlay(bool on) override { overlay_ = on; }
    void ClearOverlay() override { add(TPaintOp::ClearOverlay, 0, {}, {}); }

    // The picture cache, when the test switches it on: a picture is the number of ops so far.
    bool CanStore = false;
    int Stored = 0, Drawn = 0;
    bool StorePicture(int32_t, int32_t, std::vector<uint8_t> &picture) override {
        if (!CanStore)
            return false;
        picture.assign(1, uint8_t(Ops.size() & 0xFF));
        ++Stored;
        return true;
    }
    bool DrawPicture(const std::vector<uint8_t> &picture) override {
        if (!CanStore || picture.empty())
            return false;
        ++Drawn;
        return true;
    }

    std::vector<TPaintOp> Ops;
    std::vector<TPaintOp> Of(TPaintOp::Kind kind, uint32_t color) const {
        std::vector<TPaintOp> found;
        for (const TPaintOp &op : Ops)
            if (op.Op == kind && op.Color == color)
                found.push_back(op);
        return found;
    }

private:
    void add(TPaintOp::Kind kind, uint32_t color, TPixel a, TPixel b, TPixel c = {}, int32_t size = 0) {
        TPaintOp op;
        op.Op = kind;
        op.Color = color;
        op.Style = style_;
        op.Overlay = overlay_;
        op.A = a;
        op.B = b;
        op.C = c;
        op.Size = size;
        Ops.push_back(op);
    }
    uint32_t color_ = clWhite;
    TPenStyle style_ = TPenStyle::Solid;
    bool overlay_ = false;
};
