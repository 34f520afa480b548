#!/usr/bin/env python3
"""Checks that includes only point down the layers: platform knows no Orvane
code, shared knows no program, and so on. Prints each breach as
file:line: text and exits 1 when there is one.
    python3 tests/LayeringCheck.py <source dir>
    python3 tests/LayeringCheck.py --self-test   (the check finds planted breaches)
"""
import pathlib
import re
import sys
import tempfile

PROGRAMS = ["collector/", "loaders/", "reports/", "dbsetup/", "monitor/", "zip/"]
WINDOW_FOLDERS = ["reports/shell/", "reports/options/", "reports/users/", "reports/sites/",
                  "reports/costing/", "reports/reports/", "reports/scheduled/", "reports/backup/"]

# Each rule: the folder whose files are checked, the folders they may not
# include from, and why. A folder that does not exist is simply not checked.
RULES = [
    ("platform/", ["shared/"] + PROGRAMS, "platform/ knows no Orvane code"),
    ("platform/", ["platform/gui/"], "the platform core links no GUI library", ["platform/gui/"]),
    ("shared/", PROGRAMS, "shared/ serves every program and knows none"),
    ("zip/", ["shared/"] + [p for p in PROGRAMS if p != "zip/"],
     "the zip wrappers stand on the platform alone and know no program"),
    ("reports/common/", WINDOW_FOLDERS, "the reports tool's common floor knows no window"),
    ("loaders/importer/", ["loaders/processor/"], "the importer does not reach into the processor"),
    ("monitor/", [p for p in PROGRAMS if p != "monitor/"], "the monitor carries no other program's code"),
]

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".in"}


def check(source: pathlib.Path) -> list:
    breaches = []
    for rule in RULES:
        folder, forbidden, why = rule[0], rule[1], rule[2]
        skipped = rule[3] if len(rule) > 3 else []
        root = source / folder
        if not root.is_dir():
            continue
        for path in sorted(root.rglob("*")):
            if not path.is_file() or path.suffix not in SUFFIXES:
                continue
            relative = path.relative_to(source).as_posix()
            if any(relative.startswith(s) for s in skipped):
                continue
            lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
            for number, line in enumerate(lines, start=1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                if not any(included.startswith(f) for f in forbidden):
                    continue
                breaches.append(f"{relative}:{number}: {line.strip()}  ({why})")
    return breaches


# A tree with one file per case: (file, its include, the breach expected or None).
SELF_TEST_CASES = [
    ("platform/Registry.cpp", "shared/modReg.h", "platform/Registry.cpp:2:"),
    ("platform/gui/Forms.cpp", "reports/shell/Form1.h", "platform/gui/Forms.cpp:2:"),
    ("platform/Process.cpp", "platform/gui/Forms.h", "platform/Process.cpp:2:"),
    ("platform/gui/WindowedServices.cpp", "platform/gui/Forms.h", None),
    ("shared/Mail.cpp", "collector/Collector.h", "shared/Mail.cpp:2:"),
    ("shared/Database.h", "zip/Zip.h", "shared/Database.h:2:"),
    ("shared/Recordset.cpp", "platform/Ansi.h", None),
    ("reports/common/Header.cpp", "reports/options/Form20.h", "reports/common/Header.cpp:2:"),
    ("reports/common/Nav.cpp", "reports/common/Header.h", None),
    ("reports/shell/Form1.cpp", "reports/common/Header.h", None),
    ("loaders/importer/CsvImporter.cpp", "loaders/processor/Parser.h", "loaders/importer/CsvImporter.cpp:2:"),
    ("loaders/importer/CsvLine.cpp", "loaders/CallStore.h", None),
    ("collector/Collector.cpp", "shared/Database.h", None),
    ("zip/modVBZip.cpp", "reports/backup/Form10.h", "zip/modVBZip.cpp:2:"),
    ("zip/modVBUnzip.cpp", "shared/modReg.h", "zip/modVBUnzip.cpp:2:"),
    ("zip/modVBUnzip.h", "platform/MessageBox.h", None),
    ("dbsetup/DatabaseScript.cpp", "zip/modVBUnzip.h", None),
    ("monitor/Form2.cpp", "reports/common/Artwork.h", "monitor/Form2.cpp:2:"),
    ("monitor/Form1.cpp", "shared/Recordset.h", None),
]


def self_test() -> list:
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for file, included, _ in SELF_TEST_CASES:
            path = root / file
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(f'// {file}\n#include "{included}"\n')
        breaches = check(root)
        for file, included, expected in SELF_TEST_CASES:
            found = [b for b in breaches if b.startswith(file + ":")]
            if expected and not any(b.startswith(expected) for b in found):
                failures.append(f"not reported: {file} including {included}")
            if not expected and found:
                failures.append(f"reported wrongly: {found}")
    return failures


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        problems = self_test()
    else:
        problems = check(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "."))
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)
