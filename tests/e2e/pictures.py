"""What the screen shows: screenshots (Image) and the pointer's image (Cursor), with the
picture files the programs show as pointers."""

import math
import os
import struct
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import pngfile  # noqa: E402  the one PNG writer of the tools and the tests
import xserver  # noqa: E402
from units import POINTER_SIZE  # noqa: E402


class Image:
    """An RGB screenshot."""

    def __init__(self, width, height, rgb):
        self.width, self.height, self.rgb = width, height, rgb
        # Where the screen drew the pointer into the picture, if it did (a Rect): the
        # checks of what windows show leave that part out.
        self.hidden = None

    def hides(self, x, y):
        return self.hidden is not None and self.hidden.contains(x, y)

    @staticmethod
    def from_ppm(data):
        # P6, then width, height and maxval as whitespace-separated tokens, one whitespace byte, pixels.
        fields, pos = [], 0
        while len(fields) < 4:
            while data[pos:pos + 1].isspace():
                pos += 1
            if data[pos:pos + 1] == b"#":
                pos = data.index(b"\n", pos)
                continue
            end = pos
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[pos:end])
            pos = end
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError("unexpected screenshot format")
        width, height = int(fields[1]), int(fields[2])
        return Image(width, height, data[pos + 1:pos + 1 + 3 * width * height])

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.rgb[i:i + 3])

    def pixels(self, rect):
        for y in range(max(rect.y, 0), min(rect.y + rect.height, self.height)):
            for x in range(max(rect.x, 0), min(rect.x + rect.width, self.width)):
                if not self.hides(x, y):
                    yield self.pixel(x, y)

    def changed(self, other, rect):
        """How many pixels of rect differ between this picture and other, the pointer of
        either left out."""
        return sum(1 for y in range(max(rect.y, 0), min(rect.y + rect.height, self.height))
                   for x in range(max(rect.x, 0), min(rect.x + rect.width, self.width))
                   if not self.hides(x, y) and not other.hides(x, y) and self.pixel(x, y) != other.pixel(x, y))

    def colours(self, rect):
        """How many pixels of each colour the rectangle holds."""
        counts = {}
        for p in self.pixels(rect):
            counts[p] = counts.get(p, 0) + 1
        return counts

    def count_unlike(self, rect, colour, tolerance=48):
        """Pixels of rect that differ from colour by more than tolerance in some channel."""
        return sum(1 for p in self.pixels(rect)
                   if max(abs(a - b) for a, b in zip(p, colour)) > tolerance)

    def save_png(self, path, notes=None):
        """Writes the picture as a PNG, with notes (keyword: text) as its UTF-8 text chunks."""
        rows = (self.rgb[3 * self.width * y:3 * self.width * (y + 1)] for y in range(self.height))
        with open(path, "wb") as f:
            f.write(pngfile.encode(self.width, self.height, rows, level=6, notes=notes))

    @staticmethod
    def png_notes(path):
        """The UTF-8 text chunks (iTXt, uncompressed) of a PNG file, by keyword."""
        with open(path, "rb") as f:
            return pngfile.notes(f.read())


# The names a toolkit loads the common pointers by from the desktop's cursor theme. The X
# server keeps that name with the image (XFixes), so a pointer is known by it whatever the
# theme draws.
POINTER_NAMES = {
    "arrow": ("left_ptr", "default", "arrow", "top_left_arrow", "left_arrow"),
    "cross-hair": ("crosshair", "cross", "tcross"),
}


class Cursor:
    """An image of the pointer: size, hot spot, name (that of the theme's pointer it shows,
    empty for a picture's), and ARGB pixels row by row."""

    def __init__(self, width, height, hot, name, argb):
        self.width, self.height, self.hot, self.name, self.argb = width, height, hot, name, argb

    def __eq__(self, other):
        return (self.width, self.height, self.hot, self.argb) == (other.width, other.height, other.hot, other.argb)

    def __repr__(self):
        return f"Cursor({self.width}x{self.height}, hot {self.hot}, {self.name!r})"

    def is_shape(self, what):
        """Whether this is the common pointer what ("arrow" or "cross-hair"): by its name; one
        without a name (the server's own cursor font, where no theme is installed) by its
        hot spot, the cross-hair's at its centre, the arrow's at its top-left tip."""
        if self.name:
            return self.name in POINTER_NAMES[what]
        hx, hy = self.hot
        if what == "cross-hair":
            return abs(hx - self.width / 2) <= 2 and abs(hy - self.height / 2) <= 2
        return hx < self.width / 4 and hy < self.height / 4

    def opaque(self):
        """Where the pointer image covers what is under it, as a set of (x, y)."""
        return {(i % self.width, i // self.width) for i, p in enumerate(self.argb) if p >> 24 >= 128}

    @staticmethod
    def picture_entries(path):
        """Each entry of an icon or cursor file: (width, height, hot spot). The hot spot is a
        cursor's own from the directory, an icon's centre."""
        with open(path, "rb") as f:
            data = f.read()
        kind, count = struct.unpack("<HH", data[2:6])
        entries = []
        for i in range(count):
            w, h, _, _, x, y = struct.unpack("<BBBBHH", data[6 + 16 * i:6 + 16 * i + 8])
            w, h = w or 256, h or 256
            entries.append((w, h, (x, y) if kind == 2 else (w // 2, h // 2)))
        return entries

    def is_pointer_from(self, path):
        """Whether this, read from the X server, is the picture file's pointer at the desktop's
        size: the file's own image of that size with its hot spot where it has one, else the
        smallest larger image scaled down, or the largest scaled up (see as_pointer_of)."""
        entries = Cursor.picture_entries(path)
        for i, (w, h, hot) in enumerate(entries):
            if (w, h) == (POINTER_SIZE, POINTER_SIZE):
                own = Cursor.from_picture_file(path, i)
                return ((self.width, self.height, self.hot) == (w, h, hot)
                        and self.opaque_colours() == own.opaque_colours())
        by_size = sorted(range(len(entries)), key=lambda i: entries[i][0])
        larger = [i for i in by_size if entries[i][0] >= POINTER_SIZE]
        source = larger[0] if larger else by_size[-1]
        with open(path, "rb") as f:
            icon = struct.unpack("<H", f.read(4)[2:4])[0] == 1
        size = entries[source][0]
        hot = (POINTER_SIZE // 2,) * 2 if icon else Cursor.scaled_hot_spot(entries[source][2], size)
        return self.as_pointer_of(Cursor.from_picture_file(path, source), hot)

    @staticmethod
    def from_picture_file(path, entry=0):
        """The image of an icon or cursor file's entry, as ImageMagick decodes it (no hot spot)."""
        frame = f"{path}[{entry}]"
        size = subprocess.run(["identify", "-format", "%w %h", frame], capture_output=True,
                              text=True, check=True).stdout.split()
        width, height = int(size[0]), int(size[1])
        rgba = subprocess.run(["convert", frame, "-depth", "8", "rgba:-"], capture_output=True,
                              check=True).stdout
        argb = tuple(rgba[i + 3] << 24 | rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]
                     for i in range(0, 4 * width * height, 4))
        return Cursor(width, height, None, "", argb)

    def blocks(self, k):
        """The image with each pixel made a k x k block (no hot spot)."""
        w, h = self.width * k, self.height * k
        argb = tuple(self.argb[(y // k) * self.width + x // k] for y in range(h) for x in range(w))
        return Cursor(w, h, None, "", argb)

    def resemblance(self, other):
        """How far two images of the same size cover the same pixels: shared over either."""
        a, b = self.opaque(), other.opaque()
        return len(a & b) / max(1, len(a | b))

    def as_pointer_of(self, picture, hot):
        """Whether this, read from the X server, shows picture scaled to the desktop's
        pointer size with its hot spot at hot: the same pixels in blocks at a whole
        multiple, nearly the same coverage otherwise."""
        side = POINTER_SIZE
        if (self.width, self.height) != (side, side) or self.hot != hot:
            return False
        if side % picture.width == 0:
            return self.opaque_colours() == picture.blocks(side // picture.width).opaque_colours()
        near = Cursor(side, side, None, "", tuple(
            picture.argb[(y * picture.height // side) * picture.width + x * picture.width // side]
            for y in range(side) for x in range(side)))
        return self.resemblance(near) > 0.85

    @staticmethod
    def scaled_hot_spot(hot, size=32):
        """A cursor's hot spot at the desktop's pointer size: the pixel that holds the centre
        of the picture's own hot pixel."""
        return tuple(min(POINTER_SIZE - 1, math.floor((v + 0.5) * POINTER_SIZE / size)) for v in hot)

    def opaque_colours(self):
        """The colour (RGB) of each fully opaque pixel, by (x, y)."""
        return {(i % self.width, i // self.width): p & 0xFFFFFF
                for i, p in enumerate(self.argb) if p >> 24 == 255}

    @staticmethod
    def read(display):
        """The pointer as the X server shows it now (XFixes)."""
        width, height, hot, name, argb = xserver.cursor_image(display)
        return Cursor(width, height, hot, name, argb)
