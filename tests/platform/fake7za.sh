#!/bin/sh
# A stand-in for 7za that does what the real program cannot be made to do:
# hang, crash, flood its output, print an unknown format, or misbehave while
# extracting. FAKE7ZA_MODE picks the behaviour; FAKE7ZA_PIDFILE and
# FAKE7ZA_TARGET are used by some modes.
command="$1"
out=""
for arg in "$@"; do
    case "$arg" in
        -o*) out="${arg#-o}" ;;
    esac
done

listing() {
    echo "   Date      Time    Attr         Size   Compressed  Name"
    echo "------------------- ----- ------------ ------------  ------------------------"
    printf '%s %s %12s %12s  %s\n' "2026-01-01 00:00:00" "....A" 10 10 "inner.zip"
    echo "------------------- ----- ------------ ------------  ------------------------"
}

case "$FAKE7ZA_MODE" in
    hang)
        # A child of its own too: a kill must reach the whole run.
        sleep 1000 &
        echo "$$ $!" > "$FAKE7ZA_PIDFILE"
        wait
        ;;
    crash)
        kill -SEGV $$
        ;;
    flood)
        exec yes "flooding the output with one line after another"
        ;;
    env)
        echo "LC_ALL=$LC_ALL"
        echo "stdin=$(cat | wc -c)"
        for arg in "$@"; do echo "arg=$arg"; done
        printf 'err one\r\nerr two\rerr three\n\n' >&2
        exit "${FAKE7ZA_EXIT:-0}"
        ;;
    unknown)
        echo "Some other archiver 1.0"
        echo "inner.zip 10 bytes"
        ;;
    link | dotdot | hardlink)
        if [ "$command" = "l" ]; then
            listing
            exit 0
        fi
        printf 'inner archive' > "$out/inner.zip"
        case "$FAKE7ZA_MODE" in
            link) ln -s "$FAKE7ZA_TARGET" "$out/escape" ;;
            dotdot) printf 'escaped' > "$out/../escaped.dat" ;;
            hardlink) ln "$FAKE7ZA_TARGET" "$out/hard.dat" ;;
        esac
        exit 0
        ;;
    *)
        echo "ERROR: unknown FAKE7ZA_MODE [$FAKE7ZA_MODE]" >&2
        exit 7
        ;;
esac
