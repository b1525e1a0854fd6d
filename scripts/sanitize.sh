#!/usr/bin/env bash
# Builds the whole project and its tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ (or $WK_ASAN_BUILD_DIR) and runs
# the suite there; arguments go to ctest. Any report fails the run: a test
# stopped by one fails, and reports of programs the tests start (the OCR
# tools, the headless agent), whose exit a test may not look at, are written
# to build-asan/sanitizer-reports/ and fail the run at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sanitize-env.sh
BUILD_DIR="${WK_ASAN_BUILD_DIR:-build-asan}"
# Without address randomisation where that can be switched off, as the
# ThreadSanitizer test does: some sanitizer runtimes cannot map their shadow
# memory beside a kernel's most randomised layouts. Children inherit it.
NORAND=()
if setarch "$(uname -m)" -R true 2>/dev/null; then NORAND=(setarch "$(uname -m)" -R); fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWK_SANITIZE=ON >/dev/null
"${NORAND[@]}" cmake --build "$BUILD_DIR" -j"$(nproc)"
cd "$BUILD_DIR"
reports="$PWD/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="$ASAN_OPTIONS:log_path=$reports/asan:log_exe_name=1"
export UBSAN_OPTIONS="$UBSAN_OPTIONS:log_path=$reports/ubsan:log_exe_name=1"
rc=0
"${NORAND[@]}" ctest --output-on-failure -j"$(nproc)" "$@" || rc=$?
if [ -n "$(ls -A "$reports")" ]; then
  echo "Sanitizer reports:" >&2
  for f in "$reports"/*; do echo "== $f" >&2; cat "$f" >&2; done
  rc=1
fi
exit "$rc"
