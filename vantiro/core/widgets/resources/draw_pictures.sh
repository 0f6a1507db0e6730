#!/bin/sh
# Draws the pictures of the list and editor dialogs (both layouts) with
# ImageMagick: the "more" button in its four states, the filter button's funnel
# in its four states and the combo-box drop-down arrow. The vantiro dialogs
# and Clinova both use these files. Run from anywhere; the PNGs are committed,
# so the build does not need this.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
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

# more_disable.png: the three dots of the "more" button, dimmed.
more_disabled() {
    folder=$1 size=$2 dot=$3
    mid=$((size / 2))
    gap=$((size * 3 / 10))
    $convert -size "${size}x${size}" xc:none -fill '#5a5a5a' \
        -draw "circle $((mid - gap)),$mid $((mid - gap + dot)),$mid" \
        -draw "circle $mid,$mid $((mid + dot)),$mid" \
        -draw "circle $((mid + gap)),$mid $((mid + gap + dot)),$mid" \
        -strip "PNG32:$here/$folder/more_disable.png"
}

# filter_<state>.png: a funnel on a rounded square (size, corner, background, colour).
filter() {
    folder=$1 size=$2 corner=$3 background=$4 colour=$5 name=$6
    s=$size
    top=$((s * 28 / 100)) neck=$((s * 55 / 100)) bottom=$((s * 76 / 100))
    left=$((s * 24 / 100)) right=$((s - 1 - s * 24 / 100))
    stemL=$((s * 43 / 100)) stemR=$((s - 1 - s * 43 / 100))
    $convert -size "${s}x${s}" xc:none \
        -fill "$background" -stroke "#565656" -strokewidth 1 \
        -draw "roundrectangle 0,0 $((s - 1)),$((s - 1)) $corner,$corner" \
        -stroke none -fill "$colour" \
        -draw "polygon $left,$top $right,$top $stemR,$neck $stemR,$bottom $stemL,$((bottom - s / 12)) $stemL,$neck" \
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
more_disabled Picture 34 3
more_disabled Picture_720p 23 2
filter Picture 34 5 '#313131' '#c8c8c8' filter_normal.png
filter Picture 34 5 '#595959' '#ffffff' filter_hover.png
filter Picture 34 5 '#0599ff' '#ffffff' filter_pressed.png
filter Picture 34 5 '#262626' '#5a5a5a' filter_disabled.png
filter Picture_720p 22 3 '#313131' '#c8c8c8' filter_normal.png
filter Picture_720p 22 3 '#595959' '#ffffff' filter_hover.png
filter Picture_720p 22 3 '#0599ff' '#ffffff' filter_pressed.png
filter Picture_720p 22 3 '#262626' '#5a5a5a' filter_disabled.png
arrow Picture 12 8
arrow Picture_720p 8 6
