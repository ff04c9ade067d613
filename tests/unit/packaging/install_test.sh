#!/usr/bin/env bash
# `cmake --install` into a scratch prefix puts the program, its desktop entry,
# its metainfo and its icons where a Linux desktop looks for them.
# Usage: install_test.sh <build dir> <source dir> <identifier> <version> <built program>
set -euo pipefail
build_dir=$1 source_dir=$2 identifier=$3 version=$4 program=$5
executable=$(basename "$program")
# shellcheck source=check_tree.sh
source "$(dirname "$0")/check_tree.sh"

[ -x "$program" ] || fail "$program is not built yet"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# One component, so the install writes its own manifest and leaves
# install_manifest.txt, which a real install keeps for uninstalling, alone.
log=$(cmake --install "$build_dir" --prefix "$scratch/root/usr" --component tavrin-one 2>&1) ||
  fail "cmake --install: $log"
check_prefix "$scratch/root/usr" "$scratch/root"
grep -q "^Exec=$executable\$" "$scratch/root/usr/share/applications/$identifier.desktop" ||
  fail "the desktop entry does not start $executable"
grep -q "<release version=\"$version\"" "$scratch/root/usr/share/metainfo/$identifier.metainfo.xml" ||
  fail "the metainfo names no release $version"
echo "installed tree is complete and valid"
