#!/usr/bin/env bash
# Sets up the machine, builds the agent and runs build/bin/vantor-agent.
#
# The program folder is the folder of the program file (build/bin): its
# "vantor.ini" and its "Log" folder are there. When "vantor.ini" has no
# SENHA_PADRAO_FB, the local server's SYSDBA password (from Debian's
# /etc/firebird/3.0/SYSDBA.password) is written into it, and the file is
# made readable by its owner only. The local database folder "Log/Data" is
# made writable by the server's "firebird" group, since the server creates
# DATA.FDB there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
BUILD_DIR="${WK_BUILD_DIR:-build}"
# Only the program and the OCR programs it places next to itself; the
# test programs are built by scripts/test.sh.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)" --target vantor-agent Lumetra pdf2txtocr
bash scripts/firebird.sh
BIN="$BUILD_DIR/bin"
INI="$BIN/vantor.ini"
PASSWORD_FILE=/etc/firebird/3.0/SYSDBA.password

if [ ! -f "$INI" ]; then
  printf '[VANTOR]\r\n' > "$INI"
fi
chmod 600 "$INI"
if ! grep -q '^SENHA_PADRAO_FB=' "$INI" && [ -r "$PASSWORD_FILE" ]; then
  password="$(sed -n 's/^ISC_PASSWORD="\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$PASSWORD_FILE" | head -n 1)"
  if [ -n "$password" ]; then
    if grep -q '^\[VANTOR\]' "$INI"; then
      # Put the key right under the section header.
      tmp="$(mktemp "$BIN/.vantor.ini.XXXXXX")"
      awk -v line="SENHA_PADRAO_FB=$password" '{ print } /^\[VANTOR\]/ && !done { printf "%s\r\n", line; done = 1 }' "$INI" > "$tmp"
      chmod 600 "$tmp"
      mv "$tmp" "$INI"
    else
      printf '[VANTOR]\r\nSENHA_PADRAO_FB=%s\r\n' "$password" >> "$INI"
    fi
  fi
fi

mkdir -p "$BIN/Log/Data"
if getent group firebird >/dev/null 2>&1; then
  chgrp firebird "$BIN/Log" "$BIN/Log/Data"
  chmod 0750 "$BIN/Log"
  chmod 2770 "$BIN/Log/Data"
fi

exec "$BIN/vantor-agent" "$@"
