#pragma once
// An independent reading of the programs' own picture files, kept apart from the
// runtime's parser so that a test comparing with it can catch the parser: the entry of a
// given size, an uncompressed 32-bit bitmap (blue, green, red, alpha; rows stored bottom
// up) followed by its mask. Anything else is refused.
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace reference {

struct Picture {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;       // a cursor's own; an icon points with its centre
    std::vector<std::uint32_t> argb;  // top row first, 0xAARRGGBB
    std::uint32_t at(int x, int y) const { return argb[std::size_t(y * width + x)]; }
};

// The entry `size` pixels wide: the one a pointer at scale 1 shows is 32.
inline Picture decode(const std::vector<std::uint8_t>& b, int size = 32)
{
    auto u16 = [&](std::size_t at) {
        if (at + 2 > b.size()) throw std::runtime_error("reference decoder: file cut short");
        return unsigned(b[at] | b[at + 1] << 8);
    };
    auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at) | u16(at + 2) << 16); };
    const unsigned type = u16(2);
    if (u16(0) != 0 || (type != 1 && type != 2) || u16(4) == 0)
        throw std::runtime_error("reference decoder: not an icon or cursor file");
    std::size_t entry = 6;
    for (unsigned i = 0;; ++i, entry += 16) {
        if (i == u16(4)) throw std::runtime_error("reference decoder: no entry of the size asked for");
        if ((b.at(entry) ? b[entry] : 256) == size) break;
    }
    Picture p;
    p.width = b[entry] ? b[entry] : 256;
    p.height = b[entry + 1] ? b[entry + 1] : 256;
    const std::size_t bmp = u32(entry + 12);
    if (u32(bmp) != 40 || int(u32(bmp + 4)) != p.width || int(u32(bmp + 8)) != 2 * p.height ||
        u16(bmp + 14) != 32 || u32(bmp + 16) != 0)
        throw std::runtime_error("reference decoder: not an uncompressed 32-bit bitmap");
    if (type == 2) {
        p.hotX = int(u16(entry + 4));
        p.hotY = int(u16(entry + 6));
    } else {
        p.hotX = p.width / 2;
        p.hotY = p.height / 2;
    }
    const std::size_t pixels = bmp + 40, stride = std::size_t(p.width) * 4;
    const std::size_t mask = pixels + stride * std::size_t(p.height), maskStride = (std::size_t(p.width) + 31) / 32 * 4;
    if (mask + maskStride * std::size_t(p.height) > b.size()) throw std::runtime_error("reference decoder: cut short");
    bool anyAlpha = false;
    for (int y = 0; y < p.height; ++y) {
        const std::uint8_t* row = b.data() + pixels + stride * std::size_t(p.height - 1 - y);
        for (int x = 0; x < p.width; ++x) {
            const std::uint8_t* q = row + 4 * x;
            p.argb.push_back(std::uint32_t(q[3]) << 24 | std::uint32_t(q[2]) << 16 | std::uint32_t(q[1]) << 8 | q[0]);
            anyAlpha = anyAlpha || q[3] != 0;
        }
    }
    if (!anyAlpha)  // no alpha at all: the mask says what shows, a set bit lets through
        for (int y = 0; y < p.height; ++y) {
            const std::uint8_t* row = b.data() + mask + maskStride * std::size_t(p.height - 1 - y);
            for (int x = 0; x < p.width; ++x) {
                std::uint32_t& c = p.argb[std::size_t(y * p.width + x)];
                c = (row[x / 8] >> (7 - x % 8)) & 1 ? 0u : c | 0xFF000000u;
            }
        }
    return p;
}

}  // namespace reference
