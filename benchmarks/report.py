"""Writes docs/benchmarks.md and docs/textdrop.svg from one run's results.

    python3 benchmarks/report.py RESULTS_DIR DOCS_DIR COMMAND

RESULTS_DIR holds startup.json (benchmarks/startup.py), events.json (Google Benchmark's
JSON output), textdrop.json (benchmarks/textdrop.py) and, where the Windows build was
measured, windows.json (benchmarks/windows.py); COMMAND is the command line that made
them, quoted in the page. The plot is drawn by gnuplot.
"""

import json
import os
import platform
import re
import statistics
import subprocess
import sys

STARTUP_TARGET = 1.05
TARGETS = {"MouseMove": 2.0, "MousePress": 2.0, "DragMove_Button": 3.0, "DragMove_Roster": 3.0}
DROP_TIME_TARGET = 1.2
PAGE_MIB = 4 / 1024
# The Windows build's cases: each a program's path, as on X11.
WINDOWS_EVENTS = {"MouseMove": ("mousepaint", 2.0), "MousePress": ("cornernote", 2.0),
                  "DragMove_Button": ("dragbutton", 3.0), "DragMove_Roster": ("dayroster", 3.0)}


def machine():
    def first(cmd):
        try:
            return subprocess.run(cmd, capture_output=True, text=True, check=True).stdout.strip()
        except (OSError, subprocess.CalledProcessError):
            return "unknown"

    cpu = "unknown"
    for line in first(["lscpu"]).splitlines():
        if line.startswith("Model name:"):
            cpu = line.split(":", 1)[1].strip()
    with open("/proc/meminfo") as f:
        memory = int(f.readline().split()[1]) / (1 << 20)
    debian = first(["cat", "/etc/debian_version"])
    qt = first(["dpkg-query", "-W", "-f=${Version}", "libqt6core6"])
    return (f"{cpu}, {os.cpu_count()} logical processors, {memory:.0f} GiB of memory; "
            f"Linux {platform.release()}, Debian {debian}, Qt {qt}; "
            f"X server: Xvfb at 96 DPI")


def span(values, fmt):
    return f"{fmt.format(statistics.median(values))} ({fmt.format(min(values))}–{fmt.format(max(values))})"


def verdict(ok):
    return "yes" if ok else "**no**"


def startup_rows(startup):
    rows, all_ok, stderr = [], True, []
    for program, sides in startup.items():
        for measure, unit, scale, fmt in (("first_frame_ms", "first frame, ms", 1, "{:.1f}"),
                                          ("peak_rss_kib", "peak memory, MiB", 1 / 1024, "{:.1f}")):
            a = [s[measure] * scale for s in sides["runtime"]]
            b = [s[measure] * scale for s in sides["bare"]]
            ratio = statistics.median(a) / statistics.median(b)
            pairs = [x / y for x, y in zip(a, b)]
            ok = ratio <= STARTUP_TARGET
            all_ok &= ok
            rows.append(f"| {program} | {unit} | {span(a, fmt)} | {span(b, fmt)} | {ratio:.2f} "
                        f"({min(pairs):.2f}–{max(pairs):.2f}) | ≤ {STARTUP_TARGET} | {verdict(ok)} |")
            if measure == "first_frame_ms":
                count = sides["instructions"]
                ratio = count["runtime"] / count["bare"]
                rows.append(f"| {program} | instructions to start, millions | {count['runtime'] / 1e6:.1f} | "
                            f"{count['bare'] / 1e6:.1f} | {ratio:.3f} | ≤ {STARTUP_TARGET} | {verdict(ratio <= STARTUP_TARGET)} |")
        for side in ("runtime", "bare"):
            stderr += [f"{program} ({side}): {s['stderr'].strip()}" for s in sides[side] if s["stderr"].strip()]
    pairs = len(next(iter(startup.values()))["runtime"])
    return rows, all_ok, stderr, pairs


def aggregates(bench):
    """{run name: {aggregate: run}} from Google Benchmark's JSON."""
    out = {}
    for b in bench["benchmarks"]:
        if b.get("run_type") == "aggregate":
            out.setdefault(b["run_name"], {})[b["aggregate_name"]] = b
    return out


def event_rows(events):
    agg = aggregates(events)
    rows, all_ok = [], True
    for case, target in TARGETS.items():
        kind, _, which = case.partition("_")
        suffix = f"_{which}" if which else ""
        a = agg[f"{kind}_Runtime{suffix}/real_time"]
        b = agg[f"{kind}_BareQt{suffix}/real_time"]

        def t(x, name):
            return x[name]["real_time"] * (1000 if x[name]["time_unit"] == "us" else 1)

        ratio = t(a, "median") / t(b, "median")
        ok = ratio <= target
        all_ok &= ok
        rows.append(f"| {case} | {t(a, 'median'):.0f} ({t(a, 'min'):.0f}–{t(a, 'max'):.0f}) | "
                    f"{t(b, 'median'):.0f} ({t(b, 'min'):.0f}–{t(b, 'max'):.0f}) | {ratio:.2f} | ≤ {target:g} | {verdict(ok)} |")
    reps = next(iter(agg.values()))["median"]["repetitions"]
    return rows, all_ok, reps


def drop_table(textdrop):
    """(size, runtime samples, bare samples) for each size, smallest first."""
    return [(int(size), sides["runtime"], sides["bare"]) for size, sides in sorted(textdrop.items(), key=lambda x: int(x[0]))]


def drop_stats(samples):
    """median, min, max of the time (ms) and of the peak above idle (MiB)."""
    ms = [s["ms"] for s in samples]
    mib = [s["peak_above_idle_kib"] / 1024 for s in samples]
    return {"ms": (statistics.median(ms), min(ms), max(ms)), "mib": (statistics.median(mib), min(mib), max(mib))}


def size_name(size):
    return f"{size >> 20} MiB" if size >= 1 << 20 else f"{size >> 10} KiB"


def slope(points):
    """Least-squares slope of y against x."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    return sum((x - mx) * (y - my) for x, y in points) / sum((x - mx) ** 2 for x, _ in points)


def drop_rows(table):
    rows, all_ok = [], True
    for size, a, b in table:
        a, b = drop_stats(a), drop_stats(b)
        ta, tb = a["ms"][0], b["ms"][0]
        ma, mb = a["mib"][0], b["mib"][0]
        text = size / (1 << 20)
        # To the page: the kernel counts resident memory in 4 KiB pages.
        time_ok, mem_ok = ta / tb <= DROP_TIME_TARGET, ma <= mb + text + PAGE_MIB
        all_ok &= time_ok and mem_ok

        def mem(x):
            return f"{x['mib'][0]:.1f} ({x['mib'][1]:.1f}–{x['mib'][2]:.1f})"

        def tm(x):
            fmt = "{:.1f}" if x["ms"][0] < 100 else "{:.0f}"
            return " ".join([fmt.format(x["ms"][0]), f"({fmt.format(x['ms'][1])}–{fmt.format(x['ms'][2])})"])

        rows.append(f"| {size_name(size)} | {tm(a)} | {tm(b)} | {ta / tb:.2f} | {verdict(time_ok)} | "
                    f"{mem(a)} | {mem(b)} | {ma - mb:+.1f} ({(ma - mb) / text:+.2f} copies) | {verdict(mem_ok)} |")
    return rows, all_ok


def plot(table, docs, work):
    data = os.path.join(work, "textdrop.dat")
    with open(data, "w") as f:
        for size, a, b in table:
            mib = size / (1 << 20)
            f.write(f"{mib} " + " ".join(f"{v / 1000}" for x in (a, b) for v in drop_stats(x)["ms"]) + "\n")
    svg = os.path.join(docs, "textdrop.svg")
    script = f"""
set terminal svg size 720,440 dynamic enhanced font 'sans,12' background rgb 'white'
set output '{svg}'
set title 'A text dropped into Text2 from another program and shown: time against size'
set xlabel 'text dropped, MiB'
set ylabel 'time from the drop to the text shown, s'
set key top left
set grid
set xrange [0:*]
set yrange [0:*]
plot '{data}' using 1:2:3:4 with yerrorlines lw 2 pt 7 title 'formrt (oletextdrag Text2)', \\
     '{data}' using 1:5:6:7 with yerrorlines lw 2 pt 5 dt 2 title 'bare QPlainTextEdit'
"""
    subprocess.run(["gnuplot"], input=script, text=True, check=True)


def wine_version():
    try:
        return subprocess.run(["wine", "--version"], capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def windows_rows(windows):
    """The Windows table's rows: each program's start-up beside its bare window, and its sizes."""
    rows, all_ok, stderr = [], True, []
    startup, sizes = windows["startup"], windows["sizes"]
    for program, sides in startup.items():
        cells, ok = [], True
        for measure, scale, fmt in (("first_frame_ms", 1, "{:.0f}"), ("cpu_ms", 1, "{:.0f}"),
                                    ("peak_rss_kib", 1 / 1024, "{:.1f}")):
            a = [x[measure] * scale for x in sides["runtime"]]
            b = [x[measure] * scale for x in sides["bare"]]
            ratio = statistics.median(a) / statistics.median(b)
            pairs = [x / y for x, y in zip(a, b)]
            ok &= ratio <= STARTUP_TARGET
            cells += [span(a, fmt), span(b, fmt), f"{ratio:.2f} ({min(pairs):.2f}–{max(pairs):.2f})"]
        all_ok &= ok
        size = sizes[program]
        rows.append(f"| {program} | " + " | ".join(cells) +
                    f" | {verdict(ok)} | {size['built'] / 1000:.0f} | {size['stripped'] / 1000:.0f} |")
        for side in ("runtime", "bare"):
            stderr += [f"{program} on Windows ({side}): {x['stderr'].strip()}" for x in sides[side] if x["stderr"].strip()]
    bare = sizes["bare_win32"]
    pairs = len(next(iter(startup.values()))["runtime"])
    return rows, all_ok, stderr, pairs, bare


def windows_table_rows(windows):
    """The Windows figures as rows of the X11 tables: start-up, and the mouse's paths."""
    s_rows, e_rows = [], []
    for program, sides in windows["startup"].items():
        for measure, unit, scale in (("first_frame_ms", "first frame, ms", 1),
                                     ("cpu_ms", "processor time to start, ms", 1),
                                     ("peak_rss_kib", "peak working set, MiB", 1 / 1024)):
            a = [x[measure] * scale for x in sides["runtime"]]
            b = [x[measure] * scale for x in sides["bare"]]
            ratio = statistics.median(a) / statistics.median(b)
            pairs = [x / y for x, y in zip(a, b)]
            s_rows.append(f"| {program}, Windows | {unit} | {span(a, '{:.1f}')} | {span(b, '{:.1f}')} (bare Win32) | "
                          f"{ratio:.2f} ({min(pairs):.2f}–{max(pairs):.2f}) | ≤ {STARTUP_TARGET} | "
                          f"{verdict(ratio <= STARTUP_TARGET)} |")
    for case, (program, target) in WINDOWS_EVENTS.items():
        a, b = windows["events"][case]["runtime"], windows["events"][case]["bare"]
        ratio = statistics.median(a) / statistics.median(b)
        e_rows.append(f"| {case}, Windows | {span(a, '{:.0f}')} | {span(b, '{:.0f}')} (bare Win32) | {ratio:.2f} | "
                      f"≤ {target:g} | {verdict(ratio <= target)} |")
    return s_rows, e_rows


def windows_event_rows(events):
    rows, all_ok = [], True
    spans = []
    for case, (program, target) in WINDOWS_EVENTS.items():
        sides = events[case]
        a, b = sides["runtime"], sides["bare"]
        ratio = statistics.median(a) / statistics.median(b)
        ok = ratio <= target
        all_ok &= ok
        if "reference" in sides:
            r = sides["reference"]
            reference = f"{span(r, '{:.0f}')} | {statistics.median(a) / statistics.median(r):.2f}"
        else:
            reference = "– | –"
        rows.append(f"| {case} ({program}) | {span(a, '{:.0f}')} | {span(b, '{:.0f}')} | {ratio:.2f} | ≤ {target:g} | "
                    f"{verdict(ok)} | {reference} |")
        spans.append(max(max(x) / statistics.median(x) for x in sides.values()))
    reps = len(next(iter(events.values()))["runtime"])
    return rows, all_ok, reps, max(spans)


def windows_section(windows):
    w_rows, w_ok, w_stderr, w_pairs, bare = windows_rows(windows)
    e_rows, e_ok, reps, worst = windows_event_rows(windows["events"])
    move = windows["events"]["MouseMove"]
    # One round trip to Wine's server: what reading Alt adds to the bare move.
    trip = (statistics.median(move["reference"]) - statistics.median(move["bare"])) / 1000
    own = [statistics.median(x["runtime"]) / statistics.median(x["reference"])
           for x in windows["events"].values() if "reference" in x]
    own = (min(own), max(own))
    text = f"""
## On Windows, under Wine

`benchmarks/windows.py` runs the Windows build ({wine_version()}, 64-bit prefix at 96 DPI) on a
private Xvfb, in a Wine prefix and server of the benchmark's own, the server persistent and
Wine's helpers started by one program run before the first start, as the Windows tests run
(`tests/windows/wine-session`). Each program of `programs.cmake` and its bare Win32 window
(`benchmarks/win32/bare_win32.cpp`: on user32 and gdi32 alone, the same client area from
the design's twips, the same controls with the same styles, texts and font, the
program's own icon as its window class's big and small icon, the same drag icon read from
its file where the program reads one, per-monitor DPI aware as the programs are; built
by the same MinGW build) start in turn, A B A B, {w_pairs} pairs after
one unmeasured pair, each by `wine` from the program's folder with no arguments. *First
frame*: from just before exec of `wine` to the damage the X server reports (XDamage) that
completes the first picture of the program's mapped top-level window. Wine gives a
top-level window one X window with no background (the server paints nothing on the map)
and draws the window and all its controls into one surface that it puts onto that X
window in pieces: the frame and the form's background as the window is mapped, the
controls still black, then each control as it has painted, a few milliseconds apart;
then nothing until a text box's caret blinks, half a second later. The first frame is
the last damage of that first burst, the one after which none comes for 100 ms. On X11
the toolkit puts the whole window at once, so there it is the first damage. It is the
same point for both sides: both show their window by the same calls (`ShowWindow`,
`UpdateWindow`, then the message loop), and Wine puts what either has drawn the same way.
*Processor time to start*: what the process's threads ran until its start-up was over
(its processor time stands still; `/proc/PID/task/*/schedstat`), which the machine's load
moves far less than the first frame: Wine counts no instructions under callgrind.
*Peak working set*: the process's peak resident set (`VmHWM`, which is what Wine reports
as its `PeakWorkingSetSize`), once its start-up is over, read from outside alike for both. Median (min–max); the ratio is of the medians,
with the range of the pairs' own ratios. Sizes in kB (1000 bytes): as built (RelWithDebInfo,
its debug information in `NAME.debug` beside it) and stripped; the bare window's
executable is {bare['built'] / 1000:.0f} kB as built, {bare['stripped'] / 1000:.0f} kB stripped.
Most of a start is Wine's own (its loader, its DLLs, its server): a bare window takes as
long.

| program | first frame, ms: formrt | bare Win32 | ratio (pairs) | processor time to start, ms: formrt | bare Win32 | ratio (pairs) | peak working set, MiB: formrt | bare Win32 | ratio (pairs) | within 1.05 × | size as built, kB | stripped, kB |
|---|---|---|---|---|---|---|---|---|---|---|---|---|
""" + "\n".join(w_rows) + f"""

The mouse's paths (`benchmarks/win32/events_win32.cpp`), each message sent to the window's
procedure (`SendMessageW`, as the loop's dispatch hands it over) through the runtime to the
program's handler, beside a bare window procedure doing the handler's work: the cases of
the X11 table. Wine counts no instructions: {reps} repetitions in one process, each timing
blocks of 64 events for 0.2 s, the sides' turns in random order, the windows' other
messages handled between blocks outside the time; nanoseconds per event, median
(min–max); the widest repetition lay {(worst - 1) * 100:.0f} % above its side's median. The *reference* is the bare
procedure asking the system for what the runtime promises every handler: a move and a
press read the Alt key for the Shift mask (no mouse message carries it), and a press keeps
the mouse until its release (`SetCapture`, `ReleaseCapture`).

| case | formrt, ns | bare Win32, ns | ratio | target | met | reference, ns | formrt / reference |
|---|---|---|---|---|---|---|---|
""" + "\n".join(e_rows) + f"""

Where a mouse event's time goes under Wine: each of those system calls is a round trip to
Wine's server (`GetKeyState`, `SetCapture`, `ReleaseCapture`, which then sends the system a
mouse move, as Windows does), {trip:.1f} µs each on this machine as loaded (the reference's
move less the bare one), against the half a microsecond the whole bare procedure takes.
The runtime follows Alt from the key messages its windows receive and reads it again only
where the keys may have changed unseen (focus gained, a menu, move or size loop, a message
box or a drag ended), so a move over the active form makes no round trip, as the bare
move over mousepaint makes none. A press on cornernote must still keep the mouse until its
release and let it go: three round trips (the mouse kept, let go, and the move the release
sends) where the bare procedure makes none, which no form that captures the mouse can
avoid. Beside the reference the runtime takes {own[0]:.2f} to {own[1]:.2f} × its time. A drag's
move makes the same calls on both sides (`SetCursor` keeps the drag pointer), so there the
ratio is the runtime's.
"""
    failed = []
    for f in windows.get("failed_starts", []):  # named by the executable, not its folder
        m = re.search(r"'([^']*\.exe)'(?:, '([^']*)')?\] ended with status (\d+)", f)
        failed.append(f"{os.path.basename(m.group(1))}{' ' + m.group(2) if m.group(2) else ''} "
                      f"(status {m.group(3)})" if m else "a start")
    if failed:
        text += (f"\nStarts that ended at once, their window not made (Wine, now and then under load), "
                 f"and were run again: {len(failed)}: " + ", ".join(failed) + ".\n")
    return text, w_ok, e_ok, w_stderr


def main():
    results, docs, command = sys.argv[1], sys.argv[2], sys.argv[3]

    def load(name):
        with open(os.path.join(results, name)) as f:
            return json.load(f)

    startup, events, textdrop = load("startup.json"), load("events.json"), load("textdrop.json")
    windows = load("windows.json") if os.path.exists(os.path.join(results, "windows.json")) else None
    if windows:
        w_text, w_ok, we_ok, w_stderr = windows_section(windows)
    else:
        w_text, w_ok, we_ok, w_stderr = "\n## On Windows, under Wine\n\nNot measured: MinGW-w64 or Wine is not installed.\n", None, None, []
    s_rows, s_ok, stderr, pairs = startup_rows(startup)
    e_rows, e_ok, reps = event_rows(events)
    if windows:  # the same tables hold the Windows build's rows, detailed in its own section
        ws_rows, we_rows = windows_table_rows(windows)
        s_rows += ws_rows
        e_rows += we_rows
    table = drop_table(textdrop)
    d_rows, d_ok = drop_rows(table)
    big = [(size / (1 << 20), drop_stats(a), drop_stats(b)) for size, a, b in table]
    time_slope = {side: slope([(m, x[i]["ms"][0]) for m, *x in big]) for i, side in enumerate(("runtime", "bare"))}
    mem_slope = {side: slope([(m, x[i]["mib"][0]) for m, *x in big]) for i, side in enumerate(("runtime", "bare"))}
    drop_reps = len(table[0][1])
    drop_stderr = [f"textdrop ({side}): {s['stderr'].strip()}" for _, a, b in table
                   for side, samples in (("runtime", a), ("bare", b)) for s in samples if s["stderr"].strip()]
    os.makedirs(docs, exist_ok=True)
    plot(table, docs, results)

    lines = f"""# Benchmarks

Each program and each hot path of the runtime beside the same work done straight on Qt,
measured in one run. Every ratio is the runtime's median over the bare-Qt median; a
ratio below 1 is the runtime being cheaper. Made by one command, from a clean tree:

```sh
{command}
```

Machine: {machine()}.

## Start-up

`benchmarks/startup.py` starts each program and its bare-Qt baseline
(`benchmarks/bare_programs.cpp`: the same widgets, sizes, 8 pt font, titles and pictures, no
runtime and no window icon, so that the programs' icon must come at no cost) in turn, A B A B,
{pairs} pairs, each from its own folder with no arguments, on a private Xvfb with a session
bus, the accessibility bus switched on (the toolkit finds it through the session bus, as on
a desktop) and an idle X client kept connected. Measured from outside the program: *first
frame* is the time from just before exec to the first damage the X server reports on the
program's mapped window (XDamage); *peak memory* is the program's peak resident set
(`VmHWM`) once its start-up is over (its processor time stands still). Median (min–max);
the ratio is of the medians, with the range of the pairs' own ratios. The machine is
shared, so the times move with its load; *instructions to start* does not: each side once
more under callgrind, the instructions it ran from exec until its start-up was over, the
window icon included. The rows *PROGRAM, Windows* are the Windows build under Wine beside
a bare Win32 window, measured the same way (see [On Windows, under Wine](#on-windows-under-wine)).

| program | measure | formrt | bare Qt | ratio (pairs) | target | met |
|---|---|---|---|---|---|---|
""" + "\n".join(s_rows) + f"""

Where mousepaint's and cornernote's start goes beyond the bare window's (callgrind, one
start of each side of mousepaint): 0.6 M instructions more, of 28.5 M. The dynamic linker
does 0.63 M more before main: it binds at start, as Debian's hardening asks (`-z now`, full
RELRO), the program's 441 symbol relocations (358 imported symbols, the form window's code
and its widgets' vtables) against the bare window's 61, some 1,500 instructions a symbol,
and it loads xcb's input library, which the bare window loads later with the toolkit's X
plugin (its toolkit's start is 0.16 M the longer for it). The window icon, which the bare
window has none of, is 0.11 M; the runtime's own work is the rest. A program links only the
control kinds its design names, so these two, with no controls, bind no symbol of the text
box's, the list's or the buttons' widgets; and its C and C++ runtimes come before xcb's
libraries in its search order, as in a program on the toolkit alone, where each of the
toolkit's libraries' lookups of a runtime symbol at start would step past them. That leaves
about 2 % of these two programs' start, so their first frame sits at 1.02–1.04 × the bare
window's, where the machine's load moves a run's ratio by a few per cent either way; the
three larger programs start at 1.00 × in instructions.

## Mouse and in-window drag

`benchmarks/events_benchmark.cpp` (Google Benchmark, {reps} repetitions interleaved at
random), nanoseconds per event, median (min–max):

- *MouseMove*: a move over mousepaint with no button held, from the toolkit's event through
  the runtime to `Form_MouseMove`, against a bare `mouseMoveEvent` that looks at the buttons.
- *MousePress*: a press and release on cornernote, through the runtime to `Form_MouseDown`
  (which reads the window's outer size and compares), against a bare `mousePressEvent`
  doing the same with `frameGeometry()`.
- *DragMove_Button*: one move of dragbutton's in-window drag: hit test, the form's
  `DragOver` (which hides the button through its name table), the drag pointer kept;
  against a bare window that keeps the mouse, finds the child under the pointer with
  `childAt` and hides the button.
- *DragMove_Roster*: one move of dayroster's drag of the list across the roster's slots
  (hit test among eleven controls, leaving one and entering the next), against the same
  bare window over the same widgets.

The rows *CASE, Windows* are the same paths on the Windows build under Wine, beside a
bare window procedure (see [On Windows, under Wine](#on-windows-under-wine)).

| case | formrt, ns | bare Qt, ns | ratio | target | met |
|---|---|---|---|---|---|
""" + "\n".join(e_rows) + f"""

## Text dropped into Text2

`benchmarks/textdrop.py` drops text into oletextdrag's Text2 from another program, by the
path a user's drop takes, beside a bare `QPlainTextEdit` with the same settings and font
that takes the same drop with one `setPlainText(mimeData()->text())`: the other program is
an XDND source of the tests' own (`tests/e2e/xdnd_peer.py`, in the harness's process) that
enters the window over the box, drops, and hands the text over by INCR in 64 KiB pieces, as
large selections travel between programs. Each drop goes into a fresh window in a process of
its own (`benchmarks/textdrop_target.cpp`), {drop_reps} pairs a size, the sides' order
alternating. *Time*, ms: from the drop event to the box having painted the text, the
transfer included. *Memory above idle*, MiB: the peak resident set during the drop less the
resident set just before it. The target is the bare box's time × {DROP_TIME_TARGET}, and its
memory plus one copy of the text (the copy that `Text2.Text` holds), to the 4 KiB page the
kernel counts in; *extra* is the runtime's memory less the bare box's, in MiB and in copies
of the text.

| text | formrt, ms | bare Qt, ms | ratio | within {DROP_TIME_TARGET} × | formrt, MiB | bare Qt, MiB | extra | within bare + 1 copy |
|---|---|---|---|---|---|---|---|---|
""" + "\n".join(d_rows) + f"""

![time of a text drop against its size](textdrop.svg)

Both grow linearly with the text: from 1 to 50 MiB the drop takes
{time_slope['runtime']:.1f} ms per MiB in the runtime and {time_slope['bare']:.1f} ms per MiB in the bare box
(least squares over the medians), and peak memory above idle grows by
{mem_slope['runtime']:.2f} MiB per MiB of text in the runtime against {mem_slope['bare']:.2f} in the bare box.

Where the time goes: in the transfer from the source and in the toolkit's text document
building its structure as the text goes in, one block a line (`QTextDocumentPrivate::split`,
`insert_block`), the same calls on both sides. The runtime is the quicker for not making
the whole text's UTF-16 copy, twice its size, before the editor takes it.

Where the memory goes (heaptrack, one 10 MiB drop on each side): the editor's document,
about 33 MiB of text buffer and 21 MiB of blocks, alike on both sides. The bare box holds
the whole text in UTF-16 (20 MiB) beside it while the document is built; the runtime holds
`Text2.Text` (10 MiB, the text the drop received, which the data object, the handler's
value and the property share) and gives the editor the text 64 KiB at a time, each piece
in UTF-16 only while it goes in. What the toolkit receives by INCR is copied once into the
runtime's text and freed before the handler runs.
""" + w_text + f"""
## Fixed where a target was missed

- Window icon, mousepaint: its first frame 28.5 ms and peak memory 26.0 MiB with its icon
  against 25.6 ms and 24.8 MiB without and 24.5 ms and 24.2 MiB for a bare window with no
  icon (20 starts of each, one run). The toolkit's icon from the 256 px PNG took 6.6 M
  instructions before the first frame: loading its image plugins to probe the file (2.2 M),
  decoding 64 K pixels (2.9 M), converting them twice and sending a 256 KiB `_NET_WM_ICON`
  (1.4 M). The build now packs the menu icon's 16 to 128 px images into `NAME.argb`, laid
  out as `_NET_WM_ICON`, and the runtime sends that file as it is as the window is mapped:
  0.13 M instructions and 0.1 MiB. (Sent after the first paint instead, it was no quicker
  to measure, and a window manager showed its own default icon until it came.)
- Text drop memory by a real drop (XDND, INCR): at 1 MiB 9.8 MiB above idle against the
  bare box's 8.4 (+1.4 copies). The editor was given the whole text in UTF-16 at once, as
  the bare box is, beside `Text2.Text`; and once the drop's 1 MiB buffer was freed the C
  library carved the editor's growing buffers out of its heap, whose freed pages stay
  resident. The box now takes a large text 64 KiB at a time, and the runtime fixes the C
  library's threshold for handing large buffers back to the system at its default.
- Text drop memory, 50 MiB: 445.7 MiB above idle against the bare box's 296.2 (+3.0
  copies) became +2.0 copies; 10 MiB: 102.8 against 59.7 (+4.3 copies) became +2.0. The
  value handed from `GetData` through `toString` into `Text` was copied at each step, and
  the drop's reader decoded the UTF-8 to UTF-16 and encoded it again.
- Text drop memory, +2.0 copies above the bare box at 10 and 50 MiB (+20.0 and +99.9 MiB;
  +1.9 at 1 MiB) became the one copy `Text2.Text` keeps: the data object kept the text it
  received and `Text2.Text` its own copy. A text is now storage its holders share and
  never change (values, text properties, the data object), and the program gives
  `Text2.Text` the value `GetData` returns instead of a String copied from it.
- Peak working set on Windows, under Wine: 26.9 to 34.6 MiB against the bare windows'
  24.4 to 24.6 (1.10 to 1.41 ×, 2 pairs). The executables carried their debug information (8 to
  10 MB) in sections of their image, which a PE loader loads: Wine reads the sections it
  cannot map (those not aligned to a page in the file) into memory at every start. The
  build now moves it into `NAME.debug` beside the executable, which debuggers find by the
  link the executable keeps.
- Peak working set on Windows, with the drag and drop of text through ole32: 25.5 to 25.8
  MiB against 24.2 to 24.4 (1.05 to 1.06 ×) for the four programs without a text box. The
  runtime imported shell32 for the list of a drag's formats, which loaded shell32, shlwapi
  and shcore into every program at its start (0.9 MiB); it now finds it at a drop target's
  first question. oletextdrag then held 2 MiB above its bare window: Text2 is an OLE drop
  target (`RegisterDragDrop`), for which Wine marshals it for other processes, loading
  rpcrt4 and starting a thread for their calls. A window on user32 and gdi32 cannot take
  drops without that, as on X11 the bare box takes XDND drops: the bare oletextdrag window
  now registers its right box as a drop target too (one that refuses every drop), and the
  two are even.
- Start-up, mousepaint and cornernote: 1.048–1.049 × the bare window's instructions to
  start and 1.04–1.06 × its first frame. Of 1.35 M instructions more (of 28.5 M), 1.1 M was
  the dynamic linker. Every program linked every control kind, since each layer's table of
  peers named them all: 606 imported symbols and 839 symbol relocations for a window with no
  controls. And the program named xcb's libraries before the C and C++ runtimes, so each
  of the toolkit's libraries' lookups of a runtime symbol stepped past them (0.47 M). Each
  kind's `ControlKind` constant is now defined beside its peer, in a file the build makes
  from `kinds.h`, so a program links only the kinds its design names (mousepaint: 358
  imports, 441 relocations; 0.27 M), and the runtimes come first. One run, mousepaint
  before, after and bare, 150 starts of each: 29.90 M, 29.17 M and 28.54 M instructions
  (1.048 to 1.022 ×), first frame 25.6, 25.3 and 24.6 ms (1.04 to 1.03 ×); cornernote
  29.93 M, 29.20 M and 28.54 M, 25.5, 25.3 and 24.5 ms.
- Mouse press on Windows, cornernote: the form asked the system at each press and release
  who held the mouse (`GetCapture`), two of the seven round trips to Wine's server a click
  took; it now knows what it took, and hears when it loses it (`WM_CAPTURECHANGED`).
- Text drop, after the marks for NUL characters came in: 1.23–1.27 × the bare box's time
  and 3.6 copies of the text above it at 50 MiB. The marks' highlighter, always on the
  box's document, made the toolkit lay out every line of each new text at once and keep
  that layout (about 320 bytes a line). It now joins the document only once the text holds
  a NUL, and a large text's NULs are looked for as it goes in, not read back line by line.
- Mouse move on Windows, mousepaint: 12 to 18 µs against 0.38 µs bare: every mouse message
  asked Wine's server for the Alt key. The form follows Alt from its windows' key messages
  and asks again only where the keys may have changed unseen (focus gained, a menu or a
  move or size loop, a message box or a drag ended); a move or release over a pressed
  control no longer asks who holds the mouse.
- Mouse press, cornernote: 114 µs against 0.74 µs bare: `Width` and `Height` asked the X
  server for the window's geometry and frame at every read, two round trips each. The
  outer size is now kept until the window's next configure or property event.

## Targets

- Start-up and peak memory within {STARTUP_TARGET} × the baseline: {verdict(s_ok)}.
- A mouse event within 2 ×, an in-window drag move within 3 × bare Qt: {verdict(e_ok)}.
- A text dropped from another program within {DROP_TIME_TARGET} × the bare box's time at every size,
  and within its memory plus one copy of the text: {verdict(d_ok)}.
""" + ("" if w_ok is None else f"""- On Windows under Wine, start-up and peak working set within {STARTUP_TARGET} × a bare Win32
  window: {verdict(w_ok)}.
- On Windows under Wine, a mouse event within 2 ×, an in-window drag move within 3 × a bare
  window procedure: {verdict(we_ok)}.
""")
    stderr += drop_stderr + w_stderr
    if stderr:
        lines += "\nStandard error of the programs started:\n\n" + "\n".join(f"    {s}" for s in stderr) + "\n"
    with open(os.path.join(docs, "benchmarks.md"), "w") as f:
        f.write(lines)


if __name__ == "__main__":
    main()
