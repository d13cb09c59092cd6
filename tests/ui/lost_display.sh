#!/bin/bash
# The X server goes away while the program starts: killed at twelve moments
# from 20 to 120 ms after the program's start, that is before, while and
# after Qt connects to it. Each time the program ends with status 1, having
# printed at most its own line about the display (as for a missing one),
# never Qt's text, an abort or Xlib's "XIO" lines. On a machine of any speed
# most of these moments come before Qt has connected; so the server also goes
# away once the program runs (its main window mapped), and then the program
# ends with status 1 and exactly its own line; where a long display name
# (its screen number written with many zeros) makes the line longer than
# 1 KiB, its first 1 KiB.
# usage: lost_display.sh TARVIK WORK_DIR
set -euo pipefail
tarvik=$(realpath "$1") work=$2
rm -rf "$work" && mkdir -p "$work" && work=$(realpath "$work")
source "$(dirname "$0")/../desktop.bash"
with_session_bus "$0" "$@"
private_session "$work"
# With sound, no box about the tune comes before the main window.
start_pulseaudio "$work" >/dev/null

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# Prints the id of the program's main window on DISPLAY once it is mapped;
# fails after SECONDS.
mapped_main_window() {
    local deadline=$((${EPOCHREALTIME%.*} + $1)) window
    while [ "${EPOCHREALTIME%.*}" -lt "$deadline" ]; do
        # Each look bounded: a server that hangs would hold xdotool.
        window=$(timeout 2 xdotool search --onlyvisible --name '^Tarvik v1.0$' 2>/dev/null | head -n1 || true)
        [ -n "$window" ] && { echo "$window"; return 0; }
        sleep 0.05
    done
    return 1
}

# usage: lose_display WHEN [LENGTH]
#   WHEN: milliseconds after the start, or "mapped" (once the main window is)
#   LENGTH: that of the line (its newline counted) that the display's name makes
lose_display() {
    local when=$1 length=${2:-} server number display tarvik_pid state code name
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    server=$!
    wait_for test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    number=$(head -1 "$work/display")
    display=:$number
    if [ -n "$length" ]; then
        local shortest
        shortest=$(printf 'Tarvik: brak ekranu: nie można połączyć się z ekranem X11 „:%s.”.\n' "$number" | wc -c)
        display=:$number.$(printf "%0$((length - shortest))d" 0)
    fi
    (cd "$work" && exec env -u QT_LOGGING_RULES -u QT_LOGGING_CONF DISPLAY="$display" QT_QPA_PLATFORM=xcb \
        "$tarvik") >"$work/tarvik.log" 2>&1 &
    tarvik_pid=$!
    if [ "$when" = mapped ]; then
        name="main window mapped${length:+, a line of $length bytes}"
        if ! DISPLAY=:$number mapped_main_window 30 >/dev/null; then
            fail "$name: no main window within 30 s"
            DISPLAY=:$number what_is_on_screen "$work/tarvik.log" "$tarvik_pid"
        fi
    else
        name="$when ms"
        sleep "$(printf '0.%03d' "$when")"
    fi
    kill -KILL "$server"
    wait "$server" 2>/dev/null || true
    # A server killed so leaves its socket and lock behind, which refuse.
    rm -f "/tmp/.X11-unix/X$number" "/tmp/.X$number-lock"
    wait_for_end "$tarvik_pid" 30
    # One read of its state: the shell may reap it between two.
    state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$tarvik_pid/status" 2>/dev/null || true)
    if [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]; then
        fail "$name: the program did not end within 30 s without its display"
        kill -KILL "$tarvik_pid" 2>/dev/null || true
    fi
    code=0
    wait "$tarvik_pid" 2>/dev/null || code=$?
    [ "$code" -eq 1 ] || fail "$name: status $code, expected 1"
    printf 'Tarvik: brak ekranu: nie można połączyć się z ekranem X11 „%s”.\n' "$display" | head -c 1024 >"$work/line"
    if ! cmp -s "$work/line" "$work/tarvik.log" && { [ "$when" = mapped ] || [ -s "$work/tarvik.log" ]; }; then
        fail "$name: the program printed (expected $([ "$when" = mapped ] || echo "at most ")its own line):"
        cat "$work/tarvik.log"
    fi
    echo "$name: status $code, $(head -c 100 "$work/tarvik.log")"
}

for ms in 20 29 38 47 56 65 74 83 92 101 110 120; do
    lose_display "$ms"
done
lose_display mapped
lose_display mapped 1024
lose_display mapped 1025
exit $status
