#!/usr/bin/env bash
# Installs the Debian packages that build and run the window, when any is missing. Sourced by
# scripts/setup.sh, which adds what the tests need, and by scripts/setup_web.sh, for its helpers.
set -euo pipefail

run_packages=(
  # build
  cmake ninja-build g++ pkg-config
  # exact integers for the limit of the series
  libgmp-dev
  # the window: Qt, the window manager's frame as it announces it (xcb), the font, Qt's
  # Italian texts
  qt6-base-dev libgl-dev libxcb1-dev fonts-liberation2 qt6-translations-l10n
  # the plot of the path of the sum
  qt6-charts-dev libqt6opengl6-dev
)

if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi

# The packages among "$@" that are not installed yet.
missing_packages() {
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$package"
    fi
  done
}

install_packages() {
  if (($#)); then
    echo "setup: installing $*"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$@"
  fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  mapfile -t missing < <(missing_packages "${run_packages[@]}")
  install_packages "${missing[@]}"
fi
