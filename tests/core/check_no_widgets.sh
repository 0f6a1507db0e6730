#!/bin/sh
# Fails when one of the given static libraries needs a symbol of Qt Widgets.
#   check_no_widgets.sh <libQt5Widgets.so> <lib.a>...
# The layers below the windows (records, core, data, CGI, PTZ) and the readers
# of setup files and snapshots link without Qt Widgets; a widget call that
# slips into one of them is named here.
set -u
widgets=$1
shift
defined=$(mktemp)
trap 'rm -f "$defined"' EXIT
# The library's dynamic symbols carry their version ("...@@Qt_5"); an object
# file's undefined ones do not, so the version is cut off before comparing.
nm -D --defined-only "$widgets" | awk 'NF == 3 && $2 != "A" {sub(/@.*/, "", $3); print $3}' | sort -u > "$defined"
if [ ! -s "$defined" ] || ! grep -q '^_ZN7QWidget' "$defined"; then
    echo "FAIL: no QWidget symbols read from $widgets"
    exit 1
fi
status=0
for lib in "$@"; do
    if [ ! -s "$lib" ]; then
        echo "FAIL: $lib is missing"
        status=1
        continue
    fi
    found=$(nm --undefined-only "$lib" 2>/dev/null | awk 'NF == 2 && $1 == "U" {print $2}' | sort -u |
        comm -12 - "$defined")
    if [ -n "$found" ]; then
        echo "FAIL: $(basename "$lib") uses Qt Widgets:"
        echo "$found" | c++filt | head -20
        status=1
    else
        echo "ok: $(basename "$lib")"
    fi
done
exit $status
