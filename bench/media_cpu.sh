#!/usr/bin/env bash
# What the tune costs, on a PulseAudio null sink of the benchmark's own:
# - the CPU Tarvik and its tune's player take per second of play (Qt's
#   offscreen platform, 10 s from 2 s after the start), against the CPU the
#   player takes to render the same 10 s of the tune offline, into memory
#   (bench/tune_probe.py offline): their ratio, the median of 3 runs
#   (target: at most 2);
# - the player's wake-ups a second while it plays (the voluntary context
#   switches of all its threads);
# - the memory of Tarvik, of its player and of both while it plays:
#   resident and proportional, and what the system cannot reclaim but by
#   ending them, the private dirty and the anonymous pages (target for the
#   player's private dirty memory: at most 16 MB);
# - the CPU time the player takes to render each period of the tune offline
#   (bench/tune_probe.py blocks): the longest, the first (which holds the
#   tune's program changes at its start) and the median, over the whole
#   tune (target for the longest: under 1 ms);
# - the CPU after the tune has ended (target: at most 0.5 % of a core);
# - the time from the main window's map to the first sound on the sink,
#   under Xvfb, the median of 3 runs (target: at most 0.3 s).
# Takes about four minutes: the tune has to play to its end once.
#
#   bench/media_cpu.sh          (BUILD_DIR, default build/; BANK, default
#                                the bank the program plays on, for the
#                                offline figures of a build that plays on
#                                another)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BUILD_DIR:-$here/../build}" && pwd)
[ -x "$build/Tarvik" ] || { echo "media_cpu.sh: $build/Tarvik is missing; build first" >&2; exit 1; }
source "$here/pulse-server.bash"

hz=$(getconf CLK_TCK)
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# utime + stime of a process, in clock ticks.
ticks() { awk '{ sub(/.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"; }
# Wake-ups of all the threads of a process: the times each gave up the
# processor to wait (its voluntary context switches).
switches() { cat /proc/"$1"/task/*/status | awk '/^voluntary_ctxt_switches/ { n += $2 } END { print n }'; }
# Rss, Pss, Private_Dirty and Anonymous of a process, in kB.
memory() { awk '/^Rss:/ { r = $2 } /^Pss:/ { p = $2 } /^Private_Dirty:/ { d = $2 } /^Anonymous:/ { a = $2 }
    END { print r, p, d, a }' "/proc/$1/smaps_rollup"; }
bank=${BANK:-/usr/share/sounds/sf2/TimGM6mb.sf2}

start_tarvik() {
    (cd "$build" && QT_QPA_PLATFORM=offscreen exec ./Tarvik >/dev/null 2>&1) &
    pid=$!
    player=""
    for _ in $(seq 100); do
        player=$(pgrep -P "$pid" || true)
        [ -n "$player" ] && break
        sleep 0.1
    done
    [ -n "$player" ] || { echo "media_cpu.sh: the tune's player did not start" >&2; exit 1; }
}
stop_tarvik() { kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; }
trap 'stop_tarvik; stop_pulse' EXIT

: >"$pulse_runtime/runs"; : >"$pulse_runtime/blocks"
for run in 1 2 3; do
    offline=$("$here/tune_probe.py" offline "$build/tarvik-tune" "$build/muza.mid" 10 "$bank")
    "$here/tune_probe.py" blocks "$build/tarvik-tune" "$build/muza.mid" 70 "$bank" >>"$pulse_runtime/blocks"
    start_tarvik
    sleep 2
    a=$(( $(ticks "$pid") + $(ticks "$player") )); s=$(switches "$player")
    sleep 10
    b=$(( $(ticks "$pid") + $(ticks "$player") )); t=$(switches "$player")
    echo "$offline $a $b $s $t $(memory "$pid") $(memory "$player")" >>"$pulse_runtime/runs"
    [ $run = 3 ] || stop_tarvik
done
# columns: offline CPU s, offline seconds, ticks before, after, switches before, after,
#          window rss pss dirty anonymous, player rss pss dirty anonymous
figures=$(awk -v hz="$hz" '{
    play = ($4 - $3) / hz / 10; render = $1 / $2
    printf "%.5f %.5f %.3f %.1f", play, render, play / render, ($6 - $5) / 10
    for (i = 7; i <= 14; i++) printf " %s", $i
    for (i = 7; i <= 10; i++) printf " %s", $i + $(i + 4)
    printf "\n"
}' "$pulse_runtime/runs")
col() { echo "$figures" | awk -v c="$1" '{ print $c }' | median; }
block() { awk -v c="$1" '{ print $c }' "$pulse_runtime/blocks" | median; }

# The end of the tune: once its last notes have faded, the player closes its
# stream, which the server then no longer lists.
waited=0
while [ -n "$(pactl list short sink-inputs)" ] && [ $waited -lt 180 ]; do
    sleep 1
    waited=$((waited + 1))
done
a=$(( $(ticks "$pid") + $(ticks "$player") )); sleep 10; b=$(( $(ticks "$pid") + $(ticks "$player") ))
ended=$(awk -v a="$a" -v b="$b" -v hz="$hz" 'BEGIN { printf "%.2f", (b - a) / hz / 10 * 100 }')
stop_tarvik

sound=$(for _ in 1 2 3; do xvfb-run -a -s "-screen 0 1280x1024x24" "$here/tune_probe.py" first-sound "$build/Tarvik"; done | median)

kb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }
memory_line() { echo "$(kb "$(col "$1")") / $(kb "$(col $(($1 + 1)))") / $(kb "$(col $(($1 + 2)))") / $(kb "$(col $(($1 + 3)))")"; }
echo "The tune on a PulseAudio null sink, medians of 3 runs"
printf "  CPU per second of play, Tarvik and its player: %.2f %% of a core\n" "$(awk -v v="$(col 1)" 'BEGIN { print v * 100 }')"
printf "  CPU per second of the tune rendered offline:    %.2f %% of a core\n" "$(awk -v v="$(col 2)" 'BEGIN { print v * 100 }')"
echo "  their ratio: $(col 3) (target at most 2)"
echo "  the player's wake-ups while it plays: $(col 4) a second"
echo "  memory while it plays, resident / proportional / private dirty / anonymous:"
echo "    Tarvik  $(memory_line 5)"
echo "    player  $(memory_line 9) (target private dirty at most 16 MB)"
echo "    both    $(memory_line 13)"
echo "  CPU to render a period of the tune offline: the longest $(block 1) ms (target under 1),"
echo "    the first (its program changes) $(block 3) ms, the median $(block 4) ms"
echo "  CPU after the tune has ended: $ended % of a core (target at most 0.5; from ${waited} s after the third run's measure)"
echo "  from the main window's map to the first sound: $sound s (target at most 0.3; Xvfb)"
