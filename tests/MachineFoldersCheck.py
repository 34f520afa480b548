#!/usr/bin/env python3
"""Checks that the tests leave the machine's own folders alone: its task,
service, settings, autostart, cache and runtime folders. The test run points
every program at folders of the build tree (tests/CMakeLists.txt); this check
lists the machine's folders before the first test and after the last.

    MachineFoldersCheck.py before STATE [--make DIR]... [--make-private DIR]...
        lists the folders into STATE, and makes the test run's own folders
        (--make-private ones with mode 0700)
    MachineFoldersCheck.py after STATE
        exit 1 naming each entry added, changed or removed since STATE
    MachineFoldersCheck.py --self-test
        the check finds planted writes and passes an untouched folder
"""
import json
import os
import pathlib
import pwd
import stat
import sys
import tempfile

# Below a cache folder: the compiler cache, which builds beside the tests fill.
SKIPPED = {"ccache"}


def homes():
    """The home folders of root and of the user running the tests, from the
    password database and from the HOME the run was started with (this check
    runs with it; the tests' own points into the build tree)."""
    found = []
    for uid in (0, os.getuid()):
        try:
            found.append(pwd.getpwuid(uid).pw_dir)
        except KeyError:
            pass
    found.append(os.environ.get("HOME", ""))
    return [home for i, home in enumerate(found) if home and home not in found[:i]]


def machine_folders():
    folders = ["/etc/cron.d", "/etc/systemd/system", "/var/lib/orvane"]
    for home in homes():
        # QtProject.conf: where Qt's file dialogs keep their history.
        folders += [f"{home}/.config/autostart", f"{home}/.config/orvane", f"{home}/.config/QtProject.conf",
                    f"{home}/.cache"]
    # The folders the run's own XDG variables name, where it was started with them.
    if os.environ.get("XDG_CONFIG_HOME"):
        config = os.environ["XDG_CONFIG_HOME"]
        folders += [config + "/autostart", config + "/orvane", config + "/QtProject.conf"]
    if os.environ.get("XDG_CACHE_HOME"):
        folders.append(os.environ["XDG_CACHE_HOME"])
    user = pwd.getpwuid(os.getuid()).pw_name
    runtime = os.environ.get("XDG_RUNTIME_DIR") or f"/run/user/{os.getuid()}"
    folders += [f"{runtime}/orvane", os.path.join(tempfile.gettempdir(), f"runtime-{user}")]
    return list(dict.fromkeys(folders))


def describe(path, status):
    kind = stat.S_IFMT(status.st_mode)
    entry = {"kind": kind, "mode": stat.S_IMODE(status.st_mode), "owner": status.st_uid}
    if stat.S_ISLNK(status.st_mode):
        entry["target"] = os.readlink(path)
    elif not stat.S_ISDIR(status.st_mode):
        # A folder changes with its entries, which are listed themselves.
        entry["size"] = status.st_size
        entry["modified"] = status.st_mtime_ns
    return entry


def listing(folders):
    entries = {}
    for folder in folders:
        try:
            status = os.lstat(folder)
        except FileNotFoundError:
            continue
        entries[folder] = describe(folder, status)
        if not stat.S_ISDIR(status.st_mode):
            continue
        for directory, subfolders, files in os.walk(folder):
            subfolders[:] = [s for s in subfolders if s not in SKIPPED]
            for name in subfolders + files:
                path = os.path.join(directory, name)
                try:
                    entries[path] = describe(path, os.lstat(path))
                except FileNotFoundError:
                    pass  # gone while listed
    return entries


def differences(before, after):
    found = []
    for path in sorted(set(before) | set(after)):
        if path not in before:
            found.append(f"added: {path}")
        elif path not in after:
            found.append(f"removed: {path}")
        elif before[path] != after[path]:
            found.append(f"changed: {path}")
    return found


def make_folders(folders, private):
    for folder in folders:
        os.makedirs(folder, exist_ok=True)
        if private:
            os.chmod(folder, 0o700)


def before(state, folders, made, made_private):
    make_folders(made, False)
    make_folders(made_private, True)
    pathlib.Path(state).write_text(json.dumps({"folders": folders, "entries": listing(folders)}))
    return []


def after(state):
    saved = json.loads(pathlib.Path(state).read_text())
    found = differences(saved["entries"], listing(saved["folders"]))
    if found:
        found.append("A test wrote into the machine's own folders: point it at the test run's folders "
                     "(the ENVIRONMENT of tests/CMakeLists.txt).")
    return found


# Each case plants a write into a watched folder (or none) and says whether
# the check must fail.
def plant_nothing(root):
    pass


def plant_file(root):
    (root / "cron.d" / "Orvane_Processor").write_text("0 1 * * * root /tmp/gone/orvane_processor\n")


def plant_folder(root):
    (root / "cache" / "orvane" / "root").mkdir(parents=True)


def plant_missing_folder(root):
    (root / "autostart").mkdir()
    (root / "autostart" / "orvane-monitor.desktop").write_text("[Desktop Entry]\n")


def plant_change(root):
    (root / "cron.d" / "e2scrub_all").write_text("changed\n")


def plant_mode(root):
    (root / "cron.d" / "e2scrub_all").chmod(0o600)


def plant_removal(root):
    (root / "cron.d" / "e2scrub_all").unlink()


def plant_settings_file(root):
    (root / "QtProject.conf").write_text("[FileDialog]\nlastVisited=file:///tmp/gone\n")


def plant_skipped(root):
    (root / "cache" / "ccache" / "0" / "stats").write_text("1\n")


SELF_TEST_CASES = [
    ("nothing written", plant_nothing, False),
    ("a task file added", plant_file, True),
    ("a work folder added to the cache", plant_folder, True),
    ("a folder that was missing made", plant_missing_folder, True),
    ("a file's text changed", plant_change, True),
    ("a file's mode changed", plant_mode, True),
    ("a file removed", plant_removal, True),
    ("a watched settings file written", plant_settings_file, True),
    ("the compiler cache written", plant_skipped, False),
]


def self_test():
    failures = []
    for what, plant, fails in SELF_TEST_CASES:
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "cron.d").mkdir()
            (root / "cron.d" / "e2scrub_all").write_text("30 3 * * 0 root e2scrub_all\n")
            (root / "cache" / "ccache" / "0").mkdir(parents=True)
            watched = [str(root / "cron.d"), str(root / "cache"), str(root / "autostart"), str(root / "QtProject.conf")]
            state = root / "state.json"
            made = root / "run" / "runtime"
            before(str(state), watched, [], [str(made)])
            if stat.S_IMODE(os.stat(made).st_mode) != 0o700:
                failures.append(f"{what}: the private folder was not made with mode 0700")
            plant(root)
            found = after(str(state))
            if bool(found) != fails:
                failures.append(f"{what}: expected {'a failure' if fails else 'a pass'}, got {found or 'a pass'}")
    return failures


def main(args):
    if args == ["--self-test"]:
        return self_test()
    if len(args) >= 2 and args[0] == "before":
        made, made_private = [], []
        rest = args[2:]
        while rest:
            if len(rest) < 2 or rest[0] not in ("--make", "--make-private"):
                raise SystemExit(__doc__)
            (made if rest[0] == "--make" else made_private).append(rest[1])
            rest = rest[2:]
        return before(args[1], machine_folders(), made, made_private)
    if len(args) == 2 and args[0] == "after":
        return after(args[1])
    raise SystemExit(__doc__)


if __name__ == "__main__":
    problems = main(sys.argv[1:])
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)
