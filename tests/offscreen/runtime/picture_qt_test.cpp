// Checked pictures as the toolkit's images and pointers: bitmaps keep their pixels, PNG
// streams are decoded and held to the size their header gives, and a stream the decoder
// refuses raises the runtime's error.
#include "picture_builder.h"
#include "picture_qt.h"
#include "reference_picture.h"

#include "formrt/error.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

using namespace picture_test;

namespace {

// A PNG stream whose header is `header`'s and whose data chunks are `rows`'s.
Image spliced(const Image& header, const Image& rows)
{
    Image out = header;
    out.data.assign(header.data.begin(), header.data.begin() + 33);  // signature and header chunk
    out.data.insert(out.data.end(), rows.data.begin() + 33, rows.data.end());
    return out;
}

std::string errorOf(const formrt::Picture& p)
{
    try {
        formrt::qt::toImage(p);
    } catch (const formrt::RuntimeError& e) {
        EXPECT_EQ(e.code(), formrt::ErrorCode::InvalidPicture);
        return e.what();
    }
    return "no error";
}

}  // namespace

TEST(PictureQt, BitmapPixelsAndHotSpot)
{
    const formrt::Picture p = formrt::parsePicture(cursor(bitmap(
        5, 3, 24, [](int x, int y) { return std::uint32_t(0x102030 + x * 0x010000 + y); },
        [](int x, int y) { return x == 4 && y == 0; }), 3, 2), "c.cur");
    const QImage image = formrt::qt::toImage(p);
    ASSERT_EQ(image.size(), QSize(5, 3));
    EXPECT_EQ(image.pixel(0, 0), 0xFF102030u);
    EXPECT_EQ(image.pixel(2, 1), 0xFF122031u);
    EXPECT_EQ(qAlpha(image.pixel(4, 0)), 0);
    const QCursor c = formrt::qt::toCursor(p);
    EXPECT_EQ(c.hotSpot(), QPoint(3, 2));
    EXPECT_EQ(c.pixmap().size(), QSize(5, 3));
}

TEST(PictureQt, IconPointsWithItsCentre)
{
    const formrt::Picture p = formrt::parsePicture(icon(plainBitmap(32, 32, 8)), "i.ico");
    EXPECT_EQ(formrt::qt::toCursor(p).hotSpot(), QPoint(16, 16));
}

TEST(PictureQt, DecodesPng)
{
    const QImage image = formrt::qt::toImage(formrt::parsePicture(icon(png(48, 40)), "p.ico"));
    ASSERT_EQ(image.size(), QSize(48, 40));
    EXPECT_EQ(image.pixel(47, 39), 0xFF808080u);
}

TEST(PictureQt, RefusesPngTheDecoderCannotRead)
{
    // Damaged compressed data, its chunk's checksum made right so it passes the parser.
    Image damaged = png(8, 8);
    const std::size_t idat = 33;
    const std::uint32_t length = std::uint32_t(damaged.data[idat + 2]) << 8 | damaged.data[idat + 3];
    damaged.data[idat + 8] = 0xFF;
    damaged.data[idat + 9] = 0xFF;
    putBe32(damaged.data, idat + 8 + length, crc32(damaged.data.data() + idat + 4, 4 + length));
    testing::internal::CaptureStderr();
    EXPECT_EQ(errorOf(formrt::parsePicture(icon(damaged), "damaged.ico")),
              "damaged.ico: the PNG image cannot be decoded (its data is damaged)");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "only the runtime's report may be shown";

    // A header of 8 x 8 with rows for 8 x 4 only.
    EXPECT_EQ(errorOf(formrt::parsePicture(icon(spliced(png(8, 8), png(8, 4))), "short.ico")),
              "short.ico: the PNG image cannot be decoded (its data is damaged)");
}

TEST(PictureQt, LoadPictureDecodesPngEntriesAsItLoads)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        const std::string path = folder.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    std::streamsize(bytes.size()));
        return path;
    };
    formrt::qt::installPngDecoder();

    const formrt::Picture good = formrt::LoadPicture(write("good.ico", icon(png(8, 8))));
    EXPECT_EQ(good.image().encoding, formrt::PictureImage::Encoding::Pixels);
    EXPECT_EQ(good.image().argb.size(), 64u);
    EXPECT_EQ(formrt::qt::toImage(good).pixel(7, 7), 0xFF808080u);

    // A stream the parser passes but the decoder refuses fails the load itself.
    const std::string damaged = write("short.ico", icon(spliced(png(8, 8), png(8, 4))));
    try {
        formrt::LoadPicture(damaged);
        ADD_FAILURE() << "a damaged PNG entry loaded";
    } catch (const formrt::RuntimeError& e) {
        EXPECT_EQ(e.code(), formrt::ErrorCode::InvalidPicture);
        EXPECT_STREQ(e.what(), "short.ico: the PNG image cannot be decoded (its data is damaged)");
    }
    formrt::setPngDecoder({});
}

TEST(PictureQt, ProgramsOwnPicturesShowTheirPixels)
{
    for (const char* file : {"/dayroster/Drag1pg.ico", "/mousepaint/pencil.cur"}) {
        SCOPED_TRACE(file);
        const std::string path = std::string(FORMRT_SOURCE_DIR) + file;
        std::ifstream in(path, std::ios::binary);
        const reference::Picture expected =
            reference::decode(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
        const formrt::Picture p = formrt::LoadPicture(path);
        const QImage image = formrt::qt::toImage(p);
        ASSERT_EQ(image.size(), QSize(expected.width, expected.height));
        for (int y = 0; y < expected.height; ++y)
            for (int x = 0; x < expected.width; ++x)
                ASSERT_EQ(image.pixel(x, y), expected.at(x, y)) << "pixel " << x << "," << y;
        EXPECT_EQ(formrt::qt::toCursor(p).hotSpot(), QPoint(expected.hotX, expected.hotY));
    }
}

// Pointers at a scale: the desktop's pointer size, 32 screen pixels a side times the scale.
namespace {

// A 32 x 32 picture whose pixels say where they are, so a scaled copy shows its mapping.
std::uint32_t where(int x, int y) { return std::uint32_t(0x400000 + x * 0x000100 + y); }

}  // namespace

TEST(PictureQt, APointerAtAScaleHasTheScalesSizeAndItsHotSpotScaled)
{
    const formrt::Picture pencilLike = formrt::parsePicture(
        cursor(bitmap(32, 32, 24, where, [](int x, int y) { return x > y; }), 0, 31), "c.cur");
    const formrt::Picture page = formrt::parsePicture(icon(plainBitmap(32, 32, 8)), "i.ico");
    const struct {
        const char* what;
        const formrt::Picture& picture;
        double scale;
        int side;
        QPoint hot;
    } cases[] = {
        // The hot pixel (0, 31) spans 0..1 x 31..32; its centre scaled lies in the pixel given.
        {"cursor at 1", pencilLike, 1, 32, {0, 31}},
        {"cursor at 1.25", pencilLike, 1.25, 40, {0, 39}},   // 0.625, 39.375
        {"cursor at 1.5", pencilLike, 1.5, 48, {0, 47}},     // 0.75, 47.25
        {"cursor at 2", pencilLike, 2, 64, {1, 63}},         // 1, 63
        {"icon at 1.5", page, 1.5, 48, {24, 24}},            // its centre
        {"icon at 2", page, 2, 64, {32, 32}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QCursor pointer = formrt::qt::toCursor(c.picture, c.scale);
        EXPECT_EQ(pointer.pixmap().size(), QSize(c.side, c.side));
        EXPECT_EQ(pointer.pixmap().devicePixelRatio(), 1.0);
        EXPECT_EQ(pointer.hotSpot(), c.hot);
    }
    // At 2 every pixel of the picture is a sharp 2 x 2 block.
    const QImage doubled = formrt::qt::toCursor(pencilLike, 2).pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint32_t expected = (x / 2 > y / 2) ? 0u : 0xFF000000u | where(x / 2, y / 2);
            ASSERT_EQ(qAlpha(doubled.pixel(x, y)) ? doubled.pixel(x, y) : 0u, expected) << x << "," << y;
        }
}

TEST(PictureQt, APointerAtAScaleTakesTheFilesImageOfItsSize)
{
    // 32, 64 and 48 in that order, each of one colour and with a hot spot of its own.
    const auto plain = [](int side, std::uint32_t colour) {
        return bitmap(side, side, 24, [colour](int, int) { return colour; }, [](int, int) { return false; });
    };
    const formrt::Picture p = formrt::parsePicture(
        File{2, {plain(32, 0x111111), plain(64, 0x222222), plain(48, 0x333333)}, {{1, 2}, {5, 60}, {7, 40}}}.bytes(),
        "three.cur");
    EXPECT_EQ(p.image().width, 32);
    const struct {
        double scale;
        int side;
        QPoint hot;
        QRgb colour;
    } cases[] = {
        {1, 32, {1, 2}, 0xFF111111},
        {1.5, 48, {7, 40}, 0xFF333333},  // the file's own, not 32's scaled
        {2, 64, {5, 60}, 0xFF222222},
        // No image of 40: the 48 one scaled down, its hot spot with it (7.5 x 40/48, 40.5 x 40/48).
        {1.25, 40, {6, 33}, 0xFF333333},
        // Nothing as large: the largest scaled up (5.5 x 80/64, 60.5 x 80/64).
        {2.5, 80, {6, 75}, 0xFF222222},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const QCursor pointer = formrt::qt::toCursor(p, c.scale);
        EXPECT_EQ(pointer.pixmap().size(), QSize(c.side, c.side));
        EXPECT_EQ(pointer.hotSpot(), c.hot);
        EXPECT_EQ(pointer.pixmap().toImage().pixel(c.side / 2, c.side / 2), c.colour);
    }
}
