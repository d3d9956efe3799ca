#!/usr/bin/python3
"""Each program tells a Wayland compositor the desktop identity its menu entry names: its
app_id (the entry's file name and StartupWMClass), or on XWayland its X11 class, as the
compositor holds it. (On X11, e2e.installed reads the class from the X server.)"""

import configparser
import os
import unittest

import desktop
from desktop import wait_until

BIN_DIR = None  # set by desktop.main from the command line
HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAMS = ("dayroster", "oletextdrag", "dragbutton", "mousepaint", "cornernote")


def menu_entry_class(name):
    entry = configparser.ConfigParser(interpolation=None)
    entry.read(os.path.join(HERE, "..", "..", "desktop", f"{name}.desktop"), encoding="utf-8")
    return entry["Desktop Entry"]["StartupWMClass"]


class IdentityTest(desktop.ScreenTest):
    def test_each_program_tells_the_compositor_its_menu_entry(self):
        if self.screen.backend != "wayland":
            raise unittest.SkipTest("on X11 e2e.installed reads each program's class")
        told = getattr(self.screen, "tells_app_id", True)
        checked = 0
        for name in PROGRAMS:
            with self.subTest(name):
                wanted = menu_entry_class(name)
                self.assertEqual(wanted, name, "the menu entry is named for its program")
                program = self.screen.start(os.path.join(BIN_DIR, name, name))
                self.addCleanup(program.stop)
                window = program.window()
                view = self.screen.view(program.pid, window.name)
                if view["x11"] or told:
                    self.assertEqual(view["app_id"], wanted, "x11 class" if view["x11"] else "app_id")
                    checked += 1
                program.close()
        if not checked:
            self.skipTest(f"{self.screen.compositor} tells no one a Wayland window's app_id")


if __name__ == "__main__":
    desktop.main(globals())
