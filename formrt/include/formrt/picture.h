#pragma once
// Icon and cursor pictures. The directory of the file is parsed and checked here, without
// the toolkit; the toolkit layer only turns a checked entry into an image or a pointer.
//
// Read: icon (type 1) and cursor (type 2) files whose images are each an uncompressed
// bitmap (the 40-byte header; 1, 4, 8, 24 or 32 bits per pixel; its colour rows, then its
// mask rows) or a PNG stream, of 1 to 256 pixels a side. Every image of the file is checked,
// and any fault in any of them refuses the file; only the chosen image is decoded.
// A 32-bit bitmap with any alpha is drawn by its alpha; every other bitmap by its mask, a
// set bit being transparent (so the mask's "inverted" pixels show as transparent too).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formrt {

enum class PictureKind { Icon = 1, Cursor = 2 };

// One checked image of the file: the entry chosen from its directory.
struct PictureImage {
    enum class Encoding { Pixels, Png };
    int width = 0;
    int height = 0;
    int hotX = 0;  // pointer hot spot, inside the image: a cursor's own, clamped into the
    int hotY = 0;  // image; an icon's centre (width / 2, height / 2)
    Encoding encoding = Encoding::Pixels;
    std::vector<std::uint32_t> argb;  // Pixels: width * height 0xAARRGGBB, not premultiplied, rows top down
    std::vector<std::uint8_t> png;    // Png: the entry's PNG stream up to its end chunk, chunks checked
    std::string name;                 // the file's base name, for errors raised while decoding
};

// A loaded picture: an immutable value, cheap to copy. An empty Picture holds nothing.
class Picture {
public:
    Picture() = default;
    explicit Picture(PictureKind kind, PictureImage image, std::vector<PictureImage> larger = {});

    bool empty() const { return !image_; }
    PictureKind kind() const { return kind_; }
    const PictureImage& image() const { return *image_; }
    // The file's images larger than image() each way, smallest first, checked and decoded
    // as it is: a pointer at a scale is drawn from the one of its size.
    const std::vector<PictureImage>& larger() const { return *larger_; }
    // Identity: two copies of one load compare equal, and so do two loads of the same
    // bytes from the same path (LoadPicture hands back the picture it made the last time).
    bool operator==(const Picture& other) const { return image_ == other.image_; }

private:
    PictureKind kind_ = PictureKind::Icon;
    std::shared_ptr<const PictureImage> image_;
    std::shared_ptr<const std::vector<PictureImage>> larger_ = std::make_shared<const std::vector<PictureImage>>();
};

// One entry of a file's directory, every field checked against the file and against the
// image's own header.
struct PictureEntry {
    int width = 0;       // 1..256
    int height = 0;
    int bitCount = 0;    // 1, 4, 8, 24 or 32; a PNG entry counts as 32
    int hotX = 0;        // cursor: the directory's hot spot, clamped into the image;
    int hotY = 0;        // icon: the centre of the image
    bool png = false;
    std::uint32_t offset = 0;  // the image's bytes in the file
    std::uint32_t size = 0;
};

struct PictureDirectory {
    PictureKind kind = PictureKind::Icon;
    std::vector<PictureEntry> entries;  // never empty
};

// Largest picture file read, in bytes: far more than any icon or cursor needs.
inline constexpr std::size_t maxPictureFileSize = 4 * 1024 * 1024;

// Checks the whole directory and every entry's header and sizes, without decoding pixels.
PictureDirectory parsePictureDirectory(std::span<const std::uint8_t> bytes, std::string_view name);

// The entry a picture shows: the one whose size is closest to 32 x 32 (least
// |width - 32| + |height - 32|), then the deepest colour, then the first in the file.
std::size_t choosePictureEntry(const PictureDirectory& directory);

// Parses icon or cursor bytes; `name` names the file in the error. Throws RuntimeError
// (InvalidPicture) with a message saying what is wrong.
Picture parsePicture(std::span<const std::uint8_t> bytes, std::string_view name);

// Reads a picture file whole; throws RuntimeError naming the file and the problem:
// FileNotFound when nothing is there; FileAccess for a folder, anything but a regular file
// (refused without opening it, so a pipe or a device never blocks), no permission, or a file
// that changes while it is read; InvalidPicture for an empty file or one over the size cap.
std::vector<std::uint8_t> readPictureFile(const std::string& path);

// Decodes a PNG entry's stream to its pixels (ARGB, rows top down), or throws
// RuntimeError. The toolkit layer sets one at start-up: LoadPicture then decodes PNG
// entries at once, so a damaged stream fails the load rather than a later use.
using PngDecoder = std::function<std::vector<std::uint32_t>(const PictureImage&)>;
void setPngDecoder(PngDecoder decoder);

// Reads and parses the file at `path`, anew at every call. A backslash in `path` separates
// folders, as in the paths the programs build from App.Path. When the bytes read are those
// of one of the last few loads of that path, that load's picture is returned.
Picture LoadPicture(const std::string& path);

}  // namespace formrt
