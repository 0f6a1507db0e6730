#!/usr/bin/env bash
# Draws the library's pictures (title bars, scroll-bar arrows, window icon) with
# ImageMagick. The PNG and ICO files are committed; run this again only to
# change them:  clinova/pictures/make_pictures.sh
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

# Settings button of the bed-binding table: three dots on a rounded square
# (normal, hover, pressed; dimmed when disabled).
more() { # size dot corner background colour file
    mid=$(($1 / 2)); gap=$(($1 * 3 / 10))
    "$convert" -size "$1x$1" xc:none \
        -fill "$4" -draw "roundrectangle 0,0 $(($1 - 1)),$(($1 - 1)) $3,$3" \
        -fill "$5" \
        -draw "circle $((mid - gap)),$mid $((mid - gap + $2)),$mid" \
        -draw "circle $mid,$mid $((mid + $2)),$mid" \
        -draw "circle $((mid + gap)),$mid $((mid + gap + $2)),$mid" \
        -strip "PNG32:$6"
}
more 34 3 5 none '#c8c8c8' Picture/more_normal.png
more 34 3 5 '#595959' '#ffffff' Picture/more_hover.png
more 34 3 5 '#0599ff' '#ffffff' Picture/more_pressed.png
more 34 3 5 none '#5a5a5a' Picture/more_disable.png
more 23 2 3 none '#c8c8c8' Picture_720p/more_normal.png
more 23 2 3 '#595959' '#ffffff' Picture_720p/more_hover.png
more 23 2 3 '#0599ff' '#ffffff' Picture_720p/more_pressed.png
more 23 2 3 none '#5a5a5a' Picture_720p/more_disable.png

# Drop-down arrow of the combo boxes: a white triangle pointing down.
comboArrow() { # width height file
    "$convert" -size "$1x$2" xc:none -fill '#ffffff' \
        -draw "polygon 0,0 $(($1 - 1)),0 $(($1 / 2)),$(($2 - 1))" -strip "PNG32:$3"
}
comboArrow 12 8 Picture/combo_arrow.png
comboArrow 8 6 Picture_720p/combo_arrow.png

# Window icon: a camera lens in a rounded blue square, 16, 32 and 48 pixels.
"$convert" -size 48x48 xc:none \
    -fill '#0599ff' -draw 'roundrectangle 2,2 45,45 9,9' \
    -fill '#1a1a1a' -draw 'circle 24,24 24,9' \
    -fill '#ffffff' -draw 'circle 24,24 24,15' \
    -fill '#0599ff' -draw 'circle 24,24 24,19' \
    -fill '#ffffff' -draw 'circle 20,20 20,18' \
    -define icon:auto-resize=48,32,16 Vantiro.ico
