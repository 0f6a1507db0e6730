#!/bin/sh
# Draws the pictures of the device order dialog (both layouts) with
# ImageMagick: the up and down arrows of a row in their four states
# (moving_up_* / moving_dw_*: normal white, disabled grey; hover and
# pressed look like normal, so sortdevicelist.qrc serves normal's file for them) and the header's sort indicators (sort1_hover.png up,
# sort2_hover.png down). The PNGs are committed, so the build does not need
# this; run it again after changing a drawing.
set -eu
here=$(cd "$(dirname "$0")/../resources" && pwd)
convert=/usr/bin/convert

# An arrow drawn four times larger on a 96 px grid, then scaled down.
arrow() {
    folder=$1 size=$2 name=$3 colour=$4 points=$5
    $convert -size 96x96 xc:none -fill none -stroke "$colour" -strokewidth 9 \
        -draw "stroke-linecap round stroke-linejoin round polyline $points" \
        -resize "${size}x${size}" -strip "PNG32:$here/$folder/$name"
}

# A filled triangle for the sort indicator.
triangle() {
    folder=$1 size=$2 name=$3 points=$4
    $convert -size 64x64 xc:none -fill '#ffffff' -stroke none -draw "polygon $points" \
        -resize "${size}x${size}" -strip "PNG32:$here/$folder/$name"
}

up='26,46 48,24 70,46 48,24 48,74'
down='26,52 48,74 70,52 48,74 48,24'
mkdir -p "$here/Picture" "$here/Picture_720p"
for spec in "Picture 20 12" "Picture_720p 14 8"; do
    set -- $spec
    for state in normal:'#ffffff' disable:'#787878'; do
        arrow "$1" "$2" "moving_up_${state%%:*}.png" "${state#*:}" "$up"
        arrow "$1" "$2" "moving_dw_${state%%:*}.png" "${state#*:}" "$down"
    done
    triangle "$1" "$3" sort1_hover.png '8,44 32,18 56,44'
    triangle "$1" "$3" sort2_hover.png '8,20 32,46 56,20'
done
