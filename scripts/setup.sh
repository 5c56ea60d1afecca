#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing: the window's
# (scripts/setup_run.sh) and the tests' and tools' below.
set -euo pipefail
source "$(dirname "$0")/setup_run.sh"

test_packages=(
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
arm64_packages=(libc6:arm64 libgmp-dev:arm64 qt6-base-dev:arm64 qt6-charts-dev:arm64
                libqt6opengl6-dev:arm64 libgl-dev:arm64
                libxcb1-dev:arm64
                libgtest-dev:arm64)

mapfile -t missing < <(missing_packages "${run_packages[@]}" "${test_packages[@]}")
if ! dpkg --print-foreign-architectures | grep -qx arm64; then
  $sudo dpkg --add-architecture arm64
  missing+=("${arm64_packages[@]}")
else
  mapfile -t -O "${#missing[@]}" missing < <(missing_packages "${arm64_packages[@]}")
fi

# Installing arm64 packages runs their triggers on this host, where some print
# "Exec format error" (glib, gdk-pixbuf): harmless, the cross build only links against them.
install_packages "${missing[@]}"
