// The packed window icon beside a program: read whole or not at all, and where the window
// system is not X11 (here the offscreen platform) the toolkit's application icon.
#include "window_icon.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace formrt::qt;

namespace {

using Words = std::vector<std::uint32_t>;

// An image of w x h whose pixel i is `first` + i, as its words in the file.
Words image(std::uint32_t w, std::uint32_t h, std::uint32_t first)
{
    Words out{w, h};
    for (std::uint32_t i = 0; i < w * h; ++i) out.push_back(first + i);
    return out;
}

Words operator+(Words a, const Words& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The words as the build writes them: little-endian, `cut` bytes short.
QString written(const QTemporaryDir& dir, const Words& words, int cut = 0)
{
    QByteArray bytes;
    for (std::uint32_t w : words)
        for (int shift = 0; shift < 32; shift += 8) bytes.append(char(w >> shift & 0xFF));
    bytes.chop(cut);
    const QString path = dir.filePath("icon.argb");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

TEST(WindowIcon, APackedIconIsReadWholeOrNotAtAll)
{
    const Words two = image(2, 2, 0xFF102030) + image(3, 1, 0x80000000);
    struct Case {
        const char* what;
        Words words;
        int cut;
        bool read;
    };
    const Case cases[] = {
        {"two sizes", two, 0, true},
        {"one pixel short", two, 4, false},
        {"a byte short", two, 1, false},
        {"a header with no pixels after the last image", two + Words{1, 1}, 0, false},
        {"half a header", two + Words{1}, 0, false},
        {"a width of 0", Words{0, 1}, 0, false},
        {"a height of 0", Words{1, 0, 5}, 0, false},
        {"a side beyond any icon", image(1025, 1, 7), 0, false},
        {"nothing", Words{}, 0, false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readPackedIcon(written(dir, c.words, c.cut)), c.read ? c.words : Words{});
    }
    EXPECT_EQ(readPackedIcon(dir.filePath("missing.argb")), Words{});
}

TEST(WindowIcon, OffX11ThePackedSizesBecomeTheApplicationIcon)
{
    QTemporaryDir dir;
    loadWindowIcon(written(dir, image(16, 16, 0xFF000000) + image(32, 32, 0x7F000000)));
    const QIcon icon = QApplication::windowIcon();
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}}));
    const QImage small = icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(small.pixel(5, 1), 0xFF000000u + 16 + 5);
    QApplication::setWindowIcon(QIcon());
}

}  // namespace
