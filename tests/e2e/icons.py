"""Window icons as the X server holds them (_NET_WM_ICON) and icon files to compare them with."""

import struct
import subprocess
import zlib


def read_png(path):
    """(width, height, rows of (r, g, b, a)) of an 8-bit RGBA or RGB PNG, not interlaced."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    assert depth == 8 and colour in (2, 6) and interlace == 0, (path, header)
    bpp = 4 if colour == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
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
        rows.append([tuple(line[x * bpp:x * bpp + bpp]) + ((255,) if bpp == 3 else ())
                     for x in range(width)])
        prev = line
    return width, height, rows


def window_icons(screen, window):
    """The images of _NET_WM_ICON: (width, height, rows of (r, g, b, a))."""
    out = subprocess.run(["xprop", "-id", str(window), "-notype", "32c", "_NET_WM_ICON"], env=screen.env,
                         capture_output=True, text=True, check=True).stdout
    if "=" not in out:
        return []
    return icon_images([int(v) for v in out.split("=", 1)[1].replace(",", " ").split()])


def packed_icons(data):
    """The images of a program's packed window icon (NAME.argb: little-endian 32-bit words,
    laid out as _NET_WM_ICON)."""
    assert len(data) % 4 == 0, len(data)
    return icon_images(list(struct.unpack(f"<{len(data) // 4}I", data)))


def icon_images(values):
    """(width, height, rows of (r, g, b, a)) of _NET_WM_ICON's cardinals."""
    icons = []
    while values:
        w, h = values[0], values[1]
        argb = values[2:2 + w * h]
        values = values[2 + w * h:]
        icons.append((w, h, [[((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24) for p in argb[y * w:(y + 1) * w]]
                             for y in range(h)]))
    return icons


def same_image(a, b):
    """Equal sizes and pixels, compared premultiplied: the toolkit keeps icons premultiplied,
    which rounds the colour of a translucent pixel by up to one step of its alpha."""
    (wa, ha, ra), (wb, hb, rb) = a, b
    if (wa, ha) != (wb, hb):
        return False
    for row_a, row_b in zip(ra, rb):
        for pa, pb in zip(row_a, row_b):
            if abs(pa[3] - pb[3]) > 1:
                return False
            if any(abs(ca * pa[3] - cb * pb[3]) > 2 * 255 for ca, cb in zip(pa[:3], pb[:3])):
                return False
    return True
