#!/usr/bin/python3
"""tools/take-screenshots still runs: into a temporary folder, it writes one PNG per
program, each at least the window's client area (4680 x 3195 twips, 312 x 213 pixels at
96 DPI) and not of a few flat colours. And the committed pictures in docs/screenshots are
not stale: each shows the texts the program shows now (the tool keeps them in the
picture) at the size it has now (the tool's session pins its fonts, so the size holds
whatever the host's fonts are).

    check_screenshots.py SOURCE_DIR BIN_DIR"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from programs import PROGRAMS  # noqa: E402  the one list of programs
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop import Image  # noqa: E402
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
    @classmethod
    def setUpClass(cls):
        cls.out = tempfile.mkdtemp(prefix="screenshots-")
        cls.taken = subprocess.run([os.path.join(SOURCE, "tools", "take-screenshots"), "--bin", BIN, cls.out],
                                 capture_output=True, text=True, timeout=300)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, ignore_errors=True)

    def test_the_tool_writes_a_picture_of_each_window(self):
        result = self.taken
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stderr, "")
        self.assertEqual(sorted(os.listdir(self.out)), sorted(p + ".png" for p in PROGRAMS))
        for name in PROGRAMS:
            with self.subTest(name):
                width, height, colours = png_colours(os.path.join(self.out, name + ".png"))
                self.assertGreaterEqual((width, height), (312, 213))
                self.assertLessEqual((width, height), (800, 600))
                self.assertGreater(colours, 20, "a window of a few flat colours only")
                self.assertTrue(Image.png_notes(os.path.join(self.out, name + ".png")).get("Texts"),
                                "the picture keeps no texts")

    def test_the_committed_pictures_show_the_programs_as_they_are(self):
        self.assertEqual(self.taken.returncode, 0, self.taken.stdout + self.taken.stderr)
        retake = "; run tools/take-screenshots and commit docs/screenshots"
        for name in PROGRAMS:
            with self.subTest(name):
                committed = os.path.join(SOURCE, "docs", "screenshots", name + ".png")
                fresh = os.path.join(self.out, name + ".png")
                self.assertTrue(os.path.exists(committed), f"no {committed}" + retake)
                self.assertEqual(Image.png_notes(committed).get("Texts"), Image.png_notes(fresh)["Texts"],
                                 f"{committed} shows other texts than {name} does now" + retake)
                self.assertEqual(png_colours(committed)[:2], png_colours(fresh)[:2],
                                 f"{committed} has another size than {name}'s window now" + retake)


if __name__ == "__main__":
    SOURCE, BIN = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
