#!/usr/bin/env bash
# Installs what building and testing Farbidder needs on Debian 12, only when something is missing:
# also a virtual X display with outside key events and screenshots, for the end-to-end test and
# the demo on a machine without a display, and what makes and checks the Debian package (manual
# pages, lintian, the AppStream and desktop-entry validators).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git openssl iproute2
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6sql6-sqlite qt6-webengine-dev qt6-svg-dev
  libssl-dev zlib1g-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  dbus-daemon ccache
  clang libclang-rt-14-dev
  xvfb xdotool xclip imagemagick fonts-dejavu-core
  help2man lintian appstream desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
