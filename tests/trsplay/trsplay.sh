#!/usr/bin/env bash
# trsplay through a private sound server, as a musician uses it.
#   trsplay.sh terminal TRSPLAY SONG      on a tmux terminal: the display, and keys
#                                         that pause, move the order, mute and quit
#   trsplay.sh record TRSPLAY SONG TRSRENDER [RATE]   the recording equals trsrender's
#                                         frames, and after a pause and resume goes on with the
#                                         next ones (both at RATE frames per second, -f)
#   trsplay.sh files TRSPLAY SONG         files in sequence, a refused one among them; -o and
#                                         Right end a song where it ends; -i and --subsong
#   trsplay.sh sizes TRSPLAY SONG         on tmux terminals of 10x3, 40x10 and 80x24: no
#                                         scrollback growth, no line as wide as the terminal,
#                                         q quit shown; at 80 the title before the path, and
#                                         after narrowing to 40 one display, nothing stale
#   trsplay.sh names TRSPLAY SONG         a file name full of terminal codes leaves the
#                                         terminal's title and screen as they were
#   trsplay.sh quiet TRSPLAY SONG         -q for three seconds, ended by a key: the one
#                                         line, and sound in the recording (for a device
#                                         that loses frames, where record cannot hold)
# Exits 77 (skipped) when trsplay or the sound tools are missing.
set -u
mode=$1 trsplay=$2 song=$3 trsrender=${4:-} rate=${5:-44100}
export SOUND_RATE=$rate

skip() { echo "SKIPPED: $*"; exit 77; }
[ -x "$trsplay" ] || skip "trsplay is not built"
for tool in pulseaudio pactl parec tmux python3; do
  command -v "$tool" >/dev/null || skip "$tool is missing (scripts/deps.sh test e2e installs it)"
done

work=$(mktemp -d)
. "$(dirname "$0")/../player/soundserver.sh"
export TMUX_TMPDIR=$work
unset TMUX
cleanup() {
  tmux -L trsplay kill-server >/dev/null 2>&1
  soundserver_stop
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAILED: $*"; exit 1; }
soundserver_start "$work" || fail "the sound server did not start"

# The tmux terminal of the terminal, sizes and names modes.
t() { tmux -L trsplay "$@"; }
pane() { t capture-pane -p -t play; }
waitfor() {
  for _ in $(seq 100); do pane | grep -qE "$1" && return 0; sleep 0.1; done
  pane; fail "no '$1' on the terminal ($2)"
}

case "$mode" in
terminal)
  field() { pane | grep -oE "$1 [0-9]+" | head -1 | grep -oE '[0-9]+$'; }
  modes="stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo"
  printf '%s\n' "$modes" "\"$trsplay\" \"$song\"" 'echo EXIT=$?' "$modes" 'echo END' 'sleep 60' >"$work/session.sh"
  t -f /dev/null new-session -d -s play -x 90 -y 20 "bash $work/session.sh"
  waitfor 'order [0-9]+/[0-9]+' "the status display"
  pane | awk 'length > 89 { bad = 1 } END { exit bad }' || { pane; fail "a line wider than the terminal"; }
  pane | grep -q 'space pause' || fail "no help line"
  t send-keys -t play ' '
  waitfor 'PAUSED' "space pauses"
  row=$(field row); sleep 1
  [ "$(field row)" = "$row" ] || fail "the row moved while paused ($row, then $(field row))"
  t send-keys -t play ' '
  for _ in $(seq 50); do [ "$(field row)" != "$row" ] && break; sleep 0.1; done
  [ "$(field row)" != "$row" ] || fail "the row did not move after resume"
  order=$(field order)
  t send-keys -t play Right
  for _ in $(seq 50); do [ "$(field order)" -gt "$order" ] && break; sleep 0.1; done
  [ "$(field order)" -gt "$order" ] || { pane; fail "right did not move to the next order"; }
  # The time shown is the song's own position: an order of the carried song lasts 7.68 s.
  shown() { pane | grep -oE '[0-9]+:[0-9]{2} / ' | head -1 | awk -F'[: ]' '{ print $1 * 60 + $2 }'; }
  [ "$(shown)" -ge 7 ] || { pane; fail "after right the time shown is not order 1's place in the song"; }
  t send-keys -t play Left
  for _ in $(seq 50); do [ "$(shown)" -lt 7 ] && break; sleep 0.1; done
  [ "$(shown)" -lt 7 ] || { pane; fail "after left the time shown is not back at the song's start"; }
  t send-keys -t play 1
  waitfor 'channels \[m' "1 mutes channel 1"
  t send-keys -t play i
  waitfor '^      open hat' "i lists the instruments and their samples"
  pane | grep -q '^  8 lead' || { pane; fail "the instrument list lacks instrument 8"; }
  t send-keys -t play i
  for _ in $(seq 50); do pane | grep -q '^instruments' || break; sleep 0.1; done
  ! pane | grep -q '^instruments' || { pane; fail "a second i did not end the list"; }
  t send-keys -t play q
  waitfor 'EXIT=0' "q quits"
  waitfor '^END$' "the session's last line"
  before=$(pane | grep -E -- '(icanon|echo) ' | head -1) after=$(pane | grep -E -- '(icanon|echo) ' | tail -1)
  [ -n "$before" ] && [ "$before" = "$after" ] || { pane; fail "the terminal did not get its modes back"; }
  ;;
record)
  [ -x "$trsrender" ] || skip "trsrender is not built"
  "$trsrender" -q -f "$rate" -s 20 "$song" "$work/ref.wav" || fail "trsrender failed"
  recorder_start "$work/capture.wav"
  { sleep 3.5; printf ' '; sleep 1; printf ' '; sleep 3; printf q; } |
    "$trsplay" -q -f "$rate" "$song" >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  sleep 0.5
  recorder_stop
  [ "$status" -eq 0 ] || { cat "$work/err.txt"; fail "trsplay ended with status $status"; }
  python3 "$(dirname "$0")/pausecheck.py" "$work/capture.wav" "$work/ref.wav" "$rate" ||
    fail "the recording does not continue the song after the pause"
  ;;
quiet)
  recorder_start "$work/capture.wav"
  start=$(date +%s.%N)
  { sleep 3; printf q; } | "$trsplay" -q "$song" >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  end=$(date +%s.%N)
  sleep 0.5
  recorder_stop
  [ "$status" -eq 0 ] || { cat "$work/err.txt"; fail "trsplay ended with status $status"; }
  [ -s "$work/err.txt" ] && { cat "$work/err.txt"; fail "trsplay wrote on stderr"; }
  [ "$(wc -l <"$work/out.txt")" -eq 1 ] && grep -q "^playing $song" "$work/out.txt" ||
    { od -c "$work/out.txt"; fail "not the one line for the file"; }
  awk -v s="$start" -v e="$end" 'BEGIN { exit !(e - s >= 2.5 && e - s < 10) }' ||
    fail "trsplay ran $(awk -v s="$start" -v e="$end" 'BEGIN { print e - s }') s, not about 3 s"
  # At least a second of the three holds sound.
  python3 - "$work/capture.wav" <<'PY' || fail "no sound in the recording"
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.find(b'data') + 8
body = data[at:at + (len(data) - at) // 4 * 4]
sys.exit(sum(1 for f in struct.iter_unpack('<hh', body) if f != (0, 0)) < 44100)
PY
  ;;
files)
  printf 'not a song\n' >"$work/notasong.xm"
  { sleep 1.5; printf n; sleep 1.5; printf q; } |
    "$trsplay" "$song" "$work/notasong.xm" "$work/missing.xm" "$song" >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  [ "$status" -eq 1 ] || fail "status $status with refused files, not 1"
  [ "$(grep -c '^playing ' "$work/out.txt")" -eq 2 ] || { cat "$work/out.txt"; fail "not two songs played"; }
  grep -q "^trsplay: $work/notasong.xm: not a module" "$work/err.txt" ||
    { cat "$work/err.txt"; fail "no reason for the refused file"; }
  grep -q "^trsplay: cannot read $work/missing.xm: No such file or directory" "$work/err.txt" ||
    { cat "$work/err.txt"; fail "no reason for the missing file"; }
  grep -q $'\e' "$work/out.txt" && fail "terminal control codes without a terminal"
  # From the last order, Right is the end of the song's timeline: the next file plays.
  # (A Windows program takes a pipe's bytes as keys, without the terminal's escape
  # sequences: its arrows come from a console alone, so its run sets NO_PIPE_ARROWS.)
  if [ -z "${NO_PIPE_ARROWS:-}" ]; then
    { sleep 1; printf '\033[C'; sleep 1.5; printf q; } |
      "$trsplay" -o 9 "$song" "$song" >"$work/out2.txt" 2>"$work/err2.txt"
    [ "$(grep -c '^playing ' "$work/out2.txt")" -eq 2 ] ||
      { cat "$work/out2.txt" "$work/err2.txt"; fail "right on the last order did not end the song"; }
  fi
  # From the last order (8.5 s of the carried song) the song ends where its timeline ends.
  # (Under wine a pipe's read waits for its next byte, so the program sees the end only at
  # the next key: the run that sets NO_PIPE_ARROWS leaves this out too.)
  if [ -z "${NO_PIPE_ARROWS:-}" ]; then
    # (q once the second song plays, however slow the program is to start.)
    mkfifo "$work/keys3"
    "$trsplay" -q -o 9 "$song" "$song" <"$work/keys3" >"$work/out3.txt" 2>"$work/err3.txt" &
    pid=$!
    exec 7>"$work/keys3"
    for _ in $(seq 300); do [ "$(grep -c '^playing ' "$work/out3.txt")" -ge 2 ] && break; sleep 0.1; done
    printf q >&7
    exec 7>&-
    wait "$pid"
    [ "$(grep -c '^playing ' "$work/out3.txt")" -eq 2 ] ||
      { cat "$work/out3.txt" "$work/err3.txt"; fail "-o 9 did not end the song with its last order"; }
  fi
  # The subsongs: listed by -i without a device, one the song lacks refused.
  "$trsplay" -i "$song" >"$work/out4.txt" 2>&1 || { cat "$work/out4.txt"; fail "-i failed"; }
  printf '%s: 1 subsong\n  subsong 1: order 0, 1:17.2\n' "$song" | cmp -s - <(tr -d '\r' <"$work/out4.txt") ||
    { cat "$work/out4.txt"; fail "-i does not list the one subsong"; }
  "$trsplay" -q --subsong 2 "$song" </dev/null >"$work/out5.txt" 2>"$work/err5.txt"
  status=$?
  [ "$status" -eq 1 ] && tr -d '\r' <"$work/err5.txt" | grep -q "^trsplay: $song: --subsong 2: the song has one subsong only$" ||
    { cat "$work/err5.txt"; fail "status $status, a subsong the song lacks not refused"; }
  ;;
sizes)
  history() { t display-message -p -t play '#{history_size}'; }
  narrow() {  # no line as wide as the terminal, on whatever it shows now
    pane | awk -v w="$1" 'length >= w { bad = 1 } END { exit bad }' || { pane; fail "a line $1 columns wide or more"; }
  }
  printf '%s\n' 'echo before' "\"$trsplay\" -l \"$song\"" 'echo EXIT=$?' 'sleep 60' >"$work/session.sh"
  for size in 10x3 40x10 80x24; do
    w=${size%x*} h=${size#*x}
    t -f /dev/null new-session -d -s play -x "$w" -y "$h" "bash $work/session.sh"
    waitfor 'q quit' "the keys line at $size"
    sleep 0.5
    start=$(history)
    sleep 2
    [ "$(history)" = "$start" ] || { pane; fail "the scrollback grew from $start to $(history) lines at $size"; }
    narrow "$w"
    [ "$(pane | grep -c 'q quit')" -eq 1 ] || { pane; fail "not one display at $size"; }
    if [ "$w" -ge 80 ]; then
      pane | grep -qE '^\[1/1\] "Paper Lanterns"  faithful  .*theme\.xm$' || { pane; fail "no title before the path at $size"; }
      t resize-window -t play -x 40 -y "$h"
      sleep 1
      narrow 40
      for what in 'q quit' '^\[1/1\]' 'order [0-9]+/' 'channels \['; do
        [ "$(pane | grep -cE "$what")" -eq 1 ] || { pane; fail "after narrowing to 40, not one line with '$what'"; }
      done
    fi
    t send-keys -t play q
    waitfor 'EXIT=0' "q quits at $size"
    t kill-session -t play
  done
  ;;
names)
  name=$(printf 'x\033]0;PWNED\007\033[2J\033[31mRED.xm')
  cp "$song" "$work/$name"
  printf '%s\n' 'echo before' "cd \"$work\"" "\"$trsplay\" -l x*RED.xm" 'echo EXIT=$?' 'sleep 60' >"$work/session.sh"
  t -f /dev/null new-session -d -s play -x 100 -y 10 "bash $work/session.sh"
  title=$(t display-message -p -t play '#{pane_title}')
  waitfor 'q quit' "the display"
  sleep 0.5
  pane | grep -qF 'x\x1b]0;PWNED\x07\x1b[2J\x1b[31mRED.xm' || { pane; fail "the name is not shown escaped"; }
  [ "$(t display-message -p -t play '#{pane_title}')" = "$title" ] || fail "the terminal's title changed"
  pane | grep -qx before || { pane; fail "the screen was cleared"; }
  t capture-pane -e -p -t play | grep -q $'\e\[[0-9;]*31m' && fail "the text turned red"
  t send-keys -t play q
  waitfor 'EXIT=0' "q quits"
  ;;
*) fail "unknown mode $mode" ;;
esac
echo "PASSED"
