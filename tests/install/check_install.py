#!/usr/bin/python3
"""What `cmake --install` and the .deb put where, and that the desktop files validate.

    check_install.py BUILD_DIR SOURCE_DIR [unittest arguments]

Needs no display: the installed programs are started on a real one by e2e.installed."""

import configparser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
from programs import PICTURES, PROGRAMS  # noqa: E402  the one list of programs
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from icons import packed_icons, read_png, same_image  # noqa: E402
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
# What a window hands the desktop: the task bar's and window switcher's sizes.
WINDOW_ICON_SIZES = (16, 22, 24, 32, 48, 64, 128)
BUILD = SOURCE = None


def expected_layout():
    """Every file and symlink (relative to the prefix) that installing must give, with the
    target of each symlink."""
    files, links = set(), {}
    for name in PROGRAMS:
        folder = f"libexec/formrt/{name}"
        files |= {f"{folder}/{name}", f"{folder}/{name}.argb"} | {f"{folder}/{p}" for p in PICTURES[name]}
        links[f"bin/{name}"] = f"../libexec/formrt/{name}/{name}"
        files.add(f"share/applications/{name}.desktop")
        files |= {f"share/icons/hicolor/{s}x{s}/apps/{name}.png" for s in ICON_SIZES}
        files.add(f"share/icons/hicolor/scalable/apps/{name}.svg")
        files.add(f"share/man/man1/{name}.1.gz")
    files |= {"share/metainfo/org.formrt.programs.metainfo.xml", "share/doc/formrt-programs/copyright",
              "share/doc/formrt-programs/changelog.gz"}
    return files, links


def tree(root):
    """Files and symlinks under root, relative to it, and the symlinks' targets."""
    files, links = set(), {}
    for folder, dirs, names in os.walk(root):
        for n in names + [d for d in dirs if os.path.islink(os.path.join(folder, d))]:
            path = os.path.join(folder, n)
            rel = os.path.relpath(path, root)
            if os.path.islink(path):
                links[rel] = os.readlink(path)
            else:
                files.add(rel)
    return files, links


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", path
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def image_data(path):
    """A PNG's header and pixel rows, whatever its compression; another file's bytes."""
    with open(path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\x89PNG"):
        return data
    pos, header, idat = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        if kind == b"IHDR":
            header = data[pos + 8:pos + 8 + length]
        elif kind == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    return header, zlib.decompress(idat)


def run(*argv, **kw):
    return subprocess.run(argv, capture_output=True, text=True, **kw)


class Install(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="install-")
        self.addCleanup(shutil.rmtree, self.tmp, True)

    def install(self, prefix, destdir=None):
        env = dict(os.environ)
        env.pop("DESTDIR", None)
        if destdir:
            env["DESTDIR"] = destdir
        result = run("cmake", "--install", BUILD, "--prefix", prefix, env=env)
        self.assertEqual(result.returncode, 0, result.stderr)

    def check_layout(self, root):
        files, links = tree(root)
        want_files, want_links = expected_layout()
        self.assertEqual(sorted(files - want_files), [], "installed but not expected")
        self.assertEqual(sorted(want_files - files), [], "expected but not installed")
        self.assertEqual(links, want_links)
        for link in links:
            real = os.path.realpath(os.path.join(root, link))
            self.assertTrue(os.path.isfile(real) and os.access(real, os.X_OK), link)
        for f in files:
            mode = os.stat(os.path.join(root, f)).st_mode & 0o777
            self.assertEqual(mode, 0o755 if f.startswith("libexec/") and "." not in os.path.basename(f)
                             else 0o644, f)

    def test_install_to_a_prefix(self):
        prefix = os.path.join(self.tmp, "some where")  # a space, too
        self.install(prefix)
        self.check_layout(prefix)

    def test_install_with_destdir_writes_only_below_it(self):
        stage = os.path.join(self.tmp, "stage")
        self.install("/opt/formrt-check", destdir=stage)
        self.assertFalse(os.path.exists("/opt/formrt-check"))
        self.assertEqual(os.listdir(stage), ["opt"])
        self.assertEqual(os.listdir(os.path.join(stage, "opt")), ["formrt-check"])
        self.check_layout(os.path.join(stage, "opt", "formrt-check"))

    def test_installed_files_validate(self):
        self.install(self.tmp)
        for name in PROGRAMS:
            with self.subTest(name):
                path = os.path.join(self.tmp, "share", "applications", name + ".desktop")
                result = run("desktop-file-validate", path)
                self.assertEqual((result.returncode, result.stdout + result.stderr), (0, ""))
                entry = configparser.ConfigParser(interpolation=None)
                entry.optionxform = str
                entry.read(path, encoding="utf-8")
                e = entry["Desktop Entry"]
                self.assertEqual((e["Exec"], e["Icon"], e["StartupWMClass"]), (name, name, name))
                for key in ("Name", "Comment"):
                    self.assertRegex(e[key], r"^[A-Za-z]")
                    self.assertRegex(e[key + "[ru]"], r"[А-Яа-я]")
        metainfo = os.path.join(self.tmp, "share", "metainfo", "org.formrt.programs.metainfo.xml")
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        launchables = [e.text for e in ET.parse(metainfo).getroot().iter("launchable")]
        self.assertEqual(sorted(launchables), sorted(n + ".desktop" for n in PROGRAMS))

    def test_icons_have_the_size_of_their_folder(self):
        self.install(self.tmp)
        icons = os.path.join(self.tmp, "share", "icons", "hicolor")
        for name in PROGRAMS:
            for size in ICON_SIZES:
                self.assertEqual(png_size(os.path.join(icons, f"{size}x{size}", "apps", name + ".png")),
                                 (size, size), (name, size))
            svg = ET.parse(os.path.join(icons, "scalable", "apps", name + ".svg")).getroot()
            self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
            self.assertEqual(svg.get("viewBox"), "0 0 64 64")
            # Beside the program, the window icon: the menu icon at the window's sizes.
            with open(os.path.join(self.tmp, "libexec", "formrt", name, name + ".argb"), "rb") as f:
                packed = packed_icons(f.read())
            self.assertEqual([i[:2] for i in packed], [(s, s) for s in WINDOW_ICON_SIZES], name)
            for image, size in zip(packed, WINDOW_ICON_SIZES):
                png = read_png(os.path.join(icons, f"{size}x{size}", "apps", name + ".png"))
                self.assertTrue(same_image(image, png), (name, size))

    def test_committed_icons_are_what_the_tool_draws(self):
        out = os.path.join(self.tmp, "icons")
        result = run(sys.executable, os.path.join(SOURCE, "tools", "draw-icons"), out)
        self.assertEqual(result.returncode, 0, result.stderr)
        committed = os.path.join(SOURCE, "desktop", "icons")
        self.assertEqual(tree(out), tree(committed))
        for f in tree(out)[0]:
            self.assertTrue(image_data(os.path.join(out, f)) == image_data(os.path.join(committed, f)),
                            f"{f} differs from what tools/draw-icons draws")


class Package(unittest.TestCase):
    """The .deb: built by CPack from this build, its contents and what lintian says."""

    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="package-")
        result = run("cpack", "-G", "DEB", "-B", cls.tmp, "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                     cwd=BUILD)
        debs = [f for f in os.listdir(cls.tmp) if f.endswith(".deb")]
        cls.deb = os.path.join(cls.tmp, debs[0]) if len(debs) == 1 else None
        cls.cpack_output = result.stdout + result.stderr

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.assertIsNotNone(self.deb, self.cpack_output)

    def field(self, name):
        return run("dpkg-deb", "--field", self.deb, name, check=True).stdout.strip()

    def test_contents_are_the_installed_layout_under_usr(self):
        listing = run("dpkg-deb", "--contents", self.deb, check=True).stdout
        files, links, dirs = set(), {}, set()
        for line in listing.splitlines():
            perms, owner = line.split()[:2]
            path = line.split(None, 5)[5]
            self.assertEqual(owner, "root/root", line)
            if perms.startswith("l"):
                path, target = path.split(" -> ")
                links[path] = target
            elif perms.startswith("d"):
                dirs.add(path)
                self.assertEqual(perms, "drwxr-xr-x", line)
            else:
                files.add(path)
        self.assertTrue(all(p.startswith("./usr/") for p in files | set(links)), listing)
        want_files, want_links = expected_layout()
        self.assertEqual(files, {"./usr/" + f for f in want_files})
        self.assertEqual(links, {"./usr/" + f: t for f, t in want_links.items()})

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "formrt-programs")
        self.assertEqual(self.field("Section"), "education")
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@<>]+@[^@<>]+>$")
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 3, "a summary and an extended description")
        # Computed from the binaries: the toolkit's libraries and the C++ library, with
        # versions, none of them written by hand in the build.
        fields = [d.strip() for d in self.field("Depends").split(",") if d.strip()]
        depends = {re.match(r"[a-z0-9.+-]+", d).group(0): d for d in fields}
        linked = ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6")
        for name in linked:
            self.assertIn(name, depends)
            self.assertIn("(>=", depends[name], "a version from the symbols the binaries use")

    def test_no_maintainer_scripts(self):
        # Nothing runs at install or removal, so removing takes away all that installing made.
        control = subprocess.run(["dpkg-deb", "--ctrl-tarfile", self.deb], capture_output=True, check=True).stdout
        names = subprocess.run(["tar", "-t"], input=control, capture_output=True, check=True).stdout.decode().split()
        self.assertEqual(sorted(n.lstrip("./") for n in names if n.strip("./")), ["control", "md5sums"])

    def test_binaries_are_stripped(self):
        unpacked = os.path.join(self.tmp, "unpacked")
        run("dpkg-deb", "-x", self.deb, unpacked, check=True)
        for name in PROGRAMS:
            out = run("file", "-b", os.path.join(unpacked, "usr", "libexec", "formrt", name, name)).stdout
            self.assertIn("ELF", out)
            self.assertIn("stripped", out)
            self.assertNotIn("not stripped", out)

    def test_lintian_finds_no_errors(self):
        result = run("lintian", "--allow-root", "--tag-display-limit", "0", self.deb)
        tags = result.stdout.splitlines()
        print("lintian:", *tags or ["(nothing)"], sep="\n  ", file=sys.stderr)
        self.assertEqual([t for t in tags if t.startswith("E:")], [])
        self.assertIn(result.returncode, (0, 2), result.stderr)  # 2: warnings only


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(f"usage: {sys.argv[0]} BUILD_DIR SOURCE_DIR [unittest arguments]")
    BUILD, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    unittest.main(argv=[sys.argv[0], "-v", *sys.argv[3:]])
