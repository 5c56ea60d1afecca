#!/usr/bin/env bash
# Builds the .deb with CPack, checks its control fields and contents, runs lintian on it (no
# errors allowed), installs it with dpkg into a fresh root folder, runs the installed
# vadevuz-calc there and removes the package again. The real system is not touched.
#
#   debian_package_test.sh BUILD_DIR DEB_VERSION VERSION WINDOW_BUILT(0|1) ARCHITECTURE [RUNNER...]
#
# RUNNER runs the installed programs of a cross build (qemu-aarch64).
set -euo pipefail
build_dir=$1 deb_version=$2 version=$3 window_built=$4 architecture=$5
shift 5
runner=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

echo "--- cpack"
cpack --config "$build_dir/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 \
  || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} = 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: expected one .deb, got ${debs[*]}"; exit 1; }
deb=${debs[0]}
echo "$(basename "$deb")"

echo "--- control fields"
dpkg-deb --field "$deb"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = vadevuz ] || fail "Package"
[ "$(field Version)" = "$deb_version" ] || fail "Version is not $deb_version"
[ "$(field Section)" = math ] || fail "Section"
[ "$(field Architecture)" = "$architecture" ] || fail "Architecture is not $architecture"
[[ "$(field Maintainer)" =~ ^[^@\<]+\ \<[^@\>]+@[^@\>]+\>$ ]] || fail "Maintainer is no 'Name <address>'"
[[ "$(field Homepage)" =~ ^https:// ]] || fail "Homepage"
[ "$(field Description | wc -l)" -ge 3 ] || fail "Description has no long part"
# Computed by dpkg-shlibdeps from the binaries, not written by hand. Both programs compute the
# series' exact value in GMP's integers.
depends=$(field Depends)
for library in libc6 libstdc++6 libgcc-s1 libgmp10; do
  [[ "$depends" =~ (^|, )"$library (>= " ]] || fail "Depends lacks a versioned $library"
done
if [ "$window_built" = 1 ]; then
  for library in libqt6core6 libqt6widgets6 libqt6charts6 qt6-translations-l10n; do
    [[ "$depends" =~ (^|, )"$library" ]] || fail "Depends lacks $library"
  done
fi

echo "--- contents"
dpkg-deb --contents "$deb" | tee "$work/contents"
# Owned by root, directories 755, files 644 or 755 (programs).
awk '$2 != "root/root" { print "owner: " $0 }
     $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "directory mode: " $0 }
     $1 ~ /^-/ && $1 != "-rw-r--r--" && !($1 == "-rwxr-xr-x" && $6 ~ /^\.\/usr\/bin\//) { print "file mode: " $0 }' \
  "$work/contents" >"$work/bad_entries"
[ ! -s "$work/bad_entries" ] || fail "$(cat "$work/bad_entries")"

echo "--- lintian"
# Errors and warnings fail; before the window is built, its desktop entry names a program that
# is not in the package yet.
suppress=()
[ "$window_built" = 1 ] || suppress=(--suppress-tags desktop-command-not-in-package)
lintian_status=0
lintian --fail-on error,warning --display-info --tag-display-limit 0 "${suppress[@]}" "$deb" \
  >"$work/lintian.log" 2>&1 || lintian_status=$?
cat "$work/lintian.log"
[ "$lintian_status" = 0 ] || fail "lintian reports errors or warnings (exit status $lintian_status)"

echo "--- dpkg into a fresh root"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
dpkg_root() { dpkg --root="$root" --force-not-root --force-depends --force-script-chrootless "$@"; }
# A cross-built package: the fresh root takes its architecture as a foreign one.
[ "$architecture" = "$(dpkg --print-architecture)" ] || dpkg_root --add-architecture "$architecture"
dpkg_root --install "$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --install"; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status} ${Version}' vadevuz)" \
  = "install ok installed $deb_version" ] || fail "dpkg does not list vadevuz $deb_version as installed"

calc=$root/usr/bin/vadevuz-calc
if [ -x "$calc" ]; then
  output=$("${runner[@]}" "$calc" --separator=, 0,5 3) || fail "installed vadevuz-calc failed"
  echo "$output"
  grep -qx 'S(k)= 52' <<<"$output" || fail "installed vadevuz-calc: no line 'S(k)= 52'"
  [ "$("${runner[@]}" "$calc" --version)" = "vadevuz-calc $version" ] || fail "installed vadevuz-calc --version"
  [[ "$(file "$calc")" == *", stripped"* ]] || fail "installed vadevuz-calc is not stripped"
  ! grep -qE ' \.(comment|note) ' <<<"$(readelf --section-headers "$calc")" \
    || fail "installed vadevuz-calc keeps a .comment or .note section"
else
  fail "no executable usr/bin/vadevuz-calc in the fresh root"
fi

dpkg_root --remove vadevuz >>"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg --remove"; }
left=$(find "$root" -mindepth 1 -not -path "$root/var" -not -path "$root/var/*")
[ -z "$left" ] || fail "files left after dpkg --remove: $left"

if ((failures)); then
  echo "$failures failure(s)"
  exit 1
fi
echo "debian package: all checks passed"
