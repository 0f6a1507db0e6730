#!/bin/sh
# Draws the arrow pictures of the setup pages' combo boxes (both layouts) with
# ImageMagick: a down chevron, white (arrow1_hover.png) and grey for a disabled
# box (arrow1_disabled.png), and an up chevron in the selection blue while the
# list is open (arrow1_pressed.png). The PNGs are committed, so the build does
# not need this; run it again after changing a drawing.
set -eu
here=$(cd "$(dirname "$0")/../resources" && pwd)
convert=/usr/bin/convert

# Drawn four times larger on a 24 px grid, then scaled down to the size.
chevron() {
    folder=$1 size=$2 name=$3 colour=$4 points=$5
    $convert -size 96x96 xc:none -fill none -stroke "$colour" -strokewidth 10 \
        -draw "stroke-linecap round stroke-linejoin round polyline $points" \
        -resize "${size}x${size}" -strip "PNG32:$here/$folder/$name"
}

down='22,36 48,62 74,36'
up='22,60 48,34 74,60'
mkdir -p "$here/Picture" "$here/Picture_720p"
for spec in "Picture 24" "Picture_720p 16"; do
    set -- $spec
    chevron "$1" "$2" arrow1_hover.png '#ffffff' "$down"
    chevron "$1" "$2" arrow1_disabled.png '#787878' "$down"
    chevron "$1" "$2" arrow1_pressed.png '#0599ff' "$up"
done
