#!/usr/bin/env bash
# Starts the local Firebird 3 server (127.0.0.1:3050) when it is not already
# answering, and waits until it does. Safe to run again.
#
# Debian's package does not start the server where there is no init system:
# the guardian runs as the "firebird" user and needs /run/firebird3.0.
# The SYSDBA password of a fresh install is the random one the package wrote
# into /etc/firebird/3.0/SYSDBA.password; the tests read it from there (or
# from WK_FB_USER / WK_FB_PASSWORD when those are set).
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

HOST=127.0.0.1
PORT=3050
RUN_DIR=/run/firebird3.0

port_answers() {
  (exec 3<>"/dev/tcp/$HOST/$PORT") 2>/dev/null
}

if port_answers; then
  exit 0
fi

if [ ! -x /usr/sbin/fbguard ]; then
  echo "firebird.sh: /usr/sbin/fbguard is missing (run scripts/setup.sh)" >&2
  exit 1
fi

if ! pgrep -x fbguard >/dev/null 2>&1; then
  $SUDO mkdir -p "$RUN_DIR"
  $SUDO chown firebird:firebird "$RUN_DIR"
  $SUDO chmod 0770 "$RUN_DIR"
  pid_file="$RUN_DIR/firebird.pid"
  $SUDO rm -f "$pid_file"
  # setsid: the server must outlive the shell (and process group) that
  # started it.
  if command -v runuser >/dev/null 2>&1 && [ -z "$SUDO" ]; then
    setsid runuser -u firebird -- /usr/sbin/fbguard -daemon -forever -pidfile "$pid_file" </dev/null >/dev/null 2>&1 || true
  else
    $SUDO -u firebird setsid /usr/sbin/fbguard -daemon -forever -pidfile "$pid_file" </dev/null >/dev/null 2>&1 || true
  fi
fi

for _ in $(seq 1 100); do
  if port_answers; then
    exit 0
  fi
  sleep 0.2
done
echo "firebird.sh: the Firebird server does not answer on $HOST:$PORT" >&2
exit 1
