#!/usr/bin/env bash
# A program that carries its song stays small: it needs no C++ runtime, and
# without its song it is at most MAXBYTES long (0: size not held).
#   smallprogram.sh PROGRAM SONG.trs MAXBYTES
set -u
prog=$1 song=$2 max=$3
[ -f "$prog" ] || { echo "SKIPPED: $prog is not built"; exit 77; }
fail() { echo "FAILED: $*"; exit 1; }
if command -v readelf >/dev/null && readelf -h "$prog" >/dev/null 2>&1; then
  readelf -d "$prog" | grep -q 'NEEDED.*libstdc++' && fail "$prog loads the C++ runtime"
elif command -v i686-w64-mingw32-objdump >/dev/null; then
  i686-w64-mingw32-objdump -p "$prog" | grep -i 'DLL Name' | grep -viE 'kernel32|user32|msvcrt|dsound' &&
    fail "$prog imports more than the system's own DLLs"
fi
own=$(( $(stat -c %s "$prog") - $(stat -c %s "$song") ))
echo "$prog: $own bytes without its song"
[ "$max" -eq 0 ] || [ "$own" -le "$max" ] || fail "$own bytes without the song, more than $max"
echo PASSED
