"""Each program's executable as the Windows build leaves it: no debug sections in the image
(a PE loader loads every section, and Wine reads those it cannot map into memory at every
start: megabytes of a program's working set), its debug information in NAME.debug beside
it, which the image links to by name so that a debugger finds it.

    python3 check_images.py OBJDUMP BIN_DIR PROGRAM...
"""

import os
import subprocess
import sys
import unittest

OBJDUMP, BIN, PROGRAMS = sys.argv[1], sys.argv[2], sys.argv[3:]


def sections(path):
    out = subprocess.run([OBJDUMP, "-h", path], capture_output=True, text=True, check=True).stdout
    rows = [line.split() for line in out.splitlines()]
    return [r[1] for r in rows if len(r) > 1 and r[0].isdigit()]


class Images(unittest.TestCase):
    def test_each_program(self):
        for program in PROGRAMS:
            with self.subTest(program):
                exe = os.path.join(BIN, program, program + ".exe")
                debug = os.path.join(BIN, program, program + ".debug")
                loaded = sections(exe)
                self.assertIn(".text", loaded)
                self.assertEqual([s for s in loaded if s.startswith(".debug")], [], "debug sections in the image")
                self.assertIn(".gnu_debuglink", loaded)
                with open(exe, "rb") as f:  # the link names the file beside it
                    self.assertIn((program + ".debug").encode() + b"\0", f.read())
                self.assertIn(".debug_info", sections(debug))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
