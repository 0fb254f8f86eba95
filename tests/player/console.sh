#!/usr/bin/env bash
# tarsle as a user starts it, with no sound server to reach.
#   console.sh stdin TARSLE [WHY-NOT-BUILT]     input from /dev/null ends it at once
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
trap 'for s in q Up C-c; do tmux -L "$s" kill-server >/dev/null 2>&1; done; rm -rf "$work"' EXIT

case "$mode" in
stdin)
  timeout 10 "$tarsle" </dev/null >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  [ "$status" -eq 0 ] || fail "status $status"
  printf 'playing...\nwe are very good.\n' | cmp -s - "$work/out.txt" ||
    { od -c "$work/out.txt"; fail "other text on stdout"; }
  [ -s "$work/err.txt" ] && { cat "$work/err.txt"; fail "text on stderr"; }
  ;;
terminal)
  command -v tmux >/dev/null || skip "tmux is missing (scripts/deps.sh test installs it)"
  # One server per key: a server that is still shutting down cannot take the next session.
  t() { tmux -L "$key" "$@"; }
  pane() { t capture-pane -p -t play; }
  waitfor() {
    for _ in $(seq 200); do pane | grep -q "$1" && return 0; sleep 0.1; done
    pane; fail "no '$1' on the terminal"
  }
  # After the program: its status and whether the terminal got its modes back.
  # Ctrl-C ends tarsle by its signal; the script itself carries on to report.
  cat >"$work/session.sh" <<EOF
trap '' INT
"$tarsle"
echo EXIT=\$?
stty -a | tr ' ;' '\n\n' | grep -xE -- '-?(icanon|echo)' | tr '\n' ' '; echo
sleep 60
EOF
  # A plain letter and a key that sends several bytes end it normally; Ctrl-C
  # ends it by the signal, and the terminal must come back all the same.
  for key in q Up C-c; do
    t -f /dev/null new-session -d -s play -x 80 -y 24 "bash '$work/session.sh'"
    waitfor 'playing\.\.\.'
    # The line comes out just before the key wait: wait until echo is off.
    tty=$(t display-message -p -t play '#{pane_tty}')
    for _ in $(seq 100); do stty -a -F "$tty" | grep -qw -- -echo && break; sleep 0.1; done
    t send-keys -t play "$key"
    waitfor 'EXIT='
    screen=$(pane | sed '/^$/d')
    if [ "$key" = C-c ]; then
      want=$(printf 'playing...\nEXIT=130\nicanon echo')
    else
      want=$(printf 'playing...\nwe are very good.\nEXIT=0\nicanon echo')
    fi
    [ "$screen" = "$want" ] || { echo "$screen"; fail "key $key: the screen is not as expected"; }
    t kill-server
  done
  ;;
*) fail "unknown mode $mode" ;;
esac
echo "PASSED"
