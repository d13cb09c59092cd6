#!/bin/bash
# The X server goes away while the program starts: killed at twelve moments
# from 20 to 120 ms after the program's start, that is before, while and
# after Qt connects to it. Each time the program ends with status 1, having
# printed at most its own line about the display (as for a missing one),
# never Qt's text, an abort or Xlib's "XIO" lines.
# usage: lost_display.sh TARVIK WORK_DIR
set -euo pipefail
tarvik=$(realpath "$1") work=$2
rm -rf "$work" && mkdir -p "$work" && work=$(realpath "$work")
source "$(dirname "$0")/../desktop.bash"
with_session_bus "$0" "$@"
private_session "$work"

status=0
fail() {
    echo "FAIL: $*"
    status=1
}

for ms in 20 29 38 47 56 65 74 83 92 101 110 120; do
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    server=$!
    wait_for test -s "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
    number=$(head -1 "$work/display")
    (cd "$work" && exec env -u QT_LOGGING_RULES -u QT_LOGGING_CONF DISPLAY=":$number" QT_QPA_PLATFORM=xcb \
        "$tarvik") >"$work/tarvik.log" 2>&1 &
    tarvik_pid=$!
    sleep "$(printf '0.%03d' "$ms")"
    kill -KILL "$server"
    wait "$server" 2>/dev/null || true
    # A server killed so leaves its socket and lock behind, which refuse.
    rm -f "/tmp/.X11-unix/X$number" "/tmp/.X$number-lock"
    wait_for_end "$tarvik_pid" 30
    # One read of its state: the shell may reap it between two.
    state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$tarvik_pid/status" 2>/dev/null || true)
    if [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]; then
        fail "$ms ms: the program did not end without its display"
        kill -KILL "$tarvik_pid" 2>/dev/null || true
    fi
    code=0
    wait "$tarvik_pid" 2>/dev/null || code=$?
    [ "$code" -eq 1 ] || fail "$ms ms: status $code, expected 1"
    lines=$(wc -l <"$work/tarvik.log")
    if [ "$lines" -gt 1 ] || { [ "$lines" -eq 1 ] &&
        ! grep -qx "Tarvik: brak ekranu: nie można połączyć się z ekranem X11 „:$number”\." "$work/tarvik.log"; }; then
        fail "$ms ms: the program printed:"
        cat "$work/tarvik.log"
    fi
    echo "$ms ms: status $code, $(cat "$work/tarvik.log")"
done
exit $status
