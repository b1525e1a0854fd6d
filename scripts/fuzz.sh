#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan and UBSan) and runs them.
#
#   scripts/fuzz.sh --ci            every target for $WK_FUZZ_SECONDS (25) s,
#                                   in parallel, after replaying the
#                                   regression inputs; fails on any finding
#   scripts/fuzz.sh --long SECONDS  every target for SECONDS, in parallel;
#                                   then times each kept corpus input
#   scripts/fuzz.sh --build         only build
#   scripts/fuzz.sh TARGET [libFuzzer options...]
#                                   one target on its corpus, as given
#
# Targets: pdf layout text ini isql multipart json (fuzz/targets/<name>_fuzz.cpp).
# The build lives in $WK_FUZZ_DIR (build-fuzz): src/ is the re-encoded copy
# of the sources, obj/ the build, corpus/<target> the working corpus (seeded
# from fuzz/seeds, fuzz/regressions and the inputs the test support
# generates), findings/<target> the crashes, hangs and runaway allocations,
# logs/<target>.log each run's output, dicts/ the generated dictionaries
# (fuzz/dicts holds the hand-written ones). A finding is kept in the repository
# under fuzz/regressions/<target>/ once fixed; ctest replays those.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT="${WK_FUZZ_DIR:-build-fuzz}"
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
TARGETS=(pdf layout text ini isql multipart json)
# A single input taking longer than this is a hang; more memory than this a
# runaway allocation (libFuzzer's malloc limit follows the RSS limit).
TIMEOUT=10
RSS_MB=2048
export LSAN_OPTIONS="suppressions=$ROOT/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

build() {
  python3 scripts/fuzz_encode.py "$ROOT" "$OUT/src" base platform WkLib/data recognition agent/export
  # The text target's dictionary: the words recognition's literals look for.
  mkdir -p "$OUT/dicts"
  python3 scripts/fuzz_encode.py --dict "$OUT/src/recognition" "$OUT/dicts/text.dict"
  if [ ! -f "$OUT/obj/build.ninja" ]; then
    cmake -S fuzz -B "$OUT/obj" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DWK_SRC="$OUT/src" \
      ${WK_FUZZ_CMAKE_ARGS:-} >/dev/null
  fi
  cmake --build "$OUT/obj" -j"$(nproc)" -- -k 0 >"$OUT/build.log" 2>&1 || { tail -50 "$OUT/build.log"; exit 1; }
}

# Fills corpus/<target> from the kept seeds and regressions and from the
# inputs the test support generates (the normal build's fuzz_seeds program,
# when it is there).
seed() {
  local t
  for t in "${TARGETS[@]}"; do
    mkdir -p "$OUT/corpus/$t" "$OUT/findings/$t"
    for d in fuzz/seeds/$t fuzz/regressions/$t; do
      [ -d "$d" ] && find "$d" -maxdepth 1 -type f -exec cp -n {} "$OUT/corpus/$t/" \;
    done
  done
  # The localdb schema scripts are the SQL splitter's natural seeds.
  cp -n agent/localdb/sql/*.sql "$OUT/corpus/isql/" 2>/dev/null || true
  local gen="${WK_BUILD_DIR:-build}/bin/fuzz_seeds"
  if [ -x "$gen" ]; then "$gen" "$OUT/corpus" "$ROOT/tests" >/dev/null; fi
}

# Replays the regression inputs of every target: each must run clean.
replay() {
  local t
  for t in "${TARGETS[@]}"; do
    [ -d "fuzz/regressions/$t" ] || continue
    local files=(fuzz/regressions/$t/*)
    [ -e "${files[0]}" ] || continue
    "$OUT/obj/${t}_fuzz" -timeout=$TIMEOUT -rss_limit_mb=$RSS_MB "${files[@]}" >"$OUT/logs/$t.replay.log" 2>&1 ||
      { echo "fuzz: $t fails on its regression inputs"; tail -30 "$OUT/logs/$t.replay.log"; return 1; }
  done
}

# Runs every target for $1 seconds in parallel; prints a line per target
# with its executions, slowest input and findings; fails when any found one.
run_all() {
  local seconds=$1 t pids=() failed=0
  for t in "${TARGETS[@]}"; do
    local dict=()
    [ -f "fuzz/dicts/$t.dict" ] && dict=(-dict="$ROOT/fuzz/dicts/$t.dict")
    [ -f "$OUT/dicts/$t.dict" ] && dict=(-dict="$OUT/dicts/$t.dict")
    (cd "$OUT/findings/$t" && exec "$OUT/obj/${t}_fuzz" "$OUT/corpus/$t" "${dict[@]}" \
        -max_total_time="$seconds" -timeout=$TIMEOUT -rss_limit_mb=$RSS_MB -max_len=65536 \
        -print_final_stats=1 -report_slow_units=2 -artifact_prefix="$OUT/findings/$t/" \
        >"$OUT/logs/$t.log" 2>&1) &
    pids+=($!)
  done
  local i=0
  for t in "${TARGETS[@]}"; do
    local rc=0
    wait "${pids[$i]}" || rc=$?
    i=$((i + 1))
    local execs slow
    execs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$OUT/logs/$t.log" | grep -o '[0-9]*$' || echo '?')
    slow=$(grep -o 'Slowest unit: [0-9]* s' "$OUT/logs/$t.log" | grep -o '[0-9]*' | sort -n | tail -1 || true)
    if [ -n "${WK_FUZZ_TIME_CORPUS:-}" ] && [ "$rc" -eq 0 ]; then
      # libFuzzer counts the slowest unit in whole seconds: time each kept
      # input of the corpus again, in milliseconds.
      slow=$(cd "$OUT/corpus/$t" && find . -maxdepth 1 -type f -print0 |
        xargs -0 -r "$OUT/obj/${t}_fuzz" -timeout=$TIMEOUT -rss_limit_mb=$RSS_MB 2>&1 |
        grep -o 'Executed .* in [0-9]* ms' | awk '{ if ($(NF-1) > m) { m = $(NF-1); f = $2 } } END { print m " ms (" f ")" }')
    fi
    if [ "$rc" -ne 0 ]; then
      failed=1
      echo "fuzz: $t FOUND A FAULT (exit $rc), see $OUT/logs/$t.log and $OUT/findings/$t"
      grep -E 'ERROR:|SUMMARY:|fuzz check failed|Test unit written' "$OUT/logs/$t.log" | head -8 || true
    else
      if [ -n "${WK_FUZZ_TIME_CORPUS:-}" ]; then
        echo "fuzz: $t ok, ${execs} executions in ${seconds} s, slowest kept input ${slow}"
      else
        echo "fuzz: $t ok, ${execs} executions in ${seconds} s${slow:+, slowest input ${slow} s}"
      fi
    fi
  done
  return $failed
}

mkdir -p "$OUT/logs"
case "${1:---ci}" in
  --build) build ;;
  --ci)
    build
    seed
    replay
    run_all "${WK_FUZZ_SECONDS:-25}"
    ;;
  --long)
    export WK_FUZZ_TIME_CORPUS=1
    build
    seed
    replay
    run_all "${2:?seconds}"
    ;;
  *)
    t=$1
    shift
    build
    seed
    cd "$OUT/findings/$t"
    exec "$OUT/obj/${t}_fuzz" "$OUT/corpus/$t" -timeout=$TIMEOUT -rss_limit_mb=$RSS_MB "$@"
    ;;
esac
