// The picture parser on good files of every supported kind and on files broken one field at
// a time.
#include "case_name.h"
#include "picture_builder.h"

#include "formrt/error.h"
#include "formrt/picture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace picture_test;
using formrt::ErrorCode;
using formrt::parsePicture;
using formrt::Picture;
using formrt::PictureImage;
using formrt::PictureKind;
using formrt::RuntimeError;

namespace {

// Pixels are stored row by row from the top, as 0xAARRGGBB. Use it only on a picture with decoded
// pixels: a PNG entry leaves `argb` empty, and `at` would throw.
std::uint32_t pixel(const Picture& p, int x, int y)
{
    return p.image().argb.at(std::size_t(y) * std::size_t(p.image().width) + std::size_t(x));
}

// Parses and returns the error's message, or fails the test if there is none.
std::string errorOf(const Bytes& b, ErrorCode code = ErrorCode::InvalidPicture)
{
    try {
        parsePicture(b, "test.ico");
    } catch (const RuntimeError& e) {
        // A wrong code is recorded but does not stop the function, so the caller can still check
        // the message.
        EXPECT_EQ(e.code(), code) << e.what();
        return e.what();
    }
    ADD_FAILURE() << "no error";
    // ADD_FAILURE does not return, so an empty message goes back and the caller's own checks fail
    // as well.
    return {};
}

}  // namespace

TEST(PictureParse, DecodesEveryBitDepthWithPaletteAndMask)
{
    // Colour from position, so a row stored upside down or a shifted nibble shows.
    const std::vector<std::uint32_t> palette = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456,
                                                0xABCDEF, 0x777777, 0x010203, 0xFFFFFF};
    for (int bits : {1, 4, 8, 24}) {
        SCOPED_TRACE(bits);
        // The palette length for each depth: 2 colours at 1 bit, 9 at 4 and 8 bits, none at 24.
        // Nine is fewer than either depth could address, so the short palette must be counted
        // correctly to find the pixels after it.
        const int colours = bits == 1 ? 2 : bits == 4 ? 9 : bits == 8 ? 9 : 0;
        // The factor 3 makes rows differ from each other. At 24 bits there is no palette, and the
        // divisor becomes 1 to avoid a remainder by zero.
        auto index = [&](int x, int y) { return std::uint32_t((x + 3 * y) % (colours ? colours : 1)); };
        auto colour = [&](int x, int y) {
            // At 24 bits red carries x and green carries y, so (5, 1) gives 0x050133 and a wrong
            // pixel tells where it came from. At lower depths the value is a palette index.
            return bits > 8 ? std::uint32_t(x * 0x010000 + y * 0x000100 + 0x33) : index(x, y);
        };
        // A single transparent pixel, off centre both ways. In a 13 x 7 image, a mask read upside
        // down would put it at (5, 4).
        auto masked = [](int x, int y) { return x == 5 && y == 2; };
        // A width of 13 makes every row need padding to a multiple of four bytes: 13 bits take 4
        // bytes, 52 bits take 8, 13 bytes take 16 and 39 bytes take 40. A reader that skips the
        // padding shifts all rows after the first.
        const Picture p = parsePicture(
            icon(bitmap(13, 7, bits, colour, masked, bits > 8 ? 0 : std::uint32_t(colours), palette)), "a.ico");
        ASSERT_EQ(p.image().encoding, PictureImage::Encoding::Pixels);
        ASSERT_EQ(p.image().width, 13);
        ASSERT_EQ(p.image().height, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 13; ++x) {
                const std::uint32_t rgb = bits > 8 ? colour(x, y) : palette[index(x, y)];
                // A masked pixel loses its colour too and is 0 as a whole; any other is fully
                // opaque. At 4 bits, (1, 1) has index 4 and must be 0xFF123456.
                const std::uint32_t want = masked(x, y) ? 0u : 0xFF000000u | rgb;
                // Fatal, so one misplaced row does not print a failure for each of its pixels.
                ASSERT_EQ(pixel(p, x, y), want) << x << "," << y;
            }
    }
}

TEST(PictureParse, ThirtyTwoBitsUseAlphaElseMask)
{
    // With an alpha channel the mask is not used.
    auto withAlpha = bitmap(
        4, 2, 32, [](int x, int) { return std::uint32_t(x * 0x40) << 24 | 0x112233u; }, [](int, int) { return true; });
    // The mask marks every pixel transparent, so any use of it would clear the picture. Instead
    // alpha follows x: column 3 has 3 * 0x40 = 0xC0, and column 0 keeps its colour under alpha 0.
    Picture p = parsePicture(icon(withAlpha), "a.ico");
    EXPECT_EQ(pixel(p, 0, 0), 0x00112233u);
    EXPECT_EQ(pixel(p, 3, 1), 0xC0112233u);

    // Every alpha 0: an image of the older kind, drawn by its mask.
    auto noAlpha = bitmap(4, 2, 32, [](int, int) { return 0x00445566u; }, [](int x, int) { return x == 1; });
    // Taking the zero alpha bytes at their word would make this picture invisible. The mask
    // decides instead: column 1 is transparent and the others become opaque.
    p = parsePicture(icon(noAlpha), "a.ico");
    EXPECT_EQ(pixel(p, 0, 0), 0xFF445566u);
    EXPECT_EQ(pixel(p, 1, 0), 0u);
}

TEST(PictureParse, SizeByteZeroMeans256)
{
    // The directory has one byte for each side, which ends at 255, so 256 is stored as 0. One bit
    // per pixel keeps the file small.
    const Picture p = parsePicture(icon(plainBitmap(256, 256, 1)), "big.ico");
    EXPECT_EQ(p.image().width, 256);
    EXPECT_EQ(p.image().height, 256);
    EXPECT_EQ(p.image().argb.size(), 256u * 256u);
}

TEST(PictureParse, PngEntryKeepsItsStream)
{
    const Image im = png(48, 48);
    const Picture p = parsePicture(icon(im), "p.ico");
    EXPECT_EQ(p.image().encoding, PictureImage::Encoding::Png);
    // The stream is kept byte for byte and is not decoded, which is why `argb` stays empty.
    EXPECT_EQ(p.image().png, im.data);
    EXPECT_TRUE(p.image().argb.empty());
    EXPECT_EQ(p.image().width, 48);
    EXPECT_EQ(p.image().name, "p.ico");

    // Bytes after the end chunk are not part of the stream.
    File f{1, {im}, {}};
    // The extra bytes go into the entry's data before the file is built, so the directory counts
    // them as part of the image. The parser must find the end from the chunks and not from the
    // entry's size. `im` is a separate copy and stays unchanged.
    f.images[0].data.insert(f.images[0].data.end(), {1, 2, 3});
    EXPECT_EQ(parsePicture(f.bytes(), "p.ico").image().png, im.data);
}

TEST(PictureParse, HotSpots)
{
    // A cursor's hot spot is limited to the last column and row: 32, 16 in a 32 x 16 image becomes
    // 31, 15. An icon has no hot spot of its own and gets half of each side rounded down, so 15 x
    // 9 gives 7, 4.
    struct Case {
        int type, width, height, hotX, hotY, wantX, wantY;
    } cases[] = {
        {2, 32, 32, 2, 29, 2, 29},    // a cursor's own
        {2, 32, 32, 0, 0, 0, 0},
        {2, 32, 16, 31, 15, 31, 15},  // last pixel
        {2, 32, 16, 32, 16, 31, 15},  // just outside: clamped
        {2, 32, 16, 65535, 900, 31, 15},
        {1, 32, 32, 0, 0, 16, 16},    // an icon points with its centre
        {1, 15, 9, 0, 0, 7, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.width << "x" << c.height << " @" << c.hotX << "," << c.hotY);
        File f{c.type, {plainBitmap(c.width, c.height, 4)}, {{c.hotX, c.hotY}}};
        const Picture p = parsePicture(f.bytes(), "h.cur");
        EXPECT_EQ(p.kind(), c.type == 1 ? PictureKind::Icon : PictureKind::Cursor);
        EXPECT_EQ(p.image().hotX, c.wantX);
        EXPECT_EQ(p.image().hotY, c.wantY);
    }
}

TEST(PictureParse, ChoosesClosestTo32ThenDeepest)
{
    // Distance from 32 decides first: 24 is 8 away and beats 48, which is 16 away, and 64 beats
    // 256 by 32 to 224. Depth matters only at equal size.
    struct Case {
        std::vector<Image> images;
        std::size_t want;
    } cases[] = {
        {{plainBitmap(16, 16, 32), plainBitmap(32, 32, 4), plainBitmap(48, 48, 32)}, 1},
        {{plainBitmap(32, 32, 4), plainBitmap(32, 32, 8), plainBitmap(32, 32, 1)}, 1},
        {{plainBitmap(32, 32, 24), plainBitmap(32, 32, 24)}, 0},  // a tie keeps the first
        {{plainBitmap(48, 48, 32), plainBitmap(24, 24, 32)}, 1},
        {{plainBitmap(16, 16, 4), png(32, 32)}, 1},
        {{png(256, 256), plainBitmap(64, 64, 8)}, 1},
    };
    for (const Case& c : cases) {
        File f{1, c.images, {}};
        const auto dir = formrt::parsePictureDirectory(f.bytes(), "c.ico");
        // Fatal, so a wrong entry count ends the test before the choice is judged.
        ASSERT_EQ(dir.entries.size(), c.images.size());
        EXPECT_EQ(formrt::choosePictureEntry(dir), c.want);
        const Picture p = parsePicture(f.bytes(), "c.ico");
        // Shows that parsePicture takes the chosen entry. Where all the widths are equal, only the
        // index check above can tell the images apart.
        EXPECT_EQ(p.image().width, c.images[c.want].width);
    }
}

TEST(PictureParse, DirectoryEntriesDescribeTheFile)
{
    File f{2, {plainBitmap(16, 16, 4), png(32, 32)}, {{3, 4}, {5, 6}}};
    const Bytes b = f.bytes();
    const auto dir = formrt::parsePictureDirectory(b, "d.cur");
    EXPECT_EQ(dir.kind, PictureKind::Cursor);
    ASSERT_EQ(dir.entries.size(), 2u);
    EXPECT_EQ(dir.entries[0].bitCount, 4);
    EXPECT_FALSE(dir.entries[0].png);
    // The first image follows the 6-byte header and two directory entries of 16 bytes: 6 + 32 =
    // 38.
    EXPECT_EQ(dir.entries[0].offset, 6u + 32u);
    EXPECT_EQ(dir.entries[0].size, f.images[0].data.size());
    EXPECT_TRUE(dir.entries[1].png);
    EXPECT_EQ(dir.entries[1].hotX, 5);
    EXPECT_EQ(dir.entries[1].hotY, 6);
    // The last image ends exactly where the file ends.
    EXPECT_EQ(dir.entries[1].offset + dir.entries[1].size, b.size());
}

TEST(PictureParse, IdentityOfLoads)
{
    const Bytes b = icon(plainBitmap());
    const Picture a = parsePicture(b, "a.ico");
    // Equality follows the load and not the content: a copy equals its source, while parsing the
    // same bytes again gives a different picture.
    const Picture copy = a;
    EXPECT_EQ(a, copy);
    EXPECT_FALSE(a == parsePicture(b, "a.ico"));
    EXPECT_TRUE(Picture().empty());
}

// Each case starts from a good file and breaks it; the error must say what is wrong.
struct Broken {
    const char* what;
    // A function, so the bytes are built when the case runs. The table is filled before main and
    // would otherwise hold every broken file, one of them over 4 MB, for the whole run.
    std::function<Bytes()> make;
    const char* message;  // a part of the message
};

// GoogleTest finds this by argument type and prints the description; without it, a failure would
// show the raw bytes of the struct.
void PrintTo(const Broken& b, std::ostream* os) { *os << b.what; }

// Needs no state of its own; each case in the table becomes one run of the test below.
class PictureMalformed : public testing::TestWithParam<Broken> {};

TEST_P(PictureMalformed, RaisesInvalidPictureSayingWhy)
{
    const Broken& c = GetParam();
    // errorOf also checks that the code is InvalidPicture and fails if the file is accepted.
    const std::string message = errorOf(c.make());
    // Each message must begin with the name that errorOf passed to the parser, so the user can
    // tell which file is meant.
    EXPECT_EQ(message.rfind("test.ico: ", 0), 0u) << c.what << ": " << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << c.what << ": " << message;
}

namespace {

// Base for the fields of the first directory entry: the code below adds 2 for the colour count, 3
// for the reserved byte, 4 for planes, 6 for depth, 8 for the data size and 12 for the data
// offset.
constexpr std::size_t e0 = File::entryAt(0);
// Holds only for a file with one image, whose data starts at 6 + 16 = 22. Each further directory
// entry would move it by 16 bytes.
constexpr std::size_t dib = firstImageAt;

// A good 32 x 32 4-bit icon with `change` applied to its bytes.
Bytes iconWith(const std::function<void(Bytes&)>& change, Image im = plainBitmap(32, 32, 4))
{
    // The change is made on the finished file, so one field can be set against the others. The
    // default file has 766 bytes: 22 of directory, then a 40-byte header, 64 of palette, 512 of
    // pixels and 128 of mask.
    Bytes b = icon(std::move(im));
    change(b);
    return b;
}

// Shortens only the file; the directory still states the old size. `cut` must not be larger than
// the file, or the subtraction wraps to a huge length.
Bytes truncated(Bytes b, std::size_t cut)
{
    b.resize(b.size() - cut);
    return b;
}

// A 4-bit file whose entry size is cut by `cut` bytes, file cut with it.
Bytes entryCut(std::size_t cut, Image im = plainBitmap(32, 32, 4))
{
    Bytes b = truncated(icon(im), cut);
    // The directory is made to agree with the shorter file. Otherwise the parser would stop at
    // data past the end of the file and never reach the check inside the image. With a cut of 1,
    // the entry has 743 bytes where 744 are needed.
    put32(b, e0 + 8, std::uint32_t(im.data.size() - cut));
    return b;
}

// A PNG icon whose stream is changed by `change` after it is built.
Bytes pngWith(const std::function<void(Bytes&)>& change, Image im = png(32, 32))
{
    // Changed before the icon is built, so the directory gets the size of the altered stream and
    // the fault lies only in the PNG itself.
    change(im.data);
    return icon(std::move(im));
}

// Needed after any edit of the header chunk, or the checksum error would hide the one under test.
// The checksum covers the chunk's name and its 13 data bytes, 17 bytes from byte 12, and is stored
// at 8 + 8 + 13 = 29.
void fixIhdrCrc(Bytes& p) { putBe32(p, 8 + 8 + 13, crc32(p.data() + 12, 17)); }

// Each case has to get past the checks that come before its own. The bad depths therefore also set
// the directory's depth to 0, and the bad palette sizes its colour count, so that no disagreement
// is reported first. Expected ends are offset plus size: 22 + 745 = 767 is one byte too many for a
// file of 766.
const Broken malformed[] = {
    {"empty", [] { return Bytes{}; }, "the file is empty"},
    {"too short for a header", [] { return Bytes{0, 0, 1}; }, "too few for the 6-byte header"},
    {"over the size cap", [] { return Bytes(formrt::maxPictureFileSize + 1, 0); }, "may have at most 4194304"},
    {"not zero first", [] { return iconWith([](Bytes& b) { b[0] = 'B'; }); }, "not an icon or cursor file"},
    {"bitmap file", [] { return Bytes{'B', 'M', 0, 0, 0, 0, 0, 0}; }, "not an icon or cursor file"},
    {"type 0", [] { return iconWith([](Bytes& b) { put16(b, 2, 0); }); }, "its type is 0"},
    {"type 3", [] { return iconWith([](Bytes& b) { put16(b, 2, 3); }); }, "its type is 3"},
    {"zero entries", [] { return iconWith([](Bytes& b) { put16(b, 4, 0); }); }, "holds no images"},
    {"more entries than the file holds", [] { return iconWith([](Bytes& b) { put16(b, 4, 65535); }); },
     "lists 65535 images, which need 1048566 bytes, but the file has"},
    {"directory cut short", [] { return Bytes{0, 0, 1, 0, 1, 0, 32, 32, 0, 0}; }, "lists 1 image, which needs 22 bytes, but the file has 10"},
    {"entry reserved byte", [] { return iconWith([](Bytes& b) { b[e0 + 3] = 7; }); }, "image 1 has 7 in the reserved byte"},
    {"data size zero", [] { return iconWith([](Bytes& b) { put32(b, e0 + 8, 0); }); }, "has no data"},
    {"data inside the directory", [] { return iconWith([](Bytes& b) { put32(b, e0 + 12, 10); }); },
     "starts at byte 10, inside the directory, which ends at byte 22"},
    {"data past the end", [] { return iconWith([](Bytes& b) { put32(b, e0 + 8, 70384); }); },
     "image 1 says its data ends at byte 70406, but the file has 766 bytes"},
    {"data one byte past the end", [] { return iconWith([](Bytes& b) { put32(b, e0 + 8, 745); }); },
     "image 1 says its data ends at byte 767, but the file has 766 bytes"},
    {"offset past the end", [] { return iconWith([](Bytes& b) { put32(b, e0 + 12, 0xFFFFFFFFu); }); },
     "ends at byte 4294968039"},
    {"size and offset overflowing 32 bits", [] {
         // The sum is 4294967280 + 32 = 4294967312. In 32 bits it would wrap to 16, which lies
         // inside the file and would pass, so the parser has to add in a wider type.
         return iconWith([](Bytes& b) { put32(b, e0 + 8, 0xFFFFFFF0u); put32(b, e0 + 12, 0x20u); });
     }, "ends at byte 4294967312"},
    {"file cut in the pixels", [] { return truncated(icon(plainBitmap(32, 32, 4)), 200); }, "says its data ends at byte 766, but the file has 566 bytes"},
    {"too short for a header size", [] { return entryCut(plainBitmap(32, 32, 4).data.size() - 3); }, "too few for an image header"},
    {"too short for the header", [] { return entryCut(plainBitmap(32, 32, 4).data.size() - 20); }, "too few for its 40-byte header"},
    {"header size 12", [] { return iconWith([](Bytes& b) { put32(b, dib, 12); }); }, "image header of 12 bytes"},
    {"header size 108", [] { return iconWith([](Bytes& b) { put32(b, dib, 108); }); }, "image header of 108 bytes"},
    {"header size huge", [] { return iconWith([](Bytes& b) { put32(b, dib, 0xFFFFFFFFu); }); }, "image header of 4294967295 bytes"},
    {"width disagrees", [] { return iconWith([](Bytes& b) { put32(b, dib + Width, 48); }); },
     "is 48 pixels wide by its header but 32 by the directory"},
    {"width negative", [] { return iconWith([](Bytes& b) { put32(b, dib + Width, 0xFFFFFFE0u); }); }, "is -32 pixels wide"},
    {"width huge", [] { return iconWith([](Bytes& b) { put32(b, dib + Width, 0x7FFFFFFFu); }); }, "is 2147483647 pixels wide"},
    {"directory width disagrees", [] { return iconWith([](Bytes& b) { b[e0] = 16; }); }, "but 16 by the directory"},
    {"height without mask", [] { return iconWith([](Bytes& b) { put32(b, dib + Height, 32); }); },
     "is 32 pixels high by its header (colours and mask), but 32 by the directory, which needs 64"},
    {"height more than colours and mask", [] { return iconWith([](Bytes& b) { put32(b, dib + Height, 65); }); },
     "is 65 pixels high by its header"},
    {"height zero", [] { return iconWith([](Bytes& b) { put32(b, dib + Height, 0); }); }, "is 0 pixels high"},
    {"height negative (top down)", [] { return iconWith([](Bytes& b) { put32(b, dib + Height, std::uint32_t(-64)); }); },
     "is -64 pixels high"},
    {"height most negative", [] { return iconWith([](Bytes& b) { put32(b, dib + Height, 0x80000000u); }); },
     "is -2147483648 pixels high"},
    {"planes 0", [] { return iconWith([](Bytes& b) { put16(b, dib + Planes, 0); }); }, "has 0 colour planes"},
    {"planes 2", [] { return iconWith([](Bytes& b) { put16(b, dib + Planes, 2); }); }, "has 2 colour planes"},
    {"bit depth 0", [] { return iconWith([](Bytes& b) { put16(b, dib + BitCount, 0); put16(b, e0 + 6, 0); }); },
     "has 0 bits per pixel"},
    {"bit depth 2", [] { return iconWith([](Bytes& b) { put16(b, dib + BitCount, 2); put16(b, e0 + 6, 0); }); },
     "has 2 bits per pixel"},
    {"bit depth 16", [] { return iconWith([](Bytes& b) { put16(b, dib + BitCount, 16); put16(b, e0 + 6, 0); }); },
     "has 16 bits per pixel; only 1, 4, 8, 24 and 32"},
    {"bit depth 65535", [] { return iconWith([](Bytes& b) { put16(b, dib + BitCount, 65535); put16(b, e0 + 6, 0); }); },
     "has 65535 bits per pixel"},
    {"run-length compressed", [] { return iconWith([](Bytes& b) { put32(b, dib + Compression, 2); }); }, "compressed (method 2)"},
    {"bit fields", [] { return iconWith([](Bytes& b) { put32(b, dib + Compression, 3); }, plainBitmap(32, 32, 32)); },
     "compressed (method 3)"},
    {"palette too large", [] { return iconWith([](Bytes& b) { put32(b, dib + ColoursUsed, 17); b[e0 + 2] = 0; }); },
     "palette of 17 colours; at 4 bits per pixel it may have at most 16"},
    {"palette huge", [] { return iconWith([](Bytes& b) { put32(b, dib + ColoursUsed, 0xFFFFFFFFu); b[e0 + 2] = 0; }); },
     "palette of 4294967295 colours"},
    {"palette on a true-colour image",
     [] { return iconWith([](Bytes& b) { put32(b, dib + ColoursUsed, 4); }, plainBitmap(32, 32, 24)); },
     "palette of 4 colours; a 24-bit image has none"},
    {"directory bit depth disagrees", [] { return iconWith([](Bytes& b) { put16(b, e0 + 6, 8); }); },
     "4 bits per pixel by its header but 8 by the directory"},
    {"directory planes", [] { return iconWith([](Bytes& b) { put16(b, e0 + 4, 4); }); }, "4 colour planes by the directory"},
    {"directory colour count disagrees", [] { return iconWith([](Bytes& b) { b[e0 + 2] = 2; }); },
     "16 palette colours by its header but 2 by the directory"},
    {"palette cut short", [] { return entryCut(plainBitmap(32, 32, 4).data.size() - 50); }, "cut short in its palette"},
    {"pixels cut short", [] { return entryCut(1 + 128); }, "cut short in its pixels: it needs 616 bytes"},
    {"mask cut short", [] { return entryCut(1); }, "cut short in its mask: it needs 744 bytes"},
    {"mask cut short at 256", [] { return entryCut(1, plainBitmap(256, 256, 32)); }, "cut short in its mask"},
    {"palette index past the palette", [] {
         // A palette of 5 has the indexes 0 to 4, so 5 is the first one outside, although 4 bits
         // can hold it. The single bad pixel in the last row checks that the message gives its
         // position as seen from the top.
         return icon(bitmap(8, 4, 4, [](int x, int y) { return x == 6 && y == 3 ? 5u : 1u; },
                            [](int, int) { return false; }, 5));
     }, "has a pixel of colour 5 at (6, 3), past the end of its palette of 5 colours"},
    {"palette index past a 1-entry 1-bit palette", [] {
         // Even 1 bit can point past the palette when it has a single colour. The bad pixel is the
         // last one in its byte.
         return icon(bitmap(8, 1, 1, [](int x, int) { return x == 7 ? 1u : 0u; }, [](int, int) { return false; }, 1));
     }, "colour 1 at (7, 0), past the end of its palette of 1 colour"},
    {"a second image broken", [] {
         File f{1, {plainBitmap(32, 32, 4), plainBitmap(16, 16, 4)}, {}};
         Bytes b = f.bytes();
         // Only the second entry is broken, and the first would be chosen on its size. The file
         // must still be refused, so all entries are checked before one is picked. Messages count
         // images from 1, so entry 1 is "image 2".
         put32(b, File::entryAt(1) + 8, 100000);
         return b;
     }, "image 2 says its data ends at byte"},
    // PNG entries
    {"png cut in its signature", [] { return iconWith([](Bytes& b) { b.resize(dib + 6); std::copy_n("\x89PNG\r\n", 6, b.begin() + dib); put32(b, e0 + 8, 6); }); },
     "image header of"},
    {"png cut before header chunk ends", [] { return entryCut(png(32, 32).data.size() - 20, png(32, 32)); },
     "PNG stream"},
    {"png cut before its end", [] { return entryCut(12, png(32, 32)); }, "cut short at byte"},
    {"png cut in a chunk", [] { return entryCut(20, png(32, 32)); }, "past the end of its"},
    {"png header not first", [] { return pngWith([](Bytes& p) { p[12] = 'I'; p[13] = 'D'; p[14] = 'A'; p[15] = 'T'; putBe32(p, 29, crc32(p.data() + 12, 17)); }); },
     "does not begin with its header chunk"},
    {"png header of wrong length", [] {
         // The eight bytes are the PNG signature, written by hand so that the chunks after it can
         // be chosen freely.
         Image im{32, 32, 32, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}};
         // One byte short of the 13 that a PNG header chunk must have.
         chunk(im.data, "IHDR", Bytes(12, 0));
         chunk(im.data, "IEND", {});
         return icon(im);
     }, "does not begin with its header chunk"},
    {"png huge declared size", [] { return icon(png(32, 32, 0x7FFFFFFF, 0x7FFFFFFF)); },
     "is 2147483647 x 2147483647 pixels by its PNG header but 32 x 32 by the directory"},
    {"png size disagrees", [] { return icon(png(32, 32, 32, 31)); }, "32 x 31 pixels by its PNG header"},
    {"png damaged header checksum", [] { return pngWith([](Bytes& p) { p[20] ^= 1; }); }, "checksum is wrong"},
    {"png damaged data checksum", [] { return pngWith([](Bytes& p) { p[p.size() - 20] ^= 1; }); }, "checksum is wrong"},
    {"png chunk length huge", [] { return pngWith([](Bytes& p) { putBe32(p, 33, 0xFFFFFFF0u); }); }, "claims 4294967280 bytes"},
    {"png chunk length past the end", [] { return pngWith([](Bytes& p) { putBe32(p, 33, 0x7FFFFFF0u); }); },
     "past the end of its"},
    {"png chunk name damaged", [] { return pngWith([](Bytes& p) { p[37] = '1'; }); }, "damaged chunk name at byte 33"},
    {"png bad depth", [] { return pngWith([](Bytes& p) { p[24] = 3; fixIhdrCrc(p); }); }, "colour type 0 at bit depth 3"},
    {"png bad colour type", [] { return pngWith([](Bytes& p) { p[25] = 5; fixIhdrCrc(p); }); }, "colour type 5"},
    {"png palette at 16 bits", [] { return pngWith([](Bytes& p) { p[24] = 16; p[25] = 3; fixIhdrCrc(p); }); },
     "colour type 3 at bit depth 16"},
    {"png unknown compression", [] { return pngWith([](Bytes& p) { p[26] = 1; fixIhdrCrc(p); }); }, "unknown compression"},
    {"png unknown interlace", [] { return pngWith([](Bytes& p) { p[28] = 2; fixIhdrCrc(p); }); }, "unknown compression"},
    {"png second header", [] {
         Image im = png(32, 32);
         // Bytes 8 to 32 are the complete header chunk: 4 of length, 4 of name, 13 of data and 4
         // of checksum. It is copied out first because a vector cannot insert a range of itself.
         const Bytes header(im.data.begin() + 8, im.data.begin() + 33);
         // The copy brings its own valid checksum, so being a second header is its only fault.
         im.data.insert(im.data.begin() + 33, header.begin(), header.end());
         return icon(im);
     }, "second header chunk"},
    {"png without data", [] {
         Image im = png(32, 32);
         // Keeps the 8-byte signature and the 25-byte header chunk and drops everything after
         // them.
         im.data.resize(33);
         // With an end chunk the stream is closed properly, so the missing image data is what gets
         // reported and not a cut file.
         chunk(im.data, "IEND", {});
         return icon(im);
     }, "without image data"},
    {"png with a palette count", [] { return iconWith([](Bytes& b) { b[e0 + 2] = 16; }, png(32, 32)); },
     "PNG image, but the directory gives it a palette of 16"},
    {"png with another directory depth", [] { return iconWith([](Bytes& b) { put16(b, e0 + 6, 4); }, png(32, 32)); },
     "is a PNG image of 8 bits per pixel, but the directory gives it 4"},
    {"png with directory planes", [] { return iconWith([](Bytes& b) { put16(b, e0 + 4, 2); }, png(32, 32)); },
     "is a PNG image, but the directory gives it 2 colour planes"},
    {"png grey with a palette count", [] { return iconWith([](Bytes& b) { b[e0 + 2] = 2; }, png(32, 32)); },
     "palette of 2 colours"},
};

}  // namespace

// Case names are short words for ctest's list; a failure also prints the description.
INSTANTIATE_TEST_SUITE_P(, PictureMalformed, testing::ValuesIn(malformed),
                         [](const testing::TestParamInfo<Broken>& info) { return caseName(info.param.what); });

TEST(PictureParse, CursorHotSpotFieldsAreNotPlanesOrDepth)
{
    // In a cursor the fields an icon uses for planes and depth hold the hot spot, so large
    // values there are no error.
    File f{2, {plainBitmap(32, 32, 8)}, {{300, 400}}};
    // Read as an icon's fields, these would be 300 planes and 400 bits per pixel. The hot spot
    // also lies outside the 32 x 32 image, which is no error either, since it is clamped.
    EXPECT_NO_THROW(parsePicture(f.bytes(), "c.cur"));
}

TEST(PictureParse, PngDirectoryDepthMayBeZero32OrItsOwn)
{
    // 0 leaves the depth unstated, 8 is the stream's own, and 32 is accepted for any PNG entry. A
    // depth of 4 for the same stream is refused in the table above.
    for (int depth : {0, 8, 32}) {
        Bytes b = icon(png(32, 32));  // 8-bit grey
        put16(b, e0 + 6, std::uint32_t(depth));
        EXPECT_NO_THROW(parsePicture(b, "p.ico")) << depth;
    }
    // A 4-bit palette stream may be listed with its 16 colours.
    Image palette = png(32, 32);
    // Bytes 24 and 25 of a PNG are the bit depth and colour type, after 8 bytes of signature, 8 of
    // chunk length and name, and 4 each of width and height. Colour type 3 means palette.
    palette.data[24] = 4;
    palette.data[25] = 3;
    // Both bytes are covered by the header's checksum, so it must be computed again before the
    // icon is built.
    fixIhdrCrc(palette.data);
    Bytes b = icon(palette);
    // 4 bits allow 16 colours, so this count fits the stream. For the grey stream the same count
    // is an error.
    b[e0 + 2] = 16;
    put16(b, e0 + 6, 4);
    EXPECT_NO_THROW(parsePicture(b, "p.ico"));
}

TEST(PictureParse, DirectoryDepthZeroAndExtraBytesAreAccepted)
{
    // Writers may leave the directory's depth 0 and pad an entry; neither changes the image.
    Bytes b = icon(plainBitmap(32, 32, 8));
    // Here 0 means "not stated", so it does not conflict with the 8 bits in the image header. The
    // planes field below is treated the same way.
    put16(b, e0 + 6, 0);
    put16(b, e0 + 4, 0);
    // The padding goes to the end of the file, which is also the end of the only image.
    b.insert(b.end(), 16, 0xAA);
    // The entry's size must grow with the file; otherwise the 16 bytes would lie outside the
    // entry, and an entry longer than its image would not be tested.
    put32(b, e0 + 8, std::uint32_t(b.size() - dib));
    EXPECT_NO_THROW(parsePicture(b, "a.ico"));
}
