// Packs a program's icon, drawn at several sizes, into the file its window hands the
// desktop: each image as width, height and its pixels, 32-bit ARGB not premultiplied, one
// size after another, every number a little-endian 32-bit word. That is the layout of
// X11's _NET_WM_ICON, so the runtime sends the file as it is, with nothing to decode at
// start-up.
//   formrt_pack_window_icon OUTPUT.argb IMAGE.png...
#include <QFile>
#include <QImage>
#include <cstdint>
#include <cstdio>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: formrt_pack_window_icon OUTPUT.argb IMAGE.png...\n");
        return 2;
    }
    std::vector<std::uint32_t> words;
    for (int i = 2; i < argc; ++i) {
        const QImage image = QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_ARGB32);
        if (image.isNull()) {
            std::fprintf(stderr, "formrt_pack_window_icon: cannot read %s\n", argv[i]);
            return 1;
        }
        words.push_back(std::uint32_t(image.width()));
        words.push_back(std::uint32_t(image.height()));
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
            words.insert(words.end(), line, line + image.width());
        }
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(words.size() * 4));
    for (std::uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8) bytes.append(char((w >> shift) & 0xFF));
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "formrt_pack_window_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
