#!/usr/bin/env bash
# What opening "muza.mid" adds to start-up (sound bank, file, audio output),
# against a PulseAudio null sink: the main window built with the tune, less the
# same window with a device that does nothing, median over several fresh
# processes; and the open on its own, with nothing to overlap it.
#
#   bench/media_open.sh [runs]          (BUILD_DIR, default build/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BUILD_DIR:-$here/../build}" && pwd)
runs=${1:-11}
probe="$build/bench/media_open_probe"
[ -x "$probe" ] || { echo "media_open.sh: $probe is missing; build first" >&2; exit 1; }
source "$here/pulse-server.bash"
export QT_QPA_PLATFORM=offscreen

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cd "$build"
"$probe" window >/dev/null && "$probe" silent >/dev/null   # warm the caches
: >"$pulse_runtime/window"; : >"$pulse_runtime/silent"; : >"$pulse_runtime/direct"
for ((i = 1; i <= runs; i++)); do
    "$probe" window >>"$pulse_runtime/window"
    "$probe" silent >>"$pulse_runtime/silent"
    "$probe" direct >>"$pulse_runtime/direct"
done
window=$(median <"$pulse_runtime/window")
silent=$(median <"$pulse_runtime/silent")
direct=$(median <"$pulse_runtime/direct")

echo "opening muza.mid at start-up, median of $runs runs (PulseAudio null sink)"
printf "  main window with the tune      %7.1f ms\n" "$window"
printf "  main window, silent device     %7.1f ms\n" "$silent"
awk -v w="$window" -v s="$silent" 'BEGIN { printf "  added by the tune              %7.1f ms (target at most 50)\n", w - s }'
printf "  open alone, nothing overlapped %7.1f ms\n" "$direct"
