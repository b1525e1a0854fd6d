#!/usr/bin/env bash
# Sets up the machine, builds the agent and runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
bash scripts/firebird.sh
BUILD_DIR="${WK_BUILD_DIR:-build}"
if [ -x "$BUILD_DIR/agent/vantor-agent" ]; then
  exec "$BUILD_DIR/agent/vantor-agent" "$@"
fi
echo "The agent program itself is not built yet: the libraries and their tests are."
echo "Run scripts/test.sh to build and test what exists."
