#!/usr/bin/env python3
"""Checks that product code reads and writes the product key's values only
through shared/Settings: no call of the name-taking readers and writers of
shared/modReg.h elsewhere. Prints each breach as file:line: text and exits 1
when there is one.
    python3 tests/SettingsCheck.py <source dir>
    python3 tests/SettingsCheck.py --self-test   (the check finds planted breaches)
"""
import pathlib
import re
import sys

sys.dont_write_bytecode = True  # no cache files in the source tree
import PlantedBreaches  # noqa: E402

FOLDERS = ["collector", "dbsetup", "loaders", "monitor", "reports", "shared", "zip", "platform"]
ALLOWED = {"shared/Settings.cpp", "shared/modReg.h", "shared/modReg.cpp"}
SUFFIXES = {".h", ".cpp"}
# A value of the product key named in the call itself.
BREACH = re.compile(r"\b(readProductValue|writeProductValue|productValueNotWritten)\s*\("
                    r"|\bf(Read|Write)Value\s*\([^;]*\b(ProductKey|productKeyPath)\b")


def check(source: pathlib.Path) -> list:
    breaches = []
    for folder in FOLDERS:
        root = source / folder
        if not root.is_dir():
            continue
        for path in sorted(root.rglob("*")):
            if not path.is_file() or path.suffix not in SUFFIXES:
                continue
            relative = path.relative_to(source).as_posix()
            if relative in ALLOWED:
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), start=1):
                if BREACH.search(line):
                    breaches.append(f"{relative}:{number}: {line.strip()}  (read it through shared/Settings)")
    return breaches


SELF_TEST_CASES = [
    ("reports/A.cpp", 'QString s = readProductValue(QStringLiteral("Billing"));', True),
    ("monitor/B.cpp", 'fWriteValue(QStringLiteral("HKLM"), ProductKey, name, type, value);', True),
    ("collector/C.cpp", 'warn(productValueNotWritten(name));', True),
    ("reports/D.cpp", 'fReadValue(QStringLiteral("HKLM"), QString::fromLatin1(key), value, type, {}, r);', False),
    ("reports/E.cpp", 'const QString s = Settings::text(Setting::Billing);', False),
    ("shared/Settings.cpp", 'return readProductValue(name, subKey);', False),
]


if __name__ == "__main__":
    sys.exit(PlantedBreaches.main(check, SELF_TEST_CASES))
