"""Makes a patch with Dolphin's game entry and checks the entry.

    check_game_mod_descriptor.py SCHEMA TOOL MAKER

Runs the archive maker and the tool in a temporary folder, then checks the
descriptor against the schema (tests/riivolution/game-mod-descriptor.json, a
copy of Dolphin's), that its paths, taken from its own folder as Dolphin takes
them, reach the disc image, the XML and the patch folder, and that its option
is the XML's. So that a schema which accepts anything cannot pass, a few
broken copies must each be rejected. Exits 77 (skipped) without jsonschema.
"""

import copy
import glob
import json
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree

try:
    import jsonschema
except ImportError:
    print("SKIP: no jsonschema module for %s (Debian: python3-jsonschema)" % sys.executable)
    sys.exit(77)


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


BREAKS = [
    ("another type", lambda d: d.update(type="dolphin-game")),
    ("the version as text", lambda d: d.update(version="1")),
    ("no base file", lambda d: d.pop("base-file")),
    ("a patch without its xml", lambda d: d["riivolution"]["patches"][0].pop("xml")),
    ("a patch without its root", lambda d: d["riivolution"]["patches"][0].pop("root")),
    ("the choice as text", lambda d: d["riivolution"]["patches"][0]["options"][0].update(choice="1")),
    ("an option without a choice", lambda d: d["riivolution"]["patches"][0]["options"][0].pop("choice")),
]


def main(schema_path, tool, maker):
    with open(schema_path, encoding="utf-8") as file:
        schema = json.load(file)
    # Its $schema names itself, not a draft: draft 7, which its keywords are.
    validator_class = jsonschema.Draft7Validator
    validator_class.check_schema(schema)
    validator = validator_class(schema)

    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([maker, os.path.join(folder, "GAME.PAC")], check=True)
        image = os.path.join(folder, "images", "Velmora.rvz")
        os.mkdir(os.path.dirname(image))
        with open(image, "wb") as file:
            file.write(b"a disc image")
        subprocess.run([tool, "GAME.PAC", "--preset", "wild", "--seed", "entry", "--no-log", "--riivolution", "sd",
                        "--game-id", "ABCD01", "--disc-image", os.path.join("images", "Velmora.rvz")],
                       cwd=folder, check=True, stdout=subprocess.DEVNULL)
        sd = os.path.join(folder, "sd")
        found = glob.glob(os.path.join(sd, "velmora-*.json"))
        if len(found) != 1:
            fail("expected one descriptor in the patch folder, found %r" % found)
        with open(found[0], encoding="utf-8") as file:
            descriptor = json.load(file)

        errors = list(validator.iter_errors(descriptor))
        for error in errors[:10]:
            print("FAIL: %s at %s" % (error.message, "/".join(str(p) for p in error.path)))
        if errors:
            sys.exit(1)

        here = os.path.dirname(found[0])
        resolve = lambda path: os.path.normpath(os.path.join(here, path))
        if not os.path.samefile(resolve(descriptor["base-file"]), image):
            fail("base-file %r is not the disc image" % descriptor["base-file"])
        patches = descriptor["riivolution"]["patches"]
        if len(patches) != 1:
            fail("expected one patch")
        patch = patches[0]
        if not os.path.samefile(resolve(patch["root"]), sd):
            fail("root %r is not the patch folder" % patch["root"])
        xml = resolve(patch["xml"])
        if os.path.dirname(xml) != os.path.join(os.path.normpath(sd), "riivolution"):
            fail("xml %r is not in the patch folder's riivolution folder" % patch["xml"])
        wiidisc = ElementTree.parse(xml).getroot()
        option = patch["options"][0]
        sections = [s for s in wiidisc.iter("section") if s.get("name") == option["section-name"]]
        if len(sections) != 1:
            fail("no section %r in the XML" % option["section-name"])
        options = [o for o in sections[0].iter("option") if o.get("id") == option["option-id"]]
        if len(options) != 1 or option["choice"] != 1 or len(options[0].findall("choice")) != 1:
            fail("the option %r is not the XML's one option with one choice" % option["option-id"])
        if not descriptor.get("display-name", "").startswith("Velmora, randomized: "):
            fail("display-name %r" % descriptor.get("display-name"))

        for what, change in BREAKS:
            broken = copy.deepcopy(descriptor)
            change(broken)
            if validator.is_valid(broken):
                fail("the schema accepts a descriptor with %s" % what)
    print("game entry valid under %s and resolves to the image, the XML and the patch folder; %d broken copies "
          "rejected" % (schema_path, len(BREAKS)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3])
