#!/usr/bin/env bash
# What opening "muza.mid" costs at start-up, under Xvfb against a PulseAudio
# null sink, median over several fresh processes: the main window built with
# the tune, to the end of its construction (where the open returns) and to the
# window being on the screen; and the open on its own (target: at most 50 ms).
# The tune's player program starts after that, in a process of its own.
#
#   bench/media_open.sh [runs]          (BUILD_DIR, default build/)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${BUILD_DIR:-$here/../build}" && pwd)
runs=${1:-11}
probe="$build/bench/media_open_probe"
[ -x "$probe" ] || { echo "media_open.sh: $probe is missing; build first" >&2; exit 1; }

if [ -z "${MEDIA_OPEN_UNDER_XVFB:-}" ]; then
    MEDIA_OPEN_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
unset QT_QPA_PLATFORM
source "$here/pulse-server.bash"

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cd "$build"
PROBE_SHOW=1 "$probe" window >/dev/null && "$probe" direct >/dev/null   # warm the caches
: >"$pulse_runtime/window"; : >"$pulse_runtime/direct"
for ((i = 1; i <= runs; i++)); do
    PROBE_SHOW=1 "$probe" window >>"$pulse_runtime/window"
    "$probe" direct >>"$pulse_runtime/direct"
done
built=$(cut -d' ' -f1 "$pulse_runtime/window" | median)
shown=$(cut -d' ' -f2 "$pulse_runtime/window" | median)
direct=$(cut -d' ' -f1 "$pulse_runtime/direct" | median)

echo "opening muza.mid at start-up, median of $runs runs (Xvfb, PulseAudio null sink)"
printf "  main window with the tune: built %.1f ms, shown %.1f ms\n" "$built" "$shown"
printf "  open alone: %.1f ms (target at most 50)\n" "$direct"
