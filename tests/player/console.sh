#!/usr/bin/env bash
# tarsle as a user starts it, with no sound server to reach.
#   console.sh stdin TARSLE [WHY-NOT-BUILT]     input from /dev/null ends it at once,
#                                               with one line on stderr for the missing device
#   console.sh terminal TARSLE [WHY-NOT-BUILT]  on a tmux terminal a key ends it, unechoed
# Exits 77 (skipped) when tarsle or tmux is missing.
set -u
mode=$1 tarsle=$2 missing=${3:-}

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
[ -x "$tarsle" ] || skip "tarsle is not built${missing:+: $missing}"

work=$(mktemp -d)
# A private runtime folder: no sound server is found, so the device cannot open.
export XDG_RUNTIME_DIR=$work/run HOME=$work/run TMUX_TMPDIR=$work
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset PULSE_SERVER TMUX
trap 'for s in 1 2 3 4 5; do tmux -L "k$s" kill-server >/dev/null 2>&1; done; rm -rf "$work"' EXIT

case "$mode" in
stdin)
  timeout 10 "$tarsle" </dev/null >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  [ "$status" -eq 0 ] || fail "status $status"
  printf 'playing...\nwe are very good.\n' | cmp -s - "$work/out.txt" ||
    { od -c "$work/out.txt"; fail "other text on stdout"; }
  # With no device to open, one line says so, and only there.
  printf 'tarsle: no sound device, playing in silence\n' | cmp -s - "$work/err.txt" ||
    { od -c "$work/err.txt"; fail "not the one line about the device on stderr"; }
  ;;
terminal)
  command -v tmux >/dev/null || skip "tmux is missing (scripts/deps.sh test installs it)"
  # One server per key: a server that is still shutting down cannot take the next session.
  t() { tmux -L "k$round" "$@"; }
  pane() { t capture-pane -p -t play; }
  waitfor() {
    for _ in $(seq 200); do pane | grep -q "$1" && return 0; sleep 0.1; done
    pane; fail "no '$1' on the terminal"
  }
  # The key wait has switched echo off.
  waitraw() {
    tty=$(t display-message -p -t play '#{pane_tty}')
    for _ in $(seq 100); do stty -a -F "$tty" | grep -qw -- -echo && return 0; sleep 0.1; done
    fail "key $key: the terminal did not become raw"
  }
  modes="stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo"
  # After the program: its status and whether the terminal got its modes back.
  # Ctrl-C and Ctrl-\ end tarsle by their signals; the script only traps them,
  # so that tarsle gets them as they are by default and the script carries on.
  cat >"$work/session.sh" <<EOF
trap : INT QUIT
"$tarsle"
echo EXIT=\$?
$modes
echo END
sleep 60
EOF
  # Ctrl-Z and fg, with the shell's job control: stopped, the terminal has its
  # modes back; continued, the key wait is raw again (q unechoed, no Enter).
  cat >"$work/stop.sh" <<EOF
set -m
"$tarsle"
echo STOPPED=\$?
$modes
fg >/dev/null
echo EXIT=\$?
$modes
echo END
sleep 60
EOF
  # A plain letter and a key that sends several bytes end it normally; Ctrl-C
  # and Ctrl-\ end it by their signals, and the terminal must come back all the same.
  round=0
  for key in q Up C-c 'C-\' C-z; do
    round=$((round + 1))
    script=session.sh
    [ "$key" = C-z ] && script=stop.sh
    t -f /dev/null new-session -d -s play -x 120 -y 24 "bash '$work/$script'"
    waitfor 'playing\.\.\.'
    # The line comes out just before the key wait.
    waitraw
    t send-keys -t play "$key"
    if [ "$key" = C-z ]; then
      waitfor 'STOPPED='
      waitraw
      t send-keys -t play q
    fi
    # The session's last line, so that the screen is read whole.
    waitfor '^END$'
    # Without the shell's own reports: bash's "Quit" for Ctrl-\, the job lines for Ctrl-Z.
    screen=$(pane | sed '/^$/d' | grep -v -e '^Quit' -e '^\[1\]' -e "^$tarsle" -e '^END$')
    # No sound server here: the device line comes first.
    case "$key" in
    C-c) want=$(printf 'tarsle: no sound device, playing in silence\nplaying...\nEXIT=130\nicanon echo') ;;
    'C-\') want=$(printf 'tarsle: no sound device, playing in silence\nplaying...\nEXIT=131\nicanon echo') ;;
    C-z) want=$(printf 'tarsle: no sound device, playing in silence\nplaying...\nSTOPPED=148\nicanon echo\nwe are very good.\nEXIT=0\nicanon echo') ;;
    *) want=$(printf 'tarsle: no sound device, playing in silence\nplaying...\nwe are very good.\nEXIT=0\nicanon echo') ;;
    esac
    [ "$screen" = "$want" ] || { pane; fail "key $key: the screen is not as expected"; }
    t kill-server
  done
  ;;
*) fail "unknown mode $mode" ;;
esac
echo "PASSED"
