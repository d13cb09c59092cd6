#!/usr/bin/env bash
# Time from "Zamknij" (Ctrl+Z) to the end of the process, with the tune
# playing through a PulseAudio null sink, under Xvfb with openbox: the median
# (and the slowest) of several runs, closed 0.1 s and 3 s after the main
# window maps.
#
#   bench/close_time.sh [runs]          (BUILD_DIR, default build/; default 20 runs)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BUILD_DIR:-$here/../build}" && pwd)
runs=${1:-20}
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

# One run: prints the seconds from the key to the process's end.
one_close() {
    local pause=$1 pid window="" start end _
    (cd "$work" && exec "$tarvik") >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 1500); do
        window=$(xdotool search --onlyvisible --name "^Tarvik v1.0$" 2>/dev/null | head -n1 || true)
        [ -n "$window" ] && break
        sleep 0.01
    done
    [ -n "$window" ] || { echo "close_time.sh: no main window came up" >&2; kill -9 "$pid"; exit 1; }
    sleep "$pause"
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    start=$EPOCHREALTIME
    xdotool key ctrl+z
    local player
    player=$(pgrep -P "$pid" || true)
    wait_for_end "$pid" 10
    # The tune's player ends with it: the time counts until both have ended.
    [ -z "$player" ] || wait_for_end "$player" 10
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
