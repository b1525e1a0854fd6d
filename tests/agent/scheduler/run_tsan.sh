#!/bin/sh
# Runs the ThreadSanitizer test without address randomisation where that can
# be switched off (the runtime refuses some randomised layouts), else as it is.
if setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R "$@"
fi
exec "$@"
