#!/usr/bin/env bash
# Fills DIR (default build/ocrscan-fonts) with the TrueType faces that
# ocrscan_bench embeds in its documents, taken from Debian's font packages
# without installing them: installed, they would change the faces the
# renderer substitutes for the standard Helvetica, Times and Courier.
set -euo pipefail
cd "$(dirname "$0")/../.."
DIR="${1:-build/ocrscan-fonts}"
mkdir -p "$DIR"
DIR="$(cd "$DIR" && pwd)"
work="$(mktemp -d)"
chmod 755 "$work"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download fonts-freefont-ttf fonts-liberation2 >/dev/null)
for deb in "$work"/*.deb; do dpkg-deb -x "$deb" "$work/x"; done
find "$work/x" -name '*.ttf' -exec cp {} "$DIR" \;
echo "faces in $DIR: $(ls "$DIR" | wc -l)"
