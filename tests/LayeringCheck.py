#!/usr/bin/env python3
"""Checks that includes only point down the floors. The floors are read from
docs/DESIGN.md's "Floors" block (one line a floor, from the bottom up) and the
reports tool's own floors from reports/CMakeLists.txt. Prints each breach as
file:line: text and exits 1 when there is one.
    python3 tests/LayeringCheck.py <source dir>
    python3 tests/LayeringCheck.py --self-test [<source dir>]
        (the check finds planted breaches against the floors read from the
        page and the build, and passes the includes they allow)
"""
import pathlib
import posixpath
import re
import sys
import tempfile

# The page's block: indented lines after the "## Floors" heading. A line that
# starts with folders ("shared/", "collector/ loaders/") is a floor; a line
# that does not continues the one above. "over a/ b/ alone" narrows what the
# floor includes to those folders.
FOLDER_WORD = re.compile(r"[a-z]+(/[a-z]+)*/$")
ALONE = re.compile(r"over ((?:[a-z]+(?:/[a-z]+)*/(?:,? and |, | )?)+)alone")


def page_floors(page_text: str) -> list:
    """The floors from the bottom up, each (folders, the folders it alone may include or None)."""
    match = re.search(r"^## Floors\n(.*?)(?=^## |\Z)", page_text, re.M | re.S)
    if not match:
        raise SystemExit("LayeringCheck: docs/DESIGN.md has no \"## Floors\" section")
    floors = []
    for line in match.group(1).splitlines():
        if not line.startswith("    ") or not line.strip():
            continue
        words = line.split()
        folders = []
        while words and FOLDER_WORD.match(words[0]):
            folders.append(words.pop(0))
        if folders:
            floors.append([folders, " ".join(words)])
        elif floors:
            floors[-1][1] += " " + " ".join(words)
    if not floors:
        raise SystemExit("LayeringCheck: the \"Floors\" section of docs/DESIGN.md lists no floor")
    result = []
    for folders, text in floors:
        alone = ALONE.search(text)
        result.append((folders, re.findall(r"[a-z]+(?:/[a-z]+)*/", alone.group(1)) if alone else None))
    return result


def read_page_floors(source: pathlib.Path) -> list:
    return page_floors((source / "docs" / "DESIGN.md").read_text(encoding="utf-8"))


# The reports tool's floors are read from reports/CMakeLists.txt, where each
# folder's library, or its build tool's executable, links the floors it
# stands on (what the linker enforces):
#   orvane_reports_folder(<folder> orvane_reports_<below> ... <other libraries>)
#   orvane_reports_tool(<folder> <target> orvane_reports_<below> ...)
# A folder stands on the floors it links and on everything those stand on.
FOLDER_CALL = re.compile(r"orvane_reports_(?:folder|tool)\(([^)]*)\)")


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


class Floors:
    """What a folder may include: the page's floors, and the reports tool's."""

    def __init__(self, page: list, reports: dict):
        self.level = {}  # a floor's folder: its line in the block
        self.alone = {}  # a floor's folder: the folders it alone may include
        self.inside = {}  # a folder inside a program: that program's folder
        for level, (folders, alone) in enumerate(page):
            for folder in folders:
                self.level[folder] = level
                if alone is not None:
                    self.alone[folder] = alone
        for folder in self.level:
            holders = [f for f in self.level if f != folder and folder.startswith(f)]
            if holders and folder not in self.alone:
                self.inside[folder] = max(holders, key=len)
        self.reports = reports

    def owner(self, path: str):
        """The floor a path belongs to: the longest folder listed that holds it."""
        folders = [f for f in self.level if path.startswith(f)]
        return max(folders, key=len) if folders else None

    def allows(self, folder: str, other: str) -> bool:
        """Whether code of one floor may include from another."""
        if folder == other:
            return True
        if folder in self.alone:
            return other in self.alone[folder]
        if folder in self.inside:
            program = self.inside[folder]
            return other == program or self.allows(program, other)
        return self.level[other] < self.level[folder]

    def reason(self, folder: str, other: str) -> str:
        if folder in self.alone:
            return f"{folder} stands over {', '.join(self.alone[folder])} alone"
        if folder in self.inside:
            return f"{folder} stands on {self.inside[folder]} and reaches only what it reaches"
        if self.level[other] == self.level[folder]:
            return f"{folder} does not reach {other} beside it"
        return f"{folder} stands below {other}"

    def reports_breach(self, relative: str, included: str):
        """Why an include between two folders of the reports tool breaks its floors, or None."""
        parts, target = relative.split("/"), included.split("/")
        if len(parts) < 3 or len(target) < 3 or parts[0] != "reports" or target[0] != "reports":
            return None
        folder, other = parts[1], target[1]
        if folder == other or folder not in self.reports or other not in self.reports:
            return None
        below = self.reports[folder]
        if other in below:
            return None
        return f"reports/{folder}/ stands on {', '.join(below) if below else 'no other folder of the tool'} alone"


INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".in"}


def resolve(source: pathlib.Path, relative: str, included: str, quoted: bool) -> str:
    """The path an include names, from the source folder, found as the
    compiler finds it: a quoted include in the including file's folder
    first, then (any include) from the source folder, the programs' one
    include root. An include found in neither (a library's or a generated
    header) is taken from the source folder, unless it climbs with "..":
    that one is meant from the file's folder. A path that leaves the source
    folder begins with "../"."""
    beside = posixpath.normpath(posixpath.join(posixpath.dirname(relative), included))
    rooted = posixpath.normpath(included)
    for candidate in ([beside] if quoted else []) + [rooted]:
        if not candidate.startswith("../") and (source / candidate).is_file():
            return candidate
    return beside if quoted and ".." in included.split("/") else rooted


def check(source: pathlib.Path, floors: Floors) -> list:
    breaches = []
    roots = [f for f in floors.level if not any(f != g and f.startswith(g) for g in floors.level)]
    paths = sorted({p for root in roots if (source / root).is_dir() for p in (source / root).rglob("*")})
    for path in paths:
        if not path.is_file() or path.suffix not in SUFFIXES:
            continue
        relative = path.relative_to(source).as_posix()
        folder = floors.owner(relative)
        if folder is None:
            continue  # tests/, bench/: not a floor
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, start=1):
            match = INCLUDE.match(line)
            if not match:
                continue
            included = resolve(source, relative, match.group(2), match.group(1) == '"')
            if included == ".." or included.startswith("../"):
                breaches.append(f"{relative}:{number}: {line.strip()}  (it leaves the source folder)")
                continue
            other = floors.owner(included)
            if other is None:
                continue  # a library's header, or a generated one
            if not floors.allows(folder, other):
                why = floors.reason(folder, other)
            else:
                why = floors.reports_breach(relative, included)
            if why:
                if included != match.group(2):
                    why += f"; it names {included}"
                breaches.append(f"{relative}:{number}: {line.strip()}  ({why})")
    return breaches


def read_all(source: pathlib.Path) -> Floors:
    return Floors(read_page_floors(source), read_floors(source))


# Planted includes: (file, its include, whether it is a breach).
# A tree with one file per case: (file, its include, the breach expected or None).
SELF_TEST_CASES = [
    ("platform/Registry.cpp", "shared/modReg.h", True),
    ("platform/gui/Forms.cpp", "reports/shell/Form1.h", True),
    ("platform/gui/Job.cpp", "shared/Database.h", True),
    ("platform/Process.cpp", "platform/gui/Forms.h", True),
    ("platform/gui/WindowedServices.cpp", "platform/gui/Forms.h", False),
    ("platform/gui/Forms.h", "platform/Registry.h", False),
    ("shared/Mail.cpp", "collector/Collector.h", True),
    ("shared/Database.h", "zip/Zip.h", True),
    ("shared/Settings.cpp", "platform/gui/Forms.h", True),
    ("shared/Recordset.cpp", "platform/Ansi.h", False),
    ("reports/common/Header.cpp", "reports/options/Form20.h", True),
    ("reports/common/Nav.cpp", "reports/common/Header.h", False),
    ("reports/common/Job.cpp", "platform/gui/Job.h", False),
    ("reports/shell/Form1.cpp", "reports/common/Header.h", False),
    ("reports/costing/TariffList.cpp", "reports/reports/Form3.h", True),
    ("reports/users/UserAccounts.cpp", "reports/options/Form2.h", True),
    ("reports/users/RightsList.cpp", "reports/shell/LoginService.h", True),
    ("reports/scheduled/ScheduledRun.cpp", "reports/shell/Form1.h", True),
    ("reports/sites/Form14.cpp", "reports/costing/Form17.h", True),
    ("reports/reports/RunCosts.cpp", "reports/costing/LookupService.h", False),
    ("reports/options/Form2.cpp", "reports/users/UserAccounts.h", False),
    ("reports/shell/MainMenuWindow.cpp", "reports/backup/Form4.h", False),
    ("reports/backup/ArchiveFile.cpp", "zip/modVBZip.h", False),
    ("reports/common/Setup.cpp", "dbsetup/DatabaseCreation.h", True),
    ("collector/RawStore.cpp", "loaders/CallStore.h", True),
    ("collector/Collector.cpp", "shared/Database.h", False),
    ("loaders/CallStore.cpp", "collector/RawStore.h", True),
    ("loaders/CallRecord.cpp", "loaders/processor/Parser.h", True),
    ("loaders/importer/CsvImporter.cpp", "loaders/processor/Parser.h", True),
    ("loaders/processor/Parser.cpp", "loaders/importer/CsvLine.h", True),
    ("loaders/processor/Reports.cpp", "reports/common/Session.h", True),
    ("loaders/importer/CsvLine.cpp", "loaders/CallStore.h", False),
    ("loaders/processor/ParseLoop.cpp", "shared/Recordset.h", False),
    ("dbsetup/DatabaseScript.cpp", "zip/modVBUnzip.h", False),
    ("dbsetup/DatabaseUpgrade.cpp", "reports/backup/Restore.h", True),
    ("dbsetup/wizard/Form3.cpp", "dbsetup/SetupStart.h", False),
    ("dbsetup/wizard/Form4.cpp", "platform/gui/Forms.h", False),
    ("zip/modVBZip.cpp", "reports/backup/Form10.h", True),
    ("zip/modVBUnzip.cpp", "shared/modReg.h", True),
    ("zip/modVBUnzip.cpp", "platform/gui/Forms.h", True),
    ("zip/modVBUnzip.h", "platform/MessageBox.h", False),
    ("zip/pack/main.cpp", "zip/modVBZip.h", False),
    ("monitor/Form2.cpp", "reports/common/Artwork.h", True),
    ("monitor/Form1.cpp", "shared/Recordset.h", False),
    # Includes found from the including file's folder, as the compiler finds them.
    ("platform/Folders.cpp", "../shared/Database.h", True),
    ("platform/Tasks.cpp", "gui/Forms.h", True),
    ("reports/costing/Billing.cpp", "../sites/SiteService.h", True),
    ("loaders/importer/ImporterRun.cpp", "../processor/CaptureTimes.h", True),
    ("zip/modVBZip.cpp", "platform//gui/Forms.h", True),
    ("platform/Clock.cpp", "../shared/NotInTheTree.h", True),
    ("platform/Ansi.cpp", "../../OutsideTheSource.h", True),
    ("platform/gui/Job.cpp", "Forms.h", False),
    ("reports/reports/PresetRows.cpp", "../costing/Billing.h", False),
    ("loaders/importer/CsvLine.cpp", "../CallStore.h", False),
    ("zip/pack/main.cpp", "../modVBZip.h", False),
]
# Headers the planted includes find in the tree (beside the cases' files).
PLANTED_HEADERS = ["reports/sites/SiteService.h", "loaders/processor/CaptureTimes.h"]
def planted_floor_cases(floors: dict) -> list:
    """For each folder of the tool: an include from every floor it stands on
    (allowed) and from every other folder (a breach)."""
    cases = []
    for folder, below in floors.items():
        for other in floors:
            if other != folder:
                cases.append((f"reports/{folder}/Planted_{other}.cpp", f"reports/{other}/Planted.h", other not in below))
    return cases


PLANTED_CMAKE = """
function(orvane_reports_folder folder)
endfunction()
orvane_reports_folder(low orvane_shared Qt6::Widgets)
orvane_reports_folder(mid orvane_reports_low)
orvane_reports_folder(top orvane_reports_mid
                      Qt6::Network)
function(orvane_reports_tool folder target)
endfunction()
orvane_reports_tool(draw orvane_draw_it orvane_reports_mid)
"""

PLANTED_PAGE = """# A page

## Floors

Text.

    base/             the bottom
    tools/            over base/ alone
    core/ extra/      two beside each other, over base/ and tools/
    app/              the program (a long line
                      continued here)
    app/part/ app/other/    inside the program

## Next

    not/              a floor
"""


def self_test(source: pathlib.Path) -> list:
    failures = []
    parsed = reports_floors(PLANTED_CMAKE)
    if parsed != {"low": [], "mid": ["low"], "top": ["low", "mid"], "draw": ["low", "mid"]}:
        failures.append(f"floors parsed wrongly from a planted build file: {parsed}")
    parsed = page_floors(PLANTED_PAGE)
    expected = [(["base/"], None), (["tools/"], ["base/"]), (["core/", "extra/"], None), (["app/"], None),
                (["app/part/", "app/other/"], None)]
    if parsed != expected:
        failures.append(f"floors parsed wrongly from a planted page: {parsed}")
    floors = read_all(source)
    cases = SELF_TEST_CASES + planted_floor_cases(floors.reports)
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        lines = {header: [f"// {header}"] for header in PLANTED_HEADERS}
        for file, included, _ in cases:
            lines.setdefault(file, [f"// {file}"]).append(f'#include "{included}"')
        for file, text in lines.items():
            path = root / file
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text("\n".join(text) + "\n")
        breaches = check(root, floors)
        for file, included, breach in cases:
            number = lines[file].index(f'#include "{included}"') + 1
            where = f"{file}:{number}:"
            found = [b for b in breaches if b.startswith(where)]
            if breach and not found:
                failures.append(f"not reported: {file} including {included}")
            if not breach and found:
                failures.append(f"reported wrongly: {found}")
    return failures


if __name__ == "__main__":
    args = sys.argv[1:]
    self_testing = args[:1] == ["--self-test"]
    if self_testing:
        args = args[1:]
    source = pathlib.Path(args[0] if args else pathlib.Path(__file__).resolve().parent.parent)
    problems = self_test(source) if self_testing else check(source, read_all(source))
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)
