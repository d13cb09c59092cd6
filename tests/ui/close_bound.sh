#!/bin/bash
# The program ends within a second of being closed, whatever its sound server
# does: on an X server with a window manager (Xvfb, openbox) and a PulseAudio
# of the test's own, Tarvik is closed with "Zamknij" (Ctrl+Z), with the
# window's close button (openbox's Alt+F4) or with SIGTERM, right as its
# window maps, or while the server is stopped (SIGSTOP: it holds its socket
# and answers nothing) from before the start or from the middle of the tune.
# The tune's player ends with it each time, also when SIGTERM ends the
# program without its destructors (the system ends the player then).
#
# usage: close_bound.sh TARVIK TUNE [BOUND]
#   BOUND in seconds, 1 unless given: well above the usual 0.1 to 0.3 s even
#   on a loaded machine or in a sanitizer build (which walks the whole heap
#   for leaks at the end), well below the wait on a hung server it catches
set -euo pipefail
tarvik=$(realpath "$1") tune=$(realpath "$2")
bound=${3:-1.0}

source "$(dirname "$0")/../desktop.bash"
with_session_bus "$0" "$@"

work=$(mktemp -d)
chmod 700 "$work"
trap 'kill -CONT "${pulse_pid:-0}" 2>/dev/null || true; stop_background; rm -rf "$work"' EXIT
private_session "$work"
unset QT_QPA_PLATFORM
start_xvfb "$work"
start_openbox "$work"
start_pulseaudio "$work"
cp "$tune" "$work/muza.mid"

# Prints the id of Tarvik's main window once it is mapped (empty after 15 s).
mapped_window() {
    local _ window
    for _ in $(seq 1500); do
        window=$(xdotool search --onlyvisible --name "^Tarvik v1.0$" 2>/dev/null | head -n1 || true)
        [ -n "$window" ] && { echo "$window"; return; }
        sleep 0.01
    done
}

status=0
# usage: check NAME SERVER WAIT HOW
#   SERVER: running, stopped (before the start), stops (1.5 s after the map)
#   WAIT:   seconds from the map to the close
#   HOW:    zamknij, close-button, sigterm
check() {
    local name=$1 server=$2 pause=$3 how=$4 pid window start end code=0 players left=""
    [ "$server" = stopped ] && kill -STOP "$pulse_pid"
    (cd "$work" && exec "$tarvik") >"$work/tarvik.log" 2>&1 &
    pid=$!
    window=$(mapped_window)
    if [ -z "$window" ]; then
        echo "$name: no main window came up"; kill -9 "$pid"; status=1; return
    fi
    if [ "$server" = stops ]; then
        sleep 1.5
        kill -STOP "$pulse_pid"
    fi
    sleep "$pause"
    [ "$how" = sigterm ] || xdotool windowactivate --sync "$window" 2>/dev/null || true
    players=$(pgrep -P "$pid" || true)
    start=$EPOCHREALTIME
    case $how in
    zamknij) xdotool key ctrl+z ;;
    close-button) xdotool key alt+F4 ;;
    sigterm) kill -TERM "$pid" ;;
    esac
    wait_for_end "$pid" 5
    end=$EPOCHREALTIME
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" || code=$?
    for player in $players; do
        wait_for_end "$player" 1
        if [ -e "/proc/$player" ] && ! grep -qs '^State:[[:space:]]*[ZX]' "/proc/$player/status"; then
            left="$left $player"
            kill -9 "$player"
        fi
    done
    kill -CONT "$pulse_pid"
    local took
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    local expected=0
    [ "$how" = sigterm ] && expected=143
    if [ -z "$players" ] && [ "$pause" != 0 ]; then
        echo "$name: no tune's player was running at the close"
        status=1
    elif [ -n "$left" ]; then
        echo "$name: the tune's player was left running:$left"
        status=1
    elif awk -v t="$took" -v b="$bound" 'BEGIN { exit !(t > b) }' || [ "$code" -ne "$expected" ]; then
        echo "$name: ended after $took s with status $code (bound $bound s, status $expected)"
        cat "$work/tarvik.log"
        status=1
    else
        echo "$name: ended after $took s"
    fi
}

check "Zamknij as the window maps" running 0 zamknij
check "close button as the window maps" running 0 close-button
check "Zamknij, server stopped before the start" stopped 0.3 zamknij
check "close button, server stopped before the start" stopped 0.3 close-button
check "SIGTERM, server stopped before the start" stopped 0.3 sigterm
check "Zamknij, server stopped during the tune" stops 0.5 zamknij
check "close button, server stopped during the tune" stops 0.5 close-button
check "SIGTERM, server stopped during the tune" stops 0.5 sigterm
exit $status
