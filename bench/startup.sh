#!/usr/bin/env bash
# Start-up of Tarvik against a bare Qt 6 main window, under Xvfb: the wall
# time from starting each program to its main window being mapped, and the
# peak memory of each (/usr/bin/time -v), over several runs taken in turn.
# Prints the medians and their ratios to the bare window. A window with six
# editable combo boxes and a menu (and nothing else) is measured beside them,
# to show how much of the difference any such window costs.
#
#   bench/startup.sh [runs]          (BUILD_DIR, default build/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BUILD_DIR:-$here/../build}" && pwd)
runs=${1:-9}
tarvik="$build/Tarvik"
bare="$build/bench/bare_window"
combos="$build/bench/combos_window"
for program in "$tarvik" "$bare" "$combos"; do
    [ -x "$program" ] || { echo "startup.sh: $program is missing; build first" >&2; exit 1; }
done

if [ -z "${STARTUP_UNDER_XVFB:-}" ]; then
    STARTUP_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
# Without a session bus, libdbus would fork the program in the middle of its
# start-up to launch one (which fails here): a cost no user pays, and the
# larger for the program with the more memory in use.
source "$here/../tests/desktop.bash"
with_session_bus "$0" "$@"

work=$(mktemp -d)
trap 'stop_background; rm -rf "$work"' EXIT
unset QT_QPA_PLATFORM   # the real X11 platform, not the tests' offscreen one
private_session "$work"

# A desktop with sound, as Tarvik's users have, so that the tune opens and no
# error box comes first: a PulseAudio of our own with a null sink.
start_pulseaudio "$work" >&2

# Every window mapped on the screen shows up here as a MapNotify of the root.
coproc XEV { exec stdbuf -oL xev -root -event substructure; }
sleep 0.3

# One start: prints "<seconds to map> <peak resident kB>". The first window
# mapped must be the one named $2 (when given): a box before the main window
# would make the figure meaningless.
measure() {
    local program=$1 expected=${2:-} stats="$work/time" start mapped line pid child window=""
    start=$EPOCHREALTIME
    ( cd "$build" && exec /usr/bin/time -v -o "$stats" "$program" >/dev/null 2>&1 ) &
    pid=$!
    mapped=""
    while read -r -t 10 line <&"${XEV[0]}"; do
        if [[ $line == MapNotify* ]]; then
            mapped=$EPOCHREALTIME
            read -r -t 10 line <&"${XEV[0]}"
            if [[ $line == *"override NO"* ]]; then
                window=$(sed -n 's/.*window \(0x[0-9a-f]*\), override.*/\1/p' <<<"$line")
                break
            fi
            mapped=""
        fi
    done
    local name=""
    [ -n "$window" ] && name=$(xprop -id "$window" WM_NAME 2>/dev/null | sed -n 's/.*= "\(.*\)"$/\1/p')
    # Let it settle, then end it; time(1) still reports the peak.
    sleep 0.5
    # $pid is time(1) itself (the subshell exec'd it); the program is its child.
    child=$(pgrep -P "$pid" | head -n1 || true)
    if [ -n "$child" ]; then kill "$child" 2>/dev/null || true; fi
    wait "$pid" 2>/dev/null || true
    [ -n "$mapped" ] || { echo "startup.sh: no window of $program was mapped" >&2; exit 1; }
    if [ -n "$expected" ] && [ "$name" != "$expected" ]; then
        echo "startup.sh: $program first mapped \"$name\", not \"$expected\"" >&2
        exit 1
    fi
    local kb
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$stats")
    awk -v a="$start" -v b="$mapped" -v kb="$kb" 'BEGIN { printf "%.4f %d\n", b - a, kb }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A first start of each warms the font and file caches; it is not counted.
measure "$bare" >/dev/null
measure "$combos" >/dev/null
measure "$tarvik" "Tarvik v1.0" >/dev/null

: >"$work/bare" ; : >"$work/combos" ; : >"$work/tarvik"
for ((i = 1; i <= runs; i++)); do
    measure "$bare" >>"$work/bare"
    measure "$combos" >>"$work/combos"
    measure "$tarvik" "Tarvik v1.0" >>"$work/tarvik"
done

bare_time=$(cut -d' ' -f1 "$work/bare" | median)
bare_kb=$(cut -d' ' -f2 "$work/bare" | median)

echo "start-up to mapped window, median of $runs runs under Xvfb (ratios to the bare window)"
report() {
    local label=$1 file=$2 t kb
    t=$(cut -d' ' -f1 "$file" | median)
    kb=$(cut -d' ' -f2 "$file" | median)
    awk -v label="$label" -v t="$t" -v kb="$kb" -v bt="$bare_time" -v bk="$bare_kb" \
        'BEGIN { printf "  %-26s %7.1f ms  %6d kB peak   time %.2f  memory %.2f\n", label, t * 1000, kb, t / bt, kb / bk }'
}
report "bare QMainWindow" "$work/bare"
report "six combo boxes and a menu" "$work/combos"
report "Tarvik" "$work/tarvik"
echo "  target for Tarvik, with its tune playing: time at most 1.6 (peak memory: no more than the 50 MB it took before)"
kill "$XEV_PID" 2>/dev/null || true
