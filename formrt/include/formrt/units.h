#pragma once
// Twips, 1440 to the inch, are the programs' unit; pixels belong to the toolkit. The one
// rounding between them lives here: the toolkit layer places and draws controls with it,
// and the form hit-tests the pointer with it, so the control under the pointer is the one
// drawn there.
#include <cmath>

namespace formrt {

constexpr double TwipsPerInch = 1440.0;

struct Units {
    double dpi = 96.0;   // the screen's logical DPI
    double ratio = 1.0;  // device (screen) pixels to the logical pixel: the desktop's scale

    // The desktop's scale: device pixels to the pixel of 96 DPI.
    double scale() const { return dpi / 96.0 * ratio; }

    double twipsPerPixel() const { return TwipsPerInch / dpi; }
    double toTwips(double pixels) const { return pixels * twipsPerPixel(); }
    double toPixels(double twips) const { return twips / twipsPerPixel(); }

    // A control's edge, in logical pixels. Edges are rounded, not sizes, so controls that
    // touch in twips touch on screen; halves round up on both sides of zero, so a control
    // keeps its size wherever it stands.
    int edge(double twips) const { return int(std::floor(toPixels(twips) + 0.5)); }

    // The first device pixel at or right of a logical edge: the toolkit shows a widget on
    // the device pixels whose top-left corner lies inside it.
    int deviceEdge(int logicalEdge) const { return int(std::ceil(logicalEdge * ratio - slack)); }

    // The device pixel that holds a position in twips. Positions come from whole device
    // pixels divided by the ratio, so a hair below a pixel's corner is that pixel.
    int devicePixel(double twips) const { return int(std::floor(toPixels(twips) * ratio + slack)); }

    // Whether the device pixel under (x, y) shows the rectangle (all twips).
    bool shows(double left, double top, double width, double height, double x, double y) const
    {
        const int px = devicePixel(x), py = devicePixel(y);
        return px >= deviceEdge(edge(left)) && px < deviceEdge(edge(left + width)) &&
               py >= deviceEdge(edge(top)) && py < deviceEdge(edge(top + height));
    }

    static constexpr double slack = 1.0 / 1024;
};

}  // namespace formrt
