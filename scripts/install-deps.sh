#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need,
# and registers the MariaDB ODBC driver under the name the programs use.
# Safe to run more than once.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  # The build links with lld: several times faster than the default linker.
  lld
  qt6-base-dev qt6-base-dev-tools libqt6sql6-odbc qt6-serialport-dev qt6-charts-dev
  libqt6printsupport6 libgl-dev libqt6opengl6-dev libxkbcommon-dev libvulkan-dev
  unixodbc unixodbc-dev odbc-mariadb odbc-postgresql tdsodbc
  mariadb-server mariadb-client postgresql postgresql-client
  libcurl4-openssl-dev libzip-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  socat python3 poppler-utils
  # Printing hands jobs to the print server; the print tests run one of their own.
  libcups2-dev cups-daemon
  # The layout tests/FormatCheck.py checks is clang-format 14's.
  clang-format-14 clang-format
  xvfb trayer x11-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  case "$p" in *-) continue ;; esac
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The programs name the MariaDB driver "MySQL ODBC 5.1 Driver".
register_driver() {
  local name="$1" lib="$2"
  if ! odbcinst -q -d -n "$name" >/dev/null 2>&1; then
    local tmp
    tmp="$(mktemp)"
    printf '[%s]\nDescription=%s\nDriver=%s\nThreading=0\n' "$name" "$name" "$lib" >"$tmp"
    $SUDO odbcinst -i -d -f "$tmp" >/dev/null
    rm -f "$tmp"
  fi
}

find_lib() {
  local base="$1"
  find /usr/lib -name "$base" 2>/dev/null | head -n 1
}

register_driver "MySQL ODBC 5.1 Driver" "$(find_lib libmaodbc.so)"
register_driver "PostgreSQL ANSI" "$(find_lib psqlodbca.so)"
register_driver "FreeTDS" "$(find_lib libtdsodbc.so)"

# The PostgreSQL driver's template turns on its communication log in /tmp;
# the programs keep drivers quiet so nothing of a session reaches a log file.
if grep -q '^CommLog=1$' /etc/odbcinst.ini 2>/dev/null; then
  $SUDO sed -i 's/^CommLog=1$/CommLog=0/' /etc/odbcinst.ini
fi
