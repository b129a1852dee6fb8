#!/usr/bin/env python3
"""Fails, naming the file and line, when a source of src/ includes a folder
of src/ above its own layer, or beside it at the same height.

The layers, lowest first: base < platform < game < files < run <
randomizers, report, settings < pass < console, web. A folder may include
itself and any folder of a lower height; the three folders of one height
(randomizers, report, settings) must not include each other, nor may the
two front ends (console, web)."""

import pathlib
import re
import sys

HEIGHTS = {
    "base": 0,
    "platform": 1,
    "game": 2,
    "files": 3,
    "run": 4,
    "randomizers": 5, "report": 5, "settings": 5,
    "pass": 6,
    "console": 7, "web": 7,
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"/]+)/')


def main(source_root):
    root = pathlib.Path(source_root)
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        folder = path.relative_to(root).parts[0]
        if folder not in HEIGHTS:
            faults.append(f"{path}: the folder {folder} has no place among the layers (tests/check_layers.py)")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match or match.group(1) == folder:
                continue
            included = match.group(1)
            if included not in HEIGHTS:
                faults.append(f"{path}:{number}: includes {included}/, which is no layer of src/")
            elif HEIGHTS[included] >= HEIGHTS[folder]:
                where = "beside" if HEIGHTS[included] == HEIGHTS[folder] else "above"
                faults.append(f"{path}:{number}: {folder}/ includes {included}/, a layer {where} it; "
                              "move the code down or the include out")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else "src"))
