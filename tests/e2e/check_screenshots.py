#!/usr/bin/python3
"""tools/take-screenshots still runs: into a temporary folder, it writes one PNG per
program, each at least the window's client area (4680 x 3195 twips, 312 x 213 pixels at
96 DPI) and not of a few flat colours.

    check_screenshots.py SOURCE_DIR BIN_DIR"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from programs import PROGRAMS  # noqa: E402  the one list of programs
SOURCE = BIN = None


def png_colours(path):
    """Width, height and the number of distinct colours of an 8-bit RGB PNG (filter 0 rows)."""
    with open(path, "rb") as f:
        data = f.read()
    width, height, depth, kind = struct.unpack(">IIBB", data[16:26])
    assert (depth, kind) == (8, 2), path
    pos, idat = 8, b""
    while pos < len(data):
        length, tag = struct.unpack(">I4s", data[pos:pos + 8])
        if tag == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = 1 + 3 * width
    colours = set()
    for y in range(height):
        row = raw[y * stride:(y + 1) * stride]
        assert row[0] == 0, "unfiltered rows expected"
        colours |= {row[i:i + 3] for i in range(1, stride, 3)}
    return width, height, len(colours)


class Screenshots(unittest.TestCase):
    def test_the_tool_writes_a_picture_of_each_window(self):
        with tempfile.TemporaryDirectory() as out:
            result = subprocess.run([os.path.join(SOURCE, "tools", "take-screenshots"), "--bin", BIN, out],
                                    capture_output=True, text=True, timeout=300)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertEqual(result.stderr, "")
            self.assertEqual(sorted(os.listdir(out)), sorted(p + ".png" for p in PROGRAMS))
            for name in PROGRAMS:
                with self.subTest(name):
                    width, height, colours = png_colours(os.path.join(out, name + ".png"))
                    self.assertGreaterEqual((width, height), (312, 213))
                    self.assertLessEqual((width, height), (800, 600))
                    self.assertGreater(colours, 20, "a window of a few flat colours only")


if __name__ == "__main__":
    SOURCE, BIN = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
