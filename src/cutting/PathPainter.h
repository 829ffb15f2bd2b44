// What the compiler object's preview draws with: a few pixel primitives that a screen canvas (Qt, in
// the main window) or a recording painter (tests) provides.
// A painter is used by the thread that paints (the main thread).
#pragma once

#include <cstdint>
#include <vector>

// A pixel of the paint box: X grows to the right, Y downwards.
struct TPixel {
    int32_t X = 0, Y = 0;
    bool operator==(const TPixel &) const = default;
};

// Colours as 0x00BBGGRR.
constexpr uint32_t clBlack = 0x00000000;
constexpr uint32_t clWhite = 0x00FFFFFF;
constexpr uint32_t clRed = 0x000000FF;
constexpr uint32_t clGreen = 0x0000FF00;
constexpr uint32_t clYellow = 0x0000FFFF;

enum class TPenStyle { Solid, Dashed };

class TPathPainter {
public:
    virtual ~TPathPainter() = default;

    // The pen of the following lines, arcs and squares.
    virtual void SetPen(uint32_t color, TPenStyle style = TPenStyle::Solid) = 0;
    // Fills the rectangle from (left, top) up to, not including, (right, bottom).
    virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color) = 0;
    virtual void Line(TPixel from, TPixel to) = 0;
    // A circular arc about `centre`, drawn counter-clockwise as seen on the screen from the ray
    // through `from` to the ray through `to`; a full circle when the two are the same pixel.
    virtual void Arc(TPixel centre, int32_t radius, TPixel from, TPixel to) = 0;
    // The outline of the square centre ± half: the markers of start points and stops.
    virtual void Square(TPixel centre, int32_t half) = 0;

    // The overlay: a layer above the picture that holds the position marker. Drawing goes to it
    // while it is selected; clearing it shows the picture beneath again.
    virtual void SelectOverlay(bool on) = 0;
    virtual void ClearOverlay() = 0;

    // The picture cache. StorePicture keeps the paint box's current picture in `picture` (in the
    // painter's own format); DrawPicture puts a stored picture back at (0, 0). False when the
    // painter cannot do it: the preview is then drawn afresh every time.
    virtual bool StorePicture(int32_t /*width*/, int32_t /*height*/, std::vector<uint8_t> & /*picture*/) {
        return false;
    }
    virtual bool DrawPicture(const std::vector<uint8_t> & /*picture*/) { return false; }
};
