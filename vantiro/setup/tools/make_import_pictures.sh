#!/bin/sh
# Draws the radio-button pictures of the import's conflict question (also used
# by the firmware dialog): unchecked, checked, and both while disabled, for the
# 1080 and the 720 layouts. Run from vantiro/setup/resources.
set -e
draw() { # size folder
    s=$1; d=$2; c=$((s / 2)); r=$((s / 2 - 1)); i=$((s / 4))
    /usr/bin/convert -size ${s}x${s} xc:none -fill none -stroke '#FFFFFF' -strokewidth 2 \
        -draw "circle $c,$c $c,$((c - r + 1))" "$d/check_normal.png"
    /usr/bin/convert -size ${s}x${s} xc:none -fill none -stroke '#3A8FE8' -strokewidth 2 \
        -draw "circle $c,$c $c,$((c - r + 1))" -fill '#3A8FE8' -stroke none \
        -draw "circle $c,$c $c,$((c - i))" "$d/check_pressed.png"
    /usr/bin/convert -size ${s}x${s} xc:none -fill none -stroke '#787878' -strokewidth 2 \
        -draw "circle $c,$c $c,$((c - r + 1))" "$d/check_disable2.png"
    /usr/bin/convert -size ${s}x${s} xc:none -fill none -stroke '#787878' -strokewidth 2 \
        -draw "circle $c,$c $c,$((c - r + 1))" -fill '#787878' -stroke none \
        -draw "circle $c,$c $c,$((c - i))" "$d/check_disable.png"
}
draw 20 Picture
draw 14 Picture_720p
