#!/usr/bin/env bash
# Installs what is missing, builds everything, starts the test database
# servers and runs the whole test suite (CTest, windows offscreen). Extra
# arguments go to ctest (e.g. -R Registry).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
BUILD="${ORVANE_BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
ORVANE_BUILD_DIR="$BUILD" scripts/testdb.sh start
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
