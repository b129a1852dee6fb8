"""Times the tool on large synthetic archives; see bench/run.sh.

Wall time is the median of several runs; peak memory is the largest resident
set of the child. Every command is timed twice over: with a warm page cache
(the archive was just read, so a plain read is a memory copy) and, where the
kernel lets us drop the page cache (root), with a cold one, where a plain
read is the disk's speed: the I/O floor proper. The start of a process that
does nothing (/bin/true) is timed the same way, to show what of a run of a
few milliseconds is the machine's and not the tool's.

A save flushes what it writes to the disk (the journal, the archive, the
table record, their folder) so a crash cannot leave half a save. What that
costs is the difference between a run and the same run under eatmydata,
which turns every flush into nothing. A backup flushes its copy too, so it
is set against `cp` followed by a flush of the copy as well as a bare `cp`.

The Node.js build (build/web/velmora-randomizer.cjs, tools/build_web.sh) is
timed beside the native tool on sparse archives of 256 MiB and 4 GiB, warm
cache, with and without a backup; its peak memory is the whole node
process's. `bench.py --node-only` measures only that and puts its section
into results.md in place of the last one.
"""
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TOOL = os.path.join(ROOT, "build", "release", "velmora-randomizer")
MAKER = os.path.join(ROOT, "build", "release", "velmora-make-archive")
NODE_BUILD = os.path.join(ROOT, "build", "web", "velmora-randomizer.cjs")
NODE_HEADING = "## The Node.js build"
RUNS = int(os.environ.get("BENCH_RUNS", "11"))
MIB = 1 << 20
SIZES = [256 * MIB, 2048 * MIB]
NODE_SIZES = [256 * MIB, 4096 * MIB]

# Path, backup, then every area on with its shuffle, multiplier and
# variances, prices on, exploits on, a seed and the log. Every run takes a
# seed of its own: a run starts from the original tables, so the same seed
# twice would find the archive holding its result already and write nothing.
RUN_NUMBER = iter(range(1, 1 << 30))


def answers(backup):
    return "\n".join([
        "GAME.PAC", "1" if backup else "0",
        "1", "1", "1.5", "0.5", "0.5", "0.5",           # equipment
        "1", "1", "1.5", "0.5", "0.5", "0.5",           # magic
        "1", "1", "1.5", "0.5", "0.5", "0.5", "0.5",    # classes
        "1", "1", "1.5", "0.5",                         # monsters
        "1", "1", "1",                                  # consumables, shops, drops
        "1", "10", "0.5", "1",                          # prices
        "1", f"bench{next(RUN_NUMBER)}", "1",           # exploits, seed, log
    ]) + "\n"


def timed(argv, cwd, stdin_text=None):
    """Runs argv; returns (seconds, peak RSS in KiB, exit status).

    The peak memory comes from /usr/bin/time: the rusage of a child forked
    straight from Python would count Python's own pages from before the exec.
    """
    with tempfile.NamedTemporaryFile("r") as report:
        stdin = tempfile.TemporaryFile()
        stdin.write((stdin_text or "").encode())
        stdin.seek(0)
        start = time.perf_counter()
        code = subprocess.run(["/usr/bin/time", "-q", "-f", "%M", "-o", report.name] + argv,
                              cwd=cwd, stdin=stdin, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode
        seconds = time.perf_counter() - start
        return seconds, int(report.read().split()[-1]), code


def settle(*paths):
    """Removes earlier copies and lets the kernel write back dirty pages, so
    every copy starts from the same state and none pays for the one before."""
    for path in paths:
        if os.path.exists(path):
            os.remove(path)
    os.sync()


def drop_caches():
    """Empties the page cache; False where that is not allowed."""
    os.sync()
    try:
        with open("/proc/sys/vm/drop_caches", "w") as control:
            control.write("3\n")
        return True
    except OSError:
        return False


def tool_run(folder, backup, flushes=True, command=(TOOL,)):
    if backup:
        settle(os.path.join(folder, "GAME.PAC.backup"))
    argv = list(command) if flushes else ["eatmydata", *command]
    seconds, rss, code = timed(argv, folder, answers(backup))
    # A scripted run ends at the path question of the next pass: "end of input".
    if code != 1 or not any(name.startswith("VelmoraWii_") for name in os.listdir(folder)):
        sys.exit(f"the run in {folder} did not complete")
    return seconds, rss


def flush_time(folder):
    """The flushes of one full run as strace -T times them: (calls, seconds).
    strace slows the calls' entry and exit, not the flushes themselves."""
    with tempfile.NamedTemporaryFile("r") as trace:
        stdin = tempfile.TemporaryFile()
        stdin.write(answers(False).encode())
        stdin.seek(0)
        subprocess.run(["strace", "-qq", "-T", "-e", "trace=fsync,fdatasync", "-o", trace.name, TOOL],
                       cwd=folder, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        times = [float(line.rsplit("<", 1)[1].rstrip(">\n")) for line in trace if "<" in line]
    return len(times), sum(times)


def median_of(measure, cold=False):
    results = []
    for _ in range(RUNS):
        if cold:
            drop_caches()
        results.append(measure())
    return statistics.median(r[0] for r in results), max(r[1] for r in results)


def node_section():
    """The Node.js build beside the native tool: the lines of its section of
    results.md, or none when it is not built."""
    if not os.path.exists(NODE_BUILD):
        return []
    work = tempfile.mkdtemp(prefix="velmora-bench-", dir=os.environ.get("BENCH_DIR"))
    commands = {"native": (TOOL,), "Node.js": ("node", NODE_BUILD)}
    ms = lambda seconds: f"{seconds * 1000:.1f} ms"
    mib = lambda kib: f"{kib / 1024:.1f} MiB"
    version = subprocess.run(["node", "--version"], capture_output=True, text=True).stdout.strip()
    lines = [
        NODE_HEADING,
        "",
        f"Node.js {version}, sparse archives from velmora-make-archive (the tables and holes), warm cache, "
        f"median of {RUNS} runs; peak RSS of the whole process. A run with backup reads the whole archive. "
        "Command: `bash bench/run.sh`, or `python3 bench/bench.py --node-only` for this part alone.",
        "",
    ]
    try:
        node_start = median_of(lambda: timed(["node", "-e", "0"], work)[:2])
        lines += [f"Start of `node -e 0`, which does nothing: {ms(node_start[0])}, {mib(node_start[1])}.", "",
                  "| Archive | build | full run | peak RSS | run with backup | peak RSS |",
                  "|---|---|---|---|---|---|"]
        for size in NODE_SIZES:
            folder = os.path.join(work, f"{size // MIB}")
            os.mkdir(folder)
            subprocess.run([MAKER, os.path.join(folder, "GAME.PAC"), "--seed", "1", "--size", str(size)],
                           check=True, stdout=subprocess.DEVNULL)
            for name, command in commands.items():
                run = median_of(lambda: tool_run(folder, False, command=command))
                backup = median_of(lambda: tool_run(folder, True, command=command))
                lines.append(f"| {size // MIB} MiB | {name} | {ms(run[0])} | {mib(run[1])} | "
                             f"{ms(backup[0])} | {mib(backup[1])} |")
            shutil.rmtree(folder)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return lines + [""]


def node_only():
    """Measures the Node.js build alone and replaces its section of results.md."""
    path = os.path.join(ROOT, "bench", "results.md")
    with open(path) as results:
        text = results.read()
    kept = text.split(NODE_HEADING)[0].rstrip("\n")
    section = "\n".join(node_section())
    print(section)
    with open(path, "w") as results:
        results.write(kept + "\n\n" + section)


def main():
    work = tempfile.mkdtemp(prefix="velmora-bench-", dir=os.environ.get("BENCH_DIR"))
    rows = {}
    cold = drop_caches()
    start = median_of(lambda: timed(["/bin/true"], work)[:2])[0]
    try:
        for size in SIZES:
            folder = os.path.join(work, f"{size // MIB}")
            os.mkdir(folder)
            archive = os.path.join(folder, "GAME.PAC")
            subprocess.run([MAKER, archive, "--seed", "1", "--size", str(size), "--dense"],
                           check=True, stdout=subprocess.DEVNULL)
            read = lambda: timed(["cat", archive], folder)[:2]
            run = lambda: tool_run(folder, False)
            row = {}
            if cold:
                row["cold read"] = median_of(read, cold=True)[0]
                row["cold run"] = median_of(run, cold=True)
            read()  # warm the page cache
            row["read"] = median_of(read)[0]
            row["run"] = median_of(run)
            row["run without flushes"] = median_of(lambda: tool_run(folder, False, flushes=False))
            flushes = [flush_time(folder) for _ in range(RUNS)]
            row["flush calls"] = flushes[0][0]
            row["flush seconds"] = statistics.median(f[1] for f in flushes)
            if size == SIZES[-1]:
                copy = os.path.join(folder, "copy.PAC")
                def cp():
                    settle(copy)
                    return timed(["cp", archive, copy], folder)[:2]
                def cp_flushed():
                    settle(copy)
                    return timed(["sh", "-c", f"cp '{archive}' '{copy}' && sync '{copy}'"], folder)[:2]
                row["cp"] = median_of(cp)[0]
                row["cp and flush"] = median_of(cp_flushed)[0]
                row["backup"] = median_of(lambda: tool_run(folder, True))
                row["backup without flushes"] = median_of(lambda: tool_run(folder, True, flushes=False))
            rows[size] = row
            shutil.rmtree(folder)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    small, large = rows[SIZES[0]], rows[SIZES[-1]]
    ms = lambda seconds: f"{seconds * 1000:.1f} ms"
    mib = lambda kib: f"{kib / 1024:.1f} MiB"
    verdict = lambda ok: "met" if ok else "MISSED"
    peak = max(r[1] for row in rows.values() for key, r in row.items() if "run" in key or key == "backup")
    lines = [
        "# Benchmark results",
        "",
        f"Date: {datetime.date.today().isoformat()}. Machine: {platform.platform()}, "
        f"{os.cpu_count()} cores, Python {platform.python_version()}. Median of {RUNS} runs; "
        "archives from velmora-make-archive --dense. Command: `bash bench/run.sh`.",
        "",
        f"Start of a process that does nothing (`/bin/true`), timed the same way: {ms(start)}.",
        "",
        "| Archive | cache | plain read (`cat`) | full run | full run peak RSS |",
        "|---|---|---|---|---|",
    ]
    for size, row in rows.items():
        for cache, read_key, run_key in (("cold", "cold read", "cold run"), ("warm", "read", "run")):
            if read_key in row:
                lines.append(f"| {size // MIB} MiB | {cache} | {ms(row[read_key])} | "
                             f"{ms(row[run_key][0])} | {mib(row[run_key][1])} |")
    lines += [
        "",
        "What the flushes to the disk cost (warm cache): a full run, the same run under eatmydata "
        "(every flush a no-op), and the time spent in the flush calls themselves (strace -T).",
        "",
        "| Archive | full run | without flushes | flush calls | time in them |",
        "|---|---|---|---|---|",
    ]
    for size, row in rows.items():
        lines.append(f"| {size // MIB} MiB | {ms(row['run'][0])} | {ms(row['run without flushes'][0])} | "
                     f"{row['flush calls']} | {ms(row['flush seconds'])} |")
    lines += [
        "",
        "| 2 GiB, warm cache | `cp` | `cp` + flush | run with backup | without flushes | peak RSS |",
        "|---|---|---|---|---|---|",
        f"| | {ms(large['cp'])} | {ms(large['cp and flush'])} | {ms(large['backup'][0])} | "
        f"{ms(large['backup without flushes'][0])} | {mib(large['backup'][1])} |",
        "",
        "| Target | Measured | |",
        "|---|---|---|",
    ]
    for cache, read_key, run_key in (("cold", "cold read", "cold run"), ("warm", "read", "run")):
        if read_key not in large:
            continue
        size_ratio = large[run_key][0] / small[run_key][0]
        read_share = large[run_key][0] / large[read_key]
        lines += [
            f"| full run, 2 GiB / 256 MiB <= 1.2 ({cache} cache) | {size_ratio:.2f} | {verdict(size_ratio <= 1.2)} |",
            f"| full run on 2 GiB <= 5% of its plain read ({cache} cache) | {read_share * 100:.2f}% | {verdict(read_share <= 0.05)} |",
        ]
    copy_ratio = large["backup"][0] / large["cp and flush"]
    lines += [
        f"| peak memory <= 16 MiB | {mib(peak)} | {verdict(peak <= 16 * 1024)} |",
        f"| run with backup <= 1.2 x `cp` + flush (2 GiB) | {copy_ratio:.2f} | {verdict(copy_ratio <= 1.2)} |",
        "",
    ] + node_section()
    text = "\n".join(lines)
    print(text)
    with open(os.path.join(ROOT, "bench", "results.md"), "w") as results:
        results.write(text)


if __name__ == "__main__":
    node_only() if sys.argv[1:] == ["--node-only"] else main()
