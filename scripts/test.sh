#!/usr/bin/env bash
# Builds everything and runs the whole test suite (CTest, windows offscreen).
# The database tests need the test servers: scripts/testdb.sh start.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${ORVANE_BUILD_DIR:-build}"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
if [ -x scripts/testdb.sh ]; then scripts/testdb.sh start; fi
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" --output-on-failure -j"$(nproc)" "$@"
