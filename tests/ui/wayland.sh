#!/bin/bash
# Runs a test program as a native Wayland client of a Weston of its own, on a
# private runtime folder, and ends the compositor afterwards.
#
# Weston's headless backend has no seat: no keyboard, no pointer, so it never
# activates a window, and Qt's text input then fails on a missing input
# device as soon as a window is activated from the client side. Weston runs
# instead on its X11 backend inside a private Xvfb, which gives it a seat of
# its own: it activates windows as a desktop does. Nothing is shown anywhere.
# usage: wayland.sh TEST_PROGRAM WORK_DIR [ARGUMENTS...]
set -euo pipefail
program=$1 work=$2
shift 2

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
    "$program" "$@" || status=$?
if [ $status -ne 0 ]; then
    echo "--- the compositor's log:"
    cat "$work/weston.log"
fi
exit $status
