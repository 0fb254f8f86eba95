#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, makes seeds from the shared corpus, and runs each
# target for SECONDS (default 90). Fails on any finding; the inputs that caused
# one are left in BUILD/fuzz/findings. Kept corpora grow across local runs.
# Usage: fuzz/run.sh [SECONDS]   (environment: FUZZ_BUILD, FUZZ_MAXLEN, JOBS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-90}
build=${FUZZ_BUILD:-build-fuzz}
maxlen=${FUZZ_MAXLEN:-65536}

scripts/deps.sh build fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DTRS_TESTS=OFF -DTRS_FUZZ=ON -DTRS_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target fuzz_convert fuzz_checkplay makeseeds
# The corpus folder as the build knows it (the cache variable TRS_CORPUS).
corpus=$(sed -n 's/^TRS_CORPUS:PATH=//p' "$build/CMakeCache.txt")

work=$build/fuzz
rm -rf "$work/seeds" "$work/findings"
mkdir -p "$work/seeds/xm" "$work/seeds/trs" "$work/findings" "$work/corpus/convert" "$work/corpus/checkplay"
if [ -d "$corpus" ]; then
  "$work/makeseeds" "$corpus" "$work/seeds/xm" "$work/seeds/trs"
elif [ "${CI:-}" = true ]; then
  echo "fuzz: no corpus at $corpus (CI=true requires it)" >&2
  exit 1
else
  echo "fuzz: no corpus at $corpus; starting from the regression cases alone" >&2
fi
# Every input ever found is a seed as well.
cp tests/fuzz/cases/convert-* "$work/seeds/xm/" 2>/dev/null || true
cp tests/fuzz/cases/checkplay-* "$work/seeds/trs/" 2>/dev/null || true

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
run() {
  local target=$1 seeds=$2
  echo "fuzz: $target for $seconds s" >&2
  if ! "$work/$target" -max_total_time="$seconds" -max_len="$maxlen" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$work/findings/${target#fuzz_}-" \
      "$work/corpus/${target#fuzz_}" "$seeds" 2>"$work/$target.log"; then
    status=1
    tail -40 "$work/$target.log" >&2
  fi
  grep -E '^(stat::number_of_executed_units|stat::new_units_added)' "$work/$target.log" >&2 || true
}
run fuzz_convert "$work/seeds/xm"
run fuzz_checkplay "$work/seeds/trs"
if [ $status -ne 0 ] || [ -n "$(ls -A "$work/findings")" ]; then
  echo "fuzz: FINDINGS in $work/findings: add each to tests/fuzz/cases/ (named convert-* or checkplay-*)" >&2
  exit 1
fi
echo "fuzz: no findings"
