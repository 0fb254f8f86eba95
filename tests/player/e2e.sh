#!/usr/bin/env bash
# End to end: tarsle plays into a private sound server's null sink while its
# monitor is recorded; the program must print its two lines and end when its
# input closes, and the recording must match the engine's own rendering.
#   e2e.sh TARSLE CAPTURECHECK IMAGE [WHY-NOT-BUILT]
# Exits 77 (skipped) when tarsle or the sound server tools are missing.
set -u
tarsle=$1 check=$2 image=$3 missing=${4:-}

skip() { echo "SKIPPED: $*"; exit 77; }
[ -x "$tarsle" ] || skip "tarsle is not built${missing:+: $missing}"
for tool in pulseaudio pactl parec; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/deps.sh e2e installs it)"
done

work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/run HOME=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER PULSE_SINK DISPLAY
server="" recorder=""
cleanup() {
  [ -n "$recorder" ] && kill -INT "$recorder" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; [ -f "$work/pa.log" ] && tail -5 "$work/pa.log"; exit 1; }

pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
  --realtime=no --high-priority=no \
  --load="module-null-sink sink_name=capture rate=44100 channels=2 format=s16le" \
  --load=module-native-protocol-unix </dev/null >"$work/pa.log" 2>&1 &
server=$!
for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null 2>&1 || fail "the sound server did not start"

parec -d capture.monitor --latency-msec=20 --rate=44100 --channels=2 --format=s16le \
  --file-format=wav "$work/capture.wav" </dev/null 2>"$work/parec.log" &
recorder=$!
# An idle null sink renders ahead, and a stream started at once stalls: let both pass.
sleep 2.2

start=$(date +%s.%N)
(sleep 3; echo) | "$tarsle" >"$work/out.txt" 2>"$work/err.txt"
status=$?
end=$(date +%s.%N)
sleep 0.5
kill -INT "$recorder"; wait "$recorder"; recorder=""

printf 'playing...\nwe are very good.\n' >"$work/want.txt"
cmp -s "$work/out.txt" "$work/want.txt" || { od -c "$work/out.txt"; fail "tarsle printed other text"; }
[ -s "$work/err.txt" ] && { cat "$work/err.txt"; fail "tarsle wrote on stderr"; }
[ "$status" -eq 0 ] || fail "tarsle ended with status $status"
awk -v s="$start" -v e="$end" 'BEGIN { exit !(e - s >= 2.5 && e - s < 10) }' ||
  fail "tarsle ran $(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') s, not about 3 s"
"$check" "$work/capture.wav" "$image" || fail "the recording does not match the rendering"
echo "PASSED"
