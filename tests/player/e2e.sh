#!/usr/bin/env bash
# End to end: tarsle plays into a private sound server's null sink while its
# monitor is recorded; the program must print its two lines and end when its
# input closes, and the recording must match the engine's own rendering.
# Then the server is stopped (SIGSTOP) in the middle of a second run: the key
# must still end tarsle within a second.
#   e2e.sh TARSLE CAPTURECHECK IMAGE [WHY-NOT-BUILT]
# TRS_E2E_STOPPED=no leaves out the stopped server.
# Exits 77 (skipped) when tarsle or the sound server tools are missing.
set -u
tarsle=$1 check=$2 image=$3 missing=${4:-}

skip() { echo "SKIPPED: $*"; exit 77; }
[ -x "$tarsle" ] || skip "tarsle is not built${missing:+: $missing}"
for tool in pulseaudio pactl parec; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/deps.sh e2e installs it)"
done

work=$(mktemp -d)
. "$(dirname "$0")/soundserver.sh"
cleanup() {
  soundserver_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; [ -f "$work/pa.log" ] && tail -5 "$work/pa.log"; exit 1; }

soundserver_start "$work" || fail "the sound server did not start"
recorder_start "$work/capture.wav"

start=$(date +%s.%N)
(sleep 3; echo) | "$tarsle" >"$work/out.txt" 2>"$work/err.txt"
status=$?
end=$(date +%s.%N)
sleep 0.5
recorder_stop

printf 'playing...\nwe are very good.\n' >"$work/want.txt"
cmp -s "$work/out.txt" "$work/want.txt" || { od -c "$work/out.txt"; fail "tarsle printed other text"; }
[ -s "$work/err.txt" ] && { cat "$work/err.txt"; fail "tarsle wrote on stderr"; }
[ "$status" -eq 0 ] || fail "tarsle ended with status $status"
awk -v s="$start" -v e="$end" 'BEGIN { exit !(e - s >= 2.5 && e - s < 10) }' ||
  fail "tarsle ran $(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') s, not about 3 s"
"$check" "$work/capture.wav" "$image" || fail "the recording does not match the rendering"

if [ "${TRS_E2E_STOPPED:-yes}" != no ]; then
  # The key comes 1 s after the server stopped; tarsle gets 5 s before the
  # server is let go on again (without which it would never end).
  { sleep 1.5; kill -STOP "$server"; sleep 1; date +%s.%N >"$work/key"; echo; } |
    "$tarsle" >"$work/out2.txt" 2>"$work/err2.txt" &
  player=$!
  for _ in $(seq 100); do [ -s "$work/key" ] && break; sleep 0.05; done
  for _ in $(seq 50); do kill -0 "$player" 2>/dev/null || break; sleep 0.1; done
  end=$(date +%s.%N)
  running=no
  kill -0 "$player" 2>/dev/null && running=yes
  kill -CONT "$server"
  wait "$player"
  status=$?
  [ "$running" = no ] || fail "with the sound server stopped, tarsle did not end after the key"
  took=$(awk -v k="$(cat "$work/key")" -v e="$end" 'BEGIN { print e - k }')
  awk -v t="$took" 'BEGIN { exit !(t < 1.0) }' ||
    fail "with the sound server stopped, tarsle ended $took s after the key, not within 1 s"
  cmp -s "$work/out2.txt" "$work/want.txt" || { od -c "$work/out2.txt"; fail "stopped server: other text"; }
  [ "$status" -eq 0 ] || fail "stopped server: tarsle ended with status $status"
fi
echo "PASSED"
