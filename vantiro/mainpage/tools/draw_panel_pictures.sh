#!/bin/sh
# Draws the camera page's panel pictures (both layouts) with ImageMagick: the
# layout buttons (one, four, sixteen views as grids) in their normal, hover and
# pressed looks, the mute and sound-on pictures of the mute button, and the
# open look of the camera selector's button. Sizes at 1080: layout buttons
# 44 x 36, mute 60 x 36, list 16 x 16; the 720 layout two thirds of each. The
# PNGs are committed, so the build does not need this; run it from anywhere.
set -eu
here=$(cd "$(dirname "$0")/../resources" && pwd)
convert=/usr/bin/convert

scale() {
    if [ "$2" = 1080 ]; then echo "$1"; else echo $((($1 * 2 + 1) / 3)); fi
}

# grid <file> <layout> <cells per side> <look>
grid() {
    file=$1 layout=$2 n=$3 look=$4
    w=$(scale 44 "$layout") h=$(scale 36 "$layout")
    case $look in
    normal) bg='#262626' ink='#8c8c8c' ;;
    hover) bg='#333333' ink='#ffffff' ;;
    pressed) bg='#0599ff' ink='#ffffff' ;;
    esac
    s=$((h * 3 / 5))
    x0=$(((w - s) / 2)) y0=$(((h - s) / 2))
    draw="roundrectangle $x0,$y0 $((x0 + s)),$((y0 + s)) 2,2"
    i=1
    while [ "$i" -lt "$n" ]; do
        draw="$draw line $((x0 + s * i / n)),$y0 $((x0 + s * i / n)),$((y0 + s))"
        draw="$draw line $x0,$((y0 + s * i / n)) $((x0 + s)),$((y0 + s * i / n))"
        i=$((i + 1))
    done
    "$convert" -size "${w}x${h}" "xc:$bg" -fill none -stroke "$ink" -strokewidth 1 -draw "$draw" \
        "PNG32:$file"
}

# speaker <file> <layout> <muted>
speaker() {
    file=$1 layout=$2 muted=$3
    w=$(scale 60 "$layout") h=$(scale 36 "$layout")
    u=$((h / 12))
    cx=$((w / 2 - 2 * u)) cy=$((h / 2))
    body="polygon $((cx - 3 * u)),$((cy - 2 * u)) $((cx - u)),$((cy - 2 * u)) $((cx + 2 * u)),$((cy - 4 * u)) $((cx + 2 * u)),$((cy + 4 * u)) $((cx - u)),$((cy + 2 * u)) $((cx - 3 * u)),$((cy + 2 * u))"
    if [ "$muted" = yes ]; then
        extra="line $((cx + 4 * u)),$((cy - 2 * u)) $((cx + 8 * u)),$((cy + 2 * u)) line $((cx + 4 * u)),$((cy + 2 * u)) $((cx + 8 * u)),$((cy - 2 * u))"
        ink='#8c8c8c'
    else
        extra="arc $((cx)),$((cy - 4 * u)) $((cx + 6 * u)),$((cy + 4 * u)) -60,60 arc $((cx - 2 * u)),$((cy - 6 * u)) $((cx + 8 * u)),$((cy + 6 * u)) -60,60"
        ink='#ffffff'
    fi
    "$convert" -size "${w}x${h}" 'xc:#262626' -fill "$ink" -stroke "$ink" -strokewidth 1 -draw "$body" \
        -fill none -strokewidth 2 -draw "$extra" "PNG32:$file"
}

for layout in 1080 720; do
    if [ "$layout" = 1080 ]; then dir=$here/Picture; else dir=$here/Picture_720p; fi
    mkdir -p "$dir"
    for look in normal hover pressed; do
        grid "$dir/1ch_$look.png" "$layout" 1 "$look"
        grid "$dir/4ch_$look.png" "$layout" 2 "$look"
        grid "$dir/16ch_$look.png" "$layout" 4 "$look"
    done
    speaker "$dir/mute_normal.png" "$layout" yes
    speaker "$dir/sound_on_normal.png" "$layout" no
done
# A list with its first line in the highlight colour.
"$convert" -size 16x16 xc:none -stroke '#0599ff' -strokewidth 2 -draw 'line 2,4 14,4' \
    -stroke '#ffffff' -draw 'line 2,8 14,8 line 2,12 14,12' "PNG32:$here/Picture/list_pressed.png"
