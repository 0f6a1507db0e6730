#!/bin/sh
# Writes the screenshot set of the look checks: every window that
# tests/app/tst_look and tst_lookpages check, at the 1080 layout on a 1920x1080
# screen and at the 720 layout on a 1280x720 screen, one PNG each
# (<window>-<layout>.png), taken from a private X server (Xvfb) in a private
# network namespace with a temporary HOME. The pictures are for people to look
# at and are not committed.
#   tools/look/take_look_shots.sh [build folder] [output folder]
# The build folder defaults to build/, the output folder to <build>/look-shots.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
out=${2:-$build/look-shots}
program=$build/tests/app/tst_look
if [ ! -x "$program" ]; then
    echo "build the checks first: cmake --build $build --target tst_look" >&2
    exit 1
fi
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is missing (scripts/setup installs it)" >&2
    exit 1
fi
mkdir -p "$out"
out=$(cd "$out" && pwd)
for layout in 1080:1920x1080 720:1280x720; do
    QT_QPA_PLATFORM=xcb "$root/scripts/isolated" "$root/scripts/testenv" \
        xvfb-run -a -s "-screen 0 ${layout#*:}x24 -nolisten tcp" "$program" --shots "$out" "${layout%%:*}"
done
echo "pictures in $out"
