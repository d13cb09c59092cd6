#!/bin/bash
# The program started as a user starts it, on an X server with a sound server
# (a private Xvfb and PulseAudio with a null sink), with its main thread held
# up for a few milliseconds on its way into QApplication's constructor, as on
# a busy machine: each time the main window comes up and takes input (Ctrl+Z
# closes it), and Qt never takes another thread for the main one.
#
# usage: startup_delay.sh TARVIK DELAY_LIBRARY TUNE
set -euo pipefail
tarvik=$1 shim=$2 tune=$3

source "$(dirname "$0")/../desktop.bash"
with_session_bus "$0" "$@"

work=$(mktemp -d)
chmod 700 "$work"
trap 'stop_background; rm -rf "$work"' EXIT
private_session "$work"
unset QT_QPA_PLATFORM
start_xvfb "$work"
start_pulseaudio "$work"
cp "$tune" "$work/muza.mid"

status=0
for delay in 0 2 5 10 15 40; do
    log=$work/tarvik-$delay.log
    # A sanitizer build checks that its runtime comes first; the preloaded
    # library is no part of what it checks.
    (cd "$work" && TARVIK_DELAY_MS=$delay LD_PRELOAD=$shim ASAN_OPTIONS=verify_asan_link_order=0 \
        exec "$tarvik") >"$log" 2>&1 &
    pid=$!
    window=$(timeout 30 xdotool search --sync --onlyvisible --name "^Tarvik v1.0$" | head -n1 || true)
    if [ -z "$window" ]; then
        echo "delay $delay ms: no main window came up within 30 s"
        status=1
    else
        timeout 5 xdotool windowfocus --sync "$window" key ctrl+z ||
            { echo "delay $delay ms: the main window did not take the focus within 5 s"; status=1; }
    fi
    wait_for_end "$pid" 10
    if process_runs "$pid"; then
        echo "delay $delay ms: the main window did not close on Ctrl+Z within 10 s"
        kill -9 "$pid"
        status=1
    fi
    code=0
    wait "$pid" || code=$?
    if [ "$code" -ne 0 ]; then
        echo "delay $delay ms: ended with status $code"
        status=1
    fi
    if grep -q "main() thread" "$log"; then
        echo "delay $delay ms: Qt took another thread for the main one:"
        status=1
    fi
    [ "$status" -eq 0 ] || { cat "$log"; exit 1; }
    echo "delay $delay ms: window up, closed on Ctrl+Z"
done
