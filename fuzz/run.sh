#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, makes seeds (from the shared corpus when it is
# there, and hand-made ones always), and runs each target for SECONDS (default
# 90). Fails on any finding; the inputs that caused one are left in
# BUILD/fuzz/findings. Kept corpora grow across local runs.
# Usage: fuzz/run.sh [SECONDS]   (environment: FUZZ_BUILD, FUZZ_MAXLEN, FUZZ_TARGETS, JOBS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-90}
build=${FUZZ_BUILD:-build-fuzz}
targets=${FUZZ_TARGETS:-convert checkplay script}

scripts/deps.sh build fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTRS_TESTS=OFF -DTRS_FUZZ=ON -DTRS_SANITIZE=ON -DTRS_WERROR="${WERROR:-ON}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target fuzz_convert fuzz_checkplay fuzz_script makeseeds
# The corpus folder as the build knows it (the cache variable TRS_CORPUS).
corpus=$(sed -n 's/^TRS_CORPUS:PATH=//p' "$build/CMakeCache.txt")

work=$build/fuzz
rm -rf "$work/seeds" "$work/findings"
mkdir -p "$work/seeds/convert" "$work/seeds/checkplay" "$work/seeds/script" "$work/findings"
if [ ! -d "$corpus" ]; then
  if [ "${CI:-}" = true ]; then
    echo "fuzz: no corpus at $corpus (CI=true requires it)" >&2
    exit 1
  fi
  echo "fuzz: no corpus at $corpus; starting from the hand-made seeds and the regression cases" >&2
fi
"$work/makeseeds" "$corpus" "$work/seeds/convert" "$work/seeds/checkplay" "$work/seeds/script"
# Every input ever found is a seed as well.
for t in convert checkplay script; do
  mkdir -p "$work/corpus/$t"
  cp tests/fuzz/cases/$t-* "$work/seeds/$t/" 2>/dev/null || true
done
# Long enough for the target's largest seed: libFuzzer skips inputs above max_len.
maxlenof() {
  local n
  n=${FUZZ_MAXLEN:-$(find "$work/seeds/$1" "$work/corpus/$1" -type f -printf '%s\n' | sort -n | tail -1)}
  [ "${n:-0}" -ge 65536 ] && echo "$n" || echo 65536
}

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for t in $targets; do
  maxlen=$(maxlenof "$t")
  echo "fuzz: $t for $seconds s (max_len $maxlen)" >&2
  # A unit is a finding when it hangs past the timeout; a merely slow one on a
  # busy machine (reported from 10 s by default) is not.
  if ! "$work/fuzz_$t" -max_total_time="$seconds" -max_len="$maxlen" -timeout=20 -report_slow_units=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/findings/$t-" \
      "$work/corpus/$t" "$work/seeds/$t" 2>"$work/fuzz_$t.log"; then
    status=1
    tail -40 "$work/fuzz_$t.log" >&2
  fi
  grep -E '^(stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)|INITED|DONE' "$work/fuzz_$t.log" >&2 || true
done
if [ $status -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
  echo "fuzz: FINDINGS in $work/findings: add each to tests/fuzz/cases/ (named convert-*, checkplay-* or script-*)" >&2
  exit 1
fi
echo "fuzz: no findings"
