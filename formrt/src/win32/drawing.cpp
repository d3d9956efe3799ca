// PSet and Line on the form's client area, straight onto the window: nothing drawn is
// remembered, so whatever part the system repaints is cleared to the background again.
#include <algorithm>
#include <cmath>
#include <vector>

#include "form_window.h"
#include "line_clip.h"

namespace formrt::win32 {

namespace {

// The logical pixel, 15 twips a side (a pixel at 96 DPI): each point covers one whole, at
// any DPI, and a line is a chain of them.
constexpr double twipsPerCell = TwipsPerInch / 96.0;

using Point = LinePoint;

// The logical pixel whose screen pixels hold the position's: where the logical grid falls
// between screen pixels (144 DPI) the one the twips lie in may show beside it.
int cellAt(const Units& u, double cells)
{
    const int pixel = u.devicePixel(cells * twipsPerCell);
    const auto start = [&](int k) { return u.deviceEdge(u.edge(k * twipsPerCell)); };
    int k = int(std::floor(cells));
    while (start(k) > pixel) --k;
    while (start(k + 1) <= pixel) ++k;
    return k;
}

POINT cellOf(const Units& u, Point cells) { return {cellAt(u, cells.x), cellAt(u, cells.y)}; }

// The screen pixels of a logical pixel, by the rounding controls follow, so a point covers
// the pixel the pointer was on.
RECT cellPixels(const Units& u, POINT cell)
{
    const auto at = [&](double twips) { return u.deviceEdge(u.edge(twips)); };
    return {at(cell.x * twipsPerCell), at(cell.y * twipsPerCell), at((cell.x + 1) * twipsPerCell),
            at((cell.y + 1) * twipsPerCell)};
}

}  // namespace

void FormWindow::setPointer(Integer pointer, const Picture& icon)
{
    pointer_.show(pointer, icon, units_.scale());
    refreshCursor();
}

void FormWindow::fill(const std::vector<POINT>& cells)
{
    if (cells.empty() || !window_) return;
    const HDC dc = GetDC(window_);  // clipped to the client area, outside the controls
    const HBRUSH ink = GetSysColorBrush(COLOR_WINDOWTEXT);
    for (const POINT& cell : cells) {
        const RECT r = cellPixels(units_, cell);
        FillRect(dc, &r, ink);
    }
    ReleaseDC(window_, dc);
}

void FormWindow::plot(Single x, Single y)
{
    const Point at{x / twipsPerCell, y / twipsPerCell};
    if (!(std::abs(at.x) <= farOut && std::abs(at.y) <= farOut)) return;  // far outside, or not a number
    fill({cellOf(units_, at)});
}

void FormWindow::line(Single x1, Single y1, Single x2, Single y2)
{
    Point a{x1 / twipsPerCell, y1 / twipsPerCell}, b{x2 / twipsPerCell, y2 / twipsPerCell};
    if (!clipFar(a, b)) return;
    const POINT from = cellOf(units_, a), to = cellOf(units_, b);
    // Only the cells inside the window are drawn; a line far out has none to visit.
    RECT client{};
    GetClientRect(window_, &client);
    const int cellsWide = int(std::ceil(client.right * units_.twipsPerPixel() / twipsPerCell));
    const int cellsHigh = int(std::ceil(client.bottom * units_.twipsPerPixel() / twipsPerCell));
    const auto inside = [&](POINT c) { return c.x >= 0 && c.y >= 0 && c.x <= cellsWide && c.y <= cellsHigh; };
    if (std::max(from.x, to.x) < 0 || std::max(from.y, to.y) < 0 || std::min(from.x, to.x) > cellsWide ||
        std::min(from.y, to.y) > cellsHigh)
        return;
    // Bresenham from cell to cell: each step the cell nearest the line through their centres.
    std::vector<POINT> cells;
    const int dx = std::abs(to.x - from.x), dy = -std::abs(to.y - from.y);
    const int sx = from.x < to.x ? 1 : -1, sy = from.y < to.y ? 1 : -1;
    int err = dx + dy;
    for (POINT c = from;;) {
        if (inside(c)) cells.push_back(c);
        if (c.x == to.x && c.y == to.y) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, c.x += sx;
        if (e2 <= dx) err += dx, c.y += sy;
    }
    fill(cells);
}

}  // namespace formrt::win32
