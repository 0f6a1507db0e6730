#!/bin/sh
# Draws the status pictures of the live-view tiles (both layouts) with
# ImageMagick: camera off, no stream, connecting, and wrong account. Each is
# drawn at the size its layout shows it (one, four and sixteen tiles), so no
# picture is stretched far. The symbol sits above the middle: the tile's state
# text is shown below it. Run from anywhere; the PNGs are committed, so the
# build does not need this.
set -eu
here=$(cd "$(dirname "$0")/../resources" && pwd)
convert=/usr/bin/convert

background='#313131'
ink='#5e5e5e'
accent='#0599ff'

# picture <folder> <name> <width> <height> <kind>
picture() {
    folder=$1 name=$2 w=$3 h=$4 kind=$5
    # Symbol box: a square of side s centred at (cx, cy).
    s=$((h * 30 / 100))
    cx=$((w / 2))
    cy=$((h * 40 / 100))
    r=$((s / 2))
    stroke=$((s / 9))
    [ "$stroke" -lt 2 ] && stroke=2
    case $kind in
    offline)
        # A power symbol: a ring opened at the top by a wedge of background,
        # and a bar through the gap.
        wedge=$((r + stroke * 2))
        $convert -size "${w}x${h}" "xc:$background" -fill none -stroke "$ink" -strokewidth "$stroke" \
            -draw "circle $cx,$cy $((cx + r)),$cy" \
            -stroke none -fill "$background" \
            -draw "polygon $cx,$cy $((cx - wedge * 70 / 100)),$((cy - wedge)) $((cx + wedge * 70 / 100)),$((cy - wedge))" \
            -fill none -stroke "$ink" -strokewidth "$stroke" \
            -draw "line $cx,$((cy - r - stroke / 2)) $cx,$((cy - r / 8))" \
            -strip "PNG24:$here/$folder/$name"
        ;;
    unavailable)
        # A camera with a slash through it.
        bw=$((s * 70 / 100)) bh=$((s * 56 / 100))
        bx=$((cx - s / 2)) by=$((cy - bh / 2))
        lx=$((bx + bw + stroke)) lw=$((s * 30 / 100))
        corner=$((s / 10))
        $convert -size "${w}x${h}" "xc:$background" -fill none -stroke "$ink" -strokewidth "$stroke" \
            -draw "roundrectangle $bx,$by $((bx + bw)),$((by + bh)) $corner,$corner" \
            -draw "stroke-linejoin round polygon $lx,$((cy - bh / 6)) $((lx + lw)),$((cy - bh / 2)) $((lx + lw)),$((cy + bh / 2)) $lx,$((cy + bh / 6))" \
            -stroke "$background" -strokewidth "$((stroke * 3))" \
            -draw "line $((cx - r - stroke)),$((cy + r + stroke)) $((cx + r + stroke)),$((cy - r - stroke))" \
            -stroke "$ink" -strokewidth "$stroke" \
            -draw "stroke-linecap round line $((cx - r)),$((cy + r)) $((cx + r)),$((cy - r))" \
            -strip "PNG24:$here/$folder/$name"
        ;;
    connecting)
        # Three dots, the first lit.
        d=$((s / 7))
        [ "$d" -lt 2 ] && d=2
        gap=$((s * 38 / 100))
        $convert -size "${w}x${h}" "xc:$background" -stroke none \
            -fill "$accent" -draw "circle $((cx - gap)),$cy $((cx - gap + d)),$cy" \
            -fill "$ink" -draw "circle $cx,$cy $((cx + d)),$cy" \
            -draw "circle $((cx + gap)),$cy $((cx + gap + d)),$cy" \
            -strip "PNG24:$here/$folder/$name"
        ;;
    wrongaccount)
        # A padlock: shackle, body and keyhole.
        bw=$((s * 70 / 100)) bh=$((s * 50 / 100))
        bx=$((cx - bw / 2)) by=$((cy - bh / 4))
        sr=$((bw * 32 / 100))
        corner=$((s / 12))
        hole=$((s / 14))
        [ "$hole" -lt 1 ] && hole=1
        $convert -size "${w}x${h}" "xc:$background" -fill none -stroke "$ink" -strokewidth "$stroke" \
            -draw "circle $cx,$((by - sr / 3)) $((cx + sr)),$((by - sr / 3))" \
            -draw "line $((cx - sr)),$((by - sr / 3)) $((cx - sr)),$by" \
            -draw "line $((cx + sr)),$((by - sr / 3)) $((cx + sr)),$by" \
            -fill "$ink" -draw "roundrectangle $bx,$by $((bx + bw)),$((by + bh)) $corner,$corner" \
            -stroke none -fill "$background" \
            -draw "circle $cx,$((by + bh * 45 / 100)) $((cx + hole)),$((by + bh * 45 / 100))" \
            -strip "PNG24:$here/$folder/$name"
        ;;
    esac
}

# set <folder> <suffix> <width> <height>
set_of() {
    folder=$1 suffix=$2 w=$3 h=$4
    mkdir -p "$here/$folder"
    picture "$folder" "Offline_$suffix.png" "$w" "$h" offline
    picture "$folder" "streaming_unavailable_$suffix.png" "$w" "$h" unavailable
    picture "$folder" "connecting_$suffix.png" "$w" "$h" connecting
    picture "$folder" "wrong_acc_pw_$suffix.png" "$w" "$h" wrongaccount
}

set_of Picture 1ch 1125 680
set_of Picture 4ch 561 316
set_of Picture 16ch 280 145
set_of Picture_720p 1ch 732 452
set_of Picture_720p 4ch 365 219
set_of Picture_720p 16ch 102 57
