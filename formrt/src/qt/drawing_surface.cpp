#include "drawing_surface.h"
#include "runtime_keys.h"

#include <QExposeEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <cmath>

namespace formrt::qt {

namespace {

// Beyond this many pixels from the window a line is clipped before its ends are rounded,
// so no coordinate the program passes can overflow the painter's integers.
constexpr double farOut = 1 << 20;

// Liang-Barsky: clips the segment a-b to the square [-farOut, farOut]^2; false when
// nothing of it is left (or a coordinate is not a number).
bool clipFar(QPointF& a, QPointF& b)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x() + farOut, farOut - a.x(), a.y() + farOut, farOut - a.y()};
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
    const QPointF from = a;
    a = from + t0 * QPointF(dx, dy);
    b = from + t1 * QPointF(dx, dy);
    return true;
}

// The pixel that holds a point.
QPoint pixelOf(const QPointF& p) { return {int(std::floor(p.x())), int(std::floor(p.y()))}; }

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

void DrawingSurface::setPointer(Integer pointer, const Picture& icon) { pointer_.show(pointer, icon); }

void DrawingSurface::plot(Single x, Single y)
{
    const QPointF at(units_.toPixels(x), units_.toPixels(y));
    if (!(std::abs(at.x()) <= farOut && std::abs(at.y()) <= farOut)) return;  // far outside, or not a number
    const QPoint pixel = pixelOf(at);
    if (!window_.rect().contains(pixel)) return;
    QPainter painter(&image());
    painter.setPen(window_.palette().color(window_.foregroundRole()));
    painter.drawPoint(pixel);
    painter.end();
    window_.update(QRect(pixel, QSize(1, 1)));
}

void DrawingSurface::line(Single x1, Single y1, Single x2, Single y2)
{
    QPointF a(units_.toPixels(x1), units_.toPixels(y1)), b(units_.toPixels(x2), units_.toPixels(y2));
    if (!clipFar(a, b)) return;
    const QPoint from = pixelOf(a), to = pixelOf(b);
    const QRect touched = QRect(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                                QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())))
                              .intersected(window_.rect());
    if (touched.isEmpty()) return;
    QPainter painter(&image());
    painter.setPen(window_.palette().color(window_.foregroundRole()));
    // Through the pixels' centres: each step lights the pixel nearest the line.
    const QPointF centre(0.5, 0.5);
    painter.drawLine(QPointF(from) + centre, QPointF(to) + centre);
    painter.end();
    window_.update(touched);
}

QImage& DrawingSurface::image()
{
    if (image_.isNull()) fitImage();
    return image_;
}

void DrawingSurface::fitImage()
{
    const qreal ratio = window_.devicePixelRatioF();
    const QSize size = window_.size() * ratio;
    if (!image_.isNull() && image_.size() == size) return;
    QImage fitted(size, QImage::Format_RGB32);
    fitted.setDevicePixelRatio(ratio);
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
    for (const QRect& r : region) painter.fillRect(r, background);
}

void DrawingSurface::paint(const QRegion& region)
{
    if (image_.isNull()) return;
    QPainter painter(&window_);
    const qreal ratio = image_.devicePixelRatio();
    for (const QRect& r : region)
        painter.drawImage(r, image_, QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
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
