#!/usr/bin/env python3
"""Checks that includes only point down the layers: platform knows no Orvane
code, shared knows no program, and so on. Prints each breach as
file:line: text and exits 1 when there is one.
    python3 tests/LayeringCheck.py <source dir>
    python3 tests/LayeringCheck.py --self-test [<source dir>]
        (the check finds planted breaches, those against the reports tool's
        floors read from the build included)
"""
import pathlib
import re
import sys
import tempfile

PROGRAMS = ["collector/", "loaders/", "reports/", "dbsetup/", "monitor/", "zip/"]
WINDOW_FOLDERS = ["reports/shell/", "reports/options/", "reports/users/", "reports/sites/",
                  "reports/costing/", "reports/reports/", "reports/scheduled/", "reports/backup/"]

# The reports tool's floors are read from reports/CMakeLists.txt, where each
# folder's library links the floors it stands on (what the linker enforces):
#   orvane_reports_folder(<folder> orvane_reports_<below> ... <other libraries>)
# A folder stands on the floors it links and on everything those stand on.
FOLDER_CALL = re.compile(r"orvane_reports_folder\(([^)]*)\)")


def reports_floors(cmake_text: str) -> dict:
    linked = {}
    for call in FOLDER_CALL.finditer(cmake_text):
        words = call.group(1).split()
        if not words or words[0] == "folder":
            continue  # the function's own definition
        linked[words[0]] = [w[len("orvane_reports_"):] for w in words[1:] if w.startswith("orvane_reports_")]
    if not linked:
        raise SystemExit("LayeringCheck: no orvane_reports_folder(...) calls found in reports/CMakeLists.txt")
    floors = {}

    def below(folder, seen=()):
        if folder in seen:
            raise SystemExit(f"LayeringCheck: the reports floors link in a circle through {folder}")
        result = []
        for floor in linked.get(folder, []):
            for f in below(floor, seen + (folder,)) + [floor]:
                if f not in result:
                    result.append(f)
        return result

    for folder in linked:
        floors[folder] = below(folder)
    return floors


def read_floors(source: pathlib.Path) -> dict:
    return reports_floors((source / "reports" / "CMakeLists.txt").read_text(encoding="utf-8"))


# Each rule: the folder whose files are checked, the folders they may not
# include from, and why. A folder that does not exist is simply not checked.
def rules(floors: dict) -> list:
    return [
    ("platform/", ["shared/"] + PROGRAMS, "platform/ knows no Orvane code"),
    ("platform/", ["platform/gui/"], "the platform core links no GUI library", ["platform/gui/"]),
    ("shared/", PROGRAMS, "shared/ serves every program and knows none"),
    ("zip/", ["shared/"] + [p for p in PROGRAMS if p != "zip/"],
     "the zip wrappers stand on the platform alone and know no program"),
    ("reports/common/", WINDOW_FOLDERS, "the reports tool's common floor knows no window"),
    ("loaders/importer/", ["loaders/processor/"], "the importer does not reach into the processor"),
    ("monitor/", [p for p in PROGRAMS if p != "monitor/"], "the monitor carries no other program's code"),
] + [
    (f"reports/{folder}/",
     [f"reports/{above}/" for above in floors if above != folder and above not in below],
     f"reports/{folder}/ stands on {', '.join(below) if below else 'no other folder of the tool'} alone")
    for folder, below in floors.items()
    ]

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^">]+)[">]')
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".in"}


def check(source: pathlib.Path, floors: dict) -> list:
    breaches = []
    for rule in rules(floors):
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
    ("reports/costing/TariffList.cpp", "reports/reports/Form3.h", "reports/costing/TariffList.cpp:2:"),
    ("reports/users/UserAccounts.cpp", "reports/options/Form2.h", "reports/users/UserAccounts.cpp:2:"),
    ("reports/users/RightsList.cpp", "reports/shell/LoginService.h", "reports/users/RightsList.cpp:2:"),
    ("reports/scheduled/ScheduledRun.cpp", "reports/shell/Form1.h", "reports/scheduled/ScheduledRun.cpp:2:"),
    ("reports/sites/Form14.cpp", "reports/costing/Form17.h", "reports/sites/Form14.cpp:2:"),
    ("reports/reports/RunCosts.cpp", "reports/costing/LookupService.h", None),
    ("reports/options/Form2.cpp", "reports/users/UserAccounts.h", None),
    ("reports/shell/MainMenuWindow.cpp", "reports/backup/Form4.h", None),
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


def planted_floor_cases(floors: dict) -> list:
    """For each folder of the tool: an include from every floor it stands on
    (allowed) and from every other folder (a breach)."""
    cases = []
    for folder, below in floors.items():
        for other in floors:
            if other == folder:
                continue
            file = f"reports/{folder}/Planted_{other}.cpp"
            expected = None if other in below else f"{file}:2:"
            cases.append((file, f"reports/{other}/Planted.h", expected))
    return cases


PLANTED_CMAKE = """
function(orvane_reports_folder folder)
endfunction()
orvane_reports_folder(low orvane_shared Qt6::Widgets)
orvane_reports_folder(mid orvane_reports_low)
orvane_reports_folder(top orvane_reports_mid
                      Qt6::Network)
"""


def self_test(source: pathlib.Path) -> list:
    failures = []
    parsed = reports_floors(PLANTED_CMAKE)
    if parsed != {"low": [], "mid": ["low"], "top": ["low", "mid"]}:
        failures.append(f"floors parsed wrongly from a planted build file: {parsed}")
    floors = read_floors(source)
    cases = SELF_TEST_CASES + planted_floor_cases(floors)
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for file, included, _ in cases:
            path = root / file
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(f'// {file}\n#include "{included}"\n')
        breaches = check(root, floors)
        for file, included, expected in cases:
            found = [b for b in breaches if b.startswith(file + ":")]
            if expected and not any(b.startswith(expected) for b in found):
                failures.append(f"not reported: {file} including {included}")
            if not expected and found:
                failures.append(f"reported wrongly: {found}")
    return failures


if __name__ == "__main__":
    args = sys.argv[1:]
    self_testing = args[:1] == ["--self-test"]
    if self_testing:
        args = args[1:]
    source = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parent.parent)
    problems = self_test(source) if self_testing else check(source, read_floors(source))
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)
