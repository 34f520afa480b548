#!/usr/bin/env bash
# Runs the tray monitor under a virtual X server with a notification area
# (Xvfb and trayer), in temporary registry, configuration and runtime
# folders, and checks that its icon is docked in the notification area.
#   scripts/monitor-tray.sh <orvane_monitor> [screenshot folder]
# With a folder it also saves the icon's three states (live, idle, failed
# with its balloon) as PNG files there. Exits 77 when Xvfb or trayer is missing.
set -euo pipefail
PROGRAM="$(realpath "$1")"
SHOTS="${2:-}"
for tool in Xvfb trayer xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/install-deps.sh)"; exit 77; }
done
if [ -n "$SHOTS" ] && ! command -v import >/dev/null; then
  echo "import (ImageMagick) is needed for screenshots"; exit 77
fi

WORK="$(mktemp -d)"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$WORK"
}
trap cleanup EXIT
mkdir -p "$WORK/registry" "$WORK/config" "$WORK/run"
chmod 700 "$WORK/run"
hive() {
  printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane]\n"FeedOn"="%s"\n"MonitorBar"="1"\n\n[HKEY_LOCAL_MACHINE\\Software\\Tessivar Software\\Orvane\\Monitor]\n\n' "$1" \
    >"$WORK/registry/HKLM.reg.new"
  mv "$WORK/registry/HKLM.reg.new" "$WORK/registry/HKLM.reg"
}
hive 1

# A free display number, chosen by the server itself.
exec 5<> <(:)
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
read -r -t 20 number <&5 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=":$number"
trayer --edge bottom --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
  --transparent false >"$WORK/trayer.log" 2>&1 &
PIDS+=($!)
sleep 1

QT_QPA_PLATFORM=xcb ORVANE_REGISTRY="$WORK/registry" XDG_CONFIG_HOME="$WORK/config" \
  XDG_RUNTIME_DIR="$WORK/run" "$PROGRAM" >"$WORK/monitor.log" 2>&1 &
PIDS+=($!)

# The icon is docked once trayer's panel holds a window of the monitor.
docked=0
for _ in $(seq 1 100); do
  if xwininfo -root -tree 2>/dev/null | awk '/"panel": \("panel" "trayer"\)/ {p=1; next} p && /orvane_monitor/ {f=1} END {exit !f}'; then
    docked=1; break
  fi
  sleep 0.2
done
if [ "$docked" != 1 ]; then
  echo "the monitor's icon is not in the notification area"
  cat "$WORK/monitor.log" "$WORK/trayer.log"
  exit 1
fi
echo "the monitor's icon is in the notification area"

if [ -n "$SHOTS" ]; then
  mkdir -p "$SHOTS"
  tray() { import -window root "$WORK/screen.png"; convert "$WORK/screen.png" -crop "$1" +repage "$SHOTS/$2.png"; }
  sleep 2; tray 120x32+904+736 tray-live
  hive 2; sleep 2; tray 120x32+904+736 tray-idle
  # The balloon comes within ten ticks that read "0" and stays three seconds:
  # the first picture with more than the panel's few colours shows it.
  hive 0
  for _ in $(seq 1 30); do
    tray 524x200+500+568 tray-failed-balloon
    [ "$(convert "$SHOTS/tray-failed-balloon.png" -format %k info:)" -gt 300 ] && break
    sleep 0.5
  done
  echo "screenshots in $SHOTS"
fi
