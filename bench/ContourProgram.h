// A generated program of many small contours, the shape CAM systems write for a plate of parts:
// each contour a G41 lead-in, four lines and an arc, G40, and a rapid move to the next.
#pragma once

#include <cstdio>
#include <string>

// 8 lines per contour and 4 more: 200,004 lines for 25,000 contours.
inline std::string ContourProgram(int contours) {
    std::string text = "H1=0.005\r\nG92X0Y0\r\nG90\r\n";
    text.reserve(size_t(contours) * 150 + 64);
    auto inch = [](int thousandths) {
        char text[32];
        std::snprintf(text, sizeof text, "%d.%03d", thousandths / 1000, thousandths % 1000);
        return std::string(text);
    };
    for (int k = 0; k < contours; ++k) {
        // Parts of 0.2 inch on a pitch of 0.5 inch, 250 to a row.
        const int ox = (k % 250) * 500, oy = (k / 250) * 500;
        text += "G41H1G01X" + inch(ox + 100) + "Y" + inch(oy + 100) + "\r\n";
        text += "G01X" + inch(ox + 300) + "\r\n";
        text += "G01Y" + inch(oy + 250) + "\r\n";
        text += "G03X" + inch(ox + 250) + "Y" + inch(oy + 300) + "I-.05J0\r\n";
        text += "G01X" + inch(ox + 100) + "\r\n";
        text += "G01Y" + inch(oy + 100) + "\r\n";
        text += "G40\r\n";
        const int next = k + 1;
        text += "G00X" + inch((next % 250) * 500) + "Y" + inch((next / 250) * 500) + "\r\n";
    }
    text += "M02\r\n";
    return text;
}
