#!/bin/bash
# Runs a test program as a native Wayland client of a Weston of its own, on a
# private runtime folder, and ends the compositor afterwards.
#
# Weston's headless backend has no seat: no keyboard, no pointer, so it never
# activates a window, and Qt's text input then fails on a missing input
# device as soon as a window is activated from the client side. Weston runs
# instead on its X11 backend inside a private Xvfb, which gives it a seat of
# its own: it activates windows as a desktop does. Nothing is shown anywhere.
#
# Then the program itself starts where only the compositor is named (no
# DISPLAY, no XDG_SESSION_TYPE, no platform asked for), as from a desktop
# entry of a bare Wayland session, and opens its first window there:
# libwayland's own trace (WAYLAND_DEBUG) shows the window's title given to
# the compositor; so it does with a connection handed over (WAYLAND_SOCKET)
# instead. Once the compositor is killed under it, the program ends with
# status 1 and its one line about the display.
# usage: wayland.sh TEST_PROGRAM WORK_DIR TARVIK
set -euo pipefail
program=$1 work=$2 tarvik=$3

rm -rf "$work"
mkdir -p "$work"
socket=tarvik-test

source "$(dirname "$0")/../desktop.bash"
private_session "$work"

start_xvfb "$work" 1280x1024

# No weston.ini of the user's: the compositor as Debian ships it.
weston --no-config --backend=x11-backend.so --use-pixman \
    --width=1024 --height=768 --socket="$socket" --idle-time=0 >"$work/weston.log" 2>&1 &
weston_pid=$!
pids+=($weston_pid)
if ! wait_for test -S "$XDG_RUNTIME_DIR/$socket"; then
    echo "Weston did not start:"
    cat "$work/weston.log"
    exit 1
fi

status=0
env -u DISPLAY -u QT_LOGGING_RULES -u QT_LOGGING_CONF WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
    "$program" || status=$?

# usage: start_tarvik NAME VARIABLE=VALUE...: the program with only these
# variables (and the runtime folder), libwayland's trace on its stderr.
start_tarvik() {
    local name=$1
    shift
    err=$work/tarvik-$name.err
    env -i PATH=/usr/bin:/bin HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DEBUG=client "$@" \
        >"$work/tarvik-$name.out" 2>"$err" &
    tarvik_pid=$!
}
titled() {
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Tarvik' "$err" || ! process_runs "$tarvik_pid"
}
# usage: expect_window WHAT: the program's window given to the compositor.
expect_window() {
    wait_up_to 30 titled || true
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Tarvik' "$err" && return 0
    echo "FAIL: $1, no window on the compositor (in 30 s, or before it ended); it said:"
    grep -v '^\[' "$err" | head -20
    status=1
    return 1
}

# A connection handed over (WAYLAND_SOCKET, as a compositor gives it to a
# client it starts) is the program's one: no trial connection takes it.
start_tarvik socket QT_QPA_PLATFORM=wayland python3 -c '
import os, socket, sys
connection = socket.socket(socket.AF_UNIX)
connection.connect(sys.argv[1])
os.environ["WAYLAND_SOCKET"] = str(connection.detach())
os.set_inheritable(int(os.environ["WAYLAND_SOCKET"]), True)
os.execv(sys.argv[2], sys.argv[2:])' "$XDG_RUNTIME_DIR/$socket" "$tarvik"
expect_window "started with a connection handed over (WAYLAND_SOCKET)" || true
kill "$tarvik_pid" 2>/dev/null || true
wait "$tarvik_pid" 2>/dev/null || true

start_tarvik display WAYLAND_DISPLAY="$socket" "$tarvik"
if expect_window "started with only WAYLAND_DISPLAY set"; then
    # The compositor gone while the program runs: its one line, status 1.
    kill -KILL "$weston_pid"
    wait_for_end "$tarvik_pid" 30
    process_runs "$tarvik_pid" && fail_line="did not end within 30 s"
    code=0
    wait "$tarvik_pid" 2>/dev/null || code=$?
    said=$(grep -v '^\[' "$err" || true)
    if [ "$code" -ne 1 ] || [ "$said" != "Tarvik: brak ekranu: nie można połączyć się z ekranem Wayland „$socket”." ]; then
        echo "FAIL: the compositor gone while the program runs: ${fail_line:-status $code}, it said:"
        echo "$said"
        status=1
    fi
fi
kill "$tarvik_pid" 2>/dev/null || true
wait "$tarvik_pid" 2>/dev/null || true
if [ $status -ne 0 ]; then
    echo "--- the compositor's log:"
    cat "$work/weston.log"
fi
exit $status
