#!/bin/sh
# Draws the maintenance table's cell pictures (both layouts) with ImageMagick:
# the disabled factory-reset picture and the reboot picture in its normal,
# hover, pressed and disabled looks. 34 x 34 at 1080, 23 x 23 at 720; white or
# grey strokes on a transparent ground (the cell gives the ground colour). The
# PNGs are committed, so the build does not need this; run it from anywhere.
set -eu
here=$(cd "$(dirname "$0")/../resources" && pwd)
convert=/usr/bin/convert

white='#ffffff'
light='#e6f4ff'
grey='#787878'

scale() {
    if [ "$2" = 1080 ]; then echo "$1"; else echo $((($1 * 2 + 1) / 3)); fi
}

# factory <folder> <layout> <name> <ink>: the circular arrow of factory_reset.png.
factory() {
    folder=$1 layout=$2 name=$3 ink=$4
    w=$(scale 34 "$layout")
    c=$((w / 2)) r=$((w * 3 / 10)) sw=$(scale 2 "$layout")
    tip=$((w / 6))
    $convert -size "${w}x${w}" xc:none -fill none -stroke "$ink" -strokewidth "$sw" \
        -draw "stroke-linecap round arc $((c - r)),$((c - r)) $((c + r)),$((c + r)) 20,300" \
        -stroke none -fill "$ink" \
        -draw "polygon $((c + r - tip)),$((c - r * 2 / 3 - tip)) $((c + r + tip)),$((c - r * 2 / 3)) $((c + r - tip / 2)),$((c - r * 2 / 3 + tip))" \
        -strip "PNG32:$here/$folder/$name"
}

# reboot <folder> <layout> <name> <ink>: an open ring with an arrow head at its
# upper end and a short bar in the middle (restart).
reboot() {
    folder=$1 layout=$2 name=$3 ink=$4
    w=$(scale 34 "$layout")
    c=$((w / 2)) r=$((w * 3 / 10)) sw=$(scale 3 "$layout")
    tip=$((w / 7))
    ax=$((c - r * 2 / 3)) ay=$((c - r * 3 / 4))
    $convert -size "${w}x${w}" xc:none -fill none -stroke "$ink" -strokewidth "$sw" \
        -draw "stroke-linecap round arc $((c - r)),$((c - r)) $((c + r)),$((c + r)) 240,200" \
        -draw "stroke-linecap round line $c,$((c - r / 3)) $c,$((c + r / 3))" \
        -stroke none -fill "$ink" \
        -draw "polygon $((ax - tip)),$((ay - tip)) $((ax + tip)),$((ay - tip / 2)) $((ax - tip / 3)),$((ay + tip))" \
        -strip "PNG32:$here/$folder/$name"
}

for set in "Picture 1080" "Picture_720p 720"; do
    # shellcheck disable=SC2086
    set -- $set
    folder=$1 layout=$2
    factory "$folder" "$layout" factory_reset_disabled.png "$grey"
    reboot "$folder" "$layout" reboot.png "$white"
    reboot "$folder" "$layout" reboot_hover.png "$light"
    # reboot_pressed.png looks like reboot.png: management.qrc serves that file for it.
    reboot "$folder" "$layout" reboot_disable.png "$grey"
done
