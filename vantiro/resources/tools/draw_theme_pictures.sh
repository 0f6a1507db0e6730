#!/bin/sh
# Draws the pictures of the dark theme's controls (both layouts) with
# ImageMagick: check_mark.png, the white tick inside a checked check box
# (12 px at 1080, 8 px at 720). Drawn on a 96 px grid and scaled down. The PNGs
# are committed, so the build does not need this; run it again after changing
# a drawing.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
convert=/usr/bin/convert

tick() {
    $convert -size 96x96 xc:none -fill none -stroke '#ffffff' -strokewidth 14 \
        -draw 'stroke-linecap round stroke-linejoin round polyline 14,50 38,74 82,24' \
        -resize "${2}x${2}" -strip "PNG32:$here/$1/check_mark.png"
}

mkdir -p "$here/Picture" "$here/Picture_720p"
tick Picture 12
tick Picture_720p 8
