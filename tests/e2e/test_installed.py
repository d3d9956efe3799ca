#!/usr/bin/python3
"""The installed programs, as a user starts them: the build installed into a temporary
prefix (its name has a space and a Cyrillic word), each program started from the Exec
line of its installed menu entry with that prefix's bin/ on PATH and from a folder of no
concern to it. Each shows its window with its own icon and the class its entry names,
ends the launch's startup notification, finds its pictures through the bin/ symlink, and
ends cleanly when its window is closed.

The build folder comes from FORMRT_BUILD_DIR."""

import configparser
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

import desktop
from desktop import wait_until
from icons import read_png, same_image, window_icons
from startup import StartupWatch

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from programs import PROGRAMS  # noqa: E402  the one list of programs
BIN_DIR = None  # set by desktop.main; the installed tree is used instead
# The sizes a window hands the desktop for its task bar entry and window switcher.
WINDOW_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128)
PREFIX = None


def setUpModule():
    global PREFIX
    PREFIX = tempfile.mkdtemp(prefix="installed программы ")
    subprocess.run(["cmake", "--install", os.environ["FORMRT_BUILD_DIR"], "--prefix", PREFIX],
                   check=True, stdout=subprocess.DEVNULL)


def tearDownModule():
    shutil.rmtree(PREFIX, ignore_errors=True)


def menu_entry(name):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(os.path.join(PREFIX, "share", "applications", name + ".desktop"), encoding="utf-8")
    return entry["Desktop Entry"]


class Installed(desktop.ScreenTest):
    def setUp(self):
        super().setUp()
        self.screen.start_window_manager()
        self.screen.env["PATH"] = os.path.join(PREFIX, "bin") + os.pathsep + os.environ["PATH"]
        self.elsewhere = tempfile.mkdtemp(dir=self.screen.tmp)

    def start_from_menu(self, name, startup_id):
        """Runs the Exec line of the program's installed entry, as a launcher does, with the
        launch's id for startup notification."""
        line = menu_entry(name)["Exec"]
        self.assertNotIn("%", line, "the programs take no files, so no field codes")
        self.screen.env["DESKTOP_STARTUP_ID"] = startup_id
        try:
            program = self.screen.start("/bin/sh", "-c", "exec " + " ".join(map(shlex.quote, shlex.split(line))),
                                        cwd=self.elsewhere)
        finally:
            del self.screen.env["DESKTOP_STARTUP_ID"]
        self.addCleanup(program.stop)
        return program

    def use_pictures(self, name, program):
        """Makes the program read its picture files: dayroster and dragbutton read theirs at
        start, mousepaint reads its pencil at each move with the right button held. A file
        it cannot find ends it with a report."""
        window = program.window()
        if name == "mousepaint":
            client = window.extents()
            row = client.y + 100
            self.screen.move(client.x + 100, row)
            self.screen.press(3)
            for i in range(1, 6):
                self.screen.move(client.x + 100 + 10 * i, row)
            self.screen.release(3)

            def outcome():
                if any(w.role == "alert" for w in program.application().children if "showing" in w.states()):
                    return "a report"
                shot = self.screen.screenshot()
                background = shot.pixel(client.x + client.width - 2, client.y + client.height - 2)
                points = sum(1 for x in range(client.x + 105, client.x + 155)
                             if max(abs(a - b) for a, b in zip(shot.pixel(x, row), background)) > 48)
                return "points" if points >= 5 else None
            self.assertEqual(wait_until(outcome, "points under the pencil, or a report"), "points",
                             program.stderr())
        self.assertTrue(program.running(), program.stderr())
        self.assertEqual([w.role for w in program.application().children if "showing" in w.states()],
                         ["filler"], program.stderr())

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

                startup_id = f"launcher-{name}-1_TIME0"
                launcher = StartupWatch(self.screen.display)
                self.addCleanup(launcher.close)
                program = self.start_from_menu(name, startup_id)
                self.use_pictures(name, program)
                window = wait_until(program.x_windows, f"the X window of {name}")[0]
                self.assertEqual(self.screen.window_classes(window), (name, entry["StartupWMClass"]))
                # The entry promises startup notification: the shown window ends the launch.
                self.assertEqual(entry["StartupNotify"], "true")
                wait_until(lambda: f"remove: ID={startup_id}" in launcher.poll(), "the launch to end")

                # The task bar's and window switcher's sizes, each the menu icon of that size. The
                # window manager may give a window its default icon until the program's comes.
                sizes = [(s, s) for s in WINDOW_ICON_SIZES]
                shown = []

                def icons_at_their_sizes():
                    shown[:] = window_icons(self.screen, window)
                    return [i[:2] for i in shown] == sizes

                try:
                    wait_until(icons_at_their_sizes, f"the window icon of {name} at its sizes")
                except TimeoutError:
                    self.fail(f"{name}: the window icon's sizes are {[i[:2] for i in shown]}, not {sizes}")
                icons = shown
                for icon, size in zip(icons, WINDOW_ICON_SIZES):
                    expected = read_png(os.path.join(PREFIX, "share", "icons", "hicolor", f"{size}x{size}", "apps",
                                                     entry["Icon"] + ".png"))
                    self.assertTrue(same_image(icon, expected), f"{name}: the {size} px window icon")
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
                self.use_pictures(name, program)
                self.close_and_check(program)

    def test_a_copy_without_its_pictures_reports_the_missing_file(self):
        # The counterpart: the folder found is the executable's, so a lone copy misses its
        # picture even though the installed one is on PATH.
        for name, picture in (("dayroster", "Drag1pg.ico"), ("mousepaint", "pencil.cur")):
            with self.subTest(name):
                folder = tempfile.mkdtemp(dir=self.elsewhere)
                lone = os.path.join(folder, name)
                shutil.copy(os.path.join(PREFIX, "libexec", "formrt", name, name), lone)
                program = self.screen.start(lone, cwd=self.elsewhere)
                self.addCleanup(program.stop)
                with self.assertRaises(AssertionError):
                    self.use_pictures(name, program)
                box = program.window("alert")
                self.screen.click(*box.find("push button", "OK").extents().center)
                self.assertNotEqual(program.wait_exit(), 0)
                self.assertIn(f"{picture}: file not found in {folder}", program.stderr())


if __name__ == "__main__":
    desktop.main(globals())
