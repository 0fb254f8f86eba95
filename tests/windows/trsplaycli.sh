#!/usr/bin/env bash
# trsplay.exe's command line without a sound server: the usage text on --help
# with "\n" line ends, a usage error with status 2, and a file it refuses with
# its reason and status 1, before any device is opened.
#   trsplaycli.sh TRSPLAY
set -u
trsplay=$1
fail() { echo "FAILED: $*"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$trsplay" --help </dev/null >"$work/out.txt" 2>"$work/err.txt" || fail "--help: status $?"
head -1 "$work/out.txt" | grep -q '^usage: trsplay ' || { cat "$work/out.txt"; fail "--help: no usage line"; }
grep -q $'\r' "$work/out.txt" && fail "--help: \\r\\n line ends"
[ -s "$work/err.txt" ] && { cat "$work/err.txt"; fail "--help wrote on stderr"; }

"$trsplay" </dev/null >"$work/out.txt" 2>"$work/err.txt"
status=$?
[ "$status" -eq 2 ] || fail "no file: status $status, not 2"
grep -q '^usage: trsplay ' "$work/err.txt" || { cat "$work/err.txt"; fail "no file: no usage on stderr"; }

printf 'not a song\n' >"$work/notasong.xm"
"$trsplay" -q "$work/notasong.xm" </dev/null >"$work/out.txt" 2>"$work/err.txt"
status=$?
[ "$status" -eq 1 ] || fail "refused file: status $status, not 1"
grep -q "^trsplay: $work/notasong.xm: not a module" "$work/err.txt" ||
  { cat "$work/err.txt"; fail "refused file: no reason"; }
[ -s "$work/out.txt" ] && { cat "$work/out.txt"; fail "refused file: text on stdout"; }
echo "PASSED"
