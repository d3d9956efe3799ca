#pragma once
// A checked picture as the toolkit's image, pixmap or pointer. PNG entries are decoded here;
// a stream the decoder refuses, or one that decodes to another size, raises InvalidPicture.
#include "formrt/picture.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

namespace formrt::qt {

QImage toImage(const Picture& picture);
QImage imageOf(const PictureImage& image);
QPixmap toPixmap(const Picture& picture);
// The pointer points with the picture's hot spot: a cursor's own, an icon's centre. At a
// scale the pointer is the desktop's pointer size for it (32 device pixels a side at 1,
// 48 at 1.5, 64 at 2): the file's image of that size where it has one, with its own hot
// spot; else the picture scaled to it, an icon still pointing with its centre, a cursor
// with the pixel that holds the centre of its own hot pixel.
QCursor toCursor(const Picture& picture, double scale = 1);

// Lets LoadPicture decode PNG entries through Qt as it loads them.
void installPngDecoder();

}  // namespace formrt::qt
