#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, skipping those already
# installed. Usage: scripts/deps.sh GROUP...  (groups: build, test, package, play, e2e, fuzz, bench, fidelity, windows, wine, web, arm)
set -euo pipefail

pkgs=()
for group in "$@"; do
  case "$group" in
    build) pkgs+=(cmake g++ make ninja-build libasound2-dev) ;;
    test) pkgs+=(cmake g++ make ninja-build libasound2-dev googletest libgtest-dev tmux python3 pkg-config dpkg-dev) ;;  # dpkg-dev: the package test
    package) pkgs+=(dpkg-dev) ;;  # dpkg-shlibdeps: the package's dependencies
    play) pkgs+=(cmake g++ make ninja-build libasound2-dev libasound2-plugins alsa-utils) ;;  # aplay: the README's trsrender example
    e2e) pkgs+=(pulseaudio pulseaudio-utils libasound2-plugins) ;;
    fuzz) pkgs+=(clang) ;;  # and the sanitizer runtime of that clang's version, below
    bench) pkgs+=(libbenchmark-dev libxmp-dev libopenmpt-dev pkg-config) ;;
    fidelity) pkgs+=(libxmp-dev libopenmpt-dev pkg-config) ;;
    windows) pkgs+=(cmake g++ make ninja-build g++-mingw-w64-i686) ;;
    wine) pkgs+=(wine wine32:i386) ;;  # runs the Windows programs; needs the i386 architecture
    arm) pkgs+=(cmake make ninja-build g++-aarch64-linux-gnu qemu-user googletest) ;;  # the AArch64 cross build, run under qemu-user
    web) pkgs+=(clang lld wasi-libc binaryen emscripten chromium nodejs python3) ;;  # WebAssembly modules, headless browser tests
    *) echo "deps.sh: unknown group '$group'" >&2; exit 2 ;;
  esac
done

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# Installs those of the given packages that are not installed yet.
install() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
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
}

install "${pkgs[@]}"
# The sanitizer and libFuzzer runtimes are packaged per clang version
# (libclang-rt-14-dev on Debian 12, libclang-rt-19-dev on Debian 13): take
# the one that the installed clang needs.
if [[ " $* " == *" fuzz "* ]]; then
  install "libclang-rt-$(clang -dumpversion | cut -d. -f1)-dev"
fi
