"""A text dropped into oletextdrag's Text2 from another program, beside a bare
QPlainTextEdit taking the same drop, both by the path a user's drop takes.

    /usr/bin/python3 benchmarks/textdrop.py BUILD_DIR [PAIRS] > textdrop.json

On a private Xvfb, for each size (1, 10 and 50 MiB of lines of text) it starts
benchmarks' textdrop_target on each side in turn, PAIRS times (default 3), the order of
the two alternating, each in a process of its own, so that neither inherits the other's
heap and each takes its first drop into a fresh window as a user's first drop is. This
process is the other program: an XDND source of the tests' own (tests/e2e/xdnd_peer.py)
that enters the window over the box, drops and hands the text over by INCR in 64 KiB
pieces, as large selections travel. The target reports the time from the drop event to
the box having painted the text (the transfer included) and its peak resident set above
the idle one. Prints one JSON object: for each size, the samples of both sides.
"""

import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xdnd_peer import XdndSource  # noqa: E402

SIZES = (1 << 20, 10 << 20, 50 << 20)
LINE = b"drag and drop moves text between windows, one line at a time 0123456789\n"


def text_of(size):
    """Lines of words, `size` bytes long, the same for every run."""
    return (LINE * (size // len(LINE) + 1))[:size]


class Xvfb:
    def __enter__(self):
        read, write = os.pipe()
        self.runtime = tempfile.TemporaryDirectory()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-dpi", "96",
                                      "-nolisten", "tcp"], pass_fds=(write,), stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            number = f.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"
        self.env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env.update(DISPLAY=self.display, XDG_RUNTIME_DIR=self.runtime.name, QT_QPA_PLATFORM="xcb")
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(10)
        self.runtime.cleanup()
        return False


def drop_once(screen, target, side, payload, timeout=300.0):
    proc = subprocess.Popen([target, side], env=screen.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    try:
        ready = proc.stdout.readline().split()
        if not ready or ready[0] != "ready":
            raise RuntimeError(f"{side}: no window: {proc.stderr.read()}")
        window, x, y = (int(v) for v in ready[1:4])
        source = XdndSource(screen.display)
        try:
            status = source.offer(window, (x, y))
            if not status[0]:
                raise RuntimeError(f"{side}: the box refused the drag: {status}")
            source.drop()
            source.serve(payload, until=lambda: source.finished is not None, timeout=timeout)
            if not source.finished.accepted:
                raise RuntimeError(f"{side}: the drop was not taken: {source.finished}")
        finally:
            source.close()
        line = proc.stdout.readline().split()
        proc.wait(60)
        err = proc.stderr.read()
        if not line or line[0] != "dropped" or proc.returncode != 0:
            raise RuntimeError(f"{side}: ended with {proc.returncode}: {err}")
        ms, peak, characters = float(line[1]), int(line[2]), int(line[3])
        if characters != len(payload):
            raise RuntimeError(f"{side}: the box holds {characters} characters, not {len(payload)}")
        return {"ms": ms, "peak_above_idle_kib": peak, "stderr": err}
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait()


def main():
    build = os.path.abspath(sys.argv[1])
    pairs = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    sizes = [int(s) for s in sys.argv[3].split(",")] if len(sys.argv) > 3 else SIZES
    target = os.path.join(build, "benchmarks", "textdrop_target")
    results = {}
    with Xvfb() as screen:
        for size in sizes:
            payload = text_of(size)
            samples = results[str(size)] = {"runtime": [], "bare": []}
            for i in range(pairs):
                for side in (("runtime", "bare") if i % 2 == 0 else ("bare", "runtime")):
                    samples[side].append(drop_once(screen, target, side, payload))
                print(f"{size >> 20} MiB: pair {i + 1}/{pairs}", file=sys.stderr)
    json.dump(results, sys.stdout, indent=1)
    print()


if __name__ == "__main__":
    main()
