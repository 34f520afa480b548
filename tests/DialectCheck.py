#!/usr/bin/env python3
"""Checks that code branches on the database server only in shared/SqlDialect
and in the files the design page's "Server differences" entry names as the
places whose differences stay with them. A branch is a comparison with a
server (== or != SqlDialect::Server::X, or a case of one). Prints each file
that branches without being named and exits 1 when there is one.
    python3 tests/DialectCheck.py <source dir>
    python3 tests/DialectCheck.py --self-test   (the check finds planted branches)
"""
import pathlib
import re
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
import PlantedBreaches  # noqa: E402

FOLDERS = ["collector", "dbsetup", "loaders", "monitor", "reports", "shared", "zip", "platform"]
DIALECT = {"shared/SqlDialect.h", "shared/SqlDialect.cpp"}
SUFFIXES = {".h", ".cpp"}
SERVER = r"(?:SqlDialect::|DatabaseSettings::)?Server::(?:MySql|SqlServer|PostgreSql)\b"
BRANCH = re.compile(r"[!=]=\s*" + SERVER + r"|\b" + SERVER + r"\s*[!=]=|\bcase\s+" + SERVER)
ENTRY = "- **Server differences**"


def named_files(page: str) -> set:
    """The files the page's entry names; a name without an extension stands
    for its .h and .cpp."""
    start = page.find(ENTRY)
    if start < 0:
        return set()
    end = page.find("\n- **", start + len(ENTRY))
    files = set()
    for name in re.findall(r"`([^`\s]+)`", page[start:end if end >= 0 else len(page)]):
        if "/" not in name:
            continue
        if name.endswith(tuple(SUFFIXES)):
            files.add(name)
        else:
            files.update({name + ".h", name + ".cpp"})
    return files


def check(source: pathlib.Path) -> list:
    named = named_files((source / "docs" / "DESIGN.md").read_text(encoding="utf-8"))
    breaches = []
    for folder in FOLDERS:
        root = source / folder
        if not root.is_dir():
            continue
        for path in sorted(root.rglob("*")):
            if not path.is_file() or path.suffix not in SUFFIXES:
                continue
            relative = path.relative_to(source).as_posix()
            if relative in DIALECT or relative in named:
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                if BRANCH.search(line):
                    breaches.append(f"{relative}:{number}: {line.strip()}  (a statement's text belongs in "
                                    "shared/SqlDialect; another difference, on the design page's list)")
                    break
    return breaches


PAGE = """# How Orvane is built

- **Server differences** (`shared/SqlDialect`): the forms; what stays:
  - connecting (`shared/Database.cpp`), snapshots (`reports/common/ReadSnapshot`).
- **Next** (`reports/reports/PresetQuery.cpp`).
"""

SELF_TEST_CASES = [
    ("monitor/A.cpp", "    if (dialect.server() == SqlDialect::Server::PostgreSql)", True),
    ("loaders/B.cpp", "    return server != Server::MySql ? 1 : 2;", True),
    ("dbsetup/C.cpp", "    case SqlDialect::Server::SqlServer: return QString();", True),
    ("reports/reports/PresetQuery.cpp", "    case Server::MySql:", True),
    ("shared/Database.cpp", "    case SqlDialect::Server::MySql: return 3306;", False),
    ("reports/common/ReadSnapshot.cpp", "    if (server == SqlDialect::Server::PostgreSql) {", False),
    ("shared/SqlDialect.cpp", "    if (m_server == Server::SqlServer)", False),
    ("reports/D.cpp", "    const SqlDialect d = x.value_or(SqlDialect(SqlDialect::Server::MySql));", False),
]


if __name__ == "__main__":
    sys.exit(PlantedBreaches.main(check, SELF_TEST_CASES, {"docs/DESIGN.md": PAGE}))
