#!/usr/bin/env bash
# Installs the Debian packages the web page's build and its browser tests need, when any is
# missing: fonttools with brotli (the page's fonts, subset to WOFF2), Chromium and npm (the
# tests drive Chromium with playwright-core), Firefox ESR (driven by puppeteer-core over
# WebDriver BiDi), WebKitGTK's WebDriver with its MiniBrowser and Xvfb (driven by
# selenium-webdriver), python3-pil (the comparison with the window).
set -euo pipefail

# missing_packages and install_packages
source "$(dirname "$0")/setup_run.sh"

web_packages=(fonttools python3-brotli fonts-liberation2 chromium firefox-esr webkit2gtk-driver
  libwebkit2gtk-4.1-0 xvfb python3-pil)
mapfile -t missing < <(missing_packages "${web_packages[@]}")
# Node.js may come from elsewhere than Debian (its npm then comes with it).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
install_packages "${missing[@]}"
