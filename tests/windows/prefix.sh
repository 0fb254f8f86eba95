#!/usr/bin/env bash
# The wine prefix the Windows tests run in.
#   prefix.sh setup     makes it (a new one where TRS_WINE_PREFIX does not exist yet)
#                       with PulseAudio as wine's only sound driver, so that a
#                       missing server fails quietly instead of falling back on ALSA
#   prefix.sh cleanup   ends its wine server
set -u
here=$(dirname "$0")
: "${TRS_WINE_PREFIX:?TRS_WINE_PREFIX names no wine prefix}"
export WINEPREFIX=$TRS_WINE_PREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
case "${1:-}" in
setup)
  mkdir -p "$WINEPREFIX" || exit 1
  wineboot -i </dev/null >"$WINEPREFIX.boot.log" 2>&1 || { cat "$WINEPREFIX.boot.log"; exit 1; }
  bash "$here/wine.sh" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f </dev/null >/dev/null ||
    exit 1
  wineserver -w  # the registry is written out before the tests start
  ;;
cleanup)
  wineserver -k 2>/dev/null
  exit 0
  ;;
*) echo "usage: prefix.sh setup|cleanup"; exit 2 ;;
esac
