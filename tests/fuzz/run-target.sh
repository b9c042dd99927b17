#!/usr/bin/env bash
# One fuzz run from a committed corpus: run-target.sh TARGET CORPUS SCRATCH [LIBFUZZER OPTIONS]
# The corpus is copied into SCRATCH (emptied first), so the run never changes the committed one;
# new inputs and any crash, timeout or leak input stay in SCRATCH for a look afterwards.
set -euo pipefail
target=$1 corpus=$2 scratch=$3
shift 3
rm -rf "$scratch"
mkdir -p "$scratch/corpus" "$scratch/artifacts"
cp -r "$corpus"/. "$scratch/corpus/"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec "$target" "$@" -artifact_prefix="$scratch/artifacts/" "$scratch/corpus"
