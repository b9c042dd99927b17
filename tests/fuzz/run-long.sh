#!/usr/bin/env bash
# Long fuzzing runs: tests/fuzz/run-long.sh [SECONDS]   (default 1800)
# Builds the fuzz targets with clang in build-fuzz and runs them side by side for SECONDS,
# each with FUZZ_WORKERS worker processes (-fork; the cores shared among them by default). A target's
# corpus grows in build-fuzz/long/TARGET/corpus (seeded from the committed one, which is never
# changed); its log and any crash, timeout (10 s on one input), leak or out-of-memory input go
# to build-fuzz/long/TARGET/. Prints per target the executions, the coverage and the findings,
# and exits 1 when anything was found.
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${1:-1800}
targets=(fuzz_config fuzz_settings_text fuzz_bank fuzz_question_import fuzz_results)
workers=${FUZZ_WORKERS:-$(($(nproc) / ${#targets[@]}))}
[ "$workers" -ge 1 ] || workers=1

./scripts/install-deps.sh
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DKVIZBOR_FUZZ=ON \
      -DKVIZBOR_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz --target "${targets[@]}"
[ -w /dev/shm ] && export TMPDIR=/dev/shm
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

declare -A dictionaries=([fuzz_settings_text]=settings_text.dict [fuzz_bank]=bank.dict
                         [fuzz_question_import]=gift.dict [fuzz_results]=results.dict)
long=$PWD/build-fuzz/long
echo "Fuzzing ${targets[*]} for $seconds s, $workers workers each; logs in $long"
pids=()
for target in "${targets[@]}"; do
  work=$long/$target
  mkdir -p "$work/corpus" "$work/artifacts"
  touch "$work/started" # findings of earlier runs are older
  cp -rn "tests/fuzz/corpus/$target"/. "$work/corpus/"
  options=(-fork="$workers" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=10
           -max_total_time="$seconds" -artifact_prefix="$work/artifacts/")
  dictionary=${dictionaries[$target]:-}
  [ -n "$dictionary" ] && options+=(-dict="$PWD/tests/fuzz/$dictionary")
  (cd "$work" && exec "$OLDPWD/build-fuzz/tests/fuzz/$target" "${options[@]}" corpus) \
    >"$work/log" 2>&1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done

found=0
for target in "${targets[@]}"; do
  work=$long/$target
  # The fork mode's last status line, "#EXECS: cov: ... oom/timeout/crash: ...", counts the
  # executions; the coverage is that of the final corpus, replayed once in one process.
  status=$(grep -E '^#[0-9]+: cov:' "$work/log" | tail -1 || true)
  if [ -z "$status" ]; then
    printf '%-20s did not run: see %s\n' "$target" "$work/log"
    found=1
    continue
  fi
  execs=$(sed -nE 's/^#([0-9]+):.*/\1/p' <<<"$status")
  replay=$(cd "$work" && "$OLDPWD/build-fuzz/tests/fuzz/$target" -runs=0 corpus 2>&1 |
             grep -E '^#[0-9]+[[:space:]]+INITED' | tail -1 || true)
  cov=$(sed -nE 's/.* cov: ([0-9]+) .*/\1/p' <<<"$replay")
  ft=$(sed -nE 's/.* ft: ([0-9]+) .*/\1/p' <<<"$replay")
  corp=$(sed -nE 's/.* corp: ([0-9]+)\/.*/\1/p' <<<"$replay")
  count() { find "$work/artifacts" -name "$1-*" -newer "$work/started" | wc -l; }
  crashes=$(count crash) timeouts=$(count timeout) leaks=$(count leak) ooms=$(count oom)
  printf '%-20s executions %s, coverage %s edges %s features, corpus %s; ' \
    "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}"
  printf 'crashes %s, hangs %s, leaks %s, out of memory %s\n' \
    "$crashes" "$timeouts" "$leaks" "$ooms"
  [ $((crashes + timeouts + leaks + ooms)) -eq 0 ] || found=1
done
[ "$found" -eq 0 ] || echo "Findings are in $long/*/artifacts; reproduce with: TARGET FILE"
exit "$found"
