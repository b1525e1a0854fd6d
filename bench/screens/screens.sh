#!/usr/bin/env bash
# Runs the real program under Xvfb from a private program folder, keeps a
# picture of each window and dialog as the tour opens it, tabs through every
# control pressing Enter and Escape, and ends the program with SIGTERM
# (which must give exit 0).
#
#   bench/screens/screens.sh [OUTPUT_FOLDER]   (default: build/screens)
#
# Pictures are X window dumps (.xwd); where netpbm's xwdtopnm and pnmtopng
# are installed they are also written as .png.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${WK_BUILD_DIR:-build}"
OUT="${1:-$BUILD_DIR/screens}"
mkdir -p "$OUT"
bash scripts/firebird.sh
python3 tests/gui/agent_keys/agent_keys_check.py "$BUILD_DIR/bin/vantor-agent" --shots "$OUT"
if command -v xwdtopnm >/dev/null && command -v pnmtopng >/dev/null; then
  for f in "$OUT"/*.xwd; do
    [ -e "$f" ] || continue
    xwdtopnm "$f" 2>/dev/null | pnmtopng > "${f%.xwd}.png"
  done
fi
ls -l "$OUT"
