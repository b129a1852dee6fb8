"""Reads a change log of velmora-randomizer back into tables of records.

The log is the tool's plain-text account of a run: a header, the settings
sections, then one section per game table under a banner, with an entry for
every record the run touched. read_change_log() gives, per table in log order,
its area, its name and its records, each with its id, its name and its values
as (label, before, after), the numbers kept as the log's own text. The labels
are the ones the report and the spoiler file use. Ids that stand for named
things (shop slots, dropped items, monster drops) get the names the log's own
tables give them, as the report and the spoiler file must show them. Anything in a table section
that is not understood is an error, so a change of the log's format shows up
here rather than as a silent mismatch.
"""

import re

# Banner title -> (area, table).
TABLES = {
    "WEAPON TABLE": ("Equipment", "Weapons"),
    "SHIELD TABLE": ("Equipment", "Shields"),
    "ACCESSORY TABLE": ("Equipment", "Accessories"),
    "OFFENSE MAGIC TABLE": ("Magic", "Offense Magic"),
    "DEFENSE MAGIC TABLE": ("Magic", "Defense Magic"),
    "FIELD MAGIC TABLE": ("Magic", "Field Magic"),
    "CLASS BASE STATS TABLE": ("Classes", "Class Base Stats"),
    "CLASS LEVEL-UP BONUS TABLE": ("Classes", "Class Level-Up Bonuses"),
    "CLASS SALARY TABLE": ("Classes", "Class Salaries"),
    "CLASS CAPACITY TABLE": ("Classes", "Class Capacities"),
    "MONSTER BASE STATS TABLE": ("Monsters", "Monsters"),
    "WEAPON SHOP TABLE": ("Shops", "Weapon Shops"),
    "ITEM SHOP TABLE": ("Shops", "Item Shops"),
    "MAGIC SHOP TABLE": ("Shops", "Magic Shops"),
    "LOOT SPACE DROP TABLE": ("Drops", "Loot Spaces"),
    "MONSTER DROP TABLE": ("Drops", "Monster Drops"),
    "CONSUMABLE TABLE": ("Consumables", "Consumables"),
    "GIFT TABLE": ("Consumables", "Gifts"),
}

# The stock line of a shop -> the kind of stock, which is the record's name.
STOCK_KINDS = {
    "Weapon": "Weapons",
    "Shield": "Shields",
    "Consume": "Items",
    "Field Magic": "Field Magic",
    "Offense Magic": "Offense Magic",
    "Defense Magic": "Defense Magic",
}

# A single [old, new] pair after a label -> the value's label.
PAIR_LINES = {
    "Price": "Price",
    "Potency": "Potency",
    "Salary": "Salary",
    "Consumable Item Capacity": "Items",
    "Field Magic Capacity": "Field Magic",
    "Experience": "Experience",
    "Gold": "Gold",
    "King's Gift Value": "Gift Value",
}

# The tables whose records name the ids that others refer to.
NAMING_TABLES = ["Weapons", "Shields", "Accessories", "Offense Magic", "Defense Magic", "Field Magic",
                 "Consumables", "Gifts", "Monsters"]

# Item table number -> the table that names its items.
ITEM_TABLES = {"1": "Weapons", "2": "Shields", "3": "Accessories", "5": "Consumables",
               "6": "Offense Magic", "7": "Defense Magic", "8": "Field Magic"}

# Kind of stock -> the table that names it, and what its shop ids add to the
# table's ids (magic shops number offense from 1, defense from 31, field from 56).
STOCK_NAMES = {"Weapons": ("Weapons", 0), "Shields": ("Shields", 0), "Items": ("Consumables", 0),
               "Field Magic": ("Field Magic", 55), "Offense Magic": ("Offense Magic", 0),
               "Defense Magic": ("Defense Magic", 30)}

BANNER = re.compile(r"^ *=+\n(.+)\n *=+\n\n", re.M)
NUMBER = r"-?[0-9][0-9.e+-]*|-?nan|-?inf"
PAIR = re.compile(r"\[(%s), (%s)\]" % (NUMBER, NUMBER))
RECORD_START = re.compile(r"^(?!Gender )[A-Za-z ]+ ID # ?(-?\d+)$")


class LogError(Exception):
    pass


def decode(data):
    """The log's bytes as text, as the report shows them before escaping."""
    return data.decode("utf-8", errors="replace")


def seed_of(text):
    match = re.search(r"^# Seed: (.*)$", text, re.M)
    if not match:
        raise LogError("the log has no seed line")
    return match.group(1)


def _pairs(text, line):
    pairs = PAIR.findall(text)
    if not pairs:
        raise LogError("no [old, new] pair in: " + line)
    return pairs


def _record(lines, table):
    record = {"id": None, "name": "", "values": []}
    values = record["values"]
    items = 0
    for line in lines:
        start = RECORD_START.match(line)
        if start and record["id"] is None:
            record["id"] = start.group(1)
            continue
        if line.startswith("Gender ID #") and record["id"] is not None:
            record["id"] += "/" + line[len("Gender ID #"):]
            continue
        if line.startswith("Consumable Type #"):
            kind = line[len("Consumable Type #"):]
            values.append(("Type", kind, kind))
            continue
        if line.startswith("Name: "):
            record["name"] = line[len("Name: "):]
            continue
        label, _, rest = line.partition(": ")
        if label in PAIR_LINES and rest:
            (before, after), = _pairs(rest, line)
            values.append((PAIR_LINES[label], before, after))
        elif label == "Stats":
            # [old, new] ATK / [old, new] DEF / ...
            for part in rest.split(" / "):
                pair, _, stat = part.rpartition(" ")
                (before, after), = _pairs(pair, line)
                values.append((stat, before, after))
        elif label == "Potential Salary Bonuses":
            (small_before, small_after), (big_before, big_after) = _pairs(rest, line)
            values.append(("Small Bonus", small_before, small_after))
            values.append(("Big Bonus", big_before, big_after))
        elif label.endswith(" ID Change") and label[: -len(" ID Change")] in STOCK_KINDS:
            kind = STOCK_KINDS[label[: -len(" ID Change")]]
            if record["name"] and record["name"] != kind:
                raise LogError("two kinds of stock in one run of slots: " + line)
            record["name"] = kind
            before, after = rest.split(" -> ")
            slot = sum(1 for value in values if value[0].startswith("Slot ")) + 1
            values.append(("Slot %d" % slot, before, after))
        elif label == "Loot ID Change":
            (old_id, old_table), (new_id, new_table) = _pairs(rest, line)
            items += 1
            values.append(("Item %d" % items, old_id, new_id))
            values.append(("Item %d Table" % items, old_table, new_table))
        elif label == "Drop Chances":
            (first_before, second_before), (first_after, second_after) = _pairs(rest, line)
            values.append(("Chance 1", first_before, first_after))
            values.append(("Chance 2", second_before, second_after))
        else:
            raise LogError("a line of the %s table that no reader knows: %r" % (table, line))
    return record


def _records(body, table):
    """The entries of one table section: blocks between empty lines, and a
    block split again wherever a record's id line starts one (a monster drop
    without chances has no empty line behind it)."""
    entries = []
    for block in body.split("\n\n"):
        lines = [line for line in block.split("\n") if line != ""]
        if not lines:
            continue
        current = []
        for line in lines:
            if RECORD_START.match(line) and current:
                entries.append(current)
                current = []
            current.append(line)
        entries.append(current)
    records = [_record(lines, table) for lines in entries]
    # Shops and loot spaces have no id line: shops count from 1 at each run of
    # the table's first kind of stock, loot spaces one by one.
    first_kind = records[0]["name"] if records else None
    number = 0
    for record in records:
        if record["id"] is not None:
            continue
        if table.endswith("Shops"):
            number += record["name"] == first_kind
        else:
            number += 1
        record["id"] = str(number)
    return records


def _add_names(tables):
    """Gives every record "names": per value (before_name, after_name), or
    None for a value that is no id of a named thing; and a monster drop the
    monster's name. Names come from the log's naming tables, which a run
    with every area on lists in full: the first record of an id names it."""
    names = {}
    for table in tables:
        if table["table"] in NAMING_TABLES:
            known = names.setdefault(table["table"], {})
            for record in table["records"]:
                known.setdefault(int(record["id"]), record["name"])
    name = lambda table, id: names.get(table, {}).get(int(id), "") if table else ""
    for table in tables:
        for record in table["records"]:
            if table["table"] == "Monster Drops":
                record["name"] = name("Monsters", record["id"])
            record["names"] = []
            item_tables = {label[:-len(" Table")]: (before, after)
                           for label, before, after in record["values"] if label.endswith(" Table")}
            for label, before, after in record["values"]:
                if label.startswith("Slot "):
                    kind, shift = STOCK_NAMES[record["name"]]
                    record["names"].append((name(kind, int(before) - shift), name(kind, int(after) - shift)))
                elif label.startswith("Item ") and label.endswith(" Table"):
                    record["names"].append((ITEM_TABLES.get(before, ""), ITEM_TABLES.get(after, "")))
                elif label.startswith("Item "):
                    old_table, new_table = item_tables[label]
                    record["names"].append((name(ITEM_TABLES.get(old_table), before),
                                            name(ITEM_TABLES.get(new_table), after)))
                else:
                    record["names"].append(None)
    return tables


def read_change_log(data):
    """[{"area", "table", "records"}] in log order, from the log's bytes."""
    text = decode(data)
    banners = list(BANNER.finditer(text))
    tables = []
    for index, banner in enumerate(banners):
        title = banner.group(1)
        if title not in TABLES:
            raise LogError("unknown table banner: %r" % title)
        end = banners[index + 1].start() if index + 1 < len(banners) else len(text)
        area, table = TABLES[title]
        tables.append({"area": area, "table": table, "records": _records(text[banner.end():end], table)})
    return _add_names(tables)


# Labels whose values are ids: they have no direction, only changed or not.
def is_identifier(label):
    return label.startswith("Slot ") or label.startswith("Item ") or label == "Type"


def expected_charts(tables):
    """The charts the report must draw: one per table with prices or stats,
    one per shop table, one where an item's table changed, one where drop
    chances were written."""
    charts = 0
    for table in tables:
        values = [value for record in table["records"] for value in record["values"]]
        charts += any(not is_identifier(label) and not label.startswith("Chance ") for label, _, _ in values)
        charts += any(label.startswith("Slot ") for label, _, _ in values)
        charts += any(label.startswith("Item ") and label.endswith(" Table") and before != after
                      for label, before, after in values)
        charts += any(label.startswith("Chance ") for label, _, _ in values)
    return charts
