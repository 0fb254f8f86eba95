#!/usr/bin/env bash
# Runs a program of the Windows build under wine, headless: no window system,
# no debug output, no .NET or HTML engine to install, in the tests' prefix.
#   wine.sh PROGRAM.exe [ARGS...]   (TRS_WINE_PREFIX: the prefix, see prefix.sh)
set -u
: "${TRS_WINE_PREFIX:?TRS_WINE_PREFIX names no wine prefix}"
export WINEPREFIX=$TRS_WINE_PREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
exec wine "$@"
