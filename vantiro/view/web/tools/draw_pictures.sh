#!/bin/sh
# Draws the pictures of the camera log-in dialog (both layouts) with
# ImageMagick: a person for the user-name field and a padlock for the password
# field, drawn at eight times the size and scaled down for smooth edges. Run
# from anywhere; the PNGs are committed, so the build does not need this.
set -eu
here=$(cd "$(dirname "$0")/../../resources" && pwd)
convert=/usr/bin/convert
colour='#a0a0a0'

# web_login_account.png: a head and shoulders.
account() {
    folder=$1 size=$2
    big=$((size * 8))
    $convert -size "${big}x${big}" xc:none -fill "$colour" \
        -draw "circle $((big / 2)),$((big * 31 / 100)) $((big / 2)),$((big * 10 / 100))" \
        -draw "ellipse $((big / 2)),$((big * 92 / 100)) $((big * 38 / 100)),$((big * 36 / 100)) 180,360" \
        -resize "${size}x${size}" -strip "PNG32:$here/$folder/web_login_account.png"
}

# web_login_password.png: a padlock with a keyhole, drawn as a mask (white is
# the lock) and then coloured.
password() {
    folder=$1 size=$2
    big=$((size * 8))
    pc() { echo $((big * $1 / 100)); }
    $convert -size "${big}x${big}" xc:black -fill white \
        -draw "ellipse $(pc 50),$(pc 34) $(pc 21),$(pc 25) 0,360" -fill black \
        -draw "ellipse $(pc 50),$(pc 34) $(pc 11),$(pc 15) 0,360" \
        -draw "rectangle 0,$(pc 34) $big,$big" -fill white \
        -draw "rectangle $(pc 29),$(pc 33) $(pc 39),$(pc 50)" \
        -draw "rectangle $(pc 61),$(pc 33) $(pc 71),$(pc 50)" \
        -draw "roundrectangle $(pc 18),$(pc 46) $(pc 82),$(pc 92) $(pc 6),$(pc 6)" -fill black \
        -draw "circle $(pc 50),$(pc 63) $(pc 50),$(pc 57)" \
        -draw "rectangle $(pc 47),$(pc 63) $(pc 53),$(pc 80)" \
        -resize "${size}x${size}" -background "$colour" -alpha shape \
        -strip "PNG32:$here/$folder/web_login_password.png"
}

mkdir -p "$here/Picture" "$here/Picture_720p"
account Picture 30
account Picture_720p 20
password Picture 30
password Picture_720p 20
