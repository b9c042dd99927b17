#!/usr/bin/env bash
# Installs the Debian packages kvizbor needs to build, run and test, when they are missing.
#   scripts/install-deps.sh              what ./run.sh and ./test.sh need
#   scripts/install-deps.sh PACKAGE...   that and the tools of one check (packaging/check-*.sh)
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  qt6-base-dev qt6-base-private-dev libfontconfig-dev qt6-translations-l10n libgl-dev libqt6sql6-sqlite
  libgtest-dev libbenchmark-dev
  fonts-liberation2 fonts-dejavu-core
  python3 xvfb xauth x11-xkb-utils x11-utils imagemagick xdotool xclip openbox wmctrl libxcb1-dev
  dbus-daemon dbus-bin at-spi2-core python3-pyatspi
  dpkg-dev file chromium desktop-file-utils
  libqt6sql6-psql postgresql nftables iproute2 libssl-dev
  orca speech-dispatcher espeak-ng
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
