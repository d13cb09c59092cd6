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
#   in a sanitizer build (which walks the whole heap for leaks at the end),
#   well below the wait on a hung server it catches (1.3 s to a minute)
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
# The keys go in through an xdotool that is already connected, so that the
# close is timed from the key without a program's start before it.
mkfifo "$work/keys"
xdotool - <"$work/keys" &
keys_pid=$!
pids+=("$keys_pid")
exec {keys}>"$work/keys"

# Prints the id of Tarvik's main window once it is mapped (empty after 30 s).
mapped_window() {
    local deadline=$((${EPOCHREALTIME%.*} + 30)) window
    while [ "${EPOCHREALTIME%.*}" -lt "$deadline" ]; do
        window=$(timeout 5 xdotool search --onlyvisible --name "^Tarvik v1.0$" 2>/dev/null | head -n1 || true)
        [ -n "$window" ] && { echo "$window"; return; }
        sleep 0.01
    done
}

# The time the threads of the processes PID... have spent waiting for a
# processor, in nanoseconds, by thread, noted into the array NAME (a thread
# that has ended keeps what was last seen of it).
# usage: note_run_delays NAME PID...
note_run_delays() {
    local -n into=$1
    shift
    local pid file run delay
    for pid; do
        for file in /proc/"$pid"/task/*/schedstat; do
            read -r run delay _ 2>/dev/null <"$file" && into[$file]=$delay
        done
    done
    return 0
}

# Seconds of the delays noted in array NOW beyond those in array BEFORE.
# usage: delay_between BEFORE NOW
delay_between() {
    local -n before=$1 now=$2
    local file total=0
    for file in "${!now[@]}"; do
        total=$((total + ${now[$file]} - ${before[$file]:-0}))
    done
    awk -v ns="$total" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

status=0
# The close is timed from the key handed to xdotool, or the signal sent, to
# the end of the process. What is judged is the program's own part of it:
# the time that its threads, xdotool's, the X server's and the window
# manager's spent waiting for a processor (on a loaded machine) is taken
# out. A wait on a hung server is none of that, and counts whole.
# usage: check NAME SERVER WAIT HOW
#   SERVER: running, stopped (before the start), stops (once the tune plays)
#   WAIT:   seconds from the map (with the server stopped, from the player's
#           start; when it stops, from its stop) to the close
#   HOW:    zamknij, close-button, sigterm
check() {
    local name=$1 server=$2 pause=$3 how=$4 pid window start end code=0 players="" left="" player
    local -A delays_before=() delays_after=()
    [ "$server" = stopped ] && kill -STOP "$pulse_pid"
    (cd "$work" && exec "$tarvik" {keys}>&-) >"$work/tarvik.log" 2>&1 &
    pid=$!
    window=$(mapped_window)
    if [ -z "$window" ]; then
        echo "$name: no main window came up within 30 s"
        what_is_on_screen "$work/tarvik.log" "$pid"
        kill -9 "$pid"; kill -CONT "$pulse_pid"; status=1; return
    fi
    case $server in
    stopped)
        # The player meets the stopped server as it opens the output.
        if ! wait_up_to 10 pgrep -P "$pid"; then
            echo "$name: the tune's player did not start within 10 s of the map"
            kill -9 "$pid"; kill -CONT "$pulse_pid"; status=1; return
        fi
        ;;
    stops)
        if ! wait_up_to 10 sh -c 'pactl list short sink-inputs | grep -q .'; then
            echo "$name: the tune did not reach the sound server within 10 s of the map"
            kill -9 "$pid"; status=1; return
        fi
        kill -STOP "$pulse_pid"
        ;;
    esac
    sleep "$pause"
    [ "$how" = sigterm ] || timeout 5 xdotool windowactivate --sync "$window" 2>/dev/null || true
    players=$(pgrep -P "$pid" || true)
    if [ "$how" != sigterm ] && ! process_runs "$keys_pid"; then
        echo "$name: the xdotool that types the keys has ended"
        kill -9 "$pid"; kill -CONT "$pulse_pid"; status=1; return
    fi
    note_run_delays delays_before "$pid" "$xvfb_pid" "$openbox_pid" "$keys_pid"
    start=$EPOCHREALTIME
    case $how in
    zamknij) echo "key ctrl+z" >&"$keys" ;;
    close-button) echo "key alt+F4" >&"$keys" ;;
    sigterm) kill -TERM "$pid" ;;
    esac
    local deadline=$((${start%.*} + 5))
    while process_runs "$pid" && [ "${EPOCHREALTIME%.*}" -lt "$deadline" ]; do
        note_run_delays delays_after "$pid" "$xvfb_pid" "$openbox_pid" "$keys_pid"
        sleep 0.005
    done
    end=$EPOCHREALTIME
    note_run_delays delays_after "$xvfb_pid" "$openbox_pid" "$keys_pid"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" || code=$?
    for player in $players; do
        wait_for_end "$player" 1
        if process_runs "$player"; then
            left="$left $player"
            kill -9 "$player"
        fi
    done
    kill -CONT "$pulse_pid"
    local took delayed own
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    delayed=$(delay_between delays_before delays_after)
    own=$(awk -v t="$took" -v d="$delayed" 'BEGIN { printf "%.3f", t - d }')
    local expected=0
    [ "$how" = sigterm ] && expected=143
    if [ -z "$players" ] && [ "$pause" != 0 ]; then
        echo "$name: no tune's player was running at the close"
        status=1
    elif [ -n "$left" ]; then
        echo "$name: the tune's player was left running:$left"
        status=1
    elif grep -q "Destroyed while process" "$work/tarvik.log"; then
        # A player still ending at the application's end is ended by the
        # program, not left to its process object's warning.
        echo "$name: the player's process object was destroyed with the player running"
        cat "$work/tarvik.log"
        status=1
    elif awk -v t="$own" -v b="$bound" 'BEGIN { exit !(t > b) }' || [ "$code" -ne "$expected" ]; then
        echo "$name: ended after $own s ($took s, $delayed s of it waiting for a processor) with status $code" \
            "(bound $bound s, status $expected)"
        cat "$work/tarvik.log"
        status=1
    else
        echo "$name: ended after $own s ($took s, $delayed s of it waiting for a processor)"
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
