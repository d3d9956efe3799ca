// Feeds arbitrary bytes to the picture parser. A RuntimeError is the expected answer to a
// malformed file; anything else that escapes, a sanitizer report, or a picture that breaks
// the parser's promises is a finding.
#include "formrt/error.h"
#include "formrt/picture.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool ok)
{
    if (!ok)
        std::abort();
}

}  // namespace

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
