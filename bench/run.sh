#!/bin/sh
# Builds the benchmark programs in build-bench (Release) and prints every figure as a ratio
# against its reference, measured side by side in one run. See bench/README.md.
#   bench/run.sh [--runs N] [--repetitions N] [--screen WxH] [--profile | --load]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-bench"
case " $* " in
  *" --profile "*) "$root/scripts/install-deps.sh" valgrind ;; # it counts the profile's instructions
esac
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKVIZBOR_TESTS=OFF -DKVIZBOR_BENCH=ON >/dev/null
cmake --build "$build" -j6 --target kvizbor-bench-bare kvizbor-bench-startup kvizbor-bench-handlers kvizbor-cfg
exec python3 "$root/bench/bench.py" --build "$build" "$@"
