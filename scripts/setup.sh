#!/usr/bin/env bash
# Installs every Debian package the build, the agent and the tests need.
# Non-interactive and safe to run again.
set -euo pipefail
# As root, apt-get runs directly; otherwise through sudo, keeping the
# environment (DEBIAN_FRONTEND) with -E.
AS_ROOT=()
if [ "$(id -u)" -ne 0 ]; then AS_ROOT=(sudo -E); fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libpcre2-dev libssl-dev zlib1g-dev libjpeg-dev
  libpoppler-cpp-dev libpoppler-private-dev poppler-utils
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-por tesseract-ocr-eng
  fonts-dejavu-core fonts-dejavu-extra fonts-urw-base35
  libcurl4-openssl-dev
  firebird3.0-server firebird3.0-utils firebird-dev
  qt6-base-dev qt6-qpa-plugins qt6-translations-l10n xvfb xauth xdotool x11-apps netpbm procps iproute2 python3
  clang libclang-rt-14-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${AS_ROOT[@]}" apt-get update -qq
  "${AS_ROOT[@]}" apt-get install -y -qq "${missing[@]}"
fi
