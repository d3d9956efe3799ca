"""How long the end-to-end tests wait and where they measure on the screen.

Sanitized builds are slower (E2E_SLOW scales every wait). The desktop runs at a scale
(E2E_SCALE, 1 unless set): Xvfb at 96 x the scale DPI with Xft.dpi set to match, as a
desktop sets it, or with E2E_SCALE_CHANNEL=qt at 96 DPI with QT_SCALE_FACTOR for the
programs. pixels(twips) and scaled(n) give the screen pixels a test measures against at
that scale."""

import math
import os

# Sanitized builds start and react several times slower; every wait scales with this.
SLOW = float(os.environ.get("E2E_SLOW", "1"))
TIMEOUT = 20.0 * SLOW

# The desktop's scale: device pixels to the pixel of 96 DPI. A desktop on X11 sets it as
# Xft.dpi in the server's resources (what xrdb writes), and the server's own DPI says the
# same: that is the channel "xft". The channel "qt" leaves the server at 96 DPI and sets
# Qt's own QT_SCALE_FACTOR for the programs instead, as a user may.
SCALE = float(os.environ.get("E2E_SCALE", "1"))
CHANNEL = os.environ.get("E2E_SCALE_CHANNEL", "xft")
if CHANNEL not in ("xft", "qt"):
    raise ValueError(f"E2E_SCALE_CHANNEL is xft or qt, not {CHANNEL!r}")
# The desktop's pointer size at that scale, in screen pixels: 32 at 1.
POINTER_SIZE = round(32 * SCALE)


def pixels(twips):
    """A position in twips as a screen pixel edge at the desktop's scale. Through Xft.dpi the
    screen's pixels are the programs' own: 1440 twips to the inch at 96 DPI times the scale,
    to the nearest pixel, halves up. Through Qt's scale the edge goes to its nearest logical
    pixel (15 twips), which shows from the first screen pixel at or right of it."""
    if CHANNEL == "qt":
        return math.ceil(math.floor(twips / 15 + 0.5) * SCALE - 1e-9)
    return math.floor(twips * 96 * SCALE / 1440 + 0.5)


def twips_rect(left, top, width, height):
    """A control designed at these twips, as the screen shows it: each edge at its pixel."""
    x, y = pixels(left), pixels(top)
    return Rect(x, y, pixels(left + width) - x, pixels(top + height) - y)


def scaled(n):
    """A length in pixels at scale 1 (a place a test aims at), at the desktop's scale."""
    return round(n * SCALE)


class Rect:
    def __init__(self, x, y, width, height):
        self.x, self.y, self.width, self.height = int(x), int(y), int(width), int(height)

    @property
    def center(self):
        return (self.x + self.width // 2, self.y + self.height // 2)

    def inset(self, d):
        return Rect(self.x + d, self.y + d, self.width - 2 * d, self.height - 2 * d)

    def contains(self, x, y):
        return self.x <= x < self.x + self.width and self.y <= y < self.y + self.height

    def __eq__(self, other):
        return (self.x, self.y, self.width, self.height) == (other.x, other.y, other.width, other.height)

    def __repr__(self):
        return f"Rect({self.x}, {self.y}, {self.width}, {self.height})"
