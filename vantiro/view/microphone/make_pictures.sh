#!/usr/bin/env bash
# Draws the pictures of the microphone dialogs with ImageMagick, for both
# layouts (view/resources/Picture: 1080 lines, Picture_720p: 720 lines). Run it
# from anywhere after changing a drawing; the PNGs are committed.
set -euo pipefail
CONVERT=/usr/bin/convert
cd "$(dirname "$0")/../resources"

# A microphone on a blue disc, with a red "on air" dot. Drawn at 200 px and scaled.
mic_badge() { # size out
    "$CONVERT" -size 200x200 xc:none \
        -fill '#0599ff' -draw 'circle 100,100 100,4' \
        -fill white -draw 'roundrectangle 78,38 122,112 22,22' \
        -fill none -stroke white -strokewidth 9 -draw 'ellipse 100,97 36,36 0,180' \
        -stroke none -fill white -draw 'rectangle 96,131 104,152' -draw 'roundrectangle 72,150 128,160 4,4' \
        -fill '#ff3b30' -stroke '#1a1a1a' -strokewidth 6 -draw 'circle 158,46 158,22' \
        -resize "$1x$1" "$2"
}

# Four rising bars: the input level.
level_icon() { # size out
    "$CONVERT" -size 120x120 xc:none -fill '#0599ff' \
        -draw 'rectangle 10,84 30,110' -draw 'rectangle 38,62 58,110' \
        -fill white -draw 'rectangle 66,38 86,110' -draw 'rectangle 94,12 114,110' \
        -resize "$1x$1" "$2"
}

# A loudspeaker with two sound waves: the volume.
volume_icon() { # size out
    "$CONVERT" -size 120x120 xc:none -fill white \
        -draw 'polygon 10,44 34,44 62,18 62,102 34,76 10,76' \
        -fill none -stroke '#0599ff' -strokewidth 9 \
        -draw 'ellipse 60,60 22,22 -50,50' -draw 'ellipse 60,60 44,44 -50,50' \
        -resize "$1x$1" "$2"
}

# The meter drawn over the level bar: segments cut by dark gaps, with a frame.
level_meter() { # width height step out
    local w=$1 h=$2 step=$3 out=$4 draw=""
    for ((x = step; x < w; x += step)); do
        draw+=" -draw 'rectangle $x,0 $((x + 1)),$((h - 1))'"
    done
    eval "\"$CONVERT\" -size ${w}x${h} xc:none -fill '#1a1a1a' $draw \
        -fill none -stroke '#3a3a3a' -strokewidth 1 -draw 'rectangle 0,0 $((w - 1)),$((h - 1))' \"$out\""
}

mic_badge 50 Picture/audio_recording.png
mic_badge 34 Picture_720p/audio_recording.png
level_icon 30 Picture/mic_input_level.png
level_icon 20 Picture_720p/mic_input_level.png
volume_icon 30 Picture/mic_volume.png
volume_icon 20 Picture_720p/mic_volume.png
level_meter 255 20 10 Picture/level_normal.png
level_meter 182 17 7 Picture_720p/level_normal.png
