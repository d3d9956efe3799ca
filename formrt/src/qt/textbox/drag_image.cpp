/*
 * Paints the first line of a dragged text into a translucent, bordered box with the source
 * widget's font and colours, sized to the elided line.
 */
#include "textbox/drag_image.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

namespace formrt::qt {

namespace {
constexpr int maxTextWidth = 200;  // logical pixels
constexpr int padding = 3;
}  // namespace

QPixmap textDragImage(const QString& text, const QWidget& source)
{
    const QFontMetrics metrics(source.font());
    const QString line = metrics.elidedText(text.section(QLatin1Char('\n'), 0, 0).trimmed(), Qt::ElideRight,
                                            maxTextWidth);
    // An empty first line still gets a box one average character wide, plus the padding.
    const QSize size(std::max(metrics.horizontalAdvance(line), metrics.averageCharWidth()) + 2 * padding,
                     metrics.height() + 2 * padding);
    const qreal ratio = source.devicePixelRatioF();
    // Allocated in device pixels but painted in logical ones: 100 logical pixels at ratio 1.5 take
    // 150.
    QPixmap image((size + QSize(textDragImageOffset, textDragImageOffset)) * ratio);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.translate(textDragImageOffset, textDragImageOffset);
    const QPalette& palette = source.palette();
    QColor ground = palette.color(QPalette::Base);
    ground.setAlpha(220);
    p.fillRect(QRect(QPoint(0, 0), size), ground);
    p.setPen(palette.color(QPalette::Mid));
    // The outline reaches one pixel past the size it is given, so the smaller size keeps it on the
    // ground.
    p.drawRect(QRect(QPoint(0, 0), size - QSize(1, 1)));
    p.setFont(source.font());
    p.setPen(palette.color(QPalette::Text));
    p.drawText(QRect(QPoint(padding, padding), size - QSize(2 * padding, 2 * padding)),
               Qt::AlignLeft | Qt::AlignVCenter, line);
    return image;
}

}  // namespace formrt::qt
