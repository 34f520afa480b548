"""What the source checks share: a self-test that plants files of one line
each in a temporary tree and asks the check which of them breach its rule,
and the command line that runs either the check or its self-test."""
import pathlib
import sys
import tempfile


def self_test(check, cases, extra_files=None) -> int:
    """cases: (file, its one line, whether it breaches); extra_files: other
    files the tree needs (path -> text), such as the design page."""
    with tempfile.TemporaryDirectory() as folder:
        source = pathlib.Path(folder)
        for file, text in (extra_files or {}).items():
            path = source / file
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        for file, line, _ in cases:
            path = source / file
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(line + "\n")
        found = {b.split(":")[0] for b in check(source)}
        failed = [f for f, _, breach in cases if (f in found) != breach]
        for file in failed:
            print(f"self-test: {file} was judged wrongly")
        return 1 if failed else 0


def main(check, cases, extra_files=None) -> int:
    """python3 <check> <source dir> | --self-test"""
    if sys.argv[1:] == ["--self-test"]:
        return self_test(check, cases, extra_files)
    breaches = check(pathlib.Path(sys.argv[1]))
    for breach in breaches:
        print(breach)
    return 1 if breaches else 0
