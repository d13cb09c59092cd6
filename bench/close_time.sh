#!/usr/bin/env bash
# Time from "Zamknij" (Ctrl+Z) to the end of the process, with the tune
# playing through a PulseAudio null sink, under Xvfb with openbox: the median
# (and the slowest) of several runs, closed 0.1 s and 3 s after the main
# window maps; then beside twelve busy loops, closed 3 s after the map and
# after long sessions, in each of which, every 30 s, the program's help and
# the About window are opened and closed and "Muzyka" is clicked off and on
# (so the tune also plays to its end and starts again).
#
# The key is typed by an xdotool already connected, and the ends are watched
# without starting a process for each look: on a loaded machine, a fresh
# xdotool and a `sleep` per look took 100–300 ms of their own.
#
#   bench/close_time.sh [runs] [long sessions] [their minutes]
#       (BUILD_DIR, default build/; default 20 runs, 2 long sessions of 5 minutes)
#
# A machine of two processors, where twelve busy loops make a load of six a
# processor: `taskset -c 2,3 bench/close_time.sh`.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BUILD_DIR:-$here/../build}" && pwd)
runs=${1:-20} sessions=${2:-2} minutes=${3:-5}
tarvik="$build/Tarvik"
[ -x "$tarvik" ] && [ -f "$build/muza.mid" ] || { echo "close_time.sh: build Tarvik and its tune first" >&2; exit 1; }

source "$here/../tests/desktop.bash"
with_session_bus "$0" "$@"

work=$(mktemp -d)
chmod 700 "$work"
trap 'stop_background; rm -rf "$work"' EXIT
private_session "$work"
unset QT_QPA_PLATFORM
start_xvfb "$work"
start_openbox "$work"
start_pulseaudio "$work" >/dev/null
cp "$build/muza.mid" "$work/muza.mid"
# The close's key goes in through an xdotool that is already connected: a
# fresh one's start (100 ms and more on a loaded machine) is no part of it.
mkfifo "$work/keys"
xdotool - <"$work/keys" &
pids+=($!)
exec {keys}>"$work/keys"

# Waits until process PID has ended (or is left unreaped), SECONDS at most,
# looking every 2 ms without starting a process for each look (each would
# take a turn of a loaded processor): the pause is a read that times out on
# a FIFO nobody writes to.
# usage: ended_within SECONDS PID
mkfifo "$work/nap"
exec {nap}<>"$work/nap"
ended_within() {
    local deadline=$((${EPOCHREALTIME%.*} + $1))
    while process_runs "$2" && [ "${EPOCHREALTIME%.*}" -lt "$deadline" ]; do
        read -r -t 0.002 -u "$nap" _ || true
    done
}

# The id of the first visible window whose name matches, or nothing.
window_named() {
    timeout 5 xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true
}

# Opens a window of the program with KEY (in its main window, WINDOW of the
# caller), waits for it to show, and closes it with CLOSE until it has gone
# (on a loaded machine a window can take seconds to come, and a key can miss
# it: an About window left open would hold the main window's Ctrl+Z).
# usage: open_and_close KEY NAME CLOSE
open_and_close() {
    local other="" _
    timeout 5 xdotool windowactivate --sync "$window" key --clearmodifiers "$1" 2>/dev/null || true
    for _ in $(seq 100); do
        other=$(window_named "$2")
        [ -n "$other" ] && break
        sleep 0.1
    done
    [ -n "$other" ] || { echo "close_time.sh: \"$2\" did not show" >&2; return 0; }
    sleep 1
    for _ in $(seq 20); do
        timeout 5 xdotool windowactivate --sync "$other" key "$3" 2>/dev/null || true
        sleep 0.5
        [ -n "$(window_named "$2")" ] || return 0
    done
    echo "close_time.sh: \"$2\" did not close" >&2
}

# One session, of PAUSE seconds or (long) of MINUTES: prints the seconds from
# the key to the process's end.
# usage: one_close PAUSE [long]
one_close() {
    local pause=$1 long=${2:-} pid window="" start end _ until
    (cd "$work" && exec "$tarvik" {keys}>&- {nap}>&-) >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1500); do
        window=$(window_named "^Tarvik v1.0$")
        [ -n "$window" ] && break
        sleep 0.01
    done
    [ -n "$window" ] || { echo "close_time.sh: no main window came up" >&2; kill -9 "$pid"; exit 1; }
    sleep "$pause"
    until=$((${EPOCHREALTIME%.*} + minutes * 60))
    while [ -n "$long" ] && [ "${EPOCHREALTIME%.*}" -lt "$until" ]; do
        open_and_close ctrl+h "^Tarvik .* pomoc$" Escape
        open_and_close ctrl+a "^About...$" alt+F4
        # "Muzyka", at its place in the window (below the menu bar).
        for _ in off on; do
            timeout 5 xdotool windowactivate --sync "$window" mousemove --window "$window" 240 232 click 1 \
                2>/dev/null || true
            sleep 2
        done
        sleep 22
    done
    if ! process_runs "$pid"; then
        echo "close_time.sh: the program had ended before its close" >&2
        echo nan
        return
    fi
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    local player
    player=$(pgrep -P "$pid" || true)
    start=$EPOCHREALTIME
    echo "key ctrl+z" >&"$keys"
    # The tune's player ends with the program: the time counts until both
    # have ended.
    ended_within 10 "$pid"
    [ -z "$player" ] || ended_within 10 "$player"
    end=$EPOCHREALTIME
    kill -9 "$pid" $player 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}

one_close 1 >/dev/null   # warms the caches
echo "Zamknij to the end of the process, $runs runs each (Xvfb, openbox, PulseAudio null sink)"
for pause in 0.1 3; do
    : >"$work/times"
    for ((i = 1; i <= runs; i++)); do
        one_close "$pause" >>"$work/times"
    done
    sort -g "$work/times" | awk -v pause="$pause" '{ v[NR] = $1 } END {
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "  closed %3s s after the map: median %6.1f ms, slowest %6.1f ms\n", pause, m * 1000, v[NR] * 1000 }'
done
busy=()
trap 'kill "${busy[@]}" 2>/dev/null || true; stop_background; rm -rf "$work"' EXIT
for _ in $(seq 12); do
    (while :; do :; done) &
    busy+=($!)
done
: >"$work/times"
for ((i = 1; i <= runs; i++)); do
    one_close 3 >>"$work/times"
done
sort -g "$work/times" | awk -v load="$(cut -d' ' -f1 /proc/loadavg)" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "  closed   3 s after the map beside 12 busy loops (load %s): median %6.1f ms, slowest %6.1f ms\n", load, m * 1000, v[NR] * 1000 }'
for ((i = 1; i <= sessions; i++)); do
    awk -v m="$minutes" -v t="$(one_close 1 long)" -v load="$(cut -d' ' -f1 /proc/loadavg)" \
        'BEGIN { printf "  closed after a session of %d minutes beside 12 busy loops (load %s): %6.1f ms\n", m, load, t * 1000 }'
done
