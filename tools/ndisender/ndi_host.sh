#!/usr/bin/env bash
# One test host of the NDI tests: runs a program (our sender, Lumavex, or
# nothing) with, optionally, mDNS of its own: a private D-Bus system bus and an
# avahi-daemon on it that serves only the named interface. Started by the
# tests (tools/ndisender/NdiTestHosts) inside namespaces they made:
#   unshare -n -u -m --propagation private ndi_host.sh [options] [-- PROGRAM ARGS...]
# Options:
#   --wait-link       print "netns PID" and wait for a line on stdin (the
#                     caller adds the host's link meanwhile)
#   --hostname NAME   the host's name (in its own UTS namespace)
#   --folder DIR      where the bus socket and the configuration lie
#   --mdns IFACE      start the bus and avahi-daemon on IFACE (needs its own
#                     mount namespace: /run becomes a private tmpfs there)
# Whatever the options, the program's system bus is the one in DIR, so no
# program here ever reaches the machine's own bus (or its avahi-daemon). With
# no program the host waits for the end of stdin. Prints "mdns ready" once
# avahi-daemon runs; the program's output follows.
set -euo pipefail

wait_link=no
name=""
folder=""
mdns=""
while [ $# -gt 0 ]; do
    case "$1" in
    --wait-link) wait_link=yes; shift ;;
    --hostname) name=$2; shift 2 ;;
    --folder) folder=$2; shift 2 ;;
    --mdns) mdns=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "ndi_host: unknown option $1" >&2; exit 2 ;;
    esac
done
if [ -z "$folder" ]; then
    echo "ndi_host: --folder is required" >&2
    exit 2
fi
mkdir -p "$folder"

if [ "$wait_link" = yes ]; then
    echo "netns $$"
    read -r _
fi
if [ -n "$name" ]; then
    hostname "$name"
fi
ip link set lo up

export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$folder/system_bus_socket"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

if [ -n "$mdns" ]; then
    # avahi-daemon keeps its pid file and socket under /run: a private /run
    # keeps them apart from every other host's and the machine's.
    mount -t tmpfs -o mode=0755 tmpfs /run
    mkdir -p /run/avahi-daemon /run/dbus
    cat >"$folder/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$folder/system_bus_socket</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
CONF
    cat >"$folder/avahi-daemon.conf" <<CONF
[server]
host-name=${name:-ndireceiver}
use-ipv4=yes
use-ipv6=no
allow-interfaces=$mdns
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
[reflector]
enable-reflector=no
[rlimits]
CONF
    dbus-daemon --config-file="$folder/bus.conf" --nofork --nopidfile &
    pids+=($!)
    for _ in $(seq 1 200); do
        [ -S "$folder/system_bus_socket" ] && break
        sleep 0.05
    done
    avahi-daemon -f "$folder/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits --no-proc-title \
        2>"$folder/avahi.log" &
    pids+=($!)
    # Running (state 2) once it has probed its host name on the link.
    state=""
    for _ in $(seq 1 400); do
        state=$(dbus-send --system --print-reply=literal --dest=org.freedesktop.Avahi / \
            org.freedesktop.Avahi.Server.GetState 2>/dev/null || true)
        case "$state" in *"int32 2"*) break ;; esac
        sleep 0.05
    done
    case "$state" in
    *"int32 2"*) echo "mdns ready" ;;
    *) echo "ndi_host: avahi-daemon did not start: $(tail -n 5 "$folder/avahi.log")" >&2; exit 1 ;;
    esac
fi

if [ $# -eq 0 ]; then
    cat >/dev/null
    exit 0
fi
"$@" <&0 &
pids+=($!)
wait "${pids[-1]}"
