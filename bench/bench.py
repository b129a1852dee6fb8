"""Times the tool on large synthetic archives; see bench/run.sh.

Wall time is the median of several runs; peak memory is the largest resident
set of the child as the kernel reports it (wait4's ru_maxrss). The page cache
is warm for every command alike: each archive is read once before timing.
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
RUNS = int(os.environ.get("BENCH_RUNS", "5"))
MIB = 1 << 20
SIZES = [256 * MIB, 2048 * MIB]

# Path, backup, then every area on with its shuffle, multiplier and
# variances, prices on, exploits on, a seed and the log.
def answers(backup):
    return "\n".join([
        "GAME.PAC", "1" if backup else "0",
        "1", "1", "1.5", "0.5", "0.5", "0.5",           # equipment
        "1", "1", "1.5", "0.5", "0.5", "0.5",           # magic
        "1", "1", "1.5", "0.5", "0.5", "0.5", "0.5",    # classes
        "1", "1", "1.5", "0.5",                         # monsters
        "1", "1", "1",                                  # consumables, shops, drops
        "1", "10", "0.5", "1",                          # prices
        "1", "bench", "1",                              # exploits, seed, log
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


def tool_run(folder, backup):
    settle(os.path.join(folder, "GAME.PAC.backup"))
    seconds, rss, code = timed([TOOL], folder, answers(backup))
    # A scripted run ends at the path question of the next pass: "end of input".
    if code != 1 or not any(name.startswith("VelmoraWii_") for name in os.listdir(folder)):
        sys.exit(f"the run in {folder} did not complete")
    return seconds, rss


def median_of(measure):
    results = [measure() for _ in range(RUNS)]
    return statistics.median(r[0] for r in results), max(r[1] for r in results)


def main():
    work = tempfile.mkdtemp(prefix="velmora-bench-", dir=os.environ.get("BENCH_DIR"))
    rows = {}
    try:
        for size in SIZES:
            folder = os.path.join(work, f"{size // MIB}")
            os.mkdir(folder)
            archive = os.path.join(folder, "GAME.PAC")
            subprocess.run([MAKER, archive, "--seed", "1", "--size", str(size), "--dense"],
                           check=True, stdout=subprocess.DEVNULL)
            read = lambda: timed(["cat", archive], folder)[:2]
            read()  # warm the page cache
            row = {"read": median_of(read)[0], "run": median_of(lambda: tool_run(folder, False))}
            if size == SIZES[-1]:
                copy = os.path.join(folder, "copy.PAC")
                def cp():
                    settle(copy)
                    return timed(["cp", archive, copy], folder)[:2]
                row["cp"] = median_of(cp)[0]
                row["backup"] = median_of(lambda: tool_run(folder, True))
            rows[size] = row
            shutil.rmtree(folder)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    small, large = rows[SIZES[0]], rows[SIZES[-1]]
    ratio_size = large["run"][0] / small["run"][0]
    ratio_read = large["run"][0] / large["read"]
    ratio_cp = large["backup"][0] / large["cp"]
    peak = max(small["run"][1], large["run"][1], large["backup"][1])
    verdict = lambda ok: "met" if ok else "MISSED"
    lines = [
        "# Benchmark results",
        "",
        f"Date: {datetime.date.today().isoformat()}. Machine: {platform.platform()}, "
        f"{os.cpu_count()} cores, Python {platform.python_version()}. Median of {RUNS} runs, "
        "warm page cache, archives from velmora-make-archive --dense. Command: `bash bench/run.sh`.",
        "",
        "| Archive | plain read (`cat`) | full run | full run peak RSS | `cp` | run with backup | backup peak RSS |",
        "|---|---|---|---|---|---|---|",
    ]
    for size, row in rows.items():
        cells = [f"{size // MIB} MiB", f"{row['read'] * 1000:.1f} ms",
                 f"{row['run'][0] * 1000:.1f} ms", f"{row['run'][1] / 1024:.1f} MiB"]
        if "cp" in row:
            cells += [f"{row['cp'] * 1000:.1f} ms", f"{row['backup'][0] * 1000:.1f} ms",
                      f"{row['backup'][1] / 1024:.1f} MiB"]
        else:
            cells += ["-", "-", "-"]
        lines.append("| " + " | ".join(cells) + " |")
    lines += [
        "",
        "| Target | Measured | |",
        "|---|---|---|",
        f"| full run, 2 GiB / 256 MiB <= 1.2 | {ratio_size:.2f} | {verdict(ratio_size <= 1.2)} |",
        f"| full run on 2 GiB <= 5% of its plain read | {ratio_read * 100:.2f}% | {verdict(ratio_read <= 0.05)} |",
        f"| peak memory <= 16 MiB | {peak / 1024:.1f} MiB | {verdict(peak <= 16 * 1024)} |",
        f"| run with backup <= 1.2 x `cp` (2 GiB) | {ratio_cp:.2f} | {verdict(ratio_cp <= 1.2)} |",
        "",
    ]
    text = "\n".join(lines)
    print(text)
    with open(os.path.join(ROOT, "bench", "results.md"), "w") as results:
        results.write(text)


if __name__ == "__main__":
    main()
