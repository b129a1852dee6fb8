"""Validates spoiler.json against docs/spoiler-schema.json.

    check_spoiler_schema.py SCHEMA SPOILER

The schema is checked as a schema first. Then, so that a schema which accepts
anything cannot pass, a few broken copies of the file must each be rejected.
Exits 77 (skipped) when Python has no jsonschema module.
"""

import copy
import json
import sys

try:
    import jsonschema
except ImportError:
    print("SKIP: no jsonschema module for %s (Debian: python3-jsonschema)" % sys.executable)
    sys.exit(77)


def trimmed(document):
    """The document with only two records of its first table that has any:
    small enough to copy and validate many times."""
    area = next(area for area in document["areas"] if any(table["records"] for table in area["tables"]))
    table = next(table for table in area["tables"] if table["records"])
    return dict(document, areas=[dict(area, tables=[dict(table, records=table["records"][:2])])])


def first_record(document):
    record = document["areas"][0]["tables"][0]["records"][0]
    if not record["values"]:
        raise SystemExit("FAIL: the first record has no values to break")
    return record


# What is wrong, and how to make it so.
BREAKS = [
    ("a newer schema_version", lambda d: d.update(schema_version=2)),
    ("schema_version as text", lambda d: d.update(schema_version="1")),
    ("another tool", lambda d: d.update(tool="another-tool")),
    ("an unknown top-level member", lambda d: d.update(extra=True)),
    ("no seed", lambda d: d.pop("seed")),
    ("a digest that is not hex", lambda d: d.update(tables_digest="not hex!")),
    ("a table without records", lambda d: d["areas"][0]["tables"][0].pop("records")),
    ("a record without id", lambda d: first_record(d).pop("id")),
    ("a value as text", lambda d: first_record(d)["values"][0].update(after="96")),
    ("a value with an unknown member", lambda d: first_record(d)["values"][0].update(change=-24)),
    ("a name of only one side", lambda d: first_record(d)["values"][0].update(before_name="Gale Axe")),
    ("a check code that is not four words", lambda d: d.update(check_code="amber-falcon")),
    ("a decimal setting as a number", lambda d: d["readable_settings"]["equipment"].update(multiplier=1.5)),
    ("an unknown setting", lambda d: d["readable_settings"]["shops"].update(shuffle=True, speed=2)),
    ("an area that is off with values", lambda d: d["readable_settings"]["magic"].update(
        enabled=False, multiplier="1.0")),
    ("no exploits setting", lambda d: d["readable_settings"].pop("exploits")),
]


def main(schema_path, spoiler_path):
    with open(schema_path, encoding="utf-8") as file:
        schema = json.load(file)
    with open(spoiler_path, encoding="utf-8") as file:
        document = json.load(file)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)

    errors = sorted(validator.iter_errors(document), key=lambda error: list(error.path))
    for error in errors[:10]:
        print("FAIL: %s at %s" % (error.message, "/".join(str(p) for p in error.path)))
    if errors:
        sys.exit(1)

    small = trimmed(document)
    if not validator.is_valid(small):
        print("FAIL: the trimmed copy to break is not valid to begin with")
        sys.exit(1)
    for what, change in BREAKS:
        broken = copy.deepcopy(small)
        change(broken)
        if validator.is_valid(broken):
            print("FAIL: the schema accepts a file with %s" % what)
            sys.exit(1)
    print("spoiler file valid under %s (%s); %d broken copies rejected" % (
        schema_path, validator_class.__name__, len(BREAKS)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
