#!/usr/bin/env bash
# Draws the application icons and packs the macOS and Windows containers.
# The generated files are committed, so the build needs no image tool; run
# this again only when the artwork changes:   resources/icons/make-icons.sh
#
# Artwork: the word mark's gold full stop (#C6A56A) on the splash page's dark
# ground (#1E1310), a rounded square as macOS draws application icons.
# Needs ImageMagick's `convert` and python3.
set -euo pipefail
cd "$(dirname "$0")"

ground='#1E1310'
gold='#C6A56A'
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Draw once at 1024 px and scale down, so every size is antialiased alike.
convert -size 1024x1024 xc:none \
  -fill "$ground" -draw 'roundrectangle 64,64 959,959 184,184' \
  -fill "$gold" -draw 'circle 600,600 600,712' \
  "$work/master.png"

# Metadata with dates would make every run produce different bytes.
render() { # size output
  convert "$work/master.png" -filter Lanczos -resize "$1x$1" -strip \
    -define png:exclude-chunks=date,time -define png:color-type=6 -define png:bit-depth=8 "$2"
}

render 32 32x32.png
render 128 128x128.png
render 256 128x128@2x.png
render 16 "$work/16.png"
render 48 "$work/48.png"

python3 pack_icons.py icns icon.icns 128x128.png:ic07 128x128@2x.png:ic08
python3 pack_icons.py ico icon.ico "$work/16.png" 32x32.png "$work/48.png" 128x128@2x.png

file 32x32.png 128x128.png 128x128@2x.png icon.icns icon.ico
