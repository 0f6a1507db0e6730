#!/bin/sh
# Draws the icons beside the fields of the log-in window and of the first
# log-in's e-mail dialog (both layouts) with ImageMagick, in the window's blue
# on a transparent ground: login_user.png, a head and shoulders;
# login_lock.png, a padlock with a keyhole; login_mail.png, a closed envelope;
# login_mail_confirm.png, an envelope with a tick; login_mail_question.png, an
# envelope with a question mark (the forgotten-password dialog). Each is drawn
# on a 144 px grid and scaled down to its label (log-in 36 px at 1080 and 22 px
# at 720, e-mail and forgotten password 30 px and 18 px). The PNGs are committed, so the build does not need
# this; run it again after changing a drawing.
set -eu
here=$(cd "$(dirname "$0")/../resources" && pwd)
convert=/usr/bin/convert
blue='#2f8fd8'

user() {
    $convert -size 144x144 xc:none -fill "$blue" -stroke none \
        -draw 'circle 72,46 72,16' \
        -draw 'path "M 20,132 C 20,90 44,78 72,78 C 100,78 124,90 124,132 Z"' \
        -resize "${2}x${2}" -strip "PNG32:$here/$1/login_user.png"
}

# The shackle is a polyline along a half circle (ImageMagick closes its own arcs).
shackle=$(awk 'BEGIN { printf "44,74 "; for (a = 180; a <= 360; a += 10) {
    r = a * 3.14159265 / 180; printf "%.1f,%.1f ", 72 + 28 * cos(r), 50 + 28 * sin(r) }
    printf "100,74" }')

lock() {
    $convert -size 144x144 xc:none \
        -fill none -stroke "$blue" -strokewidth 14 -draw "stroke-linejoin round polyline $shackle" \
        -fill "$blue" -stroke none -draw 'roundrectangle 26,64 118,132 12,12' \
        -channel A -fx 'hypot(i-72,j-92)<11 || (abs(i-72)<5 && j>92 && j<116) ? 0 : a' +channel \
        -resize "${2}x${2}" -strip "PNG32:$here/$1/login_lock.png"
}

# An envelope's body with a mark cut out of it (a stroked polyline).
envelope() {
    $convert -size 144x144 xc:none -fill "$blue" -stroke none -draw 'roundrectangle 8,30 136,114 10,10' \
        \( -size 144x144 xc:none -fill none -stroke black -strokewidth "$3" \
            -draw "stroke-linejoin round stroke-linecap round polyline $4" \) \
        -compose DstOut -composite \
        -resize "${2}x${2}" -strip "PNG32:$here/$1"
}

mail() {
    envelope "$1/login_mail.png" "$2" 10 '14,38 72,82 130,38'
}

mail_confirm() {
    envelope "$1/login_mail_confirm.png" "$2" 14 '46,72 64,92 100,52'
}

# The question mark's hook is a polyline along a circle, ending in a short stem;
# the flap shows only at the corners, beside the mark.
hook=$(awk 'BEGIN { for (a = 160; a <= 405; a += 15) {
    r = a * 3.14159265 / 180; printf "%.1f,%.1f ", 72 + 13 * cos(r), 58 + 13 * sin(r) }
    printf "72,75 72,81" }')

mail_question() {
    $convert -size 144x144 xc:none -fill "$blue" -stroke none -draw 'roundrectangle 8,30 136,114 10,10' \
        \( -size 144x144 xc:none -fill none -stroke black \
            -strokewidth 10 -draw 'stroke-linecap round line 14,38 42,60 line 130,38 102,60' \
            -strokewidth 12 -draw "stroke-linejoin round stroke-linecap round polyline $hook" \
            -fill black -stroke none -draw 'circle 72,99 72,106' \) \
        -compose DstOut -composite \
        -resize "${2}x${2}" -strip "PNG32:$here/$1/login_mail_question.png"
}

mkdir -p "$here/Picture" "$here/Picture_720p"
user Picture 36
user Picture_720p 22
lock Picture 36
lock Picture_720p 22
mail Picture 30
mail Picture_720p 18
mail_confirm Picture 30
mail_confirm Picture_720p 18
mail_question Picture 30
mail_question Picture_720p 18
