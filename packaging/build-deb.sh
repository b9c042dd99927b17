#!/usr/bin/env bash
# Builds the Debian package kvizbor_<version>_<arch>.deb in build-deb/ from a Release build.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build-deb -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVIZBOR_TESTS=OFF
cmake --build build-deb
(cd build-deb && rm -f kvizbor_*.deb && cpack -G DEB)
ls build-deb/kvizbor_*.deb
