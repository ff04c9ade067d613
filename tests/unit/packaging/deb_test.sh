#!/usr/bin/env bash
# cpack builds the Debian package; unpacked, it holds exactly the installed
# tree under /usr, and its control fields name the package, the version and
# the runtime libraries the program links.
# Usage: deb_test.sh <build dir> <source dir> <identifier> <version> <built program>
set -euo pipefail
build_dir=$1 source_dir=$2 identifier=$3 version=$4 program=$5
executable=$(basename "$program")
# shellcheck source=check_tree.sh
source "$(dirname "$0")/check_tree.sh"

[ -x "$program" ] || fail "$program is not built yet"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# -B keeps cpack's staging and output out of the build tree.
log=$(cd "$build_dir" && cpack -G DEB --config CPackConfig.cmake -B "$scratch/out" 2>&1) ||
  fail "cpack: $log"

arch=$(dpkg --print-architecture)
deb="$scratch/out/tavrin-one-desktop_${version}_${arch}.deb"
[ -f "$deb" ] || fail "no $(basename "$deb"); cpack made: $(ls "$scratch/out")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = "tavrin-one-desktop" ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"

# Depends as a list of package names, versions dropped.
depends=$(field Depends | tr ',' '\n' | sed 's/(.*)//; s/|.*//; s/[[:space:]]//g' | grep -v '^$' | LC_ALL=C sort -u)
# libpng16-16: pages' images (the image command group) are decoded at run time.
for needed in libgtk-4-1 libwebkitgtk-6.0-4 libjavascriptcoregtk-6.0-1 libglib2.0-0 libbrotli1 libidn2-0 \
  libpng16-16 libc6 libstdc++6; do
  grep -qx "$needed" <<<"$depends" || fail "Depends lacks $needed: $(field Depends)"
done
# Every library the program loads directly comes from a dependency.
while read -r library; do
  owners=$(dpkg -S "*/$library" 2>/dev/null | grep "^[^:]*:$arch: " | cut -d: -f1 | LC_ALL=C sort -u) || true
  [ -n "$owners" ] || fail "no installed package of $arch holds $library"
  grep -qxF -f <(echo "$owners") <<<"$depends" ||
    fail "$library comes from $(echo $owners), which Depends does not name: $(field Depends)"
done < <(objdump -p "$program" | awk '/NEEDED/ { print $2 }')

dpkg -x "$deb" "$scratch/root"
[ "$(ls -A "$scratch/root")" = "usr" ] || fail "the package installs outside /usr: $(ls -A "$scratch/root")"
check_prefix "$scratch/root/usr" "$scratch/root"
echo "$(basename "$deb"): Depends: $(field Depends)"
