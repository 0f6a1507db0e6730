#!/bin/sh
# Draws the pictures of the automation dialogs (both layouts) with ImageMagick.
# Run from anywhere; the PNGs are committed, so the build does not need this.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
convert=/usr/bin/convert

# more_<state>.png: three dots on a rounded square (size, dot radius, corner).
more() {
    folder=$1 size=$2 dot=$3 corner=$4 background=$5 colour=$6 name=$7
    mid=$((size / 2))
    gap=$((size * 3 / 10))
    $convert -size "${size}x${size}" xc:none \
        -fill "$background" -draw "roundrectangle 0,0 $((size - 1)),$((size - 1)) $corner,$corner" \
        -fill "$colour" \
        -draw "circle $((mid - gap)),$mid $((mid - gap + dot)),$mid" \
        -draw "circle $mid,$mid $((mid + dot)),$mid" \
        -draw "circle $((mid + gap)),$mid $((mid + gap + dot)),$mid" \
        -strip "PNG32:$here/$folder/$name"
}

# combo_arrow.png: the drop-down arrow of the program's combo boxes.
arrow() {
    folder=$1 width=$2 height=$3
    $convert -size "${width}x${height}" xc:none -fill '#ffffff' \
        -draw "polygon 0,0 $((width - 1)),0 $((width / 2)),$((height - 1))" \
        -strip "PNG32:$here/$folder/combo_arrow.png"
}

mkdir -p "$here/Picture" "$here/Picture_720p"
more Picture 34 3 5 none '#c8c8c8' more_normal.png
more Picture 34 3 5 '#595959' '#ffffff' more_hover.png
more Picture 34 3 5 '#0599ff' '#ffffff' more_pressed.png
more Picture_720p 23 2 3 none '#c8c8c8' more_normal.png
more Picture_720p 23 2 3 '#595959' '#ffffff' more_hover.png
more Picture_720p 23 2 3 '#0599ff' '#ffffff' more_pressed.png
arrow Picture 12 8
arrow Picture_720p 8 6
