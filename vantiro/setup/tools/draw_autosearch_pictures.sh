#!/bin/sh
# Draws the mark of the Auto Search dialog's "Added" column with ImageMagick: a
# green tick (the colour of the firmware dialog's successes) for a camera that
# is already a device, added_mark.png (24 px at 1080, 16 px at 720). Drawn on a
# 96 px grid and scaled down. The PNGs are committed, so the build does not
# need this; run it again after changing the drawing.
set -eu
here=$(cd "$(dirname "$0")/../resources" && pwd)
convert=/usr/bin/convert

tick() {
    $convert -size 96x96 xc:none -fill none -stroke '#00c853' -strokewidth 12 \
        -draw 'stroke-linecap round stroke-linejoin round polyline 18,50 40,72 80,26' \
        -resize "${2}x${2}" -strip "PNG32:$here/$1/added_mark.png"
}

mkdir -p "$here/Picture" "$here/Picture_720p"
tick Picture 24
tick Picture_720p 16
