#!/usr/bin/env bash
# Runs the real program under Xvfb from a private program folder, keeps a
# picture of each window and dialog as the tour opens it, tabs through every
# control pressing Enter and Escape (a folder chooser must take Enter at its
# start without accepting anything), starts a second agent on the same
# program folder (which must do no work and exit 0), and ends the program
# with SIGTERM (exit 0 within 5 s). Then it takes pictures of the windows on
# screens of 1024x768 and 1366x768 at 100% and 125% fonts, one folder each.
#
#   bench/screens/screens.sh [OUTPUT_FOLDER]   (default: build/screens)
#
# Pictures are X window dumps (.xwd); where netpbm's xwdtopnm and pnmtopng
# are installed (scripts/setup.sh installs them) they are also written as .png,
# and the whole-screen pictures are drawn from the windows' own pictures.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR="${WK_BUILD_DIR:-build}"
OUT="${1:-$BUILD_DIR/screens}"
mkdir -p "$OUT"
bash scripts/firebird.sh
rc=0
python3 tests/gui/agent_keys/agent_keys_check.py "$BUILD_DIR/bin/vantor-agent" --shots "$OUT" \
  --term-seconds 5 --second-agent --screens || rc=$?
if command -v xwdtopnm >/dev/null && command -v pnmtopng >/dev/null; then
  for f in "$OUT"/*.xwd "$OUT"/*/*.xwd; do
    [ -e "$f" ] || continue
    xwdtopnm "$f" 2>/dev/null | pnmtopng > "${f%.xwd}.png"
  done
fi
ls -lR "$OUT"
exit "$rc"
