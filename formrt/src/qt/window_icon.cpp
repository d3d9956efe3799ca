/*
 * Reads a file of packed icon images, checks it whole and hands the images to the window system.
 * loadWindowIcon keeps the words in one vector for the whole process, which showWindowIcon later
 * sends to a window on X11, so the load has to come first. Elsewhere the images become pixmaps and
 * the application's icon during the load.
 */
#include "window_icon.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <bit>

#include "x11/net_wm_icon.h"

namespace formrt::qt {

namespace {

std::vector<std::uint32_t>& packedIcon()
{
    static std::vector<std::uint32_t> words;
    return words;
}

// Larger than any icon a desktop shows; a size beyond it is a damaged file.
constexpr std::uint32_t largestSide = 1024;

}  // namespace

std::vector<std::uint32_t> readPackedIcon(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    // An empty file, a partial word or more than 64 MiB is refused before memory is taken for it.
    if (size <= 0 || size % 4 || size > qint64(64) << 20) return {};
    std::vector<std::uint32_t> words(std::size_t(size) / 4);
    if (file.read(reinterpret_cast<char*>(words.data()), size) != size) return {};
    if constexpr (std::endian::native == std::endian::big)
        for (std::uint32_t& w : words) w = w >> 24 | (w >> 8 & 0xFF00) | (w << 8 & 0xFF0000) | w << 24;
    // Every image whole: a width and a height in range, then exactly their pixels.
    for (std::size_t at = 0; at < words.size();) {
        if (words.size() - at < 2) return {};
        const std::uint32_t w = words[at], h = words[at + 1];
        // Compared with the words left after the two of the header: a 2 by 2 image needs four
        // more, and the next starts six words on. One bad image refuses the whole file.
        if (w == 0 || h == 0 || w > largestSide || h > largestSide || words.size() - at - 2 < std::size_t(w) * h) return {};
        at += 2 + std::size_t(w) * h;
    }
    return words;
}

void loadWindowIcon(const QString& path)
{
    packedIcon() = readPackedIcon(path);
    const std::vector<std::uint32_t>& words = packedIcon();
    if (words.empty()) return;
    if (onX11()) return askX11WindowIconAtom();
    QIcon icon;
    for (std::size_t at = 0; at < words.size();) {
        const int w = int(words[at]), h = int(words[at + 1]);
        QImage image(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            std::copy_n(words.data() + at + 2 + std::size_t(y) * std::size_t(w), w,
                        reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
        icon.addPixmap(QPixmap::fromImage(image));
        at += 2 + std::size_t(w) * std::size_t(h);
    }
    QApplication::setWindowIcon(icon);
}

void showWindowIcon(const QWidget& window)
{
    if (!packedIcon().empty()) setX11WindowIcon(window, packedIcon());
}

}  // namespace formrt::qt
