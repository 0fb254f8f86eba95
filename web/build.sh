#!/usr/bin/env bash
# Builds the two WebAssembly modules of the web player into OUT (default
# build-web/) and prints their sizes:
#   engine.wasm     the engine and its prefixed host API, no runtime: clang for
#                   wasm32 with only memset/memcpy taken from the wasm libc
#   converter.wasm  the XM converter core and the module check (C++ with its
#                   standard library, so built with emscripten as a standalone module)
set -euo pipefail
# Byte limits of the two modules (make web-test holds the built ones to them):
# room for what the engine and the converter are still gaining (the output
# rate, stems, further formats), not for waste. A module that outgrows its
# limit has the limit raised here with the reason, in the same commit.
ENGINE_LIMIT=65536
# The SIMD module carries the four-lane loops beside every scalar one (the
# references the lanes hand their edge cases to): 8 KiB more than the scalar.
ENGINE_SIMD_LIMIT=73728
CONVERTER_LIMIT=147456
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$top/build-web}
mkdir -p "$out"

# The page lays out players by the size the header gives them.
want=$(sed -n 's/^#define TRS_PLAYER_BYTES \([0-9]*\).*/\1/p' "$top/engine/trsengine.h")
have=$(sed -n 's/^const PLAYER_BYTES = \([0-9]*\);.*/\1/p' "$top/web/trsengine.js")
if [ "$want" != "$have" ]; then
  echo "web/build.sh: web/trsengine.js has PLAYER_BYTES $have, engine/trsengine.h $want" >&2
  exit 1
fi

# The warnings of the CMake builds (trswarnings), errors unless WERROR=OFF.
read -r -a warn <<<"$(sed -n 's/^set(TRS_WARNINGS \(.*\))$/\1/p' "$top/CMakeLists.txt")"
[ "${#warn[@]}" -gt 0 ] || { echo "web/build.sh: no TRS_WARNINGS in CMakeLists.txt" >&2; exit 1; }
[ "${WERROR:-ON}" = OFF ] || warn+=(-Werror)

# The clip bound and the channel count the worklet's stems render uses.
for name in CLIP16 CHANNELS; do
  want=$(sed -n "s/^#define TRS_$name \([0-9]*\).*/\1/p" "$top/engine/trsengine.h")
  have=$(sed -n "s/^export const $name = \([0-9]*\);.*/\1/p" "$top/web/trsengine.js")
  if [ "$want" != "$have" ]; then
    echo "web/build.sh: web/trsengine.js has $name $have, engine/trsengine.h TRS_$name $want" >&2
    exit 1
  fi
done

# The page reads trs_status by the offsets in web/trsengine.js: held to the
# header's layout for the wasm32 target.
layout="$out/statuslayout.cpp"
{
  echo '#include <stddef.h>'
  echo '#include "trsengine.h"'
  sed -n '/^const STATUS = {/,/^};/p' "$top/web/trsengine.js" | grep -oE '[a-z]+: [0-9]+' |
    sed 's/^\([a-z]*\): \([0-9]*\)$/static_assert(offsetof(trs_status, \1) == \2, "web\/trsengine.js: STATUS.\1 is not where trsengine.h puts it");/'
  # and trs_event's, which the worklet reads from the events ring
  sed -n '/^const EVENT = {/,/^};/p' "$top/web/trsengine.js" | grep -oE '[a-z]+: [0-9]+' | grep -v '^bytes:' |
    sed 's/^\([a-z]*\): \([0-9]*\)$/static_assert(offsetof(trs_event, \1) == \2, "web\/trsengine.js: EVENT.\1 is not where trsengine.h puts it");/'
  sed -n '/^const EVENT = {/,/^};/p' "$top/web/trsengine.js" | grep -oE 'bytes: [0-9]+' |
    sed 's/^bytes: \([0-9]*\)$/static_assert(sizeof(trs_event) == \1, "web\/trsengine.js: EVENT.bytes is not trs_event'"'"'s size");/'
  # and trs_subsong's, the list the page's subsong selector reads
  sed -n '/^const SUBSONG = {/p' "$top/web/trsengine.js" | grep -oE '[a-z]+: [0-9]+' | grep -v '^bytes:' |
    sed 's/^\([a-z]*\): \([0-9]*\)$/static_assert(offsetof(trs_subsong, \1) == \2, "web\/trsengine.js: SUBSONG.\1 is not where trsengine.h puts it");/'
  sed -n '/^const SUBSONG = {/p' "$top/web/trsengine.js" | grep -oE 'bytes: [0-9]+' |
    sed 's/^bytes: \([0-9]*\)$/static_assert(sizeof(trs_subsong) == \1, "web\/trsengine.js: SUBSONG.bytes is not trs_subsong'"'"'s size");/'
} >"$layout"
grep -q static_assert "$layout" || { echo "web/build.sh: no STATUS offsets in web/trsengine.js" >&2; exit 1; }
grep -q 'sizeof(trs_event)' "$layout" || { echo "web/build.sh: no EVENT layout in web/trsengine.js" >&2; exit 1; }
grep -q 'sizeof(trs_subsong)' "$layout" || { echo "web/build.sh: no SUBSONG layout in web/trsengine.js" >&2; exit 1; }
clang++ --target=wasm32-wasi -isystem /usr/include/wasm32-wasi -std=c++17 -fsyntax-only \
  -I"$top/engine" -I"$top/format" "$layout"

# Engine: the files the CMake engine builds (not the original calls' layer or the
# reference mixer), with the song clock and the host's output rate, exporting
# the trs_* calls of the public header.
# Twice: engine.wasm with the scalar loops, for any browser, and engine-simd.wasm
# with the SIMD128 loops, which the page takes where the browser has SIMD.
exports=$(grep -E '^[a-z]' "$top/engine/trsengine.h" | grep -oE '\btrs_[a-z0-9_]+\(' | tr -d '(' | sort -u | sed 's/^/--export=/')
engine() {
  local name=$1 opt=$2; shift 2
  local objs=() pids=() src obj pid
  mkdir -p "$out/$name-obj"
  for src in "$top"/engine/*.cpp; do
    case $(basename "$src") in legacy.cpp|mixer_reference.cpp) continue ;; esac
    obj="$out/$name-obj/$(basename "${src%.cpp}").o"
    clang++ --target=wasm32-wasi -isystem /usr/include/wasm32-wasi -std=c++17 -O2 "${warn[@]}" "$@" \
      -fno-exceptions -fno-rtti -ffunction-sections -fdata-sections -DNDEBUG -DTRS_CLOCK=1 -DTRS_RATES=1 \
      -I"$top" -I"$top/engine" -I"$top/format" -c "$src" -o "$obj" &
    objs+=("$obj") pids+=($!)
    # At most JOBS compilers at a time.
    if [ ${#pids[@]} -ge "${JOBS:-4}" ]; then
      for pid in "${pids[@]}"; do wait "$pid"; done
      pids=()
    fi
  done
  for pid in "${pids[@]}"; do wait "$pid"; done
  # --export-dynamic is not used: only the host API and the heap start are visible.
  wasm-ld --no-entry $exports --export=__heap_base --gc-sections --strip-all \
    -L/usr/lib/wasm32-wasi -lc "${objs[@]}" -o "$out/$name.wasm"
  wasm-opt -O2 $opt "$out/$name.wasm" -o "$out/$name.wasm"
}
engine engine ""
engine engine-simd --enable-simd -msimd128

# Converter: the conversion core (its sources as the CMake library lists them,
# so every reader added there plays in the page), the module check and the
# page's entry points.
conv=$(sed -n '/^add_library(trsconvcore/,/)/p' "$top/converter/CMakeLists.txt" | grep -oE '[A-Za-z0-9_]+\.cpp')
[ -n "$conv" ] || { echo "web/build.sh: no trsconvcore sources in converter/CMakeLists.txt" >&2; exit 1; }
srcs=("$top/web/convertglue.cpp" "$top/format/check.cpp")
for c in $conv; do srcs+=("$top/converter/$c"); done
em++ -std=c++17 -O2 "${warn[@]}" -fwasm-exceptions -sSTANDALONE_WASM --no-entry \
  -sEXPORTED_FUNCTIONS=_web_alloc,_web_free,_web_prepare,_web_image,_web_imagelen,_web_message,_web_title,_web_info \
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=8388608 -sTOTAL_STACK=1048576 -sERROR_ON_UNDEFINED_SYMBOLS=1 \
  -I"$top" -I"$top/converter" -I"$top/format" "${srcs[@]}" -o "$out/converter.wasm"

cp "$top"/web/*.js "$top"/web/index.html "$top"/web/*.css "$out/"
# Sizes as served and gzip-compressed, against the limits; sizes.json for the test.
json="{"
for m in engine engine-simd converter; do
  size=$(stat -c %s "$out/$m.wasm") gz=$(gzip -9c "$out/$m.wasm" | wc -c)
  limit=ENGINE_LIMIT; [ $m = engine-simd ] && limit=ENGINE_SIMD_LIMIT; [ $m = converter ] && limit=CONVERTER_LIMIT
  printf '%-15s %8d bytes (gzip -9 %d), limit %d\n' "$m.wasm" "$size" "$gz" "${!limit}"
  json+="\"$m.wasm\":{\"bytes\":$size,\"gzip\":$gz,\"limit\":${!limit}},"
done
echo "${json%,}}" > "$out/sizes.json"
