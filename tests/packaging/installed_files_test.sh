#!/usr/bin/env bash
# Installs the build tree into a temporary DESTDIR and checks what a desktop finds there: the
# programs, a valid desktop entry, valid AppStream metadata with the build's version, the icons
# and manual pages that man reads without warnings (vadevuz-calc's with the options of --help).
#
#   installed_files_test.sh BUILD_DIR APPSTREAM_ID VERSION WINDOW_BUILT(0|1) [RUNNER...]
set -euo pipefail
build_dir=$1 appstream_id=$2 version=$3 window_built=$4
shift 4
runner=("$@")  # what runs the programs of a cross build (qemu-aarch64)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install "$build_dir" --prefix /usr >/dev/null
root=$stage/usr

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

expected=(
  bin/vadevuz-calc
  share/applications/vadevuz.desktop
  "share/metainfo/$appstream_id.metainfo.xml"
  share/icons/hicolor/32x32/apps/vadevuz.png
  share/icons/hicolor/scalable/apps/vadevuz.svg
  share/man/man1/vadevuz-calc.1.gz
  share/doc/vadevuz/copyright
  share/doc/vadevuz/changelog.Debian.gz
)
if [ "$window_built" = 1 ]; then
  expected+=(bin/vadevuz share/man/man1/vadevuz.1.gz)
fi
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || fail "not installed: $file"
done
[ -x "$root/bin/vadevuz-calc" ] || fail "bin/vadevuz-calc is not executable"

echo "--- desktop-file-validate"
desktop-file-validate "$root/share/applications/vadevuz.desktop" || fail "desktop-file-validate"
grep -qx 'Exec=vadevuz' "$root/share/applications/vadevuz.desktop" || fail "Exec is not vadevuz"

echo "--- appstreamcli validate --no-net"
metainfo=$root/share/metainfo/$appstream_id.metainfo.xml
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate"
# The tree as a whole: the desktop entry the metadata launches is there and agrees with it.
appstreamcli validate-tree --no-net "$stage" || fail "appstreamcli validate-tree"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo release is not $version"

echo "--- icons"
[[ "$(file "$root/share/icons/hicolor/32x32/apps/vadevuz.png")" == *"PNG image data, 32 x 32,"* ]] \
  || fail "the 32x32 icon is not a 32 by 32 PNG"
python3 - "$root/share/icons/hicolor/scalable/apps/vadevuz.svg" <<'PY' || fail "vadevuz.svg"
import sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "{http://www.w3.org/2000/svg}svg", root.tag
assert root.get("viewBox") == "0 0 32 32", root.get("viewBox")
PY

echo "--- manual pages"
for page in "$root"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man warns about $(basename "$page"): $warnings"
done
grep -q "^\.TH VADEVUZ\\\\-CALC 1 .*\"Vadevuz $version\"" <<<"$(zcat "$root/share/man/man1/vadevuz-calc.1.gz")" \
  || fail "vadevuz-calc.1 does not carry version $version"

echo "--- installed vadevuz-calc"
[ "$("${runner[@]}" "$root/bin/vadevuz-calc" --version)" = "vadevuz-calc $version" ] || fail "--version"
# --help and the manual page's OPTIONS section come from one list: the same options, in the same
# order, each with its words (the page's own lines are wrapped and hyphenated otherwise).
help_options=$("${runner[@]}" "$root/bin/vadevuz-calc" --help | sed -n 's/^  \(--[^ ]*\).*/\1/p')
page_options=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$root/share/man/man1/vadevuz-calc.1.gz" \
  2>/dev/null | sed -n '/^OPTIONS/,/^[A-Z]/s/^       \(--[^ ]*\).*/\1/p')
[ -n "$help_options" ] && [ "$help_options" = "$page_options" ] \
  || fail "--help lists the options $(echo $help_options), the manual page $(echo $page_options)"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "installed files: all checks passed"
