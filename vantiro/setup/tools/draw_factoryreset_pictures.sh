#!/bin/sh
# Draws the pictures of the factory-reset dialog's two fields (both layouts)
# with ImageMagick: a person (user_name.png) and a padlock (passward.png), grey
# on a transparent square. The PNGs are committed, so the build does not need
# this; run it again after changing a drawing.
set -eu
here=$(cd "$(dirname "$0")/../resources" && pwd)
convert=/usr/bin/convert
colour='#8c8c8c'

# Drawn four times larger on a 45 px grid, then scaled down to the size.
person() {
    folder=$1 size=$2
    $convert -size 180x180 xc:none -fill "$colour" -stroke none \
        -draw "scale 4,4 circle 22.5,16 22.5,9.5" \
        -draw "scale 4,4 path 'M 11,35 C 11,26 16,23 22.5,23 C 29,23 34,26 34,35 Z'" \
        -resize "${size}x${size}" -strip "PNG32:$here/$folder/user_name.png"
}

padlock() {
    folder=$1 size=$2
    $convert -size 180x180 xc:none -fill none -stroke "$colour" -strokewidth 2.6 \
        -draw "scale 4,4 roundrectangle 16.5,10 28.5,28 6,6" \
        -fill "$colour" -stroke none \
        -draw "scale 4,4 roundrectangle 12.5,20.5 32.5,35 2.5,2.5" \
        -fill none -stroke '#0e0e0e' -strokewidth 2.2 \
        -draw "scale 4,4 line 22.5,26 22.5,30" \
        -resize "${size}x${size}" -strip "PNG32:$here/$folder/passward.png"
}

mkdir -p "$here/Picture" "$here/Picture_720p"
person Picture 45
padlock Picture 45
person Picture_720p 30
padlock Picture_720p 30
