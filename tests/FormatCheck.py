#!/usr/bin/env python3
"""Checks that the C++ sources are laid out as the root's .clang-format says.

  FormatCheck.py ROOT    exit 1 naming each file clang-format would change,
                         77 (skipped) where clang-format is not installed
"""
import concurrent.futures
import os
import shutil
import subprocess
import sys

FOLDERS = ("bench", "collector", "dbsetup", "loaders", "monitor", "platform", "reports", "shared", "tests", "zip")


def sources(root):
    for folder in FOLDERS:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            for name in sorted(files):
                if name.endswith((".cpp", ".h")):
                    yield os.path.join(directory, name)


def changed(tool, root, path):
    with open(path, "rb") as source:
        original = source.read()
    formatted = subprocess.run([tool, "--style=file", path], cwd=root, capture_output=True, check=True).stdout
    return formatted != original


def main(root):
    tool = shutil.which("clang-format")
    if not tool:
        print("clang-format is not installed")
        return 77
    paths = list(sources(root))
    with concurrent.futures.ThreadPoolExecutor() as pool:
        results = list(pool.map(lambda path: changed(tool, root, path), paths))
    unformatted = [os.path.relpath(path, root) for path, differs in zip(paths, results) if differs]
    for path in unformatted:
        print(f"{path}: not formatted (clang-format -i {path})")
    return 1 if unformatted else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        print(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
