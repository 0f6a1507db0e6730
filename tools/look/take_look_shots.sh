#!/bin/sh
# Writes the screenshot set of the look checks: every window that
# tests/app/tst_look checks, at the 1080 and the 720 layout, one PNG each
# (<window>-<layout>.png), taken from a private X server (Xvfb, 1920x1080) in a
# private network namespace with a temporary HOME. The pictures are for people
# to look at and are not committed.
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
QT_QPA_PLATFORM=xcb "$root/scripts/isolated" "$root/scripts/testenv" \
    xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$program" --shots "$out"
echo "pictures in $out"
