#!/usr/bin/env python3
"""Checks that the C++ sources are laid out as the root's .clang-format says.

The layout is clang-format 14's (Debian bookworm's, which scripts/install-deps.sh
installs): another version lays out some lines differently.

  FormatCheck.py ROOT           exit 1 naming each file clang-format would change
  FormatCheck.py --self-test ROOT
                                shows the check fails a planted misformatted file
                                and passes a formatted one

Without clang-format 14 either skips (exit 77) or, where the test servers and
tools are required (ORVANE_REQUIRE_TEST_SERVERS=1, as in CI), fails.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

FOLDERS = ("bench", "collector", "dbsetup", "loaders", "monitor", "platform", "reports", "shared", "tests", "zip")
EXPECTED_MAJOR = 14
SKIPPED = 77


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


def unformatted(tool, root):
    paths = list(sources(root))
    with concurrent.futures.ThreadPoolExecutor() as pool:
        results = list(pool.map(lambda path: changed(tool, root, path), paths))
    return [os.path.relpath(path, root) for path, differs in zip(paths, results) if differs]


def major_version(tool):
    """The major version clang-format reports, or None."""
    try:
        text = subprocess.run([tool, "--version"], capture_output=True, text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return None
    match = re.search(r"clang-format version (\d+)\.", text)
    return int(match.group(1)) if match else None


def find_tool():
    """The clang-format of the expected version, or why there is none."""
    found = []
    for name in (f"clang-format-{EXPECTED_MAJOR}", "clang-format"):
        tool = shutil.which(name)
        if not tool:
            continue
        major = major_version(tool)
        if major == EXPECTED_MAJOR:
            return tool, None
        found.append(f"{tool} is version {major}")
    if found:
        return None, f"clang-format {EXPECTED_MAJOR} is not installed ({'; '.join(found)})"
    return None, f"clang-format {EXPECTED_MAJOR} is not installed"


def required():
    return os.environ.get("ORVANE_REQUIRE_TEST_SERVERS") == "1"


def check(root):
    tool, missing = find_tool()
    if not tool:
        print(missing)
        return 1 if required() else SKIPPED
    found = unformatted(tool, root)
    for path in found:
        print(f"{path}: not formatted (clang-format -i {path})")
    return 1 if found else 0


# Planted files: (name, text, whether the check must name it). The
# misformatted one has a four-space indent lost and a brace on the wrong line.
PLANTED = [
    ("shared/Formatted.cpp", "int twice(int value)\n{\n    return value * 2;\n}\n", False),
    ("shared/Misformatted.cpp", "int twice(int value) {\n  return value*2;\n}\n", True),
]


# Stand-ins for the tool on a search path of their own: (what, the stand-in's
# version or None for no tool, whether tools are required, the exit expected).
TOOL_CASES = [
    ("no clang-format, tools not required", None, False, SKIPPED),
    ("no clang-format, tools required", None, True, 1),
    ("another version, tools not required", "15.0.7", False, SKIPPED),
    ("another version, tools required", "15.0.7", True, 1),
]


def tool_failures(root):
    failures = []
    for what, version, tools_required, expected in TOOL_CASES:
        with tempfile.TemporaryDirectory() as folder:
            if version:
                stand_in = os.path.join(folder, "clang-format")
                with open(stand_in, "w", encoding="utf-8") as script:
                    script.write(f"#!/bin/sh\necho 'Debian clang-format version {version}'\n")
                os.chmod(stand_in, 0o755)
            environment = dict(os.environ, PATH=folder)
            environment.pop("ORVANE_REQUIRE_TEST_SERVERS", None)
            if tools_required:
                environment["ORVANE_REQUIRE_TEST_SERVERS"] = "1"
            run = subprocess.run([sys.executable, os.path.abspath(__file__), root], env=environment,
                                 capture_output=True, text=True)
            if run.returncode != expected:
                failures.append(f"{what}: exit {run.returncode}, expected {expected} ({run.stdout.strip()})")
    return failures


def self_test(root):
    failures = tool_failures(root)
    tool, missing = find_tool()
    if not tool:
        for failure in failures:
            print(failure)
        print(missing)
        return 1 if failures or required() else SKIPPED
    with tempfile.TemporaryDirectory() as folder:
        shutil.copy(os.path.join(root, ".clang-format"), folder)
        for name, text, _ in PLANTED:
            os.makedirs(os.path.dirname(os.path.join(folder, name)), exist_ok=True)
            with open(os.path.join(folder, name), "w", encoding="utf-8") as planted:
                planted.write(text)
        found = unformatted(tool, folder)
        for name, _, named in PLANTED:
            if (name in found) != named:
                failures.append(f"{name}: {'not named' if named else 'named'} by the check")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) == 2 and args[0] == "--self-test":
        sys.exit(self_test(args[1]))
    if len(args) != 1:
        print(__doc__)
        sys.exit(2)
    sys.exit(check(args[0]))
