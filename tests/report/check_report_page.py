"""Checks report.html against the change log of the same run.

    check_report_page.py FOLDER

FOLDER holds report.html, change_log.txt and expected_svg_count (the report
fixture writes them). The page is parsed with html.parser and must:
- be valid UTF-8, declare it, and have its elements properly nested;
- load nothing from elsewhere (no external script, style, image or link);
- show the log's seed, escaped, in its header;
- have one table per table of the log, in log order under the same areas,
  with one body row per record of the log, showing its id and name, and for
  each value "old → new" with the change and the colour class it calls for,
  an id with its name where the log's tables name it ("27 Gale Axe"), and
  one that they do not name as what it is ("field magic 91", "item 0 (table
  131)");
- show each shop's stock as two lists, before and after, one id and name a
  line;
- draw the charts the log calls for, each an <svg> with a <title>.
"""

import decimal
import html.parser
import pathlib
import re
import sys

from change_log import decode, expected_charts, is_identifier, read_change_log, seed_of

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def shown(text):
    """Text as the page shows it: control characters as \\xNN of their bytes."""
    return "".join("".join("\\x%02x" % b for b in c.encode("utf-8"))
                   if ord(c) < 0x20 or 0x7F <= ord(c) <= 0x9F else c for c in text)


def change(before, after):
    """The change a cell shows, from the log's texts: exact decimal arithmetic
    keeps as many fraction digits as the two values have."""
    difference = decimal.Decimal(after) - decimal.Decimal(before)
    if difference == 0:
        return "\u00b10"
    return ("+" if difference > 0 else "\u2212") + str(abs(difference))


def direction(label, before, after):
    old, new = decimal.Decimal(before), decimal.Decimal(after)
    if is_identifier(label):
        return "same" if old == new else "changed"
    return "up" if new > old else "down" if new < old else "same"


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.tables = []
        self.svgs = []  # the names of the elements directly inside each <svg>
        self.charset = False
        self.external = []
        self.header_facts = {}
        self._term = None
        self._text = None  # where text goes: a list, or None
        self._cell = None
        self._in_delta = False
        self._in_body = False

    def handle_starttag(self, tag, attrs):
        self._start(tag, dict(attrs))
        if tag not in VOID:
            self.open.append(tag)

    def handle_startendtag(self, tag, attrs):
        # <rect .../> and the like in SVG: opened and closed at once.
        self._start(tag, dict(attrs))

    def _start(self, tag, attrs):
        if tag == "meta" and attrs.get("charset", "").lower() == "utf-8":
            self.charset = True
        for name in ("src", "href"):
            if name in attrs and not attrs[name].startswith("#"):
                self.external.append((tag, name, attrs[name]))
        if tag == "link" or (tag == "script" and "src" in attrs):
            self.external.append((tag, attrs))
        if self.open and self.open[-1] == "svg":
            self.svgs[-1].append(tag)
        if tag == "svg":
            self.svgs.append([])
        if tag == "table" and "changes" in attrs.get("class", "").split():
            self.tables.append({"area": attrs.get("data-area"), "table": attrs.get("data-table"),
                                "columns": [], "rows": []})
        elif tag == "tbody":
            self._in_body = True
        elif tag == "tr" and self._in_body:
            self.tables[-1]["rows"].append([])
        elif tag in ("th", "td") and self.tables:
            self._cell = {"class": attrs.get("class", ""), "text": [], "delta": [],
                          "new": attrs.get("data-new"), "items": []}
        elif tag == "li" and self._cell is not None:
            self._cell["items"].append({"class": attrs.get("class", ""), "text": ""})
        elif tag == "span" and self._cell is not None and attrs.get("class") == "delta":
            self._in_delta = True
        elif tag in ("dt", "dd"):
            self._text = []

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            fail("</%s> closes <%s> (open: %s)" % (tag, self.open[-1] if self.open else "nothing",
                                                   " ".join(self.open[-6:])))
        self.open.pop()
        if tag == "tbody":
            self._in_body = False
        elif tag == "span":
            self._in_delta = False
        elif tag in ("th", "td") and self._cell is not None:
            cell = {"class": self._cell["class"], "text": "".join(self._cell["text"]).strip(),
                    "delta": "".join(self._cell["delta"]), "new": self._cell["new"],
                    "items": self._cell["items"]}
            if tag == "th":
                self.tables[-1]["columns"].append(cell["text"])
            elif self._in_body:
                self.tables[-1]["rows"][-1].append(cell)
            self._cell = None
        elif tag == "dt":
            self._term = "".join(self._text)
            self._text = None
        elif tag == "dd":
            self.header_facts[self._term] = "".join(self._text)
            self._text = None

    def handle_data(self, data):
        if self._cell is not None:
            (self._cell["delta"] if self._in_delta else self._cell["text"]).append(data)
            if self._cell["items"] and "li" in self.open:
                self._cell["items"][-1]["text"] += data
        if self._text is not None:
            self._text.append(data)


def named(number, name):
    return number + " " + name if name else number


# A shop's kind of stock -> what one of its ids is.
ONE_OF_STOCK = {"Weapons": "weapon", "Shields": "shield", "Items": "item", "Field Magic": "field magic",
                "Offense Magic": "offense magic", "Defense Magic": "defense magic"}

# How many ids the page showed without a name, by what they are.
unnamed = {"stock": 0, "items": 0}


def stock_text(number, name, kind):
    """A slot's id with its name, or, where no table names it, as what it is:
    "field magic 91"."""
    if name:
        return number + " " + name
    unnamed["stock"] += 1
    return ONE_OF_STOCK[kind] + " " + number


def item_text(number, name, table, table_name):
    """An item with its item table: "46 Iron Lance (1 Weapons)", or
    "item 0 (table 131)" for a table that nothing names."""
    if table_name:
        return "%s (%s)" % (named(number, name), named(table, table_name))
    unnamed["items"] += 1
    return "item %s (table %s)" % (number, table)


def check_shop_table(table, records, where):
    if table["columns"] != ["Shop", "Stock", "Before", "After"]:
        fail("%s: columns %r" % (where, table["columns"]))
    for row, record in zip(table["rows"], records):
        at = "%s shop %s %s" % (where, record["id"], record["name"])
        if [cell["text"] for cell in row[:2]] != [record["id"], record["name"]]:
            fail("%s: shop and stock cells %r" % (at, [cell["text"] for cell in row[:2]]))
        kind = record["name"]
        before = [stock_text(old, names[0], kind) for (_, old, _), names in zip(record["values"], record["names"])]
        after = [stock_text(new, names[1], kind) for (_, _, new), names in zip(record["values"], record["names"])]
        changed = ["changed" if old != new else "" for _, old, new in record["values"]]
        if [item["text"] for item in row[2]["items"]] != before or any(item["class"] for item in row[2]["items"]):
            fail("%s: stock before %r, wanted %r" % (at, row[2]["items"], before))
        if [(item["text"], item["class"]) for item in row[3]["items"]] != list(zip(after, changed)):
            fail("%s: stock after %r, wanted %r" % (at, row[3]["items"], list(zip(after, changed))))


def check_table(table, logged):
    where = "%s / %s" % (logged["area"], logged["table"])
    records = logged["records"]
    if len(table["rows"]) != len(records):
        fail("%s: %d rows, the log has %d records" % (where, len(table["rows"]), len(records)))
    if logged["table"].endswith(" Shops"):
        return check_shop_table(table, records, where)
    has_names = any(record["name"] for record in records)
    keys = 2 if has_names else 1
    labels = table["columns"][keys:]
    shown_values = [cells_of(record) for record in records]
    wanted_labels = []
    for values in shown_values:
        wanted_labels += [label for label, _, _, _ in values if label not in wanted_labels]
    if logged["table"] != "Monster Drops" and labels != wanted_labels:
        fail("%s: columns %r, the log's labels %r" % (where, labels, wanted_labels))
    for row, record, values in zip(table["rows"], records, shown_values):
        at = "%s id %s" % (where, record["id"])
        if len(row) != keys + len(labels):
            fail("%s: %d cells under %d columns" % (at, len(row), keys + len(labels)))
        if row[0]["text"] != shown(record["id"]) or (has_names and row[1]["text"] != shown(record["name"])):
            fail("%s: id/name cells %r" % (at, [cell["text"] for cell in row[:keys]]))
        # Cells with values, in column order, against the log's values in
        # order (a monster drop logs its items without their slot numbers).
        filled = [(label, cell) for label, cell in zip(labels, row[keys:]) if cell["text"]]
        if len(filled) != len(values):
            fail("%s: %d filled cells, the log has %d values" % (at, len(filled), len(values)))
        for (label, cell), (logged_label, text, wanted_class, after) in zip(filled, values):
            if logged["table"] != "Monster Drops" and label != logged_label:
                fail("%s: %s under column %s" % (at, logged_label, label))
            wanted = (text[0], text[1], wanted_class, after)
            if (cell["text"], cell["delta"], cell["class"], cell["new"]) != wanted:
                fail("%s %s: cell %r, wanted %r" % (at, logged_label, cell, wanted))


def cells_of(record):
    """What the row of a record shows, value by value: (label, (text, change),
    colour class, new value). An item shows its item table in brackets, in
    its own cell, so the item tables have no cells of their own."""
    values = {label: (before, after, names) for (label, before, after), names in
              zip(record["values"], record["names"])}
    cells = []
    for (label, before, after), names in zip(record["values"], record["names"]):
        if label.startswith("Item ") and label.endswith(" Table"):
            continue
        if label.startswith("Item "):
            table_before, table_after, table_names = values[label + " Table"]
            text = "%s \u2192 %s" % (item_text(before, names[0], table_before, table_names[0]),
                                     item_text(after, names[1], table_after, table_names[1]))
            changed = before != after or table_before != table_after
            cells.append((label, (text, ""), "changed" if changed else "same", after))
            continue
        text = "%s \u2192 %s" % ((named(before, names[0]), named(after, names[1])) if names else (before, after))
        wanted_delta = "" if is_identifier(label) else change(before, after)
        cells.append((label, (text, wanted_delta), direction(label, before, after), after))
    return cells


def main(folder):
    folder = pathlib.Path(folder)
    try:
        text = (folder / "report.html").read_bytes().decode("utf-8")
    except UnicodeDecodeError as error:
        fail("report.html is not UTF-8: %s" % error)
    if re.search(r"[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]", text):
        fail("report.html holds a control character")
    log_bytes = (folder / "change_log.txt").read_bytes()
    log = read_change_log(log_bytes)

    page = Page()
    page.feed(text)
    page.close()
    if page.open:
        fail("elements left open: %s" % " ".join(page.open))
    if not page.charset:
        fail("no <meta charset=\"utf-8\">")
    if page.external:
        fail("the page loads from elsewhere: %r" % page.external)
    seed = shown(seed_of(decode(log_bytes)))
    if page.header_facts.get("Seed") != seed:
        fail("header seed %r, the log's %r" % (page.header_facts.get("Seed"), seed))
    if not re.fullmatch(r"[a-z]+(-[a-z]+){3}", page.header_facts.get("Check", "")):
        fail("header check code %r" % page.header_facts.get("Check"))

    if [(t["area"], t["table"]) for t in page.tables] != [(t["area"], t["table"]) for t in log]:
        fail("tables differ:\n  page %r\n  log  %r" % ([(t["area"], t["table"]) for t in page.tables],
                                                     [(t["area"], t["table"]) for t in log]))
    for table, logged in zip(page.tables, log):
        check_table(table, logged)

    charts = expected_charts(log)
    written = int((folder / "expected_svg_count").read_text())
    if not (len(page.svgs) == charts == written):
        fail("%d charts on the page; the log calls for %d, the fixture expects %d" % (
            len(page.svgs), charts, written))
    for children in page.svgs:
        if children[:2] != ["title", "desc"]:
            fail("a chart does not start with <title> and <desc>: %r" % children[:3])
    print("%d tables, %d rows and %d charts agree with the log; %d stock ids and %d items without a name"
          " say what they are" % (len(page.tables), sum(len(t["rows"]) for t in page.tables), len(page.svgs),
                                  unnamed["stock"], unnamed["items"]))


if __name__ == "__main__":
    main(sys.argv[1])
