#include "picture_qt.h"

#include "formrt/error.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace formrt::qt {

namespace {

// The PNG decoder writes its own line on standard error for damaged data before it fails;
// the user is to see only the runtime's report, so its standard error goes nowhere meanwhile.
class DecoderSilenced {
public:
    DecoderSilenced()
    {
        std::fflush(stderr);
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~DecoderSilenced()
    {
        std::fflush(stderr);
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    DecoderSilenced(const DecoderSilenced&) = delete;
    DecoderSilenced& operator=(const DecoderSilenced&) = delete;

private:
    int saved_ = -1;
};

bool decodePng(QImage& decoded, const std::vector<std::uint8_t>& png)
{
    if (png.size() > std::size_t(INT_MAX)) return false;
    const DecoderSilenced quiet;
    return decoded.loadFromData(png.data(), int(png.size()), "PNG");
}

}  // namespace

QImage toImage(const Picture& picture)
{
    if (picture.empty())
        return {};
    return imageOf(picture.image());
}

QImage imageOf(const PictureImage& image)
{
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
    if (!decodePng(decoded, image.png))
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

QCursor toCursor(const Picture& picture, double scale)
{
    if (picture.empty())
        return QCursor();
    const PictureImage& base = picture.image();
    const int side = int(std::lround(32 * scale));
    if (!(scale > 0) || side == 32 || side <= 0 || side > 1024)
        return QCursor(toPixmap(picture), base.hotX, base.hotY);
    // The picture's size at 1 is 32 x 32 (LoadPicture takes the image nearest it): the
    // pointer grows by what the scale makes of 32. An image of the file of that size is
    // shown as it is; else the smallest larger one is scaled down, or the largest up.
    const double factor = double(side) / 32;
    const QSize size(std::max(1, int(std::lround(base.width * factor))), std::max(1, int(std::lround(base.height * factor))));
    const PictureImage* from = picture.larger().empty() ? &base : &picture.larger().back();
    for (const PictureImage& l : picture.larger())
        if (l.width >= size.width() && l.height >= size.height()) {
            from = &l;
            break;
        }
    if (from->width == size.width() && from->height == size.height())
        return QCursor(QPixmap::fromImage(imageOf(*from)), from->hotX, from->hotY);
    // Whole multiples keep every pixel a sharp block; others are smoothed.
    const bool whole = size.width() % from->width == 0 && size.height() % from->height == 0;
    const QImage scaled = imageOf(*from).scaled(size, Qt::IgnoreAspectRatio,
                                                whole ? Qt::FastTransformation : Qt::SmoothTransformation);
    // An icon points with its centre at any size; a cursor with the pixel that holds the
    // centre of its own hot pixel.
    const bool icon = picture.kind() == PictureKind::Icon;
    const int hotX = icon ? size.width() / 2
                          : std::min(size.width() - 1, int(std::floor((from->hotX + 0.5) * size.width() / from->width)));
    const int hotY = icon ? size.height() / 2
                          : std::min(size.height() - 1, int(std::floor((from->hotY + 0.5) * size.height() / from->height)));
    // The pixmap is in device pixels, as the X server shows a pointer.
    return QCursor(QPixmap::fromImage(scaled), hotX, hotY);
}

void installPngDecoder()
{
    setPngDecoder([](const PictureImage& image) {
        const QImage decoded = toImage(Picture(PictureKind::Icon, image));
        std::vector<std::uint32_t> argb(std::size_t(decoded.width()) * std::size_t(decoded.height()));
        for (int y = 0; y < decoded.height(); ++y)
            std::memcpy(argb.data() + std::size_t(y) * std::size_t(decoded.width()), decoded.constScanLine(y),
                        std::size_t(decoded.width()) * sizeof(std::uint32_t));
        return argb;
    });
}

}  // namespace formrt::qt
