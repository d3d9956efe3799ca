#include "picture_qt.h"

#include "formrt/error.h"

#include <climits>
#include <cstring>

namespace formrt::qt {

QImage toImage(const Picture& picture)
{
    if (picture.empty())
        return {};
    const PictureImage& image = picture.image();
    if (image.encoding == PictureImage::Encoding::Pixels) {
        QImage out(image.width, image.height, QImage::Format_ARGB32);
        if (out.isNull())
            raise(ErrorCode::InvalidPicture, image.name + ": not enough memory for the picture");
        for (int y = 0; y < image.height; ++y)
            std::memcpy(out.scanLine(y), image.argb.data() + std::size_t(y) * std::size_t(image.width),
                        std::size_t(image.width) * sizeof(std::uint32_t));
        return out;
    }

    QImage decoded;
    if (image.png.size() > std::size_t(INT_MAX) ||
        !decoded.loadFromData(image.png.data(), int(image.png.size()), "PNG"))
        raise(ErrorCode::InvalidPicture, image.name + ": the PNG image cannot be decoded (its data is damaged)");
    if (decoded.width() != image.width || decoded.height() != image.height)
        raise(ErrorCode::InvalidPicture, image.name + ": the PNG image decodes to " + std::to_string(decoded.width()) +
                                             " x " + std::to_string(decoded.height()) + " pixels, not the " +
                                             std::to_string(image.width) + " x " + std::to_string(image.height) +
                                             " its header gives");
    return decoded.convertToFormat(QImage::Format_ARGB32);
}

QPixmap toPixmap(const Picture& picture)
{
    return QPixmap::fromImage(toImage(picture));
}

QCursor toCursor(const Picture& picture)
{
    if (picture.empty())
        return QCursor();
    return QCursor(toPixmap(picture), picture.image().hotX, picture.image().hotY);
}

}  // namespace formrt::qt
