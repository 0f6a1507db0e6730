#!/bin/sh
# Draws the pictures the schedule dialogs add (both layouts) with ImageMagick:
# the filter button's funnel in its four states and the disabled "more" button.
# Run from anywhere; the PNGs are committed, so the build does not need this.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
convert=/usr/bin/convert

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

mkdir -p "$here/Picture" "$here/Picture_720p"
filter Picture 34 5 '#313131' '#c8c8c8' filter_normal.png
filter Picture 34 5 '#595959' '#ffffff' filter_hover.png
filter Picture 34 5 '#0599ff' '#ffffff' filter_pressed.png
filter Picture 34 5 '#262626' '#5a5a5a' filter_disabled.png
filter Picture_720p 22 3 '#313131' '#c8c8c8' filter_normal.png
filter Picture_720p 22 3 '#595959' '#ffffff' filter_hover.png
filter Picture_720p 22 3 '#0599ff' '#ffffff' filter_pressed.png
filter Picture_720p 22 3 '#262626' '#5a5a5a' filter_disabled.png
more_disabled Picture 34 3
more_disabled Picture_720p 23 2
