// The drawing surface the entities paint on, without any window system: pen, brush and font
// state that callers set and read back, and the few drawing calls the entities need. The Qt
// implementation lives with the drawing page; TRecordingCanvas logs every call for tests.
// Colours are the platform's 0x00BBGGRR values (ColorToRgb converts them); pen styles, pen modes
// and brush styles keep the platform canvas's numbering. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;

// Pen styles.
constexpr int psSolid = 0, psDash = 1, psDot = 2, psDashDot = 3, psDashDotDot = 4, psClear = 5;
// Pen modes (how the pen combines with what is on the screen).
constexpr int pmCopy = 4, pmXor = 14;
// Brush styles.
constexpr int bsSolid = 0, bsClear = 1;

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    int Style = psSolid;
    int Mode = pmCopy;
    bool operator==(const TPen &) const = default;
};

struct TBrush {
    TColor Color = clWhite;
    int Style = bsSolid;
    bool operator==(const TBrush &) const = default;
};

// A screen point of a polyline.
struct TCanvasPoint {
    int X = 0;
    int Y = 0;
    bool operator==(const TCanvasPoint &) const = default;
};

struct TFont {
    TColor Color = clBlack;
    int Size = 8;
    bool operator==(const TFont &) const = default;
};

class TCanvas {
public:
    virtual ~TCanvas() = default;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    virtual void MoveTo(int X, int Y) = 0;
    // A line from the pen position to (X, Y), which becomes the pen position.
    virtual void LineTo(int X, int Y) = 0;
    // The ellipse inscribed in the box (X1, Y1)-(X2, Y2).
    virtual void Ellipse(int X1, int Y1, int X2, int Y2) = 0;
    // Part of the ellipse inscribed in the box, counter-clockwise as seen on the screen from the
    // ray towards (X3, Y3) to the ray towards (X4, Y4); equal points give the whole ellipse.
    virtual void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) = 0;
    // The box filled with the brush.
    virtual void FillRect(int X1, int Y1, int X2, int Y2) = 0;
    virtual void TextOut(int X, int Y, const std::string &Text) = 0;
    // Connected lines through the points; the pen position is not moved. By default drawn as
    // MoveTo and LineTo calls.
    virtual void Polyline(const std::vector<TCanvasPoint> &Points);
    // The outline of the box (X1, Y1)-(X2, Y2) with the pen, its inside filled with the brush
    // unless the brush is clear. By default only the outline, as a closed polyline.
    virtual void Rectangle(int X1, int Y1, int X2, int Y2);
    // The pixels that can show anything (Width x Height from 0, 0), or False when the canvas has
    // no bounds (then every figure is drawn).
    virtual bool Bounds(int &Width, int &Height) const;
};

// Logs every call with the pen, brush and font as they were at that moment.
class TRecordingCanvas : public TCanvas {
public:
    enum class TOp { MoveTo, LineTo, Ellipse, Arc, FillRect, TextOut, Polyline, Rectangle };
    struct TCall {
        TOp Op;
        std::vector<int> Args;
        std::string Text;
        TPen Pen;
        TBrush Brush;
        TFont Font;
    };

    void MoveTo(int X, int Y) override;
    void LineTo(int X, int Y) override;
    void Ellipse(int X1, int Y1, int X2, int Y2) override;
    void Arc(int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
    void FillRect(int X1, int Y1, int X2, int Y2) override;
    void TextOut(int X, int Y, const std::string &Text) override;
    // Args hold X and Y of every point in turn.
    void Polyline(const std::vector<TCanvasPoint> &Points) override;
    void Rectangle(int X1, int Y1, int X2, int Y2) override;

    std::vector<TCall> Calls;
    // Number of calls of one kind.
    int CountOf(TOp Op) const;
    void Clear() { Calls.clear(); }

private:
    void record(TOp op, std::vector<int> args, std::string text = {});
};
