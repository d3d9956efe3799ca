#pragma once
// Builds icon and cursor files byte by byte, so a test can write a good file and then break
// exactly one field of it.
#include <cstdint>
#include <string>
#include <vector>

namespace picture_test {

using Bytes = std::vector<std::uint8_t>;

inline void put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

inline void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (8 * i));
}

inline void putBe32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = std::uint8_t(v >> (24 - 8 * i));
}

inline std::uint32_t crc32(const std::uint8_t* p, std::size_t n)
{
    std::uint32_t v = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        v ^= p[i];
        for (int k = 0; k < 8; ++k)
            v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
    }
    return v ^ 0xFFFFFFFFu;
}

// One image of a file: an uncompressed bitmap with its palette, pixels and mask, or a PNG
// stream.
struct Image {
    int width = 32;
    int height = 32;
    int bitCount = 32;
    Bytes data;        // the image's bytes as stored in the file
    int colours = 0;   // palette entries, for the directory's colour count
};

// Header offsets within a bitmap image.
enum DibField { HeaderSize = 0, Width = 4, Height = 8, Planes = 12, BitCount = 14, Compression = 16, ColoursUsed = 32 };

// A bitmap whose pixel (x, y), counted from the top, has colour `colour(x, y)` (a palette
// index, or 0xAARRGGBB at 24 and 32 bits) and mask bit `masked(x, y)`.
template <class Colour, class Masked>
Image bitmap(int width, int height, int bitCount, Colour colour, Masked masked, std::uint32_t paletteSize = 0,
             const std::vector<std::uint32_t>& palette = {})
{
    Image im{width, height, bitCount, {}};
    const std::size_t entries = bitCount <= 8 ? (paletteSize ? paletteSize : (1u << bitCount)) : 0;
    im.colours = int(entries);
    const std::size_t stride = (std::size_t(width) * bitCount + 31) / 32 * 4;
    const std::size_t maskStride = (std::size_t(width) + 31) / 32 * 4;
    const std::size_t pixelsAt = 40 + 4 * entries;
    const std::size_t maskAt = pixelsAt + stride * height;
    Bytes& b = im.data;
    b.assign(maskAt + maskStride * height, 0);
    put32(b, HeaderSize, 40);
    put32(b, Width, std::uint32_t(width));
    put32(b, Height, std::uint32_t(2 * height));
    put16(b, Planes, 1);
    put16(b, BitCount, std::uint32_t(bitCount));
    put32(b, ColoursUsed, paletteSize);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::uint32_t c = i < palette.size() ? palette[i] : std::uint32_t(i * 0x010203u);
        b[40 + 4 * i] = std::uint8_t(c);
        b[41 + 4 * i] = std::uint8_t(c >> 8);
        b[42 + 4 * i] = std::uint8_t(c >> 16);
    }
    for (int y = 0; y < height; ++y) {
        const std::size_t row = pixelsAt + stride * std::size_t(height - 1 - y);
        const std::size_t mrow = maskAt + maskStride * std::size_t(height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colour(x, y);
            switch (bitCount) {
            case 1: b[row + x / 8] |= std::uint8_t((c & 1) << (7 - x % 8)); break;
            case 4: b[row + x / 2] |= std::uint8_t((c & 15) << (x % 2 ? 0 : 4)); break;
            case 8: b[row + x] = std::uint8_t(c); break;
            case 24:
            case 32:
                for (int k = 0; k < bitCount / 8; ++k)
                    b[row + std::size_t(x) * (bitCount / 8) + k] = std::uint8_t(c >> (8 * k));
                break;
            }
            if (masked(x, y))
                b[mrow + x / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
    }
    return im;
}

inline Image plainBitmap(int width = 32, int height = 32, int bitCount = 32)
{
    return bitmap(
        width, height, bitCount, [&](int x, int y) { return bitCount > 8 ? 0xFF000000u | std::uint32_t(x + y) : 1u; },
        [](int, int) { return false; });
}

inline void chunk(Bytes& b, const char* type, const Bytes& body)
{
    const std::size_t at = b.size();
    b.resize(at + 12 + body.size());
    putBe32(b, at, std::uint32_t(body.size()));
    for (int i = 0; i < 4; ++i)
        b[at + 4 + i] = std::uint8_t(type[i]);
    std::copy(body.begin(), body.end(), b.begin() + long(at) + 8);
    putBe32(b, at + 8 + body.size(), crc32(b.data() + at + 4, 4 + body.size()));
}

// A PNG stream of an opaque grey image, stored uncompressed in its zlib stream so it is
// small to build and decodes everywhere. `declaredWidth` and `declaredHeight` go into the
// header; the pixel rows are for `width` x `height`.
inline Image png(int width, int height, std::uint32_t declaredWidth = 0, std::uint32_t declaredHeight = 0)
{
    Image im{width, height, 32, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}};
    Bytes header(13, 0);
    putBe32(header, 0, declaredWidth ? declaredWidth : std::uint32_t(width));
    putBe32(header, 4, declaredHeight ? declaredHeight : std::uint32_t(height));
    header[8] = 8;  // bit depth
    header[9] = 0;  // grey
    chunk(im.data, "IHDR", header);

    Bytes raw;
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x)
            raw.push_back(std::uint8_t(0x80));
    }
    Bytes z = {0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(std::uint8_t(n));
        z.push_back(std::uint8_t(n >> 8));
        z.push_back(std::uint8_t(~n));
        z.push_back(std::uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, bsum = 0;
    for (std::uint8_t v : raw) {
        a = (a + v) % 65521;
        bsum = (bsum + a) % 65521;
    }
    const std::uint32_t adler = (bsum << 16) | a;
    for (int i = 3; i >= 0; --i)
        z.push_back(std::uint8_t(adler >> (8 * i)));
    chunk(im.data, "IDAT", z);
    chunk(im.data, "IEND", {});
    return im;
}

// A whole file: the 6-byte header, one 16-byte directory entry per image, then the images in
// order. Offsets of the fields of entry i start at entryAt(i).
struct File {
    int type = 1;  // 1 icon, 2 cursor
    std::vector<Image> images;
    std::vector<std::pair<int, int>> hotSpots;  // cursors

    static constexpr std::size_t entryAt(std::size_t i) { return 6 + 16 * i; }

    Bytes bytes() const
    {
        Bytes b(6 + 16 * images.size(), 0);
        put16(b, 2, std::uint32_t(type));
        put16(b, 4, std::uint32_t(images.size()));
        for (std::size_t i = 0; i < images.size(); ++i) {
            const Image& im = images[i];
            const std::size_t e = entryAt(i);
            b[e] = std::uint8_t(im.width == 256 ? 0 : im.width);
            b[e + 1] = std::uint8_t(im.height == 256 ? 0 : im.height);
            b[e + 2] = std::uint8_t(im.colours < 256 ? im.colours : 0);
            if (type == 2) {
                const auto hot = i < hotSpots.size() ? hotSpots[i] : std::pair<int, int>{0, 0};
                put16(b, e + 4, std::uint32_t(hot.first));
                put16(b, e + 6, std::uint32_t(hot.second));
            } else {
                put16(b, e + 4, 1);
                put16(b, e + 6, std::uint32_t(im.bitCount));
            }
            put32(b, e + 8, std::uint32_t(im.data.size()));
            put32(b, e + 12, std::uint32_t(b.size()));
            b.insert(b.end(), im.data.begin(), im.data.end());
        }
        return b;
    }
};

inline Bytes icon(Image im) { return File{1, {std::move(im)}, {}}.bytes(); }
inline Bytes cursor(Image im, int hotX, int hotY) { return File{2, {std::move(im)}, {{hotX, hotY}}}.bytes(); }

// Where the first image's data starts in a one-image file.
constexpr std::size_t firstImageAt = 22;

}  // namespace picture_test
