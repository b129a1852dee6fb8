#!/usr/bin/env python3
"""Writes the small seed corpus of the fuzz targets into fuzz/corpus/.

The pattern and run targets read their input as a stream of choices (see
window_builder.h), so seeds need no record bytes of their own: a fixed
pseudo-random stream already samples records from each table's pattern. The
answer seeds are answer lines at the edges of the grammar.
"""
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = 18


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def choices(rng, count):
    return bytes(rng.randrange(256) for _ in range(count))


def main():
    rng = random.Random(2024)

    answers = [b"1", b" -0012 ", b"+0", b"99999999999999999999999", b"1.5e-3", b".5",
               b"5.", b"-Infinity", b"nan", b"1e400", b"1,5", b"0x1"]
    for i, answer in enumerate(answers):
        write("answers_fuzz", "answer_%02d" % i, answer)

    # One window per table: the first byte picks the table.
    for table in range(TABLES):
        write("pattern_fuzz", "table_%02d" % table, bytes([table]) + choices(rng, 1000))

    # Every area at once, then each area alone; the second byte carries the
    # stat shuffles, exploits and the log switch.
    runs = [(0xFF, 0x00), (0xFF, 0x7F)] + [(1 << area, 0x3F) for area in range(7)]
    for i, (areas, flags) in enumerate(runs):
        write("run_fuzz", "run_%02d" % i, bytes([areas, flags]) + choices(rng, 1500))


if __name__ == "__main__":
    main()
