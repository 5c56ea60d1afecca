#!/usr/bin/env bash
# Sets up the wasm build: Debian's emscripten, and GMP for wasm32 built from Debian's own gmp
# source package (Debian ships GMP for no wasm target). The library is mini-gmp, the one-file
# GMP that the source package carries: it compiles with emcc alone, where the whole library
# needs its configure run for an unknown host, m4 and a stand-in for the documentation that
# Debian's source leaves out. It is built once per source version, cached outside the clone:
#   ${XDG_CACHE_HOME:-$HOME/.cache}/vadevuz/gmp-wasm/VERSION/{include/gmp.h,lib/libgmp.a,
#   lib/pkgconfig/gmp.pc}, with gmp-wasm/current pointing at the one in use.
# The source comes through an apt configuration of its own under a temporary folder (the
# system's archives with deb-src), so the system's apt configuration is left as it is.
set -euo pipefail

# The packages, emscripten among them.
"$(dirname "$0")/setup.sh"

# The version of GMP's source that the native build links: the one the wasm build uses too.
version=$(dpkg-query -W -f='${source:Version}\n' libgmp-dev | head -n 1)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/vadevuz/gmp-wasm
folder=${version//:/_}  # no colon: the folder goes into search paths
prefix=$cache/$folder
if [ -f "$prefix/lib/libgmp.a" ] && [ -f "$prefix/lib/pkgconfig/gmp.pc" ]; then
  ln -sfn "$folder" "$cache/current"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/apt/sources.list.d" "$work/apt/lists/partial" "$work/apt/cache/archives/partial"
: >"$work/apt/sources.list"
# The system's Debian archives, as source archives: one-line and deb822 forms.
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] && sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' "$list" >>"$work/apt/sources.list"
done
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -f "$sources" ] && sed 's/^Types: deb$/Types: deb-src/' "$sources" \
    >"$work/apt/sources.list.d/$(basename "$sources")"
done
apt_options=(-o "Dir::Etc::SourceList=$work/apt/sources.list"
  -o "Dir::Etc::SourceParts=$work/apt/sources.list.d"
  -o "Dir::State::Lists=$work/apt/lists" -o "Dir::Cache=$work/apt/cache"
  -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" update -qq
(cd "$work" && apt-get "${apt_options[@]}" source -qq --download-only "gmp=$version")
dpkg-source --no-check -x "$work"/gmp_*.dsc "$work/gmp" >/dev/null

staging=$work/prefix
mkdir -p "$staging/include" "$staging/lib/pkgconfig"
cp "$work/gmp/mini-gmp/mini-gmp.h" "$staging/include/gmp.h"
emcc -O2 -c "$work/gmp/mini-gmp/mini-gmp.c" -o "$work/mini-gmp.o"
emar rcs "$staging/lib/libgmp.a" "$work/mini-gmp.o"
cat >"$staging/lib/pkgconfig/gmp.pc" <<PC
prefix=$prefix
includedir=\${prefix}/include
libdir=\${prefix}/lib

Name: GMP
Description: mini-gmp of GMP $version for wasm32 (emscripten)
Version: $version
Cflags: -I\${includedir}
Libs: -L\${libdir} -lgmp
PC
mkdir -p "$cache"
rm -rf "$prefix"
mv "$staging" "$prefix"
ln -sfn "$folder" "$cache/current"
echo "setup_wasm: GMP $version for wasm32 in $prefix"
