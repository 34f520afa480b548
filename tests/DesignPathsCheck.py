#!/usr/bin/env python3
"""Checks that every file and folder docs/DESIGN.md names exists.

A name is a path when it stands in backticks and holds a slash or ends in a
source file's extension; every such path is written from the repository root.
A path without an extension names a file pair or a folder (`shared/RowReader`
stands for shared/RowReader.h and .cpp). Names holding a placeholder (`<`, `*`,
`...`) are patterns and are not looked up.

  DesignPathsCheck.py ROOT              exit 1 when a named path is missing
  DesignPathsCheck.py --self-test ROOT  shows the check finds a planted wrong path
"""
import os
import re
import sys

EXTENSIONS = (".cpp", ".h", ".py", ".sh", ".ui", ".md", ".cmake", ".txt", ".database", ".reg", ".tsv", ".env",
              ".in")
PAIR_EXTENSIONS = (".h", ".cpp")


def named_paths(text):
    for line_number, line in enumerate(text.splitlines(), 1):
        for name in re.findall(r"`([^`\s]+)`", line):
            if any(mark in name for mark in ("<", "*", "...", "://")):
                continue
            name = name.rstrip(",.;:")
            if name.startswith(".") and "/" not in name:
                continue  # an extension such as `.ui`, not a file
            if "/" in name or name.endswith(EXTENSIONS):
                yield line_number, name


def exists(root, name):
    path = os.path.join(root, name.rstrip("/"))
    if os.path.exists(path):
        return True
    return any(os.path.exists(path + extension) for extension in PAIR_EXTENSIONS)


def missing_paths(root, text):
    return [(line, name) for line, name in named_paths(text)
            if name.startswith("/") or name.startswith("~") or not exists(root, name)]


def check(root):
    with open(os.path.join(root, "docs", "DESIGN.md"), encoding="utf-8") as page:
        missing = missing_paths(root, page.read())
    for line, name in missing:
        print(f"docs/DESIGN.md:{line}: `{name}` is not a path from the repository root that exists")
    return 1 if missing else 0


def self_test(root):
    planted = ("The registry is `platform/Registry`, its test `tests/platform/RegistryTest.cpp`.\n"
               "The reader's page is `RowReaderPage.h` and the check `tests/NoSuchCheck.py`.\n"
               "Tests go in `tests/<folder>/<Unit>Test.cpp`.\n")
    found = [name for _, name in missing_paths(root, planted)]
    expected = ["RowReaderPage.h", "tests/NoSuchCheck.py"]
    if found != expected:
        print(f"self-test: expected {expected} refused, got {found}")
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--self-test":
        sys.exit(self_test(sys.argv[2]))
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(check(sys.argv[1]))
