#!/usr/bin/env bash
# The suite's main job, end to end, on this machine: installs what is missing,
# builds, installs into a folder, starts the test databases, runs the collector
# against a simulated PBX that sends the bundled Mitel 3300 sample lines, runs
# the processor and prints the call records it stored.
#   scripts/demo.sh            (installation in ./demo-install, MariaDB)
set -euo pipefail
cd "$(dirname "$0")/.."
REPO="$PWD"

bash scripts/install-deps.sh
BUILD="${ORVANE_BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)" --target orvane_programs

ROOT="${ORVANE_DEMO_ROOT:-$REPO/demo-install}"
rm -rf "$ROOT"
cmake --install "$BUILD" --prefix "$ROOT" >/dev/null
echo "Installed into $ROOT"

scripts/testdb.sh start
source scripts/testdb-env.sh
SQL=(mariadb -h 127.0.0.1 -P "$ORVANE_TEST_MARIADB_PORT" -u root "-p$ORVANE_TEST_MARIADB_ROOT_PASS" ORVANE)

# The settings the installation would write, in a registry of the demo's own.
export ORVANE_REGISTRY="$ROOT/registry"
export ORVANE_CRON_DIR="$ROOT/cron"
mkdir -p "$ORVANE_REGISTRY" "$ORVANE_CRON_DIR"
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\r\n'
  grep '^"' tests/fixtures/test-registry.reg | grep -v '^"DBType"'
  printf '"DBType"="1"\r\n"SQLUser"="ORVUSER"\r\n"CommMethod"="1"\r\n"Set"="A"\r\n'
  printf '"DebugLogging"="1"\r\n"LostCalls"="1"\r\n"CollectDB"="0"\r\n"ListenFeed"="0"\r\n'
} >"$ORVANE_REGISTRY/HKLM.reg"

# A simulated PBX: sends the sample lines to whoever connects, then hangs up.
PORT=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
SAMPLE="$REPO/tests/fixtures/mitel3300/sample-day.txt"
LINES=$(grep -c . "$SAMPLE")
socat -u "FILE:$SAMPLE" "TCP-LISTEN:$PORT,bind=127.0.0.1,reuseaddr" &
PBX=$!

# The first site is that PBX, a Mitel 3300; start from empty call tables.
"${SQL[@]}" -e "UPDATE tblsite SET SwitchIP='127.0.0.1', SwitchPort='$PORT', SystemCode='1', \`3PTDatabase\`='0' WHERE ID=1;
                DELETE FROM tblrawdata; DELETE FROM tblphonedata; DELETE FROM tblbaddata;"

"$ROOT/Collector/orvane_collector" &
COLLECTOR=$!
trap 'kill $COLLECTOR $PBX 2>/dev/null || true' EXIT
for _ in $(seq 1 60); do
  STORED=$("${SQL[@]}" -N -e "SELECT COUNT(*) FROM tblrawdata WHERE SiteID='001'")
  [ "$STORED" -ge "$LINES" ] && break
  sleep 0.5
done
kill -TERM "$COLLECTOR"; wait "$COLLECTOR" || true
echo "Collector stored $STORED of $LINES lines the PBX sent"

"$ROOT/Processor/orvane_processor" && echo "Processor finished" || echo "Processor reported a failure" >&2
echo "Call records stored:"
"${SQL[@]}" -t -e "SELECT Date, Time, Duration, Extension, NumRings, OrigNum, DestNum, Trunk, Site FROM tblphonedata ORDER BY Date, Time"
echo "Lines set aside in tblbaddata: $("${SQL[@]}" -N -e "SELECT COUNT(*) FROM tblbaddata")"
# Why: the Mitel 3300 parser takes a trunk call only from a "T" where the
# dialled digits stand. A line that names its trunk where the calling station
# stands (an incoming call) has no dialled digits before the destination, so
# the parser reads it as a station call with nothing dialled and sets it aside.
"${SQL[@]}" -N -r -e "SELECT Data FROM tblbaddata" | while IFS= read -r LINE; do
  LINE="${LINE%%$'\r'*}"
  echo "  [$LINE]"
  # Positions as the parser counts them: after a lead character that is no digit.
  FIELDS="$LINE"
  [[ "$FIELDS" =~ ^[0-9] ]] || FIELDS="${FIELDS:1}"
  if [[ "${FIELDS:22:1}" == T ]]; then
    echo "    set aside: its trunk (${FIELDS:22:4}) stands in the calling-party field and its dialled digits are blank;"
    echo "    the Mitel 3300 parser reads a trunk call only from a \"T\" in the dialled-digits field"
  else
    echo "    set aside: the Mitel 3300 parser could not read it as a call"
  fi
done
