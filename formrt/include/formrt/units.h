#pragma once
// Twips, 1440 to the inch, are the programs' unit; pixels belong to the toolkit.
namespace formrt {

constexpr double TwipsPerInch = 1440.0;

struct Units {
    double dpi = 96.0;  // the screen's logical DPI

    double twipsPerPixel() const { return TwipsPerInch / dpi; }
    double toTwips(double pixels) const { return pixels * twipsPerPixel(); }
    double toPixels(double twips) const { return twips / twipsPerPixel(); }
};

}  // namespace formrt
