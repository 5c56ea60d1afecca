#!/usr/bin/env bash
# Installs the Debian packages the web page's build and its browser tests need, when any is
# missing: fonttools with brotli (the page's fonts, subset to WOFF2), Chromium and npm (the
# tests drive Chromium with playwright-core), Firefox ESR (driven by puppeteer-core over
# WebDriver BiDi), WebKitGTK's WebDriver with its MiniBrowser and Xvfb (driven by
# selenium-webdriver), python3-pil (the comparison with the window).
set -euo pipefail

packages=(fonttools python3-brotli fonts-liberation2 chromium firefox-esr webkit2gtk-driver
  libwebkit2gtk-4.1-0 xvfb python3-pil)
missing=()
# Node.js may come from elsewhere than Debian (its npm then comes with it).
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then sudo=sudo; else sudo=; fi
  echo "setup_web: installing ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
