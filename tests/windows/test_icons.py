#!/usr/bin/python3
"""Each program's icon on the Windows build, under Wine at the desktop's scale (E2E_SCALE:
the DPI of the prefix): its executable carries the drawing at every size drawn, and its
window shows it at the system's sizes for the DPI.

   test_icons.py BIN_DIR   (see wine_desktop.py for the environment)"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "..", "tools")]

import desktop  # noqa: E402
import program_icons  # noqa: E402
from programs import PROGRAMS  # noqa: E402

BIN_DIR = None  # set by desktop.main from the command line


class IconTest(desktop.ScreenTest):
    def test_each_executable_carries_its_drawing_at_every_size_drawn(self):
        for program in PROGRAMS:
            exe = "Z:" + os.path.join(BIN_DIR, program, f"{program}.exe").replace("/", "\\")
            for size in program_icons.DRAWN_SIZES:
                with self.subTest(program=program, size=size):
                    program_icons.check_file_icon(self, self.screen.inspector, program, exe, size)

    def test_each_window_shows_its_drawing_at_the_sizes_of_the_dpi(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                started = self.screen.start(os.path.join(BIN_DIR, program, program))
                self.addCleanup(started.stop)
                window = started.window(role="filler")
                program_icons.check_window_icons(self, self.screen, window, program, self.screen.scale)
                started.close()


if __name__ == "__main__":
    desktop.main(globals())
