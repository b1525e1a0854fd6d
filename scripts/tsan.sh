#!/usr/bin/env bash
# Builds the tests of the agent's threads with ThreadSanitizer into
# build-tsan/ (or $WK_TSAN_BUILD_DIR) and runs them: the folder scan's
# (tests/agent/folder) and the scheduler's (tests/agent/scheduler), the
# headless driver bench/agent-run they start included. Only those targets and
# what they link are built. Arguments go to ctest.
#
# Any report fails the run: a test whose process had one fails (exit 66), and
# every report, of the tests or of the programs they start (the driver, the
# OCR tools), whose exit a test may not look at, is written to
# build-tsan/sanitizer-reports/ and fails the run at the end. Reports inside
# libfbclient are suppressed by scripts/tsan.supp, each with its reason.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/tsan-env.sh
BUILD_DIR="${WK_TSAN_BUILD_DIR:-build-tsan}"
TEST_DIRS=(tests/agent/folder tests/agent/scheduler)
# Without address randomisation where that can be switched off: the runtime
# cannot map its shadow memory beside a kernel's most randomised layouts (the
# build runs the tests to list their cases). Children inherit it.
NORAND=()
if setarch "$(uname -m)" -R true 2>/dev/null; then NORAND=(setarch "$(uname -m)" -R); fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWK_TSAN=ON >/dev/null
targets=(agent-run)
for d in "${TEST_DIRS[@]}"; do targets+=("$d/all"); done
"${NORAND[@]}" cmake --build "$BUILD_DIR" -j"$(nproc)" --target "${targets[@]}"
cd "$BUILD_DIR"
reports="$PWD/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="$TSAN_OPTIONS:log_path=$reports/tsan:log_exe_name=1"
rc=0
for d in "${TEST_DIRS[@]}"; do
  "${NORAND[@]}" ctest --test-dir "$d" --output-on-failure -j"$(nproc)" "$@" || rc=$?
done
if [ -n "$(ls -A "$reports")" ]; then
  echo "ThreadSanitizer reports:" >&2
  for f in "$reports"/*; do echo "== $f" >&2; cat "$f" >&2; done
  rc=1
fi
exit "$rc"
