#!/usr/bin/env bash
# Draws Lumavex's tray and window icon (a camera on a dark tile) with
# ImageMagick; the PNG and the ICO beside this script are its output.
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/convert -size 64x64 xc:none -fill '#1d3557' -draw 'roundrectangle 2,2 61,61 12,12' \
    -fill '#f1faee' -draw 'roundrectangle 10,20 40,46 4,4' -draw 'polygon 40,28 54,20 54,46 40,38' \
    -fill '#e63946' -draw 'circle 25,33 25,27' -fill '#a8dadc' -draw 'rectangle 10,50 54,54' \
    BraxelNDIService.png
/usr/bin/convert BraxelNDIService.png -define icon:auto-resize=64,48,32,16 BraxelNDIService.ico
