// Writes the fuzzer's seed files: small good icons and cursors of every kind the parser
// reads, and a few broken ones, each into the folder given.
#include "../tests/core/picture_builder.h"

#include <fstream>
#include <string>

using namespace picture_test;

namespace {

std::string folder;

void save(const std::string& name, const Bytes& b)
{
    // Binary mode keeps newline bytes in the image data from being translated on platforms that do
    // so.
    std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), long(b.size()));
}

Image dots(int w, int h, int bits, std::uint32_t palette = 0)
{
    // Up to 8 bits a pixel is a palette index, (x + y) modulo the palette size, or modulo 2 when
    // none is given: with 3 colours, pixel (2, 3) gets 5 % 3 = 2. Deeper images get a colour
    // computed from the position.
    return bitmap(
        w, h, bits, [&](int x, int y) { return bits > 8 ? std::uint32_t(0x80000000u | (x * 7 + y)) : std::uint32_t(x + y) % (palette ? palette : 2); },
        [](int x, int y) { return (x + y) % 3 == 0; }, palette);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    folder = argv[1];
    save("icon-1bit.ico", icon(dots(3, 2, 1)));
    save("icon-4bit.ico", icon(dots(5, 3, 4, 6)));
    save("icon-8bit.ico", icon(dots(4, 4, 8, 3)));
    save("icon-24bit.ico", icon(dots(2, 3, 24)));
    save("icon-32bit.ico", icon(dots(4, 2, 32)));
    save("icon-png.ico", icon(png(3, 2)));
    // The icon directory has one byte for a width or height and writes 256 as 0.
    save("icon-256-1bit.ico", icon(dots(256, 256, 1)));
    save("icon-256-png.ico", icon(png(256, 256)));
    save("icon-many.ico", File{1, {dots(2, 2, 1), png(1, 1), dots(3, 3, 4, 2)}, {}}.bytes());
    save("cursor-1bit.cur", cursor(dots(8, 8, 1), 1, 6));
    save("cursor-png.cur", cursor(png(2, 2), 1, 1));
    save("cursor-hot-outside.cur", cursor(dots(2, 2, 24), 9, 9));
    Bytes b = icon(dots(4, 4, 8, 3));
    // The first directory entry follows the 6-byte header, with its data size at offset 8; 10000
    // runs past the end of this small file.
    put32(b, 6 + 8, 10000);
    save("broken-size.ico", b);
    b = icon(dots(4, 4, 8, 3));
    // Offset 4 holds the image count.
    put16(b, 4, 0);
    save("broken-empty.ico", b);
    b = icon(png(2, 2));
    b[b.size() - 1] ^= 0xFF;
    save("broken-png.ico", b);
    return 0;
}
