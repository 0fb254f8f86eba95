#!/usr/bin/env bash
# footprint.sh BUILD LIMIT: the small engine's size in BUILD (configured with
# TRS_SMALL_ENGINE=ON), counted as the code, the constants and the tables of
# pointers (.text*, .rodata*, .data.rel.ro*) a host program carries. One line
# per group of engine files, then the whole engine object, which must stay
# within LIMIT bytes (exit 1 past it).
set -euo pipefail
build=$1 limit=$2
whole=$build/engine/trsengine_public.o
mapfile -t objs <"$build/engine/trsengine_objects.txt"  # the objects the whole is linked from

# Groups, first match wins: "label|file patterns". A new rule set or group of
# calls adds its line here; the files no pattern names are the shared engine
# with the XM rule sets.
groups=(
  "the trs_* calls|player.cpp"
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
    for pat in ${g#*|}; do
      # shellcheck disable=SC2053
      if [[ $src == $pat ]]; then label=${g%%|*}; break 2; fi
    done
  done
  group[$label]+="$o "
done

# Each group's line is what it adds: the whole less the same objects linked
# without it (code that several files share, inline functions and templates,
# is then counted once, in the whole). The shared engine gets the rest.
ld=$(sed -n 's/^CMAKE_LINKER:FILEPATH=//p' "$build/CMakeCache.txt")
total=$(bytes "$whole")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
lines=() rest_n=$total
for label in "${groups[@]%%|*}"; do
  [ -n "${group[$label]:-}" ] || continue
  others=()
  for o in "${objs[@]}"; do
    # shellcheck disable=SC2076
    [[ " ${group[$label]}" == *" $o "* ]] || others+=("$o")
  done
  "${ld:-ld}" -r -o "$tmp/without.o" "${others[@]}"
  n=$((total - $(bytes "$tmp/without.o")))
  rest_n=$((rest_n - n))
  lines+=("$(printf '%-40s %6d bytes' "$label" "$n")")
done
printf '%-40s %6d bytes\n' "$rest" "$rest_n"
for l in "${lines[@]}"; do echo "$l"; done
printf '%-40s %6d bytes (limit %d)\n' "the small engine" "$total" "$limit"
if [ "$total" -gt "$limit" ]; then
  echo "footprint: the small engine is $((total - limit)) bytes over its limit" >&2
  exit 1
fi
