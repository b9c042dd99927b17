#!/usr/bin/env bash
# Builds the Debian package kvizbor_<version>_<arch>.deb in build-deb/ from a Release build.
#   packaging/build-deb.sh               with the shipped test, banks/zx_tema5
#   packaging/build-deb.sh BANK_FOLDER   with a test of one's own (banks/README.md)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bank=$(realpath "${1:-$top/banks/zx_tema5}")
cd "$top"
./scripts/install-deps.sh
# The bank is always given, so that a folder chosen once does not stay in the build's cache.
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVIZBOR_TESTS=OFF -DKVIZBOR_BENCH=OFF -DKVIZBOR_BANK="$bank" \
  -DKVIZBOR_SYSTEMD_UNIT_DIR=/lib/systemd/system
cmake --build build-deb
(cd build-deb && rm -f kvizbor_*.deb && cpack -G DEB)
ls build-deb/kvizbor_*.deb
