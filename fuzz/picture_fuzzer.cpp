// Feeds arbitrary bytes to the picture parser. A RuntimeError is the expected answer to a
// malformed file; anything else that escapes, a sanitizer report, or a picture that breaks
// the parser's promises is a finding.
#include "formrt/error.h"
#include "formrt/picture.h"
#include "../tests/core/picture_builder.h"  // crc32, as the seeds are sealed

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

namespace {

using picture_test::crc32;

std::uint32_t be32(const std::uint8_t* p) { return std::uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Gives every chunk of every PNG stream in the file its right checksum, so mutations of a
// PNG header reach the checks behind the checksum.
void sealPngChunks(std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    for (std::size_t at = 0; at + 8 <= size; ++at) {
        if (std::memcmp(data + at, signature, 8) != 0)
            continue;
        std::size_t chunk = at + 8;
        while (chunk + 12 <= size) {
            const std::uint64_t length = be32(data + chunk);
            if (chunk + 12 + length > size)
                break;
            const std::uint32_t crc = crc32(data + chunk + 4, 4 + length);
            std::uint8_t* out = data + chunk + 8 + length;
            out[0] = std::uint8_t(crc >> 24), out[1] = std::uint8_t(crc >> 16), out[2] = std::uint8_t(crc >> 8),
            out[3] = std::uint8_t(crc);
            chunk += 12 + length;
        }
    }
}

void require(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t maxSize,
                                               unsigned int seed)
{
    size = LLVMFuzzerMutate(data, size, maxSize);
    if (seed % 2 == 0)
        sealPngChunks(data, size);
    return size;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const formrt::PictureDirectory dir = formrt::parsePictureDirectory(bytes, "fuzz.ico");
        require(!dir.entries.empty());
        for (const formrt::PictureEntry& e : dir.entries) {
            require(e.width >= 1 && e.width <= 256 && e.height >= 1 && e.height <= 256);
            require(e.hotX >= 0 && e.hotX < e.width && e.hotY >= 0 && e.hotY < e.height);
            require(std::uint64_t{e.offset} + e.size <= size);
        }
        require(formrt::choosePictureEntry(dir) < dir.entries.size());
    } catch (const formrt::RuntimeError& e) {
        require(e.code() == formrt::ErrorCode::InvalidPicture);
    }
    try {
        const formrt::Picture p = formrt::parsePicture(bytes, "fuzz.ico");
        const formrt::PictureImage& im = p.image();
        require(im.hotX >= 0 && im.hotX < im.width && im.hotY >= 0 && im.hotY < im.height);
        if (im.encoding == formrt::PictureImage::Encoding::Pixels)
            require(im.argb.size() == std::size_t(im.width) * std::size_t(im.height) && im.png.empty());
        else
            require(im.png.size() >= 8 && im.png.size() <= size && im.argb.empty());
    } catch (const formrt::RuntimeError& e) {
        require(e.code() == formrt::ErrorCode::InvalidPicture);
    }
    return 0;
}
