#!/usr/bin/env bash
# Start-up of Tarvik against three yardsticks, under Xvfb: the wall time from
# starting each program to its main window being mapped, its peak memory at
# that moment (VmHWM), the CPU time its threads, and its main thread alone,
# had taken by then (schedstat: less swayed by a busy machine than the wall
# time; the tune's own thread starts as the window comes up), and its peak
# over the whole run (/usr/bin/time -v),
# over several runs taken in turn. Prints the medians and their ratios. The
# yardsticks: a bare Qt 6 main window; one with six editable combo boxes and
# a menu; and one with the main window's own layout and widgets (panels,
# selectors with their items, labels, button, check box, result view,
# picture, menu) and nothing else, which Tarvik is held to.
#
#   bench/startup.sh [runs]          (BUILD_DIR, default build/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BUILD_DIR:-$here/../build}" && pwd)
runs=${1:-9}
tarvik="$build/Tarvik"
bare="$build/bench/bare_window"
combos="$build/bench/combos_window"
same="$build/bench/same_widgets_window"
for program in "$tarvik" "$bare" "$combos" "$same"; do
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

# One start: prints "<seconds to map> <peak resident kB> <peak kB at mapping>
# <CPU ms at mapping> <main thread's CPU ms at mapping>". The first window
# mapped must be the one named $2 (when given): a box before the main window
# would make the figure meaningless.
measure() {
    local program=$1 expected=${2:-} stats="$work/time" start mapped line pid child window="" at_map=0 cpu=0 main_cpu=0
    start=$EPOCHREALTIME
    ( cd "$build" && exec /usr/bin/time -v -o "$stats" "$program" >/dev/null 2>&1 ) &
    pid=$!
    mapped=""
    while read -r -t 10 line <&"${XEV[0]}"; do
        if [[ $line == MapNotify* ]]; then
            mapped=$EPOCHREALTIME
            # The program's peak so far, as close to the mapping as can be read.
            child=$(pgrep -P "$pid" | head -n1 || true)
            if [ -n "$child" ]; then
                at_map=$(awk '/^VmHWM/ { print $2 }' "/proc/$child/status" 2>/dev/null || echo 0)
                # A thread may end between the listing and the read.
                cpu=$({ cat "/proc/$child"/task/*/schedstat 2>/dev/null || true; } | awk '{ ns += $1 } END { printf "%.2f", ns / 1e6 }')
                main_cpu=$(awk '{ printf "%.2f", $1 / 1e6 }' "/proc/$child/schedstat" 2>/dev/null || echo 0)
            fi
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
    # $pid is time(1) itself (the subshell exec'd it); the program is its child,
    # and the tune's player the program's. Their peaks together:
    child=$(pgrep -P "$pid" | head -n1 || true)
    local all=0
    if [ -n "$child" ]; then
        all=$(for p in "$child" $(pgrep -P "$child" || true); do awk '/^VmHWM/ { print $2 }' "/proc/$p/status" 2>/dev/null; done |
            awk '{ kb += $1 } END { print kb + 0 }')
        kill "$child" 2>/dev/null || true
    fi
    wait "$pid" 2>/dev/null || true
    [ -n "$mapped" ] || { echo "startup.sh: no window of $program was mapped" >&2; exit 1; }
    if [ -n "$expected" ] && [ "$name" != "$expected" ]; then
        echo "startup.sh: $program first mapped \"$name\", not \"$expected\"" >&2
        exit 1
    fi
    local kb
    kb=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$stats")
    awk -v a="$start" -v b="$mapped" -v kb="$kb" -v m="${at_map:-0}" -v c="${cpu:-0}" -v mc="${main_cpu:-0}" \
        -v all="$all" 'BEGIN { printf "%.4f %d %d %s %s %d\n", b - a, kb, m, c, mc, all }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# A first start of each warms the font and file caches; it is not counted.
measure "$bare" >/dev/null
measure "$combos" >/dev/null
measure "$same" >/dev/null
measure "$tarvik" "Tarvik v1.0" >/dev/null

: >"$work/bare" ; : >"$work/combos" ; : >"$work/same" ; : >"$work/tarvik"
for ((i = 1; i <= runs; i++)); do
    measure "$bare" >>"$work/bare"
    measure "$combos" >>"$work/combos"
    measure "$same" >>"$work/same"
    measure "$tarvik" "Tarvik v1.0" >>"$work/tarvik"
done

bare_time=$(cut -d' ' -f1 "$work/bare" | median)

same_time=$(cut -d' ' -f1 "$work/same" | median)
same_map=$(cut -d' ' -f3 "$work/same" | median)
same_cpu=$(cut -d' ' -f4 "$work/same" | median)
same_main=$(cut -d' ' -f5 "$work/same" | median)

echo "start-up to mapped window, median of $runs runs under Xvfb"
echo "  (wall time as ratios to the bare window and to the same widgets; CPU and memory at mapping to the same widgets)"
report() {
    local label=$1 file=$2 t kb m c mc all
    t=$(cut -d' ' -f1 "$file" | median)
    mc=$(cut -d' ' -f5 "$file" | median)
    kb=$(cut -d' ' -f2 "$file" | median)
    m=$(cut -d' ' -f3 "$file" | median)
    c=$(cut -d' ' -f4 "$file" | median)
    all=$(cut -d' ' -f6 "$file" | median)
    awk -v all="$all" -v label="$label" -v t="$t" -v kb="$kb" -v m="$m" -v c="$c" -v mc="$mc" -v bt="$bare_time" -v st="$same_time" \
        -v sm="$same_map" -v sc="$same_cpu" -v smc="$same_main" \
        'BEGIN { printf "  %-26s %6.1f ms (%.2f / %.2f)  CPU %5.1f ms (%.2f), main thread %5.1f ms (%.2f)  at mapping %6d kB (%.2f)  peak %6d kB, with its children %6d kB\n",
                 label, t * 1000, t / bt, t / st, c, c / sc, mc, mc / smc, m, m / sm, kb, all }'
}
report "bare QMainWindow" "$work/bare"
report "six combo boxes and a menu" "$work/combos"
report "the same widgets" "$work/same"
report "Tarvik" "$work/tarvik"
echo "  target for Tarvik: at most 1.12 of the same widgets' (the tune's player starts as the window is made; the open waits for it to say whether it reached an output)"
kill "$XEV_PID" 2>/dev/null || true
