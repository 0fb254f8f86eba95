#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, skipping those already
# installed. Usage: scripts/deps.sh GROUP...  (groups: build, test, play, e2e, fuzz, bench, fidelity, windows, wine)
set -euo pipefail

pkgs=()
for group in "$@"; do
  case "$group" in
    build) pkgs+=(cmake g++ make ninja-build libasound2-dev) ;;
    test) pkgs+=(cmake g++ make ninja-build libasound2-dev googletest libgtest-dev tmux python3) ;;
    play) pkgs+=(cmake g++ make ninja-build libasound2-dev libasound2-plugins alsa-utils) ;;  # aplay: the README's trsrender example
    e2e) pkgs+=(pulseaudio pulseaudio-utils libasound2-plugins) ;;
    fuzz) pkgs+=(clang libclang-rt-14-dev) ;;
    bench) pkgs+=(libbenchmark-dev libxmp-dev libopenmpt-dev pkg-config) ;;
    fidelity) pkgs+=(libxmp-dev libopenmpt-dev pkg-config) ;;
    windows) pkgs+=(cmake g++ make ninja-build g++-mingw-w64-i686) ;;
    wine) pkgs+=(wine wine32:i386) ;;  # runs the Windows programs; needs the i386 architecture
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${pkgs[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
# 32-bit packages (wine32:i386) come from a foreign architecture that must be enabled first.
for p in "${missing[@]}"; do
  if [[ "$p" == *:i386 ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
done
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
