#!/usr/bin/env bash
# Installs the Debian packages the web page's build and its browser tests need, when any is
# missing: fonttools with brotli (the page's fonts, subset to WOFF2), Chromium and npm (the
# tests drive Chromium with playwright-core), python3-pil (the comparison with the window).
set -euo pipefail

# missing_packages and install_packages
source "$(dirname "$0")/setup_run.sh"

web_packages=(fonttools python3-brotli fonts-liberation2 chromium python3-pil)
mapfile -t missing < <(missing_packages "${web_packages[@]}")
# Node.js may come from elsewhere than Debian (its npm then comes with it).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
install_packages "${missing[@]}"
