#!/usr/bin/python3
"""The installer for Windows users, under Wine on a private X server (the end-to-end
tests' Wine desktop: a prefix and a session of its own): installed silently into a folder
of the test's own, each program started from its installed place and closed, then
uninstalled silently, leaving nothing behind.

   test_installer.py BIN_DIR   (E2E_WINE_INSTALLER: the installer; see wine_desktop.py
                                for the rest)"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(HERE, "..", "e2e"), os.path.join(HERE, "..", "..", "tools")]

import desktop  # noqa: E402
from desktop import wait_until  # noqa: E402
import program_icons  # noqa: E402
from programs import PICTURES  # noqa: E402

SOURCE_DIR = os.path.join(HERE, "..", "..")
BIN_DIR = None  # set by desktop.main from the command line
NAME, VERSION = "formrt", "0.1.0"
# The installer's entry in the system's list of installed programs (the inspector finds
# that list's key).
UNINSTALL_KEY = "Uninstall\\" + NAME
# The installer's own key: the vendor's, then the product's.
OWN_KEY = "Software\\" + NAME


def menu_name(program):
    """The name a program's desktop entry gives it, which its Start-menu entry bears."""
    with open(os.path.join(SOURCE_DIR, "desktop", f"{program}.desktop"), encoding="utf-8") as f:
        return next(line.split("=", 1)[1].strip() for line in f if line.startswith("Name="))


class InstallerTest(desktop.ScreenTest):
    def setUp(self):
        super().setUp()
        self.installer = os.environ["E2E_WINE_INSTALLER"]
        self.inspector = self.screen.inspector
        # A folder of this test's own on the prefix's drive C: (the installer asks for the
        # volume of the drive it installs on, which Wine cannot tell of drive Z:, the host's
        # root, and says so). The installer takes /D= unquoted, as its last argument, so the
        # path has no space.
        self.windows_folder = r"C:\formrt-installed"
        self.folder = self.host_path(self.windows_folder)

    def host_path(self, windows_path):
        """Where a path of the prefix's drive C: lies on this machine."""
        drive, rest = windows_path.split(":", 1)
        root = os.path.realpath(os.path.join(self.screen.prefix, "dosdevices", drive.lower() + ":"))
        return os.path.join(root, *[p for p in rest.split("\\") if p])

    def start_menus(self):
        found = self.inspector.ask("folders")
        return [self.host_path(found[k]) for k in ("programs", "common programs")]

    def keys(self):
        """The installer's registry keys that exist, in either root."""
        return {f"{root}\\{k}": self.inspector.ask(f"key {root}\\{k}")
                for root in ("HKLM", "HKCU") for k in (UNINSTALL_KEY, OWN_KEY)
                if self.inspector.ask(f"key {root}\\{k}") is not None}

    def run_to_end(self, exe, *args):
        """Runs a Windows program of the installer's to its end, with its status; and waits
        for every process it started to end too (an uninstaller goes on from a copy)."""
        before = {p["pid"] for p in self.inspector.ask("processes")}
        program = self.screen.start(exe, *args)
        status = program.wait_exit(timeout=120 * desktop.SLOW)
        wait_until(lambda: {p["pid"] for p in self.inspector.ask("processes")} <= before,
                   f"what {os.path.basename(exe)} started to end", timeout=60 * desktop.SLOW)
        self.assertEqual(program.stderr(), "", f"{exe}'s standard error")
        return status

    def temp_files(self):
        temp = self.host_path(self.inspector.ask("folders")["temp"])
        return {os.path.join(d, f) for d, _, files in os.walk(temp) for f in files}

    def test_installs_runs_each_program_from_its_folder_and_uninstalls_leaving_nothing(self):
        programs = PICTURES  # each program with the files it reads beside it, as declared
        temp_before = self.temp_files()
        self.assertEqual(self.run_to_end(self.installer, "/S", f"/D={self.windows_folder}"), 0, "the installer's status")

        # The layout: a folder a program with its executable and pictures, the uninstaller.
        expected = {"Uninstall.exe", "copyright.txt"}
        for program, pictures in programs.items():
            expected |= {f"{program}/{program}.exe", *(f"{program}/{p}" for p in pictures)}
        installed = {os.path.relpath(os.path.join(d, f), self.folder)
                     for d, _, files in os.walk(self.folder) for f in files}
        self.assertEqual(installed, expected)
        for program, pictures in programs.items():
            for picture in pictures:
                with open(os.path.join(self.folder, program, picture), "rb") as a, \
                     open(os.path.join(SOURCE_DIR, program, picture), "rb") as b:
                    self.assertEqual(a.read(), b.read(), f"{program}/{picture} as installed")

        # The Start menu: the installer's folder, an entry a program and the uninstaller's.
        menus = [os.path.join(m, NAME) for m in self.start_menus() if os.path.isdir(os.path.join(m, NAME))]
        self.assertEqual(len(menus), 1, f"the Start menu's {NAME} folder: {menus}")
        entries = {menu_name(p): p for p in programs}
        self.assertEqual(sorted(os.listdir(menus[0])), sorted([f"{n}.lnk" for n in entries] + ["Uninstall.lnk"]))
        for title, program in entries.items():
            with self.subTest(entry=title):
                link = self.inspector.ask("link Z:" + os.path.join(menus[0], f"{title}.lnk").replace("/", "\\"))
                exe = f"{self.windows_folder}\\{program}\\{program}.exe"
                self.assertEqual(link["target"].lower(), exe.lower())
                self.assertEqual(link["folder"].lower(), f"{self.windows_folder}\\{program}".lower())
                self.assertEqual((link["icon"].lower(), link["index"]), (exe.lower(), 0))
                # The icon it shows: the executable's own, the program's drawing.
                program_icons.check_file_icon(self, self.inspector, program, link["icon"], 32)

        # Add or Remove Programs: its entry, naming this project and its uninstaller.
        keys = self.keys()
        entry = next((v for k, v in keys.items() if k.endswith(UNINSTALL_KEY)), None)
        self.assertIsNotNone(entry, f"no uninstall entry; keys: {keys}")
        values = entry["values"]
        self.assertEqual((values.get("DisplayName"), values.get("Publisher"), values.get("DisplayVersion")),
                         (f"{NAME} {VERSION}", NAME, VERSION))
        self.assertEqual(values.get("UninstallString", "").strip('"').lower(),
                         f"{self.windows_folder}\\Uninstall.exe".lower())

        # Each program from its installed place: its window, its pictures found (no report
        # of a missing one), closed by its close button with status 0 and nothing said.
        for program in programs:
            with self.subTest(program=program):
                started = self.screen.start(os.path.join(self.folder, program, f"{program}.exe"))
                self.addCleanup(started.stop)
                window = started.window(role="filler")
                started.sync()
                self.assertEqual([t.role for t in started.tops() if "showing" in t.states()], ["filler"])
                program_icons.check_window_icons(self, self.screen, window, program, 1)
                started.close_window()
                self.assertEqual(started.wait_exit(), 0, f"{program}'s status once closed")
                self.assertEqual(started.stderr(), "", f"{program}'s standard error")

        # Uninstalled silently: no file, folder, shortcut or key of it is left.
        self.assertEqual(self.run_to_end(os.path.join(self.folder, "Uninstall.exe"), "/S"), 0,
                         "the uninstaller's status")
        self.assertFalse(os.path.exists(self.folder), f"left: {list(os.walk(self.folder))}")
        for menu in self.start_menus():
            self.assertFalse(os.path.exists(os.path.join(menu, NAME)), f"{menu}/{NAME} is left")
        self.assertEqual(self.keys(), {})
        # The uninstaller ran from a copy of itself in the temporary folder, which it cannot
        # delete while it runs: the system deletes it at its next start.
        left = self.temp_files() - temp_before
        pending = self.inspector.ask(r"key HKLM\System\CurrentControlSet\Control\Session Manager")
        to_delete = {self.host_path(line.removeprefix("\\??\\"))
                     for line in pending["values"].get("PendingFileRenameOperations", "").splitlines() if ":" in line}
        self.assertLessEqual(len(left), 1, f"left in the temporary folder: {left}")
        for path in left:
            self.assertIn(path, to_delete, f"{path} is left, and not to be deleted")


if __name__ == "__main__":
    if not os.path.isfile(os.environ.get("E2E_WINE_INSTALLER", "")):
        print(f"skipped: no installer at {os.environ.get('E2E_WINE_INSTALLER')!r}: the Windows build makes it "
              "where makensis (Debian's nsis) is installed", flush=True)
        sys.exit(77)
    desktop.main(globals())
