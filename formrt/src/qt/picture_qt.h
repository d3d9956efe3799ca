#pragma once
// A checked picture as the toolkit's image, pixmap or pointer. PNG entries are decoded here;
// a stream the decoder refuses, or one that decodes to another size, raises InvalidPicture.
#include "formrt/picture.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

namespace formrt::qt {

QImage toImage(const Picture& picture);
QPixmap toPixmap(const Picture& picture);
// The pointer points with the picture's hot spot: a cursor's own, an icon's centre.
QCursor toCursor(const Picture& picture);

// Lets LoadPicture decode PNG entries through Qt as it loads them.
void installPngDecoder();

}  // namespace formrt::qt
