#include "drawing_surface.h"
#include "line_clip.h"
#include "runtime_keys.h"

#include <QExposeEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace formrt::qt {

namespace {

// The toolkit's points through the shared clipping.
bool clipFar(QPointF& a, QPointF& b)
{
    LinePoint from{a.x(), a.y()}, to{b.x(), b.y()};
    if (!formrt::clipFar(from, to)) return false;
    a = {from.x, from.y};
    b = {to.x, to.y};
    return true;
}

// The logical pixel, 15 twips a side (a pixel at 96 DPI): each point covers one whole, at
// any scale, and a line is a chain of them.
constexpr double twipsPerCell = TwipsPerInch / 96.0;


}  // namespace

DrawingSurface::DrawingSurface(QWidget& window, Form& form, const Units& units, FormPointer& pointer)
    : window_(window), form_(form), units_(units), pointer_(pointer)
{
    window_.installEventFilter(this);
    watchWindowHandle();
    form_.attachSurface(runtime, this);
}

DrawingSurface::~DrawingSurface()
{
    form_.attachSurface(runtime, nullptr);
    window_.removeEventFilter(this);
    if (handle_) handle_->removeEventFilter(this);
}

void DrawingSurface::setPointer(Integer pointer, const Picture& icon) { pointer_.show(pointer, icon, units_.scale()); }

int DrawingSurface::cellAt(double cells) const
{
    // The logical pixel whose screen pixels hold the pointer's: where the logical grid falls
    // between screen pixels (1.25, 1.5) the one the twips lie in may show beside it.
    const int pixel = units_.devicePixel(cells * twipsPerCell);
    const auto start = [&](int k) { return units_.deviceEdge(units_.edge(k * twipsPerCell)); };
    int k = int(std::floor(cells));
    while (start(k) > pixel) --k;
    while (start(k + 1) <= pixel) ++k;
    return k;
}

QPoint DrawingSurface::cellOf(const QPointF& cells) const { return {cellAt(cells.x()), cellAt(cells.y())}; }

QRect DrawingSurface::cellPixels(QPoint cell) const
{
    // The device pixels the screen shows for those twips, by the rounding controls follow,
    // so a point covers the pixel the pointer was on.
    auto at = [&](double twips) { return units_.deviceEdge(units_.edge(twips)); };
    const int x0 = at(cell.x() * twipsPerCell), x1 = at((cell.x() + 1) * twipsPerCell);
    const int y0 = at(cell.y() * twipsPerCell), y1 = at((cell.y() + 1) * twipsPerCell);
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

void DrawingSurface::fill(const QList<QPoint>& cells)
{
    QImage& target = image();
    QRect touched;
    {
        QPainter painter(&target);
        const QColor ink = window_.palette().color(window_.foregroundRole());
        for (const QPoint& cell : cells) {
            const QRect pixels = cellPixels(cell).intersected(target.rect());
            if (pixels.isEmpty()) continue;
            painter.fillRect(pixels, ink);
            touched |= pixels;
        }
    }
    if (touched.isEmpty()) return;
    // Repaint every logical pixel the device pixels touch: at a fractional scale they do
    // not line up.
    const double r = ratio_;
    window_.update(QRect(QPoint(int(std::floor(touched.left() / r)), int(std::floor(touched.top() / r))),
                         QPoint(int(std::ceil((touched.right() + 1) / r)) - 1,
                                int(std::ceil((touched.bottom() + 1) / r)) - 1)));
}

void DrawingSurface::plot(Single x, Single y)
{
    const QPointF at(x / twipsPerCell, y / twipsPerCell);
    if (!(std::abs(at.x()) <= farOut && std::abs(at.y()) <= farOut)) return;  // far outside, or not a number
    fill({cellOf(at)});
}

void DrawingSurface::line(Single x1, Single y1, Single x2, Single y2)
{
    QPointF a(x1 / twipsPerCell, y1 / twipsPerCell), b(x2 / twipsPerCell, y2 / twipsPerCell);
    if (!clipFar(a, b)) return;
    const QPoint from = cellOf(a), to = cellOf(b);
    // Only the cells inside the window are drawn; a line far out has none to visit.
    const QRect window(QPoint(0, 0), QPoint(int(std::ceil(window_.width() * units_.twipsPerPixel() / twipsPerCell)),
                                            int(std::ceil(window_.height() * units_.twipsPerPixel() / twipsPerCell))));
    const QRect span = QRect(from, to).normalized();
    if (!span.intersects(window)) return;
    // Bresenham from cell to cell: each step the cell nearest the line through their centres.
    QList<QPoint> cells;
    const int dx = std::abs(to.x() - from.x()), dy = -std::abs(to.y() - from.y());
    const int sx = from.x() < to.x() ? 1 : -1, sy = from.y() < to.y() ? 1 : -1;
    int err = dx + dy;
    for (QPoint c = from;;) {
        if (window.contains(c)) cells.append(c);
        if (c == to) break;
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, c.rx() += sx;
        if (e2 <= dx) err += dx, c.ry() += sy;
    }
    fill(cells);
}

QImage& DrawingSurface::image()
{
    if (image_.isNull()) fitImage();
    return image_;
}

void DrawingSurface::fitImage()
{
    // Device pixels, one to one with the screen's; painted by hand in paint().
    ratio_ = window_.devicePixelRatioF();
    const QSize size(int(std::ceil(window_.width() * ratio_)), int(std::ceil(window_.height() * ratio_)));
    if (!image_.isNull() && image_.size() == size) return;
    QImage fitted(size, QImage::Format_RGB32);
    fitted.fill(window_.palette().color(window_.backgroundRole()));
    if (!image_.isNull()) {
        // What stays inside the window stays; the rest is gone, as it is from the screen.
        QPainter painter(&fitted);
        painter.drawImage(0, 0, image_);
    }
    image_ = std::move(fitted);
}

void DrawingSurface::clear(const QRegion& region)
{
    if (image_.isNull()) return;
    QPainter painter(&image_);
    const QColor background = window_.palette().color(window_.backgroundRole());
    const double r = ratio_;
    for (const QRect& q : region)
        painter.fillRect(QRect(QPoint(int(std::ceil(q.left() * r)), int(std::ceil(q.top() * r))),
                               QPoint(int(std::ceil((q.right() + 1) * r)) - 1, int(std::ceil((q.bottom() + 1) * r)) - 1)),
                         background);
}

void DrawingSurface::paint(const QRegion& region)
{
    if (image_.isNull()) return;
    QPainter painter(&window_);
    const double r = ratio_;
    for (const QRect& q : region)
        painter.drawImage(QRectF(q), image_, QRectF(q.x() * r, q.y() * r, q.width() * r, q.height() * r));
}

void DrawingSurface::watchWindowHandle()
{
    QWindow* handle = window_.windowHandle();
    if (!handle || handle == handle_) return;
    if (handle_) handle_->removeEventFilter(this);
    handle_ = handle;
    handle_->installEventFilter(this);
}

bool DrawingSurface::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == handle_ && event->type() == QEvent::Expose) {
        // The system asks for this part of the window again: what was drawn there is lost.
        // (Left alone, the toolkit would show its own copy of the window instead.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const QRegion exposed = static_cast<QExposeEvent*>(event)->region();
#pragma GCC diagnostic pop
        if (!image_.isNull() && handle_->isExposed() && !exposed.isEmpty()) {
            clear(exposed);
            window_.update(exposed);
        }
    } else if (watched == &window_) {
        switch (event->type()) {
        case QEvent::Paint: paint(static_cast<QPaintEvent*>(event)->region()); break;
        case QEvent::Resize:
            if (!image_.isNull()) fitImage();
            break;
        case QEvent::Show:
        case QEvent::WinIdChange: watchWindowHandle(); break;
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace formrt::qt
