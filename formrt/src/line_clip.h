#pragma once
// What the drawing of every toolkit layer shares: a line's ends far outside the window are
// clipped before they are rounded, so no coordinate a program passes can overflow.
#include <algorithm>
#include <cmath>

namespace formrt {

// Beyond this many logical pixels from the window a line is clipped.
constexpr double farOut = 1 << 20;

struct LinePoint {
    double x, y;
};

// Liang-Barsky: clips the segment a-b to the square [-farOut, farOut]^2; false when
// nothing of it is left (or a coordinate is not a number).
inline bool clipFar(LinePoint& a, LinePoint& b)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x + farOut, farOut - a.x, a.y + farOut, farOut - a.y};
    for (int i = 0; i < 4; ++i) {
        if (!(std::isfinite(p[i]) && std::isfinite(q[i]))) return false;
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const LinePoint from = a;
    a = {from.x + t0 * dx, from.y + t0 * dy};
    b = {from.x + t1 * dx, from.y + t1 * dy};
    return true;
}

}  // namespace formrt
