// The icon and cursor parser. Every field is read through bounds already checked against
// the bytes, and every size is computed in 64-bit arithmetic before it is compared or used,
// so a malformed file can only end in a RuntimeError naming what is wrong.
#include "formrt/picture.h"

#include "formrt/error.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace formrt {

// The images sit behind shared pointers to const data, so sharing them copies no pixels and no
// holder can change what another one draws.
Picture::Picture(PictureKind kind, PictureImage image, std::vector<PictureImage> larger)
    : kind_(kind), image_(std::make_shared<const PictureImage>(std::move(image))),
      larger_(std::make_shared<const std::vector<PictureImage>>(std::move(larger)))
{
}

namespace {

using Bytes = std::span<const std::uint8_t>;

// Three 16-bit fields: a zero, the file type and the number of images.
constexpr std::uint64_t fileHeaderSize = 6;
// Four single bytes (width, height, colour count, reserved), two 16-bit fields whose meaning
// depends on the file type, then the 32-bit size and offset of the image data.
constexpr std::uint64_t entrySize = 16;
constexpr std::uint64_t dibHeaderSize = 40;
constexpr std::array<std::uint8_t, 8> pngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Callers check `at + 2` or `at + 4` against the size first.
std::uint16_t le16(Bytes b, std::uint64_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::uint32_t le32(Bytes b, std::uint64_t at)
{
    // Each byte is widened to 32 unsigned bits before the shift; as a plain int, a high byte of
    // 0x80 or more would be shifted into the sign bit.
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// PNG stores its numbers with the high byte first, the reverse of the icon directory and the
// bitmap header.
std::uint32_t be32(Bytes b, std::uint64_t at)
{
    return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
           (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

// Only the two 64-bit types are overloaded, so a narrower number is ambiguous and callers must
// widen it explicitly to signed or unsigned.
std::string str(std::uint64_t v) { return std::to_string(v); }
std::string str(std::int64_t v) { return std::to_string(v); }

// Carries the picture's name through the checks so that it leads each error message. Both fail
// overloads raise and do not return, so code after a failed test may rely on the condition
// holding.
class Checker {
public:
    explicit Checker(std::string_view name) : name_(name) {}

    [[noreturn]] void fail(const std::string& what) const
    {
        raise(ErrorCode::InvalidPicture, name_ + ": " + what);
    }
    // The index counts from 0 but the message counts from 1: index 0 is reported as image 1.
    [[noreturn]] void fail(std::size_t index, const std::string& what) const
    {
        fail("image " + str(std::uint64_t{index + 1}) + " " + what);
    }
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

std::string plural(std::uint64_t n, const char* one, const char* many)
{
    return str(n) + " " + (n == 1 ? one : many);
}

// Where the parts of an uncompressed bitmap lie within its entry's data.
struct DibLayout {
    int bitCount = 0;
    std::uint64_t paletteSize = 0;  // entries of 4 bytes
    std::uint64_t paletteAt = 0;
    std::uint64_t pixelsAt = 0;
    // Bytes from one row to the next, padding included.
    std::uint64_t pixelStride = 0;
    std::uint64_t maskAt = 0;
    std::uint64_t maskStride = 0;
};

// One directory entry in the form the image checks compare against. Width and height run from 1 to
// 256, the stored 0 having been replaced already. For a cursor, planes and bitCount stay 0,
// because its entry keeps the hot spot in their place.
struct DirectoryFields {
    int width;
    int height;
    int colourCount;
    int planes;     // icons only
    int bitCount;   // icons only
};

// Checks a bitmap's header by itself, then against the directory, and works out where its parts
// lie. The layout is returned only when palette, pixels and mask fit in the data, which is what
// lets decodeDib read rows without further bounds checks.
DibLayout checkDib(const Checker& c, std::size_t index, Bytes data, const DirectoryFields& dir,
                   PictureKind kind)
{
    // The size field is read before the whole header is required, so an unsupported header kind is
    // named as such even when the data is short.
    if (data.size() < 4)
        c.fail(index, "has " + plural(data.size(), "byte", "bytes") + " of data, too few for an image header");
    const std::uint32_t headerSize = le32(data, 0);
    if (headerSize != dibHeaderSize)
        c.fail(index, "has an image header of " + str(std::uint64_t{headerSize}) +
                          " bytes; only the 40-byte bitmap header and PNG are supported");
    if (data.size() < dibHeaderSize)
        c.fail(index, "has " + plural(data.size(), "byte", "bytes") + " of data, too few for its 40-byte header");

    // Read as signed numbers. A negative height, which bitmaps use for rows stored top down, fails
    // the comparison below because twice the directory height is positive.
    const auto width = static_cast<std::int32_t>(le32(data, 4));
    const auto height = static_cast<std::int32_t>(le32(data, 8));
    const std::uint16_t planes = le16(data, 12);
    const std::uint16_t bitCount = le16(data, 14);
    const std::uint32_t compression = le32(data, 16);
    const std::uint32_t coloursUsed = le32(data, 32);

    if (width != dir.width)
        c.fail(index, "is " + str(std::int64_t{width}) + " pixels wide by its header but " + str(std::int64_t{dir.width}) +
                          " by the directory");
    // The bitmap holds the colour rows and then the mask rows, so it is twice as high.
    if (std::int64_t{height} != 2 * std::int64_t{dir.height})
        c.fail(index, "is " + str(std::int64_t{height}) + " pixels high by its header (colours and mask), but " +
                          str(std::int64_t{dir.height}) + " by the directory, which needs " +
                          str(2 * std::int64_t{dir.height}));
    if (planes != 1)
        c.fail(index, "has " + plural(planes, "colour plane", "colour planes") + "; only 1 is supported");
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        c.fail(index, "has " + str(std::uint64_t{bitCount}) +
                          " bits per pixel; only 1, 4, 8, 24 and 32 are supported");
    if (compression != 0)
        c.fail(index, "is compressed (method " + str(std::uint64_t{compression}) +
                          "); only uncompressed bitmaps and PNG are supported");

    DibLayout l;
    l.bitCount = bitCount;
    // Up to 8 bits per pixel are indexes into a palette. A used count of 0 means the full palette,
    // so 4 bits give 16 entries; a smaller count is kept and makes decodeDib check each index.
    if (bitCount <= 8) {
        const std::uint64_t most = std::uint64_t{1} << bitCount;
        if (coloursUsed > most)
            c.fail(index, "has a palette of " + str(std::uint64_t{coloursUsed}) + " colours; at " +
                              str(std::uint64_t{bitCount}) + " bits per pixel it may have at most " + str(most));
        l.paletteSize = coloursUsed == 0 ? most : coloursUsed;
    } else if (coloursUsed != 0) {
        c.fail(index, "has a palette of " + str(std::uint64_t{coloursUsed}) + " colours; a " +
                          str(std::uint64_t{bitCount}) + "-bit image has none");
    }

    // Only an icon's entry has these two fields. Planes of 0 or 1 pass, and a bit count of 0 means
    // the directory leaves it open.
    if (kind == PictureKind::Icon) {
        if (dir.planes > 1)
            c.fail(index, "has " + str(std::int64_t{dir.planes}) +
                              " colour planes by the directory; an icon image has 1");
        if (dir.bitCount != 0 && dir.bitCount != bitCount)
            c.fail(index, "has " + str(std::uint64_t{bitCount}) + " bits per pixel by its header but " +
                              str(std::int64_t{dir.bitCount}) + " by the directory");
    }
    // A byte cannot say 256, so a full 8-bit palette is listed as 0.
    if (dir.colourCount != 0 && std::uint64_t(dir.colourCount) != l.paletteSize)
        c.fail(index, "has " + str(l.paletteSize) + " palette colours by its header but " +
                          str(std::int64_t{dir.colourCount}) + " by the directory");

    // From here the dimensions are 64-bit, so the products below cannot overflow. A 32 x 32 image
    // at 4 bits has 16 palette entries: pixels start at 40 + 64 = 104 and take 16 bytes a row, the
    // mask starts at 104 + 512 = 616 and takes 4 bytes a row, and the end is 616 + 128 = 744.
    const std::uint64_t w = std::uint64_t(dir.width);
    const std::uint64_t h = std::uint64_t(dir.height);
    l.paletteAt = dibHeaderSize;
    l.pixelsAt = l.paletteAt + 4 * l.paletteSize;
    // Rows are padded to a multiple of 4 bytes: 17 pixels at 24 bits are 408 bits or 51 bytes, and
    // the rounding gives 52.
    l.pixelStride = (w * bitCount + 31) / 32 * 4;
    l.maskAt = l.pixelsAt + l.pixelStride * h;
    l.maskStride = (w + 31) / 32 * 4;
    const std::uint64_t end = l.maskAt + l.maskStride * h;

    // Tested in the order the parts are stored, so the message names the first part that is cut
    // off. Bytes after the mask are accepted and ignored.
    const std::uint64_t have = data.size();
    if (have < l.pixelsAt)
        c.fail(index, "is cut short in its palette: it needs " + str(l.pixelsAt) + " bytes for header and palette, but its entry has " + str(have));
    if (have < l.maskAt)
        c.fail(index, "is cut short in its pixels: it needs " + str(l.maskAt) + " bytes up to the end of its pixels, but its entry has " + str(have));
    if (have < end)
        c.fail(index, "is cut short in its mask: it needs " + str(end) + " bytes up to the end of its mask, but its entry has " + str(have));
    return l;
}

// The CRC-32 that PNG chunks carry, computed a byte at a time. The table is built on the first
// call and holds, for each byte value, the effect of shifting its eight bits through the
// polynomial, low bit first.
std::uint32_t crc32(Bytes b)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t v = n;
            for (int k = 0; k < 8; ++k)
                v = (v & 1) ? 0xEDB88320u ^ (v >> 1) : v >> 1;
            t[n] = v;
        }
        return t;
    }();
    // Starting from all ones makes leading zero bytes count, and the result is inverted at the
    // end, so empty input gives 0.
    std::uint32_t v = 0xFFFFFFFFu;
    for (std::uint8_t byte : b)
        v = table[(v ^ byte) & 0xFF] ^ (v >> 8);
    return v ^ 0xFFFFFFFFu;
}

// The bit depths PNG allows for each colour type. Palette indexes stop at 8 bits, and the types
// with several channels have no depth below 8.
bool validPngDepth(std::uint8_t colourType, std::uint8_t depth)
{
    switch (colourType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6: return depth == 8 || depth == 16;
    default: return false;
    }
}

bool isPng(Bytes data)
{
    // The length is tested first so that the comparison does not run past short data.
    return data.size() >= pngSignature.size() && std::equal(pngSignature.begin(), pngSignature.end(), data.begin());
}

// Checks the PNG stream's chunk structure and its header, so nothing with a size other than
// the directory's, or with a damaged chunk, reaches the decoder. Returns the stream's length
// up to the end of its IEND chunk.
std::uint64_t checkPng(const Checker& c, std::size_t index, Bytes data, const DirectoryFields& dir, PictureKind kind)
{
    const std::uint64_t have = data.size();
    std::uint64_t at = pngSignature.size();
    bool sawHeader = false;
    bool sawData = false;
    // Each pass either fails, returns at the end chunk or moves on by at least 12 bytes, so the
    // loop ends for input of any content.
    while (true) {
        // The smallest chunk has 12 bytes: a 4-byte length, a 4-byte name and a 4-byte checksum
        // around no data. The length counts only the data, so a header chunk at byte 8 with length
        // 13 ends at byte 33.
        if (have < at + 12)
            c.fail(index, "is a PNG stream cut short at byte " + str(have) + " of its " + plural(have, "byte", "bytes") +
                              ", before its end chunk");
        const std::uint32_t length = be32(data, at);
        if (length > 0x7FFFFFFFu)
            c.fail(index, "is a PNG stream with a chunk that claims " + str(std::uint64_t{length}) + " bytes");
        const std::uint64_t end = at + 12 + length;
        if (have < end)
            c.fail(index, "is a PNG stream whose chunk at byte " + str(at) + " ends at byte " + str(end) +
                              ", past the end of its " + plural(have, "byte", "bytes"));
        const Bytes type = data.subspan(at + 4, 4);
        for (std::uint8_t ch : type)
            if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')))
                c.fail(index, "is a PNG stream with a damaged chunk name at byte " + str(at));
        // The checksum covers the name and the data but not the length field, hence 4 + length
        // bytes starting at the name. It is stored right after the data.
        if (crc32(data.subspan(at + 4, 4 + std::uint64_t{length})) != be32(data, at + 8 + length))
            c.fail(index, "is a PNG stream with a damaged chunk at byte " + str(at) + " (its checksum is wrong)");

        const std::string_view name(reinterpret_cast<const char*>(type.data()), 4);
        const Bytes body = data.subspan(at + 8, length);
        // The first chunk must be the header with exactly 13 bytes; this test comes before the
        // fixed offsets up to body[12] are read.
        if (!sawHeader) {
            if (name != "IHDR" || length != 13)
                c.fail(index, "is a PNG stream that does not begin with its header chunk");
            const std::uint32_t w = be32(body, 0);
            const std::uint32_t h = be32(body, 4);
            if (w != std::uint32_t(dir.width) || h != std::uint32_t(dir.height))
                c.fail(index, "is " + str(std::uint64_t{w}) + " x " + str(std::uint64_t{h}) +
                                  " pixels by its PNG header but " + str(std::int64_t{dir.width}) + " x " +
                                  str(std::int64_t{dir.height}) + " by the directory");
            const std::uint8_t depth = body[8], colourType = body[9];
            if (!validPngDepth(colourType, depth))
                c.fail(index, "is a PNG stream with colour type " + str(std::uint64_t{colourType}) + " at bit depth " +
                                  str(std::uint64_t{depth}) + ", which PNG does not allow");
            if (body[10] != 0 || body[11] != 0 || body[12] > 1)
                c.fail(index, "is a PNG stream with an unknown compression, filter or interlace method");
            // Writers give the directory 0, 32 or the stream's own depth; a palette count
            // only for a palette stream.
            const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
            // Bits for a whole pixel: colour type 6 at depth 8 has 4 channels and gives 32, while
            // a palette stream has one channel, the index.
            const int bits = channels * depth;
            if (kind == PictureKind::Icon && dir.planes > 1)
                c.fail(index, "is a PNG image, but the directory gives it " + str(std::int64_t{dir.planes}) +
                                  " colour planes");
            if (kind == PictureKind::Icon && dir.bitCount != 0 && dir.bitCount != 32 && dir.bitCount != bits)
                c.fail(index, "is a PNG image of " + str(std::int64_t{bits}) +
                                  " bits per pixel, but the directory gives it " + str(std::int64_t{dir.bitCount}));
            // A nonzero count must match the full palette of the depth, such as 16 at depth 4. At
            // depth 8 the 256 colours do not fit the directory's byte, so only 0 passes.
            if (dir.colourCount != 0 && !(colourType == 3 && dir.colourCount == 1 << depth))
                c.fail(index, "is a PNG image, but the directory gives it a palette of " +
                                  str(std::int64_t{dir.colourCount}) + " colours");
            sawHeader = true;
        } else if (name == "IHDR") {
            c.fail(index, "is a PNG stream with a second header chunk");
        } else if (name == "IDAT") {
            sawData = true;
        } else if (name == "IEND") {
            if (!sawData)
                c.fail(index, "is a PNG stream without image data");
            // The caller cuts the data here, so bytes after the end chunk are not passed on.
            return end;
        }
        // Other chunks are skipped once their bounds, name and checksum have passed.
        at = end;
    }
}

// An entry that passed its checks, with its bytes. The data is a view into the caller's file
// bytes, so it must not be kept longer than they are.
struct CheckedEntry {
    PictureEntry entry;
    Bytes data;
    DibLayout layout;  // bitmaps only
};

// Checks the directory and the structure of each image it lists, not just the one that will be
// used, so one damaged image makes the whole file fail. The kind is set before the entries are
// read, because it decides what their two middle fields mean. On return there is at least one
// entry, in file order.
std::vector<CheckedEntry> checkDirectory(Bytes bytes, const Checker& c, PictureKind& kind)
{
    const std::uint64_t size = bytes.size();
    if (size == 0)
        c.fail("the file is empty");
    if (size > maxPictureFileSize)
        c.fail("the file has " + str(size) + " bytes; a picture file may have at most " +
               str(std::uint64_t{maxPictureFileSize}));
    if (size < fileHeaderSize)
        c.fail("the file has " + plural(size, "byte", "bytes") +
               ", too few for the 6-byte header of an icon or cursor file");
    if (le16(bytes, 0) != 0)
        c.fail("is not an icon or cursor file (its first two bytes are not zero)");
    const std::uint16_t type = le16(bytes, 2);
    if (type != 1 && type != 2)
        c.fail("is not an icon or cursor file (its type is " + str(std::uint64_t{type}) +
               "; icons have type 1, cursors type 2)");
    kind = type == 1 ? PictureKind::Icon : PictureKind::Cursor;
    const std::uint64_t count = le16(bytes, 4);
    if (count == 0)
        c.fail("the file holds no images (its directory is empty)");
    // One image needs 6 + 16 = 22 bytes. The comparison with the file size comes before the
    // reserve below, so a false count cannot ask for more entries than the file has room for.
    const std::uint64_t directoryEnd = fileHeaderSize + entrySize * count;
    if (directoryEnd > size)
        c.fail("the directory lists " + plural(count, "image", "images") + (count == 1 ? ", which needs " : ", which need ") + str(directoryEnd) +
               " bytes, but the file has " + str(size));

    std::vector<CheckedEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t e = fileHeaderSize + entrySize * i;
        DirectoryFields dir{};
        dir.width = bytes[e] == 0 ? 256 : bytes[e];  // 0 stands for 256
        dir.height = bytes[e + 1] == 0 ? 256 : bytes[e + 1];
        dir.colourCount = bytes[e + 2];
        const std::uint8_t reserved = bytes[e + 3];
        const std::uint16_t field4 = le16(bytes, e + 4);  // icon: planes; cursor: hot spot x
        const std::uint16_t field6 = le16(bytes, e + 6);  // icon: bits per pixel; cursor: hot spot y
        const std::uint64_t dataSize = le32(bytes, e + 8);
        const std::uint64_t offset = le32(bytes, e + 12);

        if (reserved != 0)
            c.fail(i, "has " + str(std::uint64_t{reserved}) + " in the reserved byte of its directory entry, not 0");
        if (dataSize == 0)
            c.fail(i, "has no data (its size is 0)");
        if (offset < directoryEnd)
            c.fail(i, "says its data starts at byte " + str(offset) + ", inside the directory, which ends at byte " +
                          str(directoryEnd));
        // Both numbers come from 32-bit fields and are added in 64 bits, so the sum cannot wrap
        // round and pass as small. The subspan below relies on this test.
        if (offset + dataSize > size)
            c.fail(i, "says its data ends at byte " + str(offset + dataSize) + ", but the file has " + str(size) +
                          " bytes");

        PictureEntry entry;
        entry.width = dir.width;
        entry.height = dir.height;
        entry.offset = static_cast<std::uint32_t>(offset);
        entry.size = static_cast<std::uint32_t>(dataSize);
        if (kind == PictureKind::Icon) {
            dir.planes = field4;
            dir.bitCount = field6;
            // A pointer made from an icon points with its centre.
            entry.hotX = dir.width / 2;
            entry.hotY = dir.height / 2;
        } else {
            // A hot spot outside the image is moved to its last column or row: x 40 in an image 32
            // wide becomes 31.
            entry.hotX = std::min<int>(field4, dir.width - 1);
            entry.hotY = std::min<int>(field6, dir.height - 1);
        }

        const Bytes data = bytes.subspan(offset, dataSize);
        // Nothing in the directory tells the two formats apart, so the data's first bytes decide.
        if (isPng(data)) {
            const std::uint64_t streamSize = checkPng(c, i, data, dir, kind);
            entry.png = true;
            // A PNG counts as 32 bits whatever its own depth, so it ranks with the deepest bitmaps
            // when choosePictureEntry breaks a tie.
            entry.bitCount = 32;
            entries.push_back({entry, data.first(streamSize), {}});
        } else {
            const DibLayout layout = checkDib(c, i, data, dir, kind);
            entry.bitCount = layout.bitCount;
            entries.push_back({entry, data, layout});
        }
    }
    return entries;
}

// The layout has been checked against the data: every row read below lies inside it.
void decodeDib(const Checker& c, std::size_t index, const CheckedEntry& checked, std::vector<std::uint32_t>& argb)
{
    const Bytes data = checked.data;
    const PictureEntry& entry = checked.entry;
    const DibLayout& l = checked.layout;

    const std::size_t w = std::size_t(entry.width), h = std::size_t(entry.height);
    argb.assign(w * h, 0);
    // The leftmost pixel is the highest bit of its byte: x = 10 reads byte 1 shifted right by 5.
    const auto bit = [](const std::uint8_t* row, std::size_t x) { return (row[x >> 3] >> (7 - (x & 7))) & 1; };

    bool anyAlpha = false;
    for (std::size_t y = 0; y < h; ++y) {
        // Rows are stored bottom up.
        const std::uint8_t* row = data.data() + l.pixelsAt + l.pixelStride * (h - 1 - y);
        // The output runs top down, so the stored row is counted from the bottom while this one is
        // counted from the top.
        std::uint32_t* out = argb.data() + w * y;
        for (std::size_t x = 0; x < w; ++x) {
            std::uint32_t v;
            if (l.bitCount <= 8) {
                std::uint32_t colour;
                if (l.bitCount == 1)
                    colour = std::uint32_t(bit(row, x));
                else if (l.bitCount == 4)
                    colour = (row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F;
                else
                    colour = row[x];
                // A palette may be shorter than the bit depth allows. With 10 colours at 8 bits,
                // index 10 would otherwise read pixel bytes as a colour.
                if (colour >= l.paletteSize)
                    c.fail(index, "has a pixel of colour " + str(std::uint64_t{colour}) + " at (" + str(std::uint64_t{x}) +
                                      ", " + str(std::uint64_t{y}) + "), past the end of its palette of " +
                                      plural(l.paletteSize, "colour", "colours"));
                // Palette entries hold blue, green, red and an unused byte; the colour is made
                // opaque here and the mask pass below may still clear it.
                const std::uint8_t* p = data.data() + l.paletteAt + 4 * std::uint64_t{colour};
                v = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
            } else if (l.bitCount == 24) {
                const std::uint8_t* p = row + 3 * x;
                v = 0xFF000000u | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
            } else {
                const std::uint8_t* p = row + 4 * x;
                v = (std::uint32_t(p[3]) << 24) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
                // Many 32-bit images leave the fourth byte at 0 throughout. Taken as alpha, that
                // would make the whole image invisible, so one nonzero value is needed before the
                // alpha is believed.
                anyAlpha = anyAlpha || p[3] != 0;
            }
            out[x] = v;
        }
    }

    // A 32-bit image with an alpha channel is drawn by its alpha alone; every other image
    // by its mask, where a set bit shows what lies beneath.
    if (l.bitCount == 32 && anyAlpha)
        return;
    // A set mask bit makes the pixel fully transparent and a clear one fully opaque. That also
    // supplies the alpha for 32-bit images whose own was 0 throughout.
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint8_t* mask = data.data() + l.maskAt + l.maskStride * (h - 1 - y);
        std::uint32_t* out = argb.data() + w * y;
        for (std::size_t x = 0; x < w; ++x)
            out[x] = bit(mask, x) ? 0u : (out[x] | 0xFF000000u);
    }
}

}  // namespace

// Runs the same structural checks as parsePicture but decodes no pixels, so a pixel index past the
// end of a palette is found only by parsePicture.
PictureDirectory parsePictureDirectory(std::span<const std::uint8_t> bytes, std::string_view name)
{
    const Checker c(name);
    PictureDirectory directory;
    for (CheckedEntry& e : checkDirectory(bytes, c, directory.kind))
        directory.entries.push_back(e.entry);
    return directory;
}

// Picks the entry nearest to 32 x 32, measured as the sum of the width and height differences. 16
// x 16 and 48 x 48 are both 32 away, so the higher bit count wins, and on a full tie the earlier
// entry stays. An empty directory also gives 0, so callers must make sure there is an entry.
std::size_t choosePictureEntry(const PictureDirectory& directory)
{
    std::size_t best = 0;
    const auto distance = [](const PictureEntry& e) { return std::abs(e.width - 32) + std::abs(e.height - 32); };
    for (std::size_t i = 1; i < directory.entries.size(); ++i) {
        const PictureEntry& e = directory.entries[i];
        const PictureEntry& b = directory.entries[best];
        if (distance(e) < distance(b) || (distance(e) == distance(b) && e.bitCount > b.bitCount))
            best = i;
    }
    return best;
}

// Takes the image nearest to 32 x 32 as the picture and keeps larger sizes beside it. Bitmaps are
// decoded only when they are used, after the whole file has passed its checks.
Picture parsePicture(std::span<const std::uint8_t> bytes, std::string_view name)
{
    const Checker c(name);
    PictureDirectory directory;
    std::vector<CheckedEntry> entries = checkDirectory(bytes, c, directory.kind);
    for (const CheckedEntry& e : entries)
        directory.entries.push_back(e.entry);
    const std::size_t index = choosePictureEntry(directory);
    const CheckedEntry& chosen = entries[index];

    const auto imageOf = [&](std::size_t i) {
        const CheckedEntry& e = entries[i];
        PictureImage image;
        image.width = e.entry.width;
        image.height = e.entry.height;
        image.hotX = e.entry.hotX;
        image.hotY = e.entry.hotY;
        image.name = c.name();
        // A PNG stream is copied as it is, still encoded, and a bitmap is turned into pixels here.
        // The encoding field tells which of the two buffers is filled, and either way the image no
        // longer depends on the file bytes.
        if (e.entry.png) {
            image.encoding = PictureImage::Encoding::Png;
            image.png.assign(e.data.begin(), e.data.end());
        } else {
            image.encoding = PictureImage::Encoding::Pixels;
            decodeDib(c, i, e, image.argb);
        }
        return image;
    };
    PictureImage image = imageOf(index);
    // An image counts as larger only when both its width and its height exceed the chosen one's.
    // If 32 x 32 is chosen and the file also has 48 x 48 at 8 and at 32 bits and one 256 x 256,
    // this ends up with the 32-bit 48 x 48 and the 256 x 256.
    std::vector<PictureImage> larger;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PictureEntry& e = entries[i].entry;
        // One image of each size: the one LoadPicture would take among them.
        if (e.width <= chosen.entry.width || e.height <= chosen.entry.height) continue;
        const auto same = std::find_if(larger.begin(), larger.end(), [&](const PictureImage& l) {
            return l.width == e.width && l.height == e.height;
        });
        // The first entry of a size already settled which image represents it.
        if (same != larger.end()) continue;
        PictureDirectory ofThisSize{directory.kind, {}};
        // Maps positions in the one-size directory back to positions in entries, which imageOf
        // needs.
        std::vector<std::size_t> at;
        for (std::size_t j = 0; j < entries.size(); ++j)
            if (entries[j].entry.width == e.width && entries[j].entry.height == e.height) {
                ofThisSize.entries.push_back(entries[j].entry);
                at.push_back(j);
            }
        larger.push_back(imageOf(at[choosePictureEntry(ofThisSize)]));
    }
    // Ordered by area with the smallest first, whatever order the file lists them in.
    std::sort(larger.begin(), larger.end(), [](const PictureImage& a, const PictureImage& b) {
        return a.width * a.height < b.width * b.height;
    });
    return Picture(directory.kind, std::move(image), std::move(larger));
}

}  // namespace formrt
