"""The programs, as programs.cmake declares them: one formrt_add_program line each.

Scripts read the list from here rather than keep one of their own."""

import re
from pathlib import Path

DECLARATIONS = Path(__file__).resolve().parent.parent / "programs.cmake"


def declared(path=DECLARATIONS):
    """Each program's name with the files it reads from its own folder, in the order declared."""
    programs = {}
    for line in Path(path).read_text(encoding="utf-8").splitlines():
        m = re.match(r"\s*formrt_add_program\(\s*([A-Za-z0-9_-]+)(.*)\)\s*$", line)
        if not m:
            continue
        files, section = [], None
        for word in m.group(2).split():
            if word in ("FORM", "HEADER", "FILES"):
                section = word
            elif section == "FILES":
                files.append(word)
        programs[m.group(1)] = files
    return programs


PROGRAMS = tuple(declared())
PICTURES = declared()
