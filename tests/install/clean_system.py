#!/usr/bin/python3
"""The .deb on a clean, minimal Debian 12: installed with apt-get from the file alone, it
brings in what its programs need (without recommended packages), every program starts from
the Exec line of its menu entry and shows its window, and `apt-get remove` takes every
file of it away again.

    clean_system.py BUILD_DIR

The minimal system is made once with debootstrap and kept as BUILD_DIR/clean-system/
base.tar (with the packages downloaded since); each run unpacks a fresh copy. The programs
in it draw on an Xvfb of this machine, reached through its abstract socket. Needs root
(chroot, mounts in a mount namespace of its own) and debootstrap: where either is missing
it ends with status 77, which ctest reports as skipped."""

import configparser
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))

SKIP = 77
SUITE = "bookworm"
PACKAGE = "formrt-programs"
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from programs import PROGRAMS  # noqa: E402  the one list of programs
# Not the system's own files: caches, logs and apt's and dpkg's records.
UNTRACKED = ("proc", "sys", "dev", "run", "tmp", "var/cache", "var/log", "var/lib/apt", "var/lib/dpkg",
             "root", "etc/ld.so.cache")
BUILD = ROOT = CACHE = None


def log(*what):
    print(f"[{time.strftime('%H:%M:%S')}]", *what, file=sys.stderr, flush=True)


def mirror():
    """The Debian archive this machine's apt uses."""
    for path in ("/etc/apt/sources.list.d/debian.sources", "/etc/apt/sources.list"):
        try:
            with open(path) as f:
                text = f.read()
        except OSError:
            continue
        m = re.search(r"^URIs:\s*(\S+)", text, re.M) or re.search(r"^deb\s+(?:\[[^]]*\]\s+)?(\S+)\s+\S+\s", text, re.M)
        if m:
            return m.group(1)
    raise RuntimeError("no Debian archive in this machine's apt sources")


def make_base(tar):
    """debootstrap a minimal system and keep it as a tar file."""
    work = tempfile.mkdtemp(prefix="debootstrap-", dir=os.path.dirname(tar))
    try:
        log("debootstrap", SUITE, "(once; kept as", tar + ")")
        subprocess.run(["debootstrap", "--variant=minbase", SUITE, work, mirror()], check=True,
                       stdout=subprocess.DEVNULL)
        subprocess.run(["tar", "-C", work, "--numeric-owner", "-cf", tar + ".new", "."], check=True)
        os.replace(tar + ".new", tar)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def inside(*argv, check=True, **kw):
    """Runs a command in the clean system."""
    env = {"PATH": "/usr/sbin:/usr/bin:/sbin:/bin", "HOME": "/root", "LANG": "C.UTF-8",
           "DEBIAN_FRONTEND": "noninteractive"}
    return subprocess.run(["chroot", ROOT, *argv], env=env, check=check, text=True, capture_output=True, **kw)


def snapshot():
    """Every file, link and folder of the system (but the untracked ones), relative to /."""
    seen = set()
    for folder, dirs, names in os.walk(ROOT):
        rel = os.path.relpath(folder, ROOT)
        dirs[:] = [d for d in dirs if os.path.normpath(os.path.join(rel, d)) not in UNTRACKED]
        for n in dirs + names:
            path = os.path.normpath(os.path.join(rel, n))
            if path not in UNTRACKED:
                seen.add("/" + path)
    return seen


class CleanSystem(unittest.TestCase):
    def test_install_start_remove(self):
        deb = build_package()
        shutil.copy(deb, os.path.join(ROOT, "tmp", "package.deb"))
        log("apt-get update")
        inside("apt-get", "update", "-q")
        before_packages = installed_packages()
        before = snapshot()

        log("apt-get install ./package.deb")
        started = time.monotonic()
        result = inside("apt-get", "install", "-y", "-q", "--no-install-recommends", "/tmp/package.deb", check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        pulled = sorted(installed_packages() - before_packages)
        log(f"installed in {time.monotonic() - started:.0f} s with {len(pulled) - 1} packages it needs:",
            " ".join(p for p in pulled if p != PACKAGE))
        self.assertIn(PACKAGE, pulled)
        # Nothing but the package and what its dependencies pull in, recommended ones left out.
        depends = inside("dpkg-query", "-W", "-f=${Depends}", PACKAGE).stdout
        direct = {re.match(r"\s*([a-z0-9.+-]+)", d).group(1) for d in depends.split(",")}
        self.assertTrue(direct <= set(pulled) | before_packages, (direct, pulled))

        installed = snapshot()
        ours = set(inside("dpkg-query", "-L", PACKAGE).stdout.split())
        self.assertIn("/usr/libexec/formrt/dayroster/dayroster", ours)

        self.start_every_program()

        log("apt-get remove")
        result = inside("apt-get", "remove", "-y", "-q", PACKAGE, check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        after = snapshot()
        self.assertEqual(sorted(after - installed), [], "made by the removal")
        left = sorted(p for p in ours if os.path.lexists(ROOT + p) and not os.path.isdir(ROOT + p))
        self.assertEqual(left, [], "files of the package left behind")
        gone = installed - after
        self.assertEqual(sorted(gone - ours), [], "removed but not the package's")
        self.assertEqual(sorted(p for p in (installed - before) - gone if p in ours), [])
        for folder in ("/usr/libexec/formrt", "/usr/share/doc/" + PACKAGE):
            self.assertFalse(os.path.lexists(ROOT + folder), folder)
        self.assertNotIn(PACKAGE, installed_packages())
        # What the package's install left that it does not list (its scripts' files, say)
        # would carry its name; its dependencies' files and caches stay, as they should.
        self.assertEqual(sorted(p for p in after - before if "formrt" in p), [])

    def draw_points(self, screen, program, window):
        """A move with the right button held: mousepaint reads its pencil picture and plots
        a point at each move, or reports the picture missing in a window of its own."""
        from desktop import wait_until
        x, y = x_origin(screen, window)
        x, y = x + 100, y + 100
        screen.move(x, y)
        screen.press(3)
        for i in range(1, 6):
            screen.move(x + 10 * i, y)
        screen.release(3)

        def outcome():
            shot = screen.screenshot()
            if program.x_windows() != [window] or not program.running():
                return "a report"
            background = shot.pixel(x, y + 20)
            points = [shot.pixel(x + 10 * i, y) for i in range(1, 6)]
            between = [shot.pixel(x + 10 * i + 5, y) for i in range(1, 5)]
            if all(p != background for p in points) and all(b == background for b in between):
                return "points"
            return None
        self.assertEqual(wait_until(outcome, "points under the pencil, or a report"), "points", program.stderr())

    def start_every_program(self):
        import desktop
        from desktop import wait_until
        from icons import read_png, same_image, window_icons
        with desktop.Desktop(window_manager=True) as screen:
            os.makedirs(os.path.join(ROOT, "tmp", "runtime"), mode=0o700, exist_ok=True)
            for name in PROGRAMS:
                with self.subTest(name):
                    entry = configparser.ConfigParser(interpolation=None)
                    entry.optionxform = str
                    entry.read(os.path.join(ROOT, "usr", "share", "applications", name + ".desktop"),
                               encoding="utf-8")
                    e = entry["Desktop Entry"]
                    log(f"{name}: Exec={e['Exec']}")
                    command = " ".join(map(shlex.quote, shlex.split(e["Exec"])))
                    # chroot, env and sh each hand their process on: the program has its pid.
                    program = screen.start("chroot", ROOT, "/usr/bin/env", "-i", f"DISPLAY={screen.display}",
                                           "HOME=/root", "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8",
                                           "XDG_RUNTIME_DIR=/tmp/runtime", "/bin/sh", "-c", "exec " + command,
                                           cwd="/")
                    try:
                        window = wait_until(program.x_windows, f"the window of {name}")[0]
                        out = subprocess.run(["xprop", "-id", str(window), "WM_CLASS"],
                                             env=screen.env, capture_output=True, text=True, check=True).stdout
                        self.assertIn(f'WM_CLASS(STRING) = "{name}", "{e["StartupWMClass"]}"', out)
                        icon = read_png(os.path.join(ROOT, "usr", "share", "icons", "hicolor", "48x48", "apps",
                                                     e["Icon"] + ".png"))
                        shown = wait_until(lambda: window_icons(screen, window), f"the icon of {name}")
                        self.assertTrue(any(same_image(i, icon) for i in shown), f"{name}: not its own icon")
                        if name == "mousepaint":
                            self.draw_points(screen, program, window)
                        self.assertTrue(program.running(), program.stderr())
                        program.close_window()
                        self.assertEqual(program.wait_exit(), 0, program.stderr())
                        self.assertEqual(program.stderr(), "")
                    finally:
                        program.stop()


def mounts_under(folder):
    with open("/proc/self/mountinfo") as f:
        points = [line.split()[4].encode().decode("unicode_escape") for line in f]
    return [p for p in points if p == folder or p.startswith(folder + "/")]


def x_origin(screen, window):
    out = subprocess.run(["xwininfo", "-id", str(window)], env=screen.env, capture_output=True, text=True,
                         check=True).stdout
    return tuple(int(re.search(rf"Absolute upper-left {a}:\s+(-?\d+)", out).group(1)) for a in "XY")


def installed_packages():
    out = inside("dpkg-query", "-W", "-f=${db:Status-Abbrev} ${Package}\n").stdout
    return {line.split()[1] for line in out.splitlines() if line.startswith("ii")}


def build_package():
    out = os.path.join(CACHE, "package")
    shutil.rmtree(out, ignore_errors=True)
    subprocess.run(["cpack", "-G", "DEB", "-B", out, "--config", os.path.join(BUILD, "CPackConfig.cmake")],
                   cwd=BUILD, check=True, stdout=subprocess.DEVNULL)
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    assert len(debs) == 1, debs
    return os.path.join(out, debs[0])


def main():
    global BUILD, ROOT, CACHE
    if len(sys.argv) < 2:
        sys.exit(f"usage: {sys.argv[0]} BUILD_DIR")
    BUILD = os.path.abspath(sys.argv[1])
    missing = [t for t in ("debootstrap", "chroot", "unshare") if shutil.which(t) is None]
    if os.geteuid() != 0 or missing:
        print("skipped:", "not root" if os.geteuid() != 0 else "no " + ", ".join(missing), file=sys.stderr)
        sys.exit(SKIP)
    if os.environ.get("FORMRT_CLEAN_SYSTEM_NAMESPACE") != "1":
        # Everything mounted for the system goes when this namespace does, however it ends.
        os.environ["FORMRT_CLEAN_SYSTEM_NAMESPACE"] = "1"
        os.execvp("unshare", ["unshare", "--mount", "--propagation", "private", sys.executable, *sys.argv])

    started = time.monotonic()
    CACHE = os.path.join(BUILD, "clean-system")
    os.makedirs(CACHE, exist_ok=True)
    base = os.path.join(CACHE, f"{SUITE}-minbase.tar")
    if not os.path.exists(base):
        make_base(base)
    ROOT = tempfile.mkdtemp(prefix="root-", dir=CACHE)
    try:
        subprocess.run(["tar", "-C", ROOT, "--numeric-owner", "-xpf", base], check=True)
        archives = os.path.join(CACHE, "apt-archives")
        os.makedirs(os.path.join(archives, "partial"), exist_ok=True)
        # debootstrap made the device nodes of /dev; the host's are not lent to it.
        for source, target, kind in (("proc", "proc", ["-t", "proc"]),
                                     (archives, "var/cache/apt/archives", ["--bind"])):
            subprocess.run(["mount", *kind, source, os.path.join(ROOT, target)], check=True)
        shutil.copy("/etc/resolv.conf", os.path.join(ROOT, "etc", "resolv.conf"))
        run = unittest.main(module=__name__, argv=[sys.argv[0], "-v", *sys.argv[2:]], exit=False)
    finally:
        for target in ("var/cache/apt/archives", "proc"):
            subprocess.run(["umount", os.path.join(ROOT, target)], stderr=subprocess.DEVNULL)
        # Never delete through a mount point that is still there.
        left = mounts_under(ROOT)
        if left:
            log("left in place, still mounted:", *left)
        else:
            shutil.rmtree(ROOT, ignore_errors=True)
    log(f"clean-system check took {time.monotonic() - started:.0f} s")
    sys.exit(0 if run.result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
