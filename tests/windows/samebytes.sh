#!/usr/bin/env bash
# Both builds of the converter on every XM file under a folder: the Windows
# one must print the same messages (but for the platform its banner names),
# end with the same status and write the same bytes as the host one.
#   samebytes.sh HOST-TRSCONV WINDOWS-TRSCONV FOLDER
# Exits 77 (skipped) when the folder is missing, or fails under CI=true.
set -u
host=$1 win=$2 root=$3
if [ ! -d "$root" ]; then
  [ "${CI:-}" = true ] && { echo "no corpus at $root (CI=true requires it)"; exit 1; }
  echo "SKIPPED: no corpus at $root"; exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/host" "$work/win"

files=0 written=0 bad=0
while IFS= read -r -d '' xm; do
  files=$((files + 1))
  for side in host win; do
    prog=$host; [ $side = win ] && prog=$win
    # wine's own client can lose its server connection on a loaded machine
    # ("wine client error"): that run says nothing of the program, so it is run again once.
    for try in 1 2; do
      rm -f "$work/$side/out.trs"
      (cd "$work/$side" && "$prog" "$xm" out >stdout.raw 2>stderr </dev/null; echo $? >status)
      grep -q '^wine client error' "$work/$side/stderr" || break
    done
    sed 's|^--- TRSCONV for Tarsle/[^ ]* ---|--- TRSCONV for Tarsle/(platform) ---|' "$work/$side/stdout.raw" >"$work/$side/stdout"
  done
  name=${xm#"$root"/}
  for f in stdout stderr status; do
    cmp -s "$work/host/$f" "$work/win/$f" || { echo "$name: $f differs"; diff "$work/host/$f" "$work/win/$f" | head -5; bad=$((bad + 1)); }
  done
  if [ -f "$work/host/out.trs" ]; then
    written=$((written + 1))
    cmp "$work/host/out.trs" "$work/win/out.trs" || { echo "$name: the TRS files differ"; bad=$((bad + 1)); }
  elif [ -f "$work/win/out.trs" ]; then
    echo "$name: only the Windows build wrote a file"; bad=$((bad + 1))
  fi
done < <(find "$root" -type f -iname '*.xm' -print0 | sort -z)

echo "$files XM files, $written converted, $bad differences"
[ "$files" -gt 0 ] || { echo "FAILED: no XM file under $root"; exit 1; }
[ "$bad" -eq 0 ] || { echo "FAILED"; exit 1; }
echo "PASSED"
