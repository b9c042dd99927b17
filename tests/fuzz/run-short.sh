#!/usr/bin/env bash
# CI's short fuzzing step: builds the fuzz targets with clang in build-fuzz and runs each from
# its committed corpus for a few seconds (KVIZBOR_FUZZ_SECONDS, 20 by default) through CTest.
set -euo pipefail
cd "$(dirname "$0")/../.."
./scripts/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKVIZBOR_FUZZ=ON \
      -DKVIZBOR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz --target fuzz_config fuzz_settings_text fuzz_bank fuzz_question_import \
      fuzz_results
# The bank target writes a folder for every input: a RAM disk spares the real one.
[ -w /dev/shm ] && export TMPDIR=/dev/shm
ctest --test-dir build-fuzz -R fuzz --output-on-failure -j "$(nproc)"
