#!/bin/sh
# Draws the main page's pictures (both layouts) with ImageMagick: the three
# navigation tabs and the logout label in their normal, hover and pressed
# looks, the window's minimize and close pictures, the factory-reset cell
# picture and the two setup-bar divisions. The tab captions are drawn by the
# page itself, so the tab pictures leave the middle free. Sizes: tabs 300 x 52,
# logout, minimize and close 52 x 52, factory reset 34 x 34, divisions 2 x 44;
# the 720 layout two thirds of each. The PNGs are committed, so the build does
# not need this; run it from anywhere.
set -eu
here=$(cd "$(dirname "$0")/../resources" && pwd)
convert=/usr/bin/convert

bar='#0d0d0d'
hover='#1f1f1f'
page='#1a1a1a'
grey='#8c8c8c'
white='#ffffff'
blue='#0599ff'
line='#262626'

# scale <value> <layout>: the value at 1080, two thirds at 720 (at least 1).
scale() {
    if [ "$2" = 1080 ]; then echo "$1"; else
        v=$((($1 * 2 + 1) / 3))
        [ "$v" -lt 1 ] && v=1
        echo "$v"
    fi
}

# tab <folder> <layout> <name> <look> <icon>
tab() {
    folder=$1 layout=$2 name=$3 look=$4 icon=$5
    w=$(scale 300 "$layout") h=$(scale 52 "$layout")
    case $look in
    normal) bg=$bar ink=$grey ;;
    hover) bg=$hover ink=$grey ;;
    pressed) bg=$page ink=$white ;;
    esac
    s=$(scale 20 "$layout")          # icon box
    x=$(scale 34 "$layout")          # icon box left
    y=$(((h - s) / 2))
    sw=$(scale 2 "$layout")
    case $icon in
    camera)
        # A camera body with its lens on the right.
        icon_draw="roundrectangle $x,$((y + s / 5)) $((x + s * 13 / 20)),$((y + s * 4 / 5)) 2,2 polygon $((x + s * 13 / 20)),$((y + s / 2)) $((x + s)),$((y + s / 5)) $((x + s)),$((y + s * 4 / 5))"
        fill=none
        ;;
    setup)
        # A gear: a ring with eight short teeth outside it.
        cx=$((x + s / 2)) cy=$((y + s / 2)) r=$((s * 3 / 10))
        icon_draw="circle $cx,$cy $((cx + r)),$cy"
        for a in 0 45 90 135 180 225 270 315; do
            x1=$(awk "BEGIN{printf \"%d\", $cx + cos($a*3.14159/180)*$r}")
            y1=$(awk "BEGIN{printf \"%d\", $cy + sin($a*3.14159/180)*$r}")
            x2=$(awk "BEGIN{printf \"%d\", $cx + cos($a*3.14159/180)*$s/2}")
            y2=$(awk "BEGIN{printf \"%d\", $cy + sin($a*3.14159/180)*$s/2}")
            icon_draw="$icon_draw line $x1,$y1 $x2,$y2"
        done
        fill=none
        ;;
    management)
        # A list: three rows with their bullets.
        icon_draw=""
        for k in 0 1 2; do
            ry=$((y + s / 6 + k * s / 3))
            icon_draw="$icon_draw line $((x + s / 3)),$ry $((x + s)),$ry circle $((x + s / 10)),$ry $((x + s / 10 + sw)),$ry"
        done
        fill=none
        ;;
    esac
    if [ "$look" = pressed ]; then
        # The shown page: a blue bar along the bottom.
        mark_fill=$blue
        mark="rectangle 0,$((h - $(scale 4 "$layout"))) $w,$h"
    else
        # A short separator on the right edge.
        mark_fill=$line
        mark="rectangle $((w - sw)),$((h / 4)) $w,$((h * 3 / 4))"
    fi
    $convert -size "${w}x${h}" "xc:$bg" -fill "$mark_fill" -draw "$mark" \
        -fill "$fill" -stroke "$ink" -strokewidth "$sw" -draw "$icon_draw" -strip "PNG32:$here/$folder/$name"
}

# square <folder> <layout> <name> <look> <kind>: logout, minimize and close.
square() {
    folder=$1 layout=$2 name=$3 look=$4 kind=$5
    w=$(scale 52 "$layout")
    case $look in
    normal) bg=$bar ink=$grey ;;
    hover) bg=$hover ink=$white ;;
    pressed) bg=$page ink=$blue ;;
    esac
    sw=$(scale 2 "$layout")
    c=$((w / 2)) r=$(scale 11 "$layout")
    case $kind in
    logout)
        # A power symbol: an open ring and a bar through the gap.
        draw="arc $((c - r)),$((c - r)) $((c + r)),$((c + r)) 300,240 line $c,$((c - r - sw)) $c,$((c - r / 4))"
        ;;
    minimize) draw="line $((c - r)),$((c + r / 2)) $((c + r)),$((c + r / 2))" ;;
    close) draw="line $((c - r)),$((c - r)) $((c + r)),$((c + r)) line $((c - r)),$((c + r)) $((c + r)),$((c - r))" ;;
    esac
    $convert -size "${w}x${w}" "xc:$bg" -fill none -stroke "$ink" -strokewidth "$sw" -draw "stroke-linecap round $draw" \
        -strip "PNG32:$here/$folder/$name"
}

# factory <folder> <layout>: a circular arrow, white on transparent (the cell
# gives the ground colour).
factory() {
    folder=$1 layout=$2
    w=$(scale 34 "$layout")
    c=$((w / 2)) r=$((w * 3 / 10)) sw=$(scale 2 "$layout")
    tip=$((w / 6))
    $convert -size "${w}x${w}" xc:none -fill none -stroke "$white" -strokewidth "$sw" \
        -draw "stroke-linecap round arc $((c - r)),$((c - r)) $((c + r)),$((c + r)) 20,300" \
        -stroke none -fill "$white" \
        -draw "polygon $((c + r - tip)),$((c - r * 2 / 3 - tip)) $((c + r + tip)),$((c - r * 2 / 3)) $((c + r - tip / 2)),$((c - r * 2 / 3 + tip))" \
        -strip "PNG32:$here/$folder/factory_reset.png"
}

# division <folder> <layout> <name> <colour>
division() {
    folder=$1 layout=$2 name=$3 colour=$4
    $convert -size "$(scale 2 "$layout")x$(scale 44 "$layout")" "xc:$colour" -strip "PNG32:$here/$folder/$name"
}

for set in "Picture 1080" "Picture_720p 720"; do
    # shellcheck disable=SC2086
    set -- $set
    folder=$1 layout=$2
    mkdir -p "$here/$folder"
    for look in normal hover pressed; do
        tab "$folder" "$layout" "camera_$look.png" "$look" camera
        tab "$folder" "$layout" "setup_$look.png" "$look" setup
        tab "$folder" "$layout" "managerment_$look.png" "$look" management
        square "$folder" "$layout" "logout_$look.png" "$look" logout
        square "$folder" "$layout" "minimize_$look.png" "$look" minimize
        square "$folder" "$layout" "close_$look.png" "$look" close
    done
    factory "$folder" "$layout"
    division "$folder" "$layout" division_normal.png '#464646'
    division "$folder" "$layout" division_pressed.png "$blue"
done
