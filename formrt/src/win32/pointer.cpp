/*
 * Turns pictures into system cursors and decides which cursor the form shows. toCursor picks or
 * scales an image, places its hot spot and hands the pixels to GDI, raising an error when no
 * cursor results. FormPointer keeps the form's cursor and the drag's side by side, with separate
 * handles for those it made itself, because only these may be destroyed; the arrow and the cross
 * are shared by the system. A replaced cursor goes through retire, which takes it off the screen
 * before destroying it.
 */
#include "pointer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "formrt/drawing.h"
#include "formrt/error.h"

namespace formrt::win32 {

namespace {

// One image of the picture at a size, nearest pixel: whole multiples keep every pixel a
// sharp block.
std::vector<std::uint32_t> scaledPixels(const PictureImage& from, int width, int height)
{
    // Integer division maps each target pixel back to a source pixel: from 32 to 48 wide, columns
    // 0, 1, 2 and 3 take source columns 0, 0, 1 and 2.
    std::vector<std::uint32_t> out(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                from.argb[std::size_t(y * from.height / height) * std::size_t(from.width) + std::size_t(x * from.width / width)];
    return out;
}

HCURSOR makeCursor(const std::vector<std::uint32_t>& argb, int width, int height, int hotX, int hotY)
{
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = width;
    header.bV5Height = -height;  // rows top down, as the picture holds them
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HBITMAP colour = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    const HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
    HCURSOR cursor = nullptr;
    if (colour && mask && bits) {
        // As a cursor file holds them: colours not premultiplied by their alpha.
        std::memcpy(bits, argb.data(), argb.size() * sizeof(std::uint32_t));
        GdiFlush();
        ICONINFO info{};
        info.fIcon = FALSE;
        info.xHotspot = DWORD(hotX);
        info.yHotspot = DWORD(hotY);
        info.hbmMask = mask;
        info.hbmColor = colour;
        cursor = CreateIconIndirect(&info);
    }
    // CreateIconIndirect copies both bitmaps, so they are deleted whether or not a cursor came of
    // them; a null result is left for toCursor to report.
    if (colour) DeleteObject(colour);
    if (mask) DeleteObject(mask);
    return cursor;
}

}  // namespace

HCURSOR toCursor(const Picture& picture, double scale)
{
    if (picture.empty()) return nullptr;
    const PictureImage& base = picture.image();
    if (base.encoding != PictureImage::Encoding::Pixels)
        raise(ErrorCode::InvalidPicture, base.name + ": a PNG image cannot be shown as a pointer here");
    const int side = int(std::lround(32 * scale));
    HCURSOR cursor = nullptr;
    // A scale that changes nothing, or gives a side outside 1 to 1024, uses the base image at its
    // own size.
    if (!(scale > 0) || side == 32 || side <= 0 || side > 1024) {
        cursor = makeCursor(base.argb, base.width, base.height, base.hotX, base.hotY);
    } else {
        // The picture's size at 1 is 32 x 32 (LoadPicture takes the image nearest it): the
        // pointer grows by what the scale makes of 32.
        const double factor = double(side) / 32;
        // At scale 1.5 the side is 48 and the factor 1.5, so a 32 x 32 picture becomes 48 x 48; a
        // side never falls below one pixel.
        const int width = std::max(1, int(std::lround(base.width * factor)));
        const int height = std::max(1, int(std::lround(base.height * factor)));
        // Takes the first image in the list that covers both sides, else the last one, or the base
        // when the list is empty.
        const PictureImage* from = picture.larger().empty() ? &base : &picture.larger().back();
        for (const PictureImage& l : picture.larger())
            if (l.width >= width && l.height >= height) {
                from = &l;
                break;
            }
        // The base image was checked above to hold plain pixels, so it can stand in for an encoded
        // one.
        if (from->encoding != PictureImage::Encoding::Pixels) from = &base;
        if (from->width == width && from->height == height) {
            cursor = makeCursor(from->argb, width, height, from->hotX, from->hotY);
        } else {
            const bool icon = picture.kind() == PictureKind::Icon;
            // The centre of the hot pixel is scaled, not its corner: hot column 10 going from 32
            // to 48 wide gives 10.5 * 48 / 32 = 15.75, so column 15. An icon gets the middle, 24.
            const int hotX = icon ? width / 2 : std::min(width - 1, int(std::floor((from->hotX + 0.5) * width / from->width)));
            const int hotY =
                icon ? height / 2 : std::min(height - 1, int(std::floor((from->hotY + 0.5) * height / from->height)));
            cursor = makeCursor(scaledPixels(*from, width, height), width, height, hotX, hotY);
        }
    }
    if (!cursor) raise(ErrorCode::InvalidPicture, base.name + ": the system cannot make a pointer of the picture");
    return cursor;
}

FormPointer::~FormPointer()
{
    if (made_) DestroyCursor(made_);
    if (dragMade_) DestroyCursor(dragMade_);
}

void FormPointer::show(Integer pointer, const Picture& icon, double scale)
{
    if (pointer == Pointers::Custom && !icon.empty()) {
        if (!(made_ && icon == madeFrom_ && scale == madeScale_)) {
            // Made before anything is changed: if toCursor raises, the old cursor and its record
            // stay as they were.
            const HCURSOR cursor = toCursor(icon, scale);
            retire(made_, cursor);
            made_ = cursor;
            madeFrom_ = icon;
            madeScale_ = scale;
        }
        form_ = made_;
    } else if (pointer == Pointers::Crosshair) {
        form_ = LoadCursorW(nullptr, IDC_CROSS);
    } else {
        form_ = LoadCursorW(nullptr, IDC_ARROW);  // Default, or Custom without a picture
    }
}

void FormPointer::showDrag(const Picture& icon, double scale)
{
    const HCURSOR cursor = icon.empty() ? nullptr : toCursor(icon, scale);
    // Holds either the made cursor or the shared arrow, while dragMade_ stays null for the arrow
    // so that it is never destroyed.
    drag_ = cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW);
    retire(dragMade_, drag_);
    dragMade_ = cursor;
    dragging_ = true;
}

void FormPointer::endDrag()
{
    dragging_ = false;
    drag_ = nullptr;
    // The form's cursor takes over from the drag's, including any change show made while the drag
    // hid it.
    retire(dragMade_, form_);
    dragMade_ = nullptr;
}

void FormPointer::retire(HCURSOR old, HCURSOR next)
{
    if (!old) return;
    // The system must not be left showing a cursor that is gone.
    if (GetCursor() == old) SetCursor(next);
    DestroyCursor(old);
}

}  // namespace formrt::win32
