#!/usr/bin/python3
"""Makes a program's Windows icon file from its icon drawn at several sizes:
   make_icon_file.py OUTPUT.ico IMAGE.png...

Each image under 256 pixels goes in as a 32-bit bitmap with its transparency mask, as
every reader of icons takes it; a 256-pixel one stays the PNG it is, as the system stores
its large icons. The images are 8-bit RGB or RGBA PNGs, not interlaced."""

import struct
import sys
import zlib


def read_png(path):
    """(width, height, the pixels as bytes of r, g, b, a, top row first)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path}: not a PNG")
    pos, idat, header = 8, [], None
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", data[pos + 8:pos + 21])
        elif kind == b"IDAT":
            idat.append(data[pos + 8:pos + 8 + length])
        elif kind == b"IEND":
            break
        pos += 12 + length
    if header is None:
        raise ValueError(f"{path}: no IHDR")
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError(f"{path}: only 8-bit RGB or RGBA PNGs without interlacing, not {header}")
    bpp = 4 if colour == 6 else 3
    stride = width * bpp
    raw = zlib.decompress(b"".join(idat))
    if len(raw) < height * (stride + 1):
        raise ValueError(f"{path}: the image data is short")
    out = bytearray()
    prev = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            elif kind != 0:
                raise ValueError(f"{path}: filter {kind} in row {y}")
        prev = line
        if bpp == 4:
            out += line
        else:
            for x in range(width):
                out += line[x * 3:x * 3 + 3] + b"\xff"
    return width, height, bytes(out), data


def bitmap_entry(width, height, rgba):
    """The icon image as a bitmap: the header (twice the height: colour then mask), the
    BGRA rows bottom up, then the mask, a bit a pixel, set where the pixel is transparent."""
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    mask_stride = (width + 31) // 32 * 4
    mask = bytearray()
    for y in reversed(range(height)):
        row = rgba[y * width * 4:(y + 1) * width * 4]
        bits = bytearray(mask_stride)
        for x in range(width):
            r, g, b, a = row[x * 4:x * 4 + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def main(argv):
    if len(argv) < 3:
        print("usage: make_icon_file.py OUTPUT.ico IMAGE.png...", file=sys.stderr)
        return 2
    images = []
    for path in argv[2:]:
        width, height, rgba, png = read_png(path)
        if not (1 <= width <= 256 and 1 <= height <= 256):
            raise ValueError(f"{path}: {width} x {height}, an icon is 1 to 256 pixels a side")
        body = png if width == 256 and height == 256 else bitmap_entry(width, height, rgba)
        images.append((width, height, body))
    images.sort(key=lambda i: (i[0], i[1]))
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for width, height, body in images:
        # 0 stands for 256.
        out += struct.pack("<BBBBHHII", width & 255, height & 255, 0, 0, 1, 32, len(body), offset)
        offset += len(body)
    out += b"".join(body for _, _, body in images)
    with open(argv[1], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv))
    except (OSError, ValueError, zlib.error) as e:
        print(f"make_icon_file.py: {e}", file=sys.stderr)
        sys.exit(1)
