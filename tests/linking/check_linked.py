"""What each built program binds: the control kinds it links are those its design names, no
more (each kind's peer pulls in its widgets, whose symbols the dynamic linker binds at every
start), and, on Linux, the C and C++ runtimes come before xcb in its search order, as in a
program on the toolkit alone.

    python3 check_linked.py NM READELF|- BIN_DIR SOURCE_DIR EXE_SUFFIX PROGRAM...
"""

import os
import re
import subprocess
import sys
import unittest

NM, READELF, BIN, SOURCE, SUFFIX, PROGRAMS = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6:]


def executable(program):
    return os.path.join(BIN, program, program + SUFFIX)


def all_kinds():
    with open(os.path.join(SOURCE, "formrt", "include", "formrt", "kinds.h")) as f:
        return set(re.findall(r"^\s*KIND\((\w+)\)", f.read(), re.M))


def named_kinds(program):
    """The kinds the program's own sources write, ControlKind::K."""
    folder = os.path.join(SOURCE, program)
    named = set()
    for name in os.listdir(folder):
        if name.endswith((".cpp", ".h")):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                named |= set(re.findall(r"ControlKind::(\w+)", f.read()))
    return named


def linked_peers(program):
    out = subprocess.run([NM, "-C", "--defined-only", executable(program)], capture_output=True, text=True,
                         check=True).stdout
    return set(re.findall(r"::make(\w+)Peer\(", out))


class Kinds(unittest.TestCase):
    def test_each_program_links_the_peers_of_the_kinds_it_names_alone(self):
        kinds = all_kinds()
        self.assertGreaterEqual(len(kinds), 4, "kinds.h read wrongly")
        for program in PROGRAMS:
            with self.subTest(program):
                named = named_kinds(program)
                self.assertLessEqual(named, kinds)
                self.assertEqual(linked_peers(program) & kinds, named)


def needed(program):
    out = subprocess.run([READELF, "-dW", executable(program)], capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", out)


@unittest.skipIf(READELF == "-", "no ELF programs in this build")
class SearchOrder(unittest.TestCase):
    def test_the_runtimes_come_before_xcb(self):
        for program in PROGRAMS:
            with self.subTest(program):
                libraries = needed(program)
                xcb = [i for i, name in enumerate(libraries) if name.startswith("libxcb")]
                self.assertTrue(xcb, libraries)
                for runtime in ("libstdc++.so.6", "libgcc_s.so.1", "libc.so.6"):
                    self.assertIn(runtime, libraries)
                    self.assertLess(libraries.index(runtime), min(xcb), libraries)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
