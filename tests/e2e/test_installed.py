#!/usr/bin/python3
"""The installed programs, as a user starts them: the build installed into a temporary
prefix, each program started from the Exec line of its installed menu entry with that
prefix's bin/ on PATH and from a folder of no concern to it. Each shows its window with
its own icon and the class its entry names, finds its pictures through the bin/ symlink,
and ends cleanly when its window is closed.

The build folder comes from FORMRT_BUILD_DIR."""

import configparser
import os
import re
import shlex
import shutil
import struct
import subprocess
import tempfile
import zlib

import desktop
from desktop import wait_until

PROGRAMS = ("dayroster", "oletextdrag", "dragbutton", "mousepaint", "cornernote")
BIN_DIR = None  # set by desktop.main; the installed tree is used instead
PREFIX = None


def setUpModule():
    global PREFIX
    PREFIX = tempfile.mkdtemp(prefix="installed-")
    subprocess.run(["cmake", "--install", os.environ["FORMRT_BUILD_DIR"], "--prefix", PREFIX],
                   check=True, stdout=subprocess.DEVNULL)


def tearDownModule():
    shutil.rmtree(PREFIX, ignore_errors=True)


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
    values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
    icons = []
    while values:
        w, h = values[0], values[1]
        argb = values[2:2 + w * h]
        values = values[2 + w * h:]
        icons.append((w, h, [[((p >> 16) & 255, (p >> 8) & 255, p & 255, p >> 24) for p in argb[y * w:(y + 1) * w]]
                             for y in range(h)]))
    return icons


def wm_class(screen, window):
    out = subprocess.run(["xprop", "-id", str(window), "WM_CLASS"], env=screen.env,
                         capture_output=True, text=True, check=True).stdout
    return tuple(re.findall(r'"([^"]*)"', out))


def menu_entry(name):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(PREFIX, "share", "applications", name + ".desktop"), encoding="utf-8")
    return entry["Desktop Entry"]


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


class Installed(desktop.ScreenTest):
    def setUp(self):
        super().setUp()
        self.screen.start_window_manager()
        self.screen.env["PATH"] = os.path.join(PREFIX, "bin") + os.pathsep + os.environ["PATH"]
        self.elsewhere = tempfile.mkdtemp(dir=self.screen.tmp)

    def start_from_menu(self, name):
        """Runs the Exec line of the program's installed entry, as a launcher does."""
        line = menu_entry(name)["Exec"]
        self.assertNotIn("%", line, "the programs take no files, so no field codes")
        program = self.screen.start("/bin/sh", "-c", "exec " + " ".join(map(shlex.quote, shlex.split(line))),
                                    cwd=self.elsewhere)
        self.addCleanup(program.stop)
        return program

    def close_and_check(self, program):
        program.close_window()
        self.assertEqual(program.wait_exit(), 0, program.stderr())
        self.assertEqual(program.stderr(), "")

    def test_each_program_from_its_menu_entry_shows_its_icon_and_class(self):
        for name in PROGRAMS:
            with self.subTest(name):
                entry = menu_entry(name)
                command = shutil.which(shlex.split(entry["Exec"])[0], path=self.screen.env["PATH"])
                self.assertEqual(command, os.path.join(PREFIX, "bin", name))
                self.assertTrue(os.path.islink(command))

                program = self.start_from_menu(name)
                program.window()
                window = wait_until(program.x_windows, f"the X window of {name}")[0]
                self.assertEqual(wm_class(self.screen, window), (name, entry["StartupWMClass"]))

                expected = read_png(os.path.join(PREFIX, "share", "icons", "hicolor", "256x256", "apps",
                                                 entry["Icon"] + ".png"))
                icons = wait_until(lambda: window_icons(self.screen, window), f"the window icon of {name}")
                self.assertTrue(any(same_image(icon, expected) for icon in icons),
                                f"{name}: no _NET_WM_ICON image equals its 256 px icon; "
                                f"sizes {[i[:2] for i in icons]}")
                self.close_and_check(program)

    def test_a_symlink_to_the_command_still_finds_the_pictures(self):
        # bin/NAME is itself a symlink; one more in a folder without pictures must lead
        # the program to the folder of its real executable, not the link's.
        for name in ("dayroster", "mousepaint"):
            with self.subTest(name):
                link = os.path.join(self.elsewhere, name)
                os.symlink(os.path.join(PREFIX, "bin", name), link)
                program = self.screen.start(link, cwd=self.elsewhere)
                self.addCleanup(program.stop)
                self.assertEqual(program.window().role, "filler", program.stderr())
                self.close_and_check(program)

    def test_a_copy_without_its_pictures_reports_the_missing_file(self):
        # The counterpart: the folder found is the executable's, so a lone copy misses its
        # picture even though the installed one is on PATH.
        lone = os.path.join(self.elsewhere, "dayroster")
        shutil.copy(os.path.join(PREFIX, "libexec", "formrt", "dayroster", "dayroster"), lone)
        program = self.screen.start(lone, cwd=self.elsewhere)
        self.addCleanup(program.stop)
        box = program.window()
        self.assertIn(box.role, ("dialog", "alert"))
        self.screen.click(*box.find("push button", "OK").extents().center)
        self.assertNotEqual(program.wait_exit(), 0)
        self.assertIn(f"Drag1pg.ico: file not found in {self.elsewhere}", program.stderr())


if __name__ == "__main__":
    desktop.main(globals())
