#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkg-config
  # exact integers for the limit of the series
  libgmp-dev
  # the window
  qt6-base-dev libgl-dev fonts-liberation2 qt6-translations-l10n
  # tests and benchmark
  googletest libgtest-dev libbenchmark-dev locales
  # packaging and its tests
  desktop-file-utils appstream lintian dpkg-dev file man-db python3
  # memory checks and fuzzing: valgrind; clang with libFuzzer and the sanitizer runtimes
  valgrind clang-14 clang libclang-rt-14-dev llvm-14
  # the window driven in a real X server: server, window manager, input, read-back, geometry
  xvfb openbox xdotool xclip wmctrl x11-utils python3 python3-xlib time
  # the heap in use of the running window, for its soak test
  gdb
  # the arm64 cross build, its tests run under emulation (binfmt-support registers qemu-user)
  g++-aarch64-linux-gnu qemu-user binfmt-support
  # the WebAssembly build (its GMP from Debian's gmp source: scripts/setup_wasm.sh)
  emscripten nodejs xz-utils
)
# The arm64 libraries of the cross build, beside the host's (multiarch).
arm64_packages=(libc6:arm64 libgmp-dev:arm64 qt6-base-dev:arm64 libgl-dev:arm64 libgtest-dev:arm64)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
  missing+=("${arm64_packages[@]}")
else
  for package in "${arm64_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
fi

# Installing arm64 packages runs their triggers on this host, where some print
# "Exec format error" (glib, gdk-pixbuf): harmless, the cross build only links against them.
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
