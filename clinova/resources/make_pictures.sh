#!/usr/bin/env bash
# Draws the library's own pictures (title bars, scroll-bar arrows, window icon)
# with ImageMagick. The PNG and ICO files are committed; run this again only to
# change them:  clinova/resources/make_pictures.sh
set -euo pipefail
cd "$(dirname "$0")"
convert=/usr/bin/convert

# Title bar: a dark band with a lighter top edge and a blue accent line below.
bar() { # width height accent
    "$convert" -size "$1x$2" gradient:'#3a3a3a'-'#262626' \
        -fill '#4a4a4a' -draw "rectangle 0,0 $(($1 - 1)),0" \
        -fill '#0599ff' -draw "rectangle 0,$(($2 - $3)) $(($1 - 1)),$(($2 - 1))" \
        -strip "$4"
}
mkdir -p Picture Picture_720p
bar 522 45 2 Picture/dialog_bar.png
bar 337 30 1 Picture_720p/dialog_bar.png

# Scroll-bar arrows: a light triangle on a transparent square.
arrow() { # size points file
    "$convert" -size "$1x$1" xc:none -fill '#c8c8c8' -draw "polygon $2" -strip "$3"
}
for dir in Picture Picture_720p; do
    if [ "$dir" = Picture ]; then s=16; else s=11; fi
    h=$((s / 2)); q=$((s / 4)); r=$((s - 1 - s / 4))
    arrow $s "$q,$q $r,$q $h,$r" $dir/ptz_dw_hover.png
    arrow $s "$q,$r $r,$r $h,$q" $dir/ptz_up_hover.png
    arrow $s "$q,$q $q,$r $r,$h" $dir/ptz_right_hover.png
    arrow $s "$r,$q $r,$r $q,$h" $dir/ptz_left_hover.png
done

# The settings button of the bed-binding table ("more_*") and the combo boxes'
# drop-down arrow are the program's own pictures, drawn by
# vantiro/core/widgets/resources/draw_pictures.sh; clinova.qrc compiles that
# one copy into the library under the same resource names.

# Window icon: a camera lens in a rounded blue square, 16, 32 and 48 pixels.
"$convert" -size 48x48 xc:none \
    -fill '#0599ff' -draw 'roundrectangle 2,2 45,45 9,9' \
    -fill '#1a1a1a' -draw 'circle 24,24 24,9' \
    -fill '#ffffff' -draw 'circle 24,24 24,15' \
    -fill '#0599ff' -draw 'circle 24,24 24,19' \
    -fill '#ffffff' -draw 'circle 20,20 20,18' \
    -define icon:auto-resize=48,32,16 Vantiro.ico
