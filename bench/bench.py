"""Measures the tool's whole-process figures side by side with what they are
held to, and writes bench/results.md; see bench/run.sh.

Every comparison is one interleaved run: each round starts every command of
the comparison once, in turn, so a load that comes and goes on the machine
falls on all of them alike; a figure is the median over the rounds. Wall
time is taken around the process from spawn to exit, without a wrapper; peak
memory comes from separate runs under /usr/bin/time (the peak resident set
of a child spawned straight from Python would count Python's own pages).

Native: a full dialogue run with its log and a settings run without one,
each beside a process that does nothing (/bin/true), with the flushes to
the disk made free (eatmydata's library preloaded, for /bin/true too), on
sparse archives of 256 MiB and 4 GiB. A backup of a sparse 2 GiB archive
beside the same run without it, and on a dense 2 GiB archive beside `cp`
and a flush of the copy, flushes real. The Node.js build: a settings run
beside `node -e 0`, flushes free. The web page: bench/page_memory.cjs in
headless Chromium, beside an empty page.

    python3 bench/bench.py              every part, then results.md written
    python3 bench/bench.py native node  those parts only, printed

BENCH_BUILD (build/release) and VELMORA_WEB_BUILD (build/web) name the
build folders, BENCH_RUNS the rounds (41), BENCH_DIR the scratch folder.
"""
import datetime
import json
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, os.environ.get("BENCH_BUILD", "build/release"))
WEB_BUILD = os.path.join(ROOT, os.environ.get("VELMORA_WEB_BUILD", "build/web"))
TOOL = os.path.join(BUILD, "velmora-randomizer")
MAKER = os.path.join(BUILD, "velmora-make-archive")
NODE_BUILD = os.path.join(WEB_BUILD, "velmora-randomizer.cjs")
PAGE = os.path.join(WEB_BUILD, "velmora-randomizer.html")
# Enough rounds for a steady median on a machine where a bare process start
# varies by a quarter from one minute to the next: at 15, one run gave the
# same settings run a quarter apart on its two archives.
RUNS = int(os.environ.get("BENCH_RUNS", "41"))
# A dense copy takes seconds: fewer rounds.
DENSE_RUNS = 5
PEAK_RUNS = 5
MIB = 1 << 20
FREE_FLUSHES = {**os.environ, "LD_PRELOAD": "libeatmydata.so"}
REAL_FLUSHES = dict(os.environ)

# Every run takes a seed of its own: a run starts from the original tables,
# so the same seed twice would find the archive holding its result already
# and write nothing.
RUN_NUMBER = iter(range(1, 1 << 30))


def dialogue_answers(seed):
    """Path, no backup, then every area on with its shuffle, multiplier and
    variances, prices on, exploits on, the seed and the log."""
    return "\n".join([
        "GAME.PAC", "0",
        "1", "1", "1.5", "0.5", "0.5", "0.5",           # equipment
        "1", "1", "1.5", "0.5", "0.5", "0.5",           # magic
        "1", "1", "1.5", "0.5", "0.5", "0.5", "0.5",    # classes
        "1", "1", "1.5", "0.5",                         # monsters
        "1", "1", "1",                                  # consumables, shops, drops
        "1", "10", "0.5", "1",                          # prices
        "1", seed, "1",                                 # exploits, seed, log
    ]) + "\n"


def spawned(argv, cwd, env, stdin_text=""):
    """Runs argv; returns (seconds from spawn to exit, exit status)."""
    with tempfile.TemporaryFile() as stdin:
        stdin.write(stdin_text.encode())
        stdin.seek(0)
        with open(os.devnull, "wb") as null:
            actions = [(os.POSIX_SPAWN_DUP2, stdin.fileno(), 0), (os.POSIX_SPAWN_DUP2, null.fileno(), 1),
                       (os.POSIX_SPAWN_DUP2, null.fileno(), 2)]
            saved = os.getcwd()
            os.chdir(cwd)
            try:
                start = time.perf_counter()
                pid = os.posix_spawn(argv[0], argv, env, file_actions=actions)
                _, status = os.waitpid(pid, 0)
                seconds = time.perf_counter() - start
            finally:
                os.chdir(saved)
    return seconds, os.waitstatus_to_exitcode(status)


def peak_kib(argv, cwd, env, stdin_text=""):
    """The peak resident set of argv's process in KiB, from /usr/bin/time."""
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", report.name] + argv, cwd=cwd, env=env,
                       input=stdin_text.encode(), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def interleaved(arms, rounds=RUNS):
    """arms: name -> a function that measures one start and returns its
    seconds. Each round runs every arm once, the order turned by one each
    round; returns name -> median seconds."""
    names = list(arms)
    times = {name: [] for name in names}
    for round_number in range(rounds):
        turn = round_number % len(names)
        for name in names[turn:] + names[:turn]:
            times[name].append(arms[name]())
    return {name: statistics.median(values) for name, values in times.items()}


def make_archive(folder, size, dense=False):
    os.makedirs(folder, exist_ok=True)
    subprocess.run([MAKER, os.path.join(folder, "GAME.PAC"), "--seed", "1", "--size", str(size)]
                   + (["--dense"] if dense else []), check=True, stdout=subprocess.DEVNULL)
    return folder


def settle(*paths):
    """Removes what an earlier run left and lets the kernel write back dirty
    pages, so no run pays for the one before."""
    for path in paths:
        if os.path.exists(path):
            os.remove(path)
    os.sync()


# --- The runs measured -----------------------------------------------------

def bare_start(folder, env):
    def measure():
        seconds, code = spawned(["/bin/true"], folder, env)
        assert code == 0
        return seconds
    return measure


def dialogue_run(folder, env, command=(TOOL,)):
    """A full dialogue run with its log. The script ends at the next pass's
    path question: "end of input", status 1, once the log is written."""
    def measure():
        seed = f"bench{next(RUN_NUMBER)}"
        log = os.path.join(folder, f"VelmoraWii_{seed}.txt")
        seconds, code = spawned(list(command), folder, env, dialogue_answers(seed))
        if code != 1 or not os.path.exists(log):
            sys.exit(f"the dialogue run in {folder} did not complete (status {code})")
        os.remove(log)
        return seconds
    return measure


def settings_argv(command, seed, backup):
    return list(command) + ["--preset", "wild", "--seed", seed, "--no-log"] + (["--backup"] if backup else []) \
        + ["GAME.PAC"]


def settings_run(folder, env, command=(TOOL,), backup=False):
    """A settings run without log (the wild preset), with or without backup."""
    def measure():
        backup_file = os.path.join(folder, "GAME.PAC.backup")
        settle(backup_file)
        seconds, code = spawned(settings_argv(command, f"bench{next(RUN_NUMBER)}", backup), folder, env)
        if code != 0 or backup != os.path.exists(backup_file):
            sys.exit(f"the settings run in {folder} did not complete (status {code})")
        return seconds
    return measure


def copy_and_flush(folder):
    def measure():
        archive, copy = os.path.join(folder, "GAME.PAC"), os.path.join(folder, "copy.PAC")
        settle(copy)
        seconds, code = spawned(["/bin/sh", "-c", f"cp '{archive}' '{copy}' && sync '{copy}'"], folder, REAL_FLUSHES)
        assert code == 0
        return seconds
    return measure


def median_peak(argv_for, folder, env, stdin_for=lambda: ""):
    return statistics.median(peak_kib(argv_for(), folder, env, stdin_for()) for _ in range(PEAK_RUNS))


# --- The parts -------------------------------------------------------------

def native_part(work):
    small = make_archive(os.path.join(work, "256"), 256 * MIB)
    large = make_archive(os.path.join(work, "4096"), 4096 * MIB)
    starts = interleaved({
        "true": bare_start(small, FREE_FLUSHES),
        "dialogue 256": dialogue_run(small, FREE_FLUSHES),
        "settings 256": settings_run(small, FREE_FLUSHES),
        "dialogue 4096": dialogue_run(large, FREE_FLUSHES),
        "settings 4096": settings_run(large, FREE_FLUSHES),
    })
    seed = lambda: f"bench{next(RUN_NUMBER)}"
    peaks = {
        "true": median_peak(lambda: ["/bin/true"], small, FREE_FLUSHES),
        "dialogue": median_peak(lambda: [TOOL], large, FREE_FLUSHES, lambda: dialogue_answers(seed())),
        "settings": median_peak(lambda: settings_argv((TOOL,), seed(), False), large, FREE_FLUSHES),
    }
    shutil.rmtree(small)
    shutil.rmtree(large)

    sparse = make_archive(os.path.join(work, "2048"), 2048 * MIB)
    backup = interleaved({
        "without backup": settings_run(sparse, REAL_FLUSHES),
        "with backup": settings_run(sparse, REAL_FLUSHES, backup=True),
    })
    peaks["backup"] = median_peak(lambda: settings_argv((TOOL,), seed(), True), sparse, REAL_FLUSHES)
    shutil.rmtree(sparse)

    dense = make_archive(os.path.join(work, "2048-dense"), 2048 * MIB, dense=True)
    dense_copy = interleaved({
        "cp and flush": copy_and_flush(dense),
        "with backup": settings_run(dense, REAL_FLUSHES, backup=True),
    }, DENSE_RUNS)
    shutil.rmtree(dense)
    return {"starts": starts, "peaks": peaks, "backup": backup, "dense": dense_copy}


def node_part(work):
    folder = make_archive(os.path.join(work, "node"), 256 * MIB)
    node = shutil.which("node")
    command = (node, NODE_BUILD)
    nothing = [node, "-e", "0"]
    def node_nothing():
        seconds, code = spawned(nothing, folder, FREE_FLUSHES)
        assert code == 0
        return seconds
    starts = interleaved({"node -e 0": node_nothing, "settings": settings_run(folder, FREE_FLUSHES, command)})
    peaks = {
        "node -e 0": median_peak(lambda: nothing, folder, FREE_FLUSHES),
        "settings": median_peak(lambda: settings_argv(command, f"bench{next(RUN_NUMBER)}", False), folder,
                                FREE_FLUSHES),
    }
    shutil.rmtree(folder)
    version = subprocess.run(["node", "--version"], capture_output=True, text=True).stdout.strip()
    return {"starts": starts, "peaks": peaks, "version": version}


def page_part(work):
    env = {**os.environ, "VELMORA_PAGE": PAGE, "VELMORA_MAKER": MAKER, "BENCH_DIR": work}
    output = subprocess.run(["node", os.path.join(ROOT, "bench", "page_memory.cjs")], env=env, check=True,
                            stdout=subprocess.PIPE, text=True).stdout
    return json.loads(output)


# --- results.md --------------------------------------------------------------

def ms(seconds):
    return f"{seconds * 1000:.1f} ms"


def mib(kib):
    return f"{kib / 1024:.1f} MiB"


def verdict(ok):
    return "met" if ok else "MISSED"


def native_lines(figures):
    """The part's rows of the targets' table, and its own section."""
    starts, peaks, backup, dense = figures["starts"], figures["peaks"], figures["backup"], figures["dense"]
    true = starts["true"]
    lines = [
        "## Native",
        "",
        f"One interleaved run of {RUNS} rounds, medians; flushes free (eatmydata's library preloaded, also for "
        "`/bin/true`); sparse archives from velmora-make-archive (the tables and holes). The dialogue run answers "
        "every question (every area, log on, no backup); the settings run is "
        "`velmora-randomizer --preset wild --seed S --no-log GAME.PAC`.",
        "",
        "| Archive | `/bin/true` | dialogue run with log | ratio | settings run without log | ratio |",
        "|---|---|---|---|---|---|",
    ]
    for size in (256, 4096):
        dialogue, settings = starts[f"dialogue {size}"], starts[f"settings {size}"]
        lines.append(f"| {size} MiB | {ms(true)} | {ms(dialogue)} | {dialogue / true:.2f} | {ms(settings)} | "
                     f"{settings / true:.2f} |")
    lines += [
        "",
        f"Peak RSS (/usr/bin/time, median of {PEAK_RUNS}; `/bin/true` under it: {mib(peaks['true'])}): "
        f"dialogue run {mib(peaks['dialogue'])}, settings run {mib(peaks['settings'])}, "
        f"settings run with backup {mib(peaks['backup'])}.",
        "",
        f"Backup, flushes real: a settings run on a sparse 2 GiB archive with `--backup` and without "
        f"({RUNS} rounds); on a dense 2 GiB archive with `--backup` beside `cp` and `sync` of the copy "
        f"({DENSE_RUNS} rounds).",
        "",
        "| Archive | without backup | with backup | `cp` + flush |",
        "|---|---|---|---|",
        f"| 2048 MiB sparse | {ms(backup['without backup'])} | {ms(backup['with backup'])} | |",
        f"| 2048 MiB dense | | {ms(dense['with backup'])} | {ms(dense['cp and flush'])} |",
        "",
    ]
    peak = max(peaks["dialogue"], peaks["settings"], peaks["backup"])
    targets = []
    for kind in ("dialogue", "settings"):
        label = "full dialogue run with log" if kind == "dialogue" else "settings run without log"
        ratio = starts[f"{kind} 256"] / true
        flat = starts[f"{kind} 4096"] / starts[f"{kind} 256"]
        targets += [
            f"| {label}, flushes free, <= 3 x `/bin/true` | {ratio:.2f} x | {verdict(ratio <= 3)} |",
            f"| {label}: 4 GiB / 256 MiB <= 1.10 (flat) | {flat:.2f} | {verdict(flat <= 1.10)} |",
        ]
    backup_ratio = backup["with backup"] / backup["without backup"]
    dense_ratio = dense["with backup"] / dense["cp and flush"]
    targets += [
        f"| native peak RSS <= 8 MiB | {mib(peak)} | {verdict(peak <= 8 * 1024)} |",
        f"| run with backup <= 1.5 x without (sparse 2 GiB) | {backup_ratio:.2f} x | {verdict(backup_ratio <= 1.5)} |",
        f"| run with backup <= 1.2 x `cp` + flush (dense 2 GiB) | {dense_ratio:.2f} x | {verdict(dense_ratio <= 1.2)} |",
    ]
    return targets, lines


def node_lines(figures):
    """The part's rows of the targets' table, and its own section."""
    starts, peaks = figures["starts"], figures["peaks"]
    ratio = starts["settings"] / starts["node -e 0"]
    extra = (peaks["settings"] - peaks["node -e 0"]) / 1024
    lines = [
        "## The Node.js build",
        "",
        f"Node.js {figures['version']}; the settings run (`node velmora-randomizer.cjs --preset wild --seed S "
        f"--no-log GAME.PAC`, sparse 256 MiB archive) beside `node -e 0`, {RUNS} interleaved rounds, medians, "
        f"flushes free; peak RSS of the whole process (/usr/bin/time, median of {PEAK_RUNS}).",
        "",
        "| | wall time | peak RSS |",
        "|---|---|---|",
        f"| `node -e 0` | {ms(starts['node -e 0'])} | {mib(peaks['node -e 0'])} |",
        f"| settings run | {ms(starts['settings'])} | {mib(peaks['settings'])} |",
        "",
    ]
    targets = [
        f"| Node.js settings run <= 2 x `node -e 0` | {ratio:.2f} x | {verdict(ratio <= 2)} |",
        f"| Node.js settings run's peak <= `node -e 0`'s + 24 MiB | +{extra:.1f} MiB | {verdict(extra <= 24)} |",
    ]
    return targets, lines


def page_lines(figures):
    """The part's rows of the targets' table, and its own section."""
    tool, empty = figures["page"], figures["empty"]
    lines = [
        "## The web page",
        "",
        f"Chromium {figures['chromium']}, headless, a fresh browser per load ({figures['rounds']} rounds, medians; "
        "the layout shift the largest), both pages served over HTTP from 127.0.0.1. Usable: loaded, painted (first "
        "contentful paint) and, for the tool's page, its form ready (`body[data-ready]`), from the navigation's "
        "start. Layout shift: the sum of the `layout-shift` entries (PerformanceObserver) up to a second after; "
        f"desktop {figures['desktop']}, phone {figures['phone']}. Renderer memory: the resident set of the renderer "
        "process the page runs in (with its worker and the WebAssembly), a second after usable (at rest), and its "
        "peak after a wild run on a sparse 256 MiB archive through the downloads, click to result.",
        "",
        "| | size | usable | layout shift (desktop) | (phone) | renderer at rest | renderer peak |",
        "|---|---|---|---|---|---|---|",
        f"| empty page | {empty['bytes']:,} bytes | {empty['usable']:.0f} ms | {empty['shift']:.3f} | "
        f"{empty['phoneShift']:.3f} | {empty['rest']:.1f} MiB | {empty['peak']:.1f} MiB (at rest) |",
        f"| the tool's page | {tool['bytes']:,} bytes | {tool['usable']:.0f} ms | {tool['shift']:.3f} | "
        f"{tool['phoneShift']:.3f} | {tool['rest']:.1f} MiB | {tool['peak']:.1f} MiB (run, {tool['run']:.2f} s) |",
        "",
    ]
    usable = tool["usable"] / empty["usable"]
    shift = max(tool["shift"], tool["phoneShift"])
    rest, peak = tool["rest"] - empty["rest"], tool["peak"] - empty["peak"]
    targets = [
        f"| page size <= 900 KB (900,000 bytes) | {tool['bytes']:,} bytes | {verdict(tool['bytes'] <= 900_000)} |",
        f"| page usable <= 2 x an empty page's load | {usable:.2f} x | {verdict(usable <= 2)} |",
        f"| page layout shift < 0.1 (desktop and phone) | {shift:.3f} | {verdict(shift < 0.1)} |",
        f"| renderer at rest <= empty page's + 25 MiB | +{rest:.1f} MiB | {verdict(rest <= 25)} |",
        f"| renderer peak of a run (downloads) <= empty page's + 50 MiB | +{peak:.1f} MiB | {verdict(peak <= 50)} |",
    ]
    return targets, lines


PARTS = {"native": (native_part, native_lines), "node": (node_part, node_lines), "page": (page_part, page_lines)}


def check_free_flushes():
    """A library the loader cannot preload is only warned about: the runs
    would flush for real and look slower than they are."""
    warning = subprocess.run(["/bin/true"], env=FREE_FLUSHES, stderr=subprocess.PIPE, text=True).stderr
    if warning:
        sys.exit(f"eatmydata's library cannot be preloaded (bash tools/install_deps.sh bench): {warning.strip()}")


def main(parts):
    check_free_flushes()
    work = tempfile.mkdtemp(prefix="velmora-bench-", dir=os.environ.get("BENCH_DIR"))
    started, load_before = time.perf_counter(), os.getloadavg()[0]
    try:
        figures = {part: PARTS[part][0](work) for part in parts}
    finally:
        shutil.rmtree(work, ignore_errors=True)
    targets, body = [], []
    for part in parts:
        rows, section = PARTS[part][1](figures[part])
        targets += rows
        body += section
    lines = [
        "# Benchmark results",
        "",
        f"Date: {datetime.date.today().isoformat()}. Machine: {platform.platform()}, {os.cpu_count()} cores, "
        f"load average {load_before:.1f} at the start and {os.getloadavg()[0]:.1f} at the end, Python "
        f"{platform.python_version()}. Whole-process figures; command: `bash bench/run.sh` (measuring took "
        f"{time.perf_counter() - started:.0f} s).",
        "",
        "| Target | Measured | |",
        "|---|---|---|",
        *targets,
        "",
        *body,
    ]
    text = "\n".join(lines)
    print(text)
    if parts == list(PARTS):
        with open(os.path.join(ROOT, "bench", "results.md"), "w") as results:
            results.write(text)


if __name__ == "__main__":
    wanted = sys.argv[1:] or list(PARTS)
    unknown = [part for part in wanted if part not in PARTS]
    if unknown:
        sys.exit(f"no part named {', '.join(unknown)}; the parts: {', '.join(PARTS)}")
    main(wanted)
