#!/usr/bin/env bash
# Stress run for the simulator's RTSP cameras: one camsim process with four
# RTSP cameras (127.0.0.2-5) and many short-lived ffmpeg clients, as a viewer
# that switches layouts does to it, to catch faults that need hundreds of
# sessions to show.
#
#   tools/camsim/stress-rtsp.sh [options]
#     --camsim PATH    the camsim program (default: build/tools/camsim/camsim)
#     --seconds N      length of the run (default 120)
#     --clients N      concurrent short clients (default 8)
#     --switch N       seconds between layout switches (default 6)
#     --udp N          one short client in N asks for UDP, the rest TCP (default 4)
#     --log DIR        where camsim's output and the clients' progress go
#                      (default: a new temporary folder, kept)
#
# Short clients each loop: open rtsp://admin:stress@127.0.0.N/live_st1 on a
# random camera and get killed (SIGKILL, as a closed viewer does) 0-2.9 s
# after ffmpeg started: some before they asked for anything, some between
# DESCRIBE and PLAY, most after reading a short while. The layout switcher
# kills its four viewers and opens four new ones on all four cameras at the
# same moment; a viewer that has read no frame by the next switch counts as
# "nodata" (only when the switch interval is at least 4 s, and not in the
# first round, when all clients start at once, so slow starts do not count; a
# loaded machine can still make a few).
#
# Runs itself inside scripts/isolated (a private network namespace). Prints
# one summary line:
#   stress-rtsp: result=ok|crash plays=N nodata=N switches=N seconds=N exit=N log=DIR
# and exits 0 for ok, 1 for a crash (camsim died, or it reported a sanitizer
# error or a GLib critical). camsim runs with its environment, so
# ASAN_OPTIONS, G_SLICE and G_DEBUG pass through, e.g. for the ASan build:
#   G_SLICE=always-malloc G_DEBUG=gc-friendly ASAN_OPTIONS=halt_on_error=1:detect_leaks=0 \
#     tools/camsim/stress-rtsp.sh --camsim build-asan/tools/camsim/camsim
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)

if [ -z "${CAMSIM_STRESS_ISOLATED:-}" ]; then
    export CAMSIM_STRESS_ISOLATED=1
    exec "$repo/scripts/isolated" "$0" "$@"
fi

camsim="$repo/build/tools/camsim/camsim"
seconds=120
clients=8
switch=6
udp=4
log=""
while [ $# -gt 0 ]; do
    case "$1" in
    --camsim) camsim=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --clients) clients=$2; shift 2 ;;
    --switch) switch=$2; shift 2 ;;
    --udp) udp=$2; shift 2 ;;
    --log) log=$2; shift 2 ;;
    *) echo "stress-rtsp: unknown option $1" >&2; exit 2 ;;
    esac
done
[ -n "$log" ] || log=$(mktemp -d /tmp/stress-rtsp.XXXXXX)
mkdir -p "$log"
cameras=(127.0.0.2 127.0.0.3 127.0.0.4 127.0.0.5)

args=()
for a in "${cameras[@]}"; do
    args+=(--camera "address=$a,modules=rtsp,password=stress")
done
"$camsim" "${args[@]}" >"$log/camsim.log" 2>&1 &
camsim_pid=$!
for _ in $(seq 200); do
    grep -q ready "$log/camsim.log" && break
    kill -0 $camsim_pid 2>/dev/null || break
    sleep 0.1
done
if ! grep -q ready "$log/camsim.log"; then
    echo "stress-rtsp: camsim did not start; see $log/camsim.log" >&2
    kill $camsim_pid 2>/dev/null
    exit 2
fi

url() { echo "rtsp://admin:stress@$1/live_st1"; }

# ffmpeg that copies the stream to nowhere; -progress lets the switcher see
# whether frames came.
viewer() { # address transport progress-file [error-file]
    exec ffmpeg -nostdin -v error -rtsp_transport "$2" -i "$(url "$1")" -c copy -f null \
        -progress "$3" - >/dev/null 2>>"${4:-/dev/null}"
}

short_client() { # index
    local n=0 pid=
    trap 'kill -9 $pid 2>/dev/null; exit 0' TERM
    while :; do
        local cam=${cameras[RANDOM % 4]} transport=tcp
        [ $((RANDOM % udp)) -eq 0 ] && transport=udp
        viewer "$cam" "$transport" /dev/null &
        pid=$!
        sleep "$((RANDOM % 3)).$((RANDOM % 10))"
        kill -9 $pid 2>/dev/null
        wait $pid 2>/dev/null
        n=$((n + 1))
    done
}

switcher() {
    local round=0 nodata=0 now=()
    trap 'kill -9 "${now[@]}" 2>/dev/null; exit 0' TERM
    while :; do
        now=()
        for i in 0 1 2 3; do
            local p="$log/viewer-$round-$i.progress"
            : >"$p"
            viewer "${cameras[i]}" tcp "$p" "$log/viewers.err" &
            now+=($!)
        done
        sleep "$switch"
        for i in 0 1 2 3; do
            local p="$log/viewer-$round-$i.progress"
            if [ "$switch" -ge 4 ] && [ $round -gt 0 ] && ! grep -Eq '^frame=[1-9]' "$p"; then
                nodata=$((nodata + 1))
                echo "round $round camera ${cameras[i]}: no frame in ${switch}s" >>"$log/nodata.txt"
            fi
            rm -f "$p"
        done
        kill -9 "${now[@]}" 2>/dev/null
        wait "${now[@]}" 2>/dev/null
        round=$((round + 1))
        echo "$round $nodata" >"$log/switches.txt"
    done
}

helpers=()
for i in $(seq "$clients"); do
    short_client "$i" &
    helpers+=($!)
done
switcher &
helpers+=($!)

start=$(date +%s)
crashed=0
while [ $(($(date +%s) - start)) -lt "$seconds" ]; do
    if ! kill -0 $camsim_pid 2>/dev/null; then
        crashed=1
        break
    fi
    if grep -Eq 'ERROR: AddressSanitizer|CRITICAL|corrupted' "$log/camsim.log"; then
        crashed=1
        break
    fi
    sleep 0.5
done
elapsed=$(($(date +%s) - start))

# Clients first (each helper kills its own ffmpeg), then camsim in order.
kill -TERM "${helpers[@]}" 2>/dev/null
wait "${helpers[@]}" 2>/dev/null
if [ $crashed -eq 0 ]; then
    kill -TERM $camsim_pid 2>/dev/null
    for _ in $(seq 300); do
        kill -0 $camsim_pid 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 $camsim_pid 2>/dev/null; then
        echo "stress-rtsp: camsim did not stop in 30 s" >>"$log/camsim.log"
        kill -ABRT $camsim_pid 2>/dev/null
        crashed=1
    fi
fi
wait $camsim_pid
rc=$?
[ $rc -eq 0 ] || crashed=1
grep -Eq 'ERROR: AddressSanitizer|CRITICAL|corrupted' "$log/camsim.log" && crashed=1

plays=$(grep -c -- 'RTSP PLAY .* -> 200' "$log/camsim.log")
read -r switches nodata <"$log/switches.txt" 2>/dev/null || { switches=0; nodata=0; }
result=ok
[ $crashed -eq 0 ] || result=crash
echo "stress-rtsp: result=$result plays=$plays nodata=$nodata switches=$switches seconds=$elapsed exit=$rc log=$log"
[ $crashed -eq 0 ]
