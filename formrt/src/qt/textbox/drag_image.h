#pragma once
// The image a text drag carries under the pointer where the platform's pointer tells
// nothing of the drag (see platformShowsDragPointer).
#include <QPixmap>
#include <QPoint>
#include <QString>

class QWidget;

namespace formrt::qt {

// The first line of the text, cut short with an ellipsis past a width, in the widget's
// font and colours on a framed ground. The pointer holds the image at its top-left corner,
// which is clear: the text stands right of and below the pointer, which would cover it
// otherwise (a hot spot outside the image is not honoured everywhere).
QPixmap textDragImage(const QString& text, const QWidget& source);

// How far right and down of the pointer the framed text starts.
constexpr int textDragImageOffset = 14;

}  // namespace formrt::qt
