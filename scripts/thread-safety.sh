#!/usr/bin/env bash
# Clang's thread-safety analysis over the sources whose threads share state
# (the folder scan, the scheduler, the export base): each is compiled by
# clang with -Wthread-safety, syntax only, with the include paths and
# definitions of the normal build (its compile_commands.json; run
# scripts/build.sh first). Any finding fails the run. The locks and marks
# the analysis reads are in base/ThreadSafety.h.
#
#   scripts/thread-safety.sh [SOURCE...]   (default: the folders below)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${WK_BUILD_DIR:-build}"
DB="$BUILD_DIR/compile_commands.json"
[ -f "$DB" ] || { echo "thread-safety: no $DB (run scripts/build.sh)"; exit 1; }
command -v clang++ >/dev/null || { echo "thread-safety: clang++ is missing"; exit 1; }
if [ $# -eq 0 ]; then
  set -- agent/folder/*.cpp agent/control/*.cpp agent/export/*.cpp
fi
# One clang command per source, from the product library's entry (not the
# test programs' copies): GCC's -fexec-charset has no clang form and only
# changes the bytes of literals, which a syntax check does not produce.
python3 - "$DB" "$PWD" "$@" >"$BUILD_DIR/thread-safety.cmds" <<'PY'
import json, shlex, sys
db, root, wanted = sys.argv[1], sys.argv[2], sys.argv[3:]
entries = {}
for e in json.load(open(db)):
    f = e["file"]
    if "/tests/" in e.get("output", "") or "/tests/" in e["command"].split(" -o ")[-1].split()[0]:
        continue
    entries.setdefault(f, e)
missing = []
for w in wanted:
    f = w if w.startswith("/") else root + "/" + w
    e = entries.get(f)
    if not e:
        missing.append(w)
        continue
    args = shlex.split(e["command"])[1:]
    out = []
    skip = False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-c"):
            skip = True
            continue
        if a.startswith("-fexec-charset") or a.startswith("-fsanitize") or a == f:
            continue
        out.append(a)
    cmd = ["clang++"] + out + ["-fsyntax-only", "-Wno-everything", "-Wthread-safety",
                               "-Werror=thread-safety", f]
    print("cd " + shlex.quote(e["directory"]) + " && " + " ".join(shlex.quote(a) for a in cmd))
if missing:
    sys.stderr.write("thread-safety: not in the build: " + " ".join(missing) + "\n")
    sys.exit(1)
PY
n=$(wc -l <"$BUILD_DIR/thread-safety.cmds")
if ! xargs -P "$(nproc)" -I{} -d '\n' sh -c '{}' <"$BUILD_DIR/thread-safety.cmds" >"$BUILD_DIR/thread-safety.log" 2>&1; then
  grep -E "error:|warning:" "$BUILD_DIR/thread-safety.log" | sort -u | head -60
  echo "thread-safety: findings above (whole output in $BUILD_DIR/thread-safety.log)"
  exit 1
fi
echo "thread-safety: $n sources clean"
