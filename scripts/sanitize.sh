#!/usr/bin/env bash
# Builds the whole project and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $WK_ASAN_BUILD_DIR) and runs
# the suite there; arguments go to ctest. Any report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sanitize-env.sh
BUILD_DIR="${WK_ASAN_BUILD_DIR:-build-asan}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWK_SANITIZE=ON >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
cd "$BUILD_DIR"
ctest --output-on-failure -j"$(nproc)" "$@"
