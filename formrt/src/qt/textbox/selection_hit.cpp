/*
 * Answers by alpha: the block under the point and its neighbours are drawn onto a transparent
 * pixel, where only the selection's opaque black leaves a trace.
 */
#include "textbox/selection_hit.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace formrt::qt {

bool paintsSelectionAt(const QPlainTextEdit& editor, QPointF at, const BlockOrigin& origin)
{
    const QTextCursor selected = editor.textCursor();
    if (!selected.hasSelection()) return false;
    const qreal ratio = editor.viewport()->devicePixelRatioF();
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(Qt::transparent);
    {
        QPainter p(&pixel);
        // Set before the scale, so it counts device pixels: at ratio 1.5, x = 10.5 gives 15.75,
        // and device column 15 lands on column 0.
        p.translate(-std::floor(at.x() * ratio), -std::floor(at.y() * ratio));
        p.scale(ratio, ratio);
        p.setPen(QPen(Qt::transparent));  // the text that is not selected
        QTextLayout::FormatRange shown;
        shown.format.setBackground(Qt::black);
        shown.format.setForeground(Qt::black);
        const QRectF clip(at - QPointF(1, 1), QSizeF(2, 2));
        const QTextBlock under = editor.cursorForPosition(at.toPoint()).block();
        for (QTextBlock b : {under.previous(), under, under.next()}) {
            if (!b.isValid() || !b.isVisible()) continue;
            // As the editor paints it: the selection from its start in the block, perhaps before it.
            shown.start = selected.selectionStart() - b.position();
            shown.length = selected.selectionEnd() - selected.selectionStart();
            // For a block at 10 and a selection from 4 to 12, start is -6 and length 8: they end
            // at 2, inside the block.
            if (shown.start >= b.length() || shown.start + shown.length <= 0) continue;
            b.layout()->draw(&p, origin(b), {shown}, clip);
        }
    }
    // A partly covered edge pixel counts from about half coverage.
    return qAlpha(pixel.pixel(0, 0)) >= 128;
}

}  // namespace formrt::qt
