"""A program's icon as the Windows build gives it: the pictures it is made from, the
executable's icon resources as the tests' inspector reads them, and its window's icons as
Wine hands them to the X server (_NET_WM_ICON)."""

import os

from icons import read_png, same_image, window_icons

SOURCE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
# The sizes drawn for each program (tools/draw-icons), which its executable carries.
DRAWN_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)


def drawn(program, size):
    """The program's icon drawn at size, as its PNG holds it."""
    return read_png(os.path.join(SOURCE_DIR, "desktop", "icons", "hicolor", f"{size}x{size}", "apps",
                                 f"{program}.png"))


def image(icon):
    """An icon the inspector read, as icons.read_png gives an image."""
    w, h, data = icon["width"], icon["height"], bytes.fromhex(icon["rgba"])
    return w, h, [[tuple(data[(y * w + x) * 4:(y * w + x) * 4 + 4]) for x in range(w)] for y in range(h)]


def check_file_icon(test, inspector, program, exe, size):
    """The executable's icon at size (its resource's own image of it) is the drawing."""
    shown = inspector.ask(f"file-icon {size} {exe}")
    test.assertIsNotNone(shown, f"no icon of {size} pixels in {exe}")
    picture = drawn(program, size)
    test.assertTrue(same_image(image(shown), picture), f"{exe}'s icon at {size} pixels")
    # Where the system draws without alpha, the mask leaves out the clear pixels alone (the
    # bitmaps' masks are the build's; the system makes a PNG's, at 256 pixels, itself).
    if size < 256:
        clear = "".join("1" if p[3] == 0 else "0" for row in picture[2] for p in row)
        test.assertEqual(shown["mask"], clear, f"{exe}'s icon's mask at {size} pixels")


def check_window_icons(test, screen, window, program, scale):
    """The window shows its program's drawings at the system's sizes for the DPI, big and
    small (32 and 16 pixels at 96 DPI), as Wine hands them to the X server: Wine answers
    no other process's WM_GETICON, so the inspector cannot read them."""
    sizes = sorted({round(32 * scale), round(16 * scale)})
    xid = next(t["xid"] for t in screen.inspector.ask("top") if t["id"] == window.id)
    shown = window_icons(screen, xid)
    test.assertEqual(sorted(w for w, h, _ in shown), sizes, "the window's icon sizes")
    for w, h, rows in shown:
        test.assertTrue(same_image((w, h, rows), drawn(program, w)), f"the window's icon at {w} pixels")
