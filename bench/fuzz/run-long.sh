#!/usr/bin/env bash
# Runs every fuzz target for hours (default 4 h each, all in parallel) in a
# build folder of its own (build-fuzz-long), reusing its corpus from run to
# run. Per target it prints the executions run and the slowest input; any
# crash, hang (over 10 s) or runaway allocation (over 2 GB) stops that target
# and leaves the input in build-fuzz-long/findings/<target>/.
#
#   bench/fuzz/run-long.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/../.."
export WK_FUZZ_DIR="${WK_FUZZ_DIR:-build-fuzz-long}"
exec bash scripts/fuzz.sh --long "${1:-14400}"
