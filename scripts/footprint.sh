#!/usr/bin/env bash
# footprint.sh BUILD LIMIT: the small engine's size in BUILD (configured with
# TRS_SMALL_ENGINE=ON), counted as the code, the constants and the tables of
# pointers (.text*, .rodata*, .data.rel.ro*) a host program carries. One line
# per group of engine files, then the whole engine object, which must stay
# within LIMIT bytes (exit 1 past it).
set -euo pipefail
build=$1 limit=$2
objdir=$build/engine/CMakeFiles/trsengineparts.dir
whole=$build/engine/trsengine_public.o

# Groups, first match wins: "label|file patterns". A new rule set or group of
# calls adds its line here; the files no pattern names are the shared engine
# with the XM rule sets. The further rule sets (a build option can leave each
# out) are listed too but held outside the limit.
groups=(
  "the trs_* calls|player.cpp"
  "the Scream Tracker 3 rule set|s3m*.cpp"
)
further=("the Scream Tracker 3 rule set")
rest="the engine with the XM rule sets"

bytes() {  # the counted sections of the objects named
  size -A "$@" | awk '$1 ~ /^\.(text|rodata|data\.rel\.ro)/ { n += $2 } END { print n + 0 }'
}

declare -A group
objs=("$objdir"/*.o)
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

sum=0
for label in "$rest" "${groups[@]%%|*}"; do
  [ -n "${group[$label]:-}" ] || continue
  # shellcheck disable=SC2086
  n=$(bytes ${group[$label]})
  sum=$((sum + n))
  printf '%-40s %6d bytes\n' "$label" "$n"
done
total=$(bytes "$whole")
extra=0
for label in "${further[@]}"; do
  [ -n "${group[$label]:-}" ] || continue
  # shellcheck disable=SC2086
  extra=$((extra + $(bytes ${group[$label]})))
done
printf '%-40s %6d bytes\n' "alignment between the files" "$((total - sum))"
printf '%-40s %6d bytes\n' "small engine, one object" "$total"
held=$((total - extra))
printf '%-40s %6d bytes (limit %d)\n' "without the further rule sets" "$held" "$limit"
if [ "$held" -gt "$limit" ]; then
  echo "footprint: the small engine is $((held - limit)) bytes over its limit" >&2
  exit 1
fi
