#!/usr/bin/env bash
# Builds kvizbor and runs every test through CTest.
#   ./test.sh             the normal build, warnings as errors
#   ./test.sh --sanitize  the same under AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

build=build
options=(-DKVIZBOR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${1:-}" = "--sanitize" ]; then
  build=build-sanitize
  options+=(-DKVIZBOR_SANITIZE=ON -DKVIZBOR_BENCH=OFF)  # the benchmarks are built by the normal build
  export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # use_tls=0: this toolchain's leak checker reads the bounds of a library's dynamic TLS wrongly
  # and crashes after a test that passed. Without thread-local roots it can only report more.
  export LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp":use_tls=0:print_suppressions=0
fi
cmake -S . -B "$build" -G Ninja "${options[@]}"
cmake --build "$build"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
