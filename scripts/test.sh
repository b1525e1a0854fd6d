#!/usr/bin/env bash
# Sets up the machine, builds everything, runs clang's thread-safety analysis
# (scripts/thread-safety.sh) and the whole test suite, then
# builds and runs it again under AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize.sh; WK_SKIP_SANITIZE=1 leaves that out when iterating),
# and the tests of the agent's threads under ThreadSanitizer (scripts/tsan.sh;
# WK_SKIP_TSAN=1 leaves that out).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/thread-safety.sh
bash scripts/fuzz.sh --ci
bash scripts/firebird.sh
BUILD_DIR="${WK_BUILD_DIR:-build}"
(cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)" "$@")
if [ "${WK_SKIP_SANITIZE:-0}" != 1 ]; then
  bash scripts/sanitize.sh "$@"
fi
if [ "${WK_SKIP_TSAN:-0}" != 1 ]; then
  bash scripts/tsan.sh "$@"
fi
