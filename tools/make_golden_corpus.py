#!/usr/bin/env python3
"""Writes the golden corpus of v1 settings strings: tests/golden/corpus.tsv.

A settings string and a seed must give the same game in every later version.
This script records, once, what today's build gives for a few hundred of
them on the archive maker's archives; tests/golden_test.cpp replays every
line on each build. It refuses to write over an existing corpus: a v1 line
is never made again, and a later format version adds its cases to a new
file.

    python3 tools/make_golden_corpus.py BUILD_DIR [OUTPUT_DIR]

BUILD_DIR holds a native build (velmora-randomizer, velmora-make-archive);
OUTPUT_DIR is tests/golden unless given. Beside the corpus it writes
maker.tsv, the SHA-256 of each maker seed's table windows, which pins the
archives the corpus was made on.

The strings of settings inside their ranges are the tool's own: the settings
go into a settings file and the tool prints their string. Values beyond the
ranges cannot come out of the tool (a run prints its settings clamped), so
this script encodes those itself, in the format of
src/settings/settings_string.h; its encoder is checked against the tool's
string on every case in range, and a string beyond the ranges must run as
its clamped settings do.

Python 3 standard library only; everything is deterministic.
"""
import argparse
import decimal
import hashlib
import math
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

MAKER_SEEDS = [0, 1, 2, 3, 7, 42, 99, 1234, 2024, 65535, 123456789, 4294967295]
HEADER = ["settings_string", "seed_hex", "maker_seed", "check_code", "tables_sha256", "log_sha256"]

# The settings in the order of the settings file's list
# (src/run/setting_list.cpp), and their ranges (src/run/options.h).
AREA_KEYS = {
    "equipment": ["enabled", "shuffle", "multiplier", "weapon_variance", "shield_variance", "accessory_variance"],
    "magic": ["enabled", "shuffle", "multiplier", "offense_variance", "defense_variance", "field_variance"],
    "classes": ["enabled", "shuffle", "multiplier", "base_variance", "levelup_variance", "salary_variance",
                "capacity_variance"],
    "monsters": ["enabled", "shuffle", "multiplier", "variance"],
    "consumables": ["enabled", "shuffle"],
    "shops": ["enabled"],
    "drops": ["enabled"],
    "prices": ["enabled", "minimum", "variance"],
}
AREAS = list(AREA_KEYS)
MULTIPLIER_RANGE = {"equipment": (0.05, 2.0), "magic": (0.05, 2.0), "classes": (0.25, 3.0),
                    "monsters": (0.25, 3.0)}
VARIANCE_RANGE = (0.0, 1.0)
MINIMUM_RANGE = (2, 1000)


# --- settings -------------------------------------------------------------

def settings(exploits=False, **areas):
    """Settings as a settings file has them: every key, its defaults filled in."""
    s = {"exploits": exploits}
    for area, keys in AREA_KEYS.items():
        values = {}
        for key in keys:
            if key in ("enabled", "shuffle"):
                values[key] = False
            elif key == "multiplier":
                values[key] = 1.0
            elif key == "minimum":
                values[key] = 2
            else:
                values[key] = 0.0
        given = areas.pop(area, False)  # True, False or the values that differ
        if given is not False:
            values.update({} if given is True else given)
            values["enabled"] = True
        s[area] = values
    assert not areas, areas
    return s


def value_keys(area):
    return [key for key in AREA_KEYS[area] if key not in ("enabled", "shuffle")]


def clamp(value, low, high):
    # As src/game/draws.h: a nan is brought to the lowest end.
    if low <= value <= high:
        return value
    if value >= low and value > high:
        return high
    return low


def clamped(s):
    c = {"exploits": s["exploits"]}
    for area in AREAS:
        values = dict(s[area])
        if values["enabled"]:
            for key in value_keys(area):
                if key == "multiplier":
                    values[key] = clamp(values[key], *MULTIPLIER_RANGE[area])
                elif key == "minimum":
                    values[key] = clamp(values[key], *MINIMUM_RANGE)
                else:
                    values[key] = clamp(values[key], *VARIANCE_RANGE)
        c[area] = values
    return c


def same_value(a, b):
    return struct.pack("<d", a) == struct.pack("<d", b) if isinstance(a, float) else a == b


def in_range(s):
    c = clamped(s)
    return all(same_value(s[area][key], c[area][key]) for area in AREAS for key in value_keys(area))


def any_area_on(s):
    return any(s[area]["enabled"] for area in AREAS)


# --- the settings file ----------------------------------------------------

def toml_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    if math.isnan(value):
        return "nan"
    if math.isinf(value):
        return "inf" if value > 0 else "-inf"
    return repr(value)


def toml_text(s):
    lines = ["exploits = " + toml_value(s["exploits"])]
    for area in AREAS:
        lines.append("")
        lines.append("[" + area + "]")
        for key in AREA_KEYS[area]:
            lines.append(key + " = " + toml_value(s[area][key]))
    return "\n".join(lines) + "\n"


# --- the v1 settings string (src/settings/settings_string.h) --------------

BASE64URL = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
SHUFFLED = 8
EXPLOITS = 13
RAW_SIZE = 9


def zigzag(value):
    return (value << 1) if value >= 0 else ((~value) << 1) | 1


def varint(value):
    out = bytearray()
    while value >= 0x80:
        out.append((value & 0x7F) | 0x80)
        value >>= 7
    out.append(value)
    return bytes(out)


def digits_form(value):
    """|value| as the shortest digits that read back as it, and a power of ten."""
    _, digits, exponent = decimal.Decimal(repr(abs(value))).as_tuple()
    digits = list(digits)
    while len(digits) > 1 and digits[-1] == 0:
        digits.pop()
        exponent += 1
    number = int("".join(map(str, digits)))
    if number == 0:
        exponent = 0
    negative = math.copysign(1.0, value) < 0
    return varint(zigzag(exponent) << 2 | (1 if negative else 0)) + varint(number)


def raw_form(value):
    return varint(2) + struct.pack("<d", value)


def encode_decimal(value, raw=False):
    if raw or not math.isfinite(value):
        return raw_form(value)
    form = digits_form(value)
    return form if len(form) <= RAW_SIZE else raw_form(value)


def encode(s, raw=False):
    """The string of the settings as given, not clamped; with raw, every
    decimal as the double's bytes, which the format allows for any value."""
    on = {area: s[area]["enabled"] for area in AREAS}
    switches = 0
    for bit, area in enumerate(AREAS):
        if on[area]:
            switches |= 1 << bit
    for bit, area in enumerate(["equipment", "magic", "classes", "monsters"]):
        if on[area] and s[area]["shuffle"]:
            switches |= 1 << (SHUFFLED + bit)
    if on["consumables"] and on["prices"] and s["consumables"]["shuffle"]:
        switches |= 1 << (SHUFFLED + 4)
    if s["exploits"]:
        switches |= 1 << EXPLOITS
    payload = bytearray([switches & 0xFF, switches >> 8])
    for area in ["equipment", "magic", "classes", "monsters"]:
        if on[area]:
            for key in value_keys(area):
                payload += encode_decimal(s[area][key], raw)
    if on["prices"]:
        payload += varint(zigzag(s["prices"]["minimum"]) & (2**64 - 1))
        payload += encode_decimal(s["prices"]["variance"], raw)
    text, pending, bits = "", 0, 0
    for byte in payload:
        pending, bits = (pending << 8) | byte, bits + 8
        while bits >= 6:
            bits -= 6
            text += BASE64URL[(pending >> bits) & 0x3F]
        pending &= (1 << bits) - 1
    if bits:
        text += BASE64URL[(pending << (6 - bits)) & 0x3F]
    return "v1-" + text


# --- seeds ----------------------------------------------------------------

ASCII_SEEDS = [b"race42", b"a", b"0", b"Velmora", b"seed with spaces", b" leading and trailing ",
               b"-starts-with-a-dash", b"--", b"--help", b"tab\there", b"two\nlines", b'double"quote',
               b"single'quote", b"back\\slash\\", b"slash/in/the/name", b"$HOME `id` ;&|<>*?",
               b"1700000000.25", b"~!@#%^()_+={}[]:,.", b"x" * 200, b"UPPER lower 123"]
UTF8_SEEDS = [s.encode("utf-8") for s in [
    "café", "Ångström", "naïve crème brûlée", "e\u0301\u0301", "Zürich–München", "日本語", "竜の剣",
    "中文种子", "한국어 시드", "Ελληνικά", "Привет, мир", "עברית", "العربية", "🐉", "🐉🔥⚔️",
    "👨\u200d👩\u200d👧\u200d👦", "\u00a0no-break\u00a0", "\ufeffbom", "𝔘𝔫𝔦𝔠𝔬𝔡𝔢",
    "zero\u200bwidth", "\U0010ffff", "ｆｕｌｌｗｉｄｔｈ"]]
RAW_SEEDS = [b"\xff", b"\xfe\xff", b"\x80", b"abc\xc3", b"\xc3\x28", b"\xc0\xaf", b"\xed\xa0\x80",
             b"\xf4\x90\x80\x80", b"\xf8\x88\x80\x80\x80", b"caf\xe9", b"\xa0\xa1", b"\x7f\x80\x81",
             b"ok\xffok", b"\xe6\x97", b"\x01\x02\x03"] + [bytes(range(low, min(low + 64, 256)))
                                                        for low in (1, 65, 129, 193)]
SEEDS = ASCII_SEEDS + UTF8_SEEDS + RAW_SEEDS


def seed_cycle():
    """ASCII, UTF-8 and raw seeds in turn, round and round. The list's length
    (61) shares no factor with the number of archives, so that every archive
    gets seeds of every kind."""
    lists = [list(ASCII_SEEDS), list(UTF8_SEEDS), list(RAW_SEEDS)]
    interleaved = []
    while any(lists):
        for kind in lists:
            if kind:
                interleaved.append(kind.pop(0))
    assert math.gcd(len(interleaved), len(MAKER_SEEDS)) == 1
    while True:
        yield from interleaved


# --- the cases ------------------------------------------------------------

def case_list():
    """(settings or preset name, seed bytes, raw decimals) for every case."""
    seeds = seed_cycle()
    cases = []

    def add(s, count=1, raw=False):
        for _ in range(count):
            cases.append((s, next(seeds), raw))

    half = 0.5
    every = settings(equipment={"weapon_variance": half, "shield_variance": half, "accessory_variance": half},
                     magic={"offense_variance": half, "defense_variance": half, "field_variance": half},
                     classes={"base_variance": half, "levelup_variance": half, "salary_variance": half,
                              "capacity_variance": half},
                     monsters={"variance": half}, consumables=True, shops=True, drops=True,
                     prices={"variance": half})

    def every_with(**changes):
        s = {"exploits": every["exploits"], **{area: dict(every[area]) for area in AREAS}}
        for area, values in changes.items():
            if area == "exploits":
                s["exploits"] = values
            else:
                s[area].update(values)
        return s

    # The presets.
    for name in ["gentle", "wild", "shops-and-drops"]:
        add(name, 8)

    # Every area alone: as it comes (stats kept as they are), varied, drawn
    # afresh. Prices count only with the areas that have prices.
    for area in AREAS:
        add(settings(**{area: True}))
    for area in ["equipment", "magic", "classes", "monsters"]:
        add(settings(**{area: {key: 0.5 for key in value_keys(area) if key.endswith("variance")}}), 2)
    add(settings(prices={"variance": 0.5}, consumables=True), 2)
    for area in ["equipment", "magic", "classes", "monsters"]:
        add(settings(**{area: {"shuffle": True, "multiplier": 1.5}}), 2)
    add(settings(consumables={"shuffle": True}, prices=True), 2)
    add(settings(consumables={"shuffle": True}), 1)  # no prices: the shuffle does not count

    # Every area at once.
    add(every, 6)
    add(every_with(equipment={"shuffle": True}, magic={"shuffle": True}, classes={"shuffle": True},
                   monsters={"shuffle": True}, consumables={"shuffle": True}), 4)
    add(every_with(exploits=True), 3)
    add(every, 2, raw=True)  # the same values as the double's bytes
    add(every_with(equipment={"multiplier": 2.0}, magic={"multiplier": 2.0}, classes={"multiplier": 3.0},
                   monsters={"multiplier": 3.0}), 2)

    # Multipliers at their ends and beyond them.
    beyond = [math.inf, -math.inf, math.nan, 0.0, -0.0, -1.0, 100.0, 1e308, 5e-324]
    for area, (low, high) in MULTIPLIER_RANGE.items():
        ends = [low, high, math.nextafter(low, 0.0), math.nextafter(high, math.inf), low * 10, high / 3]
        for value in ends + beyond:
            add(settings(**{area: {"multiplier": value, value_keys(area)[1]: 0.25}}, shops=True))

    # Variances at their ends and beyond them, one of each kind.
    variances = [0.0, 1.0, -0.0, 5e-324, 0.999999999, math.nextafter(1.0, 2.0), -0.5, 2.0, 1e300,
                 math.inf, -math.inf, math.nan]
    variance_keys = [("equipment", "weapon_variance"), ("equipment", "accessory_variance"),
                     ("magic", "field_variance"), ("classes", "capacity_variance"),
                     ("classes", "salary_variance"), ("monsters", "variance"), ("prices", "variance")]
    for area, key in variance_keys:
        # The area's other values away from their defaults, so that every
        # case changes the tables.
        varied = {other: 0.3 for other in value_keys(area) if other.endswith("variance")}
        varied["multiplier" if area != "prices" else "minimum"] = 1.25 if area != "prices" else 7
        others = {"consumables": True, "equipment": {"weapon_variance": 0.3}} if area == "prices" else {}
        for value in variances:
            add(settings(**{**others, area: {**varied, key: value}}))
    for value in [0.0, 1.0, 3.5, math.nan]:
        add(every_with(**{area: {key: value for key in value_keys(area) if key.endswith("variance")}
                          for area in ["equipment", "magic", "classes", "monsters", "prices"]}))

    # Exploits on and off where they count (shops, drops) and where they do not.
    for areas in [{"shops": True}, {"drops": True}, {"shops": True, "drops": True},
                  {"equipment": {"weapon_variance": 0.4}, "consumables": True}]:
        for exploits in (False, True):
            add(settings(exploits=exploits, **areas), 2)

    # The price floor and variance, with and without the consumables and shops.
    for minimum in [2, 3, 10, 999, 1000, 1, 0, -1, -1000, 1001, 100000, 2**63 - 1, -2**63]:
        add(settings(prices={"minimum": minimum, "variance": 0.3}, consumables=True, shops=True))
    for minimum, variance in [(2, 1.0), (1000, 1.0), (500, 0.0), (50, 0.75)]:
        add(settings(prices={"minimum": minimum, "variance": variance}, consumables={"shuffle": True}))
        add(settings(prices={"minimum": minimum, "variance": variance}, equipment={"weapon_variance": 0.2},
                     magic={"offense_variance": 0.2}))

    # Mixtures drawn by a fixed generator, up to the corpus' size.
    rng = random.Random(1601)
    while len(cases) < 372:
        areas = {}
        for area in AREAS:
            if rng.random() < 0.45:
                values = {}
                for key in AREA_KEYS[area]:
                    if key == "shuffle":
                        values[key] = rng.random() < 0.3
                    elif key == "multiplier":
                        low, high = MULTIPLIER_RANGE[area]
                        values[key] = round(rng.uniform(low, high), rng.choice([1, 2, 3, 17]))
                    elif key == "minimum":
                        values[key] = rng.choice([2, rng.randint(2, 1000), rng.randint(-50, 2000)])
                    elif key != "enabled":
                        values[key] = rng.choice([0.0, 1.0, round(rng.random(), rng.choice([1, 2, 6])),
                                                  rng.random(), rng.uniform(-0.5, 1.5)])
                areas[area] = values
        if not areas:
            continue
        add(settings(exploits=rng.random() < 0.3, **areas))
    return cases


# --- running the tool -----------------------------------------------------

def table_stretch():
    """The lowest table offset and the highest table end, from
    src/game/table_directory.h, and the windows in directory order."""
    with open(os.path.join(ROOT, "src", "data", "table_directory.h"), encoding="utf-8") as f:
        text = f.read()
    offsets = {name: int(value) for name, value in
               re.findall(r"std::int64_t (\w+_TABLE) = (\d+);", text)}
    windows = [(offsets[name], int(length)) for name, length in
               re.findall(r'\{"[^"]+", (\w+_TABLE), (\d+)\}', text)]
    end = re.search(r"ARCHIVE_END_OF_TABLES = (\w+_TABLE) \+ (\d+);", text)
    assert len(windows) == 18, "table_directory.h: expected 18 windows"
    low = min(offset for offset, _ in windows)
    high = max(offset + length for offset, length in windows)
    assert high == offsets[end.group(1)] + int(end.group(2)), "the highest table end is ARCHIVE_END_OF_TABLES"
    return low, high, windows


class Tool:
    def __init__(self, build):
        self.tool = os.path.join(build, "velmora-randomizer")
        self.maker = os.path.join(build, "velmora-make-archive")
        for program in (self.tool, self.maker):
            if not os.access(program, os.X_OK):
                sys.exit(f"error: no {program}; build the native tool first (cmake --build {build})")
        self.low, self.high, self.windows = table_stretch()

    def make_archive(self, folder, maker_seed):
        path = os.path.join(folder, "GAME.PAC")
        subprocess.run([self.maker, path, "--seed", str(maker_seed)], check=True)
        return path

    def run(self, folder, arguments):
        done = subprocess.run([self.tool, "GAME.PAC"] + arguments, cwd=folder, capture_output=True)
        if done.returncode != 0 or done.stderr:
            sys.exit(f"error: velmora-randomizer {arguments!r} in {folder} ended with status "
                     f"{done.returncode}: {done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode("utf-8", errors="surrogateescape")

    @staticmethod
    def printed(out, what):
        lines = [line for line in out.split("\n") if line.startswith(what + ": ")]
        assert lines, f"the run printed no {what} line"
        return lines[-1][len(what) + 2:]

    def string_of(self, folder, s):
        """The tool's own string for settings in a settings file (or a preset)."""
        if isinstance(s, str):
            source = ["--preset", s]
        else:
            path = os.path.join(folder, "settings.toml")
            with open(path, "w", encoding="utf-8") as f:
                f.write(toml_text(s))
            source = ["--settings", path]
        out = self.run(folder, source + ["--seed", "x", "--print-settings", "--dry-run", "--no-log"])
        return self.printed(out, "Settings")

    def row(self, folder, settings_string, seed, maker_seed):
        """The case as the corpus holds it, from one run on the archive in folder."""
        out = self.run(folder, ["--settings-string", settings_string, "--seed", seed])
        logs = [name for name in os.listdir(os.fsencode(folder)) if name.startswith(b"VelmoraWii_")]
        assert len(logs) == 1, f"expected one change log in {folder}, found {logs}"
        log_path = os.path.join(os.fsencode(folder), logs[0])
        with open(log_path, "rb") as f:
            log = f.read()
        os.remove(log_path)
        with open(os.path.join(folder, "GAME.PAC"), "rb") as f:
            f.seek(self.low)
            tables = f.read(self.high - self.low)
        assert len(tables) == self.high - self.low
        return [settings_string, seed.hex(), str(maker_seed), self.printed(out, "Check"),
                hashlib.sha256(tables).hexdigest(), hashlib.sha256(log).hexdigest()]

    def windows_digest(self, archive):
        digest = hashlib.sha256()
        with open(archive, "rb") as f:
            for offset, length in self.windows:
                f.seek(offset)
                digest.update(f.read(length))
        return digest.hexdigest()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", help="a native build folder")
    parser.add_argument("output", nargs="?", default=os.path.join(ROOT, "tests", "golden"))
    args = parser.parse_args()
    corpus_path = os.path.join(args.output, "corpus.tsv")
    maker_path = os.path.join(args.output, "maker.tsv")
    for path in (corpus_path, maker_path):
        if os.path.exists(path):
            sys.exit(f"error: {path} exists; the corpus is made once and never again: "
                     "add the cases of a new settings-string format to a new file")
    tool = Tool(os.path.abspath(args.build))

    cases = case_list()
    rows = []
    with tempfile.TemporaryDirectory(prefix="velmora-golden-") as scratch:
        folders = {}
        makers = []
        for maker_seed in MAKER_SEEDS:
            folders[maker_seed] = os.path.join(scratch, str(maker_seed))
            os.mkdir(folders[maker_seed])
            archive = tool.make_archive(folders[maker_seed], maker_seed)
            makers.append([str(maker_seed), tool.windows_digest(archive)])
        settings_folder = folders[MAKER_SEEDS[0]]

        for index, (s, seed, raw) in enumerate(cases):
            maker_seed = MAKER_SEEDS[index % len(MAKER_SEEDS)]
            folder = folders[maker_seed]
            same_as = None
            if isinstance(s, str):
                string = tool.string_of(settings_folder, s)
            else:
                assert any_area_on(s)
                string = encode(s, raw)
                if in_range(s) and not raw:
                    made = tool.string_of(settings_folder, s)
                    assert made == string, f"the tool's string {made} is not {string} for {s}"
                else:
                    # The run must equal that of its settings brought into range.
                    same_as = tool.string_of(settings_folder, s)
                    assert same_as == encode(clamped(s)), f"{same_as} for {s}"
                    assert same_as != string
            row = tool.row(folder, string, seed, maker_seed)
            if same_as is not None:
                other = tool.row(folder, same_as, seed, maker_seed)
                assert other[3:] == row[3:], f"{string} runs unlike {same_as}"
            rows.append(row)

        # Every run started again from the original tables: a fresh archive
        # gives the same row for the last cases of each archive.
        for maker_seed in MAKER_SEEDS:
            for row in [r for r in rows if r[2] == str(maker_seed)][-2:]:
                fresh = os.path.join(scratch, "fresh")
                os.mkdir(fresh)
                tool.make_archive(fresh, maker_seed)
                again = tool.row(fresh, row[0], bytes.fromhex(row[1]), maker_seed)
                assert again == row, f"a fresh archive gives {again}, not {row}"
                shutil.rmtree(fresh)

    assert len({(row[0], row[1], row[2]) for row in rows}) == len(rows), "a case twice"
    os.makedirs(args.output, exist_ok=True)
    for path, header, lines in [(maker_path, ["maker_seed", "windows_sha256"], makers),
                                (corpus_path, HEADER, rows)]:
        with open(path, "x", encoding="utf-8", newline="\n") as f:
            for line in [header] + lines:
                f.write("\t".join(line) + "\n")
    print(f"wrote {len(rows)} cases to {corpus_path} and {len(makers)} archives to {maker_path}")


if __name__ == "__main__":
    main()
