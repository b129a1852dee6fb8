"""Checks that spoiler.json says what the change log says, number for number.

    check_spoiler_against_log.py FOLDER

FOLDER holds spoiler.json and change_log.txt of one run (the report fixture
writes them). The tables must come in the same order under the same areas,
with the same records, ids, names and values; every number must be the very
text the log shows (JSON numbers are read as text, not as floats).
"""

import json
import pathlib
import re
import sys

from change_log import decode, read_change_log, seed_of


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def renumbered(values):
    """A monster drop logs only its real items, without saying which of its
    two slots each is: number its items 1, 2... in order on both sides, after
    checking that the spoiler file's slot numbers only ever go up."""
    slots = []
    result = []
    for label, before, after in values:
        match = re.fullmatch(r"Item (\d+)( Table)?", label)
        if match:
            slot = int(match.group(1))
            if slot not in slots:
                if slots and slot <= slots[-1]:
                    fail("monster drop items out of order: %r" % (values,))
                slots.append(slot)
            label = "Item %d%s" % (slots.index(slot) + 1, match.group(2) or "")
        result.append((label, before, after))
    return result


def logged_settings(text, title):
    """The values of one settings section of the log, as text."""
    match = re.search(r"^\| %s SETTINGS  <\n\|-+>\n((?:.+\n)+)" % title, text, re.M)
    return [line.rpartition(": ")[2] for line in match.group(1).splitlines()] if match else []


def main(folder):
    folder = pathlib.Path(folder)
    log_bytes = (folder / "change_log.txt").read_bytes()
    log = read_change_log(log_bytes)
    spoiler = json.loads((folder / "spoiler.json").read_bytes().decode("utf-8"),
                         parse_int=str, parse_float=str)

    if spoiler["schema_version"] != "1" or spoiler["tool"] != "velmora-randomizer":
        fail("schema_version or tool: %r, %r" % (spoiler["schema_version"], spoiler["tool"]))
    if spoiler["seed"] != seed_of(decode(log_bytes)):
        fail("seed %r, the log's %r" % (spoiler["seed"], seed_of(decode(log_bytes))))
    if not spoiler["settings"] or not spoiler["version"]:
        fail("settings or version left empty")

    tables = [(area["area"], table) for area in spoiler["areas"] for table in area["tables"]]
    if [name for name, _ in tables] != [t["area"] for t in log] or \
       [t["table"] for _, t in tables] != [t["table"] for t in log]:
        fail("tables differ:\n  spoiler %r\n  log     %r" % (
            [(a, t["table"]) for a, t in tables], [(t["area"], t["table"]) for t in log]))
    areas = [area["area"] for area in spoiler["areas"]]
    if len(areas) != len(set(areas)):
        fail("an area appears twice: %r" % areas)

    numbers = named = 0
    for (area, table), logged in zip(tables, log):
        where = "%s / %s" % (area, table["table"])
        if len(table["records"]) != len(logged["records"]):
            fail("%s: %d records, the log has %d" % (where, len(table["records"]), len(logged["records"])))
        for index, (record, expected) in enumerate(zip(table["records"], logged["records"])):
            at = "%s record %d (id %s)" % (where, index + 1, expected["id"])
            if record["id"] != expected["id"] or record["name"] != expected["name"]:
                fail("%s: id/name %r/%r, the log has %r/%r" % (
                    at, record["id"], record["name"], expected["id"], expected["name"]))
            values = [(v["label"], v["before"], v["after"]) for v in record["values"]]
            wanted = expected["values"]
            if table["table"] == "Monster Drops":
                values, wanted = renumbered(values), renumbered(wanted)
            if values != wanted:
                fail("%s:\n  spoiler %r\n  log     %r" % (at, values, wanted))
            names = [(v["before_name"], v["after_name"]) if "before_name" in v else None for v in record["values"]]
            if names != expected["names"]:
                fail("%s: names\n  spoiler %r\n  log     %r" % (at, names, expected["names"]))
            named += sum(1 for pair in names if pair and all(pair))
            numbers += 2 * len(values)
    if numbers == 0 or named == 0:
        fail("the run changed nothing to compare, or named no id")
    readable = spoiler.get("readable_settings", {})
    if [key for key in readable if readable[key] is not False and readable[key] is not True] != \
            ["equipment", "magic", "classes", "monsters", "consumables", "shops", "drops", "prices"]:
        fail("readable_settings: %r" % readable)
    for area, title in [("prices", "PRICE"), ("equipment", "EQUIPMENT"), ("magic", "MAGIC"),
                        ("classes", "CLASS"), ("monsters", "MONSTER")]:
        logged = logged_settings(decode(log_bytes), title)
        shown = [str(value) for key, value in readable[area].items() if key not in ("enabled", "shuffle")]
        if readable[area]["enabled"] and sorted(shown) != sorted(logged):
            fail("readable_settings.%s %r, the log's settings %r" % (area, shown, logged))
    if not re.fullmatch(r"[a-z]+(-[a-z]+){3}", spoiler.get("check_code", "")):
        fail("check_code %r" % spoiler.get("check_code"))
    print("%d tables, %d records, %d numbers and %d names agree with the log" % (
        len(log), sum(len(t["records"]) for t in log), numbers, named))


if __name__ == "__main__":
    main(sys.argv[1])
