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
# the compositor.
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
pids+=($!)
if ! wait_for test -S "$XDG_RUNTIME_DIR/$socket"; then
    echo "Weston did not start:"
    cat "$work/weston.log"
    exit 1
fi

status=0
env -u DISPLAY -u QT_LOGGING_RULES -u QT_LOGGING_CONF WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
    "$program" || status=$?

env -i PATH=/usr/bin:/bin HOME="$HOME" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" WAYLAND_DISPLAY="$socket" WAYLAND_DEBUG=client \
    "$tarvik" >"$work/tarvik.out" 2>"$work/tarvik.err" &
tarvik_pid=$!
titled() {
    grep -q 'xdg_toplevel@[0-9]*\.set_title("Tarvik' "$work/tarvik.err" || ! process_runs "$tarvik_pid"
}
wait_up_to 30 titled || true
if ! grep -q 'xdg_toplevel@[0-9]*\.set_title("Tarvik' "$work/tarvik.err"; then
    echo "FAIL: started with only WAYLAND_DISPLAY set, no window on the compositor (in 30 s, or before it ended); it said:"
    grep -v '^\[' "$work/tarvik.err" | head -20
    status=1
fi
kill "$tarvik_pid" 2>/dev/null || true
wait "$tarvik_pid" 2>/dev/null || true
if [ $status -ne 0 ]; then
    echo "--- the compositor's log:"
    cat "$work/weston.log"
fi
exit $status
