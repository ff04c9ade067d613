# Checks shared by install_test.sh and deb_test.sh: the files a prefix must
# hold after installation, and the desktop's own validators on them.
# Sourced; expects source_dir, identifier and executable to be set.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# PNG width and height from the IHDR chunk, as "WxH".
png_size() {
  local bytes
  read -r -a bytes < <(od -An -v -tu1 -j16 -N8 "$1")
  [ ${#bytes[@]} -eq 8 ] || return 1
  echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}

# check_prefix <prefix> <root>: exactly the product's files under <prefix>,
# each one right; <root> is the file system root the prefix lies in.
check_prefix() {
  local prefix=$1 root=$2
  local expected actual
  expected=$(printf '%s\n' \
    "bin/$executable" \
    "share/applications/$identifier.desktop" \
    "share/icons/hicolor/128x128/apps/$identifier.png" \
    "share/icons/hicolor/256x256/apps/$identifier.png" \
    "share/icons/hicolor/32x32/apps/$identifier.png" \
    "share/metainfo/$identifier.metainfo.xml" | LC_ALL=C sort)
  actual=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
  [ "$expected" = "$actual" ] || fail "files under $prefix differ from the expected list:
$(diff <(echo "$expected") <(echo "$actual"))"

  [ -x "$prefix/bin/$executable" ] || fail "bin/$executable is not executable"

  local source size
  for row in "32x32.png 32x32" "128x128.png 128x128" "128x128@2x.png 256x256"; do
    read -r source size <<<"$row"
    local icon="$prefix/share/icons/hicolor/$size/apps/$identifier.png"
    cmp -s "$source_dir/resources/icons/$source" "$icon" || fail "$icon is not resources/icons/$source"
    [ "$(png_size "$icon")" = "$size" ] || fail "$icon is $(png_size "$icon") pixels, not $size"
  done

  local report
  report=$(desktop-file-validate "$prefix/share/applications/$identifier.desktop" 2>&1) ||
    fail "desktop-file-validate: $report"
  [ -z "$report" ] || fail "desktop-file-validate reports: $report"

  # Unknown or misspelt tags are only infos, so infos fail too; pedantic
  # remarks are shown but let pass.
  report=$(appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/$identifier.metainfo.xml" 2>&1) ||
    fail "appstreamcli validate: $report"
  if grep -E '^[[:space:]]*[EWI]: ' <<<"$report"; then
    fail "appstreamcli validate reports issues: $report"
  fi
  # The tree as a whole: the metainfo's launchable names an installed
  # desktop entry whose icon is installed.
  report=$(appstreamcli validate-tree --no-net --pedantic "$root" 2>&1) ||
    fail "appstreamcli validate-tree: $report"
  if grep -E '^[[:space:]]*[EWI]: ' <<<"$report"; then
    fail "appstreamcli validate-tree reports issues: $report"
  fi
}
