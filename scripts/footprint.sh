#!/usr/bin/env bash
# footprint.sh BUILD LIMIT: the small engine's size in BUILD (configured with
# TRS_SMALL_ENGINE=ON), counted as the code, the constants and the tables of
# pointers (.text*, .rodata*, .data.rel.ro*) a host program carries, one line
# per group of engine files. The shared engine with the XM rule sets and the
# trs_* calls must stay within LIMIT bytes (exit 1 past it); each further
# group (another tracker's rule set, a later group of calls) is a line of its
# own beside them.
set -euo pipefail
build=$1 limit=$2
whole=$build/engine/trsengine_public.o
mapfile -t objs <"$build/engine/trsengine_objects.txt"  # the objects the whole is linked from

# Groups, first match wins: "label|file patterns|held to the limit (yes or
# no)". A new rule set or group of calls adds its line, for example
# "the MOD rule set|mod*.cpp|no"; the files no pattern names are the shared
# engine with the XM rule sets, always held to the limit.
groups=(
  "the trs_* calls|player.cpp|yes"
  "the ProTracker rule set|protracker.cpp fx_protracker.cpp protracker_periods.cpp separation.cpp|no"
  "the Scream Tracker 3 rule set|s3m*.cpp|no"
  "the song clock|clock.cpp seek.cpp events.cpp stems.cpp|no"
)
rest="the engine with the XM rule sets"

bytes() {  # the counted sections of the objects named
  size -A "$@" | awk '$1 ~ /^\.(text|rodata|data\.rel\.ro)/ { n += $2 } END { print n + 0 }'
}

declare -A group
for o in "${objs[@]}"; do
  src=$(basename "$o" .o)
  label=$rest
  for g in "${groups[@]}"; do
    IFS='|' read -r name pats _ <<<"$g"
    for pat in $pats; do
      # shellcheck disable=SC2053
      if [[ $src == $pat ]]; then label=$name; break 2; fi
    done
  done
  group[$label]+="$o "
done

# Each group's line is what it adds: the whole less the same objects linked
# without it, so code that several files share (inline functions, templates)
# is counted once. The shared engine gets the rest.
ld=$(sed -n 's/^CMAKE_LINKER:FILEPATH=//p' "$build/CMakeCache.txt")
total=$(bytes "$whole")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
lines=() restbytes=$total held=0
for g in "${groups[@]}"; do
  IFS='|' read -r name _ inlimit <<<"$g"
  [ -n "${group[$name]:-}" ] || continue
  others=()
  for o in "${objs[@]}"; do
    [[ " ${group[$name]}" == *" $o "* ]] || others+=("$o")
  done
  "${ld:-ld}" -r -o "$tmp/without.o" "${others[@]}"
  n=$((total - $(bytes "$tmp/without.o")))
  restbytes=$((restbytes - n))
  [ "$inlimit" != yes ] || held=$((held + n))
  lines+=("$(printf '%-44s %6d bytes' "$name" "$n")")
done
held=$((held + restbytes))
printf '%-44s %6d bytes\n' "$rest" "$restbytes"
for l in "${lines[@]}"; do echo "$l"; done
printf '%-44s %6d bytes (limit %d)\n' "the XM engine and its calls" "$held" "$limit"
[ "$held" = "$total" ] || printf '%-44s %6d bytes\n' "the small engine, every group" "$total"
if [ "$held" -gt "$limit" ]; then
  echo "footprint: the XM engine and its calls are $((held - limit)) bytes over the limit" >&2
  exit 1
fi
